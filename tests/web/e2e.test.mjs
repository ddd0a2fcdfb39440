// SPDX-License-Identifier: GPL-2.0-or-later
// The browser build end to end in headless Chromium: the question, the beep, the fixed screen on
// the canvas, steering and the pace of the answer, the end of the program with its restart, a
// gamepad (the Gamepad API stubbed), the page opened from disk, a program that does not load, the
// layout at many sizes, a phone's touch keys, the modern keys' box, the keys the browser keeps, the
// pause of a hidden page, the offline copy, and a recording saved from the page and replayed by the
// native program.
//   SLIVO_WEB_SITE=build/web/site [SLIVO=build/dev/app/slivo] node tests/web/e2e.test.mjs
// Without playwright-core (npm ci --prefix tests/web) it exits with status 77, CTest's skip.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { copyFile, cp, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { deflateRawSync, inflateSync } from 'node:zlib';

try {
  await import('playwright-core');
} catch {
  console.log('skipped: the browser test needs playwright-core (npm ci --prefix tests/web)');
  process.exit(77);
}
const { serveSite, launchBrowser, openRunningPage, recordPresents, fixTheClock, controlVisibility,
        screenCells, assertScreenIsDump } = await import('./browser.mjs');

const kSite = process.env.SLIVO_WEB_SITE;
const kNativeSlivo = process.env.SLIVO;  // the native program, to replay what the page recorded
const kFrameMs = 65536 / 1193180 * 1000;
const kBorder = 16, kCellWidth = 9, kCellHeight = 16;
const kLightGrey = [0xAA, 0xAA, 0xAA], kBlack = [0, 0, 0];

let site, browser;
before(async () => {
  assert.ok(kSite, 'SLIVO_WEB_SITE names the folder that platform/web/build.sh made');
  site = await serveSite(kSite);
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  site?.close();
});

// A page of the game, running. `init`: scripts to install before the page loads.
function openGame({ context = browser.context, url = site.url, init = [] } = {}) {
  return openRunningPage(context, url, [recordPresents, ...init]);
}

// The colours of one cell (row, column 1-based) as 'RRGGBB' strings, most frequent first, in the
// picture at its own size (the canvas has it scaled).
async function cellColours(page, row, column) {
  return page.evaluate(([x, y, w, h]) => {
    const { data, width } = window.slivoPicture();
    const counts = new Map();
    for (let row = y; row < y + h; ++row) {
      for (let i = (row * width + x) * 4; i < (row * width + x + w) * 4; i += 4) {
        const rgb = ((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]).toString(16).padStart(6, '0');
        counts.set(rgb, (counts.get(rgb) ?? 0) + 1);
      }
    }
    return [...counts.entries()].sort((a, b) => b[1] - a[1]).map(([rgb]) => rgb);
  }, [kBorder + (column - 1) * kCellWidth, kBorder + (row - 1) * kCellHeight, kCellWidth, kCellHeight]);
}

const hex = (rgb) => rgb.map((c) => c.toString(16).padStart(2, '0')).join('');

async function waitForCell(page, row, column, expected, timeoutMs = 5000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const colours = await cellColours(page, row, column);
    if (JSON.stringify(colours) === JSON.stringify(expected)) return;
    if (Date.now() > deadline) assert.deepEqual(colours, expected, `cell ${row},${column}`);
    await page.waitForTimeout(20);
  }
}

// Whether the cell shows `expected` within timeoutMs.
async function cellShows(page, row, column, expected, timeoutMs) {
  try {
    await waitForCell(page, row, column, expected, timeoutMs);
    return true;
  } catch {
    return false;
  }
}

// The question, as its V (row 13, column 39) shows it.
const waitForQuestion = (page) => waitForCell(page, 13, 39, [hex(kBlack), hex(kLightGrey)]);
// The first game's fixed screen: its side panel is black on light grey.
const waitForFirstGame = (page) => waitForCell(page, 1, 31, [hex(kLightGrey), hex(kBlack)]);
// From the second game on the panel is light grey on black.
const kSecondGameCell = [hex(kBlack), hex(kLightGrey)];

// The n-th game over (SEI MORTO on the screen), as the page counts them.
const waitForGameOver = (page, n = 1) =>
  page.waitForFunction((n) => Number(document.body.dataset.gamesOver) >= n, n, { timeout: 120000 });

// Presses at the game over until the next game shows: a key typed in the frame the game throws
// the keys of the last game away is gone with them.
async function restartGame(page, press) {
  const deadline = Date.now() + 30000;
  while (!(await cellShows(page, 1, 31, kSecondGameCell, 1000))) {
    assert.ok(Date.now() < deadline, 'the next game did not start');
    await press();
  }
}

// The column of the skier (1..80) in the last picture, 0 when none shows.
const skierColumn = (page) => page.evaluate(() => window.slivoTest.presents.at(-1).skierColumn);

test('the first game: fixed screen, steering', async (t) => {
  const { page, errors } = await openGame();
  // The question on row 13: its V (column 39) in light grey on black.
  await waitForCell(page, 13, 39, [hex(kBlack), hex(kLightGrey)]);

  // Up has no use in the line editor: it beeps, 1000 Hz then 500 Hz, 58 music ticks each, the
  // second tone starting exactly where the first ends. (The first key lets the page make sound.)
  await page.keyboard.press('Shift');
  await page.waitForTimeout(200);
  await page.keyboard.press('ArrowUp');
  await page.waitForFunction(() => window.slivoTest.tones.length >= 2);
  const tones = await page.evaluate(() => window.slivoTest.tones);
  const kBeepSeconds = 58 * 2048 / 1193180;
  assert.deepEqual(tones.map((t) => [t.type, t.frequencyHz]), [['square', 1000], ['square', 500]]);
  for (const tone of tones) {
    assert.ok(Math.abs(tone.stopSeconds - tone.startSeconds - kBeepSeconds) < 1e-9, JSON.stringify(tone));
  }
  assert.equal(tones[1].startSeconds, tones[0].stopSeconds);

  await page.keyboard.press('N');
  await page.keyboard.press('Enter');

  // The first game's side panel is black on light grey: a blank cell is all grey, the P of
  // "PUNTI" (row 1, column 31) is grey with black strokes, and the border around the page is grey.
  await waitForCell(page, 16, 60, [hex(kLightGrey)]);
  await waitForCell(page, 1, 31, [hex(kLightGrey), hex(kBlack)]);
  const border = await page.evaluate(() =>
    Array.from(document.getElementById('screen').getContext('2d').getImageData(3, 3, 1, 1).data.slice(0, 3)));
  assert.deepEqual(border, kLightGrey);

  // The skier stands at column 20; H sends it right, one column a pass.
  await page.waitForFunction(() => window.slivoTest.presents.some((p) => p.skierColumn === 20));
  await page.waitForTimeout(300);
  await page.keyboard.press('H');
  await page.waitForFunction(() => window.slivoTest.presents.at(-1).skierColumn >= 23);
  const { keys, presents } = await page.evaluate(() => window.slivoTest);
  const pressedMs = keys.find((k) => k.key === 'H').ms;
  const moved = presents.find((p) => p.ms > pressedMs && p.skierColumn > 20);
  // How soon is the benchmark's to measure (bench/web): a loaded machine may run late here.
  assert.ok(moved, 'the skier moved after the key');
  t.diagnostic(`the skier moved ${(moved.ms - pressedMs).toFixed(1)} ms after the key`);
  assert.deepEqual(errors, []);
  await page.close();
});

test('the end of the program keeps the page and offers a new run', async () => {
  const { page, errors } = await openGame();
  await waitForCell(page, 13, 39, [hex(kBlack), hex(kLightGrey)]);
  // Ctrl-C at the question is a Break: the program ends with "*Break".
  await page.keyboard.press('Control+c');
  await page.waitForFunction(() => document.body.dataset.state === 'ended');
  assert.match(await page.textContent('#status'), /ended.*\*Break/);
  assert.equal(await page.isVisible('#restart'), true);
  // The last picture stays: the question is still on the canvas.
  assert.deepEqual(await cellColours(page, 13, 39), [hex(kBlack), hex(kLightGrey)]);

  await page.click('#restart');
  await page.waitForFunction(() => document.body.dataset.state === 'running');
  assert.equal(await page.isVisible('#restart'), false);
  await page.keyboard.press('N');
  await page.keyboard.press('Enter');
  await waitForCell(page, 16, 60, [hex(kLightGrey)]);
  assert.deepEqual(errors, []);
  await page.close();
});

test('a gamepad steers once the joystick is chosen', async () => {
  const page = await browser.context.newPage();
  // A pad of the standard layout whose left stick the test moves.
  await page.addInitScript(() => {
    window.fakePad = { connected: true, mapping: 'standard', axes: [0, 0, 0, 0],
                       buttons: Array.from({ length: 16 }, () => ({ pressed: false, value: 0 })) };
    navigator.getGamepads = () => [window.fakePad, null, null, null];
  });
  await page.addInitScript(recordPresents);
  await page.goto(site.url);
  await page.waitForFunction(() => document.body.dataset.state === 'running');
  await waitForCell(page, 13, 39, [hex(kBlack), hex(kLightGrey)]);
  await page.keyboard.press('Y');
  await page.keyboard.press('Enter');
  await page.evaluate(() => { window.fakePad.axes[0] = 1; });
  await page.waitForFunction(() => window.slivoTest.presents.at(-1).skierColumn >= 26);
  await page.evaluate(() => { window.fakePad.axes[0] = -1; });
  await page.waitForFunction(() => window.slivoTest.presents.at(-1).skierColumn <= 22);
  await page.close();
});

test('opened from disk, the page plays', async () => {
  const url = pathToFileURL(path.resolve(kSite, 'index.html')).href;
  const { page, errors } = await openGame({ url });
  await waitForQuestion(page);
  await page.keyboard.press('N');
  await page.keyboard.press('Enter');
  await waitForFirstGame(page);
  await page.waitForFunction(() => window.slivoTest.presents.at(-1).skierColumn === 20);
  assert.deepEqual(errors, []);
  await page.close();
});

test('a program that does not load is told on the page, with what to do', async (t) => {
  // From disk, a folder without slivo.js; from a server, slivo.js refused, or its WebAssembly.
  const folder = await mkdtemp(path.join(tmpdir(), 'slivo-page-'));
  t.after(() => rm(folder, { recursive: true, force: true }));
  for (const name of ['index.html', 'page.js']) {
    await copyFile(path.join(kSite, name), path.join(folder, name));
  }
  // No service worker to answer from its cache.
  const context = await browser.newContext({ serviceWorkers: 'block' });
  t.after(() => context.close());
  const cases = [
    { what: 'from disk', url: pathToFileURL(path.join(folder, 'index.html')).href,
      says: /could not start: its program, slivo\.js, did not load\. Keep index\.html and slivo\.js/ },
    { what: 'from a server', url: site.url, block: '**/slivo.js',
      says: /could not start: its program, slivo\.js, did not load\. Reload the page/ },
    { what: 'WebAssembly refused', url: site.url,
      // Served, the program's WebAssembly is compiled as it arrives; either way is refused.
      init: () => {
        WebAssembly.instantiate = () => Promise.reject(new Error('no room'));
        WebAssembly.instantiateStreaming = () => Promise.reject(new Error('no room'));
      },
      says: /could not start: Error: no room\. Reload the page/ },
    { what: 'from disk, no way to unpack the program', url: pathToFileURL(path.resolve(kSite, 'index.html')).href,
      init: () => { delete window.DecompressionStream; },
      says: /could not start: this browser cannot unpack its program opened from disk \(it has no DecompressionStream\)/ },
  ];
  for (const c of cases) {
    const page = await context.newPage();
    if (c.block) await page.route(c.block, (route) => route.abort());
    if (c.init) await page.addInitScript(c.init);
    await page.goto(c.url);
    await page.waitForFunction(() => document.body.dataset.state === 'failed');
    assert.match(await page.textContent('#status'), c.says, c.what);
    assert.equal(await page.isVisible('#status'), true, c.what);
    await page.close();
  }
});

// Where the picture and the panel are, and what else the page shows.
function measureLayout() {
  const box = (element) => element.getBoundingClientRect().toJSON();
  const touchKeys = Array.from(document.querySelectorAll('#touch button'))
      .filter((button) => getComputedStyle(button).visibility === 'visible' && button.offsetParent)
      .map(box);
  return {
    width: document.documentElement.clientWidth,
    height: document.documentElement.clientHeight,
    scroll: [document.documentElement.scrollWidth, document.documentElement.scrollHeight],
    layout: document.body.dataset.layout,
    canvas: box(document.getElementById('screen')),
    backing: [document.getElementById('screen').width, document.getElementById('screen').height],
    ratio: window.devicePixelRatio,
    panel: box(document.getElementById('panel')),
    help: document.getElementById('help').innerText,
    touchKeys,
  };
}

// The picture's shape: the text area, 720x400 pixels each shown 1.35 times as tall as wide, fills
// 4:3, with the border of 16 pixels around it.
const kPictureAspect = (720 + 2 * kBorder) / ((400 + 2 * kBorder) * 1.35);

test('the picture is the largest box that fits, its text area 4:3, centred, at every size', async () => {
  const phone = { hasTouch: true, isMobile: true, deviceScaleFactor: 3 };
  const cases = [
    // The picture fills the height, centred, the panel in the margin.
    { width: 1920, height: 1080, picture: { x: 264, y: 0, width: 1392, height: 1080 } },
    { width: 3840, height: 2160, picture: { x: 528, y: 0, width: 2785, height: 2160 } },
    { width: 1280, height: 800 },
    { width: 1024, height: 768 },
    { width: 800, height: 600 },
    // A phone upright fills the width, on its side the height.
    { width: 390, height: 844, options: phone, picture: { x: 0, width: 390 } },
    { width: 844, height: 390, options: phone, picture: { y: 0, height: 390 } },
    { width: 320, height: 480, options: phone },
    { width: 320, height: 568, options: { hasTouch: true, isMobile: true, deviceScaleFactor: 2 } },
  ];
  for (const c of cases) {
    const what = `${c.width}x${c.height}`;
    const context =
        await browser.newContext({ viewport: { width: c.width, height: c.height }, ...c.options });
    const page = await context.newPage();
    await page.goto(site.url);
    await page.waitForFunction(() => document.body.dataset.state === 'running');
    // The program draws at the canvas's device pixels once it has seen the layout.
    await page.waitForFunction(() => {
      const canvas = document.getElementById('screen');
      return canvas.width === Number(canvas.dataset.deviceWidth) &&
             canvas.height === Number(canvas.dataset.deviceHeight);
    });
    const m = await page.evaluate(measureLayout);
    const { canvas, panel } = m;
    const near = (actual, expected, of) =>
        assert.ok(Math.abs(actual - expected) <= 1, `${what}: ${of} ${actual}, expected ${expected}`);
    // The text area inside the border 4:3, the picture inside the page, nothing to scroll, the
    // canvas's pixels the screen's own.
    const text = { width: canvas.width * 720 / (720 + 2 * kBorder),
                   height: canvas.height * 400 / (400 + 2 * kBorder) };
    near(text.width, text.height * 4 / 3, 'the text area\'s width against 4/3 of its height');
    assert.ok(canvas.left >= 0 && canvas.top >= 0 && canvas.right <= c.width + 0.5 &&
              canvas.bottom <= c.height + 0.5, `${what}: the picture is inside the page`);
    assert.deepEqual(m.scroll, [c.width, c.height], `${what}: nothing to scroll`);
    assert.deepEqual(m.backing, [Math.round(canvas.width * m.ratio), Math.round(canvas.height * m.ratio)],
                     `${what}: the canvas's pixels against its box in device pixels`);
    assert.ok(panel.right <= c.width + 0.5 && panel.bottom <= c.height + 0.5,
              `${what}: the panel is inside`);
    // The largest box: limited by the page on one side, or by the panel under or beside it.
    if (m.layout === 'below') {
      near(canvas.width, Math.min(c.width, (c.height - panel.height) * kPictureAspect),
           'width over the panel');
      near(canvas.left, (c.width - canvas.width) / 2, 'left');
      assert.ok(canvas.bottom <= panel.top + 0.5, `${what}: the panel is under the picture`);
    } else {
      assert.equal(m.layout, 'beside', what);
      assert.ok(Math.abs(canvas.height - c.height) <= 1 || Math.abs(canvas.right - panel.left) <= 1,
                `${what}: the picture fills the height or reaches the panel`);
      assert.ok(canvas.right <= panel.left + 0.5, `${what}: the panel is beside the picture`);
    }
    for (const [key, value] of Object.entries(c.picture ?? {})) near(canvas[key], value, key);
    // The help is on the page; the touch keys only on a touch screen, each at least 48x48.
    const help = c.options?.hasTouch ? /Tap N then Enter/ : /VUOI USARE IL JOYSTICK\?.*N then Enter/s;
    assert.match(m.help, help, what);
    if (c.options?.hasTouch) {
      assert.ok(m.touchKeys.length >= 4, `${what}: the question's keys show`);
      for (const key of m.touchKeys) {
        assert.ok(key.width >= 48 && key.height >= 48, `${what}: a key of ${key.width}x${key.height}`);
        assert.ok(key.left >= 0 && key.top >= 0 && key.right <= c.width && key.bottom <= c.height,
                  `${what}: a key inside the page`);
      }
    } else {
      assert.deepEqual(m.touchKeys, [], `${what}: no touch keys`);
    }
    await context.close();
  }
});

test('a phone on its side: the picture and the touch keys side by side, centred together', async () => {
  const phone = { hasTouch: true, isMobile: true, deviceScaleFactor: 3 };
  for (const c of [{ width: 844, height: 390 }, { width: 667, height: 375 }]) {
    const what = `${c.width}x${c.height}`;
    const context =
        await browser.newContext({ viewport: { width: c.width, height: c.height }, ...phone });
    const page = await context.newPage();
    await page.goto(site.url);
    await page.waitForFunction(() => document.body.dataset.state === 'running');
    const m = await page.evaluate(measureLayout);
    const { canvas, panel } = m;
    assert.equal(m.layout, 'beside', what);
    for (const [name, box] of [['the picture', canvas], ['the panel', panel], ...m.touchKeys.map(
             (key) => ['a key', key])]) {
      assert.ok(box.left >= -0.5 && box.top >= -0.5 && box.right <= c.width + 0.5 &&
                box.bottom <= c.height + 0.5, `${what}: ${name} is inside the page`);
    }
    assert.ok(Math.abs(canvas.right - panel.left) <= 1, `${what}: the panel is next to the picture`);
    assert.ok(m.touchKeys.every((key) => key.left >= canvas.right - 0.5),
              `${what}: the keys are beside the picture`);
    assert.ok(canvas.height >= 0.8 * c.height, `${what}: the picture is ${canvas.height} px high`);
    // Centred together: as much room left of the picture as right of the panel.
    assert.ok(Math.abs(canvas.left - (c.width - panel.right)) <= 1,
              `${what}: ${canvas.left} px left of the picture, ${c.width - panel.right} right of the panel`);
    await context.close();
  }
});

// In the page: the vertical stems of the question's letters (row 13) as the canvas shows them. A
// stem is a run of exactly 2 lit pixels on a pixel row of the picture, the same on the rows above
// and below (so no vertical blend reaches it); each is measured on the canvas row through that
// row's middle: its coverage (the blended pixels counted by their share of the letter's colour),
// the pixels wholly the letter's colour, and those blended.
function measureStems() {
  const kBorder = 16, kCellHeight = 16, kWidth = 752, kHeight = 432;
  const picture = window.slivoPicture();
  const canvas = document.getElementById('screen');
  const sx = canvas.width / kWidth, sy = canvas.height / kHeight;
  const context = canvas.getContext('2d');
  const at = (data, width, x, y) => {
    const i = (y * width + x) * 4;
    return (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
  };
  const source = (x, y) => at(picture.data, kWidth, x, y);
  const stems = [];
  const top = kBorder + 12 * kCellHeight;
  for (let y = top + 1; y < top + kCellHeight - 1; ++y) {
    const cy = Math.floor((y + 0.5) * sy);
    const shown = context.getImageData(0, cy, canvas.width, 1).data;
    for (let x = kBorder; x < kWidth - kBorder; ++x) {
      const background = source(x - 1, y), letter = source(x, y);
      const run = [background, letter, letter, background];
      const here = (row) => run.every((value, i) => source(x - 1 + i, row) === value);
      if (background === letter || source(x + 2, y) !== background || !here(y - 1) || !here(y) ||
          !here(y + 1)) continue;
      const share = (c) => {  // 0: the background, 1: the letter's colour
        const value = at(shown, canvas.width, c, 0) & 0xFF;
        return (value - (background & 0xFF)) / ((letter & 0xFF) - (background & 0xFF));
      };
      const stem = { x, y, coverage: 0, whole: 0, blended: 0 };
      // The canvas pixels that the stem's 2 pixels reach: at a scale of 1 or more, no other lit
      // pixel reaches them.
      for (let c = Math.floor(x * sx); c < Math.ceil((x + 2) * sx); ++c) {
        const part = share(c);
        stem.coverage += Math.max(0, part);
        if (part > 0.99) ++stem.whole;
        else if (part > 0.01) ++stem.blended;
      }
      stems.push(stem);
    }
  }
  return { scale: sx, size: [canvas.width, canvas.height], stems };
}

test('even strokes: every stem as wide as the others at any size, exactly 2k pixels at k times',
     async () => {
  const phone = { hasTouch: true, isMobile: true, deviceScaleFactor: 3 };
  const cases = [
    { width: 1280, height: 800 },
    { width: 1920, height: 1080 },
    { width: 390, height: 844, options: phone },
    // The canvas 1504 device pixels wide: twice the picture across.
    { width: 752, height: 900, options: { deviceScaleFactor: 2 }, whole: 2 },
  ];
  for (const c of cases) {
    const what = `${c.width}x${c.height}`;
    const context =
        await browser.newContext({ viewport: { width: c.width, height: c.height }, ...c.options });
    const { page } = await openGame({ context });
    await waitForQuestion(page);
    await page.waitForFunction(() => {
      const canvas = document.getElementById('screen');
      return canvas.width === Number(canvas.dataset.deviceWidth) &&
             canvas.height === Number(canvas.dataset.deviceHeight);
    });
    const m = await page.evaluate(measureStems);
    assert.ok(m.stems.length >= 10, `${what}: ${m.stems.length} stems found`);
    if (c.whole) {
      assert.equal(m.scale, c.whole, `${what}: the scale`);
      for (const stem of m.stems) {
        assert.deepEqual([stem.whole, stem.blended], [2 * c.whole, 0],
                         `${what}: the stem at ${stem.x},${stem.y}, whole and blended pixels`);
      }
    } else {
      assert.notEqual(m.scale, Math.round(m.scale), `${what}: a fractional scale`);
      const wholes = m.stems.map((stem) => stem.whole);
      assert.ok(Math.max(...wholes) - Math.min(...wholes) <= 1, `${what}: whole pixels ${wholes}`);
      for (const stem of m.stems) {
        assert.ok(stem.blended <= 2, `${what}: the stem at ${stem.x},${stem.y} has ${stem.blended} blended`);
        // Each output pixel the average of the area it covers: a stem keeps its width exactly
        // (nearest neighbour would round it to whole pixels, up to half a pixel off).
        assert.ok(Math.abs(stem.coverage - 2 * m.scale) <= 0.1,
                  `${what}: the stem at ${stem.x},${stem.y} covers ${stem.coverage}, not ${2 * m.scale}`);
      }
    }
    await context.close();
  }
});

test('on a phone: touch keys start a game, steer it and start the next, and nothing scrolls', async () => {
  const context = await browser.newContext({
    viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, deviceScaleFactor: 3 });
  const { page, errors } = await openGame({ context, init: [fixTheClock] });
  await waitForQuestion(page);
  await page.tap('button[data-key="N"]');
  await page.tap('button[data-key="Enter"]');
  await waitForFirstGame(page);
  assert.equal(await page.isVisible('button[data-key="N"]'), false, 'the question\'s keys give way');

  // The skier stands at column 20; the left key sends it left, the right key back right, and the
  // middle one straight on. Each is seen in the next picture or so, before a tree can come.
  await page.waitForFunction(() => window.slivoTest.presents.at(-1).skierColumn === 20);
  const steer = async (key, direction) => {
    const before = await page.evaluate(() => {
      const presents = window.slivoTest.presents;
      return [presents.length, presents.at(-1).skierColumn];
    });
    await page.tap(`button[data-key="${key}"]`);
    await page.waitForFunction(([from, column, direction]) => {
      const presents = window.slivoTest.presents;
      return presents.length > from + 1 &&
             presents.at(-1).skierColumn - presents.at(-2).skierColumn === direction &&
             (direction === 0 || (presents.at(-1).skierColumn - column) * direction > 0);
    }, [...before, direction]);
  };
  await steer('F', -1);
  await steer('H', 1);
  await steer('G', 0);

  // A finger dragged across the page and a double tap on the picture move nothing.
  const cdp = await context.newCDPSession(page);
  const touch = (type, x, y) => cdp.send('Input.dispatchTouchEvent',
                                         { type, touchPoints: type === 'touchEnd' ? [] : [{ x, y }] });
  await touch('touchStart', 200, 300);
  for (let y = 300; y <= 700; y += 50) await touch('touchMove', 200, y);
  await touch('touchEnd');
  await page.tap('#screen');
  await page.tap('#screen');
  assert.deepEqual(await page.evaluate(() => [scrollX, scrollY, visualViewport.scale,
                                              document.documentElement.scrollHeight]),
                   [0, 0, 1, 844]);

  await waitForGameOver(page);
  await restartGame(page, () => page.tap('#touch button[data-key=" "]'));
  assert.deepEqual(errors, []);
  await context.close();
});

// Installed before the page loads: one pad of the standard layout, which the test works through
// window.fakePad.
function fakeGamepad() {
  window.fakePad = { connected: true, mapping: 'standard', axes: [0, 0, 0, 0],
                     buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })) };
  navigator.getGamepads = () => [window.fakePad, null, null, null];
}

// The text of the recording the page offers.
const offeredRecording = (page) =>
    page.evaluate(() => fetch(document.getElementById('save').href).then((r) => r.text()));

test('a pad alone answers the question: Start plays with the pad, Back with the keys', async () => {
  const kStart = 9, kBack = 8;
  const cases = [
    { what: 'Start', button: kStart, answer: 'Y' },
    { what: 'Back', button: kBack, answer: 'N' },
  ];
  for (const c of cases) {
    const { page, errors } = await openGame({ init: [fakeGamepad, fixTheClock] });
    await waitForQuestion(page);
    await page.evaluate((b) => { window.fakePad.buttons[b].pressed = true; }, c.button);
    await waitForFirstGame(page);
    await page.evaluate((b) => { window.fakePad.buttons[b].pressed = false; }, c.button);
    await page.waitForFunction(() => window.slivoTest.presents.at(-1).skierColumn === 20);
    if (c.answer === 'Y') {
      await page.evaluate(() => { window.fakePad.axes[0] = 1; });
      await page.waitForFunction(() => window.slivoTest.presents.at(-1).skierColumn >= 23);
    } else {
      await page.keyboard.press('H');  // the keys steer, the stick does nothing
      await page.waitForFunction(() => window.slivoTest.presents.at(-1).skierColumn >= 23);
    }
    // The recording holds the answer as the keys the pad typed, while the question waited.
    await waitForGameOver(page);
    const lines = (await offeredRecording(page)).split('\n');
    assert.deepEqual(lines.filter((l) => l.startsWith('key 0 ')),
                     [`key 0 ${c.answer}`, 'key 0 \\x0D'], c.what);
    assert.deepEqual(errors, [], c.what);
    await page.close();
  }
});

// Saves the recording the page offers, through the link as a player would, into `folder`.
async function saveRecording(page, folder, name) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save')]);
  assert.match(download.suggestedFilename(), /^slivo-\d{8}-\d{6}\.slivo$/);
  const file = path.join(folder, name);
  await download.saveAs(file);
  return file;
}

// The native program's replay of `file`: its exit status and screen dump.
function replayNatively(file) {
  const run = spawnSync(kNativeSlivo, ['--play', file, '--headless'], { encoding: 'utf8' });
  return { status: run.status, dump: run.stdout, stderr: run.stderr };
}

test('a recording saved from the page replays to the same screens in the native program', async (t) => {
  const folder = await mkdtemp(path.join(tmpdir(), 'slivo-recordings-'));
  t.after(() => rm(folder, { recursive: true, force: true }));
  const { page, errors } = await openGame();
  await waitForQuestion(page);
  assert.equal(await page.isVisible('#save'), false, 'nothing to save before a game');
  await page.keyboard.press('N');
  await page.keyboard.press('Enter');
  await waitForFirstGame(page);
  await page.keyboard.press('H');
  await waitForGameOver(page);
  // SEI MORTO, row 10 from column 10, in light red.
  const kLightRed = [0xFF, 0x55, 0x55];
  for (let column = 10; column < 19; ++column) {
    if (column === 13) continue;  // the space between the words
    assert.ok((await cellColours(page, 10, column)).includes(hex(kLightRed)), `column ${column}`);
  }
  const afterGame = await saveRecording(page, folder, 'game-over.rec');

  // Q ends the program; the whole run is offered then. The game throws away the keys typed before
  // it waits at its game over, and a loaded machine may reach that wait late: Q is typed until the
  // program has ended.
  for (let tries = 0; tries < 100; ++tries) {
    await page.keyboard.press('Q');
    const ended = await page.waitForFunction(() => document.body.dataset.state === 'ended',
                                             null, { timeout: 300 }).then(() => true, () => false);
    if (ended) break;
  }
  await page.waitForFunction(() => document.body.dataset.state === 'ended');
  const wholeRun = await saveRecording(page, folder, 'run.rec');

  for (const file of [afterGame, wholeRun]) {
    const lines = (await readFile(file, 'utf8')).trimEnd().split('\n');
    const what = path.basename(file);
    // The header as the native recorder writes it (the speed is the PC timer's, so no speed line).
    assert.equal(lines[0], 'slivo-recording 1', what);
    assert.match(lines[1], /^clock \d\d:\d\d:\d\d\.\d\d$/, what);
    assert.deepEqual(lines.slice(2, 4), ['key 0 N', 'key 0 \\x0D'], what);
    assert.ok(lines.some((l) => /^key \d+ H$/.test(l)), `${what}: the H`);
    assert.match(lines.find((l) => l.startsWith('check ')), /^check \d+ [0-9A-F]{16}$/, what);
    assert.equal(/^end \d+$/.test(lines.at(-1)), file === wholeRun, `${what}: the end line`);
  }
  assert.deepEqual(errors, []);
  await page.close();

  if (!kNativeSlivo) {
    t.skip('SLIVO names no native program to replay with');
    return;
  }
  // The replay checks every game over's screen and the last against the hashes the page wrote:
  // status 3 if one differs.
  for (const file of [afterGame, wholeRun]) {
    const replay = replayNatively(file);
    assert.equal(replay.status, 0, `${path.basename(file)}: ${replay.stderr}`);
    const characters = Array.from(replay.dump.split('\n')[9]);
    assert.equal(characters.slice(9, 18).join(''), 'SEI MORTO', path.basename(file));
  }
});

test('modern keys: the box is kept over a reload, and the next run steers with the arrows', async (t) => {
  const folder = await mkdtemp(path.join(tmpdir(), 'slivo-modern-'));
  t.after(() => rm(folder, { recursive: true, force: true }));
  // A context of its own, so that what the box leaves in the browser's storage stays here.
  const context = await browser.newContext();
  t.after(() => context.close());
  const first = await openGame({ context });
  assert.equal(await first.page.isChecked('#modern-keys'), false, 'off by default');
  await first.page.check('#modern-keys');
  // The keys go back to the game after the box.
  assert.equal(await first.page.evaluate(() => document.activeElement.id), 'screen');
  await first.page.close();

  const { page, errors } = await openGame({ context });
  assert.equal(await page.isChecked('#modern-keys'), true, 'kept over the reload');
  await waitForQuestion(page);
  await page.keyboard.press('N');
  await page.keyboard.press('Enter');
  await waitForFirstGame(page);
  await page.waitForFunction(() => window.slivoTest.presents.some((p) => p.skierColumn === 20));
  await page.keyboard.press('ArrowRight');
  await page.waitForFunction(() => window.slivoTest.presents.at(-1).skierColumn >= 23);
  await waitForGameOver(page);
  const file = await saveRecording(page, folder, 'modern.rec');
  const lines = (await readFile(file, 'utf8')).split('\n');
  assert.deepEqual(lines.slice(2, 5), ['keys modern', 'key 0 N', 'key 0 \\x0D']);
  assert.ok(lines.some((l) => /^key \d+ \\x00\\x4D$/.test(l)), 'the Right arrow');
  assert.deepEqual(errors, []);
  await page.close();

  if (!kNativeSlivo) {
    t.skip('SLIVO names no native program to replay with');
    return;
  }
  // The native replay takes the keys from the header: the checks hold without any option.
  const replay = replayNatively(file);
  assert.equal(replay.status, 0, replay.stderr);
  assert.equal(Array.from(replay.dump.split('\n')[9]).slice(9, 18).join(''), 'SEI MORTO');
});

test('the browser keeps its own keys; the game gets the rest', async () => {
  const { page, errors } = await openGame();
  await waitForQuestion(page);
  // Whether the page took each key (prevented the browser's default) as a keydown would come.
  const taken = await page.evaluate(() => {
    const cases = {
      'F5 (reload)': { key: 'F5' }, 'F11 (fullscreen)': { key: 'F11' }, 'F12 (tools)': { key: 'F12' },
      'Ctrl+F5': { key: 'F5', ctrlKey: true }, 'Alt+Left (Back)': { key: 'ArrowLeft', altKey: true },
      'Alt+F': { key: 'f', altKey: true }, 'Alt+Enter': { key: 'Enter', altKey: true },
      'Meta+R': { key: 'r', metaKey: true }, 'Meta+Left': { key: 'ArrowLeft', metaKey: true },
      'Ctrl+R': { key: 'r', ctrlKey: true }, 'Shift': { key: 'Shift', shiftKey: true },
      'H': { key: 'H', shiftKey: true }, 'Enter': { key: 'Enter' }, 'Up': { key: 'ArrowUp' },
      'F1': { key: 'F1' }, 'F10': { key: 'F10' }, 'Ctrl+C': { key: 'c', ctrlKey: true },
      'AltGr+Q (@)': { key: '@', ctrlKey: true, altKey: true, modifierAltGraph: true },
    };
    const result = {};
    for (const [what, init] of Object.entries(cases)) {
      const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
      document.getElementById('screen').dispatchEvent(event);
      result[what] = event.defaultPrevented;
    }
    return result;
  });
  const kTaken = ['H', 'Enter', 'Up', 'F1', 'F10', 'Ctrl+C', 'AltGr+Q (@)'];
  for (const [what, wasTaken] of Object.entries(taken)) {
    assert.equal(wasTaken, kTaken.includes(what), what);
  }
  assert.deepEqual(errors, []);
  await page.close();
});

test('fullscreen, and the keys still reach the game after the focus went elsewhere', async () => {
  const { page, errors } = await openGame({ init: [fixTheClock] });
  await waitForQuestion(page);
  await page.click('#fullscreen');
  // The button's name follows the browser's fullscreenchange event, which may come a moment after
  // fullscreenElement is set.
  const named = (text) => page.waitForFunction(
    (expected) => (document.fullscreenElement !== null) === (expected === 'Leave fullscreen') &&
      document.getElementById('fullscreen').textContent === expected, text);
  await named('Leave fullscreen');
  await page.click('#fullscreen');
  await named('Fullscreen');
  // The window loses the focus and gets it back; a key typed then goes to the game.
  await page.evaluate(() => {
    document.getElementById('screen').blur();
    window.dispatchEvent(new Event('blur'));
    window.dispatchEvent(new Event('focus'));
  });
  await page.keyboard.press('N');
  await page.keyboard.press('Enter');
  await waitForFirstGame(page);
  await page.waitForFunction(() => window.slivoTest.presents.at(-1).skierColumn === 20);
  await page.focus('#fullscreen');  // even a focused button passes the game's keys on
  await page.keyboard.press('H');
  await page.waitForFunction(() => window.slivoTest.presents.at(-1).skierColumn >= 23);
  assert.deepEqual(errors, []);
  await page.close();
});

test('a hidden page pauses the game, its clock standing still, and goes on when shown', async () => {
  const { page, errors } = await openGame({ init: [fixTheClock, controlVisibility] });
  await waitForQuestion(page);
  await page.keyboard.press('N');
  await page.keyboard.press('Enter');
  await waitForFirstGame(page);
  await page.waitForFunction(() => window.slivoTest.presents.length > 5);

  await page.evaluate(() => window.slivoSetHidden(true));
  await page.waitForFunction(() => document.body.dataset.paused === 'hidden');
  // Paused: no frame passes, so the trees stand still and a key waits, however long.
  const presents = await page.evaluate(() => window.slivoTest.presents.length);
  await page.keyboard.press('H');
  await page.waitForTimeout(1000);
  assert.equal(await page.evaluate(() => window.slivoTest.presents.length), presents);
  assert.equal(await skierColumn(page) <= 20, true);

  await page.evaluate(() => window.slivoSetHidden(false));
  await page.waitForFunction(() => document.body.dataset.paused === undefined);
  // The key typed meanwhile steers once the game goes on.
  await page.waitForFunction(() => window.slivoTest.presents.at(-1).skierColumn >= 23);
  assert.deepEqual(errors, []);
  await page.close();
});

test('offline: once loaded, the page plays with the network gone', async (t) => {
  const own = await serveSite(kSite);  // an origin of its own, for a service worker of its own
  t.after(() => own.close());
  const context = await browser.newContext();
  t.after(() => context.close());
  let page = await context.newPage();
  await page.goto(own.url);
  await page.waitForFunction(() => document.body.dataset.offline === 'ready');
  const caches = await page.evaluate(() => caches.keys());
  assert.equal(caches.length, 1);
  assert.match(caches[0], /^slivo-\d+\.\d+\.\d+-[0-9a-f]{16}$/, 'the cache is named after the build');
  const manifest = await page.evaluate(() => fetch('manifest.webmanifest').then((r) => r.json()));
  assert.equal(manifest.display, 'standalone');
  assert.deepEqual(manifest.icons.map((icon) => icon.sizes), ['192x192', '512x512']);
  // The home screen's icons, as a browser installing the page asks for them.
  await page.evaluate(() => Promise.all(['icon-192.png', 'icon-512.png'].map((icon) => fetch(icon))));
  await page.close();

  // No server, and every request that would leave the browser refused.
  own.close();
  await context.route('**/*', (route) => route.abort('internetdisconnected'));
  page = await context.newPage();
  page.on('pageerror', (error) => assert.fail(String(error)));
  await page.addInitScript(recordPresents);
  const response = await page.goto(own.url);
  assert.equal(response.fromServiceWorker(), true);
  await page.waitForFunction(() => document.body.dataset.state === 'running');
  await waitForQuestion(page);
  await page.keyboard.press('N');
  await page.keyboard.press('Enter');
  await waitForFirstGame(page);
  // The icons came from the cache too.
  assert.deepEqual(await page.evaluate(async () => {
    const image = new Image();
    image.src = 'icon-192.png';
    await image.decode();
    return [image.naturalWidth, image.naturalHeight];
  }), [192, 192]);
});

test('a first visit fetches each file once, and the offline copy needs nothing more', async (t) => {
  const served = new Map();
  const own = await serveSite(kSite, (file, bytes) => served.set(file, [...(served.get(file) ?? []), bytes]));
  t.after(() => own.close());
  const context = await browser.newContext();
  t.after(() => context.close());
  const page = await context.newPage();
  await page.goto(own.url);
  await page.waitForFunction(() => document.body.dataset.offline === 'ready');
  const twice = [...served].filter(([, sends]) => sends.length > 1).map(([file]) => file);
  assert.deepEqual(twice, [], 'fetched more than once');
  assert.ok(served.has('slivo.wasm'), 'the WebAssembly is a file of its own');
  assert.ok(!served.has('slivo_wasm.js'), 'the copy for a page opened from disk is not loaded');
  // A visit to play has nothing to watch: the full module is not fetched, by the page nor the worker.
  for (const file of ['slivo_viewer.js', 'slivo_viewer.wasm', 'slivo_viewer_wasm.js']) assert.ok(!served.has(file), file);
  for (const licence of ['LICENSE.txt', 'COPYING.txt', 'FONT.txt']) assert.ok(!served.has(licence), licence);
});

test('no pad, no reading of pads; a pad that shows itself with Start answers the question', async () => {
  const { page, errors } = await openGame({ init: [fixTheClock, () => {
    window.padReads = 0;
    window.fakePad = null;  // none until it is pressed
    navigator.getGamepads = () => {
      ++window.padReads;
      return [window.fakePad, null, null, null];
    };
  }] });
  await waitForQuestion(page);
  const readsBefore = await page.evaluate(() => window.padReads);
  await page.waitForTimeout(1000);
  assert.equal(await page.evaluate(() => window.padReads), readsBefore, 'pads read with none there');
  // A browser tells of a pad at its first press: that press is Start, held.
  await page.evaluate(() => {
    window.fakePad = { connected: true, mapping: 'standard', axes: [0, 0, 0, 0],
                       buttons: Array.from({ length: 17 }, (_, i) => ({ pressed: i === 9, value: i === 9 ? 1 : 0 })) };
    window.dispatchEvent(new Event('gamepadconnected'));
  });
  await waitForFirstGame(page);
  await page.evaluate(() => { window.fakePad.buttons[9].pressed = false; });
  await page.evaluate(() => { window.fakePad.axes[0] = 1; });
  await page.waitForFunction(() => window.slivoTest.presents.at(-1).skierColumn >= 23);
  assert.deepEqual(errors, []);
  await page.close();
});

test('offline: a new build replaces the copy the page kept', async (t) => {
  const folder = await mkdtemp(path.join(tmpdir(), 'slivo-site-'));
  t.after(() => rm(folder, { recursive: true, force: true }));
  await cp(kSite, folder, { recursive: true });
  const own = await serveSite(folder);
  t.after(() => own.close());
  const context = await browser.newContext();
  t.after(() => context.close());
  const page = await context.newPage();
  await page.goto(own.url);
  await page.waitForFunction(() => document.body.dataset.offline === 'ready');
  const [oldCache] = await page.evaluate(() => caches.keys());

  // The next build: another page, and a service worker naming another cache.
  const edit = async (name, from, to) => {
    const file = path.join(folder, name);
    await writeFile(file, (await readFile(file, 'utf8')).replace(from, to));
  };
  const sha256 = async (name) =>
    createHash('sha256').update(await readFile(path.join(folder, name))).digest('hex');
  const oldPage = await sha256('index.html');
  await edit('index.html', '<title>Slivo</title>', '<title>Slivo, the next build</title>');
  // The worker knows each file of its build by its hash.
  const newPage = await sha256('index.html');
  await edit('service_worker.js', oldCache, `${oldCache}-next`);
  await edit('service_worker.js', oldPage, newPage);
  await page.reload();
  // The browser looks for a new service worker at every load; the new one drops the old cache.
  const deadline = Date.now() + 30000;
  const cacheNames = () => page.evaluate(() => caches.keys().then((names) => names.join(' ')));
  while ((await cacheNames()) !== `${oldCache}-next`) {
    assert.ok(Date.now() < deadline, 'the new build\'s cache did not take over');
    await page.waitForTimeout(50);
  }
  await page.reload();
  assert.equal(await page.title(), 'Slivo, the next build');
  await page.waitForFunction(() => document.body.dataset.state === 'running');
});

// --- The page as a viewer: a recording opened, dropped or in a link; Share; Screenshot ---

const kGolden = new URL('../golden/', import.meta.url);
const golden = (name) => readFile(new URL(name, kGolden), 'utf8');
const linkData = (bytes) => deflateRawSync(bytes).toString('base64url');

const waitForEnd = (page) =>
  page.waitForFunction(() => document.body.dataset.state === 'ended', null, { timeout: 120000 });

test('a recording opened in the page replays to the end screen of the native replay', async () => {
  const { page, errors } = await openGame();
  await waitForQuestion(page);
  await page.setInputFiles('#file', fileURLToPath(new URL('quit.rec', kGolden)));
  await waitForEnd(page);
  assert.equal(await page.textContent('#status'), 'The game has ended.');
  await assertScreenIsDump(page, await golden('quit.dump'));
  assert.equal(await page.textContent('#notice'), '');
  assert.deepEqual(errors, []);
  await page.close();
});

test('a file that cannot be replayed is told on the page, and the run goes on', async () => {
  const { page, errors } = await openGame();
  await waitForQuestion(page);
  const quit = await golden('quit.rec');
  const cases = [
    { name: 'picture.png', text: '\x89PNG\r\n\x1a\n<b>not</b>', told: /picture\.png.*line 1: not a recording/ },
    { name: 'empty.rec', text: '', told: /empty\.rec.*empty/ },
    { name: 'later.rec', text: 'slivo-recording 1\nclock 25:00:00.00\n', told: /later\.rec.*line 2/ },
  ];
  for (const { name, text, told } of cases) {
    await page.setInputFiles('#file', { name, mimeType: 'text/plain', buffer: Buffer.from(text) });
    await page.waitForFunction(() => document.getElementById('notice').textContent !== '');
    assert.match(await page.textContent('#notice'), told, name);
    // Words only: nothing of the file became an element.
    assert.equal(await page.locator('#notice *').count(), 0, name);
    assert.equal(await page.evaluate(() => document.body.dataset.state), 'running', name);
    await page.evaluate(() => { document.getElementById('notice').textContent = ''; });
  }
  // The question still waits, and answers.
  await page.keyboard.press('N');
  await page.keyboard.press('Enter');
  await waitForFirstGame(page);

  // A check that does not hold ends the replay, saying so.
  const wrong = quit.replace('key 50 q\n', 'key 50 q\ncheck 60 0000000000000000\n');
  assert.notEqual(wrong, quit);
  await page.setInputFiles('#file', { name: 'wrong.rec', mimeType: 'text/plain', buffer: Buffer.from(wrong) });
  await waitForEnd(page);
  assert.match(await page.textContent('#status'), /the replay failed: .*diverged at frame 60/);
  assert.deepEqual(errors, []);
  await page.close();
});

test('a game in a link plays to its end screen; a bomb or a broken link is refused in words', async () => {
  const quit = await golden('quit.rec');
  {
    const { page, errors } = await openGame({ url: `${site.url}#r=${linkData(Buffer.from(quit))}` });
    await waitForEnd(page);
    await assertScreenIsDump(page, await golden('quit.dump'));
    assert.deepEqual(errors, []);
    await page.close();
  }
  const cases = [
    { data: linkData(Buffer.alloc(70 << 20)), told: /more than 64 MiB/ },
    { data: 'not*base64', told: /not base64url/ },
    { data: Buffer.from(quit).toString('base64url'), told: /not deflated/ },
    { data: linkData(Buffer.from('hello')), told: /not a recording/ },
  ];
  for (const { data, told } of cases) {
    const { page, errors } = await openGame({ url: `${site.url}#r=${data}` });
    await page.waitForFunction(() => document.getElementById('notice').textContent !== '',
                               null, { timeout: 60000 });
    assert.match(await page.textContent('#notice'), told);
    assert.equal(await page.evaluate(() => document.body.dataset.state), 'running');
    await waitForQuestion(page);
    assert.deepEqual(errors, []);
    await page.close();
  }
});

// What the page loaded of the two modules: the player (slivo.js) or the full one, which watches.
const kModules = ['slivo.js', 'slivo.wasm', 'slivo_viewer.js', 'slivo_viewer.wasm'];

test('the player watches nothing itself: asked to, it reloads into the full module, which a link opens at once', async (t) => {
  const quit = await golden('quit.rec');
  const choose = (page) => page.setInputFiles('#file', { name: 'quit.rec', mimeType: 'text/plain', buffer: Buffer.from(quit) });
  const drop = async (page) => {
    const dataTransfer = await page.evaluateHandle((text) => {
      const data = new DataTransfer();
      data.items.add(new File([text], 'quit.rec', { type: 'text/plain' }));
      return data;
    }, quit);
    await page.dispatchEvent('#screen', 'drop', { dataTransfer });
  };
  const link = `#r=${linkData(Buffer.from(quit))}`;
  const cases = [
    { what: 'a page opened with a link', hash: link, loads: ['slivo_viewer.js', 'slivo_viewer.wasm'] },
    { what: 'a file chosen', act: choose },
    { what: 'a file dropped', act: drop },
    { what: 'a link opened in the page', act: (page) => page.evaluate((hash) => { location.hash = hash; }, link) },
  ];
  for (const { what, hash = '', act = null, loads = kModules } of cases) {
    // The server alone tells what the page fetched: no worker fetches anything meanwhile.
    const served = [];
    const own = await serveSite(kSite, (file) => served.push(file));
    const context = await browser.newContext({ serviceWorkers: 'block' });
    t.after(() => { own.close(); return context.close(); });
    const { page, errors } = await openGame({ context, url: own.url + hash });
    if (act) {
      await waitForQuestion(page);
      assert.deepEqual(served.filter((file) => kModules.includes(file)), ['slivo.js', 'slivo.wasm'], what);
      await act(page);
    }
    await waitForEnd(page);
    await assertScreenIsDump(page, await golden('quit.dump'));
    assert.deepEqual(served.filter((file) => kModules.includes(file)), loads, what);
    assert.deepEqual(errors, [], what);
    // The full module watches again without reloading.
    await choose(page);
    await page.waitForFunction(() => document.body.dataset.state !== 'ended', null, { timeout: 60000 });
    await waitForEnd(page);
    await assertScreenIsDump(page, await golden('quit.dump'));
    assert.deepEqual(served.filter((file) => kModules.includes(file)), loads, `${what}: watched again`);
    await page.close();
  }
});

test('opened from disk, a recording chosen is watched in the full module, unpacked as the player was', async () => {
  const url = pathToFileURL(path.resolve(kSite, 'index.html')).href;
  const { page, errors } = await openGame({ url });
  await waitForQuestion(page);
  await page.setInputFiles('#file', fileURLToPath(new URL('quit.rec', kGolden)));
  await waitForEnd(page);
  await assertScreenIsDump(page, await golden('quit.dump'));
  const scripts = await page.$$eval('script[src]', (found) => found.map((script) => script.getAttribute('src')));
  assert.deepEqual(scripts.filter((src) => src.startsWith('slivo')), ['slivo_viewer_wasm.js', 'slivo_viewer.js']);
  assert.deepEqual(errors, []);
  await page.close();
});

test('a recording too large to hand over to the full module is told, and the run goes on', async (t) => {
  const served = [];
  const own = await serveSite(kSite, (file) => served.push(file));
  t.after(() => own.close());
  const { page, errors } = await openGame({ url: own.url });
  await waitForQuestion(page);
  // More than the browser's storage for a page's session holds (a few MB in Chromium).
  await page.setInputFiles('#file', { name: 'huge.rec', mimeType: 'text/plain', buffer: Buffer.alloc(24 << 20, 'a') });
  await page.waitForFunction(() => document.getElementById('notice').textContent !== '', null, { timeout: 60000 });
  assert.match(await page.textContent('#notice'), /^huge\.rec cannot be watched here: .*QuotaExceededError/);
  assert.equal(await page.evaluate(() => document.body.dataset.state), 'running');
  assert.ok(!served.includes('slivo_viewer.js'), 'no reload into the full module');
  await waitForQuestion(page);
  assert.deepEqual(errors, []);
  await page.close();
});

test('Share after a game over gives a link that opens to the same screen', async () => {
  const context = await browser.newContext();
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: site.url });
  const { page, errors } = await openGame({ context, init: [fixTheClock] });
  await waitForQuestion(page);
  assert.equal(await page.isVisible('#share'), false, 'nothing to share before a game');
  await page.keyboard.press('N');
  await page.keyboard.press('Enter');
  await waitForFirstGame(page);
  await waitForGameOver(page);
  const shown = await screenCells(page);
  await page.click('#share');
  await page.waitForFunction(() => document.getElementById('notice').textContent !== '');
  const link = (await page.isVisible('#link')) ? await page.inputValue('#link')
                                               : await page.evaluate(() => navigator.clipboard.readText());
  assert.match(link, /#r=[A-Za-z0-9_-]+$/);
  assert.deepEqual(errors, []);
  await page.close();

  const watched = await openGame({ context, url: link });
  await waitForEnd(watched.page);
  assert.deepEqual(await screenCells(watched.page), shown);
  assert.deepEqual(watched.errors, []);
  await context.close();
});

// The cursor's layer held lit or dark (its blink paused there), or let run again (null).
const holdCursor = (page, lit) => page.evaluate((lit) => {
  const [blink] = document.getElementById('cursor').getAnimations();
  if (lit === null) {
    blink.play();
  } else {
    blink.pause();
    blink.currentTime = lit ? 10 : 8000 / 70 + 10;
  }
}, lit);

// The pixels of a screenshot (8-bit RGB or RGBA, as the browser writes them) as {width, at(x, y)
// → 'RRGGBB'}.
function decodePng(png) {
  const width = png.readUInt32BE(16), height = png.readUInt32BE(20);
  const channels = { 2: 3, 6: 4 }[png[25]];
  const parts = [];
  for (let at = 8; at < png.length; at += 12 + png.readUInt32BE(at)) {
    if (png.toString('latin1', at + 4, at + 8) === 'IDAT') parts.push(png.subarray(at + 8, at + 8 + png.readUInt32BE(at)));
  }
  const raw = inflateSync(Buffer.concat(parts));
  const stride = width * channels;
  const pixels = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? pixels[y * stride + i - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + i] : 0;
      const c = i >= channels && y > 0 ? pixels[(y - 1) * stride + i - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predictor = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      pixels[y * stride + i] = raw[y * (stride + 1) + 1 + i] + predictor;
    }
  }
  return { width, at: (x, y) => hex([...pixels.subarray((y * width + x) * channels, (y * width + x) * channels + 3)]) };
}

// Waits until the screen shows the box (CSS pixels) with or without light grey in it: the cursor
// is held lit or dark by then (holdCursor), and the compositor has yet to show it.
async function waitForGreyOnScreen(page, box, grey) {
  const deadline = Date.now() + 60000;
  for (;;) {
    const shot = decodePng(await page.screenshot({ clip: box }));
    let found = false;
    for (let y = 0; y < box.height && !found; ++y) {
      for (let x = 0; x < box.width && !found; ++x) found = shot.at(x, y) === hex(kLightGrey);
    }
    if (found === grey) return;
    assert.ok(Date.now() < deadline, `the screen ${grey ? 'never shows' : 'still shows'} the cursor`);
    await page.waitForTimeout(50);
  }
}

test('the cursor blinks on a layer of its own over its cell, and the waiting page draws nothing',
     async () => {
  const { page, errors } = await openGame();
  await waitForQuestion(page);
  await page.waitForFunction(() => !document.getElementById('cursor').hidden);
  // The blink is the browser's: lit for 8 of 70 retraces a second, then dark for 8, for ever.
  const blink = await page.evaluate(() => {
    const animations = document.getAnimations();
    const timing = animations[0].effect.getTiming();
    return { count: animations.length, on: animations[0].effect.target.id,
             durationMs: timing.duration, iterations: timing.iterations };
  });
  assert.deepEqual(blink, { count: 1, on: 'cursor', durationMs: 16000 / 70, iterations: Infinity });
  // Nothing is to happen here, so there is no event to wait for: a slow machine can only make this
  // prove less, never fail it.
  const presents = await page.evaluate(() => window.slivoTest.presents.length);
  await page.waitForTimeout(1000);
  assert.equal(await page.evaluate(() => window.slivoTest.presents.length), presents,
               'the unchanged picture drawn again');

  // The layer is over the cursor's cell, row 13 after the question; the picture as read back has
  // the cursor's two pixel rows in the cell's light grey while it is lit, and none while dark.
  const cell = await page.evaluate(([border, cellWidth, cellHeight]) => {
    const layer = document.getElementById('cursor');
    const canvas = document.getElementById('screen');
    const scale = [canvas.width / (720 + 2 * border), canvas.height / (400 + 2 * border)];
    // Its middle: it may take a blended pixel of the cells beside.
    const x = (Number(layer.dataset.x) + layer.width / 2) / scale[0];
    const y = (Number(layer.dataset.y) + layer.height / 2) / scale[1];
    return { row: Math.floor((y - border) / cellHeight) + 1, column: Math.floor((x - border) / cellWidth) + 1,
             size: [layer.width, layer.height], scale };
  }, [kBorder, kCellWidth, kCellHeight]);
  assert.equal(cell.row, 13);
  assert.ok(cell.size[0] <= Math.ceil(kCellWidth * cell.scale[0]) + 2 &&
            cell.size[1] <= Math.ceil(2 * cell.scale[1]) + 2,
            `the layer is ${cell.size} pixels`);
  // On the screen, where the layer is: the cursor's light grey, then nothing of it.
  const box = await page.evaluate(() => {
    const { x, y, width, height } = document.getElementById('cursor').getBoundingClientRect();
    return { x: Math.floor(x), y: Math.floor(y), width: Math.ceil(width) + 1, height: Math.ceil(height) + 1 };
  });
  await holdCursor(page, true);
  assert.deepEqual(await cellColours(page, cell.row, cell.column), [hex(kBlack), hex(kLightGrey)]);
  await waitForGreyOnScreen(page, box, true);
  await holdCursor(page, false);
  assert.deepEqual(await cellColours(page, cell.row, cell.column), [hex(kBlack)]);
  await waitForGreyOnScreen(page, box, false);
  // Screenshot saves it as shown: the cursor in the picture while lit.
  const shot = async () => {
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#shot')]);
    return readFile(await download.path());
  };
  const dark = await shot();
  await holdCursor(page, true);
  assert.notDeepEqual(await shot(), dark, 'the screenshot has the lit cursor');
  await holdCursor(page, null);
  // Typing moves the cursor, and its layer with it.
  const x = await page.evaluate(() => Number(document.getElementById('cursor').dataset.x));
  await page.keyboard.press('N');
  await page.waitForFunction((x) => Number(document.getElementById('cursor').dataset.x) > x, x);
  await page.keyboard.press('Enter');
  await waitForFirstGame(page);
  await page.waitForFunction(() => document.getElementById('cursor').hidden);
  assert.deepEqual(errors, []);
  await page.close();
});

test('Screenshot saves the picture as a PNG of the canvas\'s size, and types no key', async () => {
  const { page, errors } = await openGame();
  await waitForQuestion(page);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#shot')]);
  assert.match(download.suggestedFilename(), /^slivo-\d{8}-\d{6}\.png$/);
  const png = await readFile(await download.path());
  assert.equal(png.subarray(1, 4).toString(), 'PNG');
  const size = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    return [canvas.width, canvas.height];
  });
  assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], size);
  // The question still waits with nothing typed: N and Enter start the game.
  await page.keyboard.press('N');
  await page.keyboard.press('Enter');
  await waitForFirstGame(page);
  assert.deepEqual(errors, []);
  await page.close();
});
