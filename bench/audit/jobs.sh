#!/bin/bash
# Writes the job list of one audit: jobs.sh TAG FOLDER [audit options...]
# gives one line per instance of FOLDER/INDEX.tsv (AUDIT_NAMES limits them).
tag=$1; folder=$2; shift 2
tail -n +2 "$folder/INDEX.tsv" | cut -f1 | while read -r f; do
  if [ -n "$AUDIT_NAMES" ] && ! echo " $AUDIT_NAMES " | grep -q " ${f%%.*} "; then continue; fi
  # No blank after the last field: xargs -L would join the next line to it.
  echo "$tag $folder $f${*:+ $*}"
done
