#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
build=${ZOLMA_BUILD_DIR:-$root/build}
ctest --test-dir "$build" --output-on-failure -j "${ZOLMA_JOBS:-$(nproc)}" --timeout 600 </dev/null
