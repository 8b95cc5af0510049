#!/usr/bin/env bash
# Installs a built tree into a prefix and keeps, inside the prefix, the list of what went there
# (share/qelLib/install_manifest.txt, paths relative to the prefix, the list itself included): so
# scripts/uninstall.sh needs no build tree, and a moved prefix is still removed where it is.
#   scripts/install.sh BUILD_DIR PREFIX
set -euo pipefail
build=$1
prefix=$(realpath -m -- "$2")
list=share/qelLib/install_manifest.txt

cmake --install "$build" --prefix "$prefix"
# CMake writes absolute paths into the build tree's list, fresh for each install.
files=()
while IFS= read -r file || [[ -n $file ]]; do
  [[ $file == "$prefix"/* ]] || { echo "install: '$file' is not under $prefix" >&2; exit 1; }
  files+=("${file#"$prefix/"}")
done <"$build/install_manifest.txt"
files+=("$list")
mkdir -p "$prefix/${list%/*}"
printf '%s\n' "${files[@]}" >"$prefix/$list.tmp"
mv -f "$prefix/$list.tmp" "$prefix/$list"
echo "install: ${#files[@]} files in $prefix, listed in $prefix/$list"
# At a system prefix the pkg-config files give programs no run path (cmake/qelPackage.cmake): the
# dynamic loader finds the libraries through its cache, which ldconfig brings up to date.
case $prefix in
  /usr | /usr/local)
    if [[ $(id -u) -eq 0 ]]; then
      ldconfig
    else
      echo "install: run ldconfig as root, so that programs find the libraries in $prefix"
    fi
    ;;
esac
