#!/usr/bin/env bash
# The Windows setup program end to end under Wine, in a fresh Wine prefix:
#   0. a silent installation whose finisher fails (the desktop is no
#      folder) ends with the finisher's code, and its log says what failed;
#   1. "Quorvan Assistant Setup.exe /S" installs silently, its log following
#      the finisher's work part by part;
#   2. the uninstall entry is read back with `wine reg query`, exported by
#      the Registry Editor and listed by Add/Remove Programs, whose Remove
#      starts the uninstaller its entry names;
#   3. the installed files, the moved resource files and the desktop's
#      shell link are checked;
#   4. the installed "Quorvan Assistant.exe" runs headless against the Linux
#      content_server over 127.0.0.1 (peers on two systems) and fetches the
#      connection test file into its store;
#   5. the Linux qstore reads the store file the Windows program wrote;
#   6. the uninstaller (--headless --continue) removes folders, shortcut
#      and entry; what it marked for the next restart goes when Wine
#      restarts;
#   7. on a virtual display, the setup's pages as a user meets them: Cancel
#      on the welcome page leaves without a change; Install moves the bar
#      through the finisher's work to the finish page, whose "Start Quorvan
#      Assistant now" starts the installed program; a finisher that fails
#      is named in a message. Screen grabs of each page and of Add/Remove
#      Programs go to SHOTS_DIR when one is given.
# Usage: tests/windows/setup_e2e.sh [WINDOWS_BUILD_DIR] [LINUX_BUILD_DIR] [SHOTS_DIR]
#        (defaults build-windows and build beside this script's tree)
set -euo pipefail
. "$(dirname "$0")/../support/display.sh"
top=$(cd "$(dirname "$0")/../.." && pwd)
win=$(realpath "${1:-$top/build-windows}")
lin=$(realpath "${2:-$top/build}")
shots=${3:-}
setup="$win/Quorvan Assistant Setup.exe"
server="$lin/tools/content_server/content_server"
qstore="$lin/tools/qstore/qstore"
catalogue="$lin/catalogue"
for f in "$setup" "$server" "$qstore"; do
  [ -e "$f" ] || { echo "FAIL: $f is missing"; exit 1; }
done
[ -d "$catalogue" ] || { echo "FAIL: the demo catalogue $catalogue is missing"; exit 1; }

work=$(mktemp -d)
server_pid="" x_pid="" gui_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  [ -n "$gui_pid" ] && kill "$gui_pid" 2>/dev/null || true
  WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true
  [ -n "$x_pid" ] && kill "$x_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
# No Mono or Gecko installer prompts in a fresh prefix; no window needed.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
failures=0
pass() { echo "ok   $*"; }
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
check() {
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}
start=$(date +%s)

c="$WINEPREFIX/drive_c"
program="$c/Program Files/Tessaly Workshop/Quorvan Assistant"
data="$c/ProgramData/Tessaly Workshop/Quorvan Assistant"
desktop="$c/users/Public/Desktop"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\QuorvanAssistant'
win_program='C:\Program Files\Tessaly Workshop\Quorvan Assistant'

echo "== a fresh Wine prefix"
wineboot -i >/dev/null 2>&1 || true
wineserver -w
# One Wine session for the whole run: a new session is a restart for Wine,
# which carries out what was marked for deletion at restart. The restart
# comes on purpose, at the end.
wineserver -p

setup_log() { find "$c/users" -name "Quorvan Assistant Setup.log" 2>/dev/null | head -1; }
# The parts of the work the log announced, "N/M text" a line.
steps_logged() { tr -d '\r' <"$1" | sed -n 's/^\[progress\] //p'; }
all_steps="1/7 Creating the program folder
2/7 Copying the program files
3/7 Placing the desktop shortcut
4/7 Creating the data folder
5/7 Moving the resource files
6/7 Writing the uninstall entry
7/7 Finishing the installation"

echo "== a silent installation that fails: the public desktop is not a folder"
mv "$desktop" "$desktop.aside"
echo "not a folder" >"$desktop"
rc=0
wine "$setup" /S >"$work/setup.out" 2>&1 || rc=$?
check "the setup program ends with the finisher's 1 (got $rc)" test "$rc" -eq 1
log=$(setup_log)
if [ -n "$log" ]; then
  tr -d '\r' <"$log" | sed 's/^/   /'
  check "the log says what failed" grep -q "^\[QuorvanAssistantFinishInstall\] Error - Could not create shortcut! Code:3" "$log"
  check "the log follows the work up to the shortcut" test "$(steps_logged "$log")" = "$(echo "$all_steps" | head -3)"
else
  fail "no setup log in %TEMP%"
fi
check "no uninstall entry" sh -c "! wine reg query '$key' >/dev/null 2>&1"
rm -f "$desktop"
mv "$desktop.aside" "$desktop"

echo "== silent installation ($(stat -c %s "$setup") bytes)"
rc=0
wine "$setup" /S >"$work/setup.out" 2>&1 || rc=$?
check "the setup program ends with 0 (got $rc)" test "$rc" -eq 0
log=$(setup_log)
if [ -n "$log" ]; then
  echo "-- the finisher said (setup log):"
  tr -d '\r' <"$log" | sed 's/^/   /'
  check "the finisher finished" grep -q "Finished Installing Quorvan Assistant Program!" "$log"
  check "the log follows the work part by part" test "$(steps_logged "$log")" = "$all_steps"
else
  fail "no setup log in %TEMP%"
fi

echo "== the uninstall entry"
wine reg query "$key" >"$work/reg.txt" 2>/dev/null || true
tr -d '\r' <"$work/reg.txt" | sed '/^$/d; s/^/   /'
reg_value() { tr -d '\r' <"$work/reg.txt" | awk -v n="$1" '$1 == n { $1 = ""; $2 = ""; sub(/^  /, ""); print }'; }
check "DisplayName" test "$(reg_value DisplayName)" = "Quorvan Assistant"
check "DisplayVersion" test "$(reg_value DisplayVersion)" = "3.21"
check "Publisher" test "$(reg_value Publisher)" = "Tessaly Workshop Inc."
check "InstallLocation" test "$(reg_value InstallLocation)" = "$win_program"
check "UninstallString" test "$(reg_value UninstallString)" = "c:\\Program Files\\Tessaly Workshop\\Quorvan Assistant\\QuorvanAssistantUninstall.exe"
check "DisplayIcon" test "$(reg_value DisplayIcon)" = "c:\\Program Files\\Tessaly Workshop\\Quorvan Assistant\\QvIcon.ico"
check "NoModify, NoRepair" test "$(reg_value NoModify) $(reg_value NoRepair)" = "0x1 0x1"
check "MajorVersion, MinorVersion" test "$(reg_value MajorVersion) $(reg_value MinorVersion)" = "0x3 0x15"

echo "== the uninstall entry as the system's own readers see it"
# A text value ends at its NUL: the Registry Editor's export of a text
# without one loses its last character, and Add/Remove Programs shows what
# follows it in memory ("3.21" and then garbage).
wine reg export "$key" "$work/entry.reg" /y >/dev/null 2>&1 || true
exported() { iconv -f UTF-16 -t UTF-8 "$work/entry.reg" 2>/dev/null | tr -d '\r' | grep "^\"$1\"=" || true; }
for name in DisplayName DisplayVersion Publisher InstallLocation UninstallString DisplayIcon URLInfoAbout; do
  want=$(reg_value "$name" | sed 's/\\/\\\\/g')
  check "exported $name: $(exported "$name")" test "$(exported "$name")" = "\"$name\"=\"$want\""
done
wine uninstaller --list >"$work/programs.txt" 2>/dev/null || true
echo "   Add/Remove Programs lists: $(tr -d '\r' <"$work/programs.txt" | grep -a QuorvanAssistant | cat -v)"
check "Add/Remove Programs lists \"Quorvan Assistant\"" grep -qx 'QuorvanAssistant|||Quorvan Assistant' \
  <(tr -d '\r' <"$work/programs.txt")
# Its Remove runs the entry's UninstallString. Without a display the
# uninstaller only asks (Cancel): the entry stays.
wine uninstaller --remove QuorvanAssistant >"$work/remove.out" 2>&1 || true
for _ in $(seq 300); do grep -q "pressed:" "$work/remove.out" 2>/dev/null && break; sleep 0.1; done
check "Remove starts the uninstaller" grep -q "^\[Quorvan Assistant Uninstaller\] pressed: Cancel" \
  <(tr -d '\r' <"$work/remove.out")
check "the uninstall entry stays after Cancel" sh -c "wine reg query '$key' /v DisplayName >/dev/null 2>&1"

echo "== the installed files"
ls -l "$program" | sed 1d | sed 's/^/   /'
names() { (cd "$1" 2>/dev/null && ls -1 | LC_ALL=C sort | tr '\n' '|'); }
check "program folder: the assistant, the uninstaller, the icon and the shortcut" \
  test "$(names "$program")" = "Quorvan Assistant.exe|Quorvan Assistant.lnk|QuorvanAssistantUninstall.exe|QvIcon.ico|"
rsc_count=$(find "$win/installation-files" -maxdepth 1 -name '*.rsc' | wc -l)
check "data folder: the $rsc_count resource files" test "$(find "$data" -maxdepth 1 -name '*.rsc' | wc -l)" -eq "$rsc_count"
check "no resource file stays in the program folder" test -z "$(find "$program" -maxdepth 1 -name '*.rsc')"
lnk="$desktop/Quorvan Assistant.lnk"
check "the desktop shortcut is there" test -f "$lnk"
# A shell link: header size 0x4C and the shell link class id.
check "the shortcut is a shell link" test "$(head -c 20 "$lnk" | od -An -tx1 | tr -d ' \n')" = \
  "4c0000000114020000000000c000000000000046"
check "the shortcut starts the installed assistant" grep -qa "Quorvan Assistant.exe" "$lnk"
check "the desktop shortcut is the program folder's" cmp -s "$lnk" "$program/Quorvan Assistant.lnk"

echo "== the installed assistant against the Linux content server"
"$server" --root "$catalogue" --listen 127.0.0.1:0 --port-file "$work/port" --verbose \
  >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(cat "$work/port" 2>/dev/null || true)
[ -n "$port" ] || { fail "the content server did not start"; cat "$work/server.err"; exit 1; }
echo "   content_server on 127.0.0.1:$port"
rc=0
(cd "$program" && wine "$program/Quorvan Assistant.exe" --headless --ticks 500 --server "127.0.0.1:$port" \
  --server-local-port 0 --sim-ports 0:9 --sim-host 127.0.0.1) >"$work/assistant.out" 2>&1 || rc=$?
check "the assistant ends with 0 (got $rc)" test "$rc" -eq 0
[ "$rc" -eq 0 ] || sed 's/^/   /' "$work/assistant.out"
check "the server was asked for the connection test file" grep -q "Internet Connection Test" "$work/server.err"
kill "$server_pid" 2>/dev/null || true
wait "$server_pid" 2>/dev/null || true
server_pid=""
store="$data/Quorvan Assistant Storage 400"
check "the store file was written (134217728 bytes)" test "$(stat -c %s "$store" 2>/dev/null || echo 0)" -eq 134217728
check "the resource files were taken into the store" test -z "$(find "$data" -maxdepth 1 -name '*.rsc')"

echo "== the store read by the Linux qstore"
"$qstore" --file "$store" ls >"$work/store.txt" 2>&1 || fail "qstore ls"
sed 's/^/   /' "$work/store.txt" | head -40
check "the connection test file arrived" grep -q "Internet Connection Test" "$work/store.txt"
check "the Main page's layout was imported" grep -q "QA MainPage" "$work/store.txt"
"$qstore" --file "$store" check >"$work/check.txt" 2>&1 && pass "qstore check" || { fail "qstore check"; cat "$work/check.txt"; }

echo "== the uninstaller"
rc=0
wine "$program/QuorvanAssistantUninstall.exe" --headless --continue >"$work/uninstall.out" 2>&1 || rc=$?
tr -d '\r' <"$work/uninstall.out" | sed 's/^/   /'
check "the uninstaller ends with 0 (got $rc)" test "$rc" -eq 0
check "the data folder is gone" test ! -e "$data"
check "the desktop shortcut is gone" test ! -e "$lnk"
check "the uninstall entry is gone" sh -c "! wine reg query '$key' >/dev/null 2>&1"
left=$(names "$program")
echo "   program folder after the uninstaller: ${left:-(gone)}"
check "the program folder holds at most the uninstaller" sh -c "[ -z '$left' ] || [ '$left' = 'QuorvanAssistantUninstall.exe|' ]"
if [ -e "$program" ]; then
  wine reg query 'HKLM\System\CurrentControlSet\Control\Session Manager' /v PendingFileRenameOperations \
    >"$work/pending.txt" 2>/dev/null || true
  check "the uninstaller is marked for deletion at restart" grep -q "QuorvanAssistantUninstall.exe" "$work/pending.txt"
  echo "== Wine restarts"
  wineserver -k || true
  wineserver -w || true
  wineboot -r >/dev/null 2>&1 || true
  wineserver -w
  check "the program folder is gone after the restart" test ! -e "$program"
fi

echo "== the setup's pages on a virtual display"
# Wine's desktop takes its display from the Wine server that starts it: a
# fresh one, for the display.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
start_display 1024x768 "$work/x.log" || fail "Xvfb did not start"
wineserver -p
[ -n "$shots" ] && mkdir -p "$shots"
# The setup's windows: its pages' window (whose caption gains a page's
# words) and its message boxes carry its caption.
setup_windows() {
  local w
  for w in $(xdotool search --name "^Quorvan Assistant 3.21 Setup" 2>/dev/null); do
    xwininfo -id "$w" 2>/dev/null | grep -q "IsViewable" && echo "$w"
  done
  return 0
}
window_up() {
  local w
  w=$(setup_windows | head -1)
  [ -n "$w" ] && wid=$w
}
# A message box over the pages: a window of that caption beside the pages'.
box() { setup_windows | grep -vx "$wid" | head -1; }
box_up() { [ -n "$(box)" ]; }
key() { xdotool key --window "$1" "$2" 2>/dev/null; sleep 0.3; }
# Answers the message box with Enter until it is gone (a box takes keys
# only once it has the focus).
answer_box() {
  local b
  for _ in $(seq 20); do
    b=$(box)
    [ -n "$b" ] || return 0
    key "$b" Return
    sleep 0.5
  done
  return 1
}
# Presses a key in the pages' window until the command after it holds.
press_until() {
  local k=$1
  shift
  for _ in $(seq 10); do
    key "$wid" "$k"
    wait_for 5 "$@" && return 0
  done
  return 1
}
# Presses a key in the pages' window until the setup ends.
press_until_ended() {
  for _ in $(seq 20); do
    kill -0 "$gui_pid" 2>/dev/null || return 0
    key "$wid" "$1"
    sleep 1
  done
  return 1
}
grab_screen() { grab "$work/screen.png" root; }
keep() { [ -z "$shots" ] || cp "$work/screen.png" "$shots/$1"; }
# How full the progress bar is, in per cent of its length ("none" without a
# bar): the block of the bar's colour (worn down by a few pixels, so that
# the 1-pixel rings of a focused button go), measured up to the bar's frame
# along its middle row.
bar_fill() {
  local box w h x y end
  box=$(convert "$work/screen.png" -alpha off -fuzz 12% -fill 'rgb(255,0,255)' -opaque 'rgb(48,150,250)' \
    -fuzz 0 -fill black +opaque 'rgb(255,0,255)' -fill white -opaque 'rgb(255,0,255)' \
    -morphology Erode Rectangle:3x5 -format '%@' info: 2>/dev/null)
  IFS='x+' read -r w h x y <<<"$box"
  if [ -z "$w" ] || [ "$w" -lt 20 ]; then
    echo none
    return
  fi
  x=$((x - 1)) w=$((w + 2)) y=$((y + h / 2))
  # The frame: the first grey pixel right of the filled part.
  end=$(convert "$work/screen.png" -crop "1024x1+0+$y" +repage txt:- | awk -F'[ ,:()]+' -v from=$((x + w)) '
    NR > 1 && $1 >= from && $3 == $4 && $4 == $5 && $3 > 140 && $3 < 200 { print $1; exit }')
  [ -n "$end" ] || end=$((x + w))
  echo $(((w * 100) / (end - x)))
}

echo "-- Cancel on the welcome page"
rm -f "$log"
rc=0
wine "$setup" >"$work/gui1.out" 2>&1 &
gui_pid=$!
if wait_for 60 window_up; then
  sleep 1
  grab_screen
  keep setup-welcome.png
  check "nothing is installed while the welcome page shows" test ! -e "$program" -a ! -e "$data"
  # Cancel asks first.
  press_until Escape box_up || true
  if box_up; then
    grab_screen
    keep setup-cancel-question.png
    answer_box || fail "the question about leaving would not go"
  fi
  wait "$gui_pid" || rc=$?
  gui_pid=""
  check "Cancel ends the setup (code $rc)" test "$rc" -ne 0
  check "... and nothing was installed" test ! -e "$program" -a ! -e "$data" -a ! -e "$desktop/Quorvan Assistant.lnk"
  check "... nor entered" sh -c "! wine reg query '$key' >/dev/null 2>&1"
else
  fail "no setup window came up"
  kill "$gui_pid" 2>/dev/null || true
  gui_pid=""
fi

echo "-- Install, the progress page, the finish page"
wine "$setup" >"$work/gui2.out" 2>&1 &
gui_pid=$!
if wait_for 60 window_up; then
  sleep 1
  progress_page() { grab_screen && [ "$(bar_fill)" != none ]; }
  press_until Return progress_page || fail "Install did not start the installation"
  # The finisher's last part (about two seconds) shows on the progress page.
  wait_for 60 grep -q "^\[progress\] 7/7" "$log" 2>/dev/null || true
  sleep 0.5
  grab_screen
  keep setup-progress.png
  fill=$(bar_fill)
  echo "   the bar during the finisher's last part: $fill %"
  # Unpacking takes about half the bar; the finisher's parts take it on.
  check "the bar moved on with the finisher's work ($fill %)" test "$fill" != none -a "${fill:-0}" -ge 80 2>/dev/null
  wait_for 60 grep -q "Finished Installing" "$log" 2>/dev/null || true
  finish_page() { grab_screen && [ "$(bar_fill)" = none ]; }
  if wait_for 60 finish_page; then
    sleep 0.5
    grab_screen
    keep setup-finish.png
    check "installed: the entry is there" sh -c "wine reg query '$key' /v DisplayVersion >/dev/null 2>&1"
    # Finish with "Start Quorvan Assistant now" ticked.
    app_up() { xdotool search --name "^Quorvan Assistant\$" >/dev/null 2>&1; }
    setup_gone() { ! kill -0 "$gui_pid" 2>/dev/null; }
    press_until Return setup_gone || fail "Finish did not end the setup"
    if wait_for 120 app_up; then
      pass "the finish page started the installed assistant"
      sleep 3
      grab_screen
      keep setup-started-assistant.png
      app=$(xdotool search --name "^Quorvan Assistant\$" | head -1)
      xdotool key --window "$app" alt+F4 2>/dev/null || true
    else
      fail "the finish page did not start the assistant"
    fi
  else
    fail "no finish page after the installation"
  fi
  rc=0
  wait_for 60 sh -c "! kill -0 $gui_pid 2>/dev/null" || true
  wait "$gui_pid" || rc=$?
  gui_pid=""
  check "the setup ends with 0 (got $rc)" test "$rc" -eq 0
else
  fail "no setup window came up"
  kill "$gui_pid" 2>/dev/null || true
  gui_pid=""
fi

echo "-- Add/Remove Programs"
wine control appwiz.cpl >/dev/null 2>&1 &
arp_pid=$!
arp_up() { xdotool search --name "^Add/Remove Programs\$" >/dev/null 2>&1; }
if wait_for 60 arp_up; then
  sleep 2
  grab_screen
  keep add-remove-programs.png
  pass "Add/Remove Programs opened"
  xdotool key --window "$(xdotool search --name "^Add/Remove Programs\$" | head -1)" Escape 2>/dev/null || true
fi
wait_for 20 sh -c "! kill -0 $arp_pid 2>/dev/null" || kill "$arp_pid" 2>/dev/null || true

echo "-- a finisher that fails is named in a message"
mv "$desktop" "$desktop.aside"
echo "not a folder" >"$desktop"
wine "$setup" >"$work/gui3.out" 2>&1 &
gui_pid=$!
if wait_for 60 window_up; then
  sleep 1
  press_until Return box_up || true
  if box_up; then
    sleep 0.5
    grab_screen
    keep setup-failed.png
    pass "a message box tells what failed"
    answer_box || fail "the message would not go"
  else
    fail "no message about the failure"
  fi
  sleep 1
  grab_screen
  keep setup-failed-page.png
  # What is left is Cancel, which has the focus.
  press_until_ended Return || kill "$gui_pid" 2>/dev/null || true
  rc=0
  wait "$gui_pid" || rc=$?
  gui_pid=""
  check "the setup ends with the finisher's code 1 (got $rc)" test "$rc" -eq 1
else
  fail "no setup window came up"
  kill "$gui_pid" 2>/dev/null || true
  gui_pid=""
fi
rm -f "$desktop"
mv "$desktop.aside" "$desktop"

echo "== $(( $(date +%s) - start )) s, $failures failure(s)"
[ "$failures" -eq 0 ] && echo PASS || { echo FAIL; exit 1; }
