#!/usr/bin/env bash
# Builds what it installs and runs (the programs, the resource files, the
# demo content server and its catalogue, the controller simulator; the test
# programs are left to scripts/test.sh), installs it the way a user's
# installation does, and starts the installed assistant:
#   1. the installation files (the assistant, the finisher, the uninstaller,
#      the icon, the shortcut and the built resource files) are staged into
#      one folder with `cmake --install`;
#   2. the installation finisher runs from that folder: it copies the files
#      into the program folder, places the shortcut, moves the resource files
#      to the data folder and writes the uninstall entry;
#   3. the assistant starts from the program folder and takes the resource
#      files into its store.
# Running it again replaces the installation. Without a display the finisher
# writes its texts to standard error, and the assistant runs on a virtual
# display for three seconds and writes a screenshot. Extra arguments go to
# the assistant. With QUORVAN_ROOT=DIR everything stays below DIR.
set -euo pipefail
if [ -n "${QUORVAN_ROOT:-}" ]; then
  QUORVAN_ROOT=$(realpath -m "$QUORVAN_ROOT")
  export QUORVAN_ROOT
fi
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
# The same build tree as the test command, so neither builds twice; only
# these targets, so a first start does not wait for every test program.
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" --target quorvan-assistant quorvan-finish-install quorvan-uninstall \
  qa_resources content_server demo_catalogue_files controller_sim

# Drive C: is below QUORVAN_ROOT, or spread over the user's folders. The
# finisher must start from a folder that drive C: can name, so below a root
# the installation files are staged on that drive.
if [ -n "${QUORVAN_ROOT:-}" ]; then
  program="$QUORVAN_ROOT/c/Program Files/Tessaly Workshop/Quorvan Assistant"
  data="$QUORVAN_ROOT/c/ProgramData/Tessaly Workshop/Quorvan Assistant"
  stage="$QUORVAN_ROOT/c/Quorvan Assistant Setup"
else
  share="${XDG_DATA_HOME:-$HOME/.local/share}/quorvan"
  program="$share/Program Files/Tessaly Workshop/Quorvan Assistant"
  data="$share/ProgramData/Tessaly Workshop/Quorvan Assistant"
  stage="$PWD/build/installation-files"
fi

has_display=""
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  has_display=1
fi

echo "== staging the installation files in $stage"
rm -rf "$stage"
cmake --install build --prefix "$stage" >/dev/null

echo "== installation finisher"
finisher_options=()
[ -z "$has_display" ] && finisher_options=(--headless)
if ! (cd "$stage" && ./quorvan-finish-install "${finisher_options[@]}"); then
  echo "The installation did not finish (see the message above)." >&2
  exit 1
fi
echo "program folder: $program"
echo "data folder: $data"

# Services the assistant talks to are started here, just before it, and
# stopped in stop_services when this script ends.
#
# The demo content server on this PC, on a free port, so the Main page has a
# server to talk to; not when the user names a server of their own with
# --server or QUORVAN_SERVER.
server_pid="" port_file=""
stop_services() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  [ -n "$port_file" ] && rm -f "$port_file"
}
trap stop_services EXIT
case " $* " in *" --server "*) own_server=1 ;; *) own_server="" ;; esac
if [ -z "$own_server" ] && [ -z "${QUORVAN_SERVER:-}" ] && [ -x build/tools/content_server/content_server ]; then
  port_file=$(mktemp)
  build/tools/content_server/content_server --root "$PWD/build/catalogue" --listen 127.0.0.1:0 \
    --port-file "$port_file" >/dev/null 2>&1 &
  server_pid=$!
  for _ in $(seq 100); do [ -s "$port_file" ] && break; sleep 0.1; done
  if [ -s "$port_file" ]; then
    export QUORVAN_SERVER="127.0.0.1:$(cat "$port_file")" QUORVAN_SERVER_LOCAL_PORT=0
    echo "content server: the demo catalogue on $QUORVAN_SERVER"
  fi
fi

echo "== Quorvan Assistant"
cd "$program"
shot="$OLDPWD/build/screenshots/assistant.png"
if [ -n "$has_display" ]; then
  # Exit code 1 means the window could not be opened: fall back below.
  rc=0
  ./quorvan-assistant "$@" || rc=$?
  [ "$rc" -ne 1 ] && exit "$rc"
  echo "The display could not be used."
fi

mkdir -p "$(dirname "$shot")"
echo "No display: running on a virtual display (Xvfb) for 3 seconds."
xvfb-run -a -s "-screen 0 1024x768x24" ./quorvan-assistant --ticks 300 --screenshot "$shot" "$@"
