#!/usr/bin/env bash
# Installs what is missing, builds, and makes the Debian package of the pack in
# build/package/, printing its path: sudo apt install ./build/package/shows_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh package
scripts/build.sh >/dev/null
mkdir -p build/package
rm -f build/package/*.deb
cpack --config build/CPackConfig.cmake -G DEB -B build/package >build/package/cpack.log 2>&1 ||
    { cat build/package/cpack.log >&2; exit 1; }
ls build/package/*.deb
