#!/usr/bin/env bash
# The tick's pace and the idle CPU of the desktop window: the Linux build
# (SDL2) and the Windows build under Wine, side by side on one virtual
# display, each idling on the Main page for SECONDS of ticks (default 20).
# The program measures itself (QUORVAN_TICK_STATS): ticks per second and
# its CPU time from the first tick to the last, so loading and saving the
# store are not counted. Under Wine the Wine server's own CPU is not in it.
# Goal: 100 +- 2 ticks per second on both.
# Usage: bench/ticks_wine.sh [LINUX_BUILD] [WINDOWS_BUILD] [SECONDS]
set -euo pipefail
linux=${1:-build}
windows=${2:-build-windows}
seconds=${3:-20}
ticks=$((seconds * 100))
lapp="$linux/quorvan-assistant"
wapp="$windows/Quorvan Assistant.exe"
[ -x "$lapp" ] || { echo "no $lapp: bash scripts/build.sh $linux" >&2; exit 2; }
[ -f "$wapp" ] || { echo "no $wapp: bash scripts/build-windows.sh" >&2; exit 2; }

work=$(mktemp -d)
WINEPREFIX=${WINEPREFIX:-$work/wine}
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
x_pid=""
cleanup() {
  [ -n "$x_pid" ] && kill "$x_pid" 2>/dev/null || true
  [ "$WINEPREFIX" = "$work/wine" ] && wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
x_pid=$!
for _ in $(seq 300); do
  n=$(head -n1 "$work/display" 2>/dev/null || true)
  [ -n "$n" ] && xdpyinfo -display ":$n" >/dev/null 2>&1 && break
  sleep 0.1
done
export DISPLAY=":$n"

# A root with the store made (a first short run imports the resources).
prepare() {
  local root=$1
  mkdir -p "$root/c/ProgramData/Tessaly Workshop/Quorvan Assistant"
  cp "$linux"/resources/rsc/*.rsc "$root/c/ProgramData/Tessaly Workshop/Quorvan Assistant/"
}
prepare "$work/linux"
prepare "$work/windows"
"$lapp" --headless --root "$work/linux" --ticks 5 --sim-ports 0:9 --sim-host 127.0.0.1 --server-local-port 0 \
  >/dev/null 2>&1
wineboot -i >/dev/null 2>&1 || true
wine "$wapp" --headless --root "Z:${work//\//\\}\\windows" --ticks 5 --sim-ports 0:9 --sim-host 127.0.0.1 \
  --server-local-port 0 >/dev/null 2>&1

stats() { grep -o 'tick stats: .*' "$1" || { echo "tick stats: none:"; tail -5 "$1"; }; }
QUORVAN_TICK_STATS=1 "$lapp" --root "$work/linux" --ticks "$ticks" --sim-ports 0:9 --sim-host 127.0.0.1 \
  --server-local-port 0 --scale 1 >"$work/linux.log" 2>&1 || true
QUORVAN_TICK_STATS=1 wine "$wapp" --root "Z:${work//\//\\}\\windows" --ticks "$ticks" --sim-ports 0:9 \
  --sim-host 127.0.0.1 --server-local-port 0 --scale 1 >"$work/windows.log" 2>&1 || true
printf '%-22s %s\n' "Linux (SDL2 window)" "$(stats "$work/linux.log")"
printf '%-22s %s\n' "Windows under Wine" "$(stats "$work/windows.log")"
