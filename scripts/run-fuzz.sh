#!/usr/bin/env bash
# Builds the fuzz targets of the readers (problem, solution and parameter
# files, the worker's and the server's message streams, HTTP requests) with
# clang, AddressSanitizer and UndefinedBehaviorSanitizer into build-fuzz/
# (or $ZOLMA_FUZZ_BUILD_DIR), writes their seeds from the repository's
# problem files, and runs each
# target for $ZOLMA_FUZZ_SECONDS seconds (default 20). Any crash, sanitizer
# report, timeout or allocation beyond the limit fails the run; the input
# that caused it is kept in the build folder under crashes/.
#
#   scripts/run-fuzz.sh [TARGET...]     (default: every fuzz_* target)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZOLMA_FUZZ_BUILD_DIR:-$root/build-fuzz}
jobs=${ZOLMA_JOBS:-$(nproc)}
seconds=${ZOLMA_FUZZ_SECONDS:-20}

if ! command -v clang++ >/dev/null; then
  echo "run-fuzz: clang++ not found, fuzzing skipped"
  exit 0
fi

# Light optimization and line tables only: the build is most of the run's time.
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
  -DZOLMA_SANITIZE=ON -DZOLMA_BUILD_FUZZ=ON -DZOLMA_BUILD_TESTS=OFF -DZOLMA_BUILD_BENCH=OFF \
  -DZOLMA_BUILD_PYTHON=OFF </dev/null >/dev/null
cmake --build "$build" -j "$jobs" --target fuzz_all </dev/null

# One thread: the readers are serial, and idle workers only spin.
export OPENBLAS_NUM_THREADS=1 ZOLMA_SYS_NUM_CORES=1
# A file may declare a problem larger than this machine should build while
# fuzzing (a semidefinite constraint of order 10^4 has 5 * 10^7 entries): the
# C allocator refuses blocks above 256 MiB, which the library's memory
# manager turns into its out-of-memory code. A reader's own operator new
# beyond that size is still reported, as a fault.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1:max_allocation_size_mb=256}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# Seeds: every plain and compressed problem file of the test data.
seeds="$build/seeds"
rm -rf "$seeds"
mapfile -t inputs < <(find "$root/tests/data" "$root/data" -type f \
  \( -name '*.mps' -o -name '*.mps.gz' -o -name '*.QPS.gz' -o -name '*.lp' -o -name '*.opf' \
     -o -name '*.ptf' -o -name '*.cbf' -o -name '*.cbf.gz' \) -size -2M | sort)
"$build/fuzz/fuzz_seeds" "$seeds" "${inputs[@]}" >/dev/null 2>&1

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for t in "$build"/fuzz/fuzz_*; do
    name=$(basename "$t")
    [ "$name" = fuzz_seeds ] || targets+=("${name#fuzz_}")
  done
fi

tmp="$build/fuzz-tmp"
crashes="$build/crashes"
mkdir -p "$tmp" "$crashes"
failed=()
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  mkdir -p "$corpus" "$seeds/$t"
  echo "run-fuzz: $t for ${seconds}s"
  if ! TMPDIR="$tmp" "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -malloc_limit_mb=1024 -max_len=65536 -print_final_stats=0 \
      -artifact_prefix="$crashes/$t-" "$corpus" "$seeds/$t" >"$build/fuzz-$t.log" 2>&1; then
    failed+=("$t")
    tail -40 "$build/fuzz-$t.log"
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "run-fuzz: faults found by: ${failed[*]} (inputs in $crashes)"
  exit 1
fi
echo "run-fuzz: no faults in ${#targets[@]} readers"
