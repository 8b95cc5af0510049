#!/usr/bin/env bash
# Removes what scripts/install.sh put into a prefix, by the list it left there, then the folders
# that are left empty, deepest first; the prefix itself and anything else in it stay.
#   scripts/uninstall.sh PREFIX
set -euo pipefail
prefix=$(realpath -m -- "$1")
list=$prefix/share/qelLib/install_manifest.txt

if [[ ! -f $list ]]; then
  echo "uninstall: nothing installed into $prefix ($list is missing)" >&2
  exit 1
fi
mapfile -t files <"$list"
# Only paths inside the prefix: a damaged list must not reach anything else.
for file in "${files[@]}"; do
  if [[ -z $file || $file == /* || /$file/ == */../* ]]; then
    echo "uninstall: $list names '$file', not a path inside the prefix; nothing removed" >&2
    exit 1
  fi
done
for file in "${files[@]}"; do
  rm -f -- "$prefix/$file"
  echo "removed $prefix/$file"
done
# Every parent folder of a listed file, children before their parents (a path sorts after its
# prefix); rmdir leaves those that still hold something.
mapfile -t dirs < <(for file in "${files[@]}"; do
  while [[ $file == */* ]]; do
    file=${file%/*}
    printf '%s\n' "$file"
  done
done | LC_ALL=C sort -ru)
for dir in "${dirs[@]}"; do
  rmdir -- "$prefix/$dir" 2>/dev/null || true
done
# The dynamic loader's cache forgets the libraries removed from a system prefix (see install.sh).
case $prefix in
  /usr | /usr/local)
    if [[ $(id -u) -eq 0 ]]; then
      ldconfig
    fi
    ;;
esac
