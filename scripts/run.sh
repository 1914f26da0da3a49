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

# The demo content server on this PC, on a free port, so the Main page has a
# server to talk to (stopped when this script ends); not when the user names
# a server of their own with --server or QUORVAN_SERVER.
case " $* " in *" --server "*) own_server=1 ;; *) own_server="" ;; esac
if [ -z "$own_server" ] && [ -z "${QUORVAN_SERVER:-}" ] && [ -x build/tools/content_server/content_server ]; then
  port_file=$(mktemp)
  build/tools/content_server/content_server --root "$PWD/build/catalogue" --listen 127.0.0.1:0 \
    --port-file "$port_file" >/dev/null 2>&1 &
  server_pid=$!
  trap 'kill "$server_pid" 2>/dev/null || true; rm -f "$port_file"' EXIT
  for _ in $(seq 100); do [ -s "$port_file" ] && break; sleep 0.1; done
  if [ -s "$port_file" ]; then
    export QUORVAN_SERVER="127.0.0.1:$(cat "$port_file")" QUORVAN_SERVER_LOCAL_PORT=0
    echo "content server: the demo catalogue on $QUORVAN_SERVER"
  fi
fi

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
