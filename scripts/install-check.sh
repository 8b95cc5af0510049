#!/usr/bin/env bash
# Installs a built tree (default build/test, which scripts/test.sh built) into a prefix whose path
# holds blanks, then uninstalls it with the build tree's own list of installed files gone: the list
# kept in the prefix must be enough, and must remove everything the install put there and nothing else.
#   scripts/install-check.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/test}
prefix="$PWD/build/test prefix with blank"
list=share/qelLib/install_manifest.txt

fail() {
  echo "install-check: $*" >&2
  exit 1
}

rm -rf "$prefix"
# A file of the user's own in a folder the install also uses: it and its folder must stay.
mkdir -p "$prefix/share/qelLib"
echo mine >"$prefix/share/qelLib/mine.txt"
scripts/install.sh "$build" "$prefix" >/dev/null
for file in include/qelLib/qelString.h bin/qelAnsiPrinter share/qelLib/sample.ans "$list"; do
  [[ -f "$prefix/$file" ]] || fail "the install lacks $file"
done
[[ -n $(find "$prefix" -name 'libqelBase.so.*' -type f) ]] || fail "the install lacks libqelBase"
grep -qxF "$list" "$prefix/$list" || fail "$list does not list itself"

rm -f "$build/install_manifest.txt"
scripts/uninstall.sh "$prefix" >/dev/null || fail "uninstall failed"
left=$(cd "$prefix" && find . -mindepth 1 | LC_ALL=C sort | tr '\n' ' ')
[[ $left == "./share ./share/qelLib ./share/qelLib/mine.txt " ]] || fail "after uninstall the prefix holds: $left"
if scripts/uninstall.sh "$prefix" 2>/dev/null; then
  fail "a second uninstall succeeded with nothing installed"
fi
rm -rf "$prefix"
echo "install-check: installed into and uninstalled from '$prefix'"
