#!/bin/sh
# Makes sure the Debian packages that a make target needs are installed. The
# packages and the groups that need them are listed in scripts/packages.txt;
# `make test` asks for the group test, .ci/run for all of them. Nothing is
# installed when everything is there. Missing packages are installed with
# apt-get when this runs as root; otherwise one line says the command that
# installs them all, and the status is 1.
#
#   sh scripts/test-deps.sh GROUP...    (the group all: every package)
set -eu
list=$(cd "$(dirname "$0")" && pwd)/packages.txt
[ $# -gt 0 ] || { echo "usage: test-deps.sh GROUP... (or all)" >&2; exit 2; }

# The packages of the groups asked for, each once, on one line; an unknown
# group is an error, so that a misspelt name in the Makefile cannot check
# nothing.
wanted=$(awk -v asked="$*" '
  BEGIN { n = split(asked, a, " "); for (i = 1; i <= n; i++) want[a[i]] = 1 }
  /^[ \t]*(#|$)/ { next }
  {
    g = split($2, groups, ",")
    for (i = 1; i <= g; i++) {
      known[groups[i]] = 1
      if ((want["all"] || want[groups[i]]) && !seen[$1]++) { printf "%s%s", sep, $1; sep = " " }
    }
  }
  END {
    for (w in want) if (w != "all" && !(w in known)) {
      print "test-deps.sh: no such group: " w > "/dev/stderr"; bad = 1
    }
    exit bad
  }' "$list")

if ! command -v dpkg-query > /dev/null 2>&1; then
  echo "test-deps.sh: not a Debian system, cannot check for: $wanted" >&2
  exit 0
fi

# One dpkg-query for all of them; a package counts when it is fully
# installed ("ii", no error flag) in any architecture.
# shellcheck disable=SC2086
missing=$(dpkg-query -W -f '${Package} ${db:Status-Abbrev}\n' $wanted 2> /dev/null |
  awk -v wanted="$wanted" '
    $2 == "ii" && NF == 2 { ok[$1] = 1 }
    END {
      n = split(wanted, w, " ")
      for (i = 1; i <= n; i++) if (!(w[i] in ok)) { printf "%s%s", sep, w[i]; sep = " " }
    }')
[ -n "$missing" ] || exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "test-deps.sh: missing Debian packages; install them with: sudo apt-get install --no-install-recommends $missing" >&2
  exit 1
fi

# Without recommends: mailutils would bring a mail server along.
echo "test-deps.sh: installing with apt-get: $missing"
log=$(mktemp "${TMPDIR:-/tmp}/attxfer-apt.XXXXXX")
trap 'rm -f "$log"' EXIT
export DEBIAN_FRONTEND=noninteractive
# shellcheck disable=SC2086
if ! { apt-get update -qq && apt-get install -y -qq --no-install-recommends $missing; } > "$log" 2>&1; then
  cat "$log" >&2
  echo "test-deps.sh: apt-get could not install: $missing" >&2
  exit 1
fi
echo "test-deps.sh: installed"
