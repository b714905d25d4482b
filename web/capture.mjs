// capture: runs a show's web build in headless Chromium on the capture tool's virtual 60 Hz
// display, clock, keyboard and sound card, and writes what it records as build/capture
// does: frame-NNNNNN.png, sound-K.wav, sound.wav (for a show with sound) and run.txt in a
// folder, or the track alone into a .wav file. The same options give the same files as a desktop capture.
//   node web/capture.mjs SITE_FOLDER SHOW [--fps R] [--seconds S] [--frames LIST]
//                        [--keys SCRIPT] [--time T] [--start-ticks MS] [--until-exit]
//                        [--timeout S] [--out PATH] [--overwrite] [--quiet]
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import zlib from 'node:zlib';
import {browser, exitUnwind, serveFile} from './browser.mjs';

function bad(msg) {
  process.stderr.write(`capture: ${msg}\n`);
  process.exit(2);
}

// ---- options, read by the desktop command's rules

const parseInt15 = (s) => (/^[0-9]{1,15}$/.test(s) ? BigInt(s) : null);
const gcd = (a, b) => (b ? gcd(b, a % b) : a);

// "60", "29.97" or "60000/1001", above zero, as a reduced fraction [p, q] of BigInts.
function fraction(s) {
  let p, q;
  const slash = s.indexOf('/'), dot = s.indexOf('.');
  if (slash >= 0) {
    p = parseInt15(s.slice(0, slash));
    q = parseInt15(s.slice(slash + 1));
  } else if (dot >= 0) {
    const f = s.slice(dot + 1);
    if (f.length > 6) return null;
    p = parseInt15(s.slice(0, dot) + f);
    q = 10n ** BigInt(f.length);
  } else {
    p = parseInt15(s);
    q = 1n;
  }
  if (p === null || q === null || p <= 0n || q <= 0n) return null;
  const g = gcd(p, q);
  return [p / g, q / g];
}

const keyNames = {
  backspace: 8, tab: 9, clear: 12, return: 13, enter: 13, pause: 19, escape: 27, esc: 27,
  space: 32, delete: 127, kp_period: 266, kp_divide: 267, kp_multiply: 268, kp_minus: 269,
  kp_plus: 270, kp_enter: 271, kp_equals: 272, up: 273, down: 274, right: 275, left: 276,
  insert: 277, home: 278, end: 279, pageup: 280, pagedown: 281, numlock: 300, capslock: 301,
  scrollock: 302, rshift: 303, lshift: 304, rctrl: 305, lctrl: 306, ralt: 307, lalt: 308,
};
for (let i = 0; i <= 9; i++) keyNames['kp' + i] = 256 + i;
for (let i = 1; i <= 15; i++) keyNames['f' + i] = 281 + i;

function keySymbol(k) {
  if (/^#[0-9]+$/.test(k) && +k.slice(1) > 0 && +k.slice(1) < 512) return +k.slice(1);
  if (k.length == 1 && k.charCodeAt(0) > 32 && k.charCodeAt(0) < 127) return k.toLowerCase().charCodeAt(0);
  return keyNames[k] ?? -1;
}

function options(argv) {
  const o = {fps: [60n, 1n], seconds: null, frames: [], keys: '', time: 946684800, startTicks: 0,
             untilExit: false, out: null, overwrite: false, quiet: false, timeout: 30};
  if (argv.length < 2 || argv[1].startsWith('-')) bad('usage: web.sh capture SHOW [options]');
  o.site = argv[0];
  o.show = argv[1];
  for (let i = 2; i < argv.length; i++) {
    const a = argv[i];
    const value = () => {
      if (i + 1 >= argv.length) bad(`${a} needs a value`);
      return argv[++i];
    };
    if (a == '--out') o.out = value();
    else if (a == '--seconds') {
      const s = value();
      o.seconds = s.includes('/') ? null : fraction(s);
      if (!o.seconds) bad(`bad --seconds '${s}' (a number of seconds above 0, e.g. 20 or 2.5)`);
    } else if (a == '--fps') {
      const s = value(), f = fraction(s);
      if (!f || f[0] > 1000n * f[1] || f[0] > 10000000n || f[1] > 1000000n)
        bad(`bad --fps '${s}' (a rate above 0 and up to 1000, e.g. 60, 29.97 or 60000/1001)`);
      o.fps = f;
    } else if (a == '--frames') {
      for (const item of value().split(',')) {
        const m = /^([0-9]{1,15})(?:-([0-9]{1,15}))?$/.exec(item);
        if (!m || (m[2] !== undefined && +m[2] < +m[1]))
          bad(`bad --frames item '${item}' (use numbers and ranges, e.g. 0,100,200-210)`);
        o.frames.push([+m[1], m[2] === undefined ? +m[1] : +m[2]]);
      }
      o.frames.sort((x, y) => x[0] - y[0] || x[1] - y[1]);
    } else if (a == '--keys') o.keys = value();
    else if (a == '--time') {
      const s = value();
      if (!/^[0-9]{1,15}$/.test(s)) bad(`bad --time '${s}' (whole seconds since 1970)`);
      o.time = +s;
    } else if (a == '--start-ticks') {
      const s = value();
      if (!/^[0-9]{1,15}$/.test(s) || +s > 4294967295) bad(`bad --start-ticks '${s}' (milliseconds, 0 to 4294967295)`);
      o.startTicks = +s;
    } else if (a == '--timeout') {
      const s = value(), f = s.includes('/') ? null : fraction(s);
      if (!f) bad(`bad --timeout '${s}' (seconds above 0)`);
      o.timeout = Number(f[0]) / Number(f[1]);
    } else if (a == '--until-exit') o.untilExit = true;
    else if (a == '--overwrite') o.overwrite = true;
    else if (a == '--quiet') o.quiet = true;
    else bad(`unknown option '${a}'`);
  }
  const [num, den] = o.fps;
  o.num = num;
  o.den = den;
  o.out ??= o.show + '-capture';
  o.track = o.out.toLowerCase().endsWith('.wav');
  if (/\.(mp4|mkv|png)$/i.test(o.out)) bad('a web capture writes a folder of frames or a .wav track');
  if (o.frames.length && o.track) bad('--frames chooses PNG frames of a folder output');
  if (!o.seconds && !o.frames.length) o.seconds = [10n, 1n];
  o.total = o.seconds ? Number((o.seconds[0] * num) / (o.seconds[1] * den)) : o.frames.at(-1)[1] + 1;
  if (o.total < 1) bad(`the length holds no frame at ${num}/${den} fps`);
  if (o.total > 100000000) bad('the length is too long');
  if (o.frames.length && o.frames.at(-1)[1] >= o.total)
    bad(`frame ${o.frames.at(-1)[1]} is beyond the length (${o.total} frames)`);
  // the script as [tick, kind, value] in delivery order; ticks are units of 1/num ms
  o.events = [];
  for (const item of o.keys ? o.keys.split(',') : []) {
    const at = item.lastIndexOf('@');
    if (at <= 0) bad(`bad --keys item '${item}' (write WHAT@fN or WHAT@Nms)`);
    const what = item.slice(0, at), when = item.slice(at + 1);
    let tick, m;
    if ((m = /^f([0-9]{1,15})$/.exec(when)) && +m[1] <= 1e9) tick = BigInt(m[1]) * 1000n * den;
    else if ((m = /^([0-9]{1,15})ms$/.exec(when)) && +m[1] <= 1e11) tick = BigInt(m[1]) * num;
    else bad(`bad time '${when}' in --keys item '${item}' (a frame fN or a time Nms)`);
    if (what == 'close') o.events.push([tick, 'q', 0]);
    else if (what.startsWith('motion')) {
      const n = what == 'motion' ? 1 : /^motion\*[0-9]+$/.test(what) ? +what.slice(7) : 0;
      if (n < 1 || n > 100000) bad(`bad motion burst '${what}' (write motion or motion*N)`);
      o.events.push([tick, 'm', n]);
    } else {
      const s = keySymbol(what);
      if (s < 0) bad(`unknown key '${what}' in --keys (a name such as space or escape, a character, or #N)`);
      o.events.push([tick, 'k', s]);
    }
  }
  o.events = o.events.map((e, i) => [...e, i]).sort((x, y) => (x[0] < y[0] ? -1 : x[0] > y[0] ? 1 : x[3] - y[3]));
  return o;
}

// ---- files

const crcTable = Array.from({length: 256}, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(b) {
  let c = 0xFFFFFFFF;
  for (let i = 0; i < b.length; i++) c = crcTable[(c ^ b[i]) & 255] ^ (c >>> 8);
  return (c ^ 0xFFFFFFFF) >>> 0;
}

// An 8-bit RGB PNG of rows of w * 3 bytes.
function png(rgb, w, h) {
  const raw = Buffer.alloc((w * 3 + 1) * h);
  for (let y = 0; y < h; y++) rgb.copy(raw, y * (w * 3 + 1) + 1, y * w * 3, (y + 1) * w * 3);
  const chunk = (type, data) => {
    const b = Buffer.alloc(12 + data.length);
    b.writeUInt32BE(data.length, 0);
    b.write(type, 4, 'latin1');
    data.copy(b, 8);
    b.writeUInt32BE(crc32(b.subarray(4, 8 + data.length)), 8 + data.length);
    return b;
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0);
  ihdr.writeUInt32BE(h, 4);
  ihdr.set([8, 2, 0, 0, 0], 8);
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', ihdr),
                        chunk('IDAT', zlib.deflateSync(raw, {level: 3})), chunk('IEND', Buffer.alloc(0))]);
}

function wavHeader(rate, channels, bits, bytes) {
  const h = Buffer.alloc(44);
  h.write('RIFF', 0, 'latin1');
  h.writeUInt32LE(36 + bytes, 4);
  h.write('WAVEfmt ', 8, 'latin1');
  h.writeUInt32LE(16, 16);
  h.writeUInt16LE(1, 20);
  h.writeUInt16LE(channels, 22);
  h.writeUInt32LE(rate, 24);
  h.writeUInt32LE((rate * channels * bits) / 8, 28);
  h.writeUInt16LE((channels * bits) / 8, 32);
  h.writeUInt16LE(bits, 34);
  h.write('data', 36, 'latin1');
  h.writeUInt32LE(bytes, 40);
  return h;
}

// SDL's format word: the low byte is the sample size, bit 15 signed, bit 12 big-endian.
const is16 = (f) => (f & 0xFF) == 16;
function sample(o, i) {
  if (!is16(o.format)) {
    const v = o.data[i];
    return (o.format & 0x8000 ? (v << 24) >> 24 : v - 128) * 256;
  }
  const v = o.format & 0x1000 ? (o.data[2 * i] << 8) | o.data[2 * i + 1] : o.data[2 * i] | (o.data[2 * i + 1] << 8);
  return o.format & 0x8000 ? (v << 16) >> 16 : v - 32768;
}

// An open's bytes as WAV keeps them: 8-bit unsigned, 16-bit signed little-endian.
function openWav(o) {
  const bits = is16(o.format) ? 16 : 8, d = Buffer.from(o.data);
  for (let i = 0; i < d.length / (bits / 8); i++) {
    if (bits == 8) d[i] = sample(o, i) / 256 + 128;
    else d.writeUInt16LE(sample(o, i) & 0xFFFF, 2 * i);
  }
  return Buffer.concat([wavHeader(o.freq, o.channels, bits, d.length), d]);
}

// The continuous track from clock 0 to endTick, at the highest rate and channel count of
// the opens: each stretch of playing at its start, rounded to the nearest sample, cut
// where it stopped; samples at the track's rate copied, others interpolated linearly.
function trackWav(opens, endTick, num) {
  let R = opens.length ? 0 : 44100, C = 1;
  for (const o of opens) {
    R = Math.max(R, o.freq);
    C = Math.max(C, o.channels);
  }
  const RB = BigInt(R);
  const at = (tick) => Number((tick * RB * 2n + 1000n * num) / (2000n * num));
  const frames = Number((endTick * RB) / (1000n * num));
  const out = new Int16Array(frames * C);
  for (const o of opens) {
    const fb = o.channels * (is16(o.format) ? 2 : 1);
    o.streams.forEach((s, k) => {
      const last = k + 1 < o.streams.length ? o.streams[k + 1].first : o.data.length;
      const n = Math.floor((last - s.first) / fb), base = Math.floor(s.first / fb);
      const start = at(s.start), stop = Math.min(frames, at(s.stop === null ? endTick : s.stop));
      for (let j = Math.max(start, 0); j < stop; j++) {
        const pos = ((j - start) * o.freq) / R, i = Math.trunc(pos), f = pos - i;
        if (i >= n) break;
        for (let c = 0; c < C; c++) {
          const oc = Math.min(c, o.channels - 1);
          const a = sample(o, (base + i) * o.channels + oc);
          const b = i + 1 < n ? sample(o, (base + i + 1) * o.channels + oc) : a;
          const v = a + (b - a) * f;
          out[j * C + c] = Math.sign(v) * Math.round(Math.abs(v));  // halves away from zero
        }
      }
    });
  }
  const d = Buffer.from(out.buffer);
  return Buffer.concat([wavHeader(R, C, 16, d.length), d]);
}

// ---- the run

const o = options(process.argv.slice(2));
const showJs = path.join(o.site, o.show + '.js');
if (!fs.existsSync(showJs)) bad(`no web build of '${o.show}' at ${showJs} (scripts/web.sh build makes it)`);

const wantedFrame = (k) => !o.frames.length || o.frames.some(([a, b]) => k >= a && k <= b);
const names = (n) => /^frame-[0-9]{6,}\.png$|^sound(-[0-9]+)?\.wav$|^sheet\.png$|^run\.txt$|^std(out|err)\.txt$/.test(n);
let stage = null;  // the hidden folder the files are made in
// Files of a capture's names in the folder that this run would not write are refused
// before the show starts, unless --overwrite lets a successful run remove them.
const frameFile = /^frame-([0-9]{6,})\.png$/;
const frameName = (k) => `frame-${String(k).padStart(6, '0')}.png`;
if (!o.track && fs.existsSync(o.out)) {
  const others = [];
  for (const n of fs.readdirSync(o.out).sort()) {
    if (!names(n)) continue;
    if (fs.statSync(path.join(o.out, n)).isDirectory())
      bad(`the folder ${o.out} holds a folder ${n}, where a capture writes a file: give another --out`);
    const f = frameFile.exec(n);
    if (n == 'sheet.png' || (f && (+f[1] >= o.total || !wantedFrame(+f[1]) || n != frameName(+f[1])))) others.push(n);
  }
  if (others.length && !o.overwrite)
    bad(`the folder ${o.out} holds ${others[0]}${others.length > 1 ? ` and ${others.length - 1} more` : ''}, ` +
        'which this capture would not write: give --overwrite to remove them, or another --out');
}
if (!o.track) {
  fs.mkdirSync(o.out, {recursive: true});
  stage = fs.mkdtempSync(path.join(o.out, '.capture-'));
} else {
  stage = fs.mkdtempSync(path.join(path.dirname(path.resolve(o.out)), '.capture-'));
}

const written = new Set();
let failure = null;

function finish(ok, frames, ending, opens, out, err) {
  if (out) fs.writeFileSync(path.join(stage, 'stdout.txt'), out);
  if (err) fs.writeFileSync(path.join(stage, 'stderr.txt'), err);
  if (o.track) {
    if (ok) fs.renameSync(path.join(stage, 'sound.wav'), o.out);
    fs.rmSync(stage, {recursive: true, force: true});
  } else {
    const run = `complete ${ok ? 'yes' : 'no'}\nframes ${frames}\nexit ${ending}\nfps ${o.num}/${o.den}\n` +
                `sound_opens ${opens}\n` + (ok ? '' : `error ${failure}\n`);
    fs.writeFileSync(path.join(stage, 'run.txt'), run);
    const mine = new Set(fs.readdirSync(stage));
    const others = fs.readdirSync(o.out).filter((n) => names(n) && !mine.has(n));
    if (ok && others.length && !o.overwrite) {
      ok = false;
      failure = `the folder ${o.out} holds ${others[0]}, which this capture did not write: give --overwrite to remove it, or another --out`;
      fs.writeFileSync(path.join(stage, 'run.txt'), run.replace('complete yes', 'complete no') + `error ${failure}\n`);
    }
    if (ok) {
      for (const n of others) fs.rmSync(path.join(o.out, n), {force: true});
      for (const n of mine) fs.renameSync(path.join(stage, n), path.join(o.out, n));
    } else if (!fs.readdirSync(o.out).some(names)) {  // an earlier capture there stays as it was
      for (const n of mine) if (n == 'run.txt' || n.startsWith('std')) fs.renameSync(path.join(stage, n), path.join(o.out, n));
    }
    fs.rmSync(stage, {recursive: true, force: true});
  }
  if (ok) progress(frames);
  if (!ok) process.stderr.write(`capture: ${o.show}: ${failure}\n` + (err || ''));
  process.exit(ok ? 0 : 1);
}

const pagePath = path.join(path.dirname(new URL(import.meta.url).pathname), 'capture-page.js');
const config = {num: Number(o.num), den: Number(o.den), frames: o.total, startTicks: o.startTicks, time: o.time,
                keys: o.events.map(([t, k, v]) => [Number(t), k, v]), ranges: o.frames,
                track: o.track};
const opens = [];
let frameCount = 0;
let alive = Date.now();  // when the page last said the show is going
let stopping = false;    // a signal is ending the run: what still arrives is dropped
let reached = -1;        // the frame it had reached then
const t0 = Date.now();   // the start of the run, for the progress lines

const server = http.createServer((req, res) => {
  const u = new URL(req.url, 'http://x');
  const body = [];
  req.on('data', (c) => body.push(c));
  req.on('end', () => {
    if (stopping) return res.end();
    const data = Buffer.concat(body);
    const q = (k) => +u.searchParams.get(k);
    if (u.pathname == '/__capture.html') {
      res.setHeader('Content-Type', 'text/html');
      res.end(`<!doctype html><meta charset="utf-8"><canvas id="canvas"></canvas>
<script>var CAPTURE = ${JSON.stringify(config)};</script><script src="/__capture-page.js"></script>
<script src="/${o.show}.js"></script>`);
      return;
    }
    if (u.pathname == '/__capture-page.js') {
      res.setHeader('Content-Type', 'text/javascript');
      res.end(fs.readFileSync(pagePath));
      return;
    }
    alive = Date.now();
    if (u.pathname == '/__alive') {
      reached = q('frame');
      res.end('ok');
      return;
    }
    if (u.pathname == '/__frames') {
      const w = q('w'), h = q('h');
      const image = png(data, w, h);
      for (let k = q('first'); k < q('first') + q('count'); k++)
        if (!o.track && wantedFrame(k)) fs.writeFileSync(path.join(stage, frameName(k)), image);
      res.end('ok');
      return;
    }
    if (u.pathname == '/__sound') {
      (opens[q('k')] ??= {}).data = data;
      res.end('ok');
      return;
    }
    if (u.pathname == '/__end') {
      res.end('ok');
      alive = Infinity;
      const e = JSON.parse(data.toString());
      e.opens.forEach((m, k) => Object.assign(opens[k] ??= {}, m, {data: opens[k]?.data ?? Buffer.alloc(0)}));
      done(e);
      return;
    }
    if (!serveFile(res, o.site, u.pathname)) {
      res.statusCode = 404;
      res.end();
    }
  });
});

let chromium;
// Ctrl-C, SIGTERM and SIGHUP stop the browser at once and remove what was half made.
for (const [sig, code] of [['SIGINT', 130], ['SIGTERM', 143], ['SIGHUP', 129]])
  process.on(sig, async () => {
    stopping = true;
    fs.rmSync(stage, {recursive: true, force: true});
    await chromium?.close().catch(() => {});
    process.exit(code);
  });

async function done(e) {
  // e: {frames, exit (null while running), opens: [{freq, format, channels, streams}], out, err}
  frameCount = e.frames;
  await chromium?.close().catch(() => {});
  server.close();
  if (e.exit !== null && !o.untilExit) {
    failure = `the show exited early, with status ${e.exit}, at frame ${e.frames} of ${o.total}`;
    return finish(false, e.frames, e.exit, e.opens.length, e.out, e.err);
  }
  if (e.exit === null && o.untilExit) {
    failure = `the show did not end within the length (${o.total} frames)`;
    return finish(false, e.frames, 'running', e.opens.length, e.out, e.err);
  }
  if (e.frames < 1 && !(o.untilExit && e.exit !== null)) {
    failure = 'the show never presented a picture';
    return finish(false, 0, e.exit ?? 'running', e.opens.length, e.out, e.err);
  }
  const endTick = BigInt(e.frames) * 1000n * o.den;
  for (const op of opens) for (const s of op.streams) {
    s.start = BigInt(s.start);
    s.stop = s.stop === null ? null : BigInt(s.stop);
  }
  if (!o.track) opens.forEach((op, k) => fs.writeFileSync(path.join(stage, `sound-${k}.wav`), openWav(op)));
  // a show that opens no sound has no track in a folder; a .wav output of it is silence
  if (opens.length || o.track) fs.writeFileSync(path.join(stage, 'sound.wav'), trackWav(opens, endTick, o.num));
  finish(true, e.frames, e.exit ?? 'running', opens.length, e.out, e.err);
}

server.listen(0, '127.0.0.1', async () => {
  const port = server.address().port;
  chromium = await browser();
  const page = await chromium.newPage();
  page.on('pageerror', (err) => {
    if (exitUnwind(err)) return;
    failure = `the show crashed: ${err.message}`;
    chromium.close().catch(() => {});
    finish(false, frameCount, 'running', opens.length, '', '');
  });
  await page.goto(`http://127.0.0.1:${port}/__capture.html`);
  // a show that goes --timeout seconds without a present or a delay is stopped as hung
  setInterval(() => {
    if (Date.now() - alive < o.timeout * 1000) return;
    failure = reached < 0 ? `never presented a picture in ${o.timeout} s of real time: stopped`
      : `presented no new picture for ${o.timeout} s of real time after frame ${reached}: stopped`;
    chromium.close().catch(() => {});
    finish(false, frameCount, 'running', opens.length, '', '');
  }, 250).unref();
  setInterval(() => progress(null), 1000).unref();
});

// Once a second on standard error, and with the frames recorded at the end: frames done of
// the total, and speed against real time.
function progress(recorded) {
  const last = recorded !== null;
  const took = (Date.now() - t0) / 1000, done = last ? recorded : Math.max(reached, 0);
  if (o.quiet || took < 1) return;
  const tty = process.stderr.isTTY, speed = (done * Number(o.den)) / Number(o.num) / took;
  process.stderr.write(`${tty ? '\r' : ''}capture: ${o.show}: frame ${done} of ${o.total}, ${speed.toFixed(1)}x real time${tty && !last ? '' : '\n'}`);
}
