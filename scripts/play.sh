#!/usr/bin/env bash
# Installs what is missing, builds, and plays the shows one after the other, or the
# one named: ./scripts/play.sh [SHOW]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh >/dev/null
if [ $# -gt 0 ]; then
    grep -qx -- "$1" build/shows.txt || { echo "no show named '$1'; there are: $(tr '\n' ' ' <build/shows.txt)" >&2; exit 2; }
    shows=("$1")
else
    mapfile -t shows <build/shows.txt
fi
for s in "${shows[@]}"; do
    echo "playing $s"
    "build/$s"
done
