#!/usr/bin/env bash
# Runs a command under a virtual display of its own (Xvfb), so window and component
# tests run in parallel without a desktop. Xvfb picks a free display number itself.
set -u

numberFile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$numberFile" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -f "$numberFile"' EXIT

for _ in $(seq 1 500); do
    [ -s "$numberFile" ] && break
    kill -0 "$xvfb" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
    sleep 0.01
done
[ -s "$numberFile" ] || { echo "Xvfb gave no display number" >&2; exit 1; }

export DISPLAY=":$(head -n 1 "$numberFile")"

# A bare Xvfb has no window manager, so the protocol atoms a manager would intern are
# missing; the framework then reads and sets properties named by atom 0 and Xlib's default error
# handler ends the test program. Intern them, as a manager would, before any window
# (-noreset keeps them when the interning client disconnects).
for atom in WM_PROTOCOLS WM_DELETE_WINDOW WM_TAKE_FOCUS _NET_WM_PING WM_CHANGE_STATE WM_STATE \
    _NET_WM_WINDOW_TYPE _NET_WM_STATE _NET_WM_STATE_HIDDEN; do
    xprop -root -f ZEQ_TEST_ATOM 32a -set ZEQ_TEST_ATOM "$atom" || exit 1
done

"$@"
