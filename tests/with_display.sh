#!/usr/bin/env bash
# Runs a command under a virtual display of its own (Xvfb), so window and component
# tests run in parallel without a desktop. Xvfb picks a free display number itself.
set -u

numberFile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$numberFile" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -f "$numberFile"' EXIT

for _ in $(seq 1 500); do
    [ -s "$numberFile" ] && break
    kill -0 "$xvfb" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
    sleep 0.01
done
[ -s "$numberFile" ] || { echo "Xvfb gave no display number" >&2; exit 1; }

DISPLAY=":$(head -n 1 "$numberFile")" "$@"
