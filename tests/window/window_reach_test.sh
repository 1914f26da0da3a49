#!/usr/bin/env bash
# The window stays within reach on small and odd screens (virtual displays
# of the sizes below): a scale asked for that does not fit is lowered to the
# largest that does, with a line on standard error saying so; a window larger
# than the desktop keeps its top-left corner, and so its title bar, on the
# desktop; a scale that fits is kept and said nothing about.
# Usage: window_reach_test.sh ASSISTANT RESOURCES [SHOT_DIR]
set -euo pipefail
app=$1 rsc=$2 shots=${3:-}
work=$(mktemp -d)
x_pid="" app_pid=""
cleanup() {
  for p in "$app_pid" "$x_pid"; do
    [ -n "$p" ] && kill "$p" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
failed=0
wait_for() {
  local limit=$1; shift
  for _ in $(seq $((limit * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# One case: screen size, the environment and options of the run, then the
# client area and its top-left corner expected, and whether standard error
# says the scale was lowered ("lowered N" for the scale used, or "quiet").
run_case() {
  local screen=$1 env=$2 options=$3 want_size=$4 want_at=$5 note=$6 shot=${7:-}
  local root="$work/root-$RANDOM" display=""
  mkdir -p "$root/c/ProgramData/Tessaly Workshop/Quorvan Assistant"
  cp "$rsc"/*.rsc "$root/c/ProgramData/Tessaly Workshop/Quorvan Assistant/"
  Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset 3>"$root/display" >"$root/x.log" 2>&1 &
  x_pid=$!
  display_up() {
    local n
    n=$(head -n1 "$root/display" 2>/dev/null || true)
    [ -n "$n" ] && xwininfo -display ":$n" -root >/dev/null 2>&1 && display=":$n"
  }
  wait_for 30 display_up || { echo "FAIL [$screen $env $options]: Xvfb did not start"; failed=1; return; }
  # shellcheck disable=SC2086
  env DISPLAY="$display" $env "$app" --root "$root" --server 127.0.0.1:9 --server-local-port 0 --sim-ports 0:9 \
    --sim-host 127.0.0.1 --ticks 1500 $options >"$root/out.log" 2>"$root/err.log" &
  app_pid=$!
  local info=""
  for _ in $(seq 300); do
    info=$(xwininfo -display "$display" -name "Quorvan Assistant" 2>/dev/null || true)
    [ -n "$info" ] && echo "$info" | grep -q "Map State: IsViewable" && break
    info=""
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  local label="[$screen ${env:-no environment} ${options:-no options}]"
  if [ -z "$info" ]; then
    echo "FAIL $label: no window appeared; the assistant said:"
    cat "$root/err.log"
    failed=1
  else
    get() { echo "$info" | awk -F: -v k="$1" '$1 ~ k { gsub(/ /, "", $2); print $2 }'; }
    local size="$(get Width) x $(get Height)" at="$(get "Absolute upper-left X"), $(get "Absolute upper-left Y")"
    local said
    said=$(grep "does not fit the desktop" "$root/err.log" || true)
    echo "$label window $size at $at; standard error: ${said:-nothing about the scale}"
    [ "$size" = "$want_size" ] || { echo "FAIL $label: the client area is $size, not $want_size"; failed=1; }
    [ "$at" = "$want_at" ] || { echo "FAIL $label: the window is at $at, not $want_at"; failed=1; }
    case $note in
      quiet) [ -z "$said" ] || { echo "FAIL $label: standard error speaks of a lowered scale"; failed=1; } ;;
      lowered*)
        echo "$said" | grep -q "scale ${note#lowered } is used instead" ||
          { echo "FAIL $label: standard error does not say scale ${note#lowered } is used"; failed=1; } ;;
    esac
    if [ -n "$shots" ] && [ -n "$shot" ]; then
      # The desktop as the user sees it, the standard-error line below it.
      sleep 2
      mkdir -p "$shots"
      import -display "$display" -window root "$root/screen.png" 2>/dev/null
      convert "$root/screen.png" -resize '1280x1280>' -background '#202020' -fill white -font DejaVu-Sans-Mono \
        -pointsize 14 label:"\$ $env quorvan-assistant $options
${said:-(nothing on standard error)}" -gravity west -append "$shots/$shot"
    fi
  fi
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
  kill "$x_pid" 2>/dev/null || true
  wait "$x_pid" 2>/dev/null || true
  x_pid=""
}

run_case 2560x1440 "" "--scale 3" "1600 x 1200" "480, 120" "lowered 2" window_scale_lowered_2560x1440.png
run_case 1280x1024 "QUORVAN_SCALE=2" "" "800 x 600" "240, 212" "lowered 1" window_scale_lowered_1280x1024.png
run_case 640x480 "" "" "800 x 600" "0, 0" quiet window_640x480.png
run_case 640x480 "" "--scale 1" "800 x 600" "0, 0" quiet
run_case 640x480 "" "--scale 4" "800 x 600" "0, 0" "lowered 1"
run_case 2048x1536 "" "--scale 2" "1600 x 1200" "224, 168" quiet
[ $failed -eq 0 ] && echo "PASS" || exit 1
