#!/usr/bin/env bash
# Builds the example consumer against an installed qelLib, through CMake and through pkg-config,
# and runs both.   scripts/consumer.sh PREFIX BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=$(realpath "$1")
build=$2

cmake -S tests/consumer -B "$build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$build" >/dev/null
"$build/qelConsumer"

PKG_CONFIG_PATH="$prefix/lib/pkgconfig" \
  g++ -std=c++17 tests/consumer/main.cpp -o "$build/qelConsumerPkgConfig" \
  $(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs qelBase qelHash)
"$build/qelConsumerPkgConfig" >/dev/null
echo "consumer: built and ran against $prefix with CMake and pkg-config"
