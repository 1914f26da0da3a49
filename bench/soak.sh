#!/usr/bin/env bash
# An endurance run: the assistant's core (driven through the tests' headless
# harness at the real 10 ms pace) with the controller simulator fetching one
# selection after another and tools/content_server losing 30 % of the
# requests, all on 127.0.0.1 with ports taken at run time. Prints transfers
# done and failed, resident memory and open descriptors at the start and the
# end (goals: at most 1 MiB of growth, no descriptor more) and the CPU used
# idle after the load stops (bench_soak says what it measures).
# Usage: bench/soak.sh [MINUTES] [BUILD_DIR] [LOSS]   (defaults 60, build-bench, 0.3)
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-60}
build=${2:-build-bench}
loss=${3:-0.3}
cmake -S . -B "$build" -G Ninja -DQA_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target bench_soak >/dev/null
"$build/bench/bench_soak" "$minutes" "$loss"
