// site: makes the static site from the web build: index.html listing the shows in play
// order with their stills and their lines of README.md's table, and a page per show.
//   node web/site.mjs ROOT BUILD_FOLDER   (writes BUILD_FOLDER/site)
import fs from 'node:fs';
import path from 'node:path';

const [root, build] = process.argv.slice(2);
const site = path.join(build, 'site');
const here = path.dirname(new URL(import.meta.url).pathname);
const [all, built] = fs.readFileSync(path.join(build, 'shows.txt'), 'utf8').split('\n').map((l) => l.split(' ').filter(Boolean));

const esc = (t) => t.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
const cap = (t) => t.charAt(0).toUpperCase() + t.slice(1);

// README's row of a show: | name | W×H, kind: what it draws | sound | ends |
const rows = {};
for (const line of fs.readFileSync(path.join(root, 'README.md'), 'utf8').split('\n')) {
  const m = /^\| ([a-z]+) \| ([^|]*) \| ([^|]*) \| ([^|]*) \|/.exec(line);
  const size = m && /^([0-9]+)×([0-9]+)/.exec(m[2]);
  if (!size) continue;
  const plain = (t) => t.replace(/`/g, '').trim();
  rows[m[1]] = {w: +size[1], h: +size[2], what: cap(plain(m[2].replace(/^[^:]*: /, ''))),
                sound: plain(m[3]), ends: plain(m[4])};
}

fs.rmSync(site, {recursive: true, force: true});
fs.mkdirSync(path.join(site, 'stills'), {recursive: true});
for (const f of ['site.css', 'show.js']) fs.copyFileSync(path.join(here, 'site', f), path.join(site, f));

const page = (title, body, cls) => `<!doctype html>
<html lang="en">
<head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title>${esc(title)}</title><link rel="stylesheet" href="site.css"></head>
<body${cls ? ` class="${cls}"` : ''}>
${body}
</body>
</html>
`;

const items = [];
for (const name of all) {
  const r = rows[name];
  if (!r) throw new Error(`README.md's table of shows has no row for ${name}`);
  const still = path.join(root, 'docs', name + '.png');
  fs.copyFileSync(still, path.join(site, 'stills', name + '.png'));
  const png = fs.readFileSync(still);  // its size, from the PNG's header
  const img = `<img src="stills/${name}.png" alt="${esc(cap(name))}" width="${png.readUInt32BE(16)}" height="${png.readUInt32BE(20)}">`;
  if (!built.includes(name)) {
    items.push(`<li class="show">${img}<h2>${cap(name)} <span class="coming">coming to the browser</span></h2><p>${esc(r.what)}</p></li>`);
    continue;
  }
  for (const ext of ['.js', '.wasm']) fs.copyFileSync(path.join(build, 'shows', name + ext), path.join(site, name + ext));
  items.push(`<li class="show"><a href="${name}.html">${img}</a><h2><a href="${name}.html">${cap(name)}</a></h2><p>${esc(r.what)}</p></li>`);
  fs.writeFileSync(path.join(site, name + '.html'), page(cap(name), `<header><a href="index.html">&larr; All shows</a>
<h1>${cap(name)}</h1><p>${esc(r.what)}</p>
<p class="keys">Ends: ${esc(r.ends)}. Sound: ${esc(r.sound)}.</p></header>
<main><div id="stage"><canvas id="canvas"></canvas><button id="start">Click to start</button></div></main>
<script src="show.js" data-show="${name}" data-w="${r.w}" data-h="${r.h}"></script>`, 'show'));
}
fs.writeFileSync(path.join(site, 'index.html'), page('The shows', `<header><h1>The shows</h1>
<p>Ten small real-time audiovisual shows. Pick one, click its window to start it (and its sound); its own keys end it.</p></header>
<main><ul class="shows">
${items.join('\n')}
</ul></main>`));
