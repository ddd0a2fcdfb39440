// SPDX-License-Identifier: GPL-2.0-or-later
// The games the page keeps in the browser (IndexedDB), in headless Chromium: a game played is
// listed with the score the native --verify finds in its recording, the list survives a reload and
// its Save, Share and Watch give the run (Watch replays it to the native replay's end screen); a run
// left mid-game keeps what it recorded; the list plays offline; the store prunes to the runs of the
// best games and the last runs, and shows what a run holds as text only; a store that fails, or a
// storage that cannot be opened, is told and the game goes on; Share refuses a recording too long
// for a link and offers its file instead.
//   SLIVO_WEB_SITE=build/web/site [SLIVO=build/dev/app/slivo] node tests/web/kept.test.mjs
// Without playwright-core (npm ci --prefix tests/web) it exits with status 77, CTest's skip.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { inflateRawSync } from 'node:zlib';
import path from 'node:path';

try {
  await import('playwright-core');
} catch {
  console.log('skipped: the browser test needs playwright-core (npm ci --prefix tests/web)');
  process.exit(77);
}
const { serveSite, launchBrowser, openRunningPage, recordPresents, fixTheClock, controlVisibility,
        assertScreenIsDump } = await import('./browser.mjs');

const kSite = process.env.SLIVO_WEB_SITE;
const kNativeSlivo = process.env.SLIVO;  // the native program, to verify and replay what was kept
const kLongMs = 120000;

let site, browser, folder;
before(async () => {
  assert.ok(kSite, 'SLIVO_WEB_SITE names the folder that platform/web/build.sh made');
  site = await serveSite(kSite);
  browser = await launchBrowser();
  folder = await mkdtemp(path.join(tmpdir(), 'slivo-kept-'));
});
after(async () => {
  await browser?.close();
  site?.close();
  if (folder) await rm(folder, { recursive: true, force: true });
});

// Installed before the page loads: every text the page's notice is given, in window.notices.
function collectNotices() {
  window.notices = [];
  new MutationObserver((changes) => {
    for (const change of changes) {
      if (change.target.id === 'notice') window.notices.push(change.target.textContent);
    }
  }).observe(document, { subtree: true, childList: true });
}

// A page of the game in `context`, running. `init`: scripts to install before the page loads.
function openGame(context, init = [], url = site.url) {
  return openRunningPage(context, url, [collectNotices, ...init]);
}

// Answers the question (the line editor waits for it) with N, Enter, and plays on without a key
// until the n-th game over.
async function playToGameOver(page, n = 1) {
  await page.waitForFunction(() => document.body.dataset.input === 'line', null, { timeout: kLongMs });
  await page.keyboard.press('N');
  await page.keyboard.press('Enter');
  await page.waitForFunction((n) => Number(document.body.dataset.gamesOver) >= n, n,
                             { timeout: kLongMs });
}

// The runs the page has stored, oldest first, once `ready(runs)` holds.
async function storedRuns(page, ready = () => true) {
  const deadline = Date.now() + kLongMs;
  for (;;) {
    const runs = await page.evaluate(() => window.slivoKept.all());
    if (ready(runs)) return runs;
    assert.ok(Date.now() < deadline, `the stored runs did not come: ${JSON.stringify(runs)}`);
    await page.waitForTimeout(50);
  }
}

// The best games' list as its rows of cells (rank, score, passes, length, date), opened (the page
// opens it once it has read what is kept).
async function listed(page) {
  if (!(await page.isVisible('#kept'))) await page.click('#best');
  await page.waitForFunction(() => document.getElementById('kept').open);
  return page.$$eval('#kept-rows tr', (rows) =>
    rows.map((row) => Array.from(row.cells).slice(0, 5).map((cell) => cell.textContent)));
}

// Which of the two modules the page loaded, the player's or the full one's.
const loadedModules = (page) => page.evaluate(() => performance.getEntriesByType('resource')
    .map((entry) => new URL(entry.name).pathname.split('/').pop())
    .filter((name) => /^slivo(_viewer)?\.(js|wasm)$/.test(name)).sort());

// Writes `text` into the test's folder as `name`.
async function saved(name, text) {
  const file = path.join(folder, name);
  await writeFile(file, text);
  return file;
}

const native = (...args) => spawnSync(kNativeSlivo, args, { encoding: 'utf8' });

test('a game played is kept with its score, listed after a reload, and Watch replays it', async (t) => {
  const context = await browser.newContext();
  t.after(() => context.close());
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: site.url });
  const { page, errors } = await openGame(context, [fixTheClock]);
  await page.waitForFunction(() => !document.getElementById('best').hidden);
  assert.deepEqual(await listed(page), [], 'nothing kept before a game');
  assert.equal(await page.isVisible('#kept-empty'), true);
  await page.click('#kept-close');

  await playToGameOver(page);
  const [run] = await storedRuns(page, (runs) => runs.length === 1 && runs[0].games.length === 1);
  // With a game kept, the worker keeps the module that watches too, so that Watch works offline;
  // the page itself still runs the player.
  await page.waitForFunction(async () => Boolean(await caches.match('slivo_viewer.js')) &&
                                         Boolean(await caches.match('slivo_viewer.wasm')),
                             null, { timeout: kLongMs });
  assert.deepEqual(await loadedModules(page), ['slivo.js', 'slivo.wasm']);
  const [game] = run.games;
  assert.equal(game.number, 1);
  assert.match(game.length, /^\d\d:\d\d$/);
  assert.match(run.text, /^slivo-recording 1\n/);
  const rows = await listed(page);
  assert.equal(rows.length, 1);
  assert.deepEqual(rows[0].slice(0, 4), ['1', String(game.score), String(game.passes), game.length]);

  // The list is the browser's: a reload finds it (with the run's recording kept on at the page's
  // hiding), and the new page's run is kept apart.
  await page.reload();
  await page.waitForFunction(() => document.body.dataset.state === 'running');
  assert.deepEqual(await listed(page), rows);
  const [reloaded] = await storedRuns(page, (runs) => runs.length >= 1);
  assert.equal(reloaded.id, run.id);
  assert.ok(reloaded.text.startsWith(run.text), 'the run kept is the same run, perhaps longer');

  // Save gives its file; Share its link, which holds the same recording.
  const button = (label) => `#kept-rows tr:first-child button:text("${label}")`;
  const [download] = await Promise.all([page.waitForEvent('download'), page.click(button('Save'))]);
  assert.match(download.suggestedFilename(), /^slivo-\d{8}-\d{6}\.slivo$/);
  assert.equal(await readFile(await download.path(), 'utf8'), reloaded.text);
  await page.click(button('Share'));
  await page.waitForFunction(() => /link/.test(document.getElementById('notice').textContent));
  const link = (await page.isVisible('#link')) ? await page.inputValue('#link')
                                               : await page.evaluate(() => navigator.clipboard.readText());
  const data = /#r=([A-Za-z0-9_-]+)$/.exec(link)[1];
  assert.equal(inflateRawSync(Buffer.from(data, 'base64url')).toString(), reloaded.text);
  await listed(page);

  // Watch: the viewer replays the kept run to its end, the page reloaded into the full module;
  // the run being played as it left is kept, as when a page is hidden.
  const before = (await storedRuns(page)).length;
  await page.click(button('Watch'));
  assert.equal(await page.isVisible('#kept'), false, 'the list makes way for the game');
  await page.waitForFunction(() => document.body.dataset.state === 'ended', null, { timeout: kLongMs });
  assert.deepEqual(await loadedModules(page), ['slivo_viewer.js', 'slivo_viewer.wasm']);
  assert.equal((await storedRuns(page)).length, before + 1, 'the run left for the viewer is kept');
  assert.deepEqual(errors, []);
  if (!kNativeSlivo) {
    t.skip('SLIVO names no native program to verify and replay with');
    return;
  }
  const file = await saved('played.slivo', reloaded.text);
  const verify = native('--verify', file);
  assert.equal(verify.status, 0, verify.stderr);
  assert.match(verify.stdout, new RegExp(`^game 1: ${game.passes} passes, score ${game.score}$`, 'm'));
  const replay = native('--play', file, '--headless');
  assert.equal(replay.status, 0, replay.stderr);
  await assertScreenIsDump(page, replay.stdout);
  // The replay watched is not a run to keep.
  assert.equal((await storedRuns(page)).filter((r) => r.games.length > 0).length, 1);
});

test('a run put away or closed mid-game keeps what it has recorded so far', async (t) => {
  const cases = [
    { what: 'the page hidden', leave: (page) => page.evaluate(() => window.slivoSetHidden(true)) },
    { what: 'the tab closed', leave: (page) => page.close({ runBeforeUnload: true }) },
  ];
  for (const c of cases) {
    const context = await browser.newContext();
    t.after(() => context.close());
    const { page, errors } = await openGame(context, [fixTheClock, controlVisibility, recordPresents]);
    await page.waitForFunction(() => document.body.dataset.input === 'line', null, { timeout: kLongMs });
    await page.keyboard.press('N');
    await page.keyboard.press('Enter');
    // The skier stands at column 20; once H has moved it, the program has taken and recorded it.
    await page.waitForFunction(() => window.slivoTest.presents.some((p) => p.skierColumn === 20),
                               null, { timeout: kLongMs });
    await page.keyboard.press('H');
    await page.waitForFunction(() => window.slivoTest.presents.at(-1).skierColumn > 20, null,
                               { timeout: kLongMs });
    await c.leave(page);
    const reader = c.what === 'the tab closed' ? (await openGame(context)).page : page;
    const [run] = await storedRuns(reader, (runs) => runs.length > 0);
    assert.deepEqual(run.games, [], c.what);
    assert.match(run.text, /^slivo-recording 1\n[^]*\nkey \d+ H\n/, c.what);
    assert.deepEqual(errors, [], c.what);
  }
});

test('offline, the page still lists the games it keeps, and watches them', async (t) => {
  const own = await serveSite(kSite);  // an origin of its own, for a service worker of its own
  t.after(() => own.close());
  const context = await browser.newContext();
  t.after(() => context.close());
  let { page } = await openGame(context, [], own.url);
  await page.waitForFunction(() => document.body.dataset.offline === 'ready');
  const quit = await readFile(new URL('../golden/quit.rec', import.meta.url), 'utf8');
  await page.evaluate((run) => window.slivoKept.store(run), { ...seeded(Date.now(), 70), text: quit });
  // The worker keeps the module that watches once a game is kept.
  await page.waitForFunction(async () => Boolean(await caches.match('slivo_viewer.wasm')), null,
                             { timeout: kLongMs });
  await page.close();

  own.close();
  await context.route('**/*', (route) => route.abort('internetdisconnected'));
  let errors;
  ({ page, errors } = await openGame(context, [], own.url));
  assert.deepEqual((await listed(page)).map((row) => row.slice(0, 3)), [['1', '70', '50']]);
  await page.click('#kept-rows tr:first-child button:text("Watch")');
  await page.waitForFunction(() => document.body.dataset.state === 'ended', null, { timeout: kLongMs });
  assert.equal(await page.textContent('#status'), 'The game has ended.');
  assert.deepEqual(await loadedModules(page), ['slivo_viewer.js', 'slivo_viewer.wasm']);
  assert.deepEqual(errors, []);
});

// A run of one game of `score`, started at `started`.
const seeded = (started, score, length = '00:03') =>
  ({ started, text: 'slivo-recording 1\nclock 10:00:00.00\n', games: [{ number: 1, passes: 50, score, length }] });

test('the store keeps the runs of the 10 best games and the last 20, and shows them as text', async (t) => {
  const context = await browser.newContext();
  t.after(() => context.close());
  const { page, errors } = await openGame(context);
  // 35 runs: three high scores in the first three, then ties of 0, which rank the earlier first;
  // the 11th to the 15th runs hold neither a best game nor one of the last 20 runs.
  const runs = Array.from({ length: 35 }, (_, i) => seeded(Date.UTC(2025, 0, 1, 0, i), i < 3 ? 1000 + i : 0));
  runs[0].games[0].length = '<b>00:03</b>';  // a run's text is shown as text, never as markup
  for (const run of runs) await page.evaluate((run) => window.slivoKept.store(run), run);
  const kept = (await storedRuns(page)).map((run) => runs.findIndex((r) => r.started === run.started));
  const expected = Array.from({ length: 35 }, (_, i) => i).filter((i) => i < 10 || i >= 15);
  assert.deepEqual(kept, expected);

  const rows = await listed(page);
  assert.deepEqual(rows.map((row) => row[0]), ['1', '2', '3', '4', '5', '6', '7', '8', '9', '10']);
  assert.deepEqual(rows.map((row) => row[1]), ['1002', '1001', '1000', '0', '0', '0', '0', '0', '0', '0']);
  assert.equal(rows[2][3], '<b>00:03</b>');
  assert.equal(await page.locator('#kept-rows b').count(), 0);

  // A run played prunes the store at its first store, as the native table does as a run starts:
  // the 16th run is then no longer one of the last 20, and goes; the best games' runs and the
  // other last runs stay.
  await page.click('#kept-close');
  await playToGameOver(page);
  const played = await storedRuns(page, (stored) =>
      stored.some((run) => run.started > runs.at(-1).started && run.games.length === 1) &&
      !stored.some((run) => run.started === runs[15].started));
  const left = played.map((run) => runs.findIndex((r) => r.started === run.started));
  for (const i of [0, 1, 2, ...Array.from({ length: 19 }, (_, k) => 16 + k)]) {
    assert.ok(left.includes(i), `run ${i + 1} is kept: ${left}`);
  }
  assert.deepEqual(errors, []);
});

test('a store that fails is told on the page, and the game goes on', async (t) => {
  const cases = [
    {
      what: 'a full quota',
      init: () => {
        IDBObjectStore.prototype.put = () => {
          throw new DOMException('the quota is used up', 'QuotaExceededError');
        };
      },
      told: /^This game is not kept: .*QuotaExceededError: the quota is used up.*The game goes on/,
    },
    {
      what: 'a store given up',
      init: () => {
        const put = IDBObjectStore.prototype.put;
        IDBObjectStore.prototype.put = function (...args) {
          const request = put.apply(this, args);
          this.transaction.abort();
          return request;
        };
      },
      told: /^This game is not kept: .*AbortError.*The game goes on/,
    },
    {
      what: 'a storage that cannot be opened',
      init: () => {
        IDBFactory.prototype.open = () => {
          throw new DOMException('no storage here', 'SecurityError');
        };
      },
      told: /^Games are not kept on this page: .*SecurityError: no storage here.*plays on/,
      once: true,
    },
  ];
  for (const c of cases) {
    const context = await browser.newContext();
    t.after(() => context.close());
    const { page, errors } = await openGame(context, [fixTheClock, c.init]);
    await playToGameOver(page);
    await page.waitForFunction(() => document.getElementById('notice').textContent !== '');
    assert.match(await page.textContent('#notice'), c.told, c.what);
    assert.equal(await page.locator('#notice *').count(), 0, `${c.what}: words only`);
    if (c.once) {
      assert.equal(await page.isVisible('#best'), false, c.what);
      const told = await page.evaluate(() => window.notices.filter((text) => text.includes('not kept')));
      assert.equal(told.length, 1, `${c.what}: told once: ${told}`);
    }
    // The game goes on: a key at the game over starts the next game, whose screen has no SEI MORTO.
    const seiMorto = () => page.evaluate(() =>
      String.fromCharCode(...Array.from(window.slivoText()).filter((_, i) => i % 2 === 0)).includes('SEI MORTO'));
    const deadline = Date.now() + kLongMs;
    while (await seiMorto()) {
      assert.ok(Date.now() < deadline, `${c.what}: the next game did not start`);
      await page.keyboard.press('G');
      await page.waitForTimeout(100);
    }
    assert.equal(await page.evaluate(() => document.body.dataset.state), 'running', c.what);
    assert.deepEqual(errors, [], c.what);
  }
});

test('Share refuses a recording too long for a link and offers its file instead', async (t) => {
  // A real recording with comments that do not compress: its link would pass 32 KB.
  const quit = await readFile(new URL('../golden/quit.rec', import.meta.url), 'utf8');
  const noise = randomBytes(30000).toString('base64').match(/.{1,76}/g).map((line) => `# ${line}\n`);
  const long = quit.replace('\n', `\n${noise.join('')}`);
  const cases = [
    {
      what: 'the Share button of the run that has ended',
      share: async (page) => {
        // Ctrl-C at the question ends the program, which offers the run's recording.
        await page.waitForFunction(() => document.body.dataset.input === 'line');
        await page.keyboard.press('Control+c');
        await page.waitForFunction(() => document.body.dataset.state === 'ended');
        await page.evaluate((text) => { window.slivoRecording = text; }, long);
        await page.click('#share');
      },
    },
    {
      what: 'the Share of a kept game',
      share: async (page) => {
        await page.evaluate((run) => window.slivoKept.store(run), { ...seeded(Date.now(), 5), text: long });
        await listed(page);
        await page.click('#kept-rows tr:first-child button:text("Share")');
      },
    },
  ];
  for (const c of cases) {
    const context = await browser.newContext();
    t.after(() => context.close());
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: site.url });
    const { page, errors } = await openGame(context);
    await page.evaluate(() => navigator.clipboard.writeText('nothing shared'));
    await c.share(page);
    await page.waitForFunction(() => document.getElementById('notice').textContent !== '');
    assert.match(await page.textContent('#notice'), /too long for a link \(\d+ KB, over 32 KB\); save it as a file/, c.what);
    // The file offered is the recording; no link was made anywhere.
    const offered = page.locator('#notice a[download]');
    assert.match(await offered.getAttribute('download'), /^slivo-\d{8}-\d{6}\.slivo$/, c.what);
    const [download] = await Promise.all([page.waitForEvent('download'), offered.click()]);
    assert.equal(await readFile(await download.path(), 'utf8'), long, c.what);
    assert.equal(await page.isVisible('#link'), false, c.what);
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'nothing shared', c.what);
    assert.deepEqual(errors, [], c.what);
  }
});
