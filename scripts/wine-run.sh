#!/usr/bin/env bash
# Runs a Windows program under Wine in a Wine prefix of its own, quietly.
#   scripts/wine-run.sh PREFIX PROGRAM.exe [ARGUMENTS...]
# The prefix is made on first use (about 11 s). CTest runs the Windows tests
# through this (CMAKE_CROSSCOMPILING_EMULATOR), several at once.
usage="PREFIX PROGRAM.exe [ARGUMENTS...]"
source "$(dirname "$0")/common.sh"
[[ $# -ge 2 ]] || refuse
prefix=$(realpath -m "$1")
shift
export WINEPREFIX=$prefix
export WINEDEBUG=${WINEDEBUG:--all}
# No sound card here: without these, Wine's ALSA and Pulse drivers fill the
# output with complaints. SDL falls back to its silent driver.
export WINEDLLOVERRIDES="winealsa.drv,winepulse.drv=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
if [[ ! -f "$prefix/system.reg" ]]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [[ ! -f "$prefix/system.reg" ]]; then
      wine wineboot -i >/dev/null 2>&1
      wineserver -w
    fi
  ) 9>"$prefix.lock"
fi
exec wine "$@"
