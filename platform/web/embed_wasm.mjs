// SPDX-License-Identifier: GPL-2.0-or-later
// Writes the program's WebAssembly as a script that hands it to the program's loader, for a page
// opened from disk, which may fetch no .wasm.
//   node embed_wasm.mjs slivo.wasm slivo_wasm.js
import { readFileSync, writeFileSync } from 'node:fs';

const [wasmFile, scriptFile] = process.argv.slice(2);
const base64 = readFileSync(wasmFile).toString('base64');
writeFileSync(scriptFile,
    '// The program\'s WebAssembly, for a page opened from disk (built from slivo.wasm).\n' +
    `window.Module.wasmBinary = Uint8Array.from(atob('${base64}'), (c) => c.charCodeAt(0));\n`);
