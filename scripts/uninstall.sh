#!/bin/sh
# `make uninstall`: removes every file on the list that scripts/install.sh
# keeps (what `make install` installed, with DESTDIR), then the folders of
# attxfer's own on it (share/doc/attxfer and below) as far as they are left
# empty. Shared folders such as bin and man1 stay, and so does anything in
# attxfer's folders that was not installed.
#   sh scripts/uninstall.sh LIST
set -eu
list=$1
if [ ! -f "$list" ]; then
  echo "uninstall: no $list: make install did not install from this build folder (or make clean removed the list)" >&2
  exit 1
fi

while IFS= read -r file; do
  case $file in
    ''|*/) ;;
    *) if [ -e "$file" ] || [ -L "$file" ]; then rm -f -- "$file" && echo "removed $file"; fi ;;
  esac
done < "$list"

while IFS= read -r folder; do
  case $folder in */) ;; *) continue ;; esac
  folder=${folder%/}
  [ -d "$folder" ] || continue
  find "$folder" -depth -type d -empty -delete
  if [ -d "$folder" ]; then
    echo "kept $folder: it holds files that make install did not put there"
  else
    echo "removed $folder"
  fi
done < "$list"
rm -f -- "$list"
