#!/usr/bin/env bash
# Installs the Debian packages a job needs when they are missing; runs apt-get update only then.
#   scripts/setup.sh         build and install the libraries: compiler, CMake, Ninja, pkg-config, TinyXML, libpng, libjpeg
#   scripts/setup.sh test    also GoogleTest, zlib (a reference in the hash tests), Python 3 (the web tests' servers, configparser),
#                            ImageMagick (the image tests' independent reader and writer) and clang-format 14 (the
#                            format check, pinned: other releases lay the same source out differently)
#   scripts/setup.sh fuzz    also clang (libFuzzer and its sanitizers)
#   scripts/setup.sh bench   also Google Benchmark and the references it compares against (libcrypto, zlib, ISA-L, POCO,
#                            stb, libxml2, Magick++)
#   scripts/setup.sh package also dpkg-dev (dpkg-shlibdeps, dpkg-buildflags) and file, which CPack's Debian packages
#                            need, and lintian, which checks them
#   scripts/setup.sh docs    also Doxygen and Python 3 (the API reference and its comment filter)
# QEL_NO_SETUP=1 skips the check, for machines whose tools come from elsewhere.
set -euo pipefail

if [[ "${QEL_NO_SETUP:-0}" != 0 ]]; then
  exit 0
fi

packages=(g++ cmake ninja-build make pkg-config libtinyxml-dev libpng-dev libjpeg62-turbo-dev)
case "${1:-build}" in
  build) ;;
  test) packages+=(libgtest-dev zlib1g-dev python3 imagemagick clang-format-14) ;;
  fuzz) packages+=(clang) ;;
  bench) packages+=(libbenchmark-dev libssl-dev zlib1g-dev libisal-dev libpoco-dev libstb-dev libxml2-dev
                    libmagick++-6.q16-dev libcurl4-openssl-dev) ;;
  package) packages+=(dpkg-dev file lintian) ;;
  docs) packages+=(doxygen python3) ;;
  *) echo "setup: unknown job '$1' (build, test, fuzz, bench, package or docs)" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || {
    echo "setup: need root or sudo to install: ${missing[*]} (or set QEL_NO_SETUP=1)" >&2
    exit 1
  }
  sudo=(sudo)
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
