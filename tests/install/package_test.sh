#!/bin/sh
# The Debian package on this machine, as a user meets it: lintian (when it
# is installed) finds no error in it, dpkg -i, the command on the PATH and
# hardened, `man attxfer`, the example run from the installed files by an
# ordinary user, then dpkg --purge leaves nothing behind.
# Needs root (dpkg); .ci/run runs it on a fresh machine.
# Usage: package_test.sh PACKAGE.deb
set -eu
deb=$1
# The package's own version field: the program must name the same one.
version=$(dpkg-deb -f "$deb" Version)
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "package: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || fail "needs root to install the package"
if dpkg-query -W -f '${Status}' attxfer 2>/dev/null | grep -q "ok installed"; then
  fail "attxfer is already installed here; not touching it"
fi

# Debian's rules for packages: an error fails the test; warnings and notes
# are shown. (Its advice against running as root does not apply to a
# package file it only reads.)
if command -v lintian > /dev/null 2>&1; then
  status=0
  report=$(lintian --fail-on error --display-info "$deb" 2>&1) || status=$?
  report=$(printf '%s\n' "$report" | grep -v "^running with root privileges is not recommended" || true)
  [ -z "$report" ] || printf '%s\n' "$report"
  [ "$status" -eq 0 ] || fail "lintian finds errors in $deb"
  echo "package: lintian finds no error"
else
  echo "package: lintian is not installed; not checked against Debian's rules"
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/attxfer-package.XXXXXX")
# A failing check must not leave the package on the machine.
trap 'rm -rf "$scratch"; dpkg --purge attxfer > /dev/null 2>&1 || true' EXIT
dpkg -i "$deb"
[ "$(command -v attxfer)" = /usr/bin/attxfer ] || fail "attxfer is not /usr/bin/attxfer"
[ "$(attxfer --version)" = "attxfer $version" ] || fail "--version"

# The release build's hardening: relocations resolved at start-up (-z now)
# and then read-only (-z relro), and libc calls fortified (the __*_chk forms
# of -D_FORTIFY_SOURCE=2; a program of this size always makes some).
if command -v readelf > /dev/null 2>&1; then
  elf=$(readelf -W --program-headers --dynamic --dyn-syms /usr/bin/attxfer)
  printf '%s\n' "$elf" | grep -q "GNU_RELRO" || fail "not linked with -z relro"
  printf '%s\n' "$elf" | grep -Eq "\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW" || fail "not linked with -z now"
  printf '%s\n' "$elf" | grep -Eq " __[a-z0-9_]+_chk(@|$)" || fail "no fortified libc calls"
fi

# man finds the page by name, as a user types it.
text=$(MANWIDTH=80 MANPAGER=cat man attxfer 2>&1) || fail "man attxfer: $text"
printf '%s\n' "$text" | grep -q "^ATTXFER(1)" || fail "man attxfer shows no attxfer(1)"
printf '%s\n' "$text" | grep -q "/usr/share/doc/attxfer/examples" || fail "man page examples path"

# An ordinary user runs the example from the installed files.
if id nobody > /dev/null 2>&1 && command -v runuser > /dev/null 2>&1; then
  # The checkout may sit in a folder only root can read: the user gets its
  # own copy of the check.
  chmod 777 "$scratch"
  cp "$here/example_run.sh" "$scratch/example_run.sh"
  chmod 644 "$scratch/example_run.sh"
  runuser -u nobody -- sh "$scratch/example_run.sh" /usr/bin/attxfer \
    /usr/share/doc/attxfer/examples "$scratch"
else
  sh "$here/example_run.sh" /usr/bin/attxfer /usr/share/doc/attxfer/examples "$scratch"
fi

files=$(dpkg-query -L attxfer)
dpkg --purge attxfer
dpkg-query -W -f '${Status}' attxfer 2>/dev/null | grep -q "ok installed" &&
  fail "still installed after dpkg --purge"
for f in $files; do
  case $f in
    /usr/share/doc/attxfer*|/usr/bin/attxfer|/usr/share/man/man1/attxfer.1.gz)
      [ ! -e "$f" ] || fail "left behind after removal: $f" ;;
  esac
done
echo "package: ok ($deb installs, runs and is removed cleanly)"
