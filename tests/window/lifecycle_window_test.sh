#!/usr/bin/env bash
# The desktop window's life on a real (virtual) X display:
#   1. a second start, while the first runs, shows only its "Only one
#      instance" message: no window of its own behind it;
#   2. the desktop session's end (SIGHUP, then SIGTERM) ends the windowed
#      assistant as Exit does: what a controller (the simulator) wrote into
#      its store during the run is in the storage file afterwards.
# Usage: lifecycle_window_test.sh ASSISTANT CONTROLLER_SIM QSTORE
set -euo pipefail
. "$(dirname "$0")/../support/display.sh"
app=$1 sim=$2 qstore=$3
work=$(mktemp -d)
x_pid="" first_pid="" second_pid="" xev_pid=""
cleanup() {
  for p in "$xev_pid" "$second_pid" "$first_pid" "$x_pid"; do
    [ -n "$p" ] && kill -9 "$p" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  for f in "$work"/*.log; do echo "--- $f:"; cat "$f"; done
  exit 1
}

start_display 1024x768 "$work/x.log" || fail "Xvfb did not start"

root="$work/root"
data="$root/c/ProgramData/Tessaly Workshop/Quorvan Assistant"
store="$data/Quorvan Assistant Storage 400"
mkdir -p "$data"
ports=$(free_udp_ports)
links=(--root "$root" --server 127.0.0.1:9 --server-local-port 0 --sim-ports "$ports" --sim-host 127.0.0.1 --scale 1)
windows_named() { xdotool search --name "^$1\$" 2>/dev/null | wc -l; }
# A resource file: once it is gone, the assistant runs and has imported it.
started_marker() { printf '\002Started\000\000Text\0001.00\000\000\003x' >"$data/Started.rsc"; }
imported() { [ ! -e "$data/Started.rsc" ]; }
stored_file() {
  printf 'sent %s' "$1" >"$work/$1.data"
  "$qstore" rsc --name "$1" --category Text --version 1.00 "$work/$1.data" "$work/$1.qsf"
  echo "$work/$1.qsf"
}
start_first() {
  started_marker
  "$app" "${links[@]}" >"$work/first.log" 2>&1 &
  first_pid=$!
  wait_window "Quorvan Assistant" 120 "$first_pid" || fail "the assistant's window did not appear: $window_problem"
  wait_for 120 imported || fail "the assistant did not start up"
}

echo "== a second start while the first runs"
start_first
# Every window made on the display from now on is logged (the root's
# substructure); a property set on the root shows when the log is ready.
xev -root -event substructure -event property >"$work/xev.log" 2>&1 &
xev_pid=$!
xev_ready() {
  xprop -root -f _QA_TEST_MARK 8s -set _QA_TEST_MARK ready 2>/dev/null
  grep -q PropertyNotify "$work/xev.log"
}
wait_for 30 xev_ready || fail "the display's events cannot be followed"
"$app" "${links[@]}" >"$work/second.log" 2>&1 &
second_pid=$!
# It says why, in its message box where the desktop can show one (and on
# standard error in any case); the box is acknowledged here.
said() { grep -q "Only one instance of this program is allowed to run at a time - Program already running!" "$work/second.log"; }
wait_for 60 said || fail "the second start did not say why"
for _ in $(seq 600); do
  kill -0 "$second_pid" 2>/dev/null || break
  box=$(xdotool search --name '^Message$' 2>/dev/null | head -1 || true)
  [ -n "$box" ] && xdotool key --window "$box" Return 2>/dev/null || true
  sleep 0.1
done
kill -0 "$second_pid" 2>/dev/null && fail "the second start did not end"
rc=0
wait "$second_pid" || rc=$?
second_pid=""
[ "$rc" -eq 0 ] || fail "the second start ended with $rc"
kill "$xev_pid" 2>/dev/null || true
wait "$xev_pid" 2>/dev/null || true
# A window of the frame's size is the program's own; its message box is smaller.
if grep -A1 CreateNotify "$work/xev.log" | grep -q "width 800, height 600"; then
  fail "the second start made a window of its own behind its message"
fi
[ "$(windows_named "Quorvan Assistant")" -eq 1 ] || fail "not one window named 'Quorvan Assistant'"
echo "   no second window"

for sig in HUP TERM; do
  echo "== SIG$sig ends the windowed assistant as Exit does"
  [ -n "$first_pid" ] || start_first
  file=$(stored_file "Sent before $sig")
  "$sim" --sim-ports "$ports" --sim-host 127.0.0.1 --timeout 30 put "$file" >"$work/sim.log" 2>&1 ||
    fail "the simulator could not write into the store"
  kill -0 "$first_pid" 2>/dev/null || fail "the assistant ended early"
  kill -"$sig" "$first_pid"
  rc=0
  wait_for 120 bash -c "! kill -0 $first_pid 2>/dev/null" || fail "the assistant did not end after SIG$sig"
  wait "$first_pid" || rc=$?
  first_pid=""
  [ "$rc" -eq 0 ] || fail "the assistant ended with $rc after SIG$sig"
  "$qstore" --file "$store" ls >"$work/listing.log" 2>&1 || fail "the store cannot be read"
  grep -q "Sent before $sig" "$work/listing.log" || fail "the file written before SIG$sig is not in the store"
  echo "   saved"
done
echo "PASS"
