#!/usr/bin/env bash
# Checks the sources against .clang-format, then builds and runs every test: a normal build, then
# one with AddressSanitizer and UndefinedBehaviorSanitizer, then the sockets and what they stand on with ThreadSanitizer, then a
# consumer project and the installed qelAnsiPrinter against the installed package.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/setup.sh test

echo "== format"
scripts/format-check.sh

# Line tables only (-g1): sanitizer reports and backtraces keep their file and line, and the three
# builds compile and link about a fifth faster than with full debug information.
debug_flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "${debug_flags[@]}" "$@"
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 300)
}

echo "== normal build"
run_suite build/test
echo "== sanitizer build (address, undefined)"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build/asan -DQEL_SANITIZE=ON

echo "== thread sanitizer build (the layer's sockets, qelNet)"
cmake -S . -B build/tsan -G Ninja "${debug_flags[@]}" -DQEL_TSAN=ON
cmake --build build/tsan -j "$jobs" --target qelPlatformTests qelNetTests
# Without address-space randomisation: some kernels place mappings where the sanitizer cannot.
norandom=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
  norandom=(setarch "$(uname -m)" -R)
fi
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
"${norandom[@]}" build/tsan/platform/os/qelPlatformTests --gtest_brief=1 --gtest_filter='qelPlatformNet*:qelPlatformHandleTable*'
(cd build/tsan && "${norandom[@]}" ctest --output-on-failure -j "$jobs" --timeout 300 -R '^qelNetTests\.')
unset TSAN_OPTIONS

echo "== installed package"
rm -rf build/test-prefix
cmake --install build/test --prefix build/test-prefix >/dev/null
scripts/consumer.sh build/test-prefix build/test-consumer
scripts/examples.sh build/test-prefix build/test-examples
echo "== install and uninstall in a path with blanks"
scripts/install-check.sh build/test

# The main job of `make`, on the installed package: the program prints the sample (its pause returns
# at once without a terminal), exits with 0, and sets the attributes back at the end of the file.
echo "== installed qelAnsiPrinter on the sample"
code=0
printed=$(build/test-prefix/bin/qelAnsiPrinter build/test-prefix/share/qelLib/sample.ans </dev/null) || code=$?
if [[ $code -ne 0 ]]; then
  echo "qelAnsiPrinter: exit code $code on the sample" >&2
  exit 1
fi
if [[ $printed != *"qelAnsiPrinter sample"* ]]; then
  echo "qelAnsiPrinter: the sample's text is missing from the output" >&2
  exit 1
fi
# What comes before the pause's prompt, line ends left out, must end with a reset.
body=$(printf '%s' "${printed%"Press any key to continue . . . "}" | tr -d '\r\n')
if [[ $body != *$'\e[0m' && $body != *$'\e[m' ]]; then
  echo "qelAnsiPrinter: the attributes are not reset at the end of the sample" >&2
  exit 1
fi
echo "qelAnsiPrinter: printed the installed sample"

