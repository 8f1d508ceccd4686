#!/usr/bin/env bash
# Builds every test program with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/ (or $ZOLMA_ASAN_BUILD_DIR) and
# runs all of the suite but its slowest tests, so that every test folder is
# exercised: each program with a filter that leaves out its slow tests (the
# large instances and the long dense comparisons), split into shards that run
# side by side.
# The memory manager takes its blocks from the C library's allocator in this
# build, so the sanitizer sees every block. The Java and Python bindings run
# in interpreters that are not built with the sanitizers and are left out.
#
# Any report fails the run: both sanitizers stop the process at their first
# report, leaks are checked at exit, and every process (the test programs and
# the programs they start) writes its reports to files in the build folder,
# which are printed at the end. Huge allocations that a test asks for on
# purpose return null, as the library's out-of-memory paths expect.
#
#   scripts/run-sanitizers.sh                  the subset below
#   scripts/run-sanitizers.sh PROGRAM [FILTER] one program (as named in the
#                                              table, e.g. test_zolma) with a
#                                              gtest filter, default '*'
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZOLMA_ASAN_BUILD_DIR:-$root/build-asan}
jobs=${ZOLMA_JOBS:-$(nproc)}
# A sanitized test program takes up to about 600 MB: at most 16 run at once.
parallel=$((jobs < 16 ? jobs : 16))

if ! command -v clang++ >/dev/null; then
  echo "run-sanitizers: clang++ not found" >&2
  exit 1
fi

# Per program: its path under tests/ of the build, the number of shards, and
# the filter of the tests it runs. The mixed-integer test that compares node
# counts with and without symmetry handling runs in the main build only: the
# search path, and so the counts, follow the compiler's floating point; so
# does the one that times a run against its time limit (a sanitized
# interior-point step takes several times the plain build's).
slow_simplex='*:-*pilot87*:*fit2p*:*greenbea*:*degen3*:*qap8*:*80bau3b*:*stocfor2*:*25fv47*:*perold*'
runs=(
  "test_api         api_plain_c             1 -"
  "test_basic       test_basic              4 *"
  "test_chol        test_chol               2 *"
  "test_cmio        test_cmio               8 *:-MioSymmetry.SymmetricProblemsSolveWithFewerNodes:MioOpt.TimeLimitHoldsDuringTheRootRelaxation"
  "test_core        test_core               2 *"
  "test_cpub        test_cpub               2 *"
  "test_forward     forward/test_forward    1 *"
  "test_homo        test_homo               2 *:-IpfacFactor.NormalEquationSolveMatchesDenseReference:IpfacSolve.HomogeneousSolveMatchesDenseSystem"
  "test_http        test_http               1 *"
  "test_intpntlco   test_intpntlco          2 *"
  "test_lo          test_lo                 1 *"
  "test_lu          test_lu                 1 *"
  "test_lux         test_lux                1 *"
  "test_math        test_math               2 *"
  "test_matlab      matlab/test_matlab      1 *"
  "test_optimize    test_optimize           2 *"
  "test_order       test_order              1 *"
  "test_prslv       test_prslv              4 *"
  "test_resmorph    resmorph/test_resmorph  1 *"
  "test_server      server/test_server      1 *"
  "test_simng       test_simng              2 $slow_simplex"
  "test_simplex     test_simplex            2 $slow_simplex"
  "test_sprmat      test_sprmat             1 *"
  "test_zolma       test_zolma              8 *"
  "test_zolmapipe   zolmapipe/test_zolmapipe 1 *"
)

if [ $# -gt 0 ]; then
  chosen=
  for run in "${runs[@]}"; do
    read -r name path shards filter <<<"$run"
    [ "$name" = "$1" ] && chosen="$name $path $shards ${2:-*}"
  done
  [ -n "$chosen" ] || { echo "run-sanitizers: no test program $1" >&2; exit 1; }
  runs=("$chosen")
fi

# Light optimization and line tables only: the build is most of the run's time.
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
  -DZOLMA_SANITIZE=ON -DZOLMA_BUILD_BENCH=OFF -DZOLMA_BUILD_PYTHON=OFF </dev/null >/dev/null
cmake --build "$build" -j "$jobs" </dev/null

reports="$build/sanitizer-reports"
logs="$build/sanitizer-logs"
rm -rf "$reports" "$logs"
mkdir -p "$reports" "$logs" "$build/tests/tmp" "$build/tests/matlab/tmp"
# Two threads a program (the parallel paths still run), many programs at once.
export OPENBLAS_NUM_THREADS=1 ZOLMA_SYS_NUM_CORES=2
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:allocator_may_return_null=1:log_path=$reports/asan"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan"
export ZOLMA_TEST_TMP="$build/tests/tmp"

# One line per shard: name, path, shard index, shard count, filter.
shardlist() {
  for run in "${runs[@]}"; do
    read -r name path shards filter <<<"$run"
    for ((i = 0; i < shards; i++)); do echo "$name $path $i $shards $filter"; done
  done
}

# Runs one shard in the folder ctest gives its program; its output goes to a
# log that is printed when it fails.
runshard() {
  local name=$1 path=$2 index=$3 count=$4 filter=$5
  local log="$logs/$name.$index.log" dir
  dir=$(dirname "$build/tests/$path")
  if [ "$name" = test_matlab ]; then export ZOLMA_TEST_TMP="$dir/tmp"; fi
  local start=$SECONDS status=0
  if [ "$filter" = - ]; then
    (cd "$dir" && "./$(basename "$path")") >"$log" 2>&1 || status=$?
  else
    (cd "$dir" && GTEST_SHARD_INDEX=$index GTEST_TOTAL_SHARDS=$count \
      "./$(basename "$path")" --gtest_filter="$filter" --gtest_brief=1) >"$log" 2>&1 || status=$?
  fi
  if [ $status -ne 0 ]; then
    echo "run-sanitizers: $name shard $index/$count failed (status $status)"
    tail -n 40 "$log"
    return 1
  fi
  echo "run-sanitizers: $name shard $index/$count passed in $((SECONDS - start)) s"
}
export -f runshard
export build logs

status=0
shardlist | xargs -P "$parallel" -L 1 bash -c 'runshard "$@"' _ || status=1
# Every report counts, but the warning that a huge allocation asked for on
# purpose was refused.
faults=0
for f in "$reports"/*; do
  [ -e "$f" ] || continue
  if grep -qv 'WARNING: AddressSanitizer failed to allocate 0x[0-9a-f]* bytes$' "$f"; then
    echo "==== $f"
    cat "$f"
    faults=1
  fi
done
if [ $faults -ne 0 ]; then
  echo "run-sanitizers: the sanitizers reported the faults above" >&2
  exit 1
fi
[ $status -eq 0 ] || { echo "run-sanitizers: test failures above" >&2; exit 1; }
echo "run-sanitizers: every shard passed with no sanitizer report"
