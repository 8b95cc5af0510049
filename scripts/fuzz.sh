#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while (FUZZ_SECONDS, default 5), as many
# side by side as there are cores (FUZZ_JOBS). Each starts from its seeds in fuzz/corpus/<target>
# (with fuzz/<target>.dict where there is one); what it finds goes to build/fuzz/corpus/<target>, so
# the seeds are only read and later runs go on from where earlier ones got. Crash inputs land in
# build/fuzz/artifacts, each target's output in build/fuzz/logs/<target>.log.
# Not part of the test command: CI time goes to the test builds.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${FUZZ_JOBS:-$(nproc)}
seconds=${FUZZ_SECONDS:-5}

scripts/setup.sh fuzz
CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQEL_TESTS=OFF -DQEL_FUZZ=ON >/dev/null
cmake --build build/fuzz -j "$(nproc)" >/dev/null
mkdir -p build/fuzz/artifacts build/fuzz/logs

# Runs one target; its last status line (executions, coverage) goes to the summary.
run_target() {
  local target=$1 name corpus log
  name=$(basename "$target")
  corpus=build/fuzz/corpus/$name
  log=build/fuzz/logs/$name.log
  mkdir -p "$corpus"
  local options=(-max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1
                 -artifact_prefix="build/fuzz/artifacts/$name-")
  if [[ -f fuzz/$name.dict ]]; then
    options+=(-dict="fuzz/$name.dict")
  fi
  local seeds=()
  if [[ -d fuzz/corpus/$name ]]; then
    seeds=(fuzz/corpus/"$name")
  fi
  if "$target" "${options[@]}" "$corpus" "${seeds[@]}" >"$log" 2>&1; then
    local runs cov
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -n 1)
    printf 'fuzz: %-32s ran clean  %10s runs  %s\n' "$name" "${runs:-?}" "${cov:-}"
  else
    cat "$log" >&2
    echo "fuzz: $name failed (build/fuzz/logs/$name.log)" >&2
    return 1
  fi
}

failed=0
running=0
for target in build/fuzz/fuzz/fuzz_*; do
  [[ -x "$target" && -f "$target" ]] || continue
  if (( running >= jobs )); then
    wait -n || failed=1
    running=$((running - 1))
  fi
  run_target "$target" &
  running=$((running + 1))
done
while (( running > 0 )); do
  wait -n || failed=1
  running=$((running - 1))
done
exit "$failed"
