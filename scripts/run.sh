#!/usr/bin/env bash
# Builds the assistant, places the shipped resource files in its data folder
# (it takes them into its store at start) and starts it. On a machine without
# a display it runs on a virtual display for a few seconds and writes a
# screenshot. Extra arguments go to the assistant.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh build

if [ -n "${QUORVAN_ROOT:-}" ]; then
  data="$QUORVAN_ROOT/c/ProgramData/Tessaly Workshop/Quorvan Assistant"
else
  data="${XDG_DATA_HOME:-$HOME/.local/share}/quorvan/ProgramData/Tessaly Workshop/Quorvan Assistant"
fi
mkdir -p "$data"
if compgen -G "build/resources/rsc/*.rsc" >/dev/null; then
  cp build/resources/rsc/*.rsc "$data/"
fi
echo "data folder: $data"

shot="$PWD/build/screenshots/assistant.png"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  # Exit code 1 means the window could not be opened: fall back below.
  rc=0
  build/quorvan-assistant "$@" || rc=$?
  [ "$rc" -ne 1 ] && exit "$rc"
  echo "The display could not be used."
fi

mkdir -p "$(dirname "$shot")"
echo "No display: running on a virtual display (Xvfb) for 3 seconds."
xvfb-run -a -s "-screen 0 1024x768x24" build/quorvan-assistant --ticks 300 --screenshot "$shot" "$@"
