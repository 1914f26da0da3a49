#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and a display-less run
# need, when they are missing. Nothing is done when all are present.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libsdl2-dev libpng-dev libhidapi-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-dev
  libfreetype-dev fonts-dejavu-core
  xvfb xauth x11-utils xdotool
  libsdl2-ttf-dev
  libstb-dev
  sox imagemagick libimage-exiftool-perl
  ccache
  python3
)
if [ "${1:-}" = "--list" ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "These packages are missing and this user cannot install them: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
