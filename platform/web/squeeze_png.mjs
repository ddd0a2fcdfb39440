// SPDX-License-Identifier: GPL-2.0-or-later
// Rewrites a PNG file with its image data deflated at the best compression: the build's PNG
// writer stores the data uncompressed, which would make the page's largest icon about 1 MB.
//   node squeeze_png.mjs FILE
import { readFileSync, writeFileSync } from 'node:fs';
import { deflateSync, inflateSync } from 'node:zlib';

const file = process.argv[2];
const png = readFileSync(file);
const kSignature = 8;

const crcTable = Array.from({ length: 256 }, (_, n) => {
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

// The chunks as they are, except that every IDAT's data, joined, becomes one IDAT recompressed,
// where the first was.
const before = [], after = [], idat = [];
let at = kSignature;
while (at < png.length) {
  const length = png.readUInt32BE(at);
  const type = png.toString('ascii', at + 4, at + 8);
  const whole = png.subarray(at, at + 12 + length);
  if (type === 'IDAT') idat.push(png.subarray(at + 8, at + 8 + length));
  else (idat.length ? after : before).push(whole);
  at += 12 + length;
}
if (idat.length === 0) throw new Error(`${file}: no image data`);
const data = deflateSync(inflateSync(Buffer.concat(idat)), { level: 9 });
writeFileSync(file, Buffer.concat([png.subarray(0, kSignature), ...before, chunk('IDAT', data), ...after]));
