#!/usr/bin/env bash
# Builds the library's tests with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/ (or $ZOLMA_ASAN_BUILD_DIR) and
# runs them. The memory manager takes its blocks from the C library's
# allocator in this build, so the sanitizer sees every block.
#
#   scripts/run-sanitizers.sh [GTEST_FILTER]   (default: the file readers
#                                               and writers)
# A filter of '*' runs the whole library test program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZOLMA_ASAN_BUILD_DIR:-$root/build-asan}
jobs=${ZOLMA_JOBS:-$(nproc)}
filter=${1:-'*Cbf*:*Mps*:*Lp*:*Opf*:*Ptf*:*Json*:*Binary*:*TaskFile*:*ReadWrite*:*Param*File*:*Solution*File*:*ReaderLimits*:*Fileio*:*RoundTrip*'}

if ! command -v clang++ >/dev/null; then
  echo "run-sanitizers: clang++ not found" >&2
  exit 1
fi

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
  -DZOLMA_SANITIZE=ON -DZOLMA_BUILD_BENCH=OFF -DZOLMA_BUILD_PYTHON=OFF </dev/null >/dev/null
cmake --build "$build" -j "$jobs" --target test_zolma </dev/null

export OPENBLAS_NUM_THREADS=1
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p "$build/tests/tmp"
cd "$build/tests"
ZOLMA_TEST_TMP="$build/tests/tmp" ./test_zolma --gtest_filter="$filter" --gtest_brief=1
