#!/usr/bin/env bash
# Runs the assistant headless for 10 s of ticks (1000 x 10 ms) on a fresh
# root and prints the CPU it used. An idle assistant must stay under 1 % of
# one core. Usage: bench/idle_cpu.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
data="$root/c/ProgramData/Tessaly Workshop/Quorvan Assistant"
mkdir -p "$data"
cp "$build"/resources/rsc/*.rsc "$data/" 2>/dev/null || true
# The first run imports the resources and saves the store; the second is
# the measured one, an ordinary start on an existing store.
"$build/quorvan-assistant" --headless --root "$root" --ticks 10 2>/dev/null
TIMEFORMAT='%U %S %R'
t=$( { time "$build/quorvan-assistant" --headless --root "$root" --ticks 1000 2>/dev/null >/dev/null; } 2>&1 )
read -r user sys real <<<"$t"
# Start-up (loading 128 MiB) and the end (saving it) are measured apart.
t0=$( { time "$build/quorvan-assistant" --headless --root "$root" --ticks 0 2>/dev/null >/dev/null; } 2>&1 )
read -r user0 sys0 real0 <<<"$t0"
awk -v u="$user" -v s="$sys" -v r="$real" -v u0="$user0" -v s0="$sys0" -v r0="$real0" 'BEGIN {
  cpu = u + s; cpu0 = u0 + s0; idle = cpu - cpu0; span = r - r0;
  printf "run of 1000 ticks: %.2f s wall, %.3f s CPU (start-up and end alone: %.3f s CPU, %.2f s wall)\n", r, cpu, cpu0, r0;
  printf "ticking idle: %.3f s CPU over %.2f s = %.2f %% of one core\n", idle, span, (span > 0 ? 100 * idle / span : 0);
}'
