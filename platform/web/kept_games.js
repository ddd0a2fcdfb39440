// SPDX-License-Identifier: GPL-2.0-or-later
// The runs played on this page, kept by the browser (IndexedDB) as they go, each with its games'
// scores as the program reports them; pruned as the native table is, and listed as "Best games"
// to watch, save or share, as text only. Node loads this file for the rule alone.
'use strict';

// The native table's rule (app/keep/kept_games.h: bestGames, runsKept), for `runs` oldest first:
// the best games, best first (ties: the earlier game), as [run, game number]; and whether each run
// is kept (it holds one of them, or is one of the last).
function slivoRankRuns(runs) {
  const kBestGames = 10, kLastRuns = 20;
  const games = [];
  runs.forEach(function(run, r) {
    run.games.forEach(function(game) { games.push([r, game.number, game.score]); });
  });
  games.sort(function(a, b) { return b[2] - a[2] || a[0] - b[0] || a[1] - b[1]; });
  const best = games.slice(0, kBestGames).map(function(game) { return [game[0], game[1]]; });
  const kept = runs.map(function(run, r) { return r >= runs.length - kLastRuns; });
  best.forEach(function(game) { kept[game[0]] = true; });
  return {best: best, kept: kept};
}

if (typeof module === 'object') module.exports = {rankRuns: slivoRankRuns};

(function() {
  if (typeof document !== 'object') return;  // node, for the rule's own test
  const kDatabase = 'slivo';
  // A run: {id, started (ms since 1970), text (its recording), games: [{number, passes, score,
  // length}]}.
  const kRuns = 'runs';

  const dialog = document.getElementById('kept');
  const rows = document.getElementById('kept-rows');
  const empty = document.getElementById('kept-empty');
  const opener = document.getElementById('best');
  const page = function() { return window.slivoPage; };  // page.js, loaded after this file
  const say = function(text) {
    if (page()) {
      page().say(text);
    } else {
      window.addEventListener('DOMContentLoaded', function() { page().say(text); });
    }
  };

  let soFar = null;    // the recording of the run being played so far, from the program
  let run = null;      // the run being played: {started, games, id once stored}
  let queue = Promise.resolve();  // the stores, one after another
  // Once a game is kept, its Watch is to work offline too (page.js).
  const viewerWanted = function() {
    if (page()) page().keepViewer();
  };

  const describe = function(error) {
    return error ? (error.name || 'Error') + (error.message ? ': ' + error.message : '') :
                   'no reason given';
  };

  const database = new Promise(function(resolve, reject) {
    const request = indexedDB.open(kDatabase, 1);
    request.onupgradeneeded = function() {
      request.result.createObjectStore(kRuns, {keyPath: 'id', autoIncrement: true});
    };
    request.onsuccess = function() {
      const db = request.result;
      db.onversionchange = function() { db.close(); };  // a newer page's store takes over
      resolve(db);
    };
    request.onerror = function() { reject(request.error); };
  }).then(function(db) {
    opener.hidden = false;
    window.dispatchEvent(new Event('slivo-layout'));
    const probe = db.transaction(kRuns, 'readonly').objectStore(kRuns).count();
    probe.onsuccess = function() { if (probe.result > 0) viewerWanted(); };
    return db;
  }, function(error) {
    say('Games are not kept on this page: the browser\'s storage cannot be opened (' +
               describe(error) + '). The game plays on.');
    return null;
  });

  // work(store, out, transaction) in one transaction over the runs; what it leaves in
  // `out.value` once that is done.
  function transact(mode, work) {
    return database.then(function(db) {
      if (!db) throw new Error('the browser\'s storage cannot be opened');
      return new Promise(function(resolve, reject) {
        const transaction = db.transaction(kRuns, mode);
        const out = {value: undefined};
        transaction.oncomplete = function() { resolve(out.value); };
        transaction.onerror = transaction.onabort = function() {
          reject(transaction.error || new DOMException('the store was given up', 'AbortError'));
        };
        try {
          work(transaction.objectStore(kRuns), out, transaction);
        } catch (error) {
          reject(error);
          try { transaction.abort(); } catch (ignored) { /* already over */ }
        }
      });
    });
  }

  // Every run, oldest first.
  const inOrder = function(runs) {
    return runs.sort(function(a, b) { return a.started - b.started || a.id - b.id; });
  };

  // Puts `record` and, if `prune`, removes every run the rule does not keep, except the one being
  // played; resolves with its id. A page that is leaving may not live to hear back: its put is
  // committed at once, and a later store prunes.
  function store(record, leaving, prune) {
    return transact('readwrite', function(runs, out, transaction) {
      transaction.addEventListener('complete', viewerWanted);
      const put = runs.put(record);
      if (leaving && transaction.commit) transaction.commit();
      put.onsuccess = function() {
        out.value = put.result;
        if (leaving || !prune) return;
        runs.getAll().onsuccess = function(event) {
          const all = inOrder(event.target.result);
          const kept = slivoRankRuns(all).kept;
          all.forEach(function(stored, i) {
            if (!kept[i] && !(run && stored.id === run.id)) runs.delete(stored.id);
          });
        };
      };
    });
  }

  function all() {
    return transact('readonly', function(runs, out) {
      runs.getAll().onsuccess = function(event) { out.value = inOrder(event.target.result); };
    });
  }

  // Stores the run being played with what it has recorded so far; a store that fails is told,
  // and the game goes on. Without a storage (told as the page loaded) nothing is tried. Only a
  // run's first store and its last prune: a game over in between adds no run, and what its score
  // pushes out of the best games can wait for the run's end rather than every run kept being read
  // back at every crash.
  function keepRun(leaving, last) {
    const current = run;
    const text = current && soFar ? soFar() : null;
    if (text === null) return;
    const record = {started: current.started, text: text, games: current.games.slice()};
    queue = queue.then(function() { return database; }).then(function(db) {
      if (!db) return;
      const first = current.id === undefined;  // known once its first store is done
      if (!first) record.id = current.id;
      return store(record, leaving === true, first || last === true).then(function(id) {
        current.id = id;
        if (dialog.open) show();  // the list is read afresh whenever it opens
      });
    }).catch(function(error) {
      say('This game is not kept: the browser did not store it (' + describe(error) +
                 '). The game goes on; Save recording keeps it as a file.');
    });
  }

  // --- The list: the best games, each to watch, save or share ---

  // The keys go back to the game at once, not to the button that opened the list (where Enter
  // would open it again).
  const screen = document.getElementById('screen');
  function close() {
    dialog.close();
    screen.focus();
  }

  function button(label, action) {
    const element = document.createElement('button');
    element.type = 'button';
    element.textContent = label;
    element.addEventListener('click', action);
    return element;
  }

  function render(runs) {
    const best = slivoRankRuns(runs).best;
    rows.replaceChildren();
    best.forEach(function(pair, i) {
      const stored = runs[pair[0]];
      const game = stored.games.find(function(g) { return g.number === pair[1]; });
      const name = page().stamp(stored.started);
      const row = document.createElement('tr');
      [i + 1, game.score, game.passes, game.length,
       new Date(stored.started).toLocaleString()].forEach(function(value) {
        const cell = document.createElement('td');
        cell.textContent = String(value);
        row.appendChild(cell);
      });
      const actions = document.createElement('td');
      actions.append(button('Watch', function() {
        close();
        page().offer(stored.text, 'best game ' + (i + 1));
      }), button('Save', function() {
        const link = page().fileLink(stored.text, name);
        link.click();
        setTimeout(function() { URL.revokeObjectURL(link.href); }, 60000);
      }), button('Share', function() {
        close();  // what Share says, and the field or the file it offers, are on the page
        page().share(stored.text, name);
      }));
      row.appendChild(actions);
      rows.appendChild(row);
    });
    empty.hidden = best.length > 0;
  }

  function show() {
    return all().then(render).catch(function(error) {
      empty.hidden = false;
      empty.textContent = 'The kept games cannot be read: ' + describe(error) + '.';
    });
  }

  // Opened once it lists what is kept now.
  opener.addEventListener('click', function() {
    show().then(function() { dialog.showModal(); });
  });
  document.getElementById('kept-close').addEventListener('click', close);
  // Escape closes it too, handing the focus to the opener.
  dialog.addEventListener('close', function() {
    if (document.activeElement === opener) screen.focus();
  });

  // A page closed or put away mid-run keeps what the run has recorded so far.
  document.addEventListener('visibilitychange', function() {
    if (document.hidden) keepRun(true);
  });
  window.addEventListener('pagehide', function() { keepRun(true); });

  // What the program tells (slivo_web.js), and what the tests seed runs with.
  window.slivoKept = {
    connect: function(recordingSoFar) { soFar = recordingSoFar; },
    started: function() { run = {started: Date.now(), games: []}; },
    gameOver: function(game) {
      if (!run) return;
      run.games.push(game);
      keepRun();
    },
    ended: function() {
      keepRun(false, true);
      run = null;
    },
    store: function(record) {
      return store(record, false, true).then(function(id) { show(); return id; });
    },
    all: all,
  };
})();
