// SPDX-License-Identifier: GPL-2.0-or-later
// Measures the browser build in headless Chromium: the bytes of the page (each file raw, gzipped
// and brotli'd), the bytes a first visit fetches, the frame rate the page holds, and how busy it
// keeps the main thread while playing and while the question waits.
//   node bench/web/page_bench.mjs SITE_DIR [SECONDS [WIDTHxHEIGHT[@SCALE] [RUNS]]]
// The page is 1920x1080 CSS pixels at a device scale of 1 unless told; each busy figure is the
// median of RUNS runs (3) of SECONDS (12) of wall time.
// Needs tests/web's packages (npm ci --prefix tests/web) and chromium on PATH.
import { serveSite, launchBrowser } from '../../tests/web/browser.mjs';
import { budget, kHttpBudget, kDiskBudget, kWatchHttpBudget, kWatchDiskBudget } from '../../tests/web/page_budget.mjs';

const [siteDir, secondsText = '12', viewportText = '1920x1080', runsText = '3'] =
    process.argv.slice(2);
const viewportMatch = /^(\d+)x(\d+)(?:@([\d.]+))?$/.exec(viewportText);
if (!siteDir || !viewportMatch) {
  console.error('usage: node bench/web/page_bench.mjs SITE_DIR [SECONDS [WIDTHxHEIGHT[@SCALE] [RUNS]]]');
  process.exit(2);
}
const viewport = { width: Number(viewportMatch[1]), height: Number(viewportMatch[2]) };
const deviceScaleFactor = Number(viewportMatch[3] ?? 1);
const seconds = Number(secondsText);
const runs = Number(runsText);
const kFrameMs = 65536 / 1193180 * 1000;
const kPlayingBusyTarget = 3;
const kIdleBusyTarget = 0.3;

// Every frame asks once whether the page is hidden (the pause of a hidden page), so the times of
// those readings are the frames. Gamepads are no measure: with none connected they are not asked.
function recordFrames() {
  window.slivoFrames = [];
  const hidden = Object.getOwnPropertyDescriptor(Document.prototype, 'hidden');
  Object.defineProperty(document, 'hidden', {
    get() {
      window.slivoFrames.push(performance.now());
      return hidden.get.call(this);
    },
  });
}

const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
};
const median = (values) => percentile(values, 0.5);

const browser = await launchBrowser();
try {
  // A first visit: every byte the server sends, the service worker's fetches included, against
  // the files the visit needs (each once).
  const served = {};
  const site = await serveSite(siteDir, (file, bytes) => {
    served[file] = served[file] ?? { bytes: 0, times: 0 };
    served[file].bytes += bytes;
    served[file].times += 1;
  });
  const sizes = budget(siteDir);
  {
    const context = await browser.newContext({ viewport, deviceScaleFactor });
    const page = await context.newPage();
    await page.goto(site.url);
    await page.waitForFunction(() => document.body.dataset.offline === 'ready');
    await page.waitForTimeout(500);
    await context.close();
  }
  const firstVisitServed = structuredClone(served);
  const fetchedBytes = Object.values(served).reduce((s, f) => s + f.bytes, 0);
  const neededBytes = Object.keys(served).reduce((s, file) => s + (sizes.http.files[file]?.bytes ?? 0), 0);

  // Busy time: while playing (steering to and fro; after a collision the game-over wait reads
  // the controls at the same pace), and while the question waits.
  const measure = async (playing) => {
    const context = await browser.newContext({ viewport, deviceScaleFactor, serviceWorkers: 'block' });
    const page = await context.newPage();
    await page.addInitScript(recordFrames);
    await page.goto(site.url);
    await page.waitForFunction(() => document.body.dataset.state === 'running');
    if (playing) {
      await page.keyboard.press('N');
      await page.keyboard.press('Enter');
    }
    await page.waitForTimeout(1000);
    const cdp = await context.newCDPSession(page);
    await cdp.send('Performance.enable');
    const metrics = async () =>
      Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
    const before = await metrics();
    const startMs = await page.evaluate(() => performance.now());
    for (let elapsed = 0; elapsed < seconds * 1000; elapsed += 500) {
      if (playing) await page.keyboard.press(elapsed % 2000 < 1000 ? 'H' : 'F');
      await page.waitForTimeout(500);
    }
    const endMs = await page.evaluate(() => performance.now());
    const after = await metrics();
    const frames = await page.evaluate(() => window.slivoFrames);
    await context.close();
    const wallSeconds = (endMs - startMs) / 1000;
    const inWindow = frames.filter((t) => t >= startMs && t <= endMs);
    const intervals = inWindow.slice(1).map((t, i) => t - inWindow[i]);
    return {
      busy: 100 * (after.TaskDuration - before.TaskDuration) / wallSeconds,
      script: 100 * (after.ScriptDuration - before.ScriptDuration) / wallSeconds,
      framesPerSecond: (inWindow.length - 1) / ((inWindow.at(-1) - inWindow[0]) / 1000),
      p50: percentile(intervals, 0.5),
      p99: percentile(intervals, 0.99),
    };
  };
  const playing = [];
  const idle = [];
  for (let run = 0; run < runs; ++run) {
    playing.push(await measure(true));
    idle.push(await measure(false));
  }
  site.close();

  const fixed = (value, digits = 2) => Number(value.toFixed(digits));
  const result = {
    viewport: viewportText,
    seconds,
    runs,
    framesPerSecond: fixed(median(playing.map((r) => r.framesPerSecond)), 3),
    targetFramesPerSecond: fixed(1000 / kFrameMs, 3),
    frameIntervalMs: { p50: fixed(median(playing.map((r) => r.p50))), p99: fixed(median(playing.map((r) => r.p99))) },
    playingBusyPercent: fixed(median(playing.map((r) => r.busy))),
    playingBusyRuns: playing.map((r) => fixed(r.busy)),
    playingScriptPercent: fixed(median(playing.map((r) => r.script))),
    idleBusyPercent: fixed(median(idle.map((r) => r.busy))),
    idleBusyRuns: idle.map((r) => fixed(r.busy)),
    firstVisit: { fetchedBytes, neededBytes, ratio: fixed(fetchedBytes / neededBytes, 3), served: firstVisitServed },
    http: sizes.http,
    disk: sizes.disk,
    // The full module, loaded only by a page with something to watch, and what such a visit loads.
    viewer: sizes.viewer,
    watchHttp: sizes.watchHttp,
    watchDisk: sizes.watchDisk,
  };
  console.log(JSON.stringify(result, null, 2));
  const ok = Math.abs(result.framesPerSecond - result.targetFramesPerSecond) < 0.2 &&
             result.playingBusyPercent <= kPlayingBusyTarget && result.idleBusyPercent <= kIdleBusyTarget &&
             result.firstVisit.ratio <= 1.05 && sizes.http.gzipBytes <= kHttpBudget &&
             sizes.disk.gzipBytes <= kDiskBudget && sizes.watchHttp.gzipBytes <= kWatchHttpBudget &&
             sizes.watchDisk.gzipBytes <= kWatchDiskBudget;
  console.log(ok ? 'within targets' : 'OUTSIDE TARGETS');
  process.exitCode = ok ? 0 : 1;
} finally {
  await browser.close();
}
