#!/usr/bin/env bash
# Runs one test program on a desktop of its own: a virtual X server on a free display and the
# openbox window manager, both ended with the test. Usage: on_desktop.sh <program> [args...]
set -euo pipefail

work=$(mktemp -d)
x_pid=
wm_pid=
finish() {
  [[ -n $wm_pid ]] && kill "$wm_pid" 2>/dev/null
  [[ -n $x_pid ]] && kill "$x_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT

# The server picks a free display itself and writes its number once it accepts clients, so
# tests running side by side never race for a display.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
x_pid=$!
for _ in $(seq 200); do
  [[ -s $work/display ]] && break
  kill -0 "$x_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 1; }
  sleep 0.02
done
[[ -s $work/display ]] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

# The window manager with its stock settings, not those of whoever runs the tests.
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 200); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.02
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || { cat "$work/openbox.log" >&2; exit 1; }

export QT_QPA_PLATFORM=xcb
"$@"
