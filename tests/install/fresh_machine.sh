#!/usr/bin/env bash
# The README's two commands on a fresh machine. Makes a minimal Debian
# (bookworm) with debootstrap that has the compiler, make, CMake, GoogleTest
# and GoogleMock, Google Benchmark, Python 3 and git and nothing else, puts a
# fresh clone of this repository's HEAD into it, and runs `make demo`, then
# `make test` there, with nothing done by hand: make test installs what its
# tests need. Takes minutes; needs root, debootstrap and Debian's mirror. Not
# part of make test: run it by hand, and .ci/run runs it when CI is set and
# there is time.
#
#   bash tests/install/fresh_machine.sh
#
# The root is made below ${TMPDIR:-/var/tmp} and removed at the end (KEEP=1
# keeps it, unmounted); MIRROR names another Debian mirror. Exit status 0
# when both commands pass, 1 when one fails, 75 when the Debian root cannot
# be made (no mirror), 2 when this machine cannot run it (not root, no
# debootstrap, no mount namespace).
set -euo pipefail

say() { echo "fresh machine: $*"; }
packages=g++,make,cmake,libgtest-dev,libgmock-dev,libbenchmark-dev,python3,git,ca-certificates
mirror=${MIRROR:-http://deb.debian.org/debian}
here=$(cd "$(dirname "$0")" && pwd)

[ "$(id -u)" -eq 0 ] || { say "needs root (debootstrap, chroot, mount)" >&2; exit 2; }
for tool in debootstrap chroot git unshare mount umount; do
  command -v "$tool" > /dev/null 2>&1 || { say "needs $tool" >&2; exit 2; }
done

# Every mount is made in a mount namespace of this script's own: whatever
# way it ends, even killed, the mounts go with the namespace's last process
# and none is left on the machine. The trap below also unmounts them itself,
# before anything is removed.
if [ -z "${ATTXFER_FRESH_MACHINE_NS:-}" ]; then
  unshare --mount --propagation private true 2> /dev/null ||
    { say "cannot make a mount namespace here (a container without the right to mount?)" >&2; exit 2; }
  exec env ATTXFER_FRESH_MACHINE_NS=1 unshare --mount --propagation private bash "$0" "$@"
fi

top=$(git -C "$here" rev-parse --show-toplevel)
commit=$(git -C "$top" rev-parse HEAD)
say "testing commit $(git -C "$top" log -1 --format='%h %s' "$commit")"
if [ -n "$(git -C "$top" status --porcelain --untracked-files=no)" ]; then
  say "(changes not committed in $top are not part of the clone)"
fi

# The real path: processes inside are found by the root that /proc shows.
base=$(cd "$(mktemp -d "${TMPDIR:-/var/tmp}/attxfer-fresh.XXXXXX")" && pwd -P)
root=$base/root
mkdir "$root"
mounts_below_root() {
  awk -v root="$root" '$5 == root || index($5, root "/") == 1 { print $5 }' /proc/self/mountinfo |
    sort -r
}

# This script's own processes, by id: its descendants, and whatever runs
# inside the root (a package's scripts may start a daemon there).
own_processes() {
  cat /proc/[0-9]*/stat 2> /dev/null | awk -v top="$$" '
    {
      pid = $1; rest = $0; sub(/^.*\) /, "", rest); split(rest, field, " ")
      parent[pid] = field[2]
    }
    END {
      for (p in parent) {
        q = p
        while ((q in parent) && q != top && q > 1) q = parent[q]
        if (q == top && p != top) print p
      }
    }'
  local pid
  for pid in /proc/[0-9]*; do
    [ "$(readlink "$pid/root" 2> /dev/null)" != "$root" ] || echo "${pid#/proc/}"
  done
}

# The ones still running, in the variable live (not printed: the subshell
# that would read them is itself a descendant).
live_own_processes() {
  local pid line
  live=
  for pid in $(own_processes | sort -u); do
    read -r line 2> /dev/null < "/proc/$pid/stat" || continue
    line=${line##*) }
    [ "${line%% *}" = Z ] || live="$live $pid"
  done
}

# Ends them, TERM first, then KILL; fails when some are still there.
stop_own_processes() {
  local signal
  for signal in TERM TERM TERM KILL KILL; do
    live_own_processes
    [ -n "$live" ] || return 0
    # shellcheck disable=SC2086
    kill -s "$signal" $live 2> /dev/null
    sleep 2
  done
  live_own_processes
  [ -z "$live" ]
}

cleanup() {
  local status=$? mount_point
  trap - EXIT INT TERM HUP
  set +e
  # Nothing is unmounted or removed while a process of this script can
  # still write there.
  if ! stop_own_processes; then
    say "processes of this run are still there; $base is left in place" >&2
    exit 1
  fi
  for mount_point in $(mounts_below_root); do
    umount "$mount_point" 2> /dev/null || umount -l "$mount_point" || true
  done
  if [ -n "$(mounts_below_root)" ]; then
    say "still mounted below $root, so it is left in place: $(mounts_below_root | tr '\n' ' ')" >&2
    [ "$status" -ne 0 ] || status=1
  elif [ "${KEEP:-}" = 1 ]; then
    say "kept $base (KEEP=1)"
  else
    rm -rf --one-file-system "$base" || { say "could not remove $base" >&2; [ "$status" -ne 0 ] || status=1; }
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'say "interrupted"; exit 130' INT
trap 'say "terminated"; exit 143' TERM HUP

# Runs a command in the background, its output to the file after --log when
# that is given, and waits for it, so that a signal to this script is
# handled at once rather than when the command ends.
run() {
  local log=/dev/stdout status=0
  if [ "$1" = --log ]; then log=$2; shift 2; fi
  if [ "$log" = /dev/stdout ]; then "$@" & else "$@" > "$log" 2>&1 & fi
  wait "$!" || status=$?
  return "$status"
}

elapsed() { local s=$(( $(date +%s) - $1 )); printf '%dm%02ds' $((s / 60)) $((s % 60)); }

started=$(date +%s)
say "making a minimal Debian bookworm in $root with debootstrap"
if ! run --log "$base/debootstrap.log" \
    debootstrap --variant=minbase --include="$packages" bookworm "$root" "$mirror"; then
  tail -n 30 "$base/debootstrap.log" >&2
  say "debootstrap failed (is $mirror reachable?)" >&2
  exit 75
fi
say "root made in $(elapsed "$started")"

# What a machine has running: /proc, /dev and /dev/pts (the terminal tests
# need pseudo-terminals), and a /dev/shm of its own rather than the host's
# device folder beneath it. Name resolution for apt-get is the host's.
mount --bind /proc "$root/proc"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
mount -t tmpfs -o mode=1777,size=256m tmpfs "$root/dev/shm"
cp -L /etc/resolv.conf "$root/etc/resolv.conf"

git clone -q --no-local "$top" "$root/root/attxfer"
git -C "$root/root/attxfer" checkout -q --detach "$commit"
say "cloned into /root/attxfer inside the root"

in_root() {
  run env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    chroot "$root" /bin/sh -c "cd /root/attxfer && $1"
}

for command in "make demo" "make test"; do
  started=$(date +%s)
  say "running $command"
  if ! in_root "$command"; then
    say "$command failed after $(elapsed "$started")" >&2
    exit 1
  fi
  say "$command passed in $(elapsed "$started")"
done
say "make demo and make test pass on a minimal Debian bookworm (commit ${commit:0:12})"
