#!/usr/bin/env bash
# Builds the example consumer against an installed qelLib, through CMake and through pkg-config in
# the README's form (a prefix relative to the project root), and runs both from another folder.
#   scripts/consumer.sh PREFIX BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=$(realpath --relative-base="$PWD" "$1")
build=$(realpath -m "$2")

cmake -S tests/consumer -B "$build" -G Ninja -DCMAKE_PREFIX_PATH="$(realpath "$prefix")" >/dev/null
cmake --build "$build" >/dev/null
(cd / && "$build/qelConsumer")

g++ -std=c++17 tests/consumer/main.cpp -o "$build/qelConsumerPkgConfig" \
  $(PKG_CONFIG_PATH=$prefix/lib/pkgconfig pkg-config --cflags --libs qelBase qelHash qelConfig qelProcess qelNet qelImage qelToolsBase)
(cd / && "$build/qelConsumerPkgConfig" >/dev/null)
# The platform layer is internal: no headers, no pkg-config file.
if [[ -e "$prefix/lib/pkgconfig/qelPlatform.pc" || -e "$prefix/include/qelLib/qelPlatform.h" ]]; then
  echo "consumer: the internal qelPlatform is offered to programs" >&2
  exit 1
fi
echo "consumer: built and ran against $prefix with CMake and pkg-config"
