#!/usr/bin/env bash
# Runs the assistant headless on a fresh root and measures the CPU it uses
# over 10 s of idle ticks (1000 x 10 ms), read from /proc between a point
# after start-up and a point before the end, so loading and saving the
# 128 MiB store are not counted. An idle assistant must stay under 1 % of
# one core. Usage: bench/idle_cpu.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
data="$root/c/ProgramData/Tessaly Workshop/Quorvan Assistant"
mkdir -p "$data"
cp "$build"/resources/rsc/*.rsc "$data/" 2>/dev/null || true
# A first short run imports the resources and saves the store, so the
# measured run is an ordinary start on an existing store.
"$build/quorvan-assistant" --headless --root "$root" --ticks 10 2>/dev/null

"$build/quorvan-assistant" --headless --root "$root" --ticks 1500 2>/dev/null &
pid=$!
hz=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
sleep 3
c0=$(cpu_ticks); t0=$(date +%s.%N)
sleep 10
c1=$(cpu_ticks); t1=$(date +%s.%N)
wait "$pid"
awk -v c0="$c0" -v c1="$c1" -v t0="$t0" -v t1="$t1" -v hz="$hz" 'BEGIN {
  cpu = (c1 - c0) / hz; span = t1 - t0;
  printf "idle ticking: %.3f s CPU over %.2f s = %.2f %% of one core\n", cpu, span, 100 * cpu / span;
}'
