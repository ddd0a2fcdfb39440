// SPDX-License-Identifier: GPL-2.0-or-later
// The rule the page prunes its kept games by (platform/web/kept_games.js), the native table's
// (app/keep): the best games, best first, the higher score first and ties the earlier game; and
// the runs kept, those holding one of the 10 best games and the last 20.
//   node tests/web/kept_rule.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';

const { rankRuns } = createRequire(import.meta.url)('../../platform/web/kept_games.js');

// Runs of the given games' scores, oldest first.
const runsOf = (...scores) =>
  scores.map((games) => ({ games: games.map((score, i) => ({ number: i + 1, score })) }));
const range = (from, to) => Array.from({ length: to - from }, (_, i) => from + i);
// The runs kept, by their places.
const keptOf = (ranked) => ranked.kept.flatMap((kept, i) => (kept ? [i] : []));

test('the best games and the runs kept', () => {
  const cases = [
    { what: 'nothing kept yet', runs: [], best: [], kept: [] },
    {
      what: 'runs without a game: the last 20',
      runs: runsOf(...Array(25).fill([])),
      best: [],
      kept: range(5, 25),
    },
    {
      what: 'ties: the earlier run, then the earlier game of a run',
      runs: runsOf([5, 7], [7, 7]),
      best: [[0, 2], [1, 1], [1, 2], [0, 1]],
      kept: [0, 1],
    },
    {
      what: 'old runs of best games stay, the others past the last 20 go',
      // Three high scores, then ties of 0, of which the 7 earliest complete the 10 best.
      runs: runsOf(...range(0, 35).map((i) => [i < 3 ? 1000 + i : 0])),
      best: [[2, 1], [1, 1], [0, 1], ...range(3, 10).map((i) => [i, 1])],
      kept: [...range(0, 10), ...range(15, 35)],
    },
    {
      what: 'one run holding every best game, of 12',
      runs: runsOf(range(0, 12), ...Array(25).fill([0])),
      best: range(2, 12).reverse().map((score) => [0, score + 1]),
      kept: [0, ...range(6, 26)],
    },
    {
      what: 'a best game of the last run takes the place of the 10th',
      runs: runsOf(...Array(29).fill([1]), [0, 9]),
      best: [[29, 2], ...range(0, 9).map((i) => [i, 1])],
      kept: [...range(0, 9), ...range(10, 30)],
    },
  ];
  for (const c of cases) {
    const ranked = rankRuns(c.runs);
    assert.deepEqual(ranked.best, c.best, c.what);
    assert.deepEqual(keptOf(ranked), c.kept, c.what);
  }
});
