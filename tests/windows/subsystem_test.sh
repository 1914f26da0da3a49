#!/usr/bin/env bash
# The Windows programs' subsystems, read from their PE headers: the
# assistant, the finisher, the uninstaller and the setup program are window
# programs (GUI: no console opens beside them, and closing a console cannot
# end them unsaved); the tools are console programs.
# Usage: tests/windows/subsystem_test.sh [WINDOWS_BUILD_DIR]   (default build-windows)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
win=$(realpath "${1:-$top/build-windows}")
failures=0

# The Subsystem field of the PE optional header: 2 window (GUI), 3 console.
subsystem() {
  local file=$1 pe magic
  pe=$(od -An -tu4 -j 60 -N 4 "$file" | tr -d ' ')
  magic=$(od -An -c -j "$pe" -N 4 "$file" | tr -d ' ')
  [ "$magic" = 'PE\0\0' ] || { echo "not a PE file"; return; }
  # Behind the 4-byte signature and the 20-byte file header, at offset 68
  # of the optional header (the same for PE32 and PE32+).
  case $(od -An -tu2 -j $((pe + 24 + 68)) -N 2 "$file" | tr -d ' ') in
    2) echo GUI ;;
    3) echo console ;;
    *) echo other ;;
  esac
}

expect() {
  local want=$1 file=$2 got
  if [ ! -f "$file" ]; then
    echo "FAIL $file is missing"
    failures=$((failures + 1))
    return
  fi
  got=$(subsystem "$file")
  if [ "$got" = "$want" ]; then
    echo "ok   $(basename "$file"): $got"
  else
    echo "FAIL $(basename "$file"): $got, not $want"
    failures=$((failures + 1))
  fi
  command -v file >/dev/null 2>&1 && file -b "$file" | sed 's/^/     /'
  return 0
}

files="$win/installation-files"
expect GUI "$files/Quorvan Assistant.exe"
expect GUI "$files/QuorvanAssistantFinishInstall.exe"
expect GUI "$files/QuorvanAssistantUninstall.exe"
expect GUI "$win/Quorvan Assistant Setup.exe"
expect console "$win/tools/qstore/qstore.exe"
expect console "$win/tools/content_server/content_server.exe"
expect console "$win/tools/controller_sim/ZA Vivazedev.exe"

[ "$failures" -eq 0 ] && echo PASS || { echo FAIL; exit 1; }
