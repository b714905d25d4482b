#!/usr/bin/env bash
# Thread checks: builds the shows whose audio callback shares values with the drawing
# into build-tsan/ with ThreadSanitizer, runs each one on its own for a few seconds with
# a real audio thread, pressing Escape on a timer to walk it through its phases, and
# fails on the first report.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
declare -A keys=(
    [tolvane]=300,3500,4000  # 4 -> 3, then phase 2 by itself (the sound reopens), 1, the end
    [sornel]=46000           # any key ends it; from 45 s the surface reads the drum step
)
shows=()
for s in tolvane sornel; do
    [ -f "$s/CMakeLists.txt" ] && shows+=("$s")
done
[ ${#shows[@]} -eq 0 ] && exit 0
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build build-tsan -j "$(nproc)" --target "${shows[@]}" >/dev/null
# shellcheck disable=SC2046
c++ -shared -fPIC -O1 tests/tsan_keys.cpp -o build-tsan/libtsan_keys.so $(pkg-config --cflags --libs sdl) -ldl
failed=0
for s in "${shows[@]}"; do
    dir=$(mktemp -d)
    status=0
    (cd "$dir" && env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LP_NUM_THREADS=0 \
        TSAN_OPTIONS="halt_on_error=1 exitcode=66 ${TSAN_OPTIONS:-}" TSAN_KEYS="${keys[$s]}" \
        LD_PRELOAD="$root/build-tsan/libtsan_keys.so" timeout -s KILL 60 "$root/build-tsan/$s") || status=$?
    if [ "$status" -eq 0 ]; then
        echo "$s: no data race"
    else
        echo "$s: exit status $status"
        cat "$dir/stderr.txt" 2>/dev/null || true
        failed=1
    fi
    rm -rf "$dir"
done
exit "$failed"
