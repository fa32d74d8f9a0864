#!/bin/sh
# ctest's command for one Qt Test program under Wine:
#   wine-qtest.sh <wine-run.sh> <prefix folder> <log file> <test.exe>
# Qt Test's console output doesn't reach ctest through Wine, so the test writes its log to a
# file that is printed afterwards. The test fails when the program fails or its log has no
# totals line (a crash or a hang cut short).
#
# Wine now and then hangs a program before its first line or after its last, or ends it before
# its first line. None of that is the test's doing, so none of it may fail the test or cost
# ctest's whole time limit: a start that ends without a log, or has written none after a
# minute, is made again (three starts at most; a program that can't start at all still fails),
# and a program still running a minute after its log has ended is killed and judged by its log.
set -u
runner=$1 prefix=$2 log=$3 program=$4
grace=60 # seconds
mkdir -p "$(dirname "$log")"

log_ended() { grep -q '^\*\*\*\*\*\*\*\*\* Finished testing' "$log" 2>/dev/null; }
log_counts_no_failure() { grep -q '^Totals: [0-9]* passed, 0 failed' "$log"; }

# One start of the program: its exit status; 125 when Wine hung before the log began.
run_once() {
  rm -f "$log"
  sh "$runner" "$prefix" "$program" -o "Z:$(printf '%s' "$log" | tr / '\\'),txt" &
  pid=$!
  waited=0 ended_at= # in quarters of a second
  while kill -0 "$pid" 2>/dev/null; do
    if [ ! -f "$log" ] && [ "$waited" -ge $((grace * 4)) ]; then
      kill -9 "$pid" 2>/dev/null
      wait "$pid"
      return 125
    fi
    if [ -z "$ended_at" ] && log_ended; then
      ended_at=$waited
    fi
    if [ -n "$ended_at" ] && [ $((waited - ended_at)) -ge $((grace * 4)) ]; then
      echo "Wine did not end $program within ${grace} s of its log's end; judged by its log"
      kill -9 "$pid" 2>/dev/null
      wait "$pid"
      log_counts_no_failure
      return
    fi
    sleep 0.25
    waited=$((waited + 1))
  done
  wait "$pid"
}

starts=1
while :; do
  run_once
  status=$?
  [ ! -f "$log" ] && [ "$starts" -lt 3 ] || break
  if [ "$status" -eq 125 ]; then
    echo "Wine hung starting $program (no test log after ${grace} s): starting it again"
  else
    echo "$program ended with status $status before writing its test log: starting it again"
  fi
  starts=$((starts + 1))
done
if [ -f "$log" ]; then
  cat "$log"
  [ "$status" -eq 0 ] && ! grep -q '^Totals: ' "$log" && status=1
else
  echo "no test log written: $log (exit status $status)"
  [ "$status" -eq 0 ] && status=1
fi
exit "$status"
