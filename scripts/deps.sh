#!/usr/bin/env bash
# Installs the Debian packages the shows need, only those missing; with "test", also
# those the tests, the capture tool and the benchmarks need; with "package", those that
# build the Debian package; with "web", those the web build needs (and "node", Debian's
# node and npm, for a machine without them).
set -euo pipefail
pkgs=(g++ cmake make pkg-config git libsdl1.2-compat-dev libgl-dev libglu1-mesa-dev
      libgl1-mesa-dri libegl1 libegl-mesa0 libpng-dev)
if [ "${1:-}" = test ]; then
    pkgs+=(googletest libgtest-dev libbenchmark-dev xvfb xauth ffmpeg desktop-file-utils dpkg-dev file time libegl-dev)
elif [ "${1:-}" = package ]; then
    pkgs+=(dpkg-dev file)
elif [ "${1:-}" = web ]; then
    pkgs=(cmake make emscripten chromium python3)
elif [ "${1:-}" = node ]; then
    pkgs=(nodejs npm)
fi
missing=()
for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
as_root=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "installing ${missing[*]} needs root: run this as root, or install sudo" >&2; exit 1; }
    as_root=(sudo)
fi
echo "installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
