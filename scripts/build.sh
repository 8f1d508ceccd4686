#!/usr/bin/env bash
# Configures and builds the project into build/ (or $ZOLMA_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZOLMA_BUILD_DIR:-$root/build}
jobs=${ZOLMA_JOBS:-$(nproc)}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE:-RelWithDebInfo} "$@" </dev/null
cmake --build "$build" -j "$jobs" </dev/null
