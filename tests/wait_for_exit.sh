# Sourced by the program's shell tests, which define fail().
# wait_for_exit PID TENTHS: waits up to TENTHS tenths of a second for PID, a child of
# the calling shell, to end. Returns 0 when it ended with status 0, fails the test when
# it ended with another status, and returns 1 when it is still running.
wait_for_exit() {
    local status
    for _ in $(seq 1 "$2"); do
        if ! kill -0 "$1" 2>/dev/null; then
            wait "$1"
            status=$?
            [ "$status" -eq 0 ] || fail "the program exited with status $status"
            return 0
        fi
        sleep 0.1
    done
    return 1
}
