#!/usr/bin/env bash
# The desktop window enlarged on a large (virtual) screen: on 2048 x 1536 the
# assistant chooses scale 2 by itself, its client area is 1600 x 1200, the
# frame is shown with every pixel as a 2 x 2 block, and a click at the
# enlarged position of the Main page's Setup button opens the Setup page
# (mouse positions are divided back). The screenshot written at the end
# stays 800 x 600.
# Usage: window_scale_test.sh PATH_TO_ASSISTANT [SHOT_DIR]
# (the build tree beside the assistant gives the resource files and the demo
# content server, so the Main page is the real one and its connection test
# succeeds instead of covering the page with a message).
set -euo pipefail
app=$1
shots=${2:-}
build=$(dirname "$app")
root=$(mktemp -d)
xlog=$(mktemp)
applog=$(mktemp)
cleanup() {
  [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "${x_pid:-}" ] && kill "$x_pid" 2>/dev/null || true
  [ -n "${server_pid:-}" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$root" "$xlog" "$applog"
}
trap cleanup EXIT

data="$root/c/ProgramData/Tessaly Workshop/Quorvan Assistant"
mkdir -p "$data"
cp "$build"/resources/rsc/*.rsc "$data/"
"$build/tools/content_server/content_server" --root "$build/catalogue" --listen 127.0.0.1:0 \
  --port-file "$root/port" >/dev/null 2>&1 &
server_pid=$!
for _ in $(seq 100); do [ -s "$root/port" ] && break; sleep 0.1; done
[ -s "$root/port" ] || { echo "FAIL: the content server did not start"; exit 1; }

dfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 2048x1536x24 -nolisten tcp -noreset 3>"$dfile" >"$xlog" 2>&1 &
x_pid=$!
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

# The run ends through its Exit button below (or by itself after a minute)
# and writes its screenshot.
DISPLAY=$display "$app" --root "$root" --server "127.0.0.1:$(cat "$root/port")" --server-local-port 0 \
  --ticks 6000 --screenshot "$root/frame.png" >"$applog" 2>&1 &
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
[ "$w" = 1600 ] && [ "$h" = 1200 ] || { echo "FAIL: client area is ${w} x ${h}, not 1600 x 1200"; exit 1; }
[ "$x" = 224 ] && [ "$y" = 168 ] || { echo "FAIL: window at ${x}, ${y}, not centred at 224, 168"; exit 1; }

export DISPLAY=$display
wid=$(echo "$info" | awk '/Window id:/ { print $4; exit }')
grab() { import -display "$display" -window "$wid" "$1"; }
# The window opens before the store is loaded: wait until the Main page is
# shown (mostly white), then a little longer for the connection test.
drawn=""
for _ in $(seq 150); do
  grab "$root/window.png"
  light=$(convert "$root/window.png" -colorspace gray -format "%[fx:mean > 0.5 ? 1 : 0]" info:)
  [ "$light" = 1 ] && { drawn=1; break; }
  sleep 0.2
done
[ -n "$drawn" ] || { echo "FAIL: the window never showed the Main page"; exit 1; }
sleep 1
if [ -n "$shots" ]; then
  mkdir -p "$shots"
  grab "$shots/window_scale2_main.png"
fi
# Every frame pixel is a 2 x 2 block: each even row equals the odd row below
# it, and each even column the odd column beside it.
grab "$root/window.png"
convert "$root/window.png" -sample 800x600 -sample 1600x1200 "$root/blocks.png"
blocks=$(compare -metric AE "$root/window.png" "$root/blocks.png" null: 2>&1 || true)
[ "$blocks" = 0 ] || { echo "FAIL: $blocks window pixels are not shown as 2 x 2 blocks"; exit 1; }

# The Main page's Setup button is at 694, 6 (96 x 32) in the frame. A click
# at its frame position in the window lands on the title bar (frame 371, 11)
# and changes nothing; a click at the middle of its enlarged place opens the
# Setup page, whose title replaces the Main page's.
# A press and its release are given time apart: the tick sees one mouse
# event at a time.
click_at() { xdotool mousemove --window "$wid" "$1" "$2" mousedown 1; sleep 0.3; xdotool mouseup 1; }
title() { convert "$1" -crop 600x40+80+10 +repage -format %# info:; }
before=$(title "$root/window.png")
click_at $(( 694 + 48 )) $(( 6 + 16 ))
sleep 1
grab "$root/control.png"
[ "$(title "$root/control.png")" = "$before" ] || { echo "FAIL: a click on the title bar changed the page"; exit 1; }
click_at $(( (694 + 48) * 2 )) $(( (6 + 16) * 2 ))
setup=""
for _ in $(seq 50); do
  sleep 0.2
  grab "$root/after.png"
  [ "$(title "$root/after.png")" != "$before" ] && { setup=1; break; }
done
[ -n "$setup" ] || { echo "FAIL: the click at the enlarged Setup button changed nothing"; exit 1; }
[ -n "$shots" ] && cp "$root/after.png" "$shots/window_scale2_setup.png"

# The Setup page's Back (694, 6, 96 x 32, where the Setup button was) at its
# enlarged place leads back to the Main page, and the Main page's Exit
# (680, 552, 110 x 36) at its enlarged place ends the program, which writes
# its screenshot.
click_at $(( (694 + 48) * 2 )) $(( (6 + 16) * 2 ))
back=""
for _ in $(seq 50); do
  sleep 0.2
  grab "$root/main.png"
  [ "$(title "$root/main.png")" = "$before" ] && { back=1; break; }
done
[ -n "$back" ] || { echo "FAIL: the enlarged Back of the Setup page did not lead back"; exit 1; }
sleep 0.5
grab "$root/main.png"
click_at $(( (680 + 55) * 2 )) $(( (552 + 18) * 2 ))
ended=""
for _ in $(seq 150); do
  kill -0 "$app_pid" 2>/dev/null || { ended=1; break; }
  sleep 0.2
done
[ -n "$ended" ] || { echo "FAIL: the enlarged Exit of the Main page did not end the program"; exit 1; }
size=$(identify -format "%w x %h" "$root/frame.png")
echo "screenshot: $size"
[ "$size" = "800 x 600" ] || { echo "FAIL: the screenshot is $size, not 800 x 600"; exit 1; }
# The window showed that same frame, enlarged: the last grab, taken back to
# 800 x 600, is the screenshot pixel for pixel.
convert "$root/main.png" -sample 800x600 "$root/main_small.png"
diff_pixels=$(compare -metric AE "$root/main_small.png" "$root/frame.png" null: 2>&1 || true)
[ "$diff_pixels" = 0 ] || { echo "FAIL: the window and the screenshot differ in $diff_pixels pixels"; exit 1; }
echo "PASS"
