#!/bin/sh
# Runs attxfer on a scratch copy of examples/ and shows what it did: the
# screen, the run log, and the spool and backup folders before and after.
# The scratch folder is removed at the end unless KEEP=1.
set -eu
binary=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
top=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/attxfer-demo.XXXXXX")
if [ "${KEEP:-}" = 1 ]; then
  trap 'echo; echo "demo: the results are in $scratch (kept: KEEP=1)"' EXIT
else
  trap 'cd /; rm -rf "$scratch"; echo; echo "demo: the results were in $scratch, now removed (make demo KEEP=1 keeps them)"' EXIT
fi
cp -R "$top/examples/." "$scratch/"
find "$scratch" -name .keep -delete
cd "$scratch"

echo "== Scratch copy of examples/: $scratch"
echo "== Spool before the run (C:\\SPOOL = $scratch/c/SPOOL):"
ls -l c/SPOOL
echo
echo "== The screen:"
status=0
"$binary" || status=$?
echo
echo "== Exit status: $status"
echo
echo "== The run log:"
for log in *.log; do echo "-- $log"; tr -d '\r' < "$log"; done
echo
echo "== Spool after the run:"
ls -l c/SPOOL
echo "== Backup folder (the originals):"
ls -l c/BACKUP
echo "== Work folder (empty after a normal run):"
ls -l c/WORK
first=$(ls c/SPOOL/0C01AA.d 2>/dev/null || true)
if [ -n "$first" ]; then
  echo
  echo "== The first rebuilt message, $first:"
  cat "$first"
fi
