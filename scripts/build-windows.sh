#!/usr/bin/env bash
# Cross-builds the Windows programs with mingw-w64 into build-windows/,
# statically linked, lays the installation files into
# build-windows/installation-files/ and, where the packaging script is
# there, builds the setup program from them.
#
#   bash scripts/build-windows.sh [TARGET...]
#
# Without targets the three programs and the tools are built. The build
# steps that run layoutc and demo_catalogue take those from the Linux build
# tree (build/, or QA_HOST_BUILD), which is configured and built as far as
# they need when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=${QA_WINDOWS_BUILD:-build-windows}
host=${QA_HOST_BUILD:-build}

# Packages: the Linux build's own, then the cross compiler, Wine (the tests
# run the programs under it), NSIS and GoogleTest's sources.
bash scripts/install-deps.sh
windows_packages=(mingw-w64 g++-mingw-w64-x86-64-posix wine wine64 nsis googletest)
missing=()
for p in "${windows_packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -eq 0 ]; then sudo=(); elif command -v sudo >/dev/null 2>&1; then sudo=(sudo); else
    echo "These packages are missing and this user cannot install them: ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The host tools the cross build runs.
if [ ! -f "$host/build.ninja" ]; then
  cmake -S . -B "$host" -G Ninja >/dev/null
fi
cmake --build "$host" -j "$(nproc)" --target layoutc demo_catalogue

cmake -S . -B "$out" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DQA_HOST_BUILD="$root/$host" >/dev/null

if [ $# -gt 0 ]; then
  cmake --build "$out" -j "$(nproc)" --target "$@"
  exit 0
fi

programs=(quorvan-assistant quorvan-finish-install quorvan-uninstall qstore content_server
          controller_sim qa_resources demo_catalogue_files)
cmake --build "$out" -j "$(nproc)" --target "${programs[@]}"

# The installation files, flat in one folder, without debug information.
rm -rf "$out/installation-files"
cmake --install "$out" --prefix "$out/installation-files" --strip >/dev/null
echo "Installation files in $out/installation-files:"
ls -l "$out/installation-files" | sed 1d

if [ -f scripts/build-windows-setup.sh ]; then
  bash scripts/build-windows-setup.sh "$out"
fi
