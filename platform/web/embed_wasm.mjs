// SPDX-License-Identifier: GPL-2.0-or-later
// Writes a module's WebAssembly as a script, for a page opened from disk, which may fetch no
// .wasm: gzipped (level 9) and in base64, which page.js unpacks with the browser's
// DecompressionStream before the module's own script runs. Packed here, the script is some 11 %
// smaller gzipped again than the module in hexadecimal, which gzip alone had to squeeze.
//   node embed_wasm.mjs slivo.wasm slivo_wasm.js
import { readFileSync, writeFileSync } from 'node:fs';
import { gzipSync } from 'node:zlib';

const [wasmFile, scriptFile] = process.argv.slice(2);
const packed = gzipSync(readFileSync(wasmFile), {level: 9}).toString('base64');
writeFileSync(scriptFile,
    '// The program\'s WebAssembly gzipped, for a page opened from disk (built from ' +
    wasmFile.replace(/^.*[\\/]/, '') + ').\n' +
    `window.slivoPackedWasm = '${packed}';\n`);
