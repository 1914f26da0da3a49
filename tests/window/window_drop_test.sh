#!/usr/bin/env bash
# Pictures dropped on the real window: a small X client (xdnd_drop) drops
# four files on the assistant's window as a file manager does (XDND): a
# 1920 x 1080 JPEG, a 300 x 300 PNG, a 480 x 180 BMP and a text file. The
# three pictures are stored with no preview (the store, saved at the end
# of the run, lists them) and the text file is not; the window's picture
# after the drop (with SHOT_DIR) shows the message naming it.
# Usage: window_drop_test.sh PATH_TO_ASSISTANT PATH_TO_XDND_DROP PATH_TO_QSTORE [SHOT_DIR]
set -euo pipefail
. "$(dirname "$0")/../support/display.sh"
app=$1
dropper=$2
qstore=$3
shots=${4:-}
build=$(dirname "$app")
root=$(mktemp -d)
xlog=$(mktemp)
applog=$(mktemp)
x_pid="" app_pid=""
cleanup() {
  stop_processes "$app_pid" "$x_pid"
  rm -rf "$root" "$xlog" "$applog"
}
trap cleanup EXIT

data="$root/c/ProgramData/Tessaly Workshop/Quorvan Assistant"
mkdir -p "$data" "$root/c/Drop"
cp "$build"/resources/rsc/*.rsc "$data/"
convert -size 1920x1080 gradient:'#3060a0'-'#e0c080' -quality 90 "$root/c/Drop/Engine shed.jpg"
convert -size 300x300 radial-gradient:'#ffffff'-'#208040' "$root/c/Drop/Signal.png"
convert -size 480x180 gradient:red-blue -type TrueColor BMP3:"$root/c/Drop/Station.bmp"
echo "not a picture" >"$root/c/Drop/notes.txt"

start_display 1024x768 "$xlog" || { echo "FAIL: Xvfb did not start"; cat "$xlog"; exit 1; }

# No content server: the Main page's connection test is not started by a
# drop, and the run ends by itself after 20 s of ticks, saving its store.
"$app" --root "$root" --server 127.0.0.1:9 --server-local-port 0 --ticks 2000 \
  --screenshot "$root/frame.png" >"$applog" 2>&1 &
app_pid=$!
wait_window "Quorvan Assistant" 30 "$app_pid" || { echo "FAIL: $window_problem; the assistant said:"; cat "$applog"; exit 1; }
# The store is loaded and the Main page drawn before the drop.
drawn() {
  grab "$root/window.png" &&
    [ "$(convert "$root/window.png" -colorspace gray -format "%[fx:mean > 0.5 ? 1 : 0]" info:)" = 1 ]
}
wait_for 30 drawn || true

"$dropper" "$wid" "$root/c/Drop/Engine shed.jpg" "$root/c/Drop/Signal.png" "$root/c/Drop/Station.bmp" \
  "$root/c/Drop/notes.txt" || { echo "FAIL: the window did not take the drop"; exit 1; }
sleep 2
[ -n "$shots" ] && { mkdir -p "$shots"; grab "$shots/window_drop_message.png"; }

ended() { ! kill -0 "$app_pid" 2>/dev/null; }
wait_for 30 ended || { echo "FAIL: the run did not end"; exit 1; }
wait "$app_pid" || { echo "FAIL: the assistant ended with an error:"; cat "$applog"; exit 1; }
app_pid=""
listing=$("$qstore" --file "$data/Quorvan Assistant Storage 400" ls)
echo "$listing" | grep Picture || true
for name in "Engine shed~" "Signal~" "Station~"; do
  echo "$listing" | grep -q "$name .*Picture" || { echo "FAIL: $name was not stored"; exit 1; }
done
if echo "$listing" | grep -q "notes~"; then echo "FAIL: the text file was stored"; exit 1; fi
echo "PASS"
