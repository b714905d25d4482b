#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless: once in the plain
# build, once with AddressSanitizer and UndefinedBehaviorSanitizer; then the shows whose
# sound shares values with the drawing, under ThreadSanitizer.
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
