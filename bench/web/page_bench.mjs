// SPDX-License-Identifier: GPL-2.0-or-later
// Measures the browser build in headless Chromium: the frame rate the page holds, how busy it keeps
// the main thread, and the size of the site.
//   node bench/web/page_bench.mjs SITE_DIR [SECONDS [WIDTHxHEIGHT[@SCALE]]]
// The page is 1024x768 CSS pixels at a device scale of 1 unless told.
// Needs tests/web's packages (npm ci --prefix tests/web) and chromium on PATH.
import { readdir, stat, readFile } from 'node:fs/promises';
import { gzipSync } from 'node:zlib';
import path from 'node:path';
import { serveSite, launchBrowser } from '../../tests/web/browser.mjs';

const [siteDir, secondsText = '20', viewportText = '1024x768'] = process.argv.slice(2);
const viewportMatch = /^(\d+)x(\d+)(?:@([\d.]+))?$/.exec(viewportText);
if (!siteDir || !viewportMatch) {
  console.error('usage: node bench/web/page_bench.mjs SITE_DIR [SECONDS [WIDTHxHEIGHT[@SCALE]]]');
  process.exit(2);
}
const viewport = { width: Number(viewportMatch[1]), height: Number(viewportMatch[2]) };
const deviceScaleFactor = Number(viewportMatch[3] ?? 1);
const seconds = Number(secondsText);
const kFrameMs = 65536 / 1193180 * 1000;

// Every control reading asks for the gamepads once, so their calls are the frames.
function recordFrames() {
  window.slivoFrames = [];
  const original = navigator.getGamepads.bind(navigator);
  navigator.getGamepads = () => {
    window.slivoFrames.push(performance.now());
    return original();
  };
}

const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
};

// Every file of the site: the page, its script, the program (its WebAssembly inside slivo.js), the
// manifest, the service worker and the icons.
const sizes = {};
for (const name of (await readdir(siteDir)).sort()) {
  const file = path.join(siteDir, name);
  sizes[name] = { bytes: (await stat(file)).size, gzipBytes: gzipSync(await readFile(file)).length };
}
const total = (key) => Object.values(sizes).reduce((sum, size) => sum + size[key], 0);

const site = await serveSite(siteDir);
const browser = await launchBrowser();
try {
  const context = await browser.newContext({ viewport, deviceScaleFactor });
  const page = await context.newPage();
  await page.addInitScript(recordFrames);
  await page.goto(site.url);
  await page.waitForFunction(() => document.body.dataset.state === 'running');
  await page.keyboard.press('N');
  await page.keyboard.press('Enter');
  await page.waitForTimeout(500);

  // Steer to and fro while measuring; after a collision the game-over wait reads the controls at
  // the same pace, so the frames go on either way.
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  const metric = async (name) =>
    (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === name).value;
  const allMetrics = async () =>
    Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  const metricsBefore = await allMetrics();
  const taskBefore = await metric('TaskDuration');
  const scriptBefore = await metric('ScriptDuration');
  const startMs = await page.evaluate(() => performance.now());
  for (let elapsed = 0; elapsed < seconds * 1000; elapsed += 500) {
    await page.keyboard.press(elapsed % 2000 < 1000 ? 'H' : 'F');
    await page.waitForTimeout(500);
  }
  const endMs = await page.evaluate(() => performance.now());
  const taskSeconds = (await metric('TaskDuration')) - taskBefore;
  const scriptSeconds = (await metric('ScriptDuration')) - scriptBefore;
  const metricsAfter = await allMetrics();
  if (process.env.SLIVO_BENCH_METRICS) {
    for (const name of Object.keys(metricsAfter)) {
      if (name.endsWith('Duration') || name.endsWith('Count')) {
        console.error(name, (metricsAfter[name] - metricsBefore[name]).toFixed(4));
      }
    }
  }

  const frames = await page.evaluate(() => window.slivoFrames);
  const inWindow = frames.filter((t) => t >= startMs && t <= endMs);
  const intervals = inWindow.slice(1).map((t, i) => t - inWindow[i]);
  const wallSeconds = (endMs - startMs) / 1000;

  const result = {
    seconds: Number(wallSeconds.toFixed(2)),
    framesPerSecond: Number(((inWindow.length - 1) / ((inWindow.at(-1) - inWindow[0]) / 1000)).toFixed(3)),
    targetFramesPerSecond: Number((1000 / kFrameMs).toFixed(3)),
    frameIntervalMs: {
      p50: Number(percentile(intervals, 0.5).toFixed(2)),
      p99: Number(percentile(intervals, 0.99).toFixed(2)),
      max: Number(Math.max(...intervals).toFixed(2)),
    },
    mainThreadBusyPercent: Number((100 * taskSeconds / wallSeconds).toFixed(2)),
    scriptPercent: Number((100 * scriptSeconds / wallSeconds).toFixed(2)),
    sizes,
    siteBytes: total('bytes'),
    siteGzipBytes: total('gzipBytes'),
  };
  console.log(JSON.stringify(result, null, 2));
  const ok = Math.abs(result.framesPerSecond - result.targetFramesPerSecond) < 0.2 &&
             result.mainThreadBusyPercent < 5 && result.siteBytes < 1024 * 1024;
  console.log(ok ? 'within targets' : 'OUTSIDE TARGETS');
  process.exitCode = ok ? 0 : 1;
} finally {
  await browser.close();
  site.close();
}
