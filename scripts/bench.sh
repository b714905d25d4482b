#!/usr/bin/env bash
# Installs what is missing, builds, and runs the benchmarks of every show.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
scripts/build.sh >/dev/null
for b in build/bench/bench_*; do
    echo "== ${b##*/bench_}"
    "$b"
done
