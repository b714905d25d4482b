#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless: once in the plain
# build, once with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for variant in plain sanitize; do
    dir=build
    [ $variant = sanitize ] && dir=build-sanitize
    echo "== $variant build"
    scripts/build.sh $([ $variant = sanitize ] && echo sanitize) >/dev/null
    (cd "$dir" && ctest -j "$(nproc)" --output-on-failure)
done
