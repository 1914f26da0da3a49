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
# The picture at the side of the welcome and finish pages: the program's
# icon on a light panel (NSIS's own picture where ImageMagick is missing).
wizard=()
if command -v convert >/dev/null 2>&1; then
  bitmap="$(realpath "$out")/setup-wizard.bmp"
  convert -size 164x314 gradient:'#ffffff-#c8dcc8' \( resources/QvIcon.png -filter point -resize 96x96 \) \
    -gravity north -geometry +0+48 -composite -type TrueColor BMP3:"$bitmap"
  wizard=(-DWIZARD="$bitmap")
fi
makensis -V2 -INPUTCHARSET UTF8 -DFILES="$(realpath "$files")" -DOUTFILE="$setup" "${wizard[@]}" \
  packaging/windows/setup.nsi
echo "Setup program: $setup ($(stat -c %s "$setup") bytes)"
