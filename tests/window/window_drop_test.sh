#!/usr/bin/env bash
# Pictures dropped on the real window: a small X client (xdnd_drop) drops
# four files on the assistant's window as a file manager does (XDND): a
# 1920 x 1080 JPEG, a 300 x 300 PNG, a 480 x 180 BMP and a text file. The
# three pictures are stored with no preview (the store, saved at the end
# of the run, lists them) and the text file is not; the window's picture
# after the drop (with SHOT_DIR) shows the message naming it.
# Usage: window_drop_test.sh PATH_TO_ASSISTANT PATH_TO_XDND_DROP PATH_TO_QSTORE [SHOT_DIR]
set -euo pipefail
app=$1
dropper=$2
qstore=$3
shots=${4:-}
build=$(dirname "$app")
root=$(mktemp -d)
xlog=$(mktemp)
applog=$(mktemp)
cleanup() {
  [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "${x_pid:-}" ] && kill "$x_pid" 2>/dev/null || true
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

dfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$dfile" >"$xlog" 2>&1 &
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
export DISPLAY=$display

# No content server: the Main page's connection test is not started by a
# drop, and the run ends by itself after 20 s of ticks, saving its store.
"$app" --root "$root" --server 127.0.0.1:9 --server-local-port 0 --ticks 2000 \
  --screenshot "$root/frame.png" >"$applog" 2>&1 &
app_pid=$!
info=""
for _ in $(seq 300); do
  info=$(xwininfo -name "Quorvan Assistant" 2>/dev/null || true)
  [ -n "$info" ] && echo "$info" | grep -q "Map State: IsViewable" && break
  info=""
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$info" ] || { echo "FAIL: no window appeared; the assistant said:"; cat "$applog"; exit 1; }
wid=$(echo "$info" | awk '/Window id:/ { print $4; exit }')
# The store is loaded and the Main page drawn before the drop.
for _ in $(seq 100); do
  import -window "$wid" "$root/window.png"
  light=$(convert "$root/window.png" -colorspace gray -format "%[fx:mean > 0.5 ? 1 : 0]" info:)
  [ "$light" = 1 ] && break
  sleep 0.2
done

"$dropper" "$wid" "$root/c/Drop/Engine shed.jpg" "$root/c/Drop/Signal.png" "$root/c/Drop/Station.bmp" \
  "$root/c/Drop/notes.txt" || { echo "FAIL: the window did not take the drop"; exit 1; }
sleep 2
[ -n "$shots" ] && { mkdir -p "$shots"; import -window "$wid" "$shots/window_drop_message.png"; }

for _ in $(seq 300); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$app_pid" 2>/dev/null; then echo "FAIL: the run did not end"; exit 1; fi
wait "$app_pid" || { echo "FAIL: the assistant ended with an error:"; cat "$applog"; exit 1; }
app_pid=""
listing=$("$qstore" --file "$data/Quorvan Assistant Storage 400" ls)
echo "$listing" | grep Picture || true
for name in "Engine shed~" "Signal~" "Station~"; do
  echo "$listing" | grep -q "$name .*Picture" || { echo "FAIL: $name was not stored"; exit 1; }
done
if echo "$listing" | grep -q "notes~"; then echo "FAIL: the text file was stored"; exit 1; fi
echo "PASS"
