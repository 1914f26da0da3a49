#!/usr/bin/env bash
# The idle cost of a connected controller simulator: the assistant runs
# headless on a fresh root while the controller simulator stays running
# (idle, no requests), so the assistant holds the simulator link and checks
# every tick that the simulator still runs. Measures the assistant's CPU over
# 10 s from /proc, as bench/idle_cpu.sh does without a simulator, and prints
# both figures. It must stay under 1 % of one core.
# Usage: bench/idle_cpu_simulator.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
root=$(mktemp -d)
sim_pid=""
trap 'rm -rf "$root"; [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true' EXIT
# Free ports for the simulator link, from the system.
read -r in_port out_port < <(python3 -c 'import socket
a=socket.socket(socket.AF_INET,socket.SOCK_DGRAM); a.bind(("127.0.0.1",0))
b=socket.socket(socket.AF_INET,socket.SOCK_DGRAM); b.bind(("127.0.0.1",0))
print(a.getsockname()[1], b.getsockname()[1])')
common=(--headless --root "$root" --server-local-port 0 --sim-ports "$in_port:$out_port" --sim-host 127.0.0.1)
"$build/quorvan-assistant" "${common[@]}" --ticks 10 2>/dev/null

measure() {
  local pid=$1 hz c0 c1 t0 t1
  hz=$(getconf CLK_TCK)
  c0=$(awk '{ print $14 + $15 }' "/proc/$pid/stat"); t0=$(date +%s.%N)
  sleep 10
  c1=$(awk '{ print $14 + $15 }' "/proc/$pid/stat"); t1=$(date +%s.%N)
  awk -v c0="$c0" -v c1="$c1" -v t0="$t0" -v t1="$t1" -v hz="$hz" -v what="$2" 'BEGIN {
    cpu = (c1 - c0) / hz; span = t1 - t0;
    printf "%s: %.3f s CPU over %.2f s = %.2f %% of one core\n", what, cpu, span, 100 * cpu / span;
  }'
}

"$build/quorvan-assistant" "${common[@]}" --ticks 1500 2>/dev/null &
pid=$!
sleep 3
measure "$pid" "idle, no controller"
wait "$pid"

"$build/tools/controller_sim/ZA Vivazedev.exe" --sim-ports "$in_port:$out_port" --stay 20 &
sim_pid=$!
"$build/quorvan-assistant" "${common[@]}" --ticks 1500 2>/dev/null &
pid=$!
# The simulator is found at the first connection attempt (0.5 s of ticks);
# a ping through the link shows that it is connected before measuring.
"$build/tools/controller_sim/ZA Vivazedev.exe" --sim-ports "$in_port:$out_port" --timeout 30 ping >/dev/null
sleep 1
measure "$pid" "idle, simulator connected"
wait "$pid"
