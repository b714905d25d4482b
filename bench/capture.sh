#!/usr/bin/env bash
# What recording costs: each show run alone on the virtual clock under the preload library
# (its pictures go nowhere), against captures of the same length to a contact sheet, to PNG
# frames and to a video, side by side; prints the times and their ratios to the show alone;
# then the command's own peak memory for a long sheet and a long recording with sound.
#   bench/capture.sh [BUILD_FOLDER] [RUNS]    (default: build, best of 3)
set -euo pipefail

# The show alone: the preload library's clock and display, on SDL's dummy video driver
# (offscreen for an OpenGL show, which needs a context), sending its pictures to /dev/null.
if [ "${1:-}" = --alone ]; then  # --alone BUILD FOLDER SHOW SECONDS DRIVER: one run, to be timed
    cd "$3"
    exec env LD_PRELOAD="$2/libcapture_preload.so" CAPTURE_FD=9 CAPTURE_FPS=60/1 \
        CAPTURE_END=$(($5 * 60 * 1000)) CAPTURE_TIME=946684800 CAPTURE_TICKS=0 \
        SDL_VIDEODRIVER="$6" SDL_AUDIODRIVER=dummy SDL12COMPAT_SYNC_TO_VBLANK=0 "$2/$4" 9>/dev/null
fi

cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}") runs=${2:-3}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The real time of a command, in seconds.
timed() {
    rm -rf "$tmp/out" "$tmp/out.png" "$tmp/out.mp4"
    /usr/bin/time -f %e -o "$tmp/time" "$@" >/dev/null 2>&1
    tail -1 "$tmp/time"
}

min() { awk -v a="$1" -v b="${2:-$1}" 'BEGIN { print (a < b) ? a : b }'; }

printf '%-8s %4s %8s %8s %8s %8s   %s\n' show s alone sheet frames video "ratios: sheet frames video"
for entry in hallek:20:dummy ambrell:20:dummy orrimar:5:offscreen; do
    IFS=: read -r show seconds driver <<<"$entry"
    c="$build/capture $show --seconds $seconds --quiet --out"
    a="" s="" f="" v=""
    for _ in $(seq "$runs"); do  # the best of each, taken in turns so that a busy moment hits all alike
        a=$(min "$(timed "$0" --alone "$build" "$tmp" "$show" "$seconds" "$driver")" "$a")
        s=$(min "$(timed $c "$tmp/out.png")" "$s")
        f=$(min "$(timed $c "$tmp/out")" "$f")
        v=$(min "$(timed $c "$tmp/out.mp4")" "$v")
    done
    printf '%-8s %4s %8s %8s %8s %8s   %s\n' "$show" "$seconds" "$a" "$s" "$f" "$v" \
        "$(awk -v a="$a" -v s="$s" -v f="$f" -v v="$v" 'BEGIN { printf "%.2f %.2f %.2f", s / a, f / a, v / a }')"
done

# The command's own peak memory (not its show's), in MB: its high-water mark, read until it ends.
peak() {
    rm -rf "$tmp/out" "$tmp/out.png"
    "$@" >/dev/null 2>&1 &
    local pid=$! hwm=0 v
    while kill -0 "$pid" 2>/dev/null; do
        v=$(awk '/^VmHWM/ { print $2 }' "/proc/$pid/status" 2>/dev/null) && [ -n "$v" ] && hwm=$v
        sleep 0.05
    done
    wait "$pid" || true
    echo $((hwm / 1024))
}
echo "peak memory of the command: $(peak "$build/capture" lunvik --seconds 17 --sheet 1000 --quiet --out "$tmp/out.png") MB" \
    "for lunvik's 1000-thumbnail sheet, $(peak "$build/capture" sornel --fps 1 --seconds 600 --frames 0 --quiet \
    --out "$tmp/out") MB for 10 minutes of sornel with its sound"
