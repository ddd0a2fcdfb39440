// SPDX-License-Identifier: GPL-2.0-or-later
// Writes the program's WebAssembly as a script that hands it to the program's loader, for a page
// opened from disk, which may fetch no .wasm. In hexadecimal rather than base64: each byte stays
// two whole characters, so gzip finds the module's repeats and the script packs some 13 % smaller.
//   node embed_wasm.mjs slivo.wasm slivo_wasm.js
import { readFileSync, writeFileSync } from 'node:fs';

const [wasmFile, scriptFile] = process.argv.slice(2);
const hex = readFileSync(wasmFile).toString('hex');
writeFileSync(scriptFile,
    '// The program\'s WebAssembly, for a page opened from disk (built from slivo.wasm).\n' +
    'window.Module.wasmBinary = (function(hex) {\n' +
    '  const bytes = new Uint8Array(hex.length / 2);\n' +
    '  for (let i = 0; i < bytes.length; ++i) bytes[i] = parseInt(hex.substr(2 * i, 2), 16);\n' +
    '  return bytes;\n' +
    `})('${hex}');\n`);
