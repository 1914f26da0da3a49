#!/usr/bin/env bash
# Installs, upgrades and removes the Debian package for real, with dpkg, in a
# throw-away root (dpkg --root): nothing on this machine changes. Two users
# (homes below the root) run the installed assistant headless; each gets a
# store of their own, filled from the package's resource files. After an
# upgrade to a newer version the next start brings the resource files again;
# removing and purging the package leaves both stores in place.
# usage: scripts/package-test.sh   (builds the two packages with scripts/package.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
old_version=$(sed -n 's/^project(quorvan_assistant VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
new_version="${old_version}.1"
echo "== building the packages $old_version and $new_version"
new_deb=$(bash scripts/package.sh "$new_version")
kept=$(mktemp -d)
trap 'rm -rf "$kept"' EXIT
cp "$new_deb" "$kept/"
new_deb="$kept/$(basename "$new_deb")"
old_deb=$(bash scripts/package.sh)
tools=${PACKAGE_BUILD_DIR:-build-package}/tools/qstore/qstore

root=$(mktemp -d /tmp/quorvan-package-root-XXXXXX)
trap 'rm -rf "$kept" "$root"' EXIT
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# The libraries the package depends on are this machine's, not the empty
# root's: the dependency check is skipped there, and the programs run with
# the machine's libraries.
# Its complaints about them go to a log shown when a step fails.
pkg() {
  if ! dpkg --root="$root" --force-depends --log=/dev/null "$@" 2>"$root/dpkg.err"; then
    cat "$root/dpkg.err" >&2
    return 1
  fi
}

failures=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1; shift
  if "$@" >/dev/null 2>&1; then echo "  ok:     $what"
  else echo "  FAILED: $what"; failures=$((failures + 1)); fi
}

# A user: a home, a runtime folder for the single-instance lock, and no
# XDG_DATA_HOME of the caller's.
as_user() {  # as_user NAME COMMAND...
  local home="$root/home/$1"; shift
  mkdir -p "$home/run"
  env -u XDG_DATA_HOME -u QUORVAN_ROOT HOME="$home" XDG_RUNTIME_DIR="$home/run" "$@"
}
data_of() { echo "$root/home/$1/.local/share/quorvan/ProgramData/Tessaly Workshop/Quorvan Assistant"; }
start() {  # start USER: the installed assistant, headless, one second of ticks
  as_user "$1" "$root/usr/bin/quorvan-assistant" --headless --ticks 100 \
    --server 127.0.0.1:9 --server-local-port 0 --sim-ports 0:9 --sim-host 127.0.0.1
}
stored() {  # stored USER: the names in the user's store, one a line
  as_user "$1" "$2" ls | awk 'NR > 1 { print substr($0, 8, 32) }' | sed 's/ *$//' | grep '^QA ' | sort
}
shipped=$(dpkg -c "$old_deb" | sed -n 's|.*/usr/share/quorvan-assistant/rsc/\(.*\)\.rsc$|\1|p' | sort)
shipped_count=$(echo "$shipped" | wc -l)

echo "== install $old_version into $root"
pkg -i "$old_deb" >/dev/null
pkg -l quorvan-assistant | tail -1
check "the programs are in /usr/lib/quorvan-assistant" \
  test -x "$root/usr/lib/quorvan-assistant/quorvan-assistant" -a -x "$root/usr/lib/quorvan-assistant/ZA Vivazedev.exe" \
  -a -x "$root/usr/lib/quorvan-assistant/qstore" -a -x "$root/usr/lib/quorvan-assistant/content_server"
check "quorvan-assistant and qstore are on the PATH" \
  test -x "$root/usr/bin/quorvan-assistant" -a -x "$root/usr/bin/qstore"
check "the desktop entry and the icon" \
  test -f "$root/usr/share/applications/quorvan-assistant.desktop" \
  -a -f "$root/usr/share/icons/hicolor/48x48/apps/quorvan-assistant.png"
check "desktop-file-validate likes the entry" \
  sh -c "! command -v desktop-file-validate || desktop-file-validate '$root/usr/share/applications/quorvan-assistant.desktop'"

for user in anna ben; do
  echo "== $user starts the assistant for the first time"
  start "$user"
  data=$(data_of "$user")
  check "$user has a store" test -s "$data/Quorvan Assistant Storage 400"
  check "$user's stamp says $old_version" grep -qx "$old_version" "$data/Quorvan Assistant Package Version"
  check "no resource file is left in $user's data folder" sh -c "! ls '$data'/*.rsc"
  check "$user's store holds the $shipped_count shipped files" \
    test "$(stored "$user" "$root/usr/bin/qstore")" = "$shipped"
  check "$user's store passes qstore check" as_user "$user" "$root/usr/bin/qstore" check
done
echo "   anna's store: $(stored anna "$root/usr/bin/qstore" | wc -l) shipped files; ben's: $(stored ben "$root/usr/bin/qstore" | wc -l)"

echo "== anna deletes a layout from her store; an ordinary start does not bring it back"
as_user anna "$root/usr/bin/qstore" rm "QA PageSetup"
start anna
has_setup() { stored "$1" "$root/usr/bin/qstore" | grep -qx 'QA PageSetup'; }
check "anna's store holds one file fewer" test "$(stored anna "$root/usr/bin/qstore" | wc -l)" = $((shipped_count - 1))
check "QA PageSetup stays deleted for anna" eval '! has_setup anna'
check "ben still has QA PageSetup" has_setup ben

echo "== upgrade to $new_version"
pkg -i "$new_deb" >/dev/null
pkg -l quorvan-assistant | tail -1
check "the package's version file says $new_version" \
  grep -qx "$new_version" "$root/usr/share/quorvan-assistant/package-version"
start anna
data=$(data_of anna)
check "anna's stamp says $new_version" grep -qx "$new_version" "$data/Quorvan Assistant Package Version"
check "the upgrade brought QA PageSetup back to anna's store" \
  test "$(stored anna "$root/usr/bin/qstore")" = "$shipped"
check "anna's store passes qstore check" as_user anna "$root/usr/bin/qstore" check
check "ben's stamp still says $old_version until he starts" \
  grep -qx "$old_version" "$(data_of ben)/Quorvan Assistant Package Version"
start ben
check "ben's stamp says $new_version after his start" \
  grep -qx "$new_version" "$(data_of ben)/Quorvan Assistant Package Version"

echo "== remove (the package has no configuration files: removing is purging)"
before_anna=$(md5sum < "$(data_of anna)/Quorvan Assistant Storage 400")
pkg -r quorvan-assistant >/dev/null
check "the programs are gone" test ! -e "$root/usr/lib/quorvan-assistant/quorvan-assistant" -a ! -e "$root/usr/bin/quorvan-assistant"
check "nothing of the package is left in the root" \
  test -z "$(find "$root" -mindepth 1 -path "$root/home" -prune -o -name '*quorvan*' -print -quit)"
check "dpkg knows it no more" eval '! dpkg --root="$root" -s quorvan-assistant'

for user in anna ben; do
  check "$user's store is still there and whole" \
    test "$(stored "$user" "$tools")" = "$shipped"
done
check "anna's store is unchanged by the removal" \
  test "$(md5sum < "$(data_of anna)/Quorvan Assistant Storage 400")" = "$before_anna"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all checks passed"
