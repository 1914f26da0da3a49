#!/bin/sh
# Builds every libFuzzer target (fuzz/fuzz_*.cpp) with clang and runs each
# one briefly from an empty corpus plus its seeds (fuzz/seeds/<name>/, when
# present).
# usage: scripts/fuzz-smoke.sh BUILD_DIR SECONDS_PER_TARGET
# Exits non-zero when a build fails or a fuzzer finds a fault.
set -eu
if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR SECONDS_PER_TARGET" >&2
  exit 2
fi
build=$1
seconds=$2
source_dir=$(cd "$(dirname "$0")/.." && pwd)
CC=clang CXX=clang++ cmake -S "$source_dir" -B "$build" -G Ninja -DQA_FUZZ=ON -DQA_TESTS=OFF >/dev/null
targets=$(cd "$source_dir/fuzz" && ls fuzz_*.cpp | sed 's/\.cpp$//')
# shellcheck disable=SC2086
cmake --build "$build" -j2 --target $targets
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for t in $targets; do
  echo "-- $t: ${seconds} s"
  corpus="$work/$t"
  mkdir -p "$corpus"
  seeds=""
  [ -d "$source_dir/fuzz/seeds/$t" ] && seeds="$source_dir/fuzz/seeds/$t"
  # The run's own options (the file fuzz/<target>.options, one per line)
  # set limits such as -max_len for targets that need them.
  opts=""
  [ -f "$source_dir/fuzz/$t.options" ] && opts=$(cat "$source_dir/fuzz/$t.options")
  # shellcheck disable=SC2086
  (cd "$build" && "./fuzz/$t" -max_total_time="$seconds" -rss_limit_mb=4096 -print_final_stats=1 \
     $opts "$corpus" $seeds)
done
