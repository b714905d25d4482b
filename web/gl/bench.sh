#!/usr/bin/env bash
# The six OpenGL shows' drawing speed in headless Chromium's software WebGL beside the
# same shows natively on Mesa's software rasteriser (llvmpipe, on the capture tool's
# offscreen display), in one run: each is driven through its capture tool (build/capture,
# web/capture.mjs) on the same virtual clock, so both draw the same frames; a short run is
# taken from a long one to leave start-up out, and the better of two tries counts, so that
# a busy moment of the machine does not. Neither side reads its frames back as it goes:
# the browser's capture reads only the frames it records (here one a run), and the
# desktop's, which reads every frame, is given a glReadPixels that does nothing, so that
# both time the drawing alone, as when the show is played.
#   web/gl/bench.sh [FRAMES]    (after scripts/build.sh and scripts/web.sh build; 240 frames)
set -euo pipefail
cd "$(dirname "$0")/../.."
n=${1:-240}
short=30
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
printf 'void glReadPixels(int x, int y, int w, int h, unsigned f, unsigned t, void *p) {}\n' |
    cc -shared -fPIC -x c - -o "$scratch/noread.so"

# seconds taken by the command, to the millisecond
seconds() {
    local t0 t1
    t0=$(date +%s%N)
    "$@" >/dev/null 2>&1
    t1=$(date +%s%N)
    echo $(((t1 - t0) / 1000000)) | awk '{printf "%.3f", $1 / 1000}'
}

# frames a second of the capture command after the show's name $1, from a short and a
# long run, the better of two tries
fps() {
    local show=$1
    shift
    local a b best=0 try
    for try in 1 2; do
        a=$(seconds "$@" "$show" --frames $((short - 1)) --out "$scratch/$show-a/" --overwrite)
        b=$(seconds "$@" "$show" --frames $((n - 1)) --out "$scratch/$show-b/" --overwrite)
        best=$(awk -v a="$a" -v b="$b" -v f=$((n - short)) -v best="$best" \
            'BEGIN { r = (b > a ? f / (b - a) : 0); printf "%.1f", (r > best ? r : best) }')
    done
    echo "$best"
}

printf '%-8s %10s %10s %7s\n' show native web ratio
for show in orrimar vistel drevan tolvane lunvik sornel; do
    native=$(fps "$show" env LD_PRELOAD="$scratch/noread.so" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy build/capture)
    web=$(fps "$show" node web/capture.mjs build-web/site)
    ratio=$(awk -v w="$web" -v d="$native" 'BEGIN { printf "%.2f", (d > 0 ? w / d : 0) }')
    printf '%-8s %10s %10s %7s\n' "$show" "$native" "$web" "${ratio}x"
done
