// The browser build end to end in headless Chromium: the question, the beep, the fixed screen on
// the canvas, steering and the pace of the answer, the end of the program with its restart, and a
// gamepad (the Gamepad API stubbed with one pad).
//   SLIVO_WEB_SITE=build/web/site node tests/web/e2e.test.mjs
// Without playwright-core (npm ci --prefix tests/web) it exits with status 77, CTest's skip.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';

try {
  await import('playwright-core');
} catch {
  console.log('skipped: the browser test needs playwright-core (npm ci --prefix tests/web)');
  process.exit(77);
}
const { serveSite, launchBrowser, recordPresents } = await import('./browser.mjs');

const kSite = process.env.SLIVO_WEB_SITE;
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

async function openGame() {
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.addInitScript(recordPresents);
  await page.goto(site.url);
  await page.waitForFunction(() => document.body.dataset.state === 'running');
  return { page, errors };
}

// The colours of one cell (row, column 1-based) as 'RRGGBB' strings, most frequent first.
async function cellColours(page, row, column) {
  return page.evaluate(([x, y, w, h]) => {
    const data = document.getElementById('screen').getContext('2d').getImageData(x, y, w, h).data;
    const counts = new Map();
    for (let i = 0; i < data.length; i += 4) {
      const rgb = ((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]).toString(16).padStart(6, '0');
      counts.set(rgb, (counts.get(rgb) ?? 0) + 1);
    }
    return [...counts.entries()].sort((a, b) => b[1] - a[1]).map(([rgb]) => rgb);
  }, [kBorder + (column - 1) * kCellWidth, kBorder + (row - 1) * kCellHeight, kCellWidth, kCellHeight]);
}

const hex = (rgb) => rgb.map((c) => c.toString(16).padStart(2, '0')).join('');

async function waitForCell(page, row, column, expected) {
  const deadline = Date.now() + 5000;
  for (;;) {
    const colours = await cellColours(page, row, column);
    if (JSON.stringify(colours) === JSON.stringify(expected)) return;
    if (Date.now() > deadline) assert.deepEqual(colours, expected, `cell ${row},${column}`);
    await page.waitForTimeout(20);
  }
}

test('the first game: fixed screen, steering within a frame', async (t) => {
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
  const answerMs = moved.ms - pressedMs;
  t.diagnostic(`the skier moved ${answerMs.toFixed(1)} ms after the key`);
  // The key is read at the next frame's control reading and the moved skier drawn at once after
  // it; a little room for the page's timers.
  assert.ok(answerMs < kFrameMs + 10, `the skier moved ${answerMs.toFixed(1)} ms after the key`);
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
