#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a few seconds (FUZZ_SECONDS, default 5).
# Each starts from its seeds in fuzz/corpus/<target> (with fuzz/<target>.dict where there is one);
# what it finds goes to build/fuzz/corpus/<target>, so the seeds are only read and later runs go on
# from where earlier ones got. Crash inputs land in build/fuzz/artifacts.
# Not part of the test command: CI time goes to the two test builds.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
seconds=${FUZZ_SECONDS:-5}

scripts/setup.sh fuzz
CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQEL_TESTS=OFF -DQEL_FUZZ=ON >/dev/null
cmake --build build/fuzz -j "$jobs" >/dev/null
mkdir -p build/fuzz/artifacts
for target in build/fuzz/fuzz/fuzz_*; do
  [[ -x "$target" ]] || continue
  name=$(basename "$target")
  corpus=build/fuzz/corpus/$name
  mkdir -p "$corpus"
  if [[ -d fuzz/corpus/$name ]]; then
    cp -- fuzz/corpus/"$name"/* "$corpus"/
  fi
  options=(-max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=0
           -artifact_prefix="build/fuzz/artifacts/$name-")
  if [[ -f fuzz/$name.dict ]]; then
    options+=(-dict="fuzz/$name.dict")
  fi
  "$target" "${options[@]}" "$corpus" 2>"$target.log" \
    || { cat "$target.log"; echo "fuzz: $name failed" >&2; exit 1; }
  echo "fuzz: $name ran clean"
done
