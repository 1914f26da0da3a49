# What the tests on a virtual X display share (the desktop window, the
# dialogs, the Windows programs under Wine). Sourced, not run:
#
#   . "$(dirname "$0")/../support/display.sh"
#
#   wait_for SECONDS COMMAND [ARG...]
#       runs COMMAND every tenth of a second until it succeeds (0), at most
#       ten times SECONDS (1 then): longer than SECONDS where COMMAND itself
#       takes time, as a grab does on a busy machine.
#   start_display WIDTHxHEIGHT LOG
#       starts Xvfb on a display number it picks itself (several checkouts
#       start displays at the same time) and waits until it answers; sets
#       x_pid and display and exports DISPLAY. 1 when it did not come up
#       within 30 s (LOG holds what it said).
#   wait_window NAME SECONDS [PID]
#       waits for a viewable window named exactly NAME; sets wid and info
#       (what xwininfo says of it). 1 when none came or the process PID
#       ended first; window_problem then says which.
#   window_value FIELD
#       a number of $info: "Width", "Height", "Absolute upper-left X", ...
#   grab FILE [WINDOW]
#       the picture of WINDOW ($wid when not given; "root" for the screen).
#   stop_processes PID...
#       ends those of the processes that run (empty ids are skipped) and
#       waits for them.
#   free_udp_ports
#       prints "A:B": two UDP ports of the loopback address free this
#       moment (for the simulator link's --sim-ports).

wait_for() {
  local tries=$(($1 * 10))
  shift
  while :; do
    "$@" && return 0
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.1
  done
}

# -noreset: the server does not start over each time its last client (a
# probe of ours) leaves, which would refuse the next client for a moment.
start_display() {
  local size=$1 log=$2
  _display_file=$(mktemp)
  display=""
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$_display_file" >"$log" 2>&1 &
  x_pid=$!
  wait_for 30 _display_up_or_gone || true
  rm -f "$_display_file"
  [ -n "$display" ] || return 1
  export DISPLAY=$display
}
_display_up_or_gone() {
  local n
  n=$(head -n1 "$_display_file" 2>/dev/null || true)
  if [ -n "$n" ] && xwininfo -display ":$n" -root >/dev/null 2>&1; then
    display=":$n"
    return 0
  fi
  ! kill -0 "$x_pid" 2>/dev/null
}

wait_window() {
  local name=$1 tries=$(($2 * 10)) pid=${3:-}
  wid="" info="" window_problem=""
  while :; do
    info=$(xwininfo -name "$name" 2>/dev/null || true)
    if echo "$info" | grep -q "Map State: IsViewable"; then
      wid=$(echo "$info" | awk '/Window id:/ { print $4; exit }')
      return 0
    fi
    info=""
    if [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null; then
      window_problem="the program ended before a window named '$name' appeared"
      return 1
    fi
    tries=$((tries - 1))
    if [ "$tries" -le 0 ]; then
      window_problem="no window named '$name' appeared"
      return 1
    fi
    sleep 0.1
  done
}

window_value() { echo "$info" | awk -F: -v k="$1" '$1 ~ k { gsub(/ /, "", $2); print $2; exit }'; }

# import would wait for a window to be picked with the mouse when the one
# named is gone.
grab() {
  local window=${2:-$wid}
  [ "$window" = root ] || xwininfo -id "$window" >/dev/null 2>&1 || return 1
  timeout 20 import -window "$window" "$1" 2>/dev/null
}

stop_processes() {
  local p
  for p in "$@"; do
    [ -n "$p" ] && kill "$p" 2>/dev/null || true
  done
  for p in "$@"; do
    [ -n "$p" ] && wait "$p" 2>/dev/null || true
  done
  return 0
}

free_udp_ports() {
  python3 -c 'import socket
s=[socket.socket(socket.AF_INET, socket.SOCK_DGRAM) for _ in range(2)]
[x.bind(("127.0.0.1", 0)) for x in s]
print("%d:%d" % tuple(x.getsockname()[1] for x in s))'
}
