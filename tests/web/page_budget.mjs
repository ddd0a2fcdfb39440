// SPDX-License-Identifier: GPL-2.0-or-later
// The page's size budget: what a first visit over http loads (the page, its script, the program's
// JavaScript and WebAssembly, the manifest, the service worker and every file it keeps), and what
// a page opened from disk loads (the page, its script, the program with its WebAssembly inside a
// script, the icon), each file counted gzipped at level 9. Exits 1 over budget.
//   node tests/web/page_budget.mjs SITE_DIR
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { gzipSync, brotliCompressSync, constants } from 'node:zlib';

// Bytes, gzipped at level 9, each file on its own. The aim is 60,000 over http (not reached) and
// 80,000 from disk; these are what the page reaches now, so that it does not grow unnoticed, with
// a few hundred bytes for what moves between builds of the same source (the folder it is built in,
// the service worker's hashes).
export const kHttpBudget = 78900;
export const kDiskBudget = 84900;

export function fileSizes(siteDir, name) {
  const bytes = readFileSync(path.join(siteDir, name));
  return {
    bytes: bytes.length,
    gzipBytes: gzipSync(bytes, { level: 9 }).length,
    brotliBytes: brotliCompressSync(bytes, {
      params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length },
    }).length,
  };
}

// The files a first visit over http loads: the service worker's own and those it keeps (its list
// names the folder, './', which is index.html), and the page's icon (the home screen's are fetched
// only when the page is installed).
export function httpFiles(siteDir) {
  const worker = readFileSync(path.join(siteDir, 'service_worker.js'), 'utf8');
  const kept = [...worker.matchAll(/\['([^']+)', '[0-9a-f]{64}'\]/g)].map((m) => m[1]);
  if (kept.length === 0) throw new Error('service_worker.js names no files');
  const files = new Set(kept.map((file) => (file === './' ? 'index.html' : file)));
  files.add('service_worker.js');
  files.add('icon-32.png');  // the page's own icon, which the worker keeps once asked for it
  return [...files].sort();
}

export const diskFiles = ['icon-32.png', 'index.html', 'kept_games.js', 'page.js', 'slivo.js', 'slivo_wasm.js'];

export function budget(siteDir) {
  const total = (files) => {
    const sizes = Object.fromEntries(files.map((file) => [file, fileSizes(siteDir, file)]));
    const sum = (key) => Object.values(sizes).reduce((s, size) => s + size[key], 0);
    return { files: sizes, bytes: sum('bytes'), gzipBytes: sum('gzipBytes'), brotliBytes: sum('brotliBytes') };
  };
  return { http: total(httpFiles(siteDir)), disk: total(diskFiles) };
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const siteDir = process.argv[2];
  if (!siteDir) {
    console.error('usage: node tests/web/page_budget.mjs SITE_DIR');
    process.exit(2);
  }
  const { http, disk } = budget(siteDir);
  let ok = true;
  for (const [what, sizes, limit] of [['first visit over http', http, kHttpBudget],
                                      ['opened from disk', disk, kDiskBudget]]) {
    const files = Object.entries(sizes.files).map(([file, s]) => `${file} ${s.gzipBytes}`).join(', ');
    const over = sizes.gzipBytes > limit;
    ok &&= !over;
    console.log(`${what}: ${sizes.gzipBytes} bytes gzipped (budget ${limit}${over ? ', OVER' : ''}): ${files}`);
  }
  process.exit(ok ? 0 : 1);
}
