#!/usr/bin/env bash
# Configures and builds the project into build/ (or $ZOLMA_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZOLMA_BUILD_DIR:-$root/build}
jobs=${ZOLMA_JOBS:-$(nproc)}
# Line tables and function names only: backtraces and profiles keep their
# file and line, and the tree (each test program links the whole library)
# takes a quarter of the disk that full debug information would. Arguments
# given to this script come later and win.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE:-RelWithDebInfo} \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  "$@" </dev/null
cmake --build "$build" -j "$jobs" </dev/null
