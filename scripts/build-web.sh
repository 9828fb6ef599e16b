#!/usr/bin/env bash
# Builds the browser page into build-web/page/ (open build-web/page/index.html
# in a browser, from disk or from any static host), installing emscripten
# first when it is missing. Arguments go to CMake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh web
# Debian's emscripten runs its optimizer with Node, which finds Debian's
# JavaScript packages (acorn) only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build build-web -j2
