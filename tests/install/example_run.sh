#!/bin/sh
# Runs an installed attxfer on a scratch copy of the installed example spool,
# as a user would after reading the man page, and checks what it did.
# Usage: example_run.sh BINARY EXAMPLES_FOLDER SCRATCH_FOLDER
set -eu
binary=$1 examples=$2 scratch=$3
fail() { echo "example run: $*" >&2; exit 1; }

cp -R "$examples" "$scratch/try"
cd "$scratch/try"
status=0
"$binary" > screen.out 2> screen.err || status=$?
[ "$status" -eq 0 ] || fail "exit status $status; stderr: $(cat screen.err)"
[ ! -s screen.err ] || fail "unexpected standard error: $(cat screen.err)"
# Not a terminal: the screen clearing writes nothing, so stdout is lines only.
if LC_ALL=C grep -q "$(printf '\033')" screen.out; then fail "escape sequence on a pipe"; fi
tail -n 1 screen.out | grep -qx "Finished running ATTXFER.  Normal exit." ||
  fail "screen does not end with the normal exit"

spool=$(cd c/SPOOL && ls | tr '\n' ' ')
[ "$spool" = "0A0003.d 0A0003.x 0C01AA.d 0C01AA.x 0C01AB.d 0C01AB.x 0C01AC.d 0C01AC.x " ] ||
  fail "spool after the run: $spool"
for f in 0A0001.d 0A0001.x 0A0002.d 0A0002.x; do
  cmp -s "c/BACKUP/$f" "$examples/c/SPOOL/$f" || fail "backup of $f differs from the original"
done
[ -z "$(ls c/WORK)" ] || fail "work folder not empty: $(ls c/WORK)"
set -- ./*.log
[ $# -eq 1 ] && [ -f "$1" ] || fail "expected one run log, found: $*"
tr -d '\r' < "$1" | tail -n 2 | head -n 1 | grep -qx " Finished running ATTXFER.  Normal exit." ||
  fail "run log does not end with the normal exit"
# The log is text: no NUL byte, so grep reads it as text and `file` does too.
[ "$(tr -dc '\000' < "$1" | wc -c)" -eq 0 ] || fail "the run log holds NUL bytes"
[ "$(grep -c 'Normal exit' "$1")" = 1 ] || fail "grep does not read the run log as text"
file -b "$1" | grep -q text || fail "file does not call the run log text: $(file -b "$1")"
grep -q "^begin 644 report_q.pdf$" c/SPOOL/0C01AA.d || fail "0C01AA.d holds no UU block"
