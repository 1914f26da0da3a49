#!/usr/bin/env bash
# Builds and runs every test: the normal build, the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, the Windows cross build's
# tests under Wine (scripts/test-windows.sh; QA_SKIP_WINDOWS=1 leaves them
# out), and a short fuzzing run of every fuzz target. Any failure or
# sanitizer finding fails the whole run.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
phase_start=$start
# Prints how long the phase that just ended took.
phase_done() {
  local now
  now=$(date +%s)
  echo "-- $1: $(( now - phase_start )) s"
  phase_start=$now
}

bash scripts/install-deps.sh
phase_done "packages"

echo "== build (build/)"
bash scripts/build.sh build
phase_done "build"
echo "== tests"
(cd build && ctest -j "$(nproc)" --output-on-failure --timeout 600)
phase_done "tests"

echo "== build with AddressSanitizer + UndefinedBehaviorSanitizer (build-asan/)"
bash scripts/build.sh build-asan -DQA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
phase_done "sanitizer build"
echo "== tests under the sanitizers"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-asan && ctest -j "$(nproc)" --output-on-failure --timeout 900)
phase_done "sanitizer tests"

if [ "${QA_SKIP_WINDOWS:-0}" != 1 ]; then
  echo "== the Windows build under Wine (build-windows/)"
  bash scripts/test-windows.sh
  phase_done "Windows tests under Wine"
fi

if [ -x scripts/fuzz-smoke.sh ] || [ -f scripts/fuzz-smoke.sh ]; then
  echo "== fuzzing every target (short runs)"
  bash scripts/fuzz-smoke.sh build-fuzz 15
  phase_done "fuzzing"
fi

echo "== all tests passed in $(( $(date +%s) - start )) s"
