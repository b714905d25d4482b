#!/usr/bin/env bash
# Presents per second: each show in a real X11 window with no vertical blank (Xvfb) for a
# few seconds, its presents counted by a preloaded counter; prints the rate after its
# first second, with the shortest and longest gap between presents.
#   bench/presents.sh [SHOWS_FOLDER] [SECONDS]    (default: build, 5)
set -euo pipefail
cd "$(dirname "$0")/.."
shows=$(realpath "${1:-build}") seconds=${2:-5}
counter=$PWD/build/tests/libpresent_count.so
[ -f "$counter" ] || { echo "no $counter: build the tests first" >&2; exit 1; }
tmp=$(mktemp -d)
exec 3>"$tmp/display"
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 2>/dev/null &
xvfb=$!
exec 3>&-
trap 'kill $xvfb 2>/dev/null; rm -rf "$tmp"' EXIT
for _ in $(seq 100); do
    [ -s "$tmp/display" ] && break
    sleep 0.1
done
display=:$(head -1 "$tmp/display")
printf '%-8s %12s %9s %9s\n' show presents/s "min ms" "max ms"
while read -r s; do
    [ -x "$shows/$s" ] || continue
    rm -rf "$tmp/run" && mkdir "$tmp/run"
    # SIGTERM ends a show that takes it; one that does not is killed two seconds later
    (cd "$tmp/run" && DISPLAY=$display SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
        PRESENT_COUNT="$tmp/count" LD_PRELOAD="$counter" exec timeout --foreground -k 2 "$seconds" "$shows/$s") >/dev/null 2>&1 || true
    od -An -t d8 -v "$tmp/count" | tr -s ' ' '\n' | awk -v s="$s" '
        NF { v[n++] = $1 }
        END {
            c = v[0] < n - 1 ? v[0] : n - 1
            for (i = 1; i <= c; i++)
                if (v[i] >= v[1] + 1e9) { if (!f) f = i; l = i }
            if (!f || l == f) { printf "%-8s %12s\n", s, "too few"; exit }
            lo = 1e18; hi = 0
            for (i = f + 1; i <= l; i++) { g = v[i] - v[i - 1]; if (g < lo) lo = g; if (g > hi) hi = g }
            printf "%-8s %12.1f %9.2f %9.2f\n", s, (l - f) / ((v[l] - v[f]) / 1e9), lo / 1e6, hi / 1e6
        }'
done <build/shows.txt
