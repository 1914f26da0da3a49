#!/usr/bin/env bash
# The Windows setup program end to end under Wine, in a fresh Wine prefix:
#   1. "Quorvan Assistant Setup.exe /S" installs silently;
#   2. the uninstall entry is read back with `wine reg query`;
#   3. the installed files, the moved resource files and the desktop's
#      shell link are checked;
#   4. the installed "Quorvan Assistant.exe" runs headless against the Linux
#      content_server over 127.0.0.1 (peers on two systems) and fetches the
#      connection test file into its store;
#   5. the Linux qstore reads the store file the Windows program wrote;
#   6. the uninstaller (--headless --continue) removes folders, shortcut
#      and entry; what it marked for the next restart goes when Wine
#      restarts.
# Usage: tests/windows/setup_e2e.sh [WINDOWS_BUILD_DIR] [LINUX_BUILD_DIR]
#        (defaults build-windows and build beside this script's tree)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
win=$(realpath "${1:-$top/build-windows}")
lin=$(realpath "${2:-$top/build}")
setup="$win/Quorvan Assistant Setup.exe"
server="$lin/tools/content_server/content_server"
qstore="$lin/tools/qstore/qstore"
catalogue="$lin/catalogue"
for f in "$setup" "$server" "$qstore"; do
  [ -e "$f" ] || { echo "FAIL: $f is missing"; exit 1; }
done
[ -d "$catalogue" ] || { echo "FAIL: the demo catalogue $catalogue is missing"; exit 1; }

work=$(mktemp -d)
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true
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

echo "== silent installation ($(stat -c %s "$setup") bytes)"
rc=0
wine "$setup" /S >"$work/setup.out" 2>&1 || rc=$?
check "the setup program ends with 0 (got $rc)" test "$rc" -eq 0
log=$(find "$c/users" -name "Quorvan Assistant Setup.log" 2>/dev/null | head -1)
if [ -n "$log" ]; then
  echo "-- the finisher said (setup log):"
  tr -d '\r' <"$log" | sed 's/^/   /'
  check "the finisher finished" grep -q "Finished Installing Quorvan Assistant Program!" "$log"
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

echo "== $(( $(date +%s) - start )) s, $failures failure(s)"
[ "$failures" -eq 0 ] && echo PASS || { echo FAIL; exit 1; }
