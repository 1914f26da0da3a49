#!/usr/bin/env bash
# A fuzzing campaign: every libFuzzer target (fuzz/fuzz_*.cpp) runs for
# MINUTES each (default 10), JOBS at a time (default 2), starting from its
# kept corpus (fuzz/corpus/<target>/) and its seeds (fuzz/seeds/<target>/).
# At the end each target's corpus is minimised with -merge=1 back into
# fuzz/corpus/<target>/ (commit it: the short runs of the test command start
# from it), and a table gives each target's executions, executions per
# second, coverage (libFuzzer's cov: and ft: counts) and findings.
# A run that finds a fault keeps its input under fuzz/findings/<target>/ and
# the target fuzzes on for the rest of its time.
# usage: bench/fuzz_campaign.sh [MINUTES]   (env: JOBS, BUILD_DIR, TARGETS)
set -euo pipefail
minutes=${1:-10}
jobs=${JOBS:-2}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$source_dir/build-fuzz}
CC=clang CXX=clang++ cmake -S "$source_dir" -B "$build" -G Ninja -DQA_FUZZ=ON -DQA_TESTS=OFF >/dev/null
targets=${TARGETS:-$(cd "$source_dir/fuzz" && ls fuzz_*.cpp | sed 's/\.cpp$//')}
# shellcheck disable=SC2086
cmake --build "$build" -j "$(nproc)" --target $targets >/dev/null
build=$(cd "$build" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# (CAMPAIGN_SECONDS, when set, gives the time per target in seconds instead.)
seconds=${CAMPAIGN_SECONDS:-$((minutes * 60))}

campaign_one() {
  local t=$1 opts="" seeds="" corpus="$source_dir/fuzz/corpus/$1"
  local fresh="$work/$t/fresh" art="$work/$t/artifacts/" log="$work/$t/log"
  mkdir -p "$corpus" "$fresh" "$art" "$work/$t/cwd"
  [ -f "$source_dir/fuzz/$t.options" ] && opts=$(cat "$source_dir/fuzz/$t.options")
  [ -d "$source_dir/fuzz/seeds/$t" ] && seeds="$source_dir/fuzz/seeds/$t"
  local before; before=$(find "$corpus" -type f | wc -l)
  local end=$(( $(date +%s) + seconds )) left runs=0 execs=0 crashes=0
  : >"$log"
  # A finding ends a libFuzzer run; the target starts again (from everything
  # found so far) until its time is up, at most 20 times.
  while left=$(( end - $(date +%s) )); [ "$left" -gt 5 ] && [ "$runs" -lt 20 ]; do
    runs=$((runs + 1))
    # shellcheck disable=SC2086
    if ! (cd "$work/$t/cwd" && "$build/fuzz/$t" -max_total_time="$left" -rss_limit_mb=2048 \
          -timeout=60 -print_final_stats=1 -artifact_prefix="$art" $opts \
          "$fresh" "$corpus" $seeds) >"$work/$t/run.log" 2>&1; then
      crashes=$((crashes + 1))
      grep -E "^==[0-9]+==ERROR|SUMMARY:|^[^ ]*: deadly signal|ALARM|out-of-memory" "$work/$t/run.log" \
        | head -3 >>"$work/$t/summary" || true
    fi
    cat "$work/$t/run.log" >>"$log"
    local n; n=$(grep -E "^stat::number_of_executed_units" "$work/$t/run.log" | awk '{print $2}' | tail -1 || true)
    execs=$(( execs + ${n:-0} ))
  done
  # Time spent fuzzing (the minimising below is not counted).
  local spent=$(( seconds - (end - $(date +%s)) ))
  if [ "$spent" -lt 1 ]; then spent=1; fi
  local cov; cov=$(grep -E "^#[0-9]+.*cov: [0-9]+" "$log" | tail -1 | sed -E 's/.*cov: ([0-9]+) ft: ([0-9]+).*/\1 \2/' || true)
  # Minimise: the kept corpus, the new units and the seeds into one small set.
  mkdir -p "$work/$t/merged"
  # shellcheck disable=SC2086
  (cd "$work/$t/cwd" && "$build/fuzz/$t" -merge=1 -rss_limit_mb=2048 -timeout=60 $opts \
     "$work/$t/merged" "$corpus" "$fresh" $seeds) >"$work/$t/merge.log" 2>&1 || true
  if [ -n "$(ls -A "$work/$t/merged")" ]; then
    rm -rf "$corpus"; mkdir -p "$corpus"
    cp "$work/$t/merged"/* "$corpus/"
  fi
  local after; after=$(find "$corpus" -type f | wc -l)
  local bytes; bytes=$(du -sb "$corpus" | awk '{print $1}')
  local found; found=$(ls -A "$art" | wc -l)
  if [ "$found" -gt 0 ]; then
    mkdir -p "$source_dir/fuzz/findings/$t"
    cp "$art"/* "$source_dir/fuzz/findings/$t/"
  fi
  echo "$t ${execs} $(( execs / spent )) ${cov:-? ?} ${before} ${after} ${bytes} ${found}" >"$work/$t/row"
}

echo "fuzz campaign: $((seconds / 60)) min $((seconds % 60)) s per target, ${jobs} at a time, build ${build}"
running=()
for t in $targets; do
  if [ "${#running[@]}" -ge "$jobs" ]; then
    wait "${running[0]}"; running=("${running[@]:1}")
  fi
  echo "  $(date -u +%H:%M:%S) starting $t"
  campaign_one "$t" &
  running+=($!)
done
for p in "${running[@]}"; do wait "$p"; done

printf "\n%-18s %12s %9s %6s %7s %12s %10s %8s\n" target executions exec/s cov ft corpus bytes findings
status=0
for t in $targets; do
  read -r name execs rate cov ft before after bytes found <"$work/$t/row"
  printf "%-18s %12s %9s %6s %7s %5s -> %-4s %10s %8s\n" "$name" "$execs" "$rate" "$cov" "$ft" \
    "$before" "$after" "$bytes" "$found"
  if [ "$found" -gt 0 ]; then
    status=1
    sed 's/^/    /' "$work/$t/summary" 2>/dev/null || true
    echo "    inputs kept in fuzz/findings/$t/"
  fi
done
exit "$status"
