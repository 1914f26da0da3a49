#!/usr/bin/env bash
# The mouse wheel and Page Up / Page Down in the real window, enlarged twice
# on a virtual display: a server list of 30 pictures on the Main page (12 a
# screen) moves a screen per notch of the wheel turned over it (X buttons 4
# and 5, sent with xdotool), stops at its last screen, comes back with the
# wheel turned up and with Page Up pressed over it, and stays as it is when
# the wheel turns over the selection beside it.
# Usage: window_wheel_test.sh ASSISTANT CONTENT_SERVER QSTORE RESOURCES [SHOT_DIR]
set -euo pipefail
. "$(dirname "$0")/../support/display.sh"
app=$1 server=$2 qstore=$3 rsc=$4 shots=${5:-}
root=$(mktemp -d)
server_pid="" x_pid="" app_pid=""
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

# A catalogue of one picture category holding 30 pictures.
mkdir -p "$root/cat/Pictures/Many"
printf '\001\000\001\000\377\377' >"$root/pixel"
for i in $(seq 10 39); do
  "$qstore" rsc --name "Picture $i" --category Picture --version 1.00 "$root/pixel" \
    "$root/cat/Pictures/Many/Picture $i.rsc" >/dev/null
done
"$server" --root "$root/cat" --listen 127.0.0.1:0 --port-file "$root/port" --max-idle 120 \
  >/dev/null 2>"$root/server.log" &
server_pid=$!
wait_for 30 test -s "$root/port" || fail "the content server did not start"

data="$root/c/ProgramData/Tessaly Workshop/Quorvan Assistant"
mkdir -p "$data"
cp "$rsc"/*.rsc "$data/"

start_display 2048x1536 "$root/x.log" || fail "Xvfb did not start"

"$app" --root "$root" --server "127.0.0.1:$(cat "$root/port")" --server-local-port 0 --sim-ports 0:9 \
  --sim-host 127.0.0.1 --scale 2 --ticks 12000 >"$root/app.log" 2>&1 &
app_pid=$!
wait_window "Quorvan Assistant" 60 "$app_pid" || fail "$window_problem"

# Frame positions: every frame pixel is a 2 x 2 block of the window.
shot="$root/window.png"
rgb() {
  convert "$shot" -format "%[fx:int(255*p{$(($1 * 2)),$(($2 * 2))}.r)] %[fx:int(255*p{$(($1 * 2)),$(($2 * 2))}.g)] %[fx:int(255*p{$(($1 * 2)),$(($2 * 2))}.b)]" info:
}
is_green() { grab "$shot"; read -r r g b < <(rgb "$1" "$2"); [ "$g" -gt $((r + 40)) ]; }
is_amber() { grab "$shot"; read -r r g b < <(rgb "$1" "$2"); [ "$r" -gt 150 ] && [ "$b" -lt 120 ] && [ "$r" -gt $((g + 20)) ]; }
click() { xdotool mousemove --window "$wid" $(($1 * 2)) $(($2 * 2)) click 1; }
# The list's names and its arrows (frame 20, 276, 488 x 270) as a checksum.
list_now() { grab "$shot"; convert "$shot" -crop 976x540+40+552 +repage -depth 8 rgb:- | md5sum | cut -d' ' -f1; }
# Waits for the list to show `want` (a checksum), or for it to differ from
# `want` when the second argument is "not".
list_is() { [ "$(list_now)" = "$1" ]; }
list_is_not() { [ "$(list_now)" != "$1" ]; }
wheel_at() { xdotool mousemove --window "$wid" $(($1 * 2)) $(($2 * 2)) click --repeat "$4" --delay 60 "$3"; }
over_list() { wheel_at 250 400 "$@"; }

wait_for 30 is_green $((512 + 18)) $((96 + 16)) || fail "the server indicator did not turn green"
click $((30 + 45)) $((90 + 18))
wait_for 30 is_amber $((306 + 4)) $((284 + 10)) || fail "the picture categories did not appear"
click $((306 + 20)) $((284 + 10))
wait_for 30 is_green $((306 + 4)) $((284 + 10)) || fail "the category's pictures did not appear"
sleep 0.5
first=$(list_now)

# Down a notch (X button 5): the second screen.
over_list 5 1
wait_for 10 list_is_not "$first" || fail "a notch down over the list did not move it"
sleep 0.3
second=$(list_now)
[ -n "$shots" ] && mkdir -p "$shots" && cp "$shot" "$shots/window_wheel_second_screen.png"
# Up a notch (button 4): the first screen again.
over_list 4 1
wait_for 10 list_is "$first" || fail "a notch up did not bring the first screen back"
# Five notches down: the last screen (30 names: three screens), no further.
over_list 5 5
wait_for 10 list_is_not "$first" || fail "five notches down did not move the list"
sleep 0.5
last=$(list_now)
[ "$last" != "$second" ] || fail "five notches down stopped on the second screen"
over_list 5 2
sleep 0.5
list_is "$last" || fail "the list moved past its last screen"
# Over the selection beside it the wheel moves nothing.
wheel_at 650 280 4 3
sleep 0.5
list_is "$last" || fail "a turn over the selection moved the list"
# Page Up with the pointer over the list: a screen back.
xdotool mousemove --window "$wid" 500 800 key Prior
wait_for 10 list_is "$second" || fail "Page Up over the list did not bring the second screen back"
xdotool mousemove --window "$wid" 500 800 key Next
wait_for 10 list_is "$last" || fail "Page Down over the list did not go on to the last screen"
echo "PASS"
