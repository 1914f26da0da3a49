#!/usr/bin/env bash
# The idle assistant against the floor of any 100 Hz program: a bare C loop
# (built here from a few lines) that only sleeps to each 10 ms deadline, run
# beside the assistant at the same time, so a busy machine weighs on both
# alike. CPU time of all threads is read from /proc/PID/task/*/schedstat
# over SECONDS (default 25) after start-up, before the end.
#
# Three settings, each printed with both figures and their ratio:
#   headless  the assistant without a window on the Main page (the demo
#             content server answers its connection test, so the page stays;
#             no controller)
#   crowd     the same with 400 more idle processes on the PC (the simulator
#             search must not grow with them); in a process namespace, two
#             twins of the program run beside it, each in a namespace of its
#             own, one among the 400 and one alone: their difference is the
#             crowd's cost
#   window    the real SDL window on a virtual X display (Xvfb)
#   wine      the Windows build under Wine on the same display, when there
#             is one (see QA_WINE_APP below), against the bare loop built
#             for Windows, also under Wine; otherwise said so. No goal: the
#             figures carry Wine's own costs, printed for comparison
#
# Goals: headless at most 1.5 x the loop; crowd at most 0.05 percentage
# points from the twin alone to the twin among the crowd (or from headless
# to crowd, measured one after the other, without a namespace); window at most 2 x the loop.
#
# --compare OTHER runs a second assistant program (an older build, say)
# beside the first in every setting, on a root of its own, so before and
# after are measured side by side in one run. ROUNDS (default 3) repeats all
# settings; the medians close the report, with the spread of the loop's own
# figure as a measure of how noisy the machine was.
#
# Usage: bench/idle_floor.sh [BUILD_DIR] [--rounds N] [--seconds S]
#                            [--compare OTHER_ASSISTANT] [--settings LIST]
#   LIST: comma-separated settings (default headless,crowd,window,wine)
#   --shared-proc: measure among the machine's own processes instead of in a
#   process namespace of the run's own (below)
#
# Where it can (as root, with unshare), the run has a process namespace of
# its own: the assistants see only the run's processes (the loop, the
# content server, the crowd, the display), as on a quiet PC, and never a
# controller simulator of some other program running on the machine, which
# they would connect to. Everything the run started ends with it.
#   QA_WINE_APP: the Windows assistant ("Quorvan Assistant.exe") to measure
#   under wine; by default build-windows/Quorvan Assistant.exe when present.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${QA_IDLE_FLOOR_INNER:-}" ] && [[ " $* " != *" --shared-proc "* ]] && [ "$(id -u)" = 0 ] &&
  command -v unshare >/dev/null && unshare -pf --mount-proc true 2>/dev/null; then
  exec env QA_IDLE_FLOOR_INNER=1 unshare -pf --mount-proc bash "$0" "$@"
fi
build=build
rounds=3
seconds=25
compare=""
settings_list="headless,crowd,window,wine"
while [ $# -gt 0 ]; do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --compare) compare=$2; shift 2 ;;
    --settings) settings_list=$2; shift 2 ;;
    --shared-proc) shift ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) build=$1; shift ;;
  esac
done
app="$build/quorvan-assistant"
[ -x "$app" ] || { echo "no $app: build first (bash scripts/build.sh $build)" >&2; exit 2; }
[ -z "$compare" ] || [ -x "$compare" ] || { echo "no program $compare" >&2; exit 2; }
server="$build/tools/content_server/content_server"
[ -x "$server" ] || { echo "no $server: build first" >&2; exit 2; }
wine_app=${QA_WINE_APP:-}
[ -z "$wine_app" ] && [ -f "build-windows/Quorvan Assistant.exe" ] && wine_app="build-windows/Quorvan Assistant.exe"

work=$(mktemp -d)
started=()   # every process this script started, ended by id at the end
crowd=()
cleanup() {
  local p
  for p in "${crowd[@]}" "${started[@]}"; do kill "$p" 2>/dev/null || true; done
  # The wine server of this run's own prefix, if it ran.
  [ -d "$work/wineprefix" ] && WINEPREFIX=$work/wineprefix wineserver -k 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The floor: sleep to each 10 ms deadline, nothing else.
cat >"$work/bare_loop.c" <<'EOF'
#include <stdlib.h>
#include <time.h>
int main(int argc, char** argv) {
  long ticks = argc > 1 ? atol(argv[1]) : 3000;
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  for (long i = 0; i < ticks; ++i) {
    t.tv_nsec += 10000000;
    if (t.tv_nsec >= 1000000000) { t.tv_nsec -= 1000000000; t.tv_sec += 1; }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, NULL);
  }
  return 0;
}
EOF
cc -O2 -o "$work/bare_loop" "$work/bare_loop.c"

# The demo content server, so the Main page's connection test passes.
"$server" --root "$build/catalogue" --listen 127.0.0.1:0 --port-file "$work/port" \
  >/dev/null 2>&1 &
started+=($!)
for _ in $(seq 300); do [ -s "$work/port" ] && break; sleep 0.1; done
[ -s "$work/port" ] || { echo "the content server did not start" >&2; exit 1; }
server_port=$(cat "$work/port")

# A root per program (each holds its own single-instance lock), on an
# existing store: a first short run imports the resources and saves it.
options() {
  echo --root "$1" --server "127.0.0.1:$server_port" --server-local-port 0 --sim-ports 0:9 --sim-host 127.0.0.1
}
make_root() {
  local root=$work/$1 program=$2
  mkdir -p "$root/c/ProgramData/Tessaly Workshop/Quorvan Assistant"
  cp "$build"/resources/rsc/*.rsc "$root/c/ProgramData/Tessaly Workshop/Quorvan Assistant/"
  # shellcheck disable=SC2046
  "$program" --headless $(options "$root") --ticks 10 >/dev/null 2>&1
}
make_root new "$app"
if [[ ",$settings_list," == *,crowd,* ]]; then make_root quiet "$app"; make_root crowded "$app"; fi
[ -n "$compare" ] && make_root old "$compare"

# CPU time of all of a process's threads so far, in nanoseconds.
# A process that has ended counts as 0 (wine starts short-lived helpers).
cpu_ns() { { cat /proc/"$1"/task/*/schedstat 2>/dev/null || true; } | awk '{ s += $1 } END { printf "%.0f\n", s }'; }

display=""
start_display() {
  [ -n "$display" ] && return 0
  command -v Xvfb >/dev/null || { echo "Xvfb is missing (apt-get install xvfb)" >&2; return 1; }
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" >"$work/x.log" 2>&1 &
  started+=($!)
  local n
  for _ in $(seq 300); do
    n=$(head -n1 "$work/display" 2>/dev/null || true)
    [ -n "$n" ] && xdpyinfo -display ":$n" >/dev/null 2>&1 && { display=":$n"; return 0; }
    sleep 0.1
  done
  echo "Xvfb did not start" >&2
  return 1
}

# run_set SETTING: starts the loop and the program(s), measures them side by
# side, and writes one line "SETTING bare NEW [OLD]" of CPU percentages to
# $work/line (run in this shell, so every process it starts is known here).
run_set() {
  local setting=$1 warm=8
  local ticks=$(( (warm + seconds + 4) * 100 ))
  local -a ids=()
  "$work/bare_loop" "$ticks" &
  ids+=($!)
  local which
  for which in new old; do
    local program=$app
    [ $which = old ] && { [ -n "$compare" ] || continue; program=$compare; }
    # shellcheck disable=SC2046
    case $setting in
      headless|crowd) "$program" --headless $(options "$work/$which") --ticks "$ticks" >/dev/null 2>&1 & ;;
      window) DISPLAY=$display "$program" $(options "$work/$which") --ticks "$ticks" >/dev/null 2>&1 & ;;
    esac
    ids+=($!)
  done
  # With the crowd, two twins of the new program run at the same time, each
  # in a process namespace of its own where it sees nothing of this script:
  # one among 400 idle processes, the other alone. The difference between
  # the two is the crowd's cost, free of the drift between measurements
  # taken one after the other and of the processes this script starts.
  local quiet="" crowded=""
  if [ "$setting" = crowd ] && [ -n "${QA_IDLE_FLOOR_INNER:-}" ]; then
    local holder
    # shellcheck disable=SC2046
    unshare -pf --mount-proc "$app" --headless $(options "$work/quiet") --ticks "$ticks" >/dev/null 2>&1 &
    holder=$!
    started+=("$holder")
    for _ in $(seq 50); do quiet=$(pgrep -P "$holder" | head -n1 || true); [ -n "$quiet" ] && break; sleep 0.1; done
    # shellcheck disable=SC2016,SC2046
    unshare -pf --mount-proc bash -c 'for i in $(seq 400); do sleep 100000 & done; exec "$0" "$@"' \
      "$app" --headless $(options "$work/crowded") --ticks "$ticks" >/dev/null 2>&1 &
    holder=$!
    started+=("$holder")
    for _ in $(seq 50); do crowded=$(pgrep -P "$holder" | head -n1 || true); [ -n "$crowded" ] && break; sleep 0.1; done
    [ -n "$quiet" ] && [ -n "$crowded" ] || quiet="" crowded=""
  fi
  [ -n "$quiet" ] && ids+=("$quiet" "$crowded")
  started+=("${ids[@]}")
  sleep "$warm"
  local -a c0=() c1=()
  local t0 t1 id
  for id in "${ids[@]}"; do c0+=("$(cpu_ns "$id")"); done
  t0=$(date +%s.%N)
  sleep "$seconds"
  for id in "${ids[@]}"; do c1+=("$(cpu_ns "$id")"); done
  t1=$(date +%s.%N)
  for id in "${ids[@]}"; do wait "$id" 2>/dev/null || true; done
  local line=$setting i
  for i in "${!ids[@]}"; do
    [ -n "$quiet" ] && { [ "${ids[$i]}" = "$quiet" ] || [ "${ids[$i]}" = "$crowded" ]; } && continue
    line+=" $(awk -v a="${c0[$i]:-0}" -v b="${c1[$i]:-0}" -v t0="$t0" -v t1="$t1" \
      'BEGIN { printf "%.3f", 100 * (b - a) / 1e9 / (t1 - t0) }')"
  done
  echo "$line" >"$work/line"
  : >"$work/quiet_line"
  # "ALONE AMONG_THE_CROWD" of the twins.
  local q=""
  for i in "${!ids[@]}"; do
    [ -n "$quiet" ] && { [ "${ids[$i]}" = "$quiet" ] || [ "${ids[$i]}" = "$crowded" ]; } || continue
    q+=" $(awk -v a="${c0[$i]:-0}" -v b="${c1[$i]:-0}" -v t0="$t0" -v t1="$t1" \
      'BEGIN { printf "%.3f", 100 * (b - a) / 1e9 / (t1 - t0) }')"
  done
  if [ -n "$q" ]; then echo "$q" >"$work/quiet_line"; fi
}

# The Windows build under Wine, against the same bare loop built for Windows
# (Sleep to each 10 ms deadline) under Wine: each in a wine prefix of its
# own, so each figure holds its own wine server and the helper processes
# Wine starts for it (Wine's device host, for one, is started by any program
# that looks for HID devices and wakes on its own). A program's own process
# and the rest of its prefix are also told apart on a line of their own.
wine_loop=""
build_wine_loop() {
  [ -n "$wine_loop" ] && return 0
  command -v x86_64-w64-mingw32-gcc >/dev/null || return 1
  cat >"$work/bare_loop_win.c" <<'EOC'
#include <windows.h>
#include <stdlib.h>
int main(int argc, char** argv) {
  long ticks = argc > 1 ? atol(argv[1]) : 3000;
  timeBeginPeriod(1);
  ULONGLONG next = GetTickCount64();
  for (long i = 0; i < ticks; ++i) {
    next += 10;
    ULONGLONG now = GetTickCount64();
    if (now < next) Sleep((DWORD)(next - now));
  }
  return 0;
}
EOC
  x86_64-w64-mingw32-gcc -O2 -o "$work/bare_loop.exe" "$work/bare_loop_win.c" -lwinmm || return 1
  wine_loop=$work/bare_loop.exe
}
# Process ids whose environment names the wine prefix $1.
prefix_ids() {
  local d
  for d in /proc/[0-9]*; do
    tr '\0' '\n' <"$d/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$1" && echo "${d#/proc/}"
  done
}
run_wine() {
  local warm=15 ticks=$(( (15 + seconds + 4) * 100 ))
  local loop_prefix=$work/wineprefix-loop app_prefix=$work/wineprefix
  export WINEDEBUG=-all
  local p
  for p in "$loop_prefix" "$app_prefix"; do
    [ -d "$p" ] || WINEPREFIX=$p DISPLAY=$display wineboot -i >/dev/null 2>&1 || true
  done
  mkdir -p "$work/wine/c/ProgramData/Tessaly Workshop/Quorvan Assistant"
  cp "$build"/resources/rsc/*.rsc "$work/wine/c/ProgramData/Tessaly Workshop/Quorvan Assistant/"
  WINEPREFIX=$loop_prefix DISPLAY=$display wine "$wine_loop" "$ticks" >/dev/null 2>&1 &
  started+=($!)
  WINEPREFIX=$app_prefix DISPLAY=$display wine "$wine_app" --root "$work/wine" --server "127.0.0.1:$server_port" \
    --server-local-port 0 --sim-ports 0:9 --sim-host 127.0.0.1 --ticks "$ticks" >/dev/null 2>&1 &
  started+=($!)
  sleep "$warm"
  local -a loop_ids app_ids
  mapfile -t loop_ids < <(prefix_ids "$loop_prefix")
  mapfile -t app_ids < <(prefix_ids "$app_prefix")
  # The assistant's own process, by its executable's name.
  local own="" id
  for id in "${app_ids[@]}"; do
    tr '\0' '\n' <"/proc/$id/cmdline" 2>/dev/null | head -n1 | grep -q "Quorvan Assistant.exe" && own=$id
  done
  local l0=0 l1=0 a0=0 a1=0 o0=0 o1=0 t0 t1
  for id in "${loop_ids[@]}"; do l0=$((l0 + $(cpu_ns "$id"))); done
  for id in "${app_ids[@]}"; do a0=$((a0 + $(cpu_ns "$id"))); done
  [ -n "$own" ] && o0=$(cpu_ns "$own")
  t0=$(date +%s.%N)
  sleep "$seconds"
  for id in "${loop_ids[@]}"; do l1=$((l1 + $(cpu_ns "$id"))); done
  for id in "${app_ids[@]}"; do a1=$((a1 + $(cpu_ns "$id"))); done
  [ -n "$own" ] && o1=$(cpu_ns "$own")
  t1=$(date +%s.%N)
  for p in "$loop_prefix" "$app_prefix"; do WINEPREFIX=$p wineserver -k 2>/dev/null || true; done
  awk -v l0="$l0" -v l1="$l1" -v a0="$a0" -v a1="$a1" -v o0="$o0" -v o1="$o1" -v t0="$t0" -v t1="$t1" \
    'BEGIN { t = t1 - t0
             printf "  (wine: the assistant'"'"'s own process %.3f %%, the rest of its prefix %.3f %%)\n",
                    100 * (o1 - o0) / 1e9 / t, 100 * ((a1 - a0) - (o1 - o0)) / 1e9 / t > "/dev/stderr"
             printf "wine %.3f %.3f\n", 100 * (l1 - l0) / 1e9 / t, 100 * (a1 - a0) / 1e9 / t }' \
    >"$work/line" 2>"$work/wine_detail"
}

start_crowd() {
  local i
  for i in $(seq 400); do
    sleep 100000 &
    crowd+=($!)
  done
}
stop_crowd() {
  local p
  for p in "${crowd[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${crowd[@]}"; do wait "$p" 2>/dev/null || true; done
  crowd=()
}

results="$work/results"
: >"$results"
echo "bare loop beside the assistant${compare:+ (new: $app, old: $compare)}; CPU % of one core over ${seconds} s"
for r in $(seq "$rounds"); do
  for setting in ${settings_list//,/ }; do
    case $setting in
      headless) run_set headless ;;
      crowd) start_crowd; run_set crowd; stop_crowd ;;
      window) start_display || continue; run_set window ;;
      wine)
        if [ -z "$wine_app" ] || ! command -v wine >/dev/null; then
          [ "$r" = 1 ] && echo "wine: not measured (no Windows build: set QA_WINE_APP to \"Quorvan Assistant.exe\", or build build-windows/, and install wine)"
          continue
        fi
        start_display || continue
        build_wine_loop || { [ "$r" = 1 ] && echo "wine: not measured (the bare loop for Windows needs x86_64-w64-mingw32-gcc)"; continue; }
        run_wine ;;
      *) echo "unknown setting $setting" >&2; exit 2 ;;
    esac
    line=$(cat "$work/line")
    echo "round $r: $line" | awk '{
      printf "round %s %-8s loop %6.3f %%  assistant %6.3f %% (%.2f x)", $2, $3, $4, $5, $5 / $4;
      if (NF >= 6) printf "  old %6.3f %% (%.2f x)", $6, $6 / $4;
      printf "\n" }'
    [ "$setting" = wine ] && cat "$work/wine_detail"
    if [ "$setting" = crowd ] && [ -s "$work/quiet_line" ]; then
      # The crowd's cost: the new program with the crowd less its twin beside it without.
      awk '{ printf "  (twins in namespaces of their own: alone %.3f %%, among the 400 %.3f %%; the crowd costs %+.3f points)\n", $1, $2, $2 - $1 }' "$work/quiet_line"
      awk '{ print $2 - $1 }' "$work/quiet_line" >>"$work/crowd_cost"
    fi
    echo "$line" >>"$results"
  done
done

# Medians per setting and column, the loop's spread, and the goals.
crowd_cost=""
[ -s "$work/crowd_cost" ] && crowd_cost=$(sort -g "$work/crowd_cost" | awk '{ a[NR] = $1 } END { print NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }')
awk -v compare="${compare:+1}" -v crowd_cost="$crowd_cost" '
  function median(a, n,   i, j, t) {
    for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  {
    s = $1; n[s]++; if (!(s in seen)) { seen[s] = 1; order[++k] = s }
    bare[s, n[s]] = $2; new_[s, n[s]] = $3; if (NF >= 4) old[s, n[s]] = $4
    if (!(s in lo) || $2 < lo[s]) lo[s] = $2
    if (!(s in hi) || $2 > hi[s]) hi[s] = $2
  }
  END {
    print ""
    print "medians:"
    for (i = 1; i <= k; i++) {
      s = order[i]; m = n[s]
      for (j = 1; j <= m; j++) { a[j] = bare[s, j]; b[j] = new_[s, j]; c[j] = old[s, j] }
      mb = median(a, m); mn = median(b, m); mb_[s] = mb; mn_[s] = mn
      printf "  %-8s loop %6.3f %% (from %.3f to %.3f)  assistant %6.3f %% (%.2f x)", s, mb, lo[s], hi[s], mn, mn / mb
      if (compare && s != "wine") { mo = median(c, m); mo_[s] = mo; printf "  old %6.3f %% (%.2f x)", mo, mo / mb }
      printf "\n"
    }
    print "goals:"
    if ("headless" in mb_) printf "  headless at most 1.5 x the loop:        %.2f x %s\n", mn_["headless"] / mb_["headless"], (mn_["headless"] / mb_["headless"] <= 1.5 ? "met" : "NOT met")
    if (crowd_cost != "") {
      printf "  400 more processes at most +0.05 points: %+.3f points %s (the twin among them against the twin alone)\n", crowd_cost, (crowd_cost <= 0.05 ? "met" : "NOT met")
    } else if (("crowd" in mb_) && ("headless" in mb_)) {
      d = mn_["crowd"] - mn_["headless"]
      printf "  400 more processes at most +0.05 points: %+.3f points %s", d, (d <= 0.05 ? "met" : "NOT met")
      if (compare) printf "  (old: %+.3f)", mo_["crowd"] - mo_["headless"]
      printf "\n"
    }
    if ("window" in mb_) printf "  window at most 2 x the loop:             %.2f x %s\n", mn_["window"] / mb_["window"], (mn_["window"] / mb_["window"] <= 2 ? "met" : "NOT met")
  }' "$results"
