#!/usr/bin/env bash
# The editor's share of one core, each case in its own run under its own virtual
# display (the framework's message loop runs once per process): an empty window of
# the same size and the editor without its mini analyser for comparison, then the
# idle editor (the engine fed silence) and the editor showing room noise.
# Usage: bench/ui_idle_cpu.sh [build folder] [seconds]
set -eu
cd "$(dirname "$0")/.."
build="${1:-build/release}"
seconds="${2:-30}"
bench="$build/bench/ui_editor_bench"

for mode in --empty-window --idle-noise-without-analyser --idle-silence --idle-noise; do
    # shellcheck disable=SC2086
    tests/with_display.sh "$bench" "$seconds" $mode
done
