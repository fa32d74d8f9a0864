#!/usr/bin/env bash
# Builds and runs the checksum and merge benchmarks and prints their figures. The data goes
# to /tmp/zelq_bench (about 4.5 GB; made once, kept for later runs). Needs rsync, which is
# installed here when missing and this runs as root.
#   bench/merge/run.sh [number of files for the merge, default 20000] [rounds, default 5]
set -euo pipefail
cd "$(dirname "$0")/../.."

if ! command -v rsync > /dev/null; then
  if [[ $(id -u) -eq 0 ]]; then
    apt-get install -y -qq rsync > /dev/null
  else
    echo "rsync is missing. Run as root: apt-get install -y rsync" >&2
    exit 1
  fi
fi
if [[ ! -f build/CMakeCache.txt ]]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build build --target bench_crc32 bench_merge bench_merge_stall
build/bin/bench_crc32
build/bin/bench_merge_stall
build/bin/bench_merge "${1:-20000}" "${2:-5}"
