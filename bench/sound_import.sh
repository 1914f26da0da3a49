#!/usr/bin/env bash
# Converting a recording in `qstore import` beside sox converting it, side by
# side in one run.
#
# sox makes a 60-second 48 kHz stereo 24-bit WAV (two tones and a sweep).
# Three commands then take turns, ROUNDS times (default 9), so a busy machine
# weighs on all of them alike:
#   import  qstore import of the recording into a new store
#   store   qstore import of a 0.1-second 44.1 kHz mono recording into a new
#           store: the store's own load (formatting 128 MiB) and save
#   sox     sox converting the recording to 44.1 kHz, mono, 16 bits
# The stores lie in a memory file system where there is one (/dev/shm), so
# the save's flush costs nothing. Each run is timed as a whole process by
# GNU time (user + system CPU seconds, and wall seconds). The conversion's
# cost is the median of import less the median of store; the table gives
# the medians and the ratio conversion / sox.
# Usage: bench/sound_import.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
build=${1:-build}
rounds=${2:-9}
qstore="$build/tools/qstore/qstore"
[ -x "$qstore" ] || { echo "no $qstore: build first (bash scripts/build.sh $build)" >&2; exit 2; }
command -v sox >/dev/null || { echo "sox is missing (apt-get install sox)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "GNU time is missing (apt-get install time)" >&2; exit 2; }

work=$(mktemp -d)
stores=$work
[ -d /dev/shm ] && [ -w /dev/shm ] && stores=$(mktemp -d /dev/shm/qa_sound_import.XXXXXX)
cleanup() { rm -rf "$work" "$stores"; }
trap cleanup EXIT

sox -n -r 48000 -c 3 -b 24 "$work/recording.wav" synth 60 sine 440 sine 1250 sine 60:8000 \
  remix 1,3 2,3 gain -n -3
sox -n -r 44100 -c 1 -b 16 "$work/short.wav" synth 0.1 sine 440

# One timed run: appends "cpu wall" to the file named by $1.
timed() {
  local out=$1
  shift
  /usr/bin/time -f '%U %S %e' -o "$work/t" "$@" >/dev/null 2>"$work/err" ||
    { cat "$work/err" >&2; echo "failed: $*" >&2; exit 1; }
  awk '{ printf "%.3f %.3f\n", $1 + $2, $3 }' "$work/t" >>"$out"
}

: >"$work/import" ; : >"$work/store" ; : >"$work/sox"
for ((r = 0; r < rounds; r++)); do
  rm -f "$stores/a" "$stores/b" "$work/out.wav"
  timed "$work/import" "$qstore" --file "$stores/a" import "$work/recording.wav"
  timed "$work/store" "$qstore" --file "$stores/b" import "$work/short.wav"
  timed "$work/sox" sox "$work/recording.wav" -r 44100 -c 1 -b 16 "$work/out.wav"
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
col() { awk -v c="$2" '{ print $c }' "$work/$1" | median; }
printf '%-34s %10s %10s\n' "median of $rounds runs (seconds)" "cpu" "wall"
for t in import store sox; do printf '%-34s %10.3f %10.3f\n' "$t" "$(col $t 1)" "$(col $t 2)"; done
awk -v ic="$(col import 1)" -v sc="$(col store 1)" -v xc="$(col sox 1)" \
    -v iw="$(col import 2)" -v sw="$(col store 2)" -v xw="$(col sox 2)" 'BEGIN {
  printf "%-34s %10.3f %10.3f\n", "conversion (import - store)", ic - sc, iw - sw
  printf "%-34s %10.2f %10.2f\n", "ratio conversion / sox", (ic - sc) / xc, (iw - sw) / xw
}'
