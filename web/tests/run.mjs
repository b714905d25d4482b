// web tests: the web build against the desktop one. The layer's generator, fill and blend
// beside glibc and the desktop SDL library (native); each row of the capture table
// captured by build/capture and by the web build with the same options and compared file
// for file; and the site in a real browser. One line per case, then "N passed, N failed".
//   node web/tests/run.mjs ROOT   (after scripts/build.sh and scripts/web.sh build)
import {execFile, execFileSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import {promisify} from 'node:util';
import {browser, exitUnwind, serveFile} from '../browser.mjs';
import {readPng} from './png.mjs';

const root = path.resolve(process.argv[2] ?? '.');
const site = path.join(root, 'build-web/site');
const run = promisify(execFile);
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'web-tests-'));
let passed = 0, failed = 0;

function check(ok, what, detail) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${ok || !detail ? '' : ': ' + detail}`);
  ok ? passed++ : failed++;
}

// The layer's generator, fills and blends compiled natively beside the real libraries.
async function native() {
  const web = path.join(root, 'web'), bin = path.join(scratch, 'native');
  const sdl = execFileSync('pkg-config', ['--cflags', '--libs', 'sdl']).toString().trim().split(/\s+/);
  const renamed = ['random_data', 'random_r', 'srandom_r', 'initstate_r', 'rand', 'srand'].map((n) => `-D${n}=web_${n}`);
  await run('gcc', ['-O2', '-c', `-I${web}/include`, ...renamed, `${web}/rand.c`, '-o', bin + '-rand.o']);
  await run('gcc', ['-O2', '-c', `${web}/pixels.c`, '-o', bin + '-pixels.o']);
  await run('g++', ['-O2', '-std=c++17', `-I${web}/include`, `-I${web}`, `${web}/tests/native.cpp`,
                    bin + '-rand.o', bin + '-pixels.o', ...sdl, '-o', bin]);
  let out;
  try {
    out = (await run(bin)).stdout;
  } catch (e) {
    out = e.stdout ?? '';
  }
  for (const line of out.split('\n')) {
    const m = /^(ok  |FAIL) (.*)$/.exec(line);
    if (m) check(m[1] == 'ok  ', 'native: ' + m[2]);
  }
  if (!/passed, [0-9]+ failed\n$/.test(out)) check(false, 'native: the native checks ran to their end');
}

// Rows of the capture table. Each compares every file of the desktop capture with the web
// one: pictures pixel for pixel, sound and run.txt byte for byte. A row with a tolerance
// compares its pictures by their mean difference per channel (in 1/255) and the share of
// pixels off by more than 32 instead.
const rows = [
  // a key ends the first title word at frame 30; the court, the road and the maze
  {show: 'pellam', fps: '60', frames: '0,29-31,119,120,700-702,1500,2100', keys: 'space@f30'},
  // the texture's fills and blits, the 30 ms pacing, and the tune byte for byte
  {show: 'quintar', fps: '60', frames: '0,1,100,999-1001,1700', keys: ''},
  // the 10 ms pacing on a 50 Hz display, past the first three scenes' switches, on a tick
  // clock that wraps past 2^32 a second in
  {show: 'ambrell', fps: '50', frames: '0,149-151,300,600,1200', keys: '', args: ['--start-ticks', '4294966000']},
  // the loading bar, the fades' alpha blend and the wave at 59.94 Hz; the ignored motions
  {show: 'hallek', fps: '60000/1001', frames: '0,10,50,60,90,120,150,600', keys: 'motion*20@f5'},
  // a key ends the show: the recording stops where it exits
  {show: 'hallek', fps: '60', frames: '0,299', keys: 'x@f300', args: ['--seconds', '10', '--until-exit']},
  // ... while the frames before the exit are still being handed over: they all count
  {show: 'hallek', fps: '60', frames: '250-299', keys: 'x@f300', args: ['--seconds', '10', '--until-exit']},
  // The OpenGL shows on the GL layer: a browser's rasteriser is not Mesa's, so their pictures
  // are held to a mean difference of 1/255 and at most 1 % of pixels off by more than 32.
  // The lit sphere chains with their display lists, specular and culling
  {show: 'orrimar', fps: '60', frames: '0,30,120,300', keys: '', tolerance: {mean: 1.0, over32: 0.01}},
  // the valley's quad strips and the craft's list of mirrored triangles
  {show: 'drevan', fps: '60', frames: '0,30,120,300', keys: '', tolerance: {mean: 1.0, over32: 0.01}},
  // the cube lists holding their own depth state, the blended figures' quad strips
  {show: 'lunvik', fps: '60', frames: '0,30,120,300', keys: '', tolerance: {mean: 1.0, over32: 0.01}},
  // flat-shaded prisms lit through a normal kept across glBegin, the additive sheet
  {show: 'sornel', fps: '60', frames: '0,30,120,300', keys: '', tolerance: {mean: 1.0, over32: 0.01}},
  // The glows blow a small snapshot of the frame (32 and 128 pixels) up over the window, where
  // a pixel covered unlike on the desktop would become a soft blob: the cubes' glow and zoom
  // streaks ...
  {show: 'vistel', fps: '60', frames: '0,30,120,300', keys: '', tolerance: {mean: 1.0, over32: 0.01}},
  // ... and the tube's glow of the wire object with its 5-pixel edges, through its phases
  {show: 'tolvane', fps: '60', frames: '0,30,120,300', keys: 'escape@f90,escape@f240', tolerance: {mean: 1.0, over32: 0.01}},
];

function comparePictures(a, b, tolerance) {
  const x = readPng(a), y = readPng(b);
  if (x.w != y.w || x.h != y.h) return `size ${y.w}x${y.h}, not ${x.w}x${x.h}`;
  let off = 0, over = 0, sum = 0;
  for (let i = 0; i < x.rgb.length; i += 3) {
    let m = 0;
    for (let c = 0; c < 3; c++) {
      const d = Math.abs(x.rgb[i + c] - y.rgb[i + c]);
      sum += d;
      m = Math.max(m, d);
    }
    if (m) off++;
    if (m > 32) over++;
  }
  const n = x.w * x.h;
  if (!tolerance) return off ? `${off} pixels differ` : null;
  const mean = sum / (3 * n);
  return mean > tolerance.mean || over / n > tolerance.over32
    ? `mean difference ${mean.toFixed(3)}/255, ${((100 * over) / n).toFixed(2)} % of pixels off by more than 32` : null;
}

async function captureRow(r) {
  const name = `${r.show} at ${r.fps} fps, frames ${r.frames}${r.keys ? ', keys ' + r.keys : ''}${r.args ? ' ' + r.args.join(' ') : ''}`;
  const id = `${r.show}-${rows.indexOf(r)}`, desk = path.join(scratch, id + '-desktop'), web = path.join(scratch, id + '-web');
  const opts = ['--fps', r.fps, '--frames', r.frames, ...(r.keys ? ['--keys', r.keys] : []), ...(r.args ?? [])];
  const env = {...process.env, SDL_VIDEODRIVER: 'offscreen', SDL_AUDIODRIVER: 'dummy'};
  const results = await Promise.allSettled([
    run(path.join(root, 'build/capture'), [r.show, ...opts, '--out', desk, '--quiet'], {env}),
    run('node', [path.join(root, 'web/capture.mjs'), site, r.show, ...opts, '--out', web, '--quiet']),
  ]);
  const why = results.map((x) => (x.status == 'rejected' ? (x.reason.stderr || x.reason.message).trim() : null));
  if (why[0] || why[1]) return check(false, name, why[0] ? 'desktop capture: ' + why[0] : 'web capture: ' + why[1]);
  const a = fs.readdirSync(desk).sort(), b = fs.readdirSync(web).sort();
  if (a.join() != b.join()) return check(false, name, `files ${b.join(' ')}, not ${a.join(' ')}`);
  const bad = [];
  for (const f of a) {
    const d = f.endsWith('.png') ? comparePictures(path.join(desk, f), path.join(web, f), r.tolerance)
      : fs.readFileSync(path.join(desk, f)).equals(fs.readFileSync(path.join(web, f))) ? null : 'bytes differ';
    if (d) bad.push(`${f}: ${d}`);
  }
  check(!bad.length, `${name}: ${a.length} files as the desktop's`, bad.slice(0, 4).join('; '));
}

// The list shows the ten shows in play order, a click starts a software show whose canvas
// is then not blank and whose sound plays, and a key ends it back at the list.
async function siteCheck() {
  const [all, built] = fs.readFileSync(path.join(root, 'build-web/shows.txt'), 'utf8').split('\n').map((l) => l.split(' ').filter(Boolean));
  const server = http.createServer((req, res) => {
    if (!serveFile(res, site, new URL(req.url, 'http://x').pathname)) {
      res.statusCode = 404;
      res.end();
    }
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const base = `http://127.0.0.1:${server.address().port}/`;
  const chromium = await browser();
  try {
    const page = await chromium.newPage();
    const errors = [];
    page.on('pageerror', (e) => exitUnwind(e) || errors.push(e.message));
    // count the blocks of sound the page hands to the browser's audio worklet that are not silent
    await page.addInitScript(() => {
      window.sounding = 0;
      const post = MessagePort.prototype.postMessage;
      MessagePort.prototype.postMessage = function (m, ...rest) {
        if (Array.isArray(m) && m[0] instanceof Float32Array && m.some((p) => p.some((v) => v != 0))) window.sounding++;
        return post.call(this, m, ...rest);
      };
    });
    await page.goto(base + 'index.html');
    const listed = await page.$$eval('li.show h2', (hs) => hs.map((h) => h.firstChild.textContent.trim().toLowerCase()));
    check(listed.join() == all.join() && all.length == 10, 'site: the list shows the ten shows in play order', listed.join(' '));
    const stills = await page.$$eval('li.show img', (is) => is.filter((i) => i.complete && i.naturalWidth > 0).length);
    check(stills == 10, 'site: every show has its still', `${stills} stills load`);
    const coming = await page.$$eval('li.show', (ls) => ls.filter((l) => l.querySelector('.coming')).length);
    check(coming == all.length - built.length, 'site: the shows not built for the web are listed as coming', `${coming} coming`);

    await page.click('a[href="quintar.html"] >> nth=1');
    await page.waitForURL(base + 'quintar.html');
    await page.click('#start');
    await page.waitForTimeout(1500);
    const lit = await page.evaluate(() => {
      const c = document.getElementById('canvas'), d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let n = 0;
      for (let i = 0; i < d.length; i += 4) if (d[i] | d[i + 1] | d[i + 2]) n++;
      return n;
    });
    check(lit > 1000, 'site: a click starts quintar and its canvas is not blank', `${lit} pixels lit`);
    const sounding = await page.evaluate(() => window.sounding);
    check(sounding > 3, "site: quintar's tune plays once it is started", `${sounding} blocks with sound (three are queued before it plays)`);
    await page.keyboard.press('Space');
    let back = true;
    await page.waitForURL(base + 'index.html', {timeout: 5000}).catch(() => (back = false));
    check(back && !errors.length, 'site: a key ends quintar back at the list', errors.join('; ') || page.url());
  } finally {
    await chromium.close();
    server.close();
  }
}

// A show that steps once a frame presents 60 pictures a second, on the browser's usual
// 60 Hz animation frames and on animation frames as fast as the browser can go (a screen of
// a higher rate): it neither runs fast nor slow.
async function pacing() {
  const server = http.createServer((req, res) => {
    if (!serveFile(res, site, new URL(req.url, 'http://x').pathname)) {
      res.statusCode = 404;
      res.end();
    }
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  for (const [screen, flags] of [['60 Hz', []], ['unlimited', ['--disable-frame-rate-limit', '--disable-gpu-vsync']]]) {
    const chromium = await browser(flags);
    try {
      const page = await chromium.newPage();
      await page.addInitScript(() => {
        window.presents = [];
        const put = CanvasRenderingContext2D.prototype.putImageData;
        CanvasRenderingContext2D.prototype.putImageData = function (...a) {
          window.presents.push(performance.now());
          return put.apply(this, a);
        };
      });
      await page.goto(`http://127.0.0.1:${server.address().port}/hallek.html`);
      await page.click('#start');
      await page.waitForTimeout(3000);
      // the rate over the last two seconds, the start-up left out
      const rate = await page.evaluate(() => {
        const p = window.presents, end = p[p.length - 1], from = p.findIndex((t) => t >= end - 2000);
        return ((p.length - 1 - from) * 1000) / (end - p[from]);
      });
      check(Math.abs(rate - 60) < 2, `pacing: hallek presents 60 pictures a second on ${screen} animation frames`,
            `${rate.toFixed(2)} a second`);
    } finally {
      await chromium.close();
    }
  }
  server.close();
}

try {
  await native();
  await pacing();
  for (let i = 0; i < rows.length; i += 2) await Promise.all(rows.slice(i, i + 2).map(captureRow));
  await siteCheck();
} catch (e) {
  check(false, 'the web tests ran to their end', e.stack);
}
fs.rmSync(scratch, {recursive: true, force: true});
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
