#!/usr/bin/env bash
# Sets up, builds and starts the program on the demo packages.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
exec build/bin/zelq-unpacker-gui
