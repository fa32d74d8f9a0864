#!/bin/sh
# Runs a Windows program under Wine with the build's own Wine prefix:
#   wine-run.sh <prefix folder> <program.exe> [arguments...]
# The prefix is made once, and the Wine server and Wine's own services are started apart from
# the program, with no output of theirs: started by the program, they would hold its output
# pipe open after it has ended, and ctest or ninja would wait for them. Booting happens only
# when this start brings up the server: a boot resets Wine's start-up state, and programs
# starting beside it (ninja and ctest start two at a time) could hang or end before their
# first line. The lock keeps a second start from running before the boot is done; the server
# must not inherit it (-o).
set -u
WINEPREFIX=$1
shift
export WINEPREFIX
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
mkdir -p "$WINEPREFIX"
flock -o "$WINEPREFIX/.boot.lock" sh -c '
  [ -f "$WINEPREFIX/system.reg" ] || wineboot -i
  # exit status 2: a server is already running, so the prefix is booted
  if wineserver -p60; then wine wineboot; fi' </dev/null >/dev/null 2>&1
exec wine "$@"
