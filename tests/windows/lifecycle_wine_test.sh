#!/usr/bin/env bash
# The Windows program's life under Wine, with its real window on a virtual
# display:
#   1. a second start, while the first runs, shows its "Only one instance"
#      message and no window of its own behind it;
#   2. the uninstaller, while the assistant runs, sees its lock (the named
#      mutex and the lock file beside the store) and removes nothing;
#   3. the session's end (`wineboot --end-session`: WM_QUERYENDSESSION and
#      WM_ENDSESSION to every window) ends the assistant as Exit does: what a
#      controller (the simulator) wrote into the store during the run is in
#      the storage file afterwards, which the Linux qstore reads.
# Usage: lifecycle_wine_test.sh WINDOWS_BUILD_DIR LINUX_QSTORE
# Wine's prefix and debug settings come from the caller's environment.
set -euo pipefail
. "$(dirname "$0")/../support/display.sh"
win=$(realpath "$1")
qstore=$2
app="$win/Quorvan Assistant.exe"
sim="$win/tools/controller_sim/ZA Vivazedev.exe"
uninstaller="$win/src/uninstaller/QuorvanAssistantUninstall.exe"
for f in "$app" "$sim" "$uninstaller" "$qstore"; do
  [ -e "$f" ] || { echo "FAIL: $f is missing"; exit 1; }
done
work=$(mktemp -d)
x_pid="" first_pid="" second_pid="" xev_pid=""
cleanup() {
  stop_processes "$xev_pid" "$second_pid" "$first_pid" "$x_pid"
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  for f in "$work"/*.log; do echo "--- $f:"; tr -d '\r' <"$f" | tail -30; done
  exit 1
}
start_display 1024x768 "$work/x.log" || fail "Xvfb did not start"
# The Wine desktop takes its display from the process that starts it: a
# fresh Wine server for this display.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true

root="$work/root"
winroot="Z:${root//\//\\}"
data="$root/c/ProgramData/Tessaly Workshop/Quorvan Assistant"
store="$data/Quorvan Assistant Storage 400"
mkdir -p "$data"
ports=$(free_udp_ports)
links=(--root "$winroot" --server 127.0.0.1:9 --server-local-port 0 --sim-ports "$ports" --sim-host 127.0.0.1
       --scale 1)
frame_windows() { xwininfo -root -tree 2>/dev/null | grep -c '"Quorvan Assistant"' || true; }
imported() { [ ! -e "$data/Started.rsc" ]; }
printf '\002Started\000\000Text\0001.00\000\000\003x' >"$data/Started.rsc"

echo "== the assistant's window"
wine "$app" "${links[@]}" >"$work/first.log" 2>&1 &
first_pid=$!
wait_window "Quorvan Assistant" 120 "$first_pid" || fail "$window_problem"
wait_for 120 imported || fail "the assistant did not start up"
[ -e "$data/Quorvan Assistant.lock" ] || fail "no lock file beside the store"

echo "== a second start while the first runs"
xev -root -event substructure -event property >"$work/xev.log" 2>&1 &
xev_pid=$!
xev_ready() {
  xprop -root -f _QA_TEST_MARK 8s -set _QA_TEST_MARK ready 2>/dev/null
  grep -q PropertyNotify "$work/xev.log"
}
wait_for 30 xev_ready || fail "the display's events cannot be followed"
wine "$app" "${links[@]}" >"$work/second.log" 2>&1 &
second_pid=$!
box() { xdotool search --name "^Message$" 2>/dev/null | head -1; }
has_box() { [ -n "$(box)" ]; }
wait_for 60 has_box || { xwininfo -root -tree >"$work/tree.log" 2>&1; fail "the second start showed no message box"; }
n=$(frame_windows)
[ "$n" -eq 1 ] || fail "$n windows named 'Quorvan Assistant': the second start made one behind its message"
if grep -A1 CreateNotify "$work/xev.log" | grep -q "width 800, height 600"; then
  fail "the second start made a window of the frame's size behind its message"
fi
kill "$xev_pid" 2>/dev/null || true
xev_pid=""
xdotool key --window "$(box)" Return 2>/dev/null || true
wait_for 60 bash -c "! kill -0 $second_pid 2>/dev/null" || fail "the second start did not end after its message"
rc=0
wait "$second_pid" || rc=$?
second_pid=""
[ "$rc" -eq 0 ] || fail "the second start ended with $rc"
echo "   one window, one message"

echo "== the uninstaller while the assistant runs"
rc=0
wine "$uninstaller" --headless --continue --root "$winroot" >"$work/uninstall.log" 2>&1 || rc=$?
[ "$rc" -eq 1 ] || fail "the uninstaller ended with $rc while the assistant ran"
tr -d '\r' <"$work/uninstall.log" | grep -q "Quorvan Assistant is running. Close it first" ||
  fail "the uninstaller did not ask for the assistant to be closed"
[ -f "$store" ] || fail "the uninstaller removed the store while the assistant ran"
echo "   nothing removed"

echo "== the session ends"
printf 'written during the run' >"$work/memo.data"
"$qstore" rsc --name "Sent before the log-off" --category Text --version 1.00 "$work/memo.data" "$work/memo.qsf"
wine "$sim" --sim-ports "$ports" --sim-host 127.0.0.1 --timeout 30 put "Z:${work//\//\\}\\memo.qsf" \
  >"$work/sim.log" 2>&1 || fail "the simulator could not write into the store"
kill -0 "$first_pid" 2>/dev/null || fail "the assistant ended early"
wineboot --end-session >"$work/wineboot.log" 2>&1 || true
wait_for 120 bash -c "! kill -0 $first_pid 2>/dev/null" || fail "the assistant did not end with the session"
rc=0
wait "$first_pid" || rc=$?
first_pid=""
"$qstore" --file "$store" ls >"$work/listing.log" 2>&1 || fail "the store cannot be read"
grep -q "Sent before the log-off" "$work/listing.log" || fail "the file written during the run was not saved"
[ ! -e "$data/Quorvan Assistant.lock" ] || fail "the lock file stayed after the assistant ended"
echo "   saved (the assistant ended with $rc)"
echo "PASS"
