#!/usr/bin/env bash
# The real program in a real window on a virtual display, with the content
# server beside it, driven by plain back-to-back mouse clicks sent with
# xdotool: the server list of picture categories is opened, a category
# opened, a picture selected; the screen, read back as a PNG, shows the
# picture's name on the first selection line.
# Usage: window_selection_test.sh ASSISTANT CONTENT_SERVER CATALOGUE RESOURCES [SHOT.png]
set -euo pipefail
. "$(dirname "$0")/../support/display.sh"
app=$1 server=$2 catalogue=$3 rsc=$4 keep=${5:-}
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
  echo "--- the server said:"; tail -20 "$root/server.log" 2>/dev/null || true
  exit 1
}
# The content server on a free port.
"$server" --root "$catalogue" --listen 127.0.0.1:0 --port-file "$root/port" --max-idle 120 \
  >/dev/null 2>"$root/server.log" &
server_pid=$!
wait_for 30 test -s "$root/port" || fail "the content server did not start"
port=$(cat "$root/port")

# The shipped layouts in a fresh data folder.
data="$root/c/ProgramData/Tessaly Workshop/Quorvan Assistant"
mkdir -p "$data"
cp "$rsc"/*.rsc "$data/"

start_display 1024x768 "$root/x.log" || fail "Xvfb did not start"

# The simulator link on a port of its own, so no other test's is touched.
"$app" --root "$root" --server "127.0.0.1:$port" --server-local-port 0 \
  --sim-ports 0:9 --sim-host 127.0.0.1 --ticks 12000 >"$root/app.log" 2>&1 &
app_pid=$!
wait_window "Quorvan Assistant" 60 "$app_pid" || fail "$window_problem"
wx=$(window_value "Absolute upper-left X")
wy=$(window_value "Absolute upper-left Y")

shot="$root/screen.png"
# "R G B" of a pixel of the window's client area.
rgb() {
  convert "$shot" -format "%[fx:int(255*p{$(($1 + wx)),$(($2 + wy))}.r)] %[fx:int(255*p{$(($1 + wx)),$(($2 + wy))}.g)] %[fx:int(255*p{$(($1 + wx)),$(($2 + wy))}.b)]" info:
}
is_green() { grab "$shot" root; read -r r g b < <(rgb "$1" "$2"); [ "$g" -gt $((r + 40)) ]; }
is_amber() { grab "$shot" root; read -r r g b < <(rgb "$1" "$2"); [ "$r" -gt 150 ] && [ "$b" -lt 120 ] && [ "$r" -gt $((g + 20)) ]; }
# The darkest grey of a part of the window (0 black .. 255 white).
darkest() {
  convert "$shot" -crop "$3x$4+$(($1 + wx))+$(($2 + wy))" -colorspace Gray -format "%[fx:int(255*minima)]" info:
}
# A plain click, as a touchpad tap or a remote desktop sends it: the move,
# the press and the release back to back, all before the assistant's next
# tick. Each must reach the page.
click() {
  xdotool mousemove --window "$wid" "$1" "$2" click 1
}

# The connection test passes: the server indicator turns green.
wait_for 30 is_green $((512 + 18)) $((96 + 16)) || fail "the server indicator did not turn green"
grab "$shot" root
[ "$(darkest 520 214 200 21)" -gt 128 ] || fail "the selection line is not empty at the start"

# Server pictures: the categories come as rows whose buttons open them.
click $((30 + 45)) $((90 + 18))
wait_for 30 is_amber $((306 + 4)) $((284 + 10)) || fail "the picture categories did not appear"
# The first category: its pictures come as rows whose buttons select them.
click $((306 + 20)) $((284 + 10))
wait_for 30 is_green $((306 + 4)) $((284 + 10)) || fail "the category's pictures did not appear"
# The first picture goes to the first selection line.
click $((306 + 20)) $((284 + 10))
line_has_text() { grab "$shot" root; [ "$(darkest 520 214 200 21)" -lt 64 ]; }
wait_for 10 line_has_text || fail "the selection line shows no name"
# Nothing went to the second line.
[ "$(darkest 520 235 200 21)" -gt 128 ] || fail "more than one line was filled"
[ -n "$keep" ] && mkdir -p "$(dirname "$keep")" && cp "$shot" "$keep"
echo "PASS"
