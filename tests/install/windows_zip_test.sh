#!/bin/sh
# The Windows zip as a user meets it: unpacked into a new folder, the
# example run by the lines of the README's Windows section, as a batch file
# in wine's Command Prompt, from the folder the zip made. The run must end
# with status 0 and leave the rebuilt messages in the spool and the
# originals in the backup folder. Run under scripts/wine_run.sh (make
# windows-package does).
#
#   sh tests/install/windows_zip_test.sh ZIP README.md
set -eu
[ $# -eq 2 ] || { echo "usage: windows_zip_test.sh ZIP README" >&2; exit 2; }
zip=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
readme=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/attxfer-zip.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "windows zip: $*" >&2; exit 1; }

unzip -q "$zip" -d "$scratch"
top="$scratch/$(basename "$zip" .zip)"
[ -d "$top" ] || fail "the zip holds no folder $(basename "$zip" .zip)"
for file in attxfer.exe README.txt attxfer.txt examples/attxfer.cfg; do
  [ -f "$top/$file" ] || fail "no $file in the zip"
done

# The first batch block of the Windows section, as a batch file.
awk '/^## On Windows/ { on = 1; next }
     on && /^## / { exit }
     on && /^```bat$/ { inside = 1; next }
     inside && /^```$/ { exit }
     inside { printf "%s\r\n", $0 }' "$readme" > "$top/example.bat"
[ -s "$top/example.bat" ] || fail "the README's Windows section shows no batch lines"

# No ATTXFER_* variable of this machine's (wine_run.sh leaves none).
out=$(cd "$top" && wine cmd /c example.bat < /dev/null 2> "$scratch/stderr") ||
  fail "the batch file failed: $(cat "$scratch/stderr")"
status=$(printf '%s\n' "$out" | tr -d '\r' | awk 'NF { last = $0 } END { print last }')
[ "$status" = 0 ] || fail "the example ended with status '$status': $(cat "$scratch/stderr")"
for name in 0C01AA.d 0C01AA.x 0C01AB.d 0C01AC.d 0A0003.d; do
  [ -f "$top/examples/c/SPOOL/$name" ] || fail "no $name in the example's spool"
done
for name in 0A0001.d 0A0001.x 0A0002.d; do
  [ -f "$top/examples/c/BACKUP/$name" ] || fail "no $name in the example's backup folder"
done
ls "$top/examples/"*.log > /dev/null 2>&1 || fail "the example wrote no run log"
[ -z "$(ls -A "$top/examples/c/WORK")" ] || fail "the example's work folder is not empty"
echo "windows zip: $(basename "$zip") unpacks and runs the example as the README says"
