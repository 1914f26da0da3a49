#!/usr/bin/env bash
# The Windows program's real window under Wine on a virtual display: the
# screen, read back, shows the Main page exactly as the frame holds it (the
# frame written by --screenshot when the window is closed), and a click sent
# with xdotool opens the server's list of picture categories (served by the
# Linux content server over 127.0.0.1).
# Usage: window_wine_test.sh ASSISTANT.exe CONTENT_SERVER CATALOGUE RESOURCES [SHOT.png]
# Wine's prefix and debug settings come from the caller's environment.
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
  exit 1
}
"$server" --root "$catalogue" --listen 127.0.0.1:0 --port-file "$root/port" --max-idle 300 \
  >/dev/null 2>"$root/server.log" &
server_pid=$!
wait_for 30 test -s "$root/port" || fail "the content server did not start"
port=$(cat "$root/port")

data="$root/c/ProgramData/Tessaly Workshop/Quorvan Assistant"
mkdir -p "$data"
cp "$rsc"/*.rsc "$data/"

start_display 1024x768 "$root/x.log" || fail "Xvfb did not start"

# Paths as Wine sees them: the Linux root is drive Z:.
winroot="Z:${root//\//\\}"
wine "$app" --root "$winroot" --server "127.0.0.1:$port" --server-local-port 0 \
  --sim-ports 0:9 --sim-host 127.0.0.1 --scale 1 --ticks 30000 --screenshot "$winroot\\frame.png" \
  >"$root/app.log" 2>&1 &
app_pid=$!
wait_window "Quorvan Assistant" 120 "$app_pid" || fail "$window_problem"
wx=$(window_value "Absolute upper-left X")
wy=$(window_value "Absolute upper-left Y")
ww=$(window_value Width)
wh=$(window_value Height)
[ "$ww" = 800 ] && [ "$wh" = 600 ] || fail "the client area is ${ww}x${wh}, not 800x600"
# Centred on the 1024 x 768 screen (the caption above the client area).
[ $((wx * 2 + 800)) -eq 1024 ] || fail "the window is not centred across (x $wx)"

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

# The connection test passes over Winsock: the server indicator turns green.
wait_for 60 is_green $((512 + 18)) $((96 + 16)) || fail "the server indicator did not turn green"
# Server pictures: the categories come as rows with amber buttons.
click $((30 + 45)) $((90 + 18))
wait_for 30 is_amber $((306 + 4)) $((284 + 10)) || fail "the picture categories did not appear"
sleep 1
grab "$shot" root
convert "$shot" -crop "800x600+$wx+$wy" +repage "$root/client.png"

# Alt+F4 closes the window; the program ends and writes its frame.
xdotool key --window "$wid" alt+F4 2>/dev/null
wait_for 60 test -s "$root/frame.png" || fail "the program wrote no frame after its window was closed"
wait "$app_pid" || fail "the assistant ended with an error"
app_pid=""
diff_pixels=$(compare -metric AE "$root/client.png" "$root/frame.png" null: 2>&1 || true)
[ -n "$keep" ] && mkdir -p "$(dirname "$keep")" && cp "$root/client.png" "$keep"
[ "$diff_pixels" = 0 ] || fail "the window shows $diff_pixels pixels other than the frame"
echo "PASS"
