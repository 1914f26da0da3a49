#!/usr/bin/env bash
# The desktop window on a real (virtual) X display: the assistant's window
# is centred on a 1024 x 768 screen and its client area is 800 x 600.
# Usage: window_test.sh PATH_TO_ASSISTANT
set -euo pipefail
app=$1
root=$(mktemp -d)
xlog=$(mktemp)
cleanup() {
  [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "${x_pid:-}" ] && kill "$x_pid" 2>/dev/null || true
  rm -rf "$root" "$xlog"
}
trap cleanup EXIT

# A free display number.
for n in $(seq 90 140); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || { display=":$n"; break; }
done
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$xlog" 2>&1 &
x_pid=$!
for _ in $(seq 50); do
  xwininfo -display "$display" -root >/dev/null 2>&1 && break
  sleep 0.1
done

DISPLAY=$display "$app" --root "$root" --ticks 500 >/dev/null 2>&1 &
app_pid=$!
info=""
for _ in $(seq 100); do
  info=$(xwininfo -display "$display" -name "Quorvan Assistant" 2>/dev/null || true)
  [ -n "$info" ] && echo "$info" | grep -q "Map State: IsViewable" && break
  sleep 0.1
done
[ -n "$info" ] || { echo "FAIL: no window named 'Quorvan Assistant' appeared"; exit 1; }
get() { echo "$info" | awk -F: -v k="$1" '$1 ~ k { gsub(/ /, "", $2); print $2 }'; }
w=$(get "Width"); h=$(get "Height"); x=$(get "Absolute upper-left X"); y=$(get "Absolute upper-left Y")
echo "window: ${w} x ${h} at ${x}, ${y}"
[ "$w" = 800 ] && [ "$h" = 600 ] || { echo "FAIL: client area is ${w} x ${h}, not 800 x 600"; exit 1; }
[ "$x" = 112 ] && [ "$y" = 84 ] || { echo "FAIL: window at ${x}, ${y}, not centred at 112, 84"; exit 1; }
wait "$app_pid"
app_pid=""
echo "PASS"
