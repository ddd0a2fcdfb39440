// SPDX-License-Identifier: GPL-2.0-or-later
// The page around the game: its layout (the picture as large as the window allows, the panel under
// or beside it), the on-screen keys shown on touch screens, the fullscreen button, the offline copy
// (a service worker), and loading the program, with any failure told on the page in words.
'use strict';

(function() {
  const body = document.body;
  const canvas = document.getElementById('screen');
  const panel = document.getElementById('panel');
  const status = document.getElementById('status');
  const fullscreen = document.getElementById('fullscreen');
  const fromDisk = location.protocol === 'file:';

  // --- Loading, and failures in words ---

  // Which module the page runs: the player (slivo.js), or, when it opens with something to
  // watch (a game's link, or a recording a player's page handed over as it reloaded), the full
  // one (slivo_viewer.js), which watches too. A first visit to play loads none of the viewer.
  const kHandedItem = 'slivo.watch';
  let handed = null;
  try {
    const item = sessionStorage.getItem(kHandedItem);
    sessionStorage.removeItem(kHandedItem);  // watched once: a reload after it plays
    handed = JSON.parse(item);
  } catch (error) {
    // A page without storage has nothing handed over.
  }
  const full = handed !== null || /^#r=/.test(location.hash);
  const program = full ? 'slivo_viewer' : 'slivo';

  function fail(what) {
    body.dataset.state = 'failed';
    status.textContent = 'The game could not start: ' + what + '. ' +
        (fromDisk ? 'Keep index.html and slivo.js (and slivo_wasm.js, slivo_viewer.js, ' +
                        'slivo_viewer_wasm.js) together in one folder, or ' +
                        'serve the folder with a web server (for example: python3 -m http.server ' +
                        '-d FOLDER).'
                  : 'Reload the page to try again.');
    layout();
  }

  window.Module = {
    printErr: function(text) { console.warn(text); },
    onAbort: function(what) {
      if (body.dataset.state === 'loading') {
        fail(String(what));
      } else {
        body.dataset.state = 'failed';
        status.textContent = 'The game stopped: ' + what;
      }
    },
  };
  window.addEventListener('error', function(event) {
    if (body.dataset.state === 'loading') fail(event.message || 'an error in its script');
  });

  // --- Touch screens ---

  const coarse = window.matchMedia ? window.matchMedia('(any-pointer: coarse)') : null;
  function touchFound() {
    if ('touch' in body.dataset) return;
    body.dataset.touch = '';
    layout();
  }
  if ((coarse && coarse.matches) || navigator.maxTouchPoints > 0) body.dataset.touch = '';
  if (coarse && coarse.addEventListener) {
    coarse.addEventListener('change', function() { if (coarse.matches) touchFound(); });
  }
  window.addEventListener('pointerdown', function(event) {
    if (event.pointerType === 'touch') touchFound();
  }, true);

  // --- Layout ---

  // The picture's shape: the 720x400 text area and its border of 16 pixels, each pixel shown 1.35
  // times as tall as wide (as the program's web_frontend.h says), so that the text area fills a 4:3
  // box inside its border.
  const kAspect = 752 / (432 * 1.35);
  // The panel beside the picture is chosen only for a clearly larger picture: under it the picture
  // stays centred.
  const kBesideGain = 1.03;

  // The largest box of the picture's shape inside width x height, on whole device pixels.
  function fit(width, height) {
    const ratio = window.devicePixelRatio || 1;
    const w = Math.max(0, Math.min(width, height * kAspect));
    const whole = function(value) { return Math.floor(value * ratio + 1e-6) / ratio; };
    // The height nearest the shape, within the room.
    const h = Math.min(Math.round(whole(w) / kAspect * ratio) / ratio, whole(Math.max(0, height)));
    return {w: whole(w), h: h};
  }

  // The program draws the picture at the canvas's size in device pixels, so the browser shows
  // those 1:1 and never blurs or unevenly repeats them.
  function placeCanvas(left, top, width, height) {
    const ratio = window.devicePixelRatio || 1;
    place(canvas, left, top, width, height);
    const deviceWidth = String(Math.round(width * ratio));
    const deviceHeight = String(Math.round(height * ratio));
    if (deviceWidth !== canvas.dataset.deviceWidth || deviceHeight !== canvas.dataset.deviceHeight) {
      canvas.dataset.deviceWidth = deviceWidth;
      canvas.dataset.deviceHeight = deviceHeight;
      window.dispatchEvent(new Event('slivo-canvas'));  // the program reads the size again
    }
    placeCursor();
  }

  // The cursor's layer (slivo_web.js) at its place in the canvas, in device pixels.
  const cursor = document.getElementById('cursor');
  function placeCursor() {
    if (cursor.hidden) return;
    const ratio = window.devicePixelRatio || 1;
    place(cursor, parseFloat(canvas.style.left) + cursor.dataset.x / ratio,
          parseFloat(canvas.style.top) + cursor.dataset.y / ratio, cursor.width / ratio,
          cursor.height / ratio);
  }
  window.addEventListener('slivo-cursor', placeCursor);

  function place(element, left, top, width, height) {
    element.style.left = left + 'px';
    element.style.top = top + 'px';
    element.style.width = width + 'px';
    if (height !== undefined) element.style.height = height + 'px';
  }

  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const snap = function(value) { return Math.round(value * ratio) / ratio; };
    const width = document.documentElement.clientWidth;
    const height = document.documentElement.clientHeight;
    const em = parseFloat(getComputedStyle(body).fontSize) || 16;
    const touch = body.dataset.touch !== undefined;
    // The least the panel beside the picture needs: its help, and on a touch screen a row of three
    // keys of 48 px with their gaps; and the most it takes on a touch screen, for the thumbs.
    const sideWidth = Math.round((touch ? 13 : 11) * em);
    const touchPanelWidth = Math.round(20 * em);

    // How tall the panel is in each place.
    panel.style.height = '';
    panel.dataset.place = 'below';
    panel.style.width = width + 'px';
    const belowHeight = panel.offsetHeight;
    panel.dataset.place = 'beside';
    panel.style.width = sideWidth + 'px';
    const besideHeight = panel.offsetHeight;

    const below = fit(width, height - belowHeight);
    const beside = besideHeight <= height ? fit(width - sideWidth, height) : {w: 0, h: 0};
    if (beside.w > below.w * kBesideGain) {
      // A large screen centres the picture and puts the panel in the margin, when the margin holds
      // it; a touch screen (a phone on its side) wants its keys next to the picture, so there the
      // picture and the panel are centred together, the panel as wide as the room allows.
      const room = width - beside.w;
      let left, panelWidth;
      if (touch) {
        panelWidth = Math.max(sideWidth, Math.min(room, touchPanelWidth));
        left = snap(Math.max(0, (room - panelWidth) / 2));
        panelWidth = Math.min(panelWidth, width - left - beside.w);
      } else {
        // Else centred in the room the panel leaves, the panel taking the rest.
        left = snap(room / 2 >= sideWidth ? room / 2 : (room - sideWidth) / 2);
        panelWidth = width - left - beside.w;
      }
      placeCanvas(left, snap((height - beside.h) / 2), beside.w, beside.h);
      place(panel, left + beside.w, 0, panelWidth, height);
      body.dataset.layout = 'beside';
    } else {
      // The panel at the bottom, in reach of a thumb; the picture centred in the room above.
      panel.dataset.place = 'below';
      const top = snap(Math.max(0, (height - belowHeight - below.h) / 2));
      placeCanvas(snap((width - below.w) / 2), top, below.w, below.h);
      place(panel, 0, height - belowHeight, width, belowHeight);
      body.dataset.layout = 'below';
    }
  }

  layout();
  window.addEventListener('resize', layout);
  window.addEventListener('orientationchange', layout);
  window.addEventListener('slivo-layout', layout);  // the program shows or hides a button
  if (window.visualViewport) window.visualViewport.addEventListener('resize', layout);

  // --- Modern keys: remembered by the browser, read by the program as each run starts ---

  const modernKeys = document.getElementById('modern-keys');
  const kModernKeysItem = 'slivo.modernKeys';
  try {
    modernKeys.checked = localStorage.getItem(kModernKeysItem) === '1';
  } catch (error) {
    // A page without storage (opened from disk in some browsers) just starts with it off.
  }
  modernKeys.addEventListener('change', function() {
    try {
      localStorage.setItem(kModernKeysItem, modernKeys.checked ? '1' : '0');
    } catch (error) {
      console.warn('the modern keys choice is not kept: ' + error);
    }
  });

  // --- Focus: the keys go to the game wherever the focus is; buttons hand it back ---

  panel.addEventListener('click', function(event) {
    if (event.target.closest('button, a, label')) canvas.focus();
  });
  window.addEventListener('focus', function() { canvas.focus(); });
  canvas.focus();

  // --- Fullscreen ---

  if (document.fullscreenEnabled && document.documentElement.requestFullscreen) {
    fullscreen.hidden = false;
    fullscreen.addEventListener('click', function() {
      if (document.fullscreenElement) {
        document.exitFullscreen();
      } else {
        document.documentElement.requestFullscreen({navigationUI: 'hide'}).catch(function() {});
      }
    });
    document.addEventListener('fullscreenchange', function() {
      fullscreen.textContent = document.fullscreenElement ? 'Leave fullscreen' : 'Fullscreen';
      layout();
    });
  }

  // --- Screenshot, and recordings to watch: a file opened or dropped, a link ---

  const notice = document.getElementById('notice');
  const say = function(text) {
    notice.textContent = text;
    layout();
  };
  // slivo-YYYYMMDD-HHMMSS of the time now, or of `time` (ms since 1970).
  const stamp = function(time) {
    const now = time === undefined ? new Date() : new Date(time);
    const two = function(n) { return String(n).padStart(2, '0'); };
    return 'slivo-' + now.getFullYear() + two(now.getMonth() + 1) + two(now.getDate()) + '-' +
           two(now.getHours()) + two(now.getMinutes()) + two(now.getSeconds());
  };

  // The picture as shown: the canvas, and the cursor while it is lit.
  function shown() {
    if (!window.slivoCursorLit || !window.slivoCursorLit()) return canvas;
    const copy = document.createElement('canvas');
    copy.width = canvas.width;
    copy.height = canvas.height;
    const context = copy.getContext('2d');
    context.drawImage(canvas, 0, 0);
    context.drawImage(cursor, Number(cursor.dataset.x), Number(cursor.dataset.y));
    return copy;
  }
  document.getElementById('shot').addEventListener('click', function() {
    shown().toBlob(function(blob) {
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = stamp() + '.png';
      link.click();
      setTimeout(function() { URL.revokeObjectURL(link.href); }, 60000);
    });
  });

  // The program takes the recording at its next look (slivo_web.js) and replays it as a new run.
  // The player has no viewer: it hands the recording over to the full module and reloads into it
  // (a run being played is kept as the page is hidden, kept_games.js).
  function offer(text, name) {
    if (!full) {
      try {
        sessionStorage.setItem(kHandedItem, JSON.stringify({text: text, name: name}));
      } catch (error) {
        say(name + ' cannot be watched here: the browser would not hand it over to the viewer (' +
            (error && error.name ? error.name : error) + '); it is too large for this page.');
        return;
      }
      location.reload();
      return;
    }
    window.slivoOffered = {text: text, name: name};
    window.dispatchEvent(new Event('slivo-offer'));
  }

  // No recording comes near this; a link's data must not take the tab's memory (a deflate bomb).
  const kMaxRecordingBytes = 64 << 20;
  function openFile(file) {
    if (!file) return;
    if (file.size > kMaxRecordingBytes) {
      say(file.name + ' is not a recording: it is larger than 64 MiB.');
      return;
    }
    file.text().then(function(text) { offer(text, file.name); },
                     function() { say(file.name + ' could not be read.'); });
  }
  const picker = document.getElementById('file');
  document.getElementById('open').addEventListener('click', function() { picker.click(); });
  picker.addEventListener('change', function() {
    openFile(picker.files[0]);
    picker.value = '';  // the same file again is a change too
  });
  window.addEventListener('dragover', function(event) { event.preventDefault(); });
  window.addEventListener('drop', function(event) {
    event.preventDefault();
    openFile(event.dataTransfer.files[0]);
  });

  // A link PAGE#r=DATA holds a recording: its bytes raw-deflated, in base64url without padding.
  async function fromLink(data) {
    let bytes;
    try {
      bytes = Uint8Array.from(atob(data.replace(/-/g, '+').replace(/_/g, '/')),
                              function(c) { return c.charCodeAt(0); });
    } catch (error) {
      throw new Error('its data is not base64url');
    }
    // Read a piece at a time, so that the unpacking stops as soon as it grows too large.
    const reader = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw'))
                       .getReader();
    const parts = [];
    let size = 0;
    for (;;) {
      let piece;
      try {
        piece = await reader.read();
      } catch (error) {
        throw new Error('its data is not deflated');
      }
      if (piece.done) return new Blob(parts).text();
      size += piece.value.length;
      if (size > kMaxRecordingBytes) {
        reader.cancel();
        throw new Error('it unpacks to more than 64 MiB');
      }
      parts.push(piece.value);
    }
  }
  function openLink() {
    const found = /^#r=(.*)$/.exec(location.hash);
    if (!found) return;
    if (!full) {
      location.reload();  // the link opens the full module
      return;
    }
    fromLink(found[1]).then(function(text) { offer(text, 'the link'); }, function(error) {
      say('This link holds no game to watch: ' + error.message + '.');
    });
  }
  if (handed) {
    offer(handed.text, handed.name);
  } else {
    openLink();
  }
  window.addEventListener('hashchange', openLink);

  // A link that downloads a recording as `name`.slivo (by default after the time now); its URL is
  // the caller's to revoke.
  function fileLink(text, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([text], {type: 'text/plain'}));
    link.download = (name || stamp()) + '.slivo';
    link.textContent = 'Save recording';
    return link;
  }

  // Share: a recording as such a link, on the clipboard, or in a field to copy from; one too long
  // for a link is offered as a file instead.
  const kMaxLinkBytes = 32 * 1024;
  const linkField = document.getElementById('link');
  let offered = null;  // the file offered instead of a link
  async function share(text, name) {
    const packed = new Blob([text]).stream().pipeThrough(new CompressionStream('deflate-raw'));
    const bytes = new Uint8Array(await new Response(packed).arrayBuffer());
    let binary = '';
    for (let i = 0; i < bytes.length; i += 4096) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 4096));
    }
    const link = location.href.replace(/#.*$/, '') + '#r=' +
                 btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
    linkField.hidden = true;
    if (link.length > kMaxLinkBytes) {
      say('This game is too long for a link (' + Math.ceil(link.length / 1024) +
          ' KB, over 32 KB); save it as a file instead: ');
      if (offered) URL.revokeObjectURL(offered.href);
      offered = notice.appendChild(fileLink(text, name));
      layout();
      return;
    }
    try {
      await navigator.clipboard.writeText(link);
      say('The link to this game is on the clipboard.');
    } catch (error) {
      linkField.value = link;
      linkField.hidden = false;
      linkField.select();
      say('Copy the link to this game:');
    }
  }
  document.getElementById('share').addEventListener('click', function() {
    share(window.slivoRecording);
  });
  // The best games' list (kept_games.js) watches, saves and shares the same way.
  // Watching a kept game must also work offline later: once the page first has a kept game (or
  // runs the full module, which the browser then has at hand), the service worker is asked to keep
  // the full module too. Not before, so that a first visit to play fetches none of it; the
  // worker's install keeps only what a first visit loads.
  let viewerKept = false;
  function keepViewer() {
    if (viewerKept || fromDisk || !('serviceWorker' in navigator)) return;
    viewerKept = true;
    navigator.serviceWorker.ready.then(function(registration) {
      registration.active.postMessage('slivo-keep-viewer');
    });
  }
  window.slivoPage = {
    offer: offer, share: share, fileLink: fileLink, say: say, stamp: stamp, keepViewer: keepViewer,
  };

  // --- Offline: the service worker keeps the site's files (not for a page opened from disk) ---

  // Registered once the program runs, so that the worker finds the files the page has just
  // loaded in the browser's cache rather than fetching them all again meanwhile.
  function keepOffline() {
    if (!('serviceWorker' in navigator) || fromDisk) return;
    // A new build's worker takes over at once; should it do so before this page has its program,
    // the page starts again, so that it never mixes the files of two builds.
    const updating = navigator.serviceWorker.controller !== null;
    navigator.serviceWorker.addEventListener('controllerchange', function() {
      if (updating && body.dataset.state === 'loading') location.reload();
    });
    navigator.serviceWorker.register('service_worker.js')
        .then(function() { return navigator.serviceWorker.ready; })
        .then(function() {
          body.dataset.offline = 'ready';
          if (full) keepViewer();
        })
        .catch(function(error) { console.warn('no offline copy: ' + error); });
  }
  window.Module.onRuntimeInitialized = keepOffline;

  // --- The program, last: everything it finds on the page is set up ---

  // A load that neither finishes nor fails (a stalled network) is told too.
  const kPatienceMs = 20000;
  setTimeout(function() {
    if (body.dataset.state !== 'loading') return;
    status.textContent = 'Still loading… If nothing happens, reload the page' +
        (fromDisk ? ', or serve its folder with a web server.' : '.');
  }, kPatienceMs);
  if (typeof WebAssembly !== 'object') {
    fail('this browser runs no WebAssembly');
  } else {
    const load = function(name, then) {
      const script = document.createElement('script');
      script.src = name;
      script.onload = then;
      // The script of the WebAssembly is a part of the program, named with it in what to do.
      script.onerror = function() { fail('its program, ' + program + '.js, did not load'); };
      body.appendChild(script);
    };
    // From disk the WebAssembly comes gzipped inside a script, since a page there may fetch no
    // file; it is unpacked before the program's script runs, which takes it as it starts.
    const unpack = function() {
      if (typeof DecompressionStream !== 'function') {
        fail('this browser cannot unpack its program opened from disk (it has no ' +
             'DecompressionStream)');
        return;
      }
      const packed = atob(window.slivoPackedWasm);
      delete window.slivoPackedWasm;
      const bytes = new Uint8Array(packed.length);
      for (let i = 0; i < packed.length; ++i) bytes[i] = packed.charCodeAt(i);
      new Response(new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip')))
          .arrayBuffer().then(function(buffer) {
            window.Module.wasmBinary = new Uint8Array(buffer);
            load(program + '.js', null);
          }, function(error) { fail('its program could not be unpacked (' + error + ')'); });
    };
    if (fromDisk) {
      load(program + '_wasm.js', unpack);
    } else {
      load(program + '.js', null);
    }
  }
})();
