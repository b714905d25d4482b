// web benchmark: each software show's heaviest frame (web/bench/NAME.cpp) natively, built
// as the desktop build is, beside the same frame in headless Chromium's WebAssembly, each
// the best of three runs taken in turns (a busy machine slows some runs of either); then
// each show's page size, gzip -9 of its .html, .js and .wasm.
//   node web/bench/run.mjs ROOT   (after scripts/web.sh build and its web_bench target)
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import {browser, serveFile} from '../browser.mjs';

const root = path.resolve(process.argv[2] ?? '.');
const benches = path.join(root, 'build-web/bench'), site = path.join(root, 'build-web/site');
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'web-bench-'));
const shows = fs.readdirSync(path.join(root, 'web/bench')).filter((f) => f.endsWith('.cpp')).map((f) => f.slice(0, -4));
const order = fs.readFileSync(path.join(root, 'build-web/shows.txt'), 'utf8').split('\n')[0].split(' ');
shows.sort((a, b) => order.indexOf(a) - order.indexOf(b));

function native(show) {
  const dir = path.join(root, show);
  const files = /show_sources\(([^)]*)\)/.exec(fs.readFileSync(path.join(dir, 'CMakeLists.txt'), 'utf8'))[1]
    .split(/\s+/).filter((f) => f && f != 'main.cpp').map((f) => path.join(dir, f));
  const sdl = execFileSync('pkg-config', ['--cflags', '--libs', 'sdl']).toString().trim().split(/\s+/);
  const bin = path.join(scratch, show);
  if (!fs.existsSync(bin))
    execFileSync('g++', ['-O2', '-g', '-DNDEBUG', '-std=c++17', '-ffp-contract=off', '-fno-tree-slp-vectorize',
                         `-I${dir}`, path.join(root, 'web/bench', show + '.cpp'), ...files, ...sdl, '-o', bin]);
  return execFileSync(bin).toString().trim().split(' ');
}

const server = http.createServer((req, res) => {
  const u = new URL(req.url, 'http://x');
  if (u.pathname == '/bench.html') {
    res.setHeader('Content-Type', 'text/html');
    res.end(`<!doctype html><script>var Module = {print: function (t) { console.log('result ' + t); }};</script>
<script src="${u.searchParams.get('show')}_bench.js"></script>`);
  } else if (!serveFile(res, benches, u.pathname)) {
    res.statusCode = 404;
    res.end();
  }
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const chromium = await browser();

async function web(show) {
  const page = await chromium.newPage();
  const line = new Promise((r) => page.on('console', (m) => m.text().startsWith('result ') && r(m.text().slice(7))));
  await page.goto(`http://127.0.0.1:${server.address().port}/bench.html?show=${show}`);
  const result = await line;
  await page.close();
  return result.split(' ');
}

const pad = (t, n) => String(t).padEnd(n);
console.log(pad('show', 9) + pad('frame', 14) + pad('native ms', 11) + pad('wasm ms', 11) + 'wasm/native');
for (const show of shows) {
  let what, n = Infinity, w = Infinity;
  for (let i = 0; i < 3; i++) {
    const a = native(show), b = await web(show);
    what = a[0];
    n = Math.min(n, +a[1]);
    w = Math.min(w, +b[1]);
  }
  console.log(pad(show, 9) + pad(what, 14) + pad((+n).toFixed(3), 11) + pad((+w).toFixed(3), 11) + (w / n).toFixed(2));
}
await chromium.close();
server.close();

console.log('\n' + pad('show', 9) + pad('page bytes', 12) + 'gzip -9');
for (const show of order) {
  const files = ['.html', '.js', '.wasm'].map((e) => path.join(site, show + e));
  if (!fs.existsSync(files[2])) continue;
  const raw = files.reduce((s, f) => s + fs.statSync(f).size, 0);
  const packed = files.reduce((s, f) => s + zlib.gzipSync(fs.readFileSync(f), {level: 9}).length, 0);
  console.log(pad(show, 9) + pad(raw, 12) + packed);
}
fs.rmSync(scratch, {recursive: true, force: true});
