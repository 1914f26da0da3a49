#!/usr/bin/env bash
# What the desktop window costs: the assistant's idle CPU and its peak memory
# with the real SDL window on a virtual X display (Xvfb), beside the same
# figures of a headless run on the same store.
#
# Each run starts on an existing store (a first short run imports the
# resource files and saves it), idles for 30 s of ticks, and is measured
# from /proc: CPU time of all its threads (schedstat, in nanoseconds) over
# 20 s after start-up and before the end (so loading and saving the 128 MiB
# store are not counted), and the peak resident memory of the whole run
# (VmHWM, read until the process ends). The two runs take turns, ROUNDS
# times (default 3), so a busy machine weighs on both alike.
# The runs compared are headless and window by default; scaleN is the
# window enlarged N times (bench/window_scale_cost.sh compares scale1 and
# scale2 on a large screen). SCREEN is the virtual display's size.
# Usage: bench/window_cost.sh [BUILD_DIR] [ROUNDS] [RUN_A RUN_B] [SCREEN]
set -euo pipefail
build=${1:-build}
rounds=${2:-3}
run_a=${3:-headless}
run_b=${4:-window}
screen=${5:-1024x768}
app="$build/quorvan-assistant"
[ -x "$app" ] || { echo "no $app: build first (bash scripts/build.sh $build)" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "Xvfb is missing (apt-get install xvfb)" >&2; exit 2; }

root=$(mktemp -d)
xlog=$(mktemp)
cleanup() {
  [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "${x_pid:-}" ] && kill "$x_pid" 2>/dev/null || true
  rm -rf "$root" "$xlog"
}
trap cleanup EXIT

data="$root/c/ProgramData/Tessaly Workshop/Quorvan Assistant"
mkdir -p "$data"
cp "$build"/resources/rsc/*.rsc "$data/" 2>/dev/null || true
"$app" --headless --root "$root" --ticks 10 2>/dev/null

# A virtual display; Xvfb picks a free number itself and writes it to fd 3.
dfile="$root/display"
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset 3>"$dfile" >"$xlog" 2>&1 &
x_pid=$!
display=""
for _ in $(seq 300); do
  n=$(head -n1 "$dfile" 2>/dev/null || true)
  [ -n "$n" ] && xdpyinfo -display ":$n" >/dev/null 2>&1 && { display=":$n"; break; }
  kill -0 "$x_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$display" ] || { echo "Xvfb did not start:" >&2; cat "$xlog" >&2; exit 1; }

# CPU time of all of a process's threads so far, in nanoseconds.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f\n", s }'; }
hwm_kib() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status" 2>/dev/null || true; }

# measure MODE: prints "cpu_percent peak_mib".
measure() {
  local mode=$1
  case "$mode" in
    headless) "$app" --headless --root "$root" --ticks 3000 2>/dev/null & ;;
    scale*) DISPLAY=$display "$app" --root "$root" --scale "${mode#scale}" --ticks 3000 2>/dev/null & ;;
    *) DISPLAY=$display "$app" --root "$root" --ticks 3000 2>/dev/null & ;;
  esac
  app_pid=$!
  local peak=0 c0 c1 t0 t1 h
  sleep 5
  c0=$(cpu_ns "$app_pid"); t0=$(date +%s.%N)
  sleep 20
  c1=$(cpu_ns "$app_pid"); t1=$(date +%s.%N)
  while kill -0 "$app_pid" 2>/dev/null; do
    h=$(hwm_kib "$app_pid")
    [ -n "$h" ] && [ "$h" -gt "$peak" ] && peak=$h
    sleep 0.2
  done
  wait "$app_pid" || true
  app_pid=""
  awk -v c0="$c0" -v c1="$c1" -v t0="$t0" -v t1="$t1" -v peak="$peak" 'BEGIN {
    printf "%.2f %.1f\n", 100 * (c1 - c0) / 1e9 / (t1 - t0), peak / 1024;
  }'
}

printf "%-9s %5s  %14s  %12s\n" run round "idle CPU" "peak memory"
results=""
for r in $(seq "$rounds"); do
  for mode in "$run_a" "$run_b"; do
    read -r cpu mib < <(measure "$mode")
    printf "%-9s %5d  %8s %% core  %8s MiB\n" "$mode" "$r" "$cpu" "$mib"
    results+="$mode $cpu $mib"$'\n'
  done
done
printf "%s" "$results" | awk -v a="$run_a" -v b="$run_b" '
  { cpu[$1] += $2; n[$1]++; if ($3 > mib[$1]) mib[$1] = $3 }
  END {
    printf "mean idle CPU: %s %.2f %%, %s %.2f %% of one core (%s / %s %.2f)\n",
           a, cpu[a] / n[a], b, cpu[b] / n[b], b, a, (cpu[b] / n[b]) / (cpu[a] / n[a]);
    printf "peak memory:   %s %.1f MiB, %s %.1f MiB (%s / %s %.2f, %s - %s %+.1f MiB)\n",
           a, mib[a], b, mib[b], b, a, mib[b] / mib[a], b, a, mib[b] - mib[a];
  }'
