// The page's side of the browser frontend: the canvas, the keys, the gamepads, Web Audio and the
// line that tells the game has ended. Linked into slivo.js with --js-library; the C++ side calls
// these functions and keeps all the game's state.

mergeInto(LibraryManager.library, {
  $SlivoWeb: {
    canvas: null,
    context: null,
    keys: [],           // Unicode code points, or kExtended | scan code
    running: false,     // keys are queued only while a program runs
    restartWanted: false,
    audio: null,
    master: null,
    voices: null,       // a Set of the oscillators scheduled and not yet ended
    kExtended: 0x40000000,
    kMaxQueuedKeys: 64, // the console's own buffer drops beyond 15; this only bounds a hidden tab

    // Keys without a character code, as code 0 and the PC scan code.
    scanCodes: {
      ArrowUp: 72, ArrowDown: 80, ArrowLeft: 75, ArrowRight: 77, Home: 71, End: 79,
      PageUp: 73, PageDown: 81, Insert: 82, Delete: 83,
      F1: 59, F2: 60, F3: 61, F4: 62, F5: 63, F6: 64, F7: 65, F8: 66, F9: 67, F10: 68,
      F11: 133, F12: 134,
    },
    // Keys whose character is a control code.
    controlCodes: {Enter: 13, Backspace: 8, Escape: 27, Tab: 9},

    // What a keydown gives the program, or null for a key it does not see.
    keyCode: function(event) {
      const ctrl = event.ctrlKey && !event.altKey;  // Ctrl+Alt is AltGr on many layouts
      if (ctrl && event.key === 'End') return SlivoWeb.kExtended | 117;
      // Ctrl-Break (the browser names it Cancel), and Ctrl-C as in a terminal.
      if (event.key === 'Cancel' || (ctrl && (event.key === 'c' || event.key === 'C'))) return 3;
      if (event.key in SlivoWeb.scanCodes) return SlivoWeb.kExtended | SlivoWeb.scanCodes[event.key];
      if (event.key in SlivoWeb.controlCodes) return SlivoWeb.controlCodes[event.key];
      // Leave the browser's own shortcuts (and menus) alone, and an input method at work.
      if (ctrl || event.metaKey || (event.altKey && !event.ctrlKey) || event.isComposing) return null;
      const chars = Array.from(event.key);
      if (chars.length !== 1) return null;  // Shift, Dead, Unidentified, ...
      return chars[0].codePointAt(0);
    },

    onKeyDown: function(event) {
      SlivoWeb.startAudio();
      if (!SlivoWeb.running) return;
      if (event.target && event.target.tagName === 'BUTTON') return;
      const code = SlivoWeb.keyCode(event);
      if (code === null) return;
      event.preventDefault();
      if (SlivoWeb.keys.length < SlivoWeb.kMaxQueuedKeys) SlivoWeb.keys.push(code);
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
  },

  slivo_web_init__deps: ['$SlivoWeb'],
  slivo_web_init: function(width, height) {
    SlivoWeb.voices = new Set();
    SlivoWeb.canvas = document.getElementById('screen');
    SlivoWeb.canvas.width = width;
    SlivoWeb.canvas.height = height;
    SlivoWeb.context = SlivoWeb.canvas.getContext('2d', {alpha: false});
    document.addEventListener('keydown', SlivoWeb.onKeyDown);
    document.addEventListener('pointerdown', SlivoWeb.startAudio);
    const restart = document.getElementById('restart');
    if (restart) {
      restart.addEventListener('click', function() {
        SlivoWeb.restartWanted = true;
        restart.blur();
        SlivoWeb.canvas.focus();
      });
    }
  },

  slivo_web_present__deps: ['$SlivoWeb'],
  slivo_web_present: function(pixels, width, height, top, rows) {
    const bytes = new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4);
    SlivoWeb.context.putImageData(new ImageData(bytes, width, height), 0, 0, 0, top, width, rows);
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
  // north, d-pad up, down, left, right as bits 0..7 (the standard layout's buttons 0-3, 12-15).
  slivo_web_read_gamepads: function(out) {
    // A hidden page gets no fresh readings: its pads read as gone, centred with their buttons up.
    const readable = navigator.getGamepads && !document.hidden;
    const pads = readable ? Array.from(navigator.getGamepads()) : [];
    const connected = pads.filter(function(pad) { return pad && pad.connected; });
    const kButtons = [0, 1, 2, 3, 12, 13, 14, 15];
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
    document.body.dataset.state = 'running';
  },

  slivo_web_ended__deps: ['$SlivoWeb'],
  slivo_web_ended: function(message) {
    SlivoWeb.running = false;
    const reason = UTF8ToString(message);
    SlivoWeb.setStatus('The game has ended' + (reason ? ' (' + reason + ')' : '') + '.', true);
    document.body.dataset.state = 'ended';
  },

  slivo_web_take_restart__deps: ['$SlivoWeb'],
  slivo_web_take_restart: function() {
    const wanted = SlivoWeb.restartWanted;
    SlivoWeb.restartWanted = false;
    return wanted ? 1 : 0;
  },
});
