#!/usr/bin/env bash
# The desktop window on a real (virtual) X display: the assistant's window
# is centred on a 1024 x 768 screen and its client area is 800 x 600.
# Usage: window_test.sh PATH_TO_ASSISTANT
set -euo pipefail
app=$1
root=$(mktemp -d)
xlog=$(mktemp)
applog=$(mktemp)
cleanup() {
  [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "${x_pid:-}" ] && kill "$x_pid" 2>/dev/null || true
  rm -rf "$root" "$xlog" "$applog"
}
trap cleanup EXIT

# Xvfb picks a free display number itself and writes it to fd 3: tests of
# several checkouts may start displays at the same time.
dfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$dfile" >"$xlog" 2>&1 &
x_pid=$!
# The machine may be busy with other tests: give the server time to come up.
up=""
for _ in $(seq 300); do
  n=$(head -n1 "$dfile" 2>/dev/null || true)
  if [ -n "$n" ]; then
    display=":$n"
    xwininfo -display "$display" -root >/dev/null 2>&1 && { up=1; break; }
  fi
  kill -0 "$x_pid" 2>/dev/null || break
  sleep 0.1
done
rm -f "$dfile"
[ -n "$up" ] || { echo "FAIL: Xvfb did not start"; cat "$xlog"; exit 1; }

# Long enough to be looked at however slowly the store loads.
DISPLAY=$display "$app" --root "$root" --ticks 3000 >"$applog" 2>&1 &
app_pid=$!
info=""
for _ in $(seq 300); do
  info=$(xwininfo -display "$display" -name "Quorvan Assistant" 2>/dev/null || true)
  [ -n "$info" ] && echo "$info" | grep -q "Map State: IsViewable" && break
  info=""
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$info" ]; then
  echo "FAIL: no window named 'Quorvan Assistant' appeared; the assistant said:"
  cat "$applog"
  exit 1
fi
get() { echo "$info" | awk -F: -v k="$1" '$1 ~ k { gsub(/ /, "", $2); print $2 }'; }
w=$(get "Width"); h=$(get "Height"); x=$(get "Absolute upper-left X"); y=$(get "Absolute upper-left Y")
echo "window: ${w} x ${h} at ${x}, ${y}"
[ "$w" = 800 ] && [ "$h" = 600 ] || { echo "FAIL: client area is ${w} x ${h}, not 800 x 600"; exit 1; }
[ "$x" = 112 ] && [ "$y" = 84 ] || { echo "FAIL: window at ${x}, ${y}, not centred at 112, 84"; exit 1; }
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=""
echo "PASS"
