#!/bin/sh
# Makes the Windows zip from a Windows build folder (make windows-package):
#
#   sh scripts/windows_package.sh BUILD
#
# BUILD/package/attxfer-VERSION-win64.zip holds one folder of that name:
# attxfer.exe (stripped: the debug symbols stay in the build), the manual as
# text (attxfer.txt), README.txt, the documents of docs/, and the example
# spool with its attxfer.cfg (examples\). Text files have CR LF ends, as
# Notepad and type show them. The zip is made from files whose times are
# set to the last commit's, so the same tree gives the same zip.
set -eu
[ $# -eq 1 ] || { echo "usage: windows_package.sh BUILD" >&2; exit 2; }
build=$(cd "$1" && pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "windows_package.sh: no version in $build/CMakeCache.txt" >&2; exit 1; }
name=attxfer-$version-win64
stage=$build/package/$name
rm -rf "$stage" "$build/package/$name.zip"
mkdir -p "$stage/docs"

crlf() { sed 's/\r*$/\r/' "$1" > "$2"; }

x86_64-w64-mingw32-strip -o "$stage/attxfer.exe" "$build/attxfer.exe"
crlf "$top/README.md" "$stage/README.txt"
for doc in "$top"/docs/*.md; do
  crlf "$doc" "$stage/docs/$(basename "$doc")"
done
# The man page with what the Linux install fills in, for this folder.
support=$(sed -n 's/^ATTXFER_SUPPORT_ADDRESS:STRING=//p' "$build/CMakeCache.txt")
sed -e "s|@VERSION@|$version|g" -e "s|@SUPPORT_ADDRESS@|$support|g" \
    -e "s|@DOCDIR@|docs|g" -e "s|@BINDIR@|.|g" "$top/docs/attxfer.1" |
  groff -man -Tascii -P-cbu 2> /dev/null > "$build/package/attxfer.txt"
crlf "$build/package/attxfer.txt" "$stage/attxfer.txt"
rm "$build/package/attxfer.txt"
cp -R "$top/examples" "$stage/examples"
find "$stage" -name .keep -delete

stamp=$(git -C "$top" log -1 --format=%cd --date=format:%Y%m%d%H%M.%S 2> /dev/null || echo 202601010000)
find "$stage" -exec touch -t "$stamp" {} +
# Folders too (the example's empty WORK and BACKUP), in a fixed order.
(cd "$build/package" && find "$name" | LC_ALL=C sort | zip -q -X "$name.zip" -@)
echo "$build/package/$name.zip"
