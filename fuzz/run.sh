#!/usr/bin/env bash
# fuzz/run.sh BIN_DIR [SECONDS]: runs each fuzz target for SECONDS (default 60) on a working
# copy of its committed corpus and says how many inputs it ran and what it found.
set -uo pipefail
bin=$1
secs=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
work=$bin/work
status=0
for target in script_fuzz options_fuzz raw_input_fuzz simd_diff_fuzz deep_diff_fuzz; do
  if [ ! -x "$bin/$target" ]; then  # a target the build left out is a failure, not a finding
    status=1
    echo "$target: not built (no $bin/$target)"
    continue
  fi
  mkdir -p "$work/$target" "$work/crashes"
  log=$work/$target.log
  max_len=4096
  [ "$target" = raw_input_fuzz ] && max_len=20000
  # New inputs go to the working folder; the committed corpus is only read.
  "$bin/$target" -max_total_time="$secs" -max_len="$max_len" -rss_limit_mb=4096 -timeout=30 \
    -print_final_stats=1 -artifact_prefix="$work/crashes/$target-" \
    "$work/$target" "$here/corpus/$target" >"$log" 2>&1
  rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  corpus=$(ls "$work/$target" | wc -l)
  if [ $rc -eq 0 ]; then
    echo "$target: ${runs:-?} inputs in ${secs} s, $corpus new in $work/$target, nothing found"
  else
    status=1
    echo "$target: FOUND A FAILURE after ${runs:-?} inputs (exit $rc):"
    grep -E "ERROR|SUMMARY|differs|Test unit written" "$log" | head -5
    echo "  full log: $log"
  fi
done
exit $status
