#!/usr/bin/env bash
# Builds the Debian package build/packages/quorvan-assistant_<version>_amd64.deb
# with CPack from a Release build of the project without its tests
# (build-package/, or PACKAGE_BUILD_DIR), its dependencies declared by
# dpkg-shlibdeps from what the binaries link. usage: scripts/package.sh [VERSION] (default: the project's version;
# the package test builds a newer one to try an upgrade). Prints the path.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${PACKAGE_BUILD_DIR:-build-package}
version_option=(-UQA_PACKAGE_VERSION)
[ $# -ge 1 ] && version_option=(-DQA_PACKAGE_VERSION="$1")
missing=()
for tool in dpkg-shlibdeps:dpkg-dev fakeroot:fakeroot; do
  command -v "${tool%%:*}" >/dev/null || missing+=("${tool#*:}")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ]; then apt-get install -y "${missing[@]}" >/dev/null
  else sudo apt-get install -y "${missing[@]}" >/dev/null; fi
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQA_TESTS=OFF "${version_option[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
version=$(cat "$build/packaging/package-version")
(cd "$build" && cpack -G DEB >/dev/null)
# The package is handed out beside the other build results, under build/.
mkdir -p build/packages
cp "$build/packages/quorvan-assistant_${version}_amd64.deb" build/packages/
echo "build/packages/quorvan-assistant_${version}_amd64.deb"
