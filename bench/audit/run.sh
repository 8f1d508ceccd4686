#!/bin/bash
# Runs the status audit over a list of jobs, AUDIT_JOBS at a time.
# usage: run.sh JOBFILE   (env: AUDIT_BIN, AUDIT_JOBS, AUDIT_LIMIT)
# Each job line is: TAG FOLDER FILE [audit options...]; the reference comes
# from FOLDER/INDEX.tsv. Prints one line per defined solution, prefixed by
# TAG; a run that outlives the limit by a minute prints HANG, a crash prints
# CRASH with its exit code.
bin=${AUDIT_BIN:-build/bench/bench_audit}
jobs=${AUDIT_JOBS:-4}
limit=${AUDIT_LIMIT:-60}
export bin limit
grep -v '^#' "$1" | xargs -P "$jobs" -L 1 bash -c '
  tag=$0; folder=$1; f=$2; shift 2
  ref=$(awk -F"\t" -v f="$f" "\$1 == f {print \$2}" "$folder/INDEX.tsv")
  out=$(OPENBLAS_NUM_THREADS=1 timeout $((limit + 60)) "$bin" "$folder/$f" -ref "${ref:-NA}" \
        -d ZLM_DPAR_OPTIMIZER_MAX_TIME "$limit" -d ZLM_DPAR_MIO_MAX_TIME "$limit" "$@" 2>&1)
  rc=$?
  if [ $rc -eq 124 ]; then echo "$tag $f HANG"
  elif [ $rc -gt 2 ]; then echo "$tag $f CRASH rc=$rc $(echo "$out" | grep -i -m1 "assert\|fault\|abort\|error")"
  else echo "$out" | grep -v "^$" | while IFS= read -r l; do echo "$tag $l"; done; fi'
