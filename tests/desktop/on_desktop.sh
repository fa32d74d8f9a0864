#!/usr/bin/env bash
# Runs one test program on a desktop of its own: a virtual X server on a free display and the
# openbox window manager, both ended with the test. Usage: on_desktop.sh <program> [args...]
set -euo pipefail

work=$(mktemp -d)
x_pid=
wm_pid=

# Ends a process and does not wait for it longer than a second.
stop() {
  local pid=$1
  [[ -n $pid ]] || return 0
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.02
  done
  kill -9 "$pid" 2>/dev/null || true
}
finish() {
  stop "$wm_pid"
  stop "$x_pid"
  rm -rf "$work"
}
trap finish EXIT

# The server picks a free display itself and writes its number once it accepts clients, so
# tests running side by side never wait for each other. Servers started at the same moment can
# still end up claiming one display, and the loser goes away: then the display does not answer,
# and the desktop is started afresh.
start_server() {
  : >"$work/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  x_pid=$!
  for _ in $(seq 200); do
    [[ -s $work/display ]] && break
    kill -0 "$x_pid" 2>/dev/null || return 1
    sleep 0.02
  done
  [[ -s $work/display ]] || return 1
  export DISPLAY=":$(head -n1 "$work/display")"
  kill -0 "$x_pid" 2>/dev/null && xprop -root >/dev/null 2>&1
}

# The window manager with its stock settings, not those of whoever runs the tests.
start_window_manager() {
  export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    kill -0 "$wm_pid" 2>/dev/null || return 1
    sleep 0.02
  done
  return 1
}

started=
for _ in 1 2 3 4 5; do
  if start_server && start_window_manager; then
    started=yes
    break
  fi
  stop "$wm_pid"
  stop "$x_pid"
  wm_pid= x_pid=
done
if [[ -z $started ]]; then
  echo "No desktop could be started" >&2
  cat "$work/xvfb.log" "$work/openbox.log" >&2 2>/dev/null || true
  exit 1
fi

export QT_QPA_PLATFORM=xcb
"$@"
