#!/usr/bin/env bash
# Start-up time: from starting the program to its main window being mapped on a real X
# server (Xvfb), the median of several runs. Usage: bench/startup/run.sh [build-dir]
set -euo pipefail
build=$(realpath "${1:-build}")
runs=${RUNS:-10}
display=:97
Xvfb "$display" -screen 0 1280x800x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null' EXIT
sleep 1
export DISPLAY=$display

work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
cp "$build/bin/zelq-unpacker-gui" "$build/bin/zelqunpack" "$work/"

times=()
for ((i = 0; i < runs; i++)); do
  start=$(date +%s%N)
  "$work/zelq-unpacker-gui" >/dev/null 2>&1 &
  app=$!
  # xdotool's own --sync polls twice a second; poll finer.
  until xdotool search --onlyvisible --name '^ZELQ UNPACKER GUI' >/dev/null 2>&1; do sleep 0.005; done
  end=$(date +%s%N)
  kill "$app"; wait "$app" 2>/dev/null || true
  times+=($(((end - start) / 1000000)))
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
echo "start-up to window shown: median ${sorted[$((runs / 2))]} ms (min ${sorted[0]} ms, max ${sorted[$((runs - 1))]} ms, $runs runs)"
