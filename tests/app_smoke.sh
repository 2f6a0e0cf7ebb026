#!/usr/bin/env bash
# The desktop program where nothing is set up: no display, no sound card, no JACK
# server, no settings file, a settings folder that cannot be written.
#
# 1. Without a display it says so in one line and exits with a non-zero status at once.
# 2. Without a sound card or JACK server it starts silent, with no message box; two
#    copies run side by side; each quits cleanly on its close button, and the settings
#    file then holds the device set-up, the state and the window position.
# 3. With a settings folder that cannot be written it still runs and quits cleanly, and
#    says once on standard error which file it could not write.
set -u
app="$1"

if [ -z "${ZEQ_SMOKE_INSIDE_DISPLAY:-}" ]; then
    export ZEQ_SMOKE_INSIDE_DISPLAY=1
    exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi

# shellcheck source=tests/app_test_support.sh
. "$(dirname "$0")/app_test_support.sh"
set_up_work_folder 0   # a program left running is killed at once
fail() { report_failure "FAIL: $*"; }

# No JACK server for this program, whatever else runs on the machine.
export JACK_DEFAULT_SERVER="zeq_smoke_none_$$"
export JACK_NO_START_SERVER=1

window_count() {
    xdotool search --onlyvisible --name "^Zeq Quellor\$" 2>/dev/null | wc -l
}

visible_named_windows() {
    local id name
    for id in $(xdotool search --onlyvisible --name "." 2>/dev/null); do
        name=$(xdotool getwindowname "$id" 2>/dev/null)
        [ -n "$name" ] && echo "$name"
    done
}

wait_for_windows() {
    for _ in $(seq 1 300); do
        [ "$(window_count)" -ge "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

# Clicks the close button at the right end of the window's own title bar.
close_window() {
    eval "$(xdotool getwindowgeometry --shell "$1")"
    xdotool windowraise "$1"
    xdotool mousemove --window "$1" $((WIDTH - 18)) 13 click 1
}

wait_for_clean_exit() {
    wait_for_exit "$1" 300 || fail "the program did not quit within 30 s of the close click"
}

# ---------------------------------------------------------------- 1. no display
# DISPLAY unset (even with an X server on ":0" elsewhere on the machine) and DISPLAY
# naming a display that does not exist.
no_display() {
    local name="$1" status
    shift
    HOME="$work/nodisplay" XDG_CONFIG_HOME="" timeout 20 env "$@" "$app" >"$work/$name.out" 2>&1
    status=$?
    [ "$status" -ne 124 ] || fail "$name: the program hangs"
    [ "$status" -ne 0 ] || fail "$name: the program exits with status 0"
    [ "$(wc -l <"$work/$name.out")" -eq 1 ] && grep -q "needs a graphical display" "$work/$name.out" \
        || fail "$name: the program should print one line about the display, printed: $(cat "$work/$name.out")"
    echo "$name: exit status $status: $(cat "$work/$name.out")"
}
echo "== no display"
no_display unset -u DISPLAY
no_display unreachable DISPLAY=:54321

# ---------------------------------------------------------------- 2. nothing set up
echo "== no sound card, no JACK server, no settings file; two copies"
use_home home
"$app" >"$work/first.log" 2>&1 &
first=$!
pids+=("$first")
"$app" >"$work/second.log" 2>&1 &
second=$!
pids+=("$second")
wait_for_windows 2 || fail "the two windows never appeared"
sleep 2
others=$(visible_named_windows | grep -v "^Zeq Quellor$")
[ -z "$others" ] || fail "windows other than the main ones opened: $others"
[ "$(window_count)" -eq 2 ] || fail "expected two main windows, found $(window_count)"
echo "two copies run, each with its own window, and no message box"

for id in $(xdotool search --onlyvisible --name "^Zeq Quellor\$"); do
    close_window "$id"
done
wait_for_clean_exit "$first"
wait_for_clean_exit "$second"
settings="$XDG_CONFIG_HOME/Zeq Quellor/Zeq Quellor.settings"
[ -f "$settings" ] || fail "no settings file at $settings"
for key in audioSetup filterState shouldMuteInput windowX windowY; do
    grep -q "name=\"$key\"" "$settings" || fail "the settings file has no \"$key\": $(cat "$settings")"
done
echo "both quit with status 0; the settings file holds the device set-up, the state and the position"

# ---------------------------------------------------------------- 3. read-only settings
echo "== a settings folder that cannot be written"
touch "$work/blocked"   # a plain file where the configuration folder should be
export XDG_CONFIG_HOME="$work/blocked"
"$app" >"$work/blocked.log" 2>&1 &
blocked=$!
pids+=("$blocked")
wait_for_windows 1 || fail "the window never appeared"
sleep 1
close_window "$(xdotool search --onlyvisible --name "^Zeq Quellor\$" | head -n 1)"
wait_for_clean_exit "$blocked"
expected="$work/blocked/Zeq Quellor/Zeq Quellor.settings"
lines=$(grep -c "could not write the settings file" "$work/blocked.log")
[ "$lines" -eq 1 ] || fail "expected one line about the settings file, found $lines"
grep "could not write the settings file" "$work/blocked.log" | grep -qF "$expected" \
    || fail "the line does not name $expected"
grep "could not write the settings file" "$work/blocked.log"
echo "PASS"
