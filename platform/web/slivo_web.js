// SPDX-License-Identifier: GPL-2.0-or-later
// The page's side of the browser frontend: the canvas, the keys (the keyboard's and the page's own
// buttons for touch screens), the gamepads, Web Audio, the pause of a hidden page, the bar of a
// recording watched, and the lines that tell a game or the program has ended. Linked into both
// modules (slivo.js, slivo_viewer.js) with --js-library, each taking only what it calls; the C++
// side calls these functions and keeps all the game's state. The page's layout, its fullscreen
// button and its offline copy are page.js's.

mergeInto(LibraryManager.library, {
  $SlivoWeb: {
    canvas: null,
    context: null,
    cursor: null,       // the cursor's layer over the canvas (slivo_web_cursor)
    blink: null,        // its animation, which shows and hides it without the program
    litRow: null,       // {pixels, top}: the cursor's row lit, for slivoPicture()
    image: null,        // the ImageData over the scaled picture (slivo_web_present)
    size: null,         // the canvas's size in device pixels, until page.js lays it out again
    // The cursor's blink: lit for 8 of the VGA's 70 retraces a second, then dark for 8.
    kBlinkMs: 16000 / 70,
    keys: [],           // Unicode code points, or kExtended | scan code
    running: false,     // keys are queued only while a program runs
    restartWanted: false,
    audio: null,
    master: null,
    voices: null,       // a Set of the oscillators scheduled and not yet ended
    held: null,         // a Map from a pointer to the on-screen key it holds down
    recordingUrl: null, // the object URL of the recording the page offers
    // Whether a gamepad has shown itself: until then the pads are not asked for at every frame. A
    // browser tells of a pad at its first press, and that reading counts as the press.
    padsSeen: false,
    wake: null,         // ends the program's idle wait early, while it waits
    wakeUp: function() {
      if (SlivoWeb.wake) SlivoWeb.wake();
    },
    kExtended: 0x40000000,
    kMaxQueuedKeys: 64, // the console's own buffer drops beyond 15; this only bounds a hidden tab
    // An on-screen key held down repeats as a keyboard's does.
    kRepeatDelayMs: 500,
    kRepeatIntervalMs: 100,

    // Keys without a character code, as code 0 and the PC scan code. F5, F11 and F12 are not among
    // them: the browser keeps those (reload, fullscreen, developer tools).
    scanCodes: {
      ArrowUp: 72, ArrowDown: 80, ArrowLeft: 75, ArrowRight: 77, Home: 71, End: 79,
      PageUp: 73, PageDown: 81, Insert: 82, Delete: 83,
      F1: 59, F2: 60, F3: 61, F4: 62, F6: 64, F7: 65, F8: 66, F9: 67, F10: 68,
    },
    // Keys whose character is a control code.
    controlCodes: {Enter: 13, Backspace: 8, Escape: 27, Tab: 9},

    // What a keydown gives the program, or null for a key it does not see (and the browser keeps).
    keyCode: function(event) {
      if (event.isComposing) return null;  // an input method at work
      // AltGr (reported as Ctrl+Alt on some systems) types characters; any other Alt or Meta
      // combination is the browser's or the system's (Alt+Left is Back).
      const altGraph = event.getModifierState && event.getModifierState('AltGraph');
      if (event.metaKey || (event.altKey && !altGraph)) return null;
      const ctrl = event.ctrlKey && !altGraph;
      if (ctrl && event.key === 'End') return SlivoWeb.kExtended | 117;
      // Ctrl-Break (the browser names it Cancel), and Ctrl-C as in a terminal.
      if (event.key === 'Cancel' || (ctrl && (event.key === 'c' || event.key === 'C'))) return 3;
      if (event.key in SlivoWeb.scanCodes) return SlivoWeb.kExtended | SlivoWeb.scanCodes[event.key];
      if (event.key in SlivoWeb.controlCodes) return SlivoWeb.controlCodes[event.key];
      if (ctrl) return null;  // the browser's shortcuts
      const chars = Array.from(event.key);
      if (chars.length !== 1) return null;  // Shift, Dead, Unidentified, F5, ...
      return chars[0].codePointAt(0);
    },

    // The code an on-screen key types: its data-key is a key name as keydown gives it.
    buttonCode: function(button) {
      return SlivoWeb.keyCode({key: button.dataset.key});
    },

    type: function(code) {
      if (SlivoWeb.running && code !== null && SlivoWeb.keys.length < SlivoWeb.kMaxQueuedKeys) {
        SlivoWeb.keys.push(code);
        SlivoWeb.wakeUp();
      }
    },

    onKeyDown: function(event) {
      SlivoWeb.startAudio();
      if (!SlivoWeb.running) return;
      // Enter and Space on a focused button or link are that element's; every other key is the
      // game's wherever the focus is.
      const target = event.target;
      const control = target && (target.tagName === 'BUTTON' || target.tagName === 'A');
      if (control && (event.key === 'Enter' || event.key === ' ')) return;
      if (target && target.id === 'link') return;  // the shared link's field, to copy from
      if (target && target.closest && target.closest('dialog')) return;  // the best games' list
      const code = SlivoWeb.keyCode(event);
      if (code === null) return;
      event.preventDefault();
      SlivoWeb.type(code);
    },

    // An on-screen key: pressed with a finger (or a mouse) it types at once and repeats while held;
    // activated otherwise (a keyboard, a screen reader: a click without a pointer) it types once.
    onButtonDown: function(event) {
      const button = event.currentTarget;
      event.preventDefault();  // no focus, no text selection, no emulated mouse events
      SlivoWeb.startAudio();
      SlivoWeb.release(event.pointerId);
      const code = SlivoWeb.buttonCode(button);
      SlivoWeb.type(code);
      const hold = {button: button, timer: 0};
      if ('repeat' in button.dataset) {
        const again = function() {
          SlivoWeb.type(code);
          hold.timer = setTimeout(again, SlivoWeb.kRepeatIntervalMs);
        };
        hold.timer = setTimeout(again, SlivoWeb.kRepeatDelayMs);
      }
      button.classList.add('down');
      SlivoWeb.held.set(event.pointerId, hold);
      if (button.setPointerCapture) button.setPointerCapture(event.pointerId);
    },

    onButtonClick: function(event) {
      if (event.detail === 0) SlivoWeb.type(SlivoWeb.buttonCode(event.currentTarget));
    },

    release: function(pointerId) {
      const hold = SlivoWeb.held.get(pointerId);
      if (!hold) return;
      clearTimeout(hold.timer);
      hold.button.classList.remove('down');
      SlivoWeb.held.delete(pointerId);
    },

    // Stops every on-screen key from repeating (it stays pressed until lifted).
    stopRepeating: function() {
      SlivoWeb.held.forEach(function(hold) { clearTimeout(hold.timer); });
    },

    // Browsers let a page make sound only after the user has done something on it.
    startAudio: function() {
      if (SlivoWeb.audio) {
        if (SlivoWeb.audio.state === 'suspended') SlivoWeb.audio.resume();
        return;
      }
      const AudioContextClass = window.AudioContext || window.webkitAudioContext;
      if (!AudioContextClass) return;
      SlivoWeb.audio = new AudioContextClass();
      SlivoWeb.master = SlivoWeb.audio.createGain();
      SlivoWeb.master.gain.value = 0.08;  // a full-scale square wave is harsh
      SlivoWeb.master.connect(SlivoWeb.audio.destination);
      SlivoWeb.audio.resume();
    },

    setStatus: function(text, showRestart) {
      const status = document.getElementById('status');
      const restart = document.getElementById('restart');
      if (status) status.textContent = text;
      if (restart) restart.hidden = !showRestart;
    },

    // Offers `text` as a file to save, or withdraws the offer (null).
    offerRecording: function(text) {
      const link = document.getElementById('save');
      if (SlivoWeb.recordingUrl) URL.revokeObjectURL(SlivoWeb.recordingUrl);
      SlivoWeb.recordingUrl = null;
      if (!link) return;
      // page.js's Share button makes a link of the same recording.
      window.slivoRecording = text;
      document.getElementById('share').hidden = text === null;
      if (text === null) {
        link.hidden = true;
        link.removeAttribute('href');
        return;
      }
      SlivoWeb.recordingUrl = URL.createObjectURL(new Blob([text], {type: 'text/plain'}));
      const now = new Date();
      const two = function(n) { return String(n).padStart(2, '0'); };
      link.href = SlivoWeb.recordingUrl;
      link.download = 'slivo-' + now.getFullYear() + two(now.getMonth() + 1) + two(now.getDate()) +
                      '-' + two(now.getHours()) + two(now.getMinutes()) + two(now.getSeconds()) +
                      '.slivo';
      link.hidden = false;
    },

    // Says something about a recording handed over (page.js says the same there), leaving the run
    // and its status alone.
    notice: function(text) {
      document.getElementById('notice').textContent = text;
      SlivoWeb.changed();
    },

    hideCursor: function() {
      SlivoWeb.cursor.hidden = true;
      SlivoWeb.litRow = null;
      if (SlivoWeb.blink) SlivoWeb.blink.cancel();
      SlivoWeb.blink = null;
    },

    // The page's store of its runs (kept_games.js), told of the run it keeps.
    kept: function(what, game) {
      if (window.slivoKept) window.slivoKept[what](game);
    },

    // The page's layout depends on which buttons show.
    changed: function() {
      window.dispatchEvent(new Event('slivo-layout'));
    },
  },

  slivo_web_init__deps: ['$SlivoWeb'],
  slivo_web_init: function(width, height) {
    if (window.slivoKept) {
      // The recording of the run it keeps, so far (app/web_kept.cpp).
      window.slivoKept.connect(function() {
        const text = _slivo_web_kept_so_far();
        return text ? UTF8ToString(text) : null;
      });
    }
    SlivoWeb.voices = new Set();
    SlivoWeb.held = new Map();
    SlivoWeb.canvas = document.getElementById('screen');
    SlivoWeb.canvas.width = width;
    SlivoWeb.canvas.height = height;
    // Desynchronized: the canvas goes to the screen without waiting for the page's compositing,
    // which otherwise takes the whole canvas again for every cell that changes.
    SlivoWeb.context = SlivoWeb.canvas.getContext('2d', {alpha: false, desynchronized: true});
    SlivoWeb.cursor = document.getElementById('cursor');
    // Whether the cursor shows now, as the page shows it (page.js's screenshot asks too).
    window.slivoCursorLit = function() {
      return !SlivoWeb.cursor.hidden && getComputedStyle(SlivoWeb.cursor).opacity === '1';
    };
    document.addEventListener('keydown', SlivoWeb.onKeyDown);
    document.addEventListener('pointerdown', SlivoWeb.startAudio);
    document.addEventListener('pointerup', SlivoWeb.startAudio);  // a touch counts only when lifted
    document.querySelectorAll('button[data-key]').forEach(function(button) {
      button.addEventListener('pointerdown', SlivoWeb.onButtonDown);
      button.addEventListener('click', SlivoWeb.onButtonClick);
      button.addEventListener('contextmenu', function(event) { event.preventDefault(); });
      ['pointerup', 'pointercancel', 'lostpointercapture'].forEach(function(type) {
        button.addEventListener(type, function(event) { SlivoWeb.release(event.pointerId); });
      });
    });
    const lookForPads = function() {
      SlivoWeb.padsSeen = !!navigator.getGamepads &&
          Array.from(navigator.getGamepads()).some(function(pad) { return pad && pad.connected; });
    };
    lookForPads();  // a pad this page already knows
    window.addEventListener('gamepadconnected', function() {
      SlivoWeb.padsSeen = true;
      SlivoWeb.wakeUp();
    });
    // page.js tells of a new size of the canvas, whatever laid the page out again (a resize, a
    // turned phone, fullscreen, a button shown): the program draws at it at once.
    window.addEventListener('slivo-canvas', function() {
      SlivoWeb.size = null;
      SlivoWeb.wakeUp();
    });
    window.addEventListener('slivo-offer', SlivoWeb.wakeUp);  // page.js offers a recording
    window.addEventListener('gamepaddisconnected', lookForPads);
    // A page that loses the focus hears no key going up: nothing keeps repeating meanwhile.
    window.addEventListener('blur', function() {
      Array.from(SlivoWeb.held.keys()).forEach(SlivoWeb.release);
    });
    const restart = document.getElementById('restart');
    if (restart) {
      restart.addEventListener('click', function() {
        SlivoWeb.restartWanted = true;
        SlivoWeb.wakeUp();
        restart.blur();
        SlivoWeb.canvas.focus();
      });
    }
  },

  slivo_web_present__deps: ['$SlivoWeb'],
  slivo_web_present: function(pixels, width, height, x, y, w, h) {
    const canvas = SlivoWeb.canvas;
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    // The picture in the program's memory, wrapped once: again only when the memory has grown
    // (its buffer is then another) or the picture has moved with a new size.
    let image = SlivoWeb.image;
    if (!image || image.data.buffer !== HEAPU8.buffer || image.data.byteOffset !== pixels ||
        image.width !== width || image.height !== height) {
      image = SlivoWeb.image =
          new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4), width, height);
    }
    SlivoWeb.context.putImageData(image, 0, 0, x, y, w, h);
  },

  slivo_web_picture__deps: ['$SlivoWeb'],
  slivo_web_picture: function(pixels, width, height) {
    // A copy: the program's memory may move as it grows. The cursor is in it while it is lit.
    window.slivoPicture = function() {
      const bytes = new Uint8ClampedArray(HEAPU8.subarray(pixels, pixels + width * height * 4));
      const lit = SlivoWeb.litRow;
      if (lit && window.slivoCursorLit()) {
        bytes.set(HEAPU8.subarray(lit.pixels, lit.pixels + width * 16 * 4), lit.top * width * 4);
      }
      return new ImageData(bytes, width, height);
    };
  },

  slivo_web_cursor__deps: ['$SlivoWeb'],
  slivo_web_cursor: function(pixels, pitch, x, y, w, h, phaseOriginMs, litRow, litTop) {
    if (w === 0) {
      SlivoWeb.hideCursor();
      return;
    }
    const cursor = SlivoWeb.cursor;
    cursor.width = w;
    cursor.height = h;
    const rows = new Uint8ClampedArray(HEAPU8.buffer, pixels + y * pitch * 4, pitch * h * 4);
    cursor.getContext('2d').putImageData(new ImageData(rows, pitch, h), -x, 0, x, 0, w, h);
    cursor.dataset.x = x;
    cursor.dataset.y = y;
    SlivoWeb.litRow = {pixels: litRow, top: litTop};
    cursor.hidden = false;
    // The compositor runs the blink: the main thread does nothing for it.
    if (!SlivoWeb.blink || SlivoWeb.blink.startTime !== phaseOriginMs) {
      if (SlivoWeb.blink) SlivoWeb.blink.cancel();
      SlivoWeb.blink = cursor.animate([{opacity: 1}, {opacity: 0}], {
        duration: SlivoWeb.kBlinkMs, iterations: Infinity, easing: 'steps(2, jump-none)'});
      SlivoWeb.blink.startTime = phaseOriginMs;
    }
    window.dispatchEvent(new Event('slivo-cursor'));  // page.js puts it over its cell
  },

  // page.js keeps the size it lays the canvas out at, in device pixels, on the canvas, and tells
  // when it lays it out again; the program asks at every frame.
  slivo_web_canvas_size__deps: ['$SlivoWeb'],
  slivo_web_canvas_size: function(out) {
    if (!SlivoWeb.size) {
      const canvas = SlivoWeb.canvas || document.getElementById('screen');
      SlivoWeb.size = [Number(canvas.dataset.deviceWidth) || 0, Number(canvas.dataset.deviceHeight) || 0];
    }
    HEAP32[out >> 2] = SlivoWeb.size[0];
    HEAP32[(out >> 2) + 1] = SlivoWeb.size[1];
  },

  // The next key, or -1 when none waits.
  slivo_web_take_key__deps: ['$SlivoWeb'],
  slivo_web_take_key: function() {
    return SlivoWeb.keys.length ? SlivoWeb.keys.shift() : -1;
  },

  slivo_web_local_hundredths: function() {
    const now = new Date();
    return ((now.getHours() * 60 + now.getMinutes()) * 60 + now.getSeconds()) * 100 +
           Math.floor(now.getMilliseconds() / 10);
  },

  // Fills out[0..7] with the first two gamepads connected, four words each: 1 when there is one,
  // the left stick's x and y in 16-bit units (-32768..32767), and the buttons south, east, west,
  // north, d-pad up, down, left, right, Back, Start as bits 0..9 (the standard layout's buttons
  // 0-3, 12-15, 8, 9).
  slivo_web_read_gamepads: function(out) {
    // A hidden page gets no fresh readings: its pads read as gone, centred with their buttons up.
    const readable = SlivoWeb.padsSeen && navigator.getGamepads && !document.hidden;
    const pads = readable ? Array.from(navigator.getGamepads()) : [];
    const connected = pads.filter(function(pad) { return pad && pad.connected; });
    const kButtons = [0, 1, 2, 3, 12, 13, 14, 15, 8, 9];
    for (let slot = 0; slot < 2; ++slot) {
      const pad = connected[slot];
      const words = (out >> 2) + 4 * slot;
      const axis = function(i) {
        return Math.max(-32768, Math.min(32767, Math.round((pad.axes[i] || 0) * 32768)));
      };
      let buttons = 0;
      if (pad) {
        kButtons.forEach(function(button, bit) {
          if (pad.buttons[button] && pad.buttons[button].pressed) buttons |= 1 << bit;
        });
      }
      HEAP32[words] = pad ? 1 : 0;
      HEAP32[words + 1] = pad ? axis(0) : 0;
      HEAP32[words + 2] = pad ? axis(1) : 0;
      HEAP32[words + 3] = buttons;
    }
  },

  // The program's idle wait: up to `ms`, or less when something wants it (a key, a pad, the
  // restart button, a new layout), so that it need not look every so often.
  slivo_web_sleep__deps: ['$SlivoWeb', '$Asyncify'],
  slivo_web_sleep: function(ms) {
    return Asyncify.handleSleep(function(wakeUp) {
      const done = function() {
        clearTimeout(timer);
        SlivoWeb.wake = null;
        wakeUp();
      };
      const timer = setTimeout(done, ms);
      SlivoWeb.wake = done;
    });
  },

  // While the page is hidden nothing of the program runs: it sleeps until the page is shown.
  slivo_web_wait_visible__deps: ['$Asyncify'],
  slivo_web_wait_visible: function() {
    // Called again as the program resumes, when handleSleep must run to end the sleep.
    if (!document.hidden && Asyncify.state !== Asyncify.State.Rewinding) return 0;
    return Asyncify.handleSleep(function(wakeUp) {
      document.body.dataset.paused = 'hidden';
      const onChange = function() {
        if (document.hidden) return;
        document.removeEventListener('visibilitychange', onChange);
        delete document.body.dataset.paused;
        wakeUp(1);
      };
      document.addEventListener('visibilitychange', onChange);
    });
  },

  slivo_web_line_editor__deps: ['$SlivoWeb'],
  slivo_web_line_editor: function(waiting) {
    document.body.dataset.input = waiting ? 'line' : 'frames';
    SlivoWeb.changed();
  },

  // The audio clock in seconds, or -1 while no sound can be made (before the first key press).
  slivo_web_audio_time__deps: ['$SlivoWeb'],
  slivo_web_audio_time: function() {
    const audio = SlivoWeb.audio;
    return audio && audio.state === 'running' ? audio.currentTime : -1;
  },

  slivo_web_tone__deps: ['$SlivoWeb'],
  slivo_web_tone: function(frequencyHz, startSeconds, durationSeconds) {
    const audio = SlivoWeb.audio;
    const voice = audio.createOscillator();
    voice.type = 'square';
    voice.frequency.value = frequencyHz;
    voice.connect(SlivoWeb.master);
    voice.onended = function() {
      voice.disconnect();
      SlivoWeb.voices.delete(voice);
    };
    SlivoWeb.voices.add(voice);
    voice.start(startSeconds);
    voice.stop(startSeconds + durationSeconds);
  },

  slivo_web_silence__deps: ['$SlivoWeb'],
  slivo_web_silence: function() {
    SlivoWeb.voices.forEach(function(voice) {
      voice.onended = null;
      voice.stop();
      voice.disconnect();
    });
    SlivoWeb.voices.clear();
  },

  slivo_web_started__deps: ['$SlivoWeb'],
  slivo_web_started: function() {
    SlivoWeb.keys.length = 0;
    SlivoWeb.restartWanted = false;
    SlivoWeb.running = true;
    SlivoWeb.setStatus('', false);
    SlivoWeb.offerRecording(null);
    SlivoWeb.hideCursor();  // the last run's
    document.body.dataset.state = 'running';
    document.body.dataset.input = 'frames';
    document.body.dataset.gamesOver = '0';
    SlivoWeb.changed();
  },

  slivo_web_game_over__deps: ['$SlivoWeb'],
  slivo_web_game_over: function(recording) {
    // As the game throws away the keys typed during play, a key held at the crash must not go on
    // to skip the message.
    SlivoWeb.stopRepeating();
    SlivoWeb.offerRecording(UTF8ToString(recording));
    document.body.dataset.gamesOver = String(Number(document.body.dataset.gamesOver || 0) + 1);
    SlivoWeb.changed();
  },

  slivo_web_ended__deps: ['$SlivoWeb'],
  slivo_web_ended: function(message, recording) {
    SlivoWeb.running = false;
    Array.from(SlivoWeb.held.keys()).forEach(SlivoWeb.release);
    const reason = UTF8ToString(message);
    SlivoWeb.setStatus('The game has ended' + (reason ? ' (' + reason + ')' : '') + '.', true);
    SlivoWeb.offerRecording(UTF8ToString(recording));
    document.body.dataset.state = 'ended';
    SlivoWeb.changed();
  },

  slivo_web_kept_run_started__deps: ['$SlivoWeb'],
  slivo_web_kept_run_started: function() {
    SlivoWeb.kept('started');
  },

  slivo_web_kept_game__deps: ['$SlivoWeb'],
  slivo_web_kept_game: function(number, passes, score, length) {
    SlivoWeb.kept('gameOver',
                  {number: number, passes: passes, score: score, length: UTF8ToString(length)});
  },

  slivo_web_kept_run_ended__deps: ['$SlivoWeb'],
  slivo_web_kept_run_ended: function() {
    SlivoWeb.kept('ended');
  },

  slivo_web_modern_keys: function() {
    const box = document.getElementById('modern-keys');
    return box && box.checked ? 1 : 0;
  },

  slivo_web_take_restart__deps: ['$SlivoWeb'],
  slivo_web_take_restart: function() {
    const wanted = SlivoWeb.restartWanted;
    SlivoWeb.restartWanted = false;
    return wanted ? 1 : 0;
  },

  // page.js leaves a recording to watch in window.slivoOffered: {text, name}.
  slivo_web_replay_offered: function() {
    return window.slivoOffered ? 1 : 0;
  },

  slivo_web_take_replay__deps: ['$SlivoWeb', '$stringToNewUTF8'],
  slivo_web_take_replay: function(name) {
    const offered = window.slivoOffered;
    window.slivoOffered = null;
    SlivoWeb.notice('');
    HEAPU32[name >> 2] = stringToNewUTF8(offered.name);
    return stringToNewUTF8(offered.text);
  },

  slivo_web_refused__deps: ['$SlivoWeb'],
  slivo_web_refused: function(message) {
    SlivoWeb.notice(UTF8ToString(message));
  },

  slivo_web_text: function(cells) {
    window.slivoText = function() { return HEAPU8.slice(cells, cells + 4000); };
  },

  // --- The viewer's control bar: its buttons are on-screen keys (data-key), its slider asks the
  // program for a frame, its readout is the replay's status line ---

  $SlivoViewer__deps: ['$SlivoWeb'],
  $SlivoViewer: {
    seek: -1,         // the frame the slider asks for, until the program takes it
    dragging: false,  // the slider follows the finger, not the replay, while held
    ask: function(frame) {
      SlivoViewer.seek = frame;
      SlivoWeb.wakeUp();
    },
    // The slider at the pointer's place on it.
    point: function(event) {
      const slider = event.currentTarget;
      const box = slider.getBoundingClientRect();
      const share = Math.min(1, Math.max(0, (event.clientX - box.left) / (box.width || 1)));
      slider.value = String(Math.round(share * Number(slider.max)));
      SlivoViewer.ask(Number(slider.value));
    },
    setUp: function() {
      const slider = document.getElementById('seek');
      // Pointer events: a finger, a pen or a mouse drags it alike; the browser neither scrolls
      // nor moves it on its own meanwhile.
      slider.addEventListener('pointerdown', function(event) {
        event.preventDefault();
        SlivoViewer.dragging = true;
        slider.setPointerCapture(event.pointerId);
        SlivoViewer.point(event);
      });
      slider.addEventListener('pointermove', function(event) {
        if (SlivoViewer.dragging) SlivoViewer.point(event);
      });
      ['pointerup', 'pointercancel', 'lostpointercapture'].forEach(function(type) {
        slider.addEventListener(type, function() { SlivoViewer.dragging = false; });
      });
      // A touch is the pointer's alone: the range's own handling would place the thumb its way.
      slider.addEventListener('touchstart', function(event) { event.preventDefault(); },
                              {passive: false});
      // Moved otherwise (a screen reader).
      slider.addEventListener('input', function() { SlivoViewer.ask(Number(slider.value)); });
    },
  },

  slivo_web_viewer__deps: ['$SlivoViewer'],
  slivo_web_viewer: function(lastFrame) {
    const bar = document.getElementById('viewer');
    if (!bar.dataset.ready) {
      bar.dataset.ready = '1';
      SlivoViewer.setUp();
    }
    SlivoViewer.seek = -1;
    bar.hidden = lastFrame < 0;
    if (lastFrame >= 0) {
      document.body.dataset.viewer = '';
      bar.dataset.last = String(lastFrame);
      document.getElementById('seek').max = String(lastFrame);
      document.getElementById('readout').textContent = '';
    } else {
      delete document.body.dataset.viewer;
    }
    SlivoWeb.changed();
  },

  slivo_web_viewer_status__deps: ['$SlivoWeb'],
  slivo_web_viewer_status: function(text) {
    const readout = document.getElementById('readout');
    const now = UTF8ToString(text);
    // A line that may wrap otherwise than the one before may change the panel's height, and so
    // the layout; the length is asked first, so that most frames leave the layout alone.
    const height = now.length !== readout.textContent.length ? readout.offsetHeight : -1;
    readout.textContent = now;
    if (height >= 0 && readout.offsetHeight !== height) SlivoWeb.changed();
  },

  slivo_web_viewer_frame__deps: ['$SlivoViewer'],
  slivo_web_viewer_frame: function(frame) {
    document.getElementById('viewer').dataset.frame = String(frame);
    if (!SlivoViewer.dragging) document.getElementById('seek').value = String(frame);
  },

  slivo_web_take_seek__deps: ['$SlivoViewer'],
  slivo_web_take_seek: function() {
    const frame = SlivoViewer.seek;
    SlivoViewer.seek = -1;
    return frame;
  },
});
