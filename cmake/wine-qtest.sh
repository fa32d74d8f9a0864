#!/bin/sh
# ctest's command for one Qt Test program under Wine:
#   wine-qtest.sh <wine-run.sh> <prefix folder> <log file> <test.exe>
# Qt Test's console output doesn't reach ctest through Wine, so the test writes its log to a
# file that is printed afterwards. The test fails when the program fails or its log has no
# totals line (a crash or a hang cut short).
set -u
runner=$1 prefix=$2 log=$3 program=$4
mkdir -p "$(dirname "$log")"
rm -f "$log"
sh "$runner" "$prefix" "$program" -o "Z:$(printf '%s' "$log" | tr / '\\'),txt"
status=$?
if [ -f "$log" ]; then
  cat "$log"
  [ "$status" -eq 0 ] && ! grep -q '^Totals: ' "$log" && status=1
else
  echo "no test log written: $log"
  [ "$status" -eq 0 ] && status=1
fi
exit "$status"
