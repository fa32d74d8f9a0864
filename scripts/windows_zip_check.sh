#!/usr/bin/env bash
# Runs the Windows program from its zip as users get it: unzipped under Wine into program
# folders a user would choose, started on the real "windows" platform plugin of the zip (no
# offscreen platform), in an English and a Russian Windows. At each start it lists the demo
# packages, unpacks a list with the comparison on, and must open the new files window; the
# unpacked files must then equal, by hash, what the Linux unpacker extracts for the same list.
#   scripts/windows_zip_check.sh <zip> <Linux zelqunpack>
# Exits non-zero, with what differed, on any failure. Needs wine, xvfb-run and xdotool.
set -euo pipefail
if [[ -z ${DISPLAY:-} ]]; then
  exec xvfb-run -a -s '-screen 0 1280x1024x24' "$0" "$@"
fi
if [[ $# -ne 2 ]]; then
  echo "usage: $0 <zip> <Linux zelqunpack>" >&2
  exit 2
fi
zip=$(realpath "$1")
linux_unpacker=$(realpath "$2")
work=$(mktemp -d)
trap 'WINEPREFIX=$work/prefix-en wineserver -k 2>/dev/null || true; WINEPREFIX=$work/prefix-ru wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT

mkdir "$work/zip"
(cd "$work/zip" && cmake -E tar xf "$zip")
unpacked=$(find "$work/zip" -mindepth 1 -maxdepth 1 -type d)
[[ -x $unpacked/zelq-unpacker-gui.exe || -f $unpacked/zelq-unpacker-gui.exe ]] || { echo "no program in $zip" >&2; exit 1; }
[[ ! -e $unpacked/platforms/qoffscreen.dll ]] || { echo "the zip ships the offscreen platform" >&2; exit 1; }

# What the list unpacks, extracted by the Linux unpacker from the same packages.
list=('res\gui\*.*' 'res\scripts\*.*')
filters=('gui/*.*' 'scripts/*.*')
mkdir "$work/expected"
for filter in "${filters[@]}"; do
  "$linux_unpacker" -x "$unpacked/res_packages" -o "$work/expected" -I "$filter" >/dev/null
done
hashes() { (cd "$1" && find . -type f ! -name '*.bak' -print0 | LC_ALL=C sort -z | xargs -0 sha256sum); }
hashes "$work/expected" >"$work/expected.sha256"
[[ -s $work/expected.sha256 ]] || { echo "the Linux unpacker extracted nothing" >&2; exit 1; }

failures=0
# run <language: en|ru> <program folder under drive C> [packages and output folders under C]
run() {
  local language=$1 folder=$2 data=${3:-}
  local prefix=$work/prefix-$language locale=C.UTF-8 index=1 title='List of new files'
  if [[ $language == ru ]]; then
    locale=ru_RU.UTF-8 index=0 title='Список новых и измененных файлов'
  fi
  local program="$prefix/drive_c/$folder" out
  echo "== $language: C:\\${folder//\//\\}"
  mkdir -p "$program"
  cp -r "$unpacked"/. "$program"/
  local settings=('[Settings]' "UserLang=$index" AutoTree=1 SaveChoice=1 AutoUnpack=1 CheckCRC=1)
  if [[ -n $data ]]; then
    # The packages and output folders hold Latin letters only: the program refuses others.
    local windows_data="C:\\${data//\//\\}"
    mkdir -p "$prefix/drive_c/$data"
    cp -r "$program/res_packages" "$prefix/drive_c/$data/"
    settings+=(UserPath=1 "PackDir=$windows_data\\res_packages" "UnpackDir=$windows_data\\res_unpack")
    out="$prefix/drive_c/$data/res_unpack"
  else
    out="$program/res_unpack"
  fi
  printf '%s\r\n' "${settings[@]}" >"$program/zelq-unpacker-gui.cfg"
  printf '%s\r\n' "${list[@]}" >"$program/zelq-unpacker-gui.fv"

  export WINEPREFIX=$prefix LC_ALL=$locale
  (cd "$program" && setsid -f wine zelq-unpacker-gui.exe </dev/null >"$work/wine-$language.log" 2>&1)
  local found=
  for _ in $(seq 240); do
    if xdotool search --name "^$title\$" >/dev/null 2>&1; then
      found=1
      break
    fi
    sleep 1
  done
  wineserver -k 2>/dev/null || true
  if [[ -z $found ]]; then
    echo "FAIL: the new files window never opened" >&2
    failures=$((failures + 1))
    return
  fi
  if ! diff <(hashes "$out") "$work/expected.sha256" >"$work/diff.txt"; then
    echo "FAIL: the unpacked files differ from the Linux unpacker's:" >&2
    head -n 20 "$work/diff.txt" >&2
    failures=$((failures + 1))
    return
  fi
  echo "ok: $(wc -l <"$work/expected.sha256") files equal the Linux unpacker's"
}

# The zip's own platform plugin, never a test platform.
unset QT_QPA_PLATFORM
export WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
# One prefix per language, made on the virtual display so that its desktop has one.
for language in en ru; do
  export WINEPREFIX=$work/prefix-$language LC_ALL=C.UTF-8
  if [[ $language == ru ]]; then LC_ALL=ru_RU.UTF-8; fi
  # The server stays up between the runs of a prefix; an error here shows in the runs.
  wineserver -p </dev/null >/dev/null 2>&1 || true
  wine wineboot </dev/null >/dev/null 2>&1 || true
  run "$language" 'Program Files (x86)/ZELQ Tools (x86) & Co'
  run "$language" 'Program Files (x86)/Игры/ZELQ Tools' 'zelq-data'
done
((failures == 0)) || { echo "$failures of 4 runs of the zip failed" >&2; exit 1; }
echo "The zip's program ran in all 4 set-ups"
