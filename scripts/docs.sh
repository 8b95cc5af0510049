#!/usr/bin/env bash
# Builds the HTML API reference of the public headers with Doxygen: build/docs/html/index.html.
#   scripts/docs.sh            the public headers an install ships, as a configured tree lists them
#                              (configuring only: nothing is compiled)
#   scripts/docs.sh PREFIX     the headers of an existing install, PREFIX/include/qelLib
# Undocumented members and unresolved references are warnings, listed in build/docs/warnings.txt;
# only a failure of Doxygen itself fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build/docs
headers=$out/include/qelLib

command -v doxygen >/dev/null || { echo "docs: doxygen is missing (scripts/setup.sh docs installs it)" >&2; exit 1; }
command -v python3 >/dev/null || { echo "docs: python3 is missing (scripts/setup.sh docs installs it)" >&2; exit 1; }

rm -rf "$out/html" "$out/warnings.txt" "$headers"
mkdir -p "$headers"

if [[ $# -ge 1 ]]; then
  installed=$(realpath "$1")/include/qelLib
  [[ -d "$installed" ]] || { echo "docs: no headers in $installed" >&2; exit 1; }
  cp -p "$installed"/*.h "$headers"/
else
  # The build writes the list of the public headers it installs (cmake/qelDocs.cmake), so the
  # reference covers exactly what an install ships.
  cmake -S . -B "$out/cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQEL_TESTS=OFF >"$out/cmake.log" 2>&1 || {
    cat "$out/cmake.log" >&2
    echo "docs: configuring failed" >&2
    exit 1
  }
  count=0
  while IFS= read -r header || [[ -n $header ]]; do
    [[ -n $header ]] || continue
    cp -p -- "$header" "$headers"/
    count=$((count + 1))
  done <"$out/cmake/qelPublicHeaders.txt"
  [[ $count -gt 0 ]] || { echo "docs: the build lists no public header" >&2; exit 1; }
fi

version=$(sed -n 's/^project(qelLib VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
# Paths relative to the root, where Doxygen runs: it splits a list entry at blanks once the
# variables are filled in, and hands the filter to the shell unquoted.
export QEL_DOCS_VERSION=$version
export QEL_DOCS_HEADERS=${headers#"$root/"}
export QEL_DOCS_PAGES=docs
export QEL_DOCS_OUTPUT=${out#"$root/"}
export QEL_DOCS_FILTER=scripts/docfilter.py
# Doxygen runs the filter once per header read, includes too: the interpreter itself, not a
# version manager's wrapper script, and no site packages (-S) keep that cheap. One in a folder
# with blanks would not run, so then the one on PATH.
QEL_DOCS_PYTHON=$(python3 -c 'import sys; print(sys.executable)')
[[ $QEL_DOCS_PYTHON != *[[:space:]]* ]] || QEL_DOCS_PYTHON=python3
export QEL_DOCS_PYTHON
doxygen docs/Doxyfile
touch "$out/warnings.txt"

# Doxygen repeats warnings, and warns about a template's members again for each list class that
# instantiates it (of class qelListT< qelListDouble, float64 >): keep one warning per declaration,
# the template's own where there is one. A warning may go on over several lines (a list of
# candidates); those lines stay with it.
awk 'function key(line) {
       # file:line: Member name: one declaration, whatever class or types it is shown with.
       if (match(line, /: warning: Member [^(]*/)) return substr(line, 1, RSTART + RLENGTH - 1)
       return line
     }
     function instance(line) { return line ~ /\) of class [^ ]*< .* is not documented\.$/ }
     /: (warning|error): / && FNR == NR { if (!instance($0)) own[key($0)] = 1; next }
     FNR == NR { next }
     /: (warning|error): / { k = key($0); keep = !(instance($0) && k in own) && !seen[k]++ }
     keep' "$out/warnings.txt" "$out/warnings.txt" >"$out/warnings.tmp"
mv "$out/warnings.tmp" "$out/warnings.txt"
warnings=$(grep -c ': \(warning\|error\): ' "$out/warnings.txt" || true)
echo "docs: $(find "$headers" -name '*.h' | wc -l) headers of qelLib $version"
echo "$out/html/index.html"
echo "$warnings warnings (undocumented or unresolved), listed in build/docs/warnings.txt"
