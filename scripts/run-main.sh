#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
build=${ZOLMA_BUILD_DIR:-$root/build}
# The command-line solver reads a small problem file and prints what it read;
# -x: the problem is only read (and checked), not optimized.
"$build/src/zolma/zolmabin/zolma" -x "$root/data/lp1.mps"
