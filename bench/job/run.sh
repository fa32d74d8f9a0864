#!/usr/bin/env bash
# The unpack job against the same unpacker runs started from a shell script: the job's
# overhead ratio (goal <= 1.10) and the GUI process's processor use while it waits (goal < 2%).
# Usage: bench/job/run.sh [build-dir] [filters]
set -euo pipefail
build=$(realpath "${1:-build}")
filters=${2:-1000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

QT_QPA_PLATFORM=offscreen "$build/bin/bench_unpack_job" "$build/bin" "$filters" "$work/job-out" "$work/filters" \
  2>/dev/null | tee "$work/job.txt" | head -1
read -r job_seconds gui_cpu < <(tail -1 "$work/job.txt")

start=$(date +%s%N)
while IFS= read -r filter; do
  "$build/bin/zelqunpack" -x "$build/bin/res_packages" -o "$work/shell-out" -I "$filter" 2>/dev/null || true
done < "$work/filters"
end=$(date +%s%N)
shell_seconds=$(echo "($end - $start) / 1000000000" | bc -l)

printf 'shell script: %d runs in %.3f s\n' "$(wc -l < "$work/filters")" "$shell_seconds"
printf 'overhead ratio job / shell: %.3f (goal <= 1.10)\n' "$(echo "$job_seconds / $shell_seconds" | bc -l)"
printf 'GUI processor use while waiting: %.2f%% of a core (goal < 2%%)\n' "$(echo "100 * $gui_cpu / $job_seconds" | bc -l)"
