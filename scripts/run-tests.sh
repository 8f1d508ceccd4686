#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, runs every test,
# then, when clang is present, fuzzes the file readers for a short while and
# runs the quick part of the suite under the address and undefined-behaviour
# sanitizers.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DZOLMA_WERROR=ON
build=${ZOLMA_BUILD_DIR:-$root/build}
# The library runs every BLAS call on its caller's thread; without this each
# of the thousands of test processes would start OpenBLAS's thread pool (a
# thread per core that spins for a while), minutes of processor time for
# nothing. Tests that need it choose their own.
export OPENBLAS_NUM_THREADS=${OPENBLAS_NUM_THREADS:-1}
ctest --test-dir "$build" --output-on-failure -j "${ZOLMA_JOBS:-$(nproc)}" --timeout 600 </dev/null
# A CI machine's disk may be nearly full: there the three build folders
# (several gigabytes together) are not kept side by side, each is removed
# once its stage has passed. A failed stage keeps its folder, and its logs.
prune() { if [ -n "${CI:-}" ]; then rm -rf "$1"; fi; }
prune "$build"
# The reader fuzz targets, a short run each, and the sanitizer run, when
# clang is installed.
if command -v clang++ >/dev/null; then
  "$root/scripts/run-fuzz.sh"
  prune "${ZOLMA_FUZZ_BUILD_DIR:-$root/build-fuzz}"
  "$root/scripts/run-sanitizers.sh"
  prune "${ZOLMA_ASAN_BUILD_DIR:-$root/build-asan}"
fi
