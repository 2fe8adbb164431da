#!/bin/sh
# One whole run of a ThreadSanitizer build of attxfer over a large generated
# spool: the benchmark's few-large profile (20 messages of 1-8 MiB, 31
# attachments), the mail that gets threads of its own (decoding, encoding,
# the copy into the spool, the backup begun ahead). Fails when the run
# reports a race, ends otherwise than normally, or leaves anything but one
# new pair per attachment in the spool.
#
#   sh scripts/tsan_whole_run.sh BINARY
set -eu
binary=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/attxfer-tsan.XXXXXX")
trap 'rm -rf "$scratch"' EXIT INT TERM

mkdir -p "$scratch/c/WORK" "$scratch/c/BACKUP"
python3 "$root/bench/make_spool.py" few-large "$scratch/c/SPOOL" > "$scratch/summary.json"
attachments=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["attachments"])' "$scratch/summary.json")
printf 'C:\\SPOOL\r\nC:\\WORK\r\nC:\\BACKUP\r\nuser@example.org\r\n' > "$scratch/attxfer.cfg"

# halt_on_error: the first race ends the run (status 66) with its report.
status=0
(cd "$scratch" && ATTXFER_DRIVE_C="$scratch/c" \
  TSAN_OPTIONS="halt_on_error=1 exitcode=66 strict_memcmp=0 ${TSAN_OPTIONS:-}" \
  "$binary" > screen.txt 2> stderr.txt) || status=$?
if [ "$status" -ne 0 ] || grep -q ThreadSanitizer "$scratch/stderr.txt"; then
  cat "$scratch/stderr.txt" >&2
  tail -5 "$scratch/screen.txt" >&2
  echo "tsan_whole_run.sh: the run ended with status $status" >&2
  exit 1
fi
grep -q 'Finished running ATTXFER.  Normal exit.' "$scratch/screen.txt" || {
  tail -5 "$scratch/screen.txt" >&2
  echo "tsan_whole_run.sh: no normal exit" >&2
  exit 1
}
new=$(ls "$scratch/c/SPOOL" | grep -c '^0C.*\.d$' || true)
originals=$(ls "$scratch/c/SPOOL" | grep -c '^0A' || true)
if [ "$new" -ne "$attachments" ] || [ "$originals" -ne 0 ]; then
  echo "tsan_whole_run.sh: $new new messages for $attachments attachments, $originals original files left" >&2
  exit 1
fi
echo "tsan_whole_run.sh: no race in a whole run over $attachments large attachments"
