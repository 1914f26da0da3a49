#!/usr/bin/env bash
# The real program in a real window on a virtual display, with the content
# server beside it, driven by plain back-to-back mouse clicks sent with
# xdotool: the server list of picture categories is opened, a category
# opened, a picture selected; the screen, read back as a PNG, shows the
# picture's name on the first selection line.
# Usage: window_selection_test.sh ASSISTANT CONTENT_SERVER CATALOGUE RESOURCES [SHOT.png]
set -euo pipefail
app=$1 server=$2 catalogue=$3 rsc=$4 keep=${5:-}
root=$(mktemp -d)
server_pid="" x_pid="" app_pid=""
cleanup() {
  for p in "$app_pid" "$server_pid" "$x_pid"; do
    [ -n "$p" ] && kill "$p" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  rm -rf "$root"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  echo "--- the assistant said:"; cat "$root/app.log" 2>/dev/null || true
  echo "--- the server said:"; tail -20 "$root/server.log" 2>/dev/null || true
  exit 1
}
# Polls a condition every 0.1 s for at most $1 seconds.
wait_for() {
  local limit=$1; shift
  for _ in $(seq $((limit * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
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

# Xvfb picks a free display number itself and writes it to fd 3: tests of
# several checkouts may start displays at the same time.
# -noreset: the server does not start over each time its last client (a
# probe of ours) leaves, which would refuse the assistant for a moment.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$root/display" >"$root/x.log" 2>&1 &
x_pid=$!
display_up() {
  local n
  n=$(head -n1 "$root/display" 2>/dev/null || true)
  [ -n "$n" ] && xwininfo -display ":$n" -root >/dev/null 2>&1 && display=":$n"
}
wait_for 30 display_up || fail "Xvfb did not start"
export DISPLAY=$display

# The simulator link on a port of its own, so no other test's is touched.
DISPLAY=$display "$app" --root "$root" --server "127.0.0.1:$port" --server-local-port 0 \
  --sim-ports 0:9 --sim-host 127.0.0.1 --ticks 12000 >"$root/app.log" 2>&1 &
app_pid=$!
mapped() {
  kill -0 "$app_pid" 2>/dev/null || fail "the assistant ended before its window appeared"
  xwininfo -name "Quorvan Assistant" 2>/dev/null | grep -q "Map State: IsViewable"
}
wait_for 60 mapped || fail "no window named 'Quorvan Assistant' appeared"
wid=$(xdotool search --name "^Quorvan Assistant$" | head -1)
info=$(xwininfo -id "$wid")
wx=$(echo "$info" | awk -F: '/Absolute upper-left X/ { gsub(/ /, "", $2); print $2 }')
wy=$(echo "$info" | awk -F: '/Absolute upper-left Y/ { gsub(/ /, "", $2); print $2 }')

shot="$root/screen.png"
grab() { import -window root "$shot" 2>/dev/null; }
# "R G B" of a pixel of the window's client area.
rgb() {
  convert "$shot" -format "%[fx:int(255*p{$(($1 + wx)),$(($2 + wy))}.r)] %[fx:int(255*p{$(($1 + wx)),$(($2 + wy))}.g)] %[fx:int(255*p{$(($1 + wx)),$(($2 + wy))}.b)]" info:
}
is_green() { grab; read -r r g b < <(rgb "$1" "$2"); [ "$g" -gt $((r + 40)) ]; }
is_amber() { grab; read -r r g b < <(rgb "$1" "$2"); [ "$r" -gt 150 ] && [ "$b" -lt 120 ] && [ "$r" -gt $((g + 20)) ]; }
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
grab
[ "$(darkest 520 214 200 21)" -gt 128 ] || fail "the selection line is not empty at the start"

# Server pictures: the categories come as rows whose buttons open them.
click $((30 + 45)) $((90 + 18))
wait_for 30 is_amber $((306 + 4)) $((284 + 10)) || fail "the picture categories did not appear"
# The first category: its pictures come as rows whose buttons select them.
click $((306 + 20)) $((284 + 10))
wait_for 30 is_green $((306 + 4)) $((284 + 10)) || fail "the category's pictures did not appear"
# The first picture goes to the first selection line.
click $((306 + 20)) $((284 + 10))
line_has_text() { grab; [ "$(darkest 520 214 200 21)" -lt 64 ]; }
wait_for 10 line_has_text || fail "the selection line shows no name"
# Nothing went to the second line.
[ "$(darkest 520 235 200 21)" -gt 128 ] || fail "more than one line was filled"
[ -n "$keep" ] && mkdir -p "$(dirname "$keep")" && cp "$shot" "$keep"
echo "PASS"
