#!/usr/bin/env bash
# Fails when a C++ source of the project's drifts from .clang-format. The version is pinned: another
# clang-format release lays out some constructs differently, so the tree would drift under it.
#   scripts/format-check.sh        check every tracked .h and .cpp
#   scripts/format-check.sh --fix  rewrite the drifting files in place
set -euo pipefail
cd "$(dirname "$0")/.."
format=clang-format-14
command -v "$format" >/dev/null || { echo "format: $format is missing (scripts/setup.sh test installs it)" >&2; exit 1; }

# Tracked files only: build trees and generated sources are not the project's to keep. Outside a
# git tree (an exported copy), every source but those under build/ and dist/.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -d '' files < <(git ls-files -z -- '*.h' '*.cpp')
else
  mapfile -d '' files < <(find . \( -path ./build -o -path ./dist -o -path ./.git \) -prune -o \
    -type f \( -name '*.h' -o -name '*.cpp' \) -printf '%P\0' | sort -z)
fi
[[ ${#files[@]} -gt 0 ]] || { echo "format: no source found" >&2; exit 1; }
if [[ "${1:-}" == --fix ]]; then
  printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 32 "$format" -i
  exit 0
fi
# Batches run side by side, each into a file of its own, since their diagnostics would interleave.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
printf '%s\0' "${files[@]}" | QEL_FORMAT_OUT=$scratch xargs -0 -P "$(nproc)" -n 32 sh -c \
  '"$0" --dry-run "$@" >"$(mktemp -p "$QEL_FORMAT_OUT")" 2>&1 || true' "$format"
drift=$(cat "$scratch"/* | grep -o '^[^:]*:[0-9]*:[0-9]*: warning:' | cut -d: -f1 | sort -u || true)
if [[ -n $drift ]]; then
  echo "format: $(wc -l <<<"$drift") of ${#files[@]} files drift from .clang-format (scripts/format-check.sh --fix rewrites them):" >&2
  echo "$drift" >&2
  exit 1
fi
echo "format: ${#files[@]} files match .clang-format ($("$format" --version | sed 's/.*version //'))"
