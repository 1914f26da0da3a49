#!/usr/bin/env bash
# The window stays within reach on small and odd screens (virtual displays
# of the sizes below): a scale asked for that does not fit is lowered to the
# largest that does, with a line on standard error saying so; a window larger
# than the desktop keeps its top-left corner, and so its title bar, on the
# desktop; a scale that fits is kept and said nothing about.
# Usage: window_reach_test.sh ASSISTANT RESOURCES [SHOT_DIR]
set -euo pipefail
. "$(dirname "$0")/../support/display.sh"
app=$1 rsc=$2 shots=${3:-}
work=$(mktemp -d)
x_pid="" app_pid=""
cleanup() {
  stop_processes "$app_pid" "$x_pid"
  rm -rf "$work"
}
trap cleanup EXIT
failed=0

# One case: screen size, the environment and options of the run, then the
# client area and its top-left corner expected, and whether standard error
# says the scale was lowered ("lowered N" for the scale used, or "quiet").
run_case() {
  local screen=$1 env=$2 options=$3 want_size=$4 want_at=$5 note=$6 shot=${7:-}
  local root="$work/root-$RANDOM"
  mkdir -p "$root/c/ProgramData/Tessaly Workshop/Quorvan Assistant"
  cp "$rsc"/*.rsc "$root/c/ProgramData/Tessaly Workshop/Quorvan Assistant/"
  start_display "$screen" "$root/x.log" || { echo "FAIL [$screen $env $options]: Xvfb did not start"; failed=1; return; }
  # shellcheck disable=SC2086
  env $env "$app" --root "$root" --server 127.0.0.1:9 --server-local-port 0 --sim-ports 0:9 \
    --sim-host 127.0.0.1 --ticks 1500 $options >"$root/out.log" 2>"$root/err.log" &
  app_pid=$!
  local label="[$screen ${env:-no environment} ${options:-no options}]"
  if ! wait_window "Quorvan Assistant" 30 "$app_pid"; then
    echo "FAIL $label: $window_problem; the assistant said:"
    cat "$root/err.log"
    failed=1
  else
    local size="$(window_value Width) x $(window_value Height)"
    local at="$(window_value "Absolute upper-left X"), $(window_value "Absolute upper-left Y")"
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
      grab "$root/screen.png" root
      convert "$root/screen.png" -resize '1280x1280>' -background '#202020' -fill white -font DejaVu-Sans-Mono \
        -pointsize 14 label:"\$ $env quorvan-assistant $options
${said:-(nothing on standard error)}" -gravity west -append "$shots/$shot"
    fi
  fi
  stop_processes "$app_pid" "$x_pid"
  app_pid="" x_pid=""
}

run_case 2560x1440 "" "--scale 3" "1600 x 1200" "480, 120" "lowered 2" window_scale_lowered_2560x1440.png
run_case 1280x1024 "QUORVAN_SCALE=2" "" "800 x 600" "240, 212" "lowered 1" window_scale_lowered_1280x1024.png
run_case 640x480 "" "" "800 x 600" "0, 0" quiet window_640x480.png
run_case 640x480 "" "--scale 1" "800 x 600" "0, 0" quiet
run_case 640x480 "" "--scale 4" "800 x 600" "0, 0" "lowered 1"
run_case 2048x1536 "" "--scale 2" "1600 x 1200" "224, 168" quiet
[ $failed -eq 0 ] && echo "PASS" || exit 1
