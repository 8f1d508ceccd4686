#!/usr/bin/env bash
# Installs what is missing, builds, runs every test, then fuzzes the file
# readers for a short while when clang is present.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
build=${ZOLMA_BUILD_DIR:-$root/build}
ctest --test-dir "$build" --output-on-failure -j "${ZOLMA_JOBS:-$(nproc)}" --timeout 600 </dev/null
# The reader fuzz targets, a short run each, when clang is installed.
if command -v clang++ >/dev/null; then
  "$root/scripts/run-fuzz.sh"
fi
