#!/usr/bin/env bash
# Installs what is needed, builds the desktop program and starts it.
set -euo pipefail

source "$(dirname "$0")/prepare.sh"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > build/release.configure.log 2>&1 \
    || { cat build/release.configure.log; exit 1; }
cmake --build build/release -j "$(nproc)" --target ZeqQuellor_Standalone

exec "build/release/ZeqQuellor_artefacts/RelWithDebInfo/Standalone/Zeq Quellor" "$@"
