#!/usr/bin/env bash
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

# The page's icons, icon-32.png, icon-192.png and icon-512.png, into the folder $1: for now a tree
# and a skier drawn on a 16x16 grid and scaled up, written by node (which emscripten needs anyway).
site_icons() {
  mkdir -p "$1"
  node - "$1" <<'EOF'
const fs = require('fs');
const zlib = require('zlib');
const grid = [
  '................', '..........G.....', '.........GGG....', '........GGGGG...',
  '.......GGGGGGG..', '.........GGG....', '........GGGGG...', '.......GGGGGGG..',
  '......GGGGGGGGG.', '..C.......T.....', '.CCC......T.....', '..C.............',
  '.C.C............', 'WWWWW...........', '................', '................',
];
const colours = {'.': [0, 0, 0], G: [0, 170, 0], T: [170, 85, 0], C: [85, 255, 255],
                 W: [170, 170, 170]};
const crcTable = Array.from({length: 256}, (_, n) => {
  for (let k = 0; k < 8; ++k) n = n & 1 ? 0xEDB88320 ^ (n >>> 1) : n >>> 1;
  return n >>> 0;
});
const crc = (bytes) => {
  let c = 0xFFFFFFFF;
  for (const b of bytes) c = crcTable[(c ^ b) & 0xFF] ^ (c >>> 8);
  return (c ^ 0xFFFFFFFF) >>> 0;
};
const chunk = (type, data) => {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'ascii');
  const tail = Buffer.alloc(4);
  tail.writeUInt32BE(crc(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, tail]);
};
for (const size of [32, 192, 512]) {
  const scale = size / 16;
  const rows = [];
  for (let y = 0; y < size; ++y) {
    const row = Buffer.alloc(1 + 3 * size);  // filter 0, then RGB
    for (let x = 0; x < size; ++x) {
      Buffer.from(colours[grid[Math.floor(y / scale)][Math.floor(x / scale)]]).copy(row, 1 + 3 * x);
    }
    rows.push(row);
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header.set([8, 2, 0, 0, 0], 8);  // 8 bits, RGB, deflate, no filter, no interlace
  fs.writeFileSync(`${process.argv[2]}/icon-${size}.png`, Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]), chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(Buffer.concat(rows), {level: 9})), chunk('IEND', Buffer.alloc(0)),
  ]));
}
EOF
}

emcmake cmake -S "$repo" -B "$build" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS=-fexceptions \
  -DSLIVO_BUILD_TESTS=OFF -DSLIVO_WITH_TERMINAL=OFF -DSLIVO_WITH_SDL=OFF \
  -DSLIVO_WITH_ALSA=OFF -DSLIVO_WITH_JOYSTICK=OFF \
  -DCMAKE_PROJECT_INCLUDE="$repo/platform/web/add_to_build.cmake" >/dev/null
# The icons first: the site's service worker is named after every file of the site.
site_icons "$build/site"
cmake --build "$build" --target slivo_web_site -j "$jobs"
echo "The page is in $build/site: open its index.html, or serve that folder, e.g." \
     "python3 -m http.server -d $build/site 8000"
