#!/bin/sh
# `cmake --install` into a staging folder: the files a user gets, the man
# page as man shows it, --version, and the example run from the installed
# files alone; then `make install` and `make uninstall` (their scripts) below
# a DESTDIR.
# Usage: install_test.sh BUILD_FOLDER VERSION
set -eu
build=$1 version=$2
here=$(cd "$(dirname "$0")" && pwd)
scripts=$here/../../scripts
stage=$(mktemp -d "${TMPDIR:-/tmp}/attxfer-install.XXXXXX")
trap 'rm -rf "$stage"' EXIT
fail() { echo "install: $*" >&2; exit 1; }

prefix=$stage/prefix
cmake --install "$build" --prefix "$prefix" > "$stage/install.out"

for f in bin/attxfer share/man/man1/attxfer.1.gz share/doc/attxfer/examples/attxfer.cfg \
         share/doc/attxfer/formats.md share/doc/attxfer/departures.md \
         share/doc/attxfer/leniencies.md share/doc/attxfer/README.md \
         share/doc/attxfer/copyright share/doc/attxfer/changelog.gz; do
  [ -f "$prefix/$f" ] || fail "missing $f"
done
for d in SPOOL WORK BACKUP; do
  [ -d "$prefix/share/doc/attxfer/examples/c/$d" ] || fail "missing example folder c/$d"
done
[ -z "$(find "$prefix" -name .keep)" ] || fail ".keep files installed"
# Every document the README or the man page sends a reader to is installed.
top=$here/../..
for doc in $(grep -oh 'docs/[a-z_]*\.md\|@DOCDIR@/[a-z_]*\.md' "$top/README.md" "$top/docs/attxfer.1" |
             sed 's|.*/||' | LC_ALL=C sort -u); do
  [ -f "$prefix/share/doc/attxfer/$doc" ] || fail "$doc is named by the README or the man page but not installed"
done

[ "$("$prefix/bin/attxfer" --version)" = "attxfer $version" ] || fail "--version"
gzip -dc "$prefix/share/doc/attxfer/changelog.gz" | head -n 1 |
  grep -qx "attxfer ($version) unstable; urgency=medium" || fail "changelog does not name the version"
grep -q "^Copyright: [0-9]\{4\} the ATTXFER authors$" "$prefix/share/doc/attxfer/copyright" ||
  fail "copyright file does not name the holder"

# The man page: filled in for this prefix, and without roff warnings.
page=$prefix/share/man/man1/attxfer.1.gz
if gzip -dc "$page" | grep -q "@[A-Z_]*@"; then fail "man page placeholder left"; fi
gzip -dc "$page" | grep -q "attxfer $version" || fail "man page does not name the version"
gzip -dc "$page" | grep -q "$prefix/share/doc/attxfer/examples" || fail "man page examples path"
gzip -dc "$page" | grep -q "$prefix/bin/attxfer \\\\-C " || fail "man page cron entry path"
if command -v man > /dev/null 2>&1; then
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 > /dev/null)
  [ -z "$warnings" ] || fail "man page warnings: $warnings"
  text=$(MANWIDTH=80 MANPAGER=cat man -l "$page" 2>/dev/null)
  for section in NAME SYNOPSIS DESCRIPTION CONFIGURATION DRIVES FILES "RUN LOG" \
                 "EXIT STATUS" ENVIRONMENT "STANDARD OUTPUT AND STANDARD ERROR" EXAMPLES; do
    printf '%s\n' "$text" | grep -q "^$section" || fail "man page lacks $section"
  done
fi

sh "$here/example_run.sh" "$prefix/bin/attxfer" "$prefix/share/doc/attxfer/examples" "$stage"

# make install below a DESTDIR, twice (the list stays one), then make
# uninstall: every installed file goes, and so do attxfer's own folders,
# but not a file of the user's in them; the shared folders stay.
dest=$stage/dest list=$stage/installed_files.txt
DESTDIR=$dest sh "$scripts/install.sh" "$build" /opt/attxfer "$list" > /dev/null
DESTDIR=$dest sh "$scripts/install.sh" "$build" /opt/attxfer "$list" > /dev/null
installed=$(cd "$dest" && find . -type f | sed 's|^\.||' | LC_ALL=C sort)
[ "$(grep -v '/$' "$list" | sed "s|^$dest||" | LC_ALL=C sort)" = "$installed" ] ||
  fail "the list of make install names other files than were installed"
[ "$(grep '/$' "$list")" = "$dest/opt/attxfer/share/doc/attxfer/" ] ||
  fail "the list of make install names other folders of its own: $(grep '/$' "$list")"
echo "my notes" > "$dest/opt/attxfer/share/doc/attxfer/examples/notes.txt"
sh "$scripts/uninstall.sh" "$list" > /dev/null
left=$(cd "$dest" && find . | LC_ALL=C sort | tr '\n' ' ')
[ "$left" = ". ./opt ./opt/attxfer ./opt/attxfer/bin ./opt/attxfer/share ./opt/attxfer/share/doc \
./opt/attxfer/share/doc/attxfer ./opt/attxfer/share/doc/attxfer/examples \
./opt/attxfer/share/doc/attxfer/examples/notes.txt ./opt/attxfer/share/man ./opt/attxfer/share/man/man1 " ] ||
  fail "left after make uninstall: $left"
[ ! -e "$list" ] || fail "make uninstall kept its list"
echo "install: ok ($prefix)"
