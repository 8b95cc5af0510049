#!/usr/bin/env bash
# Builds the Debian packages into build/package (cmake/qelDebian.cmake lists them): the HTML
# reference (scripts/docs.sh), then a Release build for the prefix /usr with Debian's build flags
# (dpkg-buildflags, all hardening, debug information for the -dbgsym packages), packed by CPack.
# Then checks them: lintian (an error tag fails), every file of a full install in one package,
# binaries stripped with their debug files found by build id, every qelLib library a package loads
# among its dependencies, Installed-Size; and, without installing, all unpacked into one folder:
# the pkg-config files as a system's own (prefix /usr, no run path), the example consumer built and
# run against that tree (CMake, and pkg-config through the unpacked .pc files), qelAnsiPrinter run
# on its sample. Prints each package's size and Depends line.
# JOBS: parallel compile jobs (default: the number of cores). QEL_MAINTAINER: the packages'
# maintainer, "Name <address>" (default: cmake/qelDebian.cmake's).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
build=build/package-release
out=build/package

fail() {
  echo "package: $*" >&2
  exit 1
}

scripts/setup.sh package
scripts/setup.sh docs
scripts/docs.sh

# The changelog's date and the packages' times: the last commit's, unless the caller sets one.
if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || date +%s)
fi
export SOURCE_DATE_EPOCH
maintainer=(-UQEL_MAINTAINER)
if [[ -n ${QEL_MAINTAINER:-} ]]; then
  maintainer=("-DQEL_MAINTAINER=$QEL_MAINTAINER")
fi
# Debian's flags; the project's Release flags come after them, so its -O3 stays.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
# The flag that maps this folder to "." in the debug information would split at a blank.
if [[ $PWD == *[[:space:]]* ]]; then
  cxxflags=${cxxflags//"-ffile-prefix-map=$PWD=."/}
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQEL_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr \
  "-DCMAKE_CXX_FLAGS=$cxxflags" "-DCMAKE_SHARED_LINKER_FLAGS=$ldflags" "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" \
  "-DQEL_DOCS_DIR=$PWD/build/docs/html" "${maintainer[@]}" >/dev/null
cmake --build "$build" -j "$jobs"
rm -rf "$out"
mkdir -p "$out"
(cd "$build" && cpack -G DEB -B "$PWD/../package" >/dev/null)
rm -rf "$out/_CPack_Packages" # CPack's staging, 100 MB

# CPack names the debug packages .ddeb.
shopt -s nullglob
debs=("$out"/*.deb "$out"/*.ddeb)
shopt -u nullglob
[[ ${#debs[@]} -gt 0 ]] || fail "no package in $out"
echo "== lintian"
lintian --fail-on error "${debs[@]}" || fail "lintian reports errors (E:) or could not check the packages"

scratch=$out/check
root=$scratch/root
mkdir -p "$root"
declare -A holder # path in a package -> package
declare -A files_of
for deb in "${debs[@]}"; do
  package=$(dpkg-deb -f "$deb" Package)
  dpkg-deb -x "$deb" "$root"
  files_of[$package]=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -n 's|^\./||; /[^/]$/p')
  while IFS= read -r path; do
    [[ -z ${holder[$path]:-} ]] || fail "$path is in both ${holder[$path]} and $package"
    holder[$path]=$package
  done <<<"${files_of[$package]}"
done

# Every file a full install makes is in a package. The packages alone hold their Debian documents,
# lintian overrides and debug files.
full=$scratch/full
DESTDIR=$PWD/$full cmake --install "$build" >/dev/null
while IFS= read -r path; do
  [[ -n ${holder[$path]:-} ]] || fail "the install makes $path, which no package holds"
done < <(cd "$full" && find . ! -type d | sed 's|^\./||')
for path in "${!holder[@]}"; do
  case $path in
    usr/share/doc/"${holder[$path]}"/copyright | usr/share/doc/"${holder[$path]}"/changelog.Debian.gz) ;;
    usr/share/lintian/overrides/"${holder[$path]}" | usr/lib/debug/.build-id/*) ;;
    usr/share/doc/"${holder[$path]}") ;; # a debug package's link to its package's documentation
    *) [[ -e $full/$path || -L $full/$path ]] || fail "${holder[$path]} holds $path, which the install does not make" ;;
  esac
done
rm -rf "$full"

# Binaries stripped, their debug information in <package>-dbgsym under their build id; the qelLib
# libraries they load come from packages they depend on at the same version.
for deb in "${debs[@]}"; do
  package=$(dpkg-deb -f "$deb" Package)
  [[ $package != *-dbgsym ]] || continue
  version=$(dpkg-deb -f "$deb" Version)
  depends=", $(dpkg-deb -f "$deb" Depends), "
  while IFS= read -r path; do
    binary=$root/$path
    [[ -f $binary && ! -L $binary && $(od -An -N4 -tx1 "$binary") == " 7f 45 4c 46" ]] || continue
    if readelf -S -W "$binary" | grep -qE ' \.(symtab|debug_info) '; then
      fail "$path in $package is not stripped"
    fi
    id=$(readelf -n "$binary" | sed -n 's/.*Build ID: //p')
    [[ -n $id ]] || fail "$path in $package has no build id"
    debug=usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug
    [[ ${holder[$debug]:-} == "$package-dbgsym" ]] || fail "$package-dbgsym lacks $debug, the debug file of $path"
    # A debug file keeps its binary's headers without their contents: readelf misses the interpreter.
    [[ $(readelf -n "$root/$debug" 2>/dev/null | sed -n 's/.*Build ID: //p') == "$id" ]] || fail "$debug has another build id"
    readelf -S -W "$root/$debug" 2>/dev/null | grep -q ' \.debug_info ' || fail "$debug holds no debug information"
    for soname in $(readelf -d -W "$binary" | sed -n 's/.*(NEEDED).*\[\(libqel.*\)\]$/\1/p'); do
      owner=${holder[usr/lib/x86_64-linux-gnu/$soname]:-}
      [[ -n $owner ]] || fail "$path in $package needs $soname, which no package holds"
      [[ $owner == "$package" || $depends == *", $owner (= $version), "* ]] ||
        fail "$package does not depend on $owner (= $version), which holds $soname"
    done
  done <<<"${files_of[$package]}"
done

# Installed-Size in KiB: the files' sizes, rounded up, and 1 for each link and folder; a link
# counted at its target's size would pass the top bound.
for deb in "${debs[@]}"; do
  package=$(dpkg-deb -f "$deb" Package)
  size=$(dpkg-deb -f "$deb" Installed-Size)
  read -r bytes entries < <(dpkg-deb --fsys-tarfile "$deb" | tar -tv | awk '{ s += ($1 ~ /^-/) ? $3 : 0 } END { print s + 0, NR }')
  ((size * 1024 >= bytes && size * 1024 <= bytes + entries * 1024)) ||
    fail "$package: Installed-Size $size KiB for $bytes bytes in $entries entries"
done

# The pkg-config files as Debian's own: plain /usr, no run path; pkg-config leaves out its standard
# folders.
pcdir=$root/usr/lib/x86_64-linux-gnu/pkgconfig
grep -qx 'prefix=/usr' "$pcdir/qelBase.pc" || fail "qelBase.pc names no plain prefix /usr"
! grep -q 'rpath' "$pcdir"/*.pc || fail "the packaged pkg-config files give a run path"
flags=$(PKG_CONFIG_LIBDIR=$pcdir pkg-config --cflags --libs qelNet)
[[ $flags == "-I/usr/include/qelLib -lqelNet -lqelBase " || $flags == "-I/usr/include/qelLib -lqelNet -lqelBase" ]] ||
  fail "pkg-config gives for qelNet: $flags"

scripts/consumer.sh "$root/usr" "$scratch/consumer"
code=0
"$root/usr/bin/qelAnsiPrinter" "$root/usr/share/qelLib/sample.ans" </dev/null >/dev/null || code=$?
[[ $code -eq 0 ]] || fail "the unpacked qelAnsiPrinter exits with $code on its sample"

for deb in "${debs[@]}"; do
  printf '%s: %s bytes, Installed-Size %s KiB; Depends: %s\n' "$(basename "$deb")" "$(stat -c %s "$deb")" \
    "$(dpkg-deb -f "$deb" Installed-Size)" "$(dpkg-deb -f "$deb" Depends)"
done
echo "package: built and checked ${#debs[@]} packages in $out"
