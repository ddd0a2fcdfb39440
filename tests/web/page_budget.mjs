// SPDX-License-Identifier: GPL-2.0-or-later
// The page's size budget: what a first visit over http loads (the page, its script, the player's
// JavaScript and WebAssembly, the manifest, the service worker and every file it keeps as it
// installs), and what a page opened from disk loads (the page, its script, the player with its
// WebAssembly inside a script, the icon), each file counted gzipped at level 9; and the same for a
// visit that watches, which loads the full module as well (over http the worker still keeps the
// player) or instead (from disk). Exits 1 over budget, or when the player holds what watches.
//   node tests/web/page_budget.mjs SITE_DIR
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { gzipSync, brotliCompressSync, constants } from 'node:zlib';

// Bytes, gzipped at level 9, each file on its own. The aims are 60,000 over http and 80,000 from
// disk for a first visit; the budgets keep the page near what it reaches now, so that it does not
// grow unnoticed, with some 1.5 % for what moves between builds of the same source: node's zlib
// packs differently from one release to the next (Debian 12's node 18 against a newer one: up to
// 1 % on a file), and so do the glue's minifier and the service worker's hashes.
export const kHttpBudget = 60000;
export const kDiskBudget = 58500;
export const kWatchHttpBudget = 130000;
export const kWatchDiskBudget = 80000;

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

// The `['file', 'hash']` pairs of the service worker's list `list`.
function workerList(siteDir, list) {
  const worker = readFileSync(path.join(siteDir, 'service_worker.js'), 'utf8');
  const found = new RegExp(`${list}\\s*=\\s*\\[(.*?)\\];`).exec(worker);
  if (!found) throw new Error(`service_worker.js has no ${list}`);
  return [...found[1].matchAll(/\['([^']+)', '[0-9a-f]{64}'\]/g)].map((m) => m[1]);
}

// The files a first visit over http loads: the service worker's own and those it keeps as it
// installs (its list names the folder, './', which is index.html), and the page's icon (the home
// screen's are fetched only when the page is installed).
export function httpFiles(siteDir) {
  const kept = workerList(siteDir, 'kFiles');
  if (kept.length === 0) throw new Error('service_worker.js names no files');
  const files = new Set(kept.map((file) => (file === './' ? 'index.html' : file)));
  files.add('service_worker.js');
  files.add('icon-32.png');  // the page's own icon, which the worker keeps once asked for it
  return [...files].sort();
}

// The full module, which the worker keeps once it is fetched.
export function viewerFiles(siteDir) {
  const files = workerList(siteDir, 'kLater');
  if (files.length === 0) throw new Error('service_worker.js names no module that watches');
  return files.sort();
}

const kPageFiles = ['icon-32.png', 'index.html', 'kept_games.js', 'page.js'];
export const diskFiles = [...kPageFiles, 'slivo.js', 'slivo_wasm.js'];
export const watchDiskFiles = [...kPageFiles, 'slivo_viewer.js', 'slivo_viewer_wasm.js'];

export function budget(siteDir) {
  const total = (files) => {
    const sizes = Object.fromEntries(files.map((file) => [file, fileSizes(siteDir, file)]));
    const sum = (key) => Object.values(sizes).reduce((s, size) => s + size[key], 0);
    return { files: sizes, bytes: sum('bytes'), gzipBytes: sum('gzipBytes'), brotliBytes: sum('brotliBytes') };
  };
  const http = httpFiles(siteDir);
  const viewer = viewerFiles(siteDir);
  return {
    http: total(http),
    disk: total(diskFiles),
    viewer: total(viewer),
    watchHttp: total([...new Set([...http, ...viewer])].sort()),
    watchDisk: total(watchDiskFiles),
  };
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const siteDir = process.argv[2];
  if (!siteDir) {
    console.error('usage: node tests/web/page_budget.mjs SITE_DIR');
    process.exit(2);
  }
  const sizes = budget(siteDir);
  let ok = true;
  for (const [what, key, limit] of [['first visit over http', 'http', kHttpBudget],
                                    ['opened from disk', 'disk', kDiskBudget],
                                    ['a visit that watches, over http', 'watchHttp', kWatchHttpBudget],
                                    ['a visit that watches, from disk', 'watchDisk', kWatchDiskBudget]]) {
    const files = Object.entries(sizes[key].files).map(([file, s]) => `${file} ${s.gzipBytes}`).join(', ');
    const over = sizes[key].gzipBytes > limit;
    ok &&= !over;
    console.log(`${what}: ${sizes[key].gzipBytes} bytes gzipped (budget ${limit}${over ? ', OVER' : ''}): ${files}`);
  }
  // The player links none of the watching: the page's functions that only the viewer and the
  // recordings it is handed call are in the full module's glue alone.
  const kWatching = ['_slivo_web_take_replay', '_slivo_web_viewer', '_slivo_web_take_seek'];
  for (const [file, watches] of [['slivo.js', false], ['slivo_viewer.js', true]]) {
    const glue = readFileSync(path.join(siteDir, file), 'utf8');
    for (const name of kWatching) {
      if (glue.includes(`function ${name}(`) !== watches) {
        ok = false;
        console.log(`${file} ${watches ? 'lacks' : 'has'} ${name}, which only the module that watches calls`);
      }
    }
  }
  const viewer = sizes.viewer;
  console.log(`the full module: ${viewer.bytes} bytes, ${viewer.gzipBytes} gzipped, ` +
              `${viewer.brotliBytes} brotli: ` +
              Object.entries(viewer.files).map(([file, s]) => `${file} ${s.gzipBytes}`).join(', '));
  process.exit(ok ? 0 : 1);
}
