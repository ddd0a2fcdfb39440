#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the browser version: the game compiled to WebAssembly (inside slivo.js) and its page, into
# BUILD_DIR/site, a folder that any static web server can serve and that also plays opened from
# disk. Needs Debian's emscripten (apt-get install emscripten), which brings node.
#   platform/web/build.sh [BUILD_DIR]     (default: build/web)
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$repo/build/web}
jobs=$(nproc)
((jobs > 8)) && jobs=8

# Debian's emscripten runs its JavaScript tools with the node on PATH; a node that is not Debian's
# does not look for their modules (acorn) where Debian installs them.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

emcmake cmake -S "$repo" -B "$build" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS=-fexceptions \
  -DSLIVO_BUILD_TESTS=OFF -DSLIVO_WITH_TERMINAL=OFF -DSLIVO_WITH_SDL=OFF \
  -DSLIVO_WITH_ALSA=OFF -DSLIVO_WITH_JOYSTICK=OFF \
  -DCMAKE_PROJECT_INCLUDE="$repo/platform/web/add_to_build.cmake" >/dev/null
cmake --build "$build" --target slivo_web_site -j "$jobs"
echo "The page is in $build/site: open its index.html, or serve that folder, e.g." \
     "python3 -m http.server -d $build/site 8000"
