#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the browser version: the game compiled to WebAssembly (inside slivo.js) and its page, into
# BUILD_DIR/site, a folder that any static web server can serve and that also plays opened from
# disk. Needs Debian's emscripten (apt-get install emscripten), which brings node. The configure is
# the `web` preset's (CMakePresets.json), in BUILD_DIR.
#   platform/web/build.sh [BUILD_DIR]     (default: build/web)
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$repo/build/web}
jobs=$(nproc)
((jobs > 8)) && jobs=8

(cd "$repo" && cmake --preset web -B "$build" >/dev/null)
cmake --build "$build" --target slivo_web_site -j "$jobs"
echo "The page is in $build/site: open its index.html, or serve that folder, e.g." \
     "python3 -m http.server -d $build/site 8000"
