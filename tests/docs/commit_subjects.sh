#!/usr/bin/env bash
# Lists the commit subjects longer than 72 characters in BASE..HEAD and fails if there are any.
# BASE defaults to the cut-off below: the last landed commit before the check was in force.
# Subjects before it are history, left as they are; a clean clone of main has no upstream to compare with, so CI (.ci/run)
# checks every commit after the cut-off.
# Usage: tests/docs/commit_subjects.sh [BASE]
set -euo pipefail
cd "$(dirname "$0")/../.."
cutoff=c5fd36be92bacc94dbffa7e221eb87009a322dfa
base=${1:-$cutoff}
limit=72
if ! git merge-base --is-ancestor "$base" HEAD 2>/dev/null; then
  echo "commit_subjects: $base is not an ancestor of HEAD (a shallow clone?)" >&2
  exit 2
fi
# Characters, not bytes: a subject may hold a × or an em dash.
export LC_ALL=C.UTF-8
long=0
while IFS= read -r line; do
  subject=${line#* }
  if [ "${#subject}" -gt "$limit" ]; then
    echo "  ${line%% *} (${#subject} characters): $subject"
    long=$((long + 1))
  fi
done < <(git log --format='%h %s' "$base..HEAD")
if [ "$long" -gt 0 ]; then
  echo "commit_subjects: $long subject(s) in ${base:0:12}..HEAD longer than $limit characters" >&2
  exit 1
fi
echo "commit_subjects: every subject in ${base:0:12}..HEAD is at most $limit characters"
