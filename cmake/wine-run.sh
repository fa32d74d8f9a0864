#!/bin/sh
# Runs a Windows program under Wine with the build's own Wine prefix:
#   wine-run.sh <prefix folder> <program.exe> [arguments...]
# The prefix is made once (under a lock, since ninja may start two programs at a time). The
# Wine server and Wine's own services are started apart from the program, with no output of
# theirs: started by the program, they would hold its output pipe open after it has ended,
# and ctest or ninja would wait for them.
set -u
WINEPREFIX=$1
shift
export WINEPREFIX
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  flock "$WINEPREFIX/.made.lock" sh -c '[ -f "$WINEPREFIX/system.reg" ] || wineboot -i' </dev/null >/dev/null 2>&1
fi
wineserver -p60 </dev/null >/dev/null 2>&1
wine wineboot </dev/null >/dev/null 2>&1
exec wine "$@"
