// SPDX-License-Identifier: GPL-2.0-or-later
// The page's viewer in headless Chromium: a golden recording opened in the page, driven by its
// keys, its control bar's buttons and its slider; after each move the page shows the very screen
// the native program dumps at the frame the bar names. The bar shows only while a recording is
// watched, and Q takes the page back to its start.
//   SLIVO_WEB_SITE=build/web/site SLIVO=build/dev/app/slivo node tests/web/viewer.test.mjs
// Without playwright-core (npm ci --prefix tests/web) it exits with status 77, CTest's skip.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFile } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { deflateRawSync } from 'node:zlib';

try {
  await import('playwright-core');
} catch {
  console.log('skipped: the browser test needs playwright-core (npm ci --prefix tests/web)');
  process.exit(77);
}
const { serveSite, launchBrowser, openRunningPage, assertScreenIsDump } = await import('./browser.mjs');

const kSite = process.env.SLIVO_WEB_SITE;
const kNativeSlivo = process.env.SLIVO;
const kRecording = fileURLToPath(new URL('../golden/games.rec', import.meta.url));
const kLastFrame = 3000;  // its end line
const kFiveSeconds = Math.round(5 * 1193180 / 65536);  // frames at the recorded pace
const kPatienceMs = Number(process.env.PATIENCE_MS ?? 120000);

let site, browser;
before(async () => {
  assert.ok(kSite, 'SLIVO_WEB_SITE names the folder that platform/web/build.sh made');
  assert.ok(kNativeSlivo, 'SLIVO names the native program');
  site = await serveSite(kSite);
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  site?.close();
});

// The native program's screen dump of the recording at `frame`.
function nativeDump(frame) {
  const run = spawnSync(kNativeSlivo, ['--play', kRecording, '--headless', '--at', String(frame)],
                        { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  return run.stdout;
}

const readout = (page) => page.textContent('#readout');

// Waits until the bar's readout names a paused frame of the last: `frame`, or one within
// `tolerance` of `near`, or any but `not`; gives it.
async function waitForFrame(page, { frame = null, near = null, tolerance = 0, not = null } = {}) {
  const handle = await page.waitForFunction(([frame, near, tolerance, not, last]) => {
    const found = / frame (\d+)\/(\d+) .*paused/.exec(document.getElementById('readout').textContent);
    if (!found || Number(found[2]) !== last) return null;
    const shown = Number(found[1]);
    const wanted = frame !== null ? shown === frame
                 : near !== null ? Math.abs(shown - near) <= tolerance : shown !== not;
    // An object, since frame 0 is no answer to wait for.
    return wanted ? { frame: shown } : null;
  }, [frame, near, tolerance, not, kLastFrame], { timeout: kPatienceMs }).catch(async (error) => {
    throw new Error(`no frame ${frame ?? near} in "${await readout(page)}": ${error.message}`);
  });
  return (await handle.jsonValue()).frame;
}

// Makes each move in turn; after each the bar names a paused frame: `frame` (a number, or one
// worked out from the frame before), one within a pixel's worth of frames of `near` (a place on
// the slider), or any other than the frame before; the page is then the native dump there.
async function playMoves(page, moves) {
  const slider = await page.locator('#seek').boundingBox();
  const pixel = kLastFrame / slider.width;
  let before = null;
  for (const { what, frame = null, near = null, act } of moves) {
    await act();
    const expected = typeof frame === 'function' ? frame(before) : frame;
    const landed = await waitForFrame(page, { frame: expected, near, tolerance: 2 * pixel, not: before })
      .catch((error) => { throw new Error(`${what}: ${error.message}`); });
    before = landed;
    await assertScreenIsDump(page, nativeDump(landed)).catch((error) => {
      throw new Error(`${what}, frame ${landed}: ${error.message}`);
    });
    // The slider follows the frame shown.
    await page.waitForFunction((frame) => document.getElementById('seek').value === String(frame),
                               landed, { timeout: kPatienceMs });
  }
}

test('the viewer: keys, buttons and the slider land where a full replay is, frame for frame', async () => {
  const { page, errors } = await openRunningPage(browser.context, site.url);
  assert.equal(await page.isVisible('#viewer'), false, 'no bar in a live game');

  await page.setInputFiles('#file', kRecording);
  await page.waitForSelector('#viewer', { state: 'visible' });
  // The slider spans the whole recording from the start.
  assert.equal(await page.getAttribute('#seek', 'max'), String(kLastFrame));
  assert.equal(await page.isVisible('#touch'), false, 'no game keys while watching');
  // It plays: the pause below catches it in the first game.
  await page.waitForFunction(() => Number(document.getElementById('viewer').dataset.frame) >= 40,
                             null, { timeout: kPatienceMs });

  const slider = await page.locator('#seek').boundingBox();
  // What each move does, and the frame it lands on (null: wherever the pause caught it).
  const moves = [
    { what: 'Space pauses', act: () => page.keyboard.press(' ') },
    { what: 'End', frame: kLastFrame, act: () => page.keyboard.press('End') },
    { what: 'Home', frame: 0, act: () => page.keyboard.press('Home') },
    {
      what: 'the slider at three quarters', near: kLastFrame * 3 / 4,
      act: async () => {
        await page.mouse.move(slider.x + slider.width * 3 / 4, slider.y + slider.height / 2);
        await page.mouse.down();
        await page.mouse.up();
      },
    },
    { what: 'the digit 5', frame: kLastFrame / 2, act: () => page.keyboard.press('5') },
    { what: 'a step back', frame: kLastFrame / 2 - 1, act: () => page.keyboard.press(',') },
    {
      what: 'the bar\'s step forward', frame: kLastFrame / 2,
      act: () => page.click('#viewer button[data-key="."]'),
    },
    {
      what: 'the bar\'s next game over, then Home', frame: 0,
      act: async () => {
        await page.click('#viewer button[data-key="PageDown"]');
        await page.keyboard.press('Home');
      },
    },
  ];
  await playMoves(page, moves);
  assert.match(await readout(page), /^replay {2}game 1 {2}0:00\.0 {2}frame 0\/3000 {2}1x {2}paused/);

  // The panel under or beside the picture holds the bar, its status line and the help, each in a
  // box that holds it and below the one before: as the bar came and its status line filled, and
  // at every size of window.
  const fault = () => page.evaluate(() => {
    const panel = document.getElementById('panel');
    const name = (part) => part.id || part.tagName.toLowerCase();
    const parts = Array.from(panel.children).filter((part) => part.offsetHeight > 0);
    for (const [i, part] of parts.entries()) {
      if (part.scrollHeight > part.clientHeight + 1) return `${name(part)} overflows its box`;
      if (i > 0 && part.getBoundingClientRect().top < parts[i - 1].getBoundingClientRect().bottom - 0.5) {
        return `${name(part)} over ${name(parts[i - 1])}`;
      }
    }
    return panel.scrollHeight > panel.clientHeight + 1 ? 'the panel overflows' : '';
  });
  assert.equal(await fault(), '', 'the panel as the replay came');
  for (const size of [{ width: 1280, height: 800 }, { width: 1280, height: 720 }, { width: 1024, height: 768 },
                      { width: 1920, height: 1080 }, { width: 800, height: 1000 }]) {
    await page.setViewportSize(size);
    // The layout follows a resize before the next frame is drawn.
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    assert.equal(await fault(), '', `the panel at ${size.width}x${size.height}`);
  }
  await page.setViewportSize({ width: 1280, height: 720 });

  // The speed buttons, read back in the status line.
  await page.click('#viewer button[data-key="+"]');
  await page.waitForFunction(() => / 2x {2}paused/.test(document.getElementById('readout').textContent),
                             null, { timeout: kPatienceMs });

  // Q: the page is back at its start, the question of a live game, with no bar.
  await page.keyboard.press('Q');
  await page.waitForSelector('#viewer', { state: 'hidden', timeout: kPatienceMs });
  assert.equal(await page.evaluate(() => document.body.dataset.state), 'running');
  const question = await page.waitForFunction(() => {
    const cells = window.slivoText();
    let text = '';
    for (let i = 0; i < cells.length; i += 2) text += String.fromCharCode(cells[i]);
    return text.includes('VUOI USARE IL JOYSTICK') ? text : null;
  }, null, { timeout: kPatienceMs });
  assert.ok(await question.jsonValue());
  assert.equal(await page.isVisible('#viewer'), false, 'no bar in the live game after it');
  assert.deepEqual(errors, []);
  await page.close();
});

test('on a phone: a game in a link, the bar\'s buttons big enough for a finger, the slider tapped', async () => {
  const context = await browser.newContext({
    viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, deviceScaleFactor: 2,
  });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  const data = deflateRawSync(await readFile(kRecording)).toString('base64url');
  await page.goto(`${site.url}#r=${data}`);
  await page.waitForSelector('#viewer', { state: 'visible', timeout: kPatienceMs });
  assert.equal(await page.isVisible('#touch'), false, 'no game keys while watching');
  const canvas = await page.locator('#screen').boundingBox();
  for (const control of await page.locator('#viewer button, #seek').all()) {
    const box = await control.boundingBox();
    const name = await control.getAttribute('aria-label');
    assert.ok(box.width >= 44 && box.height >= 44, `${name}: ${box.width}x${box.height}`);
    assert.ok(box.y >= canvas.y + canvas.height && box.x >= 0 && box.x + box.width <= 390,
              `${name} lies under the picture, on the screen`);
  }
  const slider = await page.locator('#seek').boundingBox();
  await playMoves(page, [
    { what: 'the bar\'s pause', act: () => page.tap('#viewer button[data-key=" "]') },
    {
      what: 'the slider tapped at a quarter', near: kLastFrame / 4,
      act: () => page.touchscreen.tap(slider.x + slider.width / 4, slider.y + slider.height / 2),
    },
    {
      what: 'the bar\'s five seconds back', frame: (before) => before - kFiveSeconds,
      act: () => page.tap('#viewer button[data-key="<"]'),
    },
    { what: 'the bar\'s previous game over', act: () => page.tap('#viewer button[data-key="PageUp"]') },
  ]);
  assert.deepEqual(errors, []);
  await context.close();
});
