#!/usr/bin/env bash
# Draws the README's picture of the main window under Wine: the Windows program on Wine's own
# desktop (which draws the caption from the version resource), in English, with the demo
# packages loaded at start, their top folder opened and two entries in the unpack list.
#   tools/screenshot/wine-main-window.sh <folder of the Windows program> <picture.png> [Qt arguments]
# The folder is build-windows/bin or the unpacked zip. The program is copied into a folder of
# its own with its own Wine prefix, so the run neither changes the build nor reuses a prefix.
# Needs xvfb-run, xwd, xwdtopnm, pnmtopng and xdotool (packages xvfb, x11-apps, netpbm, xdotool).
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 <folder of the Windows program> <picture.png> [Qt arguments]" >&2
  exit 2
fi
program=$(cd "$1" && pwd)
picture=$(realpath -m "$2")
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/program"
cp -r "$program"/*.dll "$program"/platforms "$program"/styles "$program"/res_packages \
  "$program"/zelq-unpacker-gui.exe "$program"/zelqunpack.exe "$work/program/"
if [ -d "$program/translations" ]; then cp -r "$program/translations" "$work/program/"; fi
# English, the content tree built as the program starts, and the remembered unpack list.
printf '[Settings]\r\nUserLang=1\r\nAutoTree=1\r\nSaveChoice=1\r\n' >"$work/program/zelq-unpacker-gui.cfg"
printf 'res\\gui\\*.*\r\nres\\scripts\\*.*\r\n' >"$work/program/zelq-unpacker-gui.fv"

export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' WORK=$work PICTURE=$picture
xvfb-run -a -s '-screen 0 760x440x24' bash -c '
  wineserver -p </dev/null >/dev/null 2>&1
  wine wineboot </dev/null >/dev/null 2>&1
  cd "$WORK/program"
  wine explorer /desktop=shot,760x440 zelq-unpacker-gui.exe "$@" </dev/null >/dev/null 2>&1 &
  # Waits until the window is on the screen (the bare desktop packs into a few hundred bytes)
  # and the screen has stayed the same for a few seconds.
  settle() {
    last= same=0
    for _ in $(seq 180); do
      sleep 1
      xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$WORK/screen.png"
      now=$(md5sum <"$WORK/screen.png")
      if [ "$now" = "$last" ] && [ "$(wc -c <"$WORK/screen.png")" -gt 8000 ]; then
        same=$((same + 1))
      else
        same=0
      fi
      last=$now
      [ "$same" -ge 4 ] && break
    done
  }
  # The program lists the demo packages through the unpacker and then builds the tree.
  settle
  # A double click opens the tree'"'"'s top folder (the program centres its window on the
  # desktop, so the row is always there); the pointer then leaves the window.
  xdotool mousemove 85 104 click --repeat 2 --delay 80 1 mousemove 0 0
  settle
  cp "$WORK/screen.png" "$PICTURE"
  wineserver -k' shot "$@"
echo "wrote $picture"
