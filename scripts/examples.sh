#!/usr/bin/env bash
# Builds the programs in examples/ against an installed qelLib with warnings as errors, then runs
# each from an empty scratch folder under a time limit; fails on the first that does not exit with 0
# and shows its output.
#   scripts/examples.sh PREFIX BUILD_DIR
set -euo pipefail
prefix=$(realpath "$1")
build=$(realpath -m "$2")
cd "$(dirname "$0")/.."

# Quiet unless it fails: then the configure or compiler output is shown.
if ! log=$(cmake -S examples -B "$build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
             "-DCMAKE_CXX_FLAGS=-Wall -Wextra -Werror" 2>&1 && cmake --build "$build" 2>&1); then
  printf '%s\n' "$log" >&2
  echo "examples: the build failed" >&2
  exit 1
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
count=0
for source in examples/*.cpp; do
  name=$(basename "$source" .cpp)
  code=0
  output=$(cd "$scratch" && timeout 60 "$build/$name" 2>&1 </dev/null) || code=$?
  if [[ $code -ne 0 ]]; then
    printf '%s\n' "$output" >&2
    [[ $code -eq 124 ]] && echo "examples: $name still ran after 60 s" >&2
    echo "examples: $name ended with exit code $code" >&2
    exit 1
  fi
  count=$((count + 1))
done
# The programs the README shows must be the files as they stand.
shown=0
while IFS= read -r file; do
  text=$(awk -v marker="<!-- $file -->" '
    $0 == marker { state = 1; next }
    state == 1 && /^```cpp$/ { state = 2; next }
    state == 2 && /^```$/ { exit }
    state == 2 { print }' README.md)
  if [[ $text != "$(cat "$file")" ]]; then
    echo "examples: README.md shows $file other than it is" >&2
    exit 1
  fi
  shown=$((shown + 1))
done < <(sed -n 's|^<!-- \(examples/[A-Za-z0-9]*\.cpp\) -->$|\1|p' README.md)
echo "examples: built and ran $count programs against $1; README.md shows $shown of them as they are"
