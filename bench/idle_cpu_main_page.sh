#!/usr/bin/env bash
# The idle cost of the Main page with its peers present: the assistant runs
# headless on a fresh root with the content server reachable (the connection
# test passes, the server indicator is on) and the controller simulator
# connected, and no transfer. Its CPU is read from /proc over 10 s, after
# start-up and before the end. It must stay under 1 % of one core.
# Usage: bench/idle_cpu_main_page.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
root=$(mktemp -d)
server_pid="" sim_pid=""
trap 'for p in "$sim_pid" "$server_pid"; do [ -n "$p" ] && kill "$p" 2>/dev/null || true; done; rm -rf "$root"' EXIT
data="$root/c/ProgramData/Tessaly Workshop/Quorvan Assistant"
mkdir -p "$data"
cp "$build"/resources/rsc/*.rsc "$data/" 2>/dev/null || true

"$build/tools/content_server/content_server" --root "$build/catalogue" --listen 127.0.0.1:0 \
  --port-file "$root/port" --max-idle 60 >/dev/null 2>&1 &
server_pid=$!
for _ in $(seq 300); do [ -s "$root/port" ] && break; sleep 0.1; done
port=$(cat "$root/port")
# Free ports for the simulator link.
read -r in_port out_port < <(python3 -c 'import socket
a=socket.socket(socket.AF_INET,socket.SOCK_DGRAM); a.bind(("127.0.0.1",0))
b=socket.socket(socket.AF_INET,socket.SOCK_DGRAM); b.bind(("127.0.0.1",0))
print(a.getsockname()[1], b.getsockname()[1])')
common=(--headless --root "$root" --server "127.0.0.1:$port" --server-local-port 0
        --sim-ports "$in_port:$out_port" --sim-host 127.0.0.1)
# A first short run imports the resources and saves the store.
"$build/quorvan-assistant" "${common[@]}" --ticks 10 2>/dev/null

"$build/tools/controller_sim/ZA Vivazedev.exe" --sim-ports "$in_port:$out_port" --stay 25 &
sim_pid=$!
"$build/quorvan-assistant" "${common[@]}" --ticks 1800 2>"$root/app.log" &
pid=$!
# Connected once the simulator's ping is answered; the connection test has
# passed long before the measurement starts.
"$build/tools/controller_sim/ZA Vivazedev.exe" --sim-ports "$in_port:$out_port" --timeout 30 ping >/dev/null
sleep 2
# CPU time in nanoseconds from the scheduler's account (finer than the
# 10 ms steps of /proc/PID/stat).
cpu_ns() { awk '{ print $1 }' "/proc/$pid/schedstat"; }
c0=$(cpu_ns); t0=$(date +%s.%N)
sleep 10
c1=$(cpu_ns); t1=$(date +%s.%N)
wait "$pid"
awk -v c0="$c0" -v c1="$c1" -v t0="$t0" -v t1="$t1" 'BEGIN {
  cpu = (c1 - c0) / 1e9; span = t1 - t0;
  printf "Main page, server reachable, controller connected, no transfer: %.3f s CPU over %.2f s = %.2f %% of one core\n", cpu, span, 100 * cpu / span;
}'
