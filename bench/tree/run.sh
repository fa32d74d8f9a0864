#!/bin/sh
# Benchmarks loading a large listing into the content tree, beside `LC_ALL=C sort -f` of the
# same file in the same run, for a flat listing (files share a pool of folders) and a deep one
# (most lines add folders too), under the C locale and a Russian one.
# Usage: bench/tree/run.sh [BUILD_DIR] [LINES] [RUNS] [ORDER] [SHAPES]
#   ORDER:  "shuffled" (default) or "sorted", the order of the generated listings
#   SHAPES: "flat deep" (default), or one of them
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
lines=${2:-1000000}
runs=${3:-1}
order=${4:-shuffled}
shapes=${5:-flat deep}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --build "$build" --target bench_content_tree >/dev/null

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

time_sort() {
    start=$(now_ms)
    LC_ALL=C sort -f "$1" >/dev/null
    echo $(( $(now_ms) - start ))
}

# A Russian locale for sort(1), made here when the system lacks one.
has_ru=no
if localedef -i ru_RU -f UTF-8 "$work/ru_RU.UTF-8" 2>/dev/null; then
    has_ru=yes
fi

for shape in $shapes; do
    listing="$work/listing-$shape.txt"
    python3 "$here/make_listing.py" "$listing" "$lines" 100000 "$order" "$shape"
    echo "== $shape listing: $lines lines, $order"
    cat "$listing" >/dev/null  # both readers start from the page cache
    if [ "$has_ru" = yes ]; then
        start=$(now_ms)
        LOCPATH="$work" LC_ALL=ru_RU.UTF-8 sort -f "$listing" >/dev/null
        echo "(for information: LC_ALL=ru_RU.UTF-8 sort -f takes $(( $(now_ms) - start )) ms)"
    fi
    for locale in C ru_RU; do
        run=1
        while [ "$run" -le "$runs" ]; do
            sort_ms=$(time_sort "$listing")
            if [ "$locale" = C ]; then
                LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen "$build/bin/bench_content_tree" "$listing" C "$sort_ms" "$shape"
            else
                LOCPATH="$work" LANG=ru_RU.UTF-8 QT_QPA_PLATFORM=offscreen \
                    "$build/bin/bench_content_tree" "$listing" "$locale" "$sort_ms" "$shape"
            fi
            run=$((run + 1))
        done
    done
done
