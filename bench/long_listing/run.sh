#!/usr/bin/env bash
# Times the long listing (zelqunpack -L) against the listing (-l) of the same packages in the
# same run: by default the 200,000 small files of the timing packages in four packages, and a
# small media.pkg (the listing reads only the central directories, so the media's size does not
# count). Best of a few warm runs of each, taken in turns; prints both and the ratio against
# its goal (-L at most 1.2 times -l), after checking that -L lists the same paths as -l.
#
# Settings (environment): ZELQ_BIN_DIR (default build/bin), ZELQ_BENCH_DIR (packages, default
# /tmp/zelq-bench-long-listing), ZELQ_BENCH_SMALL_FILES, ZELQ_BENCH_MEGABYTES, ZELQ_BENCH_RUNS.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
bin=${ZELQ_BIN_DIR:-$root/build/bin}
work=${ZELQ_BENCH_DIR:-/tmp/zelq-bench-long-listing}
small_files=${ZELQ_BENCH_SMALL_FILES:-200000}
megabytes=${ZELQ_BENCH_MEGABYTES:-16}
runs=${ZELQ_BENCH_RUNS:-7}
packages=$work/packages

if [[ ! -x $bin/zelqunpack || ! -x $bin/zelqpack ]]; then
  cmake --build "$root/build" --target zelqunpack zelqpack
fi

stamp="$small_files files, $megabytes MB"
if [[ ! -f $packages/.made || $(cat "$packages/.made") != "$stamp" ]]; then
  echo "Writing packages ($stamp) into $packages ..."
  rm -rf "$packages"
  "$bin/zelqpack" timing "$packages" "$small_files" "$megabytes"
  echo "$stamp" > "$packages/.made"
fi
cat "$packages"/*.pkg > /dev/null # warm the page cache

smaller() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a < b) ? a : b }'; }

# Wall and processor seconds of one listing, written to $work/<name>.txt.
timed() {
  local TIMEFORMAT='%R %U %S'
  { time "$bin/zelqunpack" "$1" "$packages" > "$work/$2.txt" 2> /dev/null; } 2> "$work/time"
  awk '{ printf "%s %.3f\n", $1, $2 + $3 }' "$work/time"
}

wall_short="" cpu_short="" wall_long="" cpu_long=""
for ((i = 0; i < runs; i++)); do
  read -r wall cpu < <(timed -l short)
  wall_short=$(smaller "$wall" "$wall_short"); cpu_short=$(smaller "$cpu" "$cpu_short")
  read -r wall cpu < <(timed -L long)
  wall_long=$(smaller "$wall" "$wall_long"); cpu_long=$(smaller "$cpu" "$cpu_long")
done

cut -f3- "$work/long.txt" | sed '1s/^\xEF\xBB\xBF//' > "$work/long_paths.txt"
sed '1s/^\xEF\xBB\xBF//' "$work/short.txt" > "$work/short_paths.txt"
cmp -s "$work/long_paths.txt" "$work/short_paths.txt" || { echo "-L and -l list different paths" >&2; exit 1; }
lines=$(wc -l < "$work/short.txt")

echo "Listing $lines files, best of $runs warm runs each:"
awk -v s="$wall_short" -v l="$wall_long" \
  'BEGIN { printf "  wall       -l %7.3f s   -L %7.3f s   ratio %.2fx (goal <= 1.20x)\n", s, l, l / s }'
awk -v s="$cpu_short" -v l="$cpu_long" \
  'BEGIN { printf "  processor  -l %7.3f s   -L %7.3f s   ratio %.2fx (goal <= 1.20x)\n", s, l, l / s }'
