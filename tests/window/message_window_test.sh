#!/usr/bin/env bash
# The program's own message window on a virtual display, where the system's
# message box fails: a window named as the caption appears over the
# program's window, shows the caption bar, the text in the program's letters
# and an OK button; Enter answers it, and so does a click on OK; the text
# also went to standard error.
# Usage: message_window_test.sh MESSAGE_BOX_PROBE [SHOT_DIR]
set -euo pipefail
. "$(dirname "$0")/../support/display.sh"
probe=$1 shots=${2:-}
work=$(mktemp -d)
x_pid="" probe_pid=""
cleanup() {
  stop_processes "$probe_pid" "$x_pid"
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  echo "--- the probe said:"; cat "$work/out.log" "$work/err.log" 2>/dev/null || true
  exit 1
}

start_display 1024x768 "$work/x.log" || fail "Xvfb did not start"

text="Only one instance of this program is allowed to run at a time - Program already running!"
# One message: the window appears, is looked at, and is answered by `how`.
show_and_answer() {
  local how=$1 shot=${2:-}
  "$probe" "Message" "$text" >"$work/out.log" 2>"$work/err.log" &
  probe_pid=$!
  wait_window "Message" 30 "$probe_pid" || fail "$window_problem"
  local w h
  w=$(window_value Width)
  h=$(window_value Height)
  sleep 0.5
  grab "$work/box.png"
  # The caption bar is dark blue, the text area white with black letters,
  # and the window is no larger than a message needs.
  local bar text_ink
  bar=$(convert "$work/box.png" -format "%[fx:int(255*p{$((w / 2)),4}.b)] %[fx:int(255*p{$((w / 2)),4}.r)]" info:)
  read -r blue red <<<"$bar"
  [ "$blue" -gt $((red + 40)) ] || fail "no caption bar at the top of the message window ($bar)"
  text_ink=$(convert "$work/box.png" -crop "$((w - 32))x40+16+46" +repage -colorspace Gray \
    -format "%[fx:int(255*minima)] %[fx:int(255*maxima)]" info:)
  read -r darkest lightest <<<"$text_ink"
  [ "$darkest" -lt 40 ] && [ "$lightest" -gt 220 ] || fail "no black text on white below the caption ($text_ink)"
  [ "$w" -le 560 ] && [ "$h" -le 300 ] || fail "the message window is ${w} x ${h}"
  [ -n "$shot" ] && [ -n "$shots" ] && mkdir -p "$shots" && cp "$work/box.png" "$shots/$shot" &&
    import -window root "$shots/${shot%.png}_on_screen.png" 2>/dev/null
  grep -q "acknowledged" "$work/out.log" && fail "the message was taken as answered before any answer"
  case $how in
    enter) xdotool key --window "$wid" Return 2>/dev/null || xdotool key Return ;;
    click)
      # OK is centred at the bottom: 100 x 32, 16 pixels above the edge.
      xdotool mousemove --window "$wid" $((w / 2)) $((h - 16 - 16)) click 1 ;;
  esac
  wait_for 10 grep -q "acknowledged" "$work/out.log" || fail "answering with $how did not end the message"
  wait "$probe_pid" || fail "the probe ended with an error"
  probe_pid=""
  grep -qF "[Message] $text" "$work/err.log" || fail "standard error does not have the message"
  echo "answered with $how: window ${w} x ${h}"
}
show_and_answer click message_window_fallback.png
show_and_answer enter
echo "PASS"
