#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test:
#   1. the program, the tests and the benchmarks, all tests run;
#   2. the tests again (the engine and the user interface) under AddressSanitizer and
#      UndefinedBehaviorSanitizer;
#   3. the ring and thread tests under ThreadSanitizer.
# The three build folders share the fetched framework and the compiler cache.
set -euo pipefail

source "$(dirname "$0")/prepare.sh"
jobs=$(nproc)

configure() {
    local dir="$1"; shift
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" > "$dir.configure.log" 2>&1 \
        || { cat "$dir.configure.log"; exit 1; }
}

echo "== build: program, tests, benchmarks"
configure build/release
cmake --build build/release -j "$jobs"
echo "== tests"
(cd build/release && ctest --no-tests=error --output-on-failure -j "$jobs")

echo "== build: tests under AddressSanitizer + UndefinedBehaviorSanitizer"
configure build/asan -DZEQ_SANITIZER=address -DZEQ_BUILD_APP=OFF -DZEQ_BUILD_BENCH=OFF
cmake --build build/asan -j "$jobs" --target zeq_tests zeq_ui_tests
echo "== tests under AddressSanitizer + UndefinedBehaviorSanitizer"
(cd build/asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --no-tests=error --output-on-failure -j "$jobs" -E '^ClosedLoop')

echo "== build: ring and thread tests under ThreadSanitizer"
configure build/tsan -DZEQ_SANITIZER=thread -DZEQ_BUILD_APP=OFF -DZEQ_BUILD_BENCH=OFF
cmake --build build/tsan -j "$jobs" --target zeq_tests
echo "== ring and thread tests under ThreadSanitizer"
(cd build/tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    ctest --no-tests=error --output-on-failure -j "$jobs" -R '^Concurrency')
