#!/usr/bin/env bash
# Builds the example consumer (tests/consumer) against an installed qelLib and runs it from another
# folder, three ways: with CMake, asking for the package's components; with pkg-config as the README
# writes it (an absolute PKG_CONFIG_PATH), from another folder; and with pkg-config from a moved copy
# of the installed files. Then checks the CMake package's components, and that neither CMake nor
# pkg-config offers the internal libraries.
# pkg-config files made for a system prefix (/usr or /usr/local) name it and give no run path: the
# tree is then read as that prefix under a root folder (an unpacked Debian package: PREFIX is
# root/usr), through PKG_CONFIG_SYSROOT_DIR, the programs run with LD_LIBRARY_PATH, and such files
# are not meant to be moved.
#   scripts/consumer.sh PREFIX BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD/tests/consumer
prefix=$(realpath "$1")
build=$(realpath -m "$2")
libraries=(qelBase qelHash qelConfig qelProcess qelNet qelImage qelToolsBase)

fail() {
  echo "consumer: $*" >&2
  exit 1
}

# CMake, from a fresh cache: a folder configured for another prefix would keep the package it found
# there and check that one instead.
cmake --fresh -S "$source" -B "$build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
package=$(sed -n 's/^qelLib_DIR:PATH=//p' "$build/CMakeCache.txt")
[[ $package == "$prefix"/* ]] || fail "CMake found qelLib in '$package', not under $prefix"
cmake --build "$build" >/dev/null
(cd / && "$build/qelConsumer" >/dev/null) || fail "the CMake-built qelConsumer failed"
(cd / && "$build/qelNetConsumer" >/dev/null) || fail "qelNetConsumer (qel::qelNet alone) failed"
# Programs link the public libraries only; the internal ones come in through those.
if readelf -d "$build/qelNetConsumer" | grep -E 'NEEDED.*(qelPlatform|qelConsole)'; then
  fail "qelNetConsumer links an internal library itself"
fi

# Components: known ones with or without the prefix; an unknown or internal one fails a REQUIRED
# search, and is reported not found among OPTIONAL_COMPONENTS while the package is found.
probe=$build/probe
cmake --fresh -S "$source/probe" -B "$probe" -DqelLib_DIR="$package" "-DPROBE_COMPONENTS=qelNet;Image;qelMath" \
  >"$probe.log" 2>&1 || { cat "$probe.log" >&2; fail "the package's components or internal targets are wrong"; }
for component in qelNope qelPlatform Console; do
  if cmake --fresh -S "$source/probe" -B "$probe" -DqelLib_DIR="$package" "-DPROBE_COMPONENTS=qelBase;$component" \
       >"$probe.log" 2>&1; then
    fail "find_package(qelLib REQUIRED COMPONENTS $component) succeeded"
  fi
  grep -q "component \"$component\"" "$probe.log" || { cat "$probe.log" >&2; fail "no message names $component"; }
done
cmake --fresh -S "$source/probe" -B "$probe" -DqelLib_DIR="$package" -DPROBE_COMPONENTS=Hash \
  "-DPROBE_OPTIONAL=qelNope;Config" >"$probe.log" 2>&1
grep -q "probe: qelLib_FOUND=1 qelLib_Hash_FOUND=TRUE qelLib_qelNope_FOUND=FALSE qelLib_Config_FOUND=TRUE$" \
  "$probe.log" || { cat "$probe.log" >&2; fail "optional components are reported wrongly"; }

# pkg-config with an absolute PKG_CONFIG_PATH, from another folder.
pcfile=$(find "$prefix" -path '*/pkgconfig/qelBase.pc' -print -quit)
[[ -n $pcfile ]] || fail "no qelBase.pc under $prefix"
pcdir=$(dirname "$pcfile")
libdir=$(dirname "$pcdir")
work=$build/pkg-config
mkdir -p "$work"
pcprefix=$(sed -n 's/^prefix=//p' "$pcfile")
sysroot=()
run=()
# shellcheck disable=SC2016 # pkg-config's variable, written as it is in the file
case $pcprefix in
  '${pcfiledir}'/*) system=0 ;;
  /usr | /usr/local)
    system=1
    [[ $prefix == *"$pcprefix" ]] || fail "$pcfile names the prefix $pcprefix, and $prefix is not one"
    if [[ $prefix != "$pcprefix" ]]; then
      sysroot=("PKG_CONFIG_SYSROOT_DIR=${prefix%"$pcprefix"}")
    fi
    run=(env "LD_LIBRARY_PATH=$libdir")
    ;;
  *) fail "$pcfile names the prefix $pcprefix: neither relocatable nor a system prefix" ;;
esac
# pkg-config writes a blank in a path as "\ ", as a shell reads it: read without -r takes the
# backslash out and keeps the path in one word.
# shellcheck disable=SC2162
read -a flags <<<"$(env "${sysroot[@]}" PKG_CONFIG_PATH="$pcdir" pkg-config --cflags --libs "${libraries[@]}")"
if [[ $system -eq 1 ]]; then
  # As the distribution's own: plain paths, no run path.
  [[ "${flags[*]}" != *-rpath* && "${flags[*]}" != */../* ]] || fail "pkg-config gives for $pcprefix: ${flags[*]}"
else
  [[ "${flags[*]}" == *"-Wl,-rpath,"* ]] || fail "pkg-config gives no run path for a relocatable tree: ${flags[*]}"
fi
(cd "$work" && g++ -std=c++17 "$source/main.cpp" -o qelConsumer "${flags[@]}")
(cd / && "${run[@]}" "$work/qelConsumer" >/dev/null) || fail "the pkg-config-built qelConsumer failed"
loaded=$(cd / && "${run[@]}" ldd "$work/qelConsumer" | grep -F libqelBase.so)
[[ $loaded == *"$libdir/"* ]] || fail "the pkg-config-built program loads $loaded"

# The same from a copy of the installed files in another place: the .pc files find their prefix
# from where they are, and the program runs against the copy.
if [[ $system -eq 0 ]]; then
  moved=$build/moved
  rm -rf "$moved"
  mkdir -p "$moved"
  (cd "$prefix" && cp -a --parents "${libdir#"$prefix/"}"/libqel* "${pcdir#"$prefix/"}"/qel*.pc include/qelLib "$moved/")
  movedpc=$moved/${pcdir#"$prefix/"}
  # shellcheck disable=SC2162
  read -a flags <<<"$(PKG_CONFIG_PATH="$movedpc" pkg-config --cflags --libs "${libraries[@]}")"
  [[ "${flags[*]}" != *"$prefix/"* ]] || fail "the moved .pc files still name $prefix: ${flags[*]}"
  (cd "$work" && g++ -std=c++17 "$source/main.cpp" -o qelConsumerMoved "${flags[@]}")
  (cd / && "$work/qelConsumerMoved" >/dev/null) || fail "the qelConsumer built from the moved copy failed"
  loaded=$(ldd "$work/qelConsumerMoved" | grep -F libqelBase.so)
  [[ $loaded == *"$moved/"* ]] || fail "the program built from the moved copy loads $loaded"
fi

# The internal libraries: no headers, no pkg-config file, no link name.
for internal in qelPlatform qelConsole; do
  if [[ -e "$pcdir/$internal.pc" || -e "$prefix/include/qelLib/$internal.h" || -e "$libdir/lib$internal.so" ]]; then
    fail "the internal $internal is offered to programs"
  fi
done
if [[ $system -eq 1 ]]; then
  echo "consumer: built and ran against $prefix with CMake (components) and pkg-config (files for $pcprefix)"
else
  echo "consumer: built and ran against $prefix with CMake (components) and pkg-config (also moved)"
fi
