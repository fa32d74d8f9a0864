#!/usr/bin/env bash
# Runs the Windows program from its zip as users get it: unzipped under Wine into program
# folders a user would choose, started on the real "windows" platform plugin of the zip (no
# offscreen platform), in an English and a Russian Windows. At each start it lists the demo
# packages, unpacks a list with the comparison on, and must open the new files window; the
# unpacked files must then equal, by hash, what the Linux unpacker extracts for the same list.
# One start in each language is from a program folder that can't be written (as under
# "Program Files"): the program must say so in a message box, keep its files in the user's
# AppData\Local\ZELQ UNPACKER GUI, unpack there, and write nothing into its own folder.
#   scripts/windows_zip_check.sh <zip> <Linux zelqunpack>
# Exits non-zero, with what differed, on any failure. Needs wine, xvfb-run and xdotool; run as
# root it also needs unshare and mount, since permission bits don't stop the superuser.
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

# Every entry below a folder with its size: what a write into it would change.
entries() { (cd "$1" && find . -mindepth 1 -printf '%P %s\n' | LC_ALL=C sort); }

# start <program folder> <log> [read-only]: starts the program from its folder, detached. A
# read-only folder is made so by its permission bits, which Wine honours; for the superuser,
# whom they don't stop, it is mounted read-only over itself for the program alone. The Wine
# server opens the files for its programs, so it is ended first and the program's start brings
# up a new one that sees the same mounts.
start() {
  local program=$1 log=$2 read_only=${3:-}
  if [[ -n $read_only ]]; then
    chmod -R a-w "$program"
  fi
  if [[ -n $read_only && $(id -u) -eq 0 ]]; then
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    # shellcheck disable=SC2016 # the inner shell expands its own argument
    setsid -f unshare -m sh -c 'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && cd "$1" &&
      exec wine zelq-unpacker-gui.exe' sh "$program" </dev/null >"$log" 2>&1
  else
    (cd "$program" && setsid -f wine zelq-unpacker-gui.exe </dev/null >"$log" 2>&1)
  fi
}

# wait_for_window <exact title> <seconds>: prints the window's id once it is shown.
wait_for_window() {
  local id
  for _ in $(seq "$2"); do
    if id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) && [[ -n $id ]]; then
      echo "$id"
      return 0
    fi
    sleep 1
  done
  return 1
}

# The folder the program keeps its files in when its own folder can't take them; Wine's
# user folder is named after the Unix user.
app_data() { find "$1/drive_c/users" -mindepth 1 -type d -name 'ZELQ UNPACKER GUI' -print -quit 2>/dev/null || true; }

# The once-only message that the program's folder can't be written: a message box with the
# program's name as its title, shown before anything is listed, with the user's settings and
# list already copied into the data folder. Closed with Enter, which its OK button takes: typed
# into the focused box, or else sent to it.
check_folder_message() {
  local prefix=$1 box data
  if ! box=$(wait_for_window 'ZELQ UNPACKER GUI' 120); then
    echo "FAIL: no message that the program's folder can't be written" >&2
    return 1
  fi
  data=$(app_data "$prefix")
  if [[ -z $data || ! -f $data/zelq-unpacker-gui.cfg || ! -f $data/zelq-unpacker-gui.fv ]]; then
    echo "FAIL: the settings and the list are not in the user's AppData\\Local\\ZELQ UNPACKER GUI" >&2
    return 1
  fi
  for try in $(seq 10); do
    if ((try % 2)); then
      xdotool windowfocus "$box" key Return 2>/dev/null || true
    else
      xdotool key --window "$box" Return 2>/dev/null || true
    fi
    sleep 1
    xdotool search --onlyvisible --name '^ZELQ UNPACKER GUI$' >/dev/null 2>&1 || return 0
  done
  echo "FAIL: the message box would not close" >&2
  return 1
}

failures=0
# run <language: en|ru> <program folder under drive C> [packages and output folders under C]
#     [read-only]
run() {
  local language=$1 folder=$2 data=${3:-} read_only=${4:-}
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

  local before
  before=$(entries "$program")

  export WINEPREFIX=$prefix LC_ALL=$locale
  start "$program" "$work/wine-$language.log" "$read_only"
  local found=
  if [[ -z $read_only ]] || check_folder_message "$prefix"; then
    wait_for_window "$title" 240 >/dev/null && found=1
  fi
  wineserver -k 2>/dev/null || true
  if [[ -n $read_only ]]; then
    chmod -R u+w "$program"
    out="$(app_data "$prefix")/res_unpack"
    if [[ $(entries "$program") != "$before" ]]; then
      echo "FAIL: the program wrote into its read-only folder:" >&2
      diff <(echo "$before") <(entries "$program") | head -n 20 >&2
      failures=$((failures + 1))
      return
    fi
  fi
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

# A read-only folder for the superuser needs a mount namespace of its own; a machine that gives
# none skips those runs and says so.
read_only_skip=
if [[ $(id -u) -eq 0 ]]; then
  mkdir "$work/mount-probe"
  # shellcheck disable=SC2016 # the inner shell expands its own argument
  if ! unshare -m sh -c 'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1"' sh "$work/mount-probe" 2>/dev/null; then
    read_only_skip="the superuser can't mount here, and permission bits don't stop it"
  fi
fi
runs=0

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
  if [[ -z $read_only_skip ]]; then
    run "$language" 'Program Files (x86)/ZELQ Tools (read-only)' '' read-only
    runs=$((runs + 3))
  else
    runs=$((runs + 2))
  fi
done
[[ -z $read_only_skip ]] || echo "SKIPPED: the read-only program folder ($read_only_skip)"
((failures == 0)) || { echo "$failures of $runs runs of the zip failed" >&2; exit 1; }
echo "The zip's program ran in all $runs set-ups"
