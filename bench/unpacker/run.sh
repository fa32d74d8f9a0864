#!/usr/bin/env bash
# Times zelqunpack against Info-ZIP unzip on generated packages (by default 200,000 small
# files in four packages, and media.pkg: 1100 MB of mixed media packed into about 530 MB,
# compressible text and tables with incompressible sound): the listing against
# "unzip -Z1", the extraction of everything against "unzip -o -q", and the extraction of one
# file (what the program asks for each entry of its unpack list, so the fixed cost of a run),
# best of a few warm runs.
# Prints the times and the ratios (below 1.0 means zelqunpack is faster).
#
# The packages are kept in /tmp for later runs. The extracted files go to RAM (/dev/shm) by
# default, so the figures compare the two tools rather than the disk's write-back, and
# clearing 200,000 files between runs takes a moment instead of minutes.
#
# Settings (environment): ZELQ_BIN_DIR (default build/bin), ZELQ_BENCH_DIR (packages, default
# /tmp/zelq-bench-unpacker), ZELQ_BENCH_OUT (extracted files, default /dev/shm/... when there
# is a /dev/shm), ZELQ_BENCH_SMALL_FILES, ZELQ_BENCH_MEGABYTES, ZELQ_BENCH_RUNS.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
bin=${ZELQ_BIN_DIR:-$root/build/bin}
work=${ZELQ_BENCH_DIR:-/tmp/zelq-bench-unpacker}
small_files=${ZELQ_BENCH_SMALL_FILES:-200000}
megabytes=${ZELQ_BENCH_MEGABYTES:-1100}
runs=${ZELQ_BENCH_RUNS:-3}
packages=$work/packages
default_out=$work/out
[[ -d /dev/shm ]] && default_out=/dev/shm/zelq-bench-unpacker-out
out=${ZELQ_BENCH_OUT:-$default_out}
trap 'rm -rf "$out"' EXIT

command -v unzip >/dev/null || { echo "unzip is not installed" >&2; exit 1; }
if [[ ! -x $bin/zelqunpack || ! -x $bin/zelqpack ]]; then
  cmake --build "$root/build" --target zelqunpack zelqpack
fi

# The packages are made once per size and kept for later runs.
stamp="$small_files files, $megabytes MB"
if [[ ! -f $packages/.made || $(cat "$packages/.made") != "$stamp" ]]; then
  echo "Writing packages ($stamp) into $packages ..."
  rm -rf "$packages"
  start=$(date +%s.%N)
  "$bin/zelqpack" timing "$packages" "$small_files" "$megabytes"
  echo "$stamp" > "$packages/.made"
  echo "  took $(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.1f", e - s }') s"
fi
mapfile -t package_files < <(find "$packages" -maxdepth 1 -name '*.pkg' | LC_ALL=C sort)
entries=$(for p in "${package_files[@]}"; do unzip -Z1 "$p"; done | grep -vc '/$')
echo "Packages: ${#package_files[@]} holding $entries files:"
ls -l "${package_files[@]}" | awk '{ printf "  %-60s %8.1f MB\n", $NF, $5 / 1048576 }'
cat "${package_files[@]}" > /dev/null # warm the page cache

list_zelq() { "$bin/zelqunpack" -l "$packages" > "$work/list_zelq.txt"; }
list_unzip() { for p in "${package_files[@]}"; do unzip -Z1 "$p"; done > "$work/list_unzip.txt"; }
extract_zelq() { "$bin/zelqunpack" -x "$packages" -o "$out/zelq" -I '*.*'; }
extract_unzip() { for p in "${package_files[@]}"; do unzip -o -q "$p" -d "$out/unzip"; done; }
one_file=$(unzip -Z1 "${package_files[0]}" | grep -v '/$' | sed -n 1p)
one_zelq() { "$bin/zelqunpack" -x "$packages" -o "$out/zelq" -I "${one_file#res/}"; }
# unzip looks for the file in every package, as zelqunpack does; where it is missing, unzip
# says so and exits with 11.
one_unzip() {
  for p in "${package_files[@]}"; do unzip -o -q "$p" "$one_file" -d "$out/unzip" || true; done 2>/dev/null
}

# Best wall time of $runs runs of a function, in seconds; each extraction starts from an empty
# folder, and the last one's files stay for the comparison.
best_time() {
  local best=""
  for ((i = 0; i < runs; i++)); do
    rm -rf "$out/zelq" "$out/unzip"
    local start end
    start=$(date +%s.%N)
    "$1"
    end=$(date +%s.%N)
    best=$(awk -v s="$start" -v e="$end" -v b="$best" 'BEGIN { t = e - s; if (b == "" || t < b) b = t; printf "%.3f", b }')
  done
  echo "$best"
}

report() {
  awk -v what="$1" -v z="$2" -v u="$3" \
    'BEGIN { printf "%-11s zelqunpack %7.3f s   unzip %7.3f s   ratio %.2fx\n", what, z, u, z / u }'
}

t_list_zelq=$(best_time list_zelq)
t_list_unzip=$(best_time list_unzip)
t_extract_zelq=$(best_time extract_zelq)
mv "$out/zelq" "$out/kept"
t_extract_unzip=$(best_time extract_unzip)
mv "$out/kept" "$out/zelq"

# Both tools must have produced the same files.
grep -v '/$' "$work/list_unzip.txt" | sed 's|^res/||' > "$work/list_unzip_files.txt"
sed '1s/^\xEF\xBB\xBF//; s/\r$//' "$work/list_zelq.txt" > "$work/list_zelq_files.txt"
cmp -s "$work/list_zelq_files.txt" "$work/list_unzip_files.txt" || { echo "listings differ" >&2; exit 1; }
diff -rq "$out/zelq" "$out/unzip" > /dev/null || { echo "extracted files differ" >&2; exit 1; }
t_one_zelq=$(best_time one_zelq)
t_one_unzip=$(best_time one_unzip)

echo "Best of $runs warm runs, extracting into $out (same listings and files checked):"
report "listing" "$t_list_zelq" "$t_list_unzip"
report "extraction" "$t_extract_zelq" "$t_extract_unzip"
report "one file" "$t_one_zelq" "$t_one_unzip"
