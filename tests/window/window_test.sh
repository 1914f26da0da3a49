#!/usr/bin/env bash
# The desktop window on a real (virtual) X display: the assistant's window
# is centred on a 1024 x 768 screen and its client area is 800 x 600.
# Usage: window_test.sh PATH_TO_ASSISTANT
set -euo pipefail
. "$(dirname "$0")/../support/display.sh"
app=$1
work=$(mktemp -d)
x_pid="" app_pid=""
cleanup() {
  stop_processes "$app_pid" "$x_pid"
  rm -rf "$work"
}
trap cleanup EXIT

start_display 1024x768 "$work/x.log" || { echo "FAIL: Xvfb did not start"; cat "$work/x.log"; exit 1; }

# Long enough to be looked at however slowly the store loads.
"$app" --root "$work/root" --ticks 3000 >"$work/app.log" 2>&1 &
app_pid=$!
if ! wait_window "Quorvan Assistant" 30 "$app_pid"; then
  echo "FAIL: $window_problem; the assistant said:"
  cat "$work/app.log"
  exit 1
fi
w=$(window_value "Width"); h=$(window_value "Height")
x=$(window_value "Absolute upper-left X"); y=$(window_value "Absolute upper-left Y")
echo "window: ${w} x ${h} at ${x}, ${y}"
[ "$w" = 800 ] && [ "$h" = 600 ] || { echo "FAIL: client area is ${w} x ${h}, not 800 x 600"; exit 1; }
[ "$x" = 112 ] && [ "$y" = 84 ] || { echo "FAIL: window at ${x}, ${y}, not centred at 112, 84"; exit 1; }
echo "PASS"
