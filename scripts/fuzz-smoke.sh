#!/bin/sh
# Builds the store's fuzz target with clang and runs it briefly.
# usage: scripts/fuzz-smoke.sh BUILD_DIR SECONDS
# Exits non-zero when the build fails or the fuzzer finds a fault.
set -eu
if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR SECONDS" >&2
  exit 2
fi
build=$1
seconds=$2
source_dir=$(cd "$(dirname "$0")/.." && pwd)
CC=clang CXX=clang++ cmake -S "$source_dir" -B "$build" -G Ninja -DQA_FUZZ=ON -DQA_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target fuzz_fs
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cd "$build"
./fuzz/fuzz_fs -max_total_time="$seconds" -rss_limit_mb=4096 -max_len=70000 -len_control=20 -print_final_stats=1 "$corpus"
