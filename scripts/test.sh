#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless: once in the plain
# build, once with AddressSanitizer and UndefinedBehaviorSanitizer; then the shows whose
# sound shares values with the drawing, under ThreadSanitizer; then the web build in
# headless Chromium against the desktop captures, and its OpenGL layer against desktop
# OpenGL.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
echo "== plain build"
scripts/build.sh >/dev/null
(cd build && ctest -j "$(nproc)" --output-on-failure)
echo "== sanitizer build"
scripts/build.sh sanitize >/dev/null
(cd build-sanitize && ctest -j "$(nproc)" --output-on-failure)
echo "== thread checks"
scripts/tsan.sh
echo "== web build"
scripts/web.sh build >/dev/null
node web/tests/run.mjs .
echo "== web GL layer against desktop OpenGL"
cmake -S web/gl/test -B build/webgl-test -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/webgl-test -j "$(nproc)" >/dev/null
ctest --test-dir build/webgl-test --output-on-failure
