#!/usr/bin/env bash
# The pack in a web browser.
#   scripts/web.sh build                 installs what is missing, builds build-web/site
#   scripts/web.sh [serve]               builds, then serves the site on http://localhost:8000
#   scripts/web.sh capture SHOW [opts]   a show's web build on capture's virtual display
#                                        (the options and outputs of build/capture)
#   scripts/web.sh bench                 the heaviest frames in the browser beside native
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

build() {
    scripts/deps.sh web
    if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
        scripts/deps.sh node
    fi
    [ -d web/node_modules/playwright-core ] || (cd web && npm ci --no-audit --no-fund --silent)
    # emscripten's tools load acorn from Debian's node folder, whatever node is on PATH
    export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
    emcmake cmake -S web -B build-web -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build-web -j "$(nproc)"
    node web/site.mjs "$root" build-web
}

case "${1:-serve}" in
build)
    build
    echo "site: build-web/site"
    ;;
serve)
    build
    echo "serving build-web/site on http://localhost:8000 (Ctrl-C stops)"
    exec python3 -m http.server 8000 --bind 127.0.0.1 --directory build-web/site
    ;;
capture)
    shift
    build >/dev/null
    exec node web/capture.mjs build-web/site "$@"
    ;;
bench)
    build >/dev/null
    cmake --build build-web --target web_bench >/dev/null
    exec node web/bench/run.mjs "$root"
    ;;
*)
    echo "usage: scripts/web.sh [build | serve | capture SHOW [options] | bench]" >&2
    exit 2
    ;;
esac
