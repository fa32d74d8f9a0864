#!/usr/bin/env bash
# Sets up, builds and starts the program on the demo packages.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  echo "No display found: starting on a virtual X server (close it with Ctrl+C)." >&2
  exec xvfb-run -a build/bin/zelq-unpacker-gui
fi
exec build/bin/zelq-unpacker-gui
