// library: the page's side of web/sdl.c: the canvas, the clock, keys, pacing, Web Audio,
// and the hand-over of a check run's frames and sound to web/capture.mjs.
mergeInto(LibraryManager.library, {
  $web: {
    events: [],        // key and mouse events from the page, as type << 16 | symbol
    ctx: null,         // the canvas's 2D context, for a software window
    slot: null,        // the 60 Hz timeline: its start and the last slot presented
    audio: null,       // the Web Audio graph of the open sound device
    // the worklet that plays the blocks it is sent, one plane a channel, and asks for the
    // next each time it has played one; silence while none is there
    feed: "registerProcessor('feed', class extends AudioWorkletProcessor {" +
          "constructor() { super(); this.q = []; this.at = 0; this.port.onmessage = (e) => this.q.push(e.data); }" +
          "process(inputs, outputs) {" +
          "  const out = outputs[0];" +
          "  for (let i = 0; i < out[0].length; i++) {" +
          "    const b = this.q[0];" +
          "    for (let c = 0; c < out.length; c++) out[c][i] = b ? b[Math.min(c, b.length - 1)][this.at] : 0;" +
          "    if (b && ++this.at == b[0].length) { this.q.shift(); this.at = 0; this.port.postMessage(1); }" +
          "  }" +
          "  return true;" +
          "} });",
    // the SDL key symbol of a keyboard event: the desktop library's numbers
    sym: function (e) {
      var named = {
        Backspace: 8, Tab: 9, Clear: 12, Enter: 13, Pause: 19, Escape: 27, ' ': 32, Delete: 127,
        ArrowUp: 273, ArrowDown: 274, ArrowRight: 275, ArrowLeft: 276, Insert: 277, Home: 278,
        End: 279, PageUp: 280, PageDown: 281, NumLock: 300, CapsLock: 301, ScrollLock: 302,
      };
      var sides = {ShiftRight: 303, ShiftLeft: 304, ControlRight: 305, ControlLeft: 306,
                   AltRight: 307, AltLeft: 308};
      if (sides[e.code]) return sides[e.code];
      if (/^Numpad[0-9]$/.test(e.code)) return 256 + +e.code[6];
      var pad = {NumpadDecimal: 266, NumpadDivide: 267, NumpadMultiply: 268, NumpadSubtract: 269,
                 NumpadAdd: 270, NumpadEnter: 271, NumpadEqual: 272};
      if (pad[e.code]) return pad[e.code];
      if (named[e.key]) return named[e.key];
      var f = /^F([0-9]+)$/.exec(e.key);
      if (f && +f[1] >= 1 && +f[1] <= 15) return 281 + +f[1];
      if (/^Key[A-Z]$/.test(e.code)) return e.code.charCodeAt(3) + 32;  // letters whatever the layout's case
      if (/^Digit[0-9]$/.test(e.code)) return e.code.charCodeAt(5);
      if (e.key.length == 1) {
        var c = e.key.toLowerCase().charCodeAt(0);
        if (c > 32 && c < 127) return c;
      }
      return 0;  // a key the desktop library has no symbol for still counts as a key
    },
    listen: function () {
      if (web.listening) return;
      web.listening = true;
      var keydown = function (e) {
        if (e.repeat) return;
        web.events.push(2 << 16 | web.sym(e));
        e.preventDefault();
      };
      var keyup = function (e) {
        web.events.push(3 << 16 | web.sym(e));
        e.preventDefault();
      };
      window.addEventListener('keydown', keydown);
      window.addEventListener('keyup', keyup);
      Module.canvas.addEventListener('mousemove', function () { web.events.push(4 << 16); });
    },
  },

  web_now__deps: ['$web'],
  web_now: function () { return performance.now(); },

  web_canvas__deps: ['$web'],
  web_canvas: function (w, h) {
    var c = Module.canvas;
    c.width = w;
    c.height = h;
    web.listen();
  },

  web_put__deps: ['$web'],
  web_put: function (p, w, h) {
    if (!web.ctx) web.ctx = Module.canvas.getContext('2d', {alpha: false});
    web.ctx.putImageData(new ImageData(new Uint8ClampedArray(HEAPU8.buffer, p, w * h * 4), w, h), 0, 0);
  },

  // A paced present waits for the next slot of a steady 1/60 s timeline and shows the
  // picture on the animation frame nearest that slot: on a faster screen the animation
  // frames come closer together, and the one within half of their spacing is taken. The
  // first present, and one that comes later than its slot, goes out on the next animation
  // frame with the timeline starting again there: a stall is never made up in a burst.
  web_wait_slot__deps: ['$web', 'web_put'],
  web_wait_slot: function (p, w, h) {
    return Asyncify.handleSleep(function (wake) {
      var P = 1000 / 60;
      if (!web.slot) web.slot = {t0: -1, k: 0, spacing: P};
      var slot = web.slot, next = slot.t0 + (slot.k + 1) * P, last = null;
      var late = slot.t0 < 0 || performance.now() > next;
      var step = function (t) {
        if (last !== null && t - last > 0) slot.spacing = Math.min(P, 0.9 * slot.spacing + 0.1 * (t - last));
        last = t;
        if (!late && t < next - slot.spacing / 2) {
          requestAnimationFrame(step);
          return;
        }
        if (late) {
          slot.t0 = t;
          slot.k = 0;
        } else {
          slot.k++;
        }
        if (p) _web_put(p, w, h);
        wake();
      };
      requestAnimationFrame(step);
    });
  },

  web_yield: function () {
    return Asyncify.handleSleep(function (wake) { setTimeout(wake, 0); });
  },

  web_event__deps: ['$web'],
  web_event: function () { return web.events.length ? web.events.shift() : 0; },

  web_cursor: function (on) { Module.canvas.style.cursor = on ? '' : 'none'; },

  // The callback's sound at its own rate, in blocks about as long as the show's buffer.
  // An audio worklet plays them, fed a block each time it has played one, with three
  // queued; where the page has no worklets (a page not served from https or localhost) a
  // script processor asks for them. The page resumes the context on the click that starts
  // the show, as browsers ask.
  web_audio_open__deps: ['$web'],
  web_audio_open: function (freq, channels, samples) {
    var AC = window.AudioContext || window.webkitAudioContext;
    if (!AC) return 0;
    try {
      var ctx = new AC({sampleRate: freq});
      var n = 1024;
      while (n < samples && n < 16384) n *= 2;
      var a = {ctx: ctx, node: null, buf: _malloc(n * channels * 4)};
      var pull = function () {
        _web_audio_pull(a.buf, n);
        var planes = [];
        for (var c = 0; c < channels; c++)
          planes.push(HEAPF32.slice((a.buf >> 2) + c * n, (a.buf >> 2) + (c + 1) * n));
        return planes;
      };
      var processor = function () {
        a.node = ctx.createScriptProcessor(n, 0, channels);
        a.node.onaudioprocess = function (e) {
          var planes = pull();
          for (var c = 0; c < channels; c++) e.outputBuffer.getChannelData(c).set(planes[c]);
        };
        a.node.connect(ctx.destination);
      };
      if (ctx.audioWorklet && window.AudioWorkletNode) {
        var url = URL.createObjectURL(new Blob([web.feed], {type: 'text/javascript'}));
        ctx.audioWorklet.addModule(url).then(function () {
          if (web.audio !== a) return;  // closed meanwhile
          a.node = new AudioWorkletNode(ctx, 'feed', {numberOfInputs: 0, outputChannelCount: [channels]});
          a.node.port.onmessage = function () { a.node.port.postMessage(pull()); };
          for (var i = 0; i < 3; i++) a.node.port.postMessage(pull());
          a.node.connect(ctx.destination);
        }, processor);
      } else {
        processor();
      }
      web.audio = a;
      var resume = function () { ctx.resume(); };
      resume();
      document.addEventListener('click', resume);
      document.addEventListener('keydown', resume);
      return 1;
    } catch (e) {
      return 0;
    }
  },

  web_audio_close__deps: ['$web'],
  web_audio_close: function () {
    if (!web.audio) return;
    if (web.audio.node) web.audio.node.disconnect();
    web.audio.ctx.close();
    _free(web.audio.buf);
    web.audio = null;
  },

  // ---- a check run: Module.capture holds its settings (web/capture.mjs)
  web_capture: function (cfg) {
    var c = Module.capture;
    if (!c) return 0;
    var v = [c.num, c.den, c.frames, c.startTicks, c.time];
    for (var i = 0; i < v.length; i++) HEAPF64[(cfg >> 3) + i] = v[i];
    return 1;
  },

  web_capture_key: function (i, item) {
    var k = Module.capture.keys[i];
    if (!k) return 0;
    HEAPF64[item >> 3] = k[0];
    HEAPF64[(item >> 3) + 1] = k[1].charCodeAt(0);
    HEAPF64[(item >> 3) + 2] = k[2];
    return 1;
  },

  web_capture_wanted: function (from, to) { return Module.capture.wanted(from, to) ? 1 : 0; },

  // Frames [first, first + count) show this picture; the run waits while many are in flight.
  web_capture_frames: function (first, count, p, w, h) {
    return Asyncify.handleSleep(function (wake) {
      Module.capture.put(first, count, HEAPU8.slice(p, p + w * h * 3), w, h);
      if (!Module.capture.busy()) wake();
      else Module.capture.drain().then(wake);
    });
  },

  web_capture_exit: function (frames) { Module.capture.exited(frames); },

  web_capture_open: function (k, freq, format, channels) { Module.capture.open(k, freq, format, channels); },

  web_capture_sound: function (k, p, n) { Module.capture.sound(k, HEAPU8.slice(p, p + n)); },

  web_capture_stream: function (k, first, tick) { Module.capture.stream(k, first, tick); },

  // The recording is complete: the show stops here, its exit handlers do not run.
  web_capture_end: function (frames) {
    return Asyncify.handleSleep(function () { Module.capture.end(frames); });
  },

  // A turn for the page, long enough for the frames handed over to be sent; the run has
  // reached the given frame.
  web_capture_drain: function (frame) {
    return Asyncify.handleSleep(function (wake) { Module.capture.drain(frame).then(wake); });
  },
});
