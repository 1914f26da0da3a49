#!/usr/bin/env bash
# Turning a 4000 x 3000 JPEG photo into a stored picture, side by side with
# ImageMagick making the same framed 480 x 180 BMP, in one run:
#   A  qstore import PHOTO.jpg        (load the store, convert, store, save)
#   B  qstore put PICTURE.rsc         (load the store, store a picture file of
#                                      the same size, save: A without converting)
#   C  convert PHOTO.jpg -resize 480x180^ -gravity center -extent 480x180 BMP3:OUT
# The conversion is A - B (medians); its ratio to C is printed. The storage
# file lies in /dev/shm (when there is one), so saving it costs no disk flush.
# Each command's wall time and peak memory come from /usr/bin/time.
#
# Then the assistant's own peak memory (VmHWM) with its real window on a
# virtual display (Xvfb), after start-up and after a file was dropped on it
# (tests/window/xdnd_drop): the 480 x 180 BMP (what it always took) and the
# 4000 x 3000 JPEG. With OLD_BUILD_DIR, that build's assistant drops the BMP
# too (the program before it took other pictures).
# Usage: bench/picture_import.sh [BUILD_DIR] [ROUNDS] [OLD_BUILD_DIR]
set -euo pipefail
build=${1:-build}
rounds=${2:-7}
old_build=${3:-}
qstore="$build/tools/qstore/qstore"
app="$build/quorvan-assistant"
dropper="$build/tests/window/xdnd_drop"
[ -x "$qstore" ] || { echo "no $qstore: build first (bash scripts/build.sh $build)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (apt-get install time)" >&2; exit 2; }
base=/dev/shm
[ -d "$base" ] && [ -w "$base" ] || base=${TMPDIR:-/tmp}
work=$(mktemp -d "$base/qa_picture_bench.XXXXXX")
cleanup() {
  [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "${x_pid:-}" ] && kill "$x_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The photo: a smooth scene with fine detail, about what a camera gives.
convert -size 1000x750 -seed 7 plasma:fractal -blur 0x1 -resize 4000x3000! -attenuate 0.3 +noise Gaussian \
  -quality 90 "$work/photo.jpg"
convert -size 480x180 gradient:red-blue -type TrueColor BMP3:"$work/Station.bmp"
echo "photo: $(identify -format '%w x %h, ' "$work/photo.jpg")$(stat -c %s "$work/photo.jpg") bytes"

# An empty store, and the picture file B stores in place of the conversion.
"$qstore" --file "$work/empty.store" import "$work/Station.bmp" >/dev/null
"$qstore" --file "$work/empty.store" get "Station~" "$work/picture.rsc"
"$qstore" --file "$work/empty.store" rm "Station~"

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
timed() {  # label, command...: appends "seconds kilobytes" to $work/label
  local label=$1
  shift
  /usr/bin/time -f "%e %M" -o "$work/t" "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  cat "$work/t" >>"$work/$label"
}
for _ in $(seq "$rounds"); do
  cp "$work/empty.store" "$work/a.store"
  timed A "$qstore" --file "$work/a.store" import "$work/photo.jpg"
  cp "$work/empty.store" "$work/b.store"
  timed B "$qstore" --file "$work/b.store" put "$work/picture.rsc"
  timed C convert "$work/photo.jpg" -resize '480x180^' -gravity center -extent 480x180 -type TrueColor \
    BMP3:"$work/out.bmp"
done
a=$(cut -d' ' -f1 "$work/A" | median)
b=$(cut -d' ' -f1 "$work/B" | median)
c=$(cut -d' ' -f1 "$work/C" | median)
am=$(cut -d' ' -f2 "$work/A" | median)
bm=$(cut -d' ' -f2 "$work/B" | median)
cm=$(cut -d' ' -f2 "$work/C" | median)
echo "medians of $rounds rounds (wall seconds, peak KiB):"
printf '  A qstore import photo.jpg   %6.3f s  %7d KiB\n' "$a" "$am"
printf '  B qstore put picture.rsc    %6.3f s  %7d KiB\n' "$b" "$bm"
printf '  C convert ... BMP3:out.bmp  %6.3f s  %7d KiB\n' "$c" "$cm"
awk -v a="$a" -v b="$b" -v c="$c" -v am="$am" -v bm="$bm" 'BEGIN {
  printf "conversion (A - B): %.3f s; against convert (C): ratio %.2f\n", a - b, (a - b) / c
  printf "memory the conversion adds to qstore (A - B): %.1f MiB\n", (am - bm) / 1024 }'

# The assistant's peak memory with a file dropped on its window.
if [ ! -x "$dropper" ] || ! command -v Xvfb >/dev/null; then
  echo "(no $dropper or no Xvfb: the assistant's memory is not measured)"
  exit 0
fi
dfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$dfile" >/dev/null 2>&1 &
x_pid=$!
for _ in $(seq 300); do
  n=$(head -n1 "$dfile" 2>/dev/null || true)
  [ -n "$n" ] && xwininfo -display ":$n" -root >/dev/null 2>&1 && break
  sleep 0.1
done
rm -f "$dfile"
export DISPLAY=":$n"
hwm() { awk '/VmHWM/ { print $2 }' "/proc/$1/status"; }
drop_run() {  # assistant, file: prints "after-start-up-KiB after-drop-KiB"
  local program=$1 file=$2 root
  root=$(mktemp -d "$work/root.XXXXXX")
  mkdir -p "$root/c/ProgramData/Tessaly Workshop/Quorvan Assistant" "$root/c/In"
  cp "$(dirname "$program")"/resources/rsc/*.rsc "$root/c/ProgramData/Tessaly Workshop/Quorvan Assistant/"
  cp "$file" "$root/c/In/"
  "$program" --root "$root" --server 127.0.0.1:9 --server-local-port 0 --ticks 1000 >/dev/null 2>&1 &
  app_pid=$!
  local wid=""
  for _ in $(seq 300); do
    wid=$(xwininfo -name "Quorvan Assistant" 2>/dev/null | awk '/Window id:/ { print $4; exit }')
    [ -n "$wid" ] && break
    sleep 0.1
  done
  sleep 3  # start-up: the store loaded, the resource files imported
  local before
  before=$(hwm "$app_pid")
  "$dropper" "$wid" "$root/c/In/$(basename "$file")" >/dev/null
  sleep 3
  echo "$before $(hwm "$app_pid")"
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}
echo "the assistant's peak memory (VmHWM, KiB): after start-up, after the drop"
if [ -n "$old_build" ]; then
  echo "  before (old build), 480 x 180 BMP:   $(drop_run "$old_build/quorvan-assistant" "$work/Station.bmp")"
fi
echo "  this build, 480 x 180 BMP:           $(drop_run "$app" "$work/Station.bmp")"
echo "  this build, 4000 x 3000 JPEG:        $(drop_run "$app" "$work/photo.jpg")"
