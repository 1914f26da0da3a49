#!/usr/bin/env bash
# Builds every libFuzzer target (fuzz/fuzz_*.cpp) with clang and runs each
# one briefly from the corpus kept by the fuzzing campaigns
# (fuzz/corpus/<name>/, see bench/fuzz_campaign.sh) plus its seeds
# (fuzz/seeds/<name>/), as many at a time as the machine has cores. The kept
# corpus is only read: new inputs go to a temporary folder.
# usage: scripts/fuzz-smoke.sh BUILD_DIR SECONDS_PER_TARGET
# Exits non-zero when a build fails or a fuzzer finds a fault; the log of a
# failing target is printed whole, the others' last lines only.
set -euo pipefail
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
cmake --build "$build" -j "$(nproc)" --target $targets
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run_one() {
  local t=$1 corpus="$work/$1" seeds="" opts=""
  mkdir -p "$corpus"
  [ -d "$source_dir/fuzz/corpus/$t" ] && seeds="$source_dir/fuzz/corpus/$t"
  [ -d "$source_dir/fuzz/seeds/$t" ] && seeds="$seeds $source_dir/fuzz/seeds/$t"
  # The run's own options (the file fuzz/<target>.options, one per line)
  # set limits such as -max_len for targets that need them.
  [ -f "$source_dir/fuzz/$t.options" ] && opts=$(cat "$source_dir/fuzz/$t.options")
  # Each run gets its own folder: some targets write files into the
  # current one.
  mkdir -p "$work/cwd-$t"
  # shellcheck disable=SC2086
  (cd "$work/cwd-$t" && "$build_abs/fuzz/$t" -max_total_time="$seconds" -rss_limit_mb=4096 \
     -print_final_stats=1 $opts "$corpus" $seeds) >"$work/$t.log" 2>&1
}

build_abs=$(cd "$build" && pwd)
declare -A pid_of=()
running=0
failed=""
finish() {  # waits for one target and reports it
  local t=$1
  if wait "${pid_of[$t]}"; then
    echo "-- $t: passed (${seconds} s)"
    grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb" "$work/$t.log" | tr '\n' ' '
    echo
  else
    echo "-- $t: FAILED"
    cat "$work/$t.log"
    failed="$failed $t"
  fi
}
order=()
for t in $targets; do
  if [ "$running" -ge "$(nproc)" ]; then
    finish "${order[0]}"
    order=("${order[@]:1}")
    running=$((running - 1))
  fi
  run_one "$t" &
  pid_of[$t]=$!
  order+=("$t")
  running=$((running + 1))
done
for t in "${order[@]}"; do finish "$t"; done
if [ -n "$failed" ]; then
  echo "fuzzing found faults in:$failed" >&2
  exit 1
fi
