#!/usr/bin/env bash
# Starts the desktop program under a virtual display with no sound card, waits for its
# window, clicks its close button like a user would and checks that it quits cleanly.
set -u
app="$1"

if [ -z "${ZEQ_SMOKE_INSIDE_DISPLAY:-}" ]; then
    export ZEQ_SMOKE_INSIDE_DISPLAY=1
    exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home"  # a fresh settings file for every run

"$app" > "$home/app.log" 2>&1 &
pid=$!

window=$(timeout 60 xdotool search --sync --onlyvisible --name "Zeq Quellor" | head -n 1)
if [ -z "$window" ]; then
    kill -9 "$pid" 2>/dev/null
    echo "FAIL: the window never appeared"
    exit 1
fi
echo "window $window is shown"
sleep 2

# The close button sits at the right end of the window's own title bar.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --window "$window" $((WIDTH - 18)) 16 click 1

for _ in $(seq 1 300); do
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid"
        status=$?
        echo "program exited with status $status"
        exit "$status"
    fi
    sleep 0.1
done

kill -9 "$pid" 2>/dev/null
echo "FAIL: the program did not quit within 30 s of the close click"
exit 1
