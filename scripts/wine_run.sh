#!/bin/sh
# Runs a command (ctest, or a script that starts Windows programs) with wine
# set up for the Windows build's programs:
#
#   sh scripts/wine_run.sh BUILD COMMAND...
#
# - a wine prefix of its own, BUILD/wine, made on first use (about 5 s and
#   700 MB), unless WINEPREFIX is set (so one CI stage can share a prefix);
# - WINEDEBUG=-all, so wine's own notes do not mix with what a program
#   prints;
# - one wine server for the whole command, started first with its standard
#   streams on /dev/null: a server started by the first program of a test
#   would hold that test's output pipe open, and ctest would wait for it to
#   exit (3 s a test). It is stopped at the end, and gives up by itself
#   after an hour if this script dies first;
# - no ATTXFER_* variable: the environment reaches a Windows program as it
#   is, and a drive mapping left in it would change what the tests see.
set -eu
[ $# -ge 2 ] || { echo "usage: wine_run.sh BUILD COMMAND..." >&2; exit 2; }
build=$(cd "$1" && pwd)
shift

if [ -z "${WINEPREFIX:-}" ]; then
  WINEPREFIX=$build/wine
fi
export WINEPREFIX
export WINEDEBUG=-all
# No Mono or Gecko installer dialogs in a new prefix: nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="
for name in $(env | sed -n 's/^\(ATTXFER_[A-Za-z0-9_]*\)=.*/\1/p'); do
  unset "$name"
done

mkdir -p "$WINEPREFIX"
wineserver -p3600 < /dev/null > /dev/null 2>&1
trap 'wineserver -k > /dev/null 2>&1 || true' EXIT
# The prefix made on first use; then wine's own background processes
# (services, devices) started here with their streams on /dev/null, where
# they stay while the server does. Started by a test's first program, they
# would hold its output pipe as the server would.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wine wineboot -i < /dev/null > /dev/null 2>&1
else
  wine wineboot < /dev/null > /dev/null 2>&1
fi
status=0
"$@" || status=$?
exit "$status"
