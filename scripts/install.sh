#!/bin/sh
# `make install`: cmake --install into PREFIX (below DESTDIR, when that is
# set), and what it installed, with DESTDIR, added to LIST for `make
# uninstall` (scripts/uninstall.sh): each file, and each folder of attxfer's
# own (the first one named attxfer below the prefix, e.g. share/doc/attxfer),
# marked by a trailing slash. The build's install_manifest.txt cannot serve
# as that list: it names no folders, and every cmake --install rewrites it
# (the install test and CPack run one too).
#   sh scripts/install.sh BUILD PREFIX LIST
set -eu
build=$1 prefix=$2 list=$3
while [ "${prefix%/}" != "$prefix" ]; do prefix=${prefix%/}; done
cmake --install "$build" --prefix "$prefix"
{
  awk -v root="${DESTDIR:-}$prefix" '
    {
      file = ENVIRON["DESTDIR"] $0
      print file
      if (index(file, root "/") != 1) next
      n = split(substr(file, length(root) + 2), part, "/")
      folder = root
      for (i = 1; i < n; i++) {
        folder = folder "/" part[i]
        if (part[i] == "attxfer") { print folder "/"; break }
      }
    }' "$build/install_manifest.txt"
  if [ -f "$list" ]; then cat "$list"; fi
} | LC_ALL=C sort -u > "$list.new"
mv "$list.new" "$list"
