#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a few seconds (FUZZ_SECONDS, default 5).
# Not part of the test command: CI time goes to the two test builds.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
seconds=${FUZZ_SECONDS:-5}

scripts/setup.sh
CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQEL_TESTS=OFF -DQEL_FUZZ=ON >/dev/null
cmake --build build/fuzz -j "$jobs" >/dev/null
for target in build/fuzz/fuzz/fuzz_*; do
  [[ -x "$target" ]] || continue
  "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=0 2>"$target.log" \
    || { cat "$target.log"; echo "fuzz: $(basename "$target") failed" >&2; exit 1; }
  echo "fuzz: $(basename "$target") ran clean"
done
