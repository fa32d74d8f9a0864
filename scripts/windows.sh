#!/usr/bin/env bash
# Builds the Windows program on Debian: cross-compiles it with mingw-w64 into build-windows/,
# runs the whole test suite under Wine on a virtual X server, packs the program's folder into
# build-windows/zelq-unpacker-gui-<version>-windows-x64.zip, and runs the program from that
# zip on Wine's real windows platform (scripts/windows_zip_check.sh). Exits non-zero on any
# failure. Quick when nothing changed.
#
# Qt and the libraries for Windows come from ../shared/windows-deps/ when it is there (a
# prebuilt archive), and are otherwise built from Debian's own source packages (about an hour
# and a half on two cores). Either way they are kept in a cache folder outside the build tree
# ($ZELQ_WINDOWS_CACHE, by default ~/.cache/zelq-windows) and reused by later runs.
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/.."
root=$PWD

build=$root/build-windows
cache=${ZELQ_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zelq-windows}
deps=$cache/deps-qt6.4.2
prebuilt=$root/../shared/windows-deps/mingw-qt6.4.2-deps.tar.xz
mingw=x86_64-w64-mingw32
jobs=${ZELQ_JOBS:-2}
quiet() { nice -n 19 "$@"; }
step() { printf '== %s (%s)\n' "$*" "$(date -u +%H:%M:%S)"; }

install_packages() {
  local missing=() package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
  done
  ((${#missing[@]})) || return 0
  if [[ $(id -u) -ne 0 ]]; then
    echo "Missing packages. Run as root:" >&2
    echo "  apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# ---- Qt and the libraries, built from Debian's sources ---------------------------------------

# A deb-src entry for every Debian suite the machine installs from.
enable_source_packages() {
  if grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    return 0
  fi
  [[ $(id -u) -eq 0 ]] || { echo "Adding deb-src entries to apt needs root." >&2; exit 1; }
  local file
  for file in /etc/apt/sources.list.d/*.sources; do
    [[ -f $file ]] && sed 's/^Types: deb$/Types: deb-src/' "$file" >"/etc/apt/sources.list.d/zelq-src-$(basename "$file")"
  done
  if [[ -f /etc/apt/sources.list ]]; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >/etc/apt/sources.list.d/zelq-src.list
  fi
  apt-get update -qq
}

# The source tree of a Debian source package, unpacked once into $cache/src/.
source_tree() {
  local package=$1 dir
  mkdir -p "$cache/src/$package"
  dir=$(find "$cache/src/$package" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  if [[ -z $dir ]]; then
    (cd "$cache/src/$package" && apt-get source -qq "$package" >&2)
    dir=$(find "$cache/src/$package" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  fi
  [[ -n $dir ]] || { echo "apt-get source $package gave no source tree" >&2; return 1; }
  printf '%s\n' "$dir"
}

cross_cmake() { # <source> <build> <install prefix> [cmake options...]
  local source=$1 dir=$2 prefix=$3
  shift 3
  quiet cmake -S "$source" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DZELQ_WINDOWS_DEPS="$target" \
    -DCMAKE_INSTALL_PREFIX="$prefix" "$@"
  quiet cmake --build "$dir" -j "$jobs"
  quiet cmake --install "$dir"
}

build_zlib() {
  local source
  source=$(source_tree zlib)
  # Debian's source has no win32/ folder; zlib's CMake wants its resource script there.
  mkdir -p "$source/win32"
  [[ -f $source/win32/zlib1.rc ]] || printf '1 VERSIONINFO\nFILEVERSION 1,2,13,0\nBEGIN\nEND\n' >"$source/win32/zlib1.rc"
  cross_cmake "$source" "$work/zlib" "$target/prefix" -DBUILD_SHARED_LIBS=ON
}

build_libdeflate() {
  local source
  source=$(source_tree libdeflate)
  rm -rf "$work/libdeflate"
  cp -a "$source" "$work/libdeflate"
  # The Makefile knows mingw by the compiler's name.
  quiet make -C "$work/libdeflate" -j "$jobs" CC=$mingw-gcc-posix AR=$mingw-ar PREFIX="$target/prefix" \
    libdeflate.dll libdeflate.lib libdeflate.pc
  quiet make -C "$work/libdeflate" CC=$mingw-gcc-posix AR=$mingw-ar PREFIX="$target/prefix" install
  # Its install leaves out the import library.
  cp "$work/libdeflate/libdeflate.lib" "$target/prefix/lib/libdeflate.dll.a"
}

build_libzip() {
  local source
  source=$(source_tree libzip)
  cross_cmake "$source" "$work/libzip" "$target/prefix" -DBUILD_SHARED_LIBS=ON \
    -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_OPENSSL=OFF -DENABLE_GNUTLS=OFF \
    -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF \
    -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
}

build_qt() {
  local source features=() feature
  source=$(source_tree qt6-base)
  for feature in sql network dbus xml concurrent printsupport opengl vulkan icu zstd tabletevent \
                 system_zlib system_pcre2 system_freetype system_harfbuzz system_png system_jpeg \
                 system_doubleconversion system_textmarkdownreader pkg_config; do
    features+=("-DFEATURE_$feature=OFF")
  done
  # Debian's source leaves out src/3rdparty/wintab, hence no tablet events.
  cross_cmake "$source" "$work/qt" "$target/qt6-mingw" -DBUILD_SHARED_LIBS=ON -DINPUT_opengl=no \
    -DQT_BUILD_TESTS=OFF -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_BENCHMARKS=OFF "${features[@]}"
}

build_dependencies_from_sources() {
  step "Building Qt and the libraries for Windows from Debian's sources"
  install_packages dpkg-dev make perl python3
  enable_source_packages
  target=$deps.partial
  work=$cache/work
  mkdir -p "$target/prefix" "$target/qt6-mingw" "$work"
  build_zlib
  build_libdeflate
  build_libzip
  build_qt
}

# The prebuilt archive names its build folders /build/q/{prefix,qt6-mingw} in its text files.
unpack_prebuilt_dependencies() {
  step "Unpacking the prebuilt Windows dependencies"
  target=$deps.partial
  rm -rf "$target"
  mkdir -p "$target"
  tar -xJf "$prebuilt" -C "$target"
  grep -rlIZ /build/q "$target" | xargs -0 -r sed -i "s|/build/q|$deps|g"
}

ensure_dependencies() {
  [[ -f $deps/.complete ]] && return 0
  if [[ -f $prebuilt ]]; then
    unpack_prebuilt_dependencies
  else
    build_dependencies_from_sources
  fi
  touch "$target/.complete"
  rm -rf "$deps"
  mv "$target" "$deps"
}

# ---- the program ---------------------------------------------------------------------------

step "Packages"
install_packages cmake ninja-build pkg-config xz-utils g++-mingw-w64-x86-64-posix wine wine64 \
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n xvfb xauth xdotool
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache) || launcher=()

# Wine takes its locale from the environment: some tests run again in a Russian Windows (ANSI
# 1251, OEM 866), which needs the Unix locale for the Cyrillic file names.
if ! locale -a 2>/dev/null | grep -qix 'ru_RU.utf8'; then
  install_packages locales
  [[ $(id -u) -eq 0 ]] || { echo "Missing locale ru_RU.UTF-8. Run as root: locale-gen ru_RU.UTF-8" >&2; exit 1; }
  sed -i 's/^# *ru_RU.UTF-8 UTF-8/ru_RU.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^ru_RU.UTF-8 UTF-8' /etc/locale.gen || echo 'ru_RU.UTF-8 UTF-8' >>/etc/locale.gen
  locale-gen >/dev/null
fi

ensure_dependencies

step "Building into build-windows/"
if [[ ! -f $build/CMakeCache.txt ]]; then
  quiet cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELQ_WERROR="${ZELQ_WERROR:-OFF}" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DZELQ_WINDOWS_DEPS="$deps" "${launcher[@]}"
fi
quiet cmake --build "$build" -j "$jobs"

step "Running the tests under Wine"
# The tests' Wine prefix is made on the virtual display, so Wine's desktop has one; the Wine
# server and services start before ctest, apart from any test's output.
export WINEPREFIX=$build/wine-tests WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
set +e
xvfb-run -a -s '-screen 0 1280x1024x24' bash -c '
  wineserver -p </dev/null >/dev/null 2>&1
  wine wineboot </dev/null >/dev/null 2>&1
  cd "$1" && nice -n 19 ctest --output-on-failure --timeout 600 -j "$2"
  status=$?
  wineserver -k
  exit $status' tests "$build" "$jobs"
status=$?
set -e
((status == 0)) || { echo "Windows tests failed" >&2; exit "$status"; }

step "Packing the Windows program"
quiet cmake --build "$build" --target zelq_windows_zip
ls -l "$build"/*.zip

step "Running the zip's program on the windows platform"
# Its unpacked files are checked against the Linux unpacker's.
linux=$root/build
if [[ ! -x $linux/bin/zelqunpack ]]; then
  [[ -f $linux/CMakeCache.txt ]] || quiet cmake -S . -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}"
  quiet cmake --build "$linux" -j "$jobs" --target zelqunpack
fi
scripts/windows_zip_check.sh "$build"/zelq-unpacker-gui-*-windows-x64.zip "$linux/bin/zelqunpack"
