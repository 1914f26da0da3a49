#!/usr/bin/env bash
# How well a transfer from the server overlaps the downloads with the
# controller's reading: eight 100 KB files from tools/content_server to the
# controller simulator, the assistant's core ticking at the real 10 ms pace
# (bench_transfer_overlap says what it measures). Takes a few minutes.
# Usage: bench/transfer_overlap.sh [BUILD_DIR] [SERVER_DELAY_MS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
delay=${2:-}
bash scripts/build.sh "$build" -DQA_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target bench_transfer_overlap >/dev/null
"$build/bench/bench_transfer_overlap" $delay
