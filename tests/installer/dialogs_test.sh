#!/usr/bin/env bash
# The finisher's and the uninstaller's real windows on a virtual X display,
# driven with xdotool like a person: the wait window, the final message and
# its OK key; the uninstaller's question with Escape, Enter, the About box
# from the window menu, and Continue with the mouse. Screenshots of each
# window go to the given folder.
# Usage: dialogs_test.sh BUILD_DIR SCREENSHOT_DIR
set -euo pipefail
. "$(dirname "$0")/../support/display.sh"
build=$1
shots=$2
mkdir -p "$shots"
root=$(mktemp -d)
xlog=$(mktemp)
applog=$(mktemp)
x_pid="" app_pid=""
cleanup() {
  stop_processes "$app_pid" "$x_pid"
  rm -rf "$root" "$xlog" "$applog"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  echo "--- the program said:"
  cat "$applog"
  exit 1
}

start_display 1024x768 "$xlog" || { echo "FAIL: Xvfb did not start"; cat "$xlog"; exit 1; }
echo "virtual display $display"
unset WAYLAND_DISPLAY
export QUORVAN_ROOT=$root

# Waits (up to 30 s on a busy machine) for a visible window: by name
# (--name TEXT) or by class (--class TEXT); prints its id.
visible_window() {
  for _ in $(seq 300); do
    for id in $(xdotool search --onlyvisible "$1" "^$2\$" 2>/dev/null); do
      echo "$id"
      return 0
    done
    [ -n "${app_pid:-}" ] && ! kill -0 "$app_pid" 2>/dev/null && return 1
    sleep 0.1
  done
  return 1
}
wait_gone() {
  for _ in $(seq 300); do
    xdotool search --onlyvisible "$1" "^$2\$" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}
# Waits for the program to end; its exit code in $rc.
wait_exit() {
  rc=0
  for _ in $(seq 300); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  wait "$app_pid" || rc=$?
  app_pid=""
}
geometry() { xdotool getwindowgeometry --shell "$1"; }
shot() { grab "$shots/$2.png" "$1"; echo "screenshot: $shots/$2.png"; }

setup="$root/c/Setup"
cmake --install "$build" --prefix "$setup" >/dev/null
program="$root/c/Program Files/Tessaly Workshop/Quorvan Assistant"
data="$root/c/ProgramData/Tessaly Workshop/Quorvan Assistant"

# --- the finisher: a centred pop-up without caption, then the message.
(cd "$setup" && exec ./quorvan-finish-install) >"$applog" 2>&1 &
app_pid=$!
wait_id=$(visible_window --class quorvan-finish-install) || fail "no wait window appeared"
eval "$(geometry "$wait_id")"
echo "wait window: ${WIDTH} x ${HEIGHT} at ${X}, ${Y}"
[ "$WIDTH" -gt $((HEIGHT * 4)) ] || fail "the wait window is not a wide strip: ${WIDTH} x ${HEIGHT}"
[ $(((1024 - WIDTH) / 2 - X)) -le 1 ] && [ $((X - (1024 - WIDTH) / 2)) -le 1 ] || fail "wait window not centred"
shot "$wait_id" finisher_wait
msg_id=$(visible_window --name QuorvanAssistantFinishInstall) || fail "no final message appeared"
# The wait window closed before the message came.
xdotool search --onlyvisible --class '^quorvan-finish-install$' | grep -qx "$msg_id" || fail "message is not the finisher's"
[ "$(xdotool search --onlyvisible --class '^quorvan-finish-install$' | wc -l)" -eq 1 ] || fail "wait window still open"
shot "$msg_id" finisher_finished
xdotool windowfocus --sync "$msg_id" key Return
wait_exit
[ "$rc" = 0 ] || fail "finisher ended with $rc"
ls "$data"/*.rsc >/dev/null 2>&1 || fail "no resource files in the data folder"
grep -q '"DisplayName"="Quorvan Assistant"' "$root/system.reg" || fail "no uninstall entry"
echo "finisher: installed, OK pressed with Enter"

# --- the uninstaller: Escape and Enter leave everything.
start_uninstaller() {
  "$program/quorvan-uninstall" >"$applog" 2>&1 &
  app_pid=$!
}
for key in Escape Return; do
  start_uninstaller
  id=$(visible_window --name "Quorvan Assistant Uninstaller") || fail "no uninstaller window"
  xdotool windowfocus --sync "$id" key "$key"
  wait_exit
  [ "$rc" = 1 ] || fail "$key: the uninstaller ended with $rc, not 1 (cancelled)"
  [ -d "$data" ] && [ -f "$program/quorvan-uninstall" ] || fail "$key removed something"
  echo "uninstaller: $key cancels"
done

# The About box from the window menu (a right click), closed with Enter.
start_uninstaller
id=$(visible_window --name "Quorvan Assistant Uninstaller") || fail "no uninstaller window"
xdotool mousemove --window "$id" 5 5
shot "$id" uninstaller
about=""
for attempt in 1 2 3; do
  xdotool mousemove --window "$id" 30 150
  sleep 0.2
  xdotool click 3
  sleep 0.5
  xdotool mousemove --window "$id" 50 160
  sleep 0.2
  xdotool click 1
  about=$(visible_window --name "About QuorvanAssistantUninstall") && break
done
[ -n "$about" ] || fail "no About box"
shot "$about" uninstaller_about
xdotool windowfocus --sync "$about" key Return
wait_gone --name "About QuorvanAssistantUninstall" || fail "the About box stayed"
kill -0 "$app_pid" || fail "the uninstaller ended with the About box"
[ -d "$data" ] || fail "the About box removed something"

# Continue, pressed with the mouse in the middle of the button.
eval "$(geometry "$id")"
xdotool mousemove --window "$id" $((WIDTH * 155 / 311)) $((HEIGHT * 65 / 132)) click 1
msg_id=$(visible_window --name QuorvanAssistantUninstall) || fail "no final message after Continue"
shot "$msg_id" uninstaller_removed
xdotool windowfocus --sync "$msg_id" key Return
wait_exit
[ "$rc" = 0 ] || fail "the uninstaller ended with $rc after Continue"
[ ! -e "$data" ] && [ ! -e "$program" ] || fail "the installation is still there"
grep -q 'QuorvanAssistant]' "$root/system.reg" && fail "the uninstall entry is still there"
echo "uninstaller: About box, Continue, removed"
echo "PASS"
