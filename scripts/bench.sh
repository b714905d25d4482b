#!/usr/bin/env bash
# Installs what is missing, builds, and runs the benchmarks of every show, then times
# what recording costs against the shows alone, counts each show's presents per second in
# an X11 window with no vertical blank, and sets the software shows' heaviest frames in
# the browser beside native.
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
echo "== presents"
bench/presents.sh build
echo "== web: heaviest frames in the browser beside native, and page sizes"
scripts/web.sh bench
echo "== web GL: the OpenGL shows in the browser beside native"
web/gl/bench.sh
