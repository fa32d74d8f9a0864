#!/usr/bin/env bash
# Installs the Debian packages the project needs (when missing) and configures and builds it
# into build/. Quick when nothing changed.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install_packages.sh

build_type=${ZELQ_BUILD_TYPE:-Release}
werror=${ZELQ_WERROR:-OFF}
if [[ ! -f build/CMakeCache.txt ]]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="$build_type" -DZELQ_WERROR="$werror"
fi
cmake --build build
