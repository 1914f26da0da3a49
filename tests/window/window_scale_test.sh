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
. "$(dirname "$0")/../support/display.sh"
app=$1
shots=${2:-}
build=$(dirname "$app")
root=$(mktemp -d)
x_pid="" app_pid="" server_pid=""
cleanup() {
  stop_processes "$app_pid" "$server_pid" "$x_pid"
  rm -rf "$root"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  echo "--- the assistant said:"; cat "$root/app.log" 2>/dev/null || true
  exit 1
}

data="$root/c/ProgramData/Tessaly Workshop/Quorvan Assistant"
mkdir -p "$data"
cp "$build"/resources/rsc/*.rsc "$data/"
"$build/tools/content_server/content_server" --root "$build/catalogue" --listen 127.0.0.1:0 \
  --port-file "$root/port" >/dev/null 2>&1 &
server_pid=$!
wait_for 10 test -s "$root/port" || fail "the content server did not start"

start_display 2048x1536 "$root/x.log" || { cat "$root/x.log"; fail "Xvfb did not start"; }

# The run ends through its Exit button below (or by itself after a minute)
# and writes its screenshot.
"$app" --root "$root" --server "127.0.0.1:$(cat "$root/port")" --server-local-port 0 \
  --ticks 6000 --screenshot "$root/frame.png" >"$root/app.log" 2>&1 &
app_pid=$!
wait_window "Quorvan Assistant" 30 "$app_pid" || fail "$window_problem"
w=$(window_value "Width"); h=$(window_value "Height")
x=$(window_value "Absolute upper-left X"); y=$(window_value "Absolute upper-left Y")
echo "window: ${w} x ${h} at ${x}, ${y}"
[ "$w" = 1600 ] && [ "$h" = 1200 ] || fail "client area is ${w} x ${h}, not 1600 x 1200"
[ "$x" = 224 ] && [ "$y" = 168 ] || fail "window at ${x}, ${y}, not centred at 224, 168"

# "R G B" (0 to 255) of the last grab at a frame position (every frame
# pixel is a 2 x 2 block of the window).
rgb() {
  convert "$root/window.png" -format \
    "%[fx:int(255*p{$(($1 * 2)),$(($2 * 2))}.r)] %[fx:int(255*p{$(($1 * 2)),$(($2 * 2))}.g)] %[fx:int(255*p{$(($1 * 2)),$(($2 * 2))}.b)]" info:
}
# The window opens before the store is loaded: the Main page is shown once
# its connection test is over, the server indicator green (512, 96, 36 x 32)
# and the two status lines below it (514, 133, 274 x 40) blank again.
settled() {
  grab "$root/window.png" || return 1
  local r g b blank
  read -r r g b < <(rgb $((512 + 18)) $((96 + 16)))
  [ "$g" -gt $((r + 40)) ] || return 1
  blank=$(convert "$root/window.png" -crop $((274 * 2))x$((40 * 2))+$((514 * 2))+$((133 * 2)) +repage \
    -colorspace gray -format "%[fx:minima]" info:)
  [ "$blank" = 1 ]
}
wait_for 60 settled || fail "the Main page never settled after its connection test"
cp "$root/window.png" "$root/main_settled.png"
if [ -n "$shots" ]; then
  mkdir -p "$shots"
  cp "$root/window.png" "$shots/window_scale2_main.png"
fi
# Every frame pixel is a 2 x 2 block: each even row equals the odd row below
# it, and each even column the odd column beside it.
convert "$root/window.png" -sample 800x600 -sample 1600x1200 "$root/blocks.png"
blocks=$(compare -metric AE "$root/window.png" "$root/blocks.png" null: 2>&1 || true)
[ "$blocks" = 0 ] || fail "$blocks window pixels are not shown as 2 x 2 blocks"

# The Main page's Setup button is at 694, 6 (96 x 32) in the frame, and the
# Setup page's Back at the same place. A click at the middle of its
# enlarged place opens the Setup page, whose title replaces the Main
# page's. There a click at Back's frame position lands on the title bar
# (frame 371, 11) and changes nothing, and a click at Back's enlarged place
# leads back to the Main page. The tick takes the mouse events one at a
# time in the order they came: the Main page shows after both clicks only
# when the first changed nothing (Back and Setup share their place, so a
# click taken at the frame position would have gone back, and the enlarged
# one then opened the Setup page again).
click_at() { xdotool mousemove --window "$wid" "$1" "$2" click 1; }
title() { convert "$1" -crop 600x40+80+10 +repage -format %# info:; }
main_title=$(title "$root/window.png")
title_is() { grab "$root/window.png" && [ "$(title "$root/window.png")" = "$1" ]; }
title_is_not() { grab "$root/window.png" && [ "$(title "$root/window.png")" != "$1" ]; }
click_at $(((694 + 48) * 2)) $(((6 + 16) * 2))
wait_for 30 title_is_not "$main_title" || fail "the click at the enlarged Setup button changed nothing"
[ -n "$shots" ] && cp "$root/window.png" "$shots/window_scale2_setup.png"
click_at $((694 + 48)) $((6 + 16))
click_at $(((694 + 48) * 2)) $(((6 + 16) * 2))
wait_for 30 title_is "$main_title" ||
  fail "a click on the title bar and one at the enlarged Back did not lead back to the Main page"

# The Main page is shown as it was, and its Exit (680, 552, 110 x 36) at its
# enlarged place ends the program, which writes its screenshot.
as_settled() {
  grab "$root/main.png" &&
    [ "$(compare -metric AE "$root/main.png" "$root/main_settled.png" null: 2>&1 || true)" = 0 ]
}
wait_for 30 as_settled || fail "the Main page is not shown again as it was"
click_at $(((680 + 55) * 2)) $(((552 + 18) * 2))
ended() { ! kill -0 "$app_pid" 2>/dev/null; }
wait_for 30 ended || fail "the enlarged Exit of the Main page did not end the program"
size=$(identify -format "%w x %h" "$root/frame.png")
echo "screenshot: $size"
[ "$size" = "800 x 600" ] || fail "the screenshot is $size, not 800 x 600"
# The window showed that same frame, enlarged: the last grab, taken back to
# 800 x 600, is the screenshot pixel for pixel.
convert "$root/main.png" -sample 800x600 "$root/main_small.png"
diff_pixels=$(compare -metric AE "$root/main_small.png" "$root/frame.png" null: 2>&1 || true)
[ "$diff_pixels" = 0 ] || fail "the window and the screenshot differ in $diff_pixels pixels"
echo "PASS"
