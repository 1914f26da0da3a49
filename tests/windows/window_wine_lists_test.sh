#!/usr/bin/env bash
# The Windows window's lists, scale and messages under Wine on a virtual
# display of 1024 x 768:
#  - the program's own message window, where MessageBox fails: it appears
#    named as its caption, shows the text, and Enter answers it;
#  - --scale 2 does not fit: the window opens at scale 1 (800 x 600), and
#    standard error says so;
#  - a server list of 30 pictures on the Main page moves a screen a notch of
#    the wheel turned over it (WM_MOUSEWHEEL), and Page Up (VK_PRIOR) with
#    the pointer over it brings it back.
# Usage: window_wine_lists_test.sh ASSISTANT.exe MESSAGE_BOX_PROBE.exe CONTENT_SERVER QSTORE RESOURCES [SHOT_DIR]
# Wine's prefix and debug settings come from the caller's environment.
set -euo pipefail
. "$(dirname "$0")/../support/display.sh"
app=$1 probe=$2 server=$3 qstore=$4 rsc=$5 shots=${6:-}
root=$(mktemp -d)
server_pid="" x_pid="" app_pid="" probe_pid=""
cleanup() {
  stop_processes "$probe_pid" "$app_pid" "$server_pid" "$x_pid"
  rm -rf "$root"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  echo "--- the programs said:"; cat "$root/probe.log" "$root/app.log" 2>/dev/null || true
  exit 1
}
start_display 1024x768 "$root/x.log" || fail "Xvfb did not start"

# The program's own message window.
text="Error - Storage full! Delete some files and try again."
wine "$probe" "Message" "$text" >"$root/probe.log" 2>&1 &
probe_pid=$!
wait_window "Message" 120 "$probe_pid" || fail "$window_problem"
box=$wid
sleep 1
grab "$root/box.png" "$box"
bw=$(identify -format %w "$root/box.png")
ink=$(convert "$root/box.png" -crop "$((bw - 32))x30+16+46" +repage -colorspace Gray -format "%[fx:int(255*minima)]" info:)
[ "$ink" -lt 40 ] || fail "the message window shows no text (darkest $ink)"
# The program's own window, not the system's box: its dark blue caption bar.
read -r blue red <<<"$(convert "$root/box.png" -format "%[fx:int(255*p{$((bw / 2)),4}.b)] %[fx:int(255*p{$((bw / 2)),4}.r)]" info:)"
[ "$blue" -gt $((red + 40)) ] || fail "the message window is not the program's own (no caption bar drawn)"
[ -n "$shots" ] && mkdir -p "$shots" && cp "$root/box.png" "$shots/message_window_wine.png"
grep -q acknowledged "$root/probe.log" && fail "the message was answered before anyone answered it"
xdotool key --window "$box" Return 2>/dev/null || true
wait_for 20 grep -q acknowledged "$root/probe.log" || { xdotool mousemove --window "$box" 5 5 key Return; \
  wait_for 20 grep -q acknowledged "$root/probe.log"; } || fail "Enter did not answer the message window"
wait "$probe_pid" || fail "the probe ended with an error"
probe_pid=""
echo "own message window: shown and answered"

# A catalogue of one picture category of 30 pictures.
mkdir -p "$root/cat/Pictures/Many"
printf '\001\000\001\000\377\377' >"$root/pixel"
for i in $(seq 10 39); do
  "$qstore" rsc --name "Picture $i" --category Picture --version 1.00 "$root/pixel" \
    "$root/cat/Pictures/Many/Picture $i.rsc" >/dev/null
done
"$server" --root "$root/cat" --listen 127.0.0.1:0 --port-file "$root/port" --max-idle 300 \
  >/dev/null 2>"$root/server.log" &
server_pid=$!
wait_for 30 test -s "$root/port" || fail "the content server did not start"
data="$root/c/ProgramData/Tessaly Workshop/Quorvan Assistant"
mkdir -p "$data"
cp "$rsc"/*.rsc "$data/"
winroot="Z:${root//\//\\}"
wine "$app" --root "$winroot" --server "127.0.0.1:$(cat "$root/port")" --server-local-port 0 \
  --sim-ports 0:9 --sim-host 127.0.0.1 --scale 2 --ticks 30000 >"$root/app.log" 2>&1 &
app_pid=$!
wait_window "Quorvan Assistant" 120 "$app_pid" || fail "$window_problem"
wx=$(window_value "Absolute upper-left X") wy=$(window_value "Absolute upper-left Y")
[ "$(window_value Width) x $(window_value Height)" = "800 x 600" ] ||
  fail "the client area is $(window_value Width) x $(window_value Height), not 800 x 600"
[ "$wx" -ge 0 ] && [ "$wy" -ge 0 ] || fail "the window's corner is off the desktop ($wx, $wy)"
grep -q "scale 1 is used instead" "$root/app.log" || fail "standard error does not say the scale was lowered"
echo "scale: $(grep "does not fit" "$root/app.log")"

shot="$root/screen.png"
rgb() {
  convert "$shot" -format "%[fx:int(255*p{$(($1 + wx)),$(($2 + wy))}.r)] %[fx:int(255*p{$(($1 + wx)),$(($2 + wy))}.g)] %[fx:int(255*p{$(($1 + wx)),$(($2 + wy))}.b)]" info:
}
is_green() { grab "$shot" root; read -r r g b < <(rgb "$1" "$2"); [ "$g" -gt $((r + 40)) ]; }
is_amber() { grab "$shot" root; read -r r g b < <(rgb "$1" "$2"); [ "$r" -gt 150 ] && [ "$b" -lt 120 ] && [ "$r" -gt $((g + 20)) ]; }
click() {
  xdotool mousemove --window "$wid" "$1" "$2"
  sleep 0.1
  xdotool mousedown 1
  sleep 0.15
  xdotool mouseup 1
  sleep 0.1
}
list_now() { grab "$shot" root; convert "$shot" -crop "488x270+$((20 + wx))+$((276 + wy))" +repage -depth 8 rgb:- | md5sum | cut -d' ' -f1; }
list_is() { [ "$(list_now)" = "$1" ]; }
list_is_not() { [ "$(list_now)" != "$1" ]; }

wait_for 60 is_green $((512 + 18)) $((96 + 16)) || fail "the server indicator did not turn green"
click $((30 + 45)) $((90 + 18))
wait_for 30 is_amber $((306 + 4)) $((284 + 10)) || fail "the picture categories did not appear"
click $((306 + 20)) $((284 + 10))
wait_for 30 is_green $((306 + 4)) $((284 + 10)) || fail "the category's pictures did not appear"
sleep 1
first=$(list_now)
xdotool mousemove --window "$wid" 250 400 click 5
wait_for 20 list_is_not "$first" || fail "a notch of the wheel over the list did not move it"
[ -n "$shots" ] && cp "$shot" "$shots/window_wine_wheel.png"
xdotool mousemove --window "$wid" 250 400 key Prior
wait_for 20 list_is "$first" || fail "Page Up over the list did not bring the first screen back"
echo "wheel and Page Up: the list moved and came back"
echo "PASS"
