#!/usr/bin/env bash
# Checks that the lines changed since a base commit follow .clang-format.
# Only the changed lines of the working tree (committed or not; new files once
# added to git) are judged, moved files only where their text changed; the
# rest of the tree keeps its layout. Prints the formatting the changed lines
# should have and fails when it differs.
#
#   scripts/check-format.sh [BASE]    (BASE: the merge base with main)
#
# `scripts/check-format.sh BASE | patch -p0` applies the suggested formatting.
# Exits with 77 (skipped) when there is no base to compare with or no
# clang-format-diff.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
skip() {
  echo "check-format: skipped: $1"
  exit 77
}
git rev-parse --is-inside-work-tree >/dev/null 2>&1 || skip "not a git work tree"
base=${1:-$(git merge-base HEAD main 2>/dev/null || true)}
[ -n "$base" ] || skip "no branch main to compare with"
formatdiff=${CLANG_FORMAT_DIFF:-$(command -v clang-format-diff || command -v clang-format-diff-14 || true)}
[ -n "$formatdiff" ] || skip "clang-format-diff is not installed"
out=$(git diff -M -U0 --no-color "$base" -- \
        src tests bench forward java matlab python server examples include \
        ":(exclude)tests/data" |
      "$formatdiff" -p1 -regex '.*\.(c|cc|cpp|h|hpp)')
if [ -z "$out" ]; then
  echo "check-format: the lines changed since ${base:0:12} follow .clang-format"
  exit 0
fi
printf '%s\n' "$out"
echo "check-format: the changed lines above differ from .clang-format" >&2
exit 1
