#!/usr/bin/env bash
# Installs what is missing, builds, and plays the shows one after the other, or the
# one named: ./scripts/play.sh [SHOW]. Each show plays in its own folder,
# build/play/SHOW, and what it printed is shown when it ends; a show that cannot start
# is named with its reason and the next one plays. The exit status is 0 only when every
# show played. Ctrl-C ends the show playing and stops the play-through.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh >/dev/null
if [ $# -gt 0 ]; then
    grep -qx -- "$1" build/shows.txt || { echo "no show named '$1'; there are: $(tr '\n' ' ' <build/shows.txt)" >&2; exit 2; }
    shows=("$1")
else
    mapfile -t shows <build/shows.txt
fi
root=$PWD
stop=0
trap 'stop=1' INT  # the terminal's Ctrl-C reaches the show too: it ends, then the script stops
failed=0
for s in "${shows[@]}"; do
    dir=build/play/$s
    rm -rf "$dir"
    mkdir -p "$dir"
    echo "playing $s"
    status=0
    (cd "$dir" && exec "$root/build/$s") || status=$?
    if [ -s "$dir/stdout.txt" ]; then
        cat "$dir/stdout.txt"
    fi
    if [ "$stop" = 1 ]; then
        trap - INT
        kill -INT $$  # ends as bash does on Ctrl-C, so that a script around this one stops too
    fi
    if [ "$status" -ne 0 ]; then
        case $status in
            1) why="the media library did not start" ;;
            2) why="no audio device" ;;
            3) why="the display mode could not be set" ;;
            *) why="it failed" ;;
        esac
        if [ "$status" -gt 128 ]; then
            why="stopped by SIG$(kill -l "$status")"
        fi
        line=$(grep -a -e "^$s: " -e '^WinMain() error: ' "$dir/stderr.txt" 2>/dev/null | tail -n 1 || true)
        if [ -n "$line" ]; then
            why=${line#"$s: "}
        fi
        echo "$s did not play: $why (exit status $status)" >&2
        failed=1
    fi
done
exit "$failed"
