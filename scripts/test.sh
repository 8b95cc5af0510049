#!/usr/bin/env bash
# Builds and runs every test: a normal build, then one with AddressSanitizer and
# UndefinedBehaviorSanitizer, then the sockets and what they stand on with ThreadSanitizer, then a
# consumer project against the installed package.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/setup.sh test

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

