#!/usr/bin/env bash
# Installs what is missing, builds, and runs the benchmarks of every show, then times
# what recording costs against the shows alone.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
scripts/build.sh >/dev/null
for b in build/bench/bench_*; do
    echo "== ${b##*/bench_}"
    "$b"
done
echo "== capture"
bench/capture.sh build
echo "== web: heaviest frames in the browser beside native, and page sizes"
scripts/web.sh bench
