#!/usr/bin/env bash
# Builds the Debian packages into build/package: a Release build for the prefix /usr, packed by CPack
# (libqellib<major>: libraries, qelAnsiPrinter and its sample; libqellib-dev: headers, CMake package,
# pkg-config files). Then checks them without installing: both unpacked into one folder, the example
# consumer built and run against that tree (CMake, and pkg-config through the unpacked .pc files),
# qelAnsiPrinter run on its sample, and each package's Depends line printed.
# JOBS: parallel compile jobs (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
build=build/package-release
out=build/package

scripts/setup.sh package
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQEL_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build" -j "$jobs"
rm -rf "$out"
mkdir -p "$out"
(cd "$build" && cpack -G DEB -B "$PWD/../package" >/dev/null)

fail() {
  echo "package: $*" >&2
  exit 1
}
debs=("$out"/*.deb)
[[ ${#debs[@]} -eq 2 ]] || fail "expected two packages in $out, found: ${debs[*]}"
runtime=$(ls "$out"/libqellib[0-9]*.deb)
dev=$(ls "$out"/libqellib-dev_*.deb)

# What goes where: the runtime package has no headers and no link names, the -dev one no library.
contents() { dpkg-deb -c "$1" | awk '{print $6}'; }
if contents "$runtime" | grep -E '/usr/include/|\.so$|\.pc$|/cmake/'; then
  fail "$(basename "$runtime") holds development files"
fi
if contents "$dev" | grep -E '\.so\.[0-9]|/bin/'; then
  fail "$(basename "$dev") holds runtime files"
fi
contents "$dev" | grep -q '/usr/include/qelLib/qelString.h$' || fail "$(basename "$dev") lacks the headers"

scratch=$out/check
mkdir -p "$scratch/root"
dpkg-deb -x "$runtime" "$scratch/root"
dpkg-deb -x "$dev" "$scratch/root"
scripts/consumer.sh "$scratch/root/usr" "$scratch/consumer"
code=0
"$scratch/root/usr/bin/qelAnsiPrinter" "$scratch/root/usr/share/qelLib/sample.ans" </dev/null >/dev/null || code=$?
[[ $code -eq 0 ]] || fail "the unpacked qelAnsiPrinter exits with $code on its sample"

for deb in "$runtime" "$dev"; do
  echo "$(basename "$deb"): Depends: $(dpkg-deb -f "$deb" Depends)"
done
echo "package: built and checked $out/$(basename "$runtime") and $out/$(basename "$dev")"
