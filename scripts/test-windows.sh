#!/usr/bin/env bash
# The Windows build's tests under Wine: the cross-built GoogleTest suites
# that need nothing Linux-only, the real window on a virtual display, and
# (where it is there) the setup program's end-to-end run. Each run has a
# fresh Wine prefix; Wine's debug output is off.
#
#   bash scripts/test-windows.sh [SUITE...]      (default: every suite below)
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
out=${QA_WINDOWS_BUILD:-build-windows}
host=${QA_HOST_BUILD:-build}

# The suites that run under Wine. The rest drive Linux-only parts (the SDL
# window, hidraw, the .so test double of the serial bridge, X11 dialogs),
# or make their inputs with Linux tools (sox, ImageMagick: media, managers),
# or test the Linux backend itself (platform: the XDG folder table, flock;
# the Win32 backend is exercised by every suite here, the window test and
# the setup's run). Tests that start programs through a POSIX shell are left
# out by the filter the build writes beside each test program (the areas
# name them with qa_posix_shell_tests in their CMakeLists.txt).
suites=(base app storage display layout pages projects server_link light_effects main_page
        project_pages)
# The installer's suite needs the Win32 dialogs.
[ -f src/platform/win32/dialog_win32.cpp ] && suites+=(installer)
[ $# -gt 0 ] && suites=("$@")

# Programs, installation files, setup program; then the test programs.
bash scripts/build-windows.sh
targets=()
for s in "${suites[@]}"; do targets+=("test_$s"); done
cmake --build "$out" -j "$(nproc)" --target "${targets[@]}"
# The Linux content server for the cross-system runs.
cmake --build "$host" -j "$(nproc)" --target content_server demo_catalogue_files qstore

WINEPREFIX=$(mktemp -d /tmp/qa-wine-XXXXXX)
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
logs=$(mktemp -d /tmp/qa-wine-logs-XXXXXX)
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX" "$logs"
}
trap cleanup EXIT
echo "== Wine prefix $WINEPREFIX"
t0=$(date +%s)
# One Wine server for the whole run: each program then starts in a moment.
wineserver -p || true
wineboot -i >/dev/null 2>&1 || true
echo "-- prefix ready in $(( $(date +%s) - t0 )) s"

run_suite() {
  local s=$1 exe="$out/tests/test_$1.exe" t=$(date +%s) rc=0 filter="*"
  # Tests that start programs through a POSIX shell stay on Linux.
  [ -s "$out/tests/test_$s.posix-shell" ] && filter="-$(cat "$out/tests/test_$s.posix-shell")"
  wine "$exe" --gtest_brief=1 --gtest_filter="$filter" >"$logs/$s.log" 2>&1 || rc=$?
  local passed failed
  passed=$(grep -o '\[  PASSED  \] [0-9]* test' "$logs/$s.log" | grep -o '[0-9]*' || echo 0)
  failed=$(grep -a '^\[  FAILED  \] [A-Za-z0-9_]*\.[A-Za-z0-9_]* (' "$logs/$s.log" | sort -u | wc -l)
  echo "$s rc=$rc passed=${passed:-0} failed=${failed:-0} $(( $(date +%s) - t )) s" >"$logs/$s.result"
}
export -f run_suite
export out logs

echo "== GoogleTest suites under Wine (${#suites[@]})"
printf '%s\n' "${suites[@]}" | xargs -P "$(nproc)" -I{} bash -c 'run_suite {}'
status=0
total_passed=0 total_failed=0
for s in "${suites[@]}"; do
  line=$(cat "$logs/$s.result")
  echo "   $line"
  p=$(echo "$line" | sed 's/.*passed=\([0-9]*\).*/\1/')
  f=$(echo "$line" | sed 's/.*failed=\([0-9]*\).*/\1/')
  total_passed=$((total_passed + p))
  total_failed=$((total_failed + f))
  if ! echo "$line" | grep -q ' rc=0 '; then
    status=1
    echo "--- test_$s under Wine:"
    grep -a -E '\[  FAILED  \]|Failure|did not come up' -A12 "$logs/$s.log" | head -150 || tail -40 "$logs/$s.log"
  fi
done
echo "-- suites: $total_passed tests passed, $total_failed failed"

echo "== the programs' subsystems (window or console)"
bash tests/windows/subsystem_test.sh "$out" >"$logs/subsystem.log" 2>&1 || status=1
sed 's/^/   /' "$logs/subsystem.log"

echo "== the window under Wine on a virtual display"
mkdir -p "$out/screenshots"
# Wine's desktop takes its display from the process that starts it. The
# suites above ran without one, and a desktop one of them started may still
# be there, without a display: every window would then fail to be made
# (CreateWindow fails with error 0). A fresh Wine server starts the desktop
# anew for the window test, on its virtual display.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
if bash tests/windows/window_wine_test.sh "$out/Quorvan Assistant.exe" "$host/tools/content_server/content_server" \
     "$host/catalogue" "$out/resources/rsc" "$out/screenshots/window_wine.png"; then
  echo "   screen grab: $out/screenshots/window_wine.png"
else
  status=1
fi

echo "== lists, scale and the own message window under Wine"
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
cmake --build "$out" -j "$(nproc)" --target message_box_probe
bash tests/windows/window_wine_lists_test.sh "$out/Quorvan Assistant.exe" "$out/tests/window/message_box_probe.exe" \
  "$host/tools/content_server/content_server" "$host/tools/qstore/qstore" "$out/resources/rsc" \
  "$out/screenshots" || status=1

echo "== the program's life under Wine: a second start, uninstalling while it runs, the session's end"
if ! bash tests/windows/lifecycle_wine_test.sh "$out" "$host/tools/qstore/qstore"; then
  status=1
fi

if [ -f tests/windows/setup_e2e.sh ]; then
  echo "== the setup program, installed and uninstalled under Wine"
  bash tests/windows/setup_e2e.sh "$out" "$host" "$out/screenshots" || status=1
fi

echo "== Windows tests $([ $status -eq 0 ] && echo passed || echo FAILED) in $(( $(date +%s) - start )) s"
exit $status
