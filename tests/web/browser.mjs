// SPDX-License-Identifier: GPL-2.0-or-later
// Shared by the browser tests and the benchmark: a static server for the built site on 127.0.0.1,
// the system's Chromium driven by playwright-core (never a downloaded browser), and the page's
// screen against a native screen dump, and what the tests install in the page.
import { createServer } from 'node:http';
import { readFile, access } from 'node:fs/promises';
import { constants } from 'node:fs';
import path from 'node:path';
import assert from 'node:assert/strict';

const { chromium } = await import('playwright-core').catch(() => {
  throw new Error('playwright-core is not installed: run npm ci --prefix tests/web');
});

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
};

// Serves the files of `root` (no listing, nothing outside it) on a free port of 127.0.0.1.
// close() stops it at once, open connections included, as a network that went away.
// `served`, if given, is told each file's name and the bytes sent for it.
export async function serveSite(root, served = null) {
  const server = createServer(async (request, response) => {
    const urlPath = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    const file = path.resolve(root, '.' + (urlPath.endsWith('/') ? urlPath + 'index.html' : urlPath));
    if (!file.startsWith(path.resolve(root) + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    try {
      const body = await readFile(file);
      response.writeHead(200, { 'Content-Type': kTypes[path.extname(file)] ?? 'application/octet-stream' });
      response.end(body);
      if (served) served(path.relative(root, file), body.length);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => {
      server.close();
      server.closeAllConnections();
    },
  };
}

// The first chromium on PATH, or null.
export async function findChromium() {
  for (const dir of (process.env.PATH ?? '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      try {
        await access(candidate, constants.X_OK);
        return candidate;
      } catch {}
    }
  }
  return null;
}

// Headless Chromium (a fresh profile of its own) and a browser context at 1024x768; newContext
// makes others, for example a phone's: { viewport, hasTouch, isMobile, deviceScaleFactor }.
export async function launchBrowser() {
  const executablePath = await findChromium();
  if (!executablePath) throw new Error('no chromium on PATH');
  const browser = await chromium.launch({
    executablePath,
    headless: true,
    chromiumSandbox: process.getuid?.() !== 0,  // the sandbox refuses to run as root
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--autoplay-policy=no-user-gesture-required'],
  });
  const newContext = (options = {}) =>
    browser.newContext({ viewport: { width: 1024, height: 768 }, acceptDownloads: true, ...options });
  return {
    context: await newContext(),
    newContext,
    close: () => browser.close(),
  };
}

// Installed in the page before it loads: records, at every picture the program puts into the
// canvas, when it came and where the skier (the cyan figure on rows 19 to 21) stands, and when
// each key went down.
export function recordPresents() {
  const kBorder = 16, kCellWidth = 9, kCellHeight = 16;
  window.slivoTest = { presents: [], keys: [], tones: [] };
  // Each tone as the page schedules it on the audio clock.
  const start = OscillatorNode.prototype.start;
  OscillatorNode.prototype.start = function (when) {
    this.slivoTone = { type: this.type, frequencyHz: this.frequency.value, startSeconds: when };
    window.slivoTest.tones.push(this.slivoTone);
    return start.call(this, when);
  };
  const stop = OscillatorNode.prototype.stop;
  OscillatorNode.prototype.stop = function (when) {
    if (this.slivoTone && when !== undefined) this.slivoTone.stopSeconds = when;
    return stop.call(this, when);
  };
  document.addEventListener('keydown', (event) => {
    window.slivoTest.keys.push({ key: event.key, ms: performance.now() });
  }, true);
  const original = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (image, ...rest) {
    // The picture's canvas only: the cursor's layer is no frame.
    if (this.canvas.id !== 'screen') return original.call(this, image, ...rest);
    const start = performance.now();
    original.call(this, image, ...rest);
    const end = performance.now();
    // The leftmost cyan pixel on the skier's rows, as a column 1..80 (0: no skier), in the picture
    // at its own size (the canvas has it scaled).
    let leftmost = Infinity;
    const picture = window.slivoPicture();
    const data = picture.data;
    for (let y = kBorder + 18 * kCellHeight; y < kBorder + 21 * kCellHeight; ++y) {
      for (let x = kBorder; x < Math.min(leftmost, kBorder + 80 * kCellWidth); ++x) {
        const i = (y * picture.width + x) * 4;
        if (data[i] === 0x00 && data[i + 1] === 0xAA && data[i + 2] === 0xAA) leftmost = x;
      }
    }
    const column = leftmost === Infinity ? 0 : Math.floor((leftmost - kBorder) / kCellWidth) + 1;
    window.slivoTest.presents.push({ ms: start, drawMs: end - start, skierColumn: column });
  };
}

// Installed before the page loads: the time of day is 10:55:29, whose random numbers give a game
// that a skier going straight on survives for 242 frames, time enough to look at it.
export function fixTheClock() {
  const RealDate = Date;
  const fixed = new RealDate(2024, 0, 1, 10, 55, 29).getTime();
  window.Date = class extends RealDate {
    constructor(...args) { super(...(args.length ? args : [fixed])); }
    static now() { return fixed; }
  };
}

// Installed before the page loads: the test says when the page is hidden (another tab in front, a
// minimised window), through window.slivoSetHidden.
export function controlVisibility() {
  let hidden = false;
  Object.defineProperty(Document.prototype, 'hidden', { configurable: true, get: () => hidden });
  Object.defineProperty(Document.prototype, 'visibilityState', {
    configurable: true, get: () => (hidden ? 'hidden' : 'visible') });
  window.slivoSetHidden = (value) => {
    hidden = value;
    document.dispatchEvent(new Event('visibilitychange'));
  };
}

// A page of `url` in `context`, once the program runs in it; `init`: scripts installed before it
// loads. The page's uncaught errors gather in `errors`.
export async function openRunningPage(context, url, init = []) {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  for (const script of init) await page.addInitScript(script);
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.state === 'running');
  return { page, errors };
}

// The page's screen as codes and attributes, cell by cell.
export const screenCells = (page) => page.evaluate(() => Array.from(window.slivoText()));

// The page's screen against the dump `slivo --play FILE --headless` gives (its text rows, a line of
// "--", its attribute rows in hex): every attribute the same, printable ASCII the same, a blank a
// blank, and every other character one code wherever it shows (the dump writes them as Unicode).
export async function assertScreenIsDump(page, dump) {
  const cells = await screenCells(page);
  const lines = dump.split('\n');
  const codes = new Map();
  for (let row = 0; row < 25; ++row) {
    const characters = Array.from(lines[row]);
    assert.equal(characters.length, 80, `row ${row + 1} of the dump`);
    for (let column = 0; column < 80; ++column) {
      const i = (row * 80 + column) * 2;
      const where = `row ${row + 1}, column ${column + 1}`;
      const [code, attr] = [cells[i], cells[i + 1]];
      assert.equal(attr, parseInt(lines[26 + row].substr(column * 2, 2), 16), `${where}: attribute`);
      const character = characters[column];
      if (character === ' ') {
        assert.ok([0, 32, 255].includes(code), `${where}: ${code} for a blank`);
      } else if (character.codePointAt(0) < 0x7F) {
        assert.equal(String.fromCharCode(code), character, where);
      } else {
        assert.equal(codes.get(character) ?? code, code, `${where}: ${character}`);
        codes.set(character, code);
      }
    }
  }
  assert.equal(new Set(codes.values()).size, codes.size, 'one code for each character');
}
