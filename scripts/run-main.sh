#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
build=${ZOLMA_BUILD_DIR:-$root/build}
# The command-line solver reads the small LP, optimizes it with the
# interior-point optimizer and prints the log and the solution summary; the
# interior and basic solution files go into the build folder, not beside the
# problem.
"$build/src/zolma/zolmabin/zolma" -itro "$build/lp1.sol" -baso "$build/lp1.bas" "$root/data/lp1.mps"
