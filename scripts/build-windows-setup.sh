#!/usr/bin/env bash
# Builds the Windows setup program "Quorvan Assistant Setup.exe" with NSIS
# from the installation files of a Windows build:
#   bash scripts/build-windows-setup.sh [BUILD_DIR]     (default build-windows)
# It takes BUILD_DIR/installation-files/ (laid out by scripts/build-windows.sh)
# and writes BUILD_DIR/Quorvan Assistant Setup.exe.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build-windows}
files="$out/installation-files"
for f in "QuorvanAssistantFinishInstall.exe" "Quorvan Assistant.exe" "QuorvanAssistantUninstall.exe" "QvIcon.ico"; do
  if [ ! -f "$files/$f" ]; then
    echo "build-windows-setup: $files/$f is missing (run scripts/build-windows.sh first)" >&2
    exit 1
  fi
done
if ! command -v makensis >/dev/null 2>&1; then
  echo "build-windows-setup: makensis is missing (Debian package nsis)" >&2
  exit 1
fi
setup="$(realpath "$out")/Quorvan Assistant Setup.exe"
makensis -V2 -INPUTCHARSET UTF8 -DFILES="$(realpath "$files")" -DOUTFILE="$setup" packaging/windows/setup.nsi
echo "Setup program: $setup ($(stat -c %s "$setup") bytes)"
