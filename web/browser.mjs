// browser: headless Chromium (Debian's, found on PATH) driven through playwright-core, and
// the static files of the site served to it.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {chromium} from 'playwright-core';

export async function browser(extra = []) {
  let exe;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      exe = execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
      if (exe) break;
    } catch {}
  }
  if (!exe) throw new Error('no chromium on PATH (scripts/web.sh build installs it)');
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'web-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: exe,
    headless: true,
    handleSIGINT: false,  // the caller stops the browser on a signal, and cleans up first
    handleSIGTERM: false,
    handleSIGHUP: false,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--enable-unsafe-swiftshader', ...extra],
  });
  const close = context.close.bind(context);
  context.close = async () => {
    await close();
    fs.rmSync(profile, {recursive: true, force: true});
  };
  return context;
}

const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.css': 'text/css',
               '.png': 'image/png'};

// Answers a request for a file of the folder root; false when there is none.
export function serveFile(res, root, pathname) {
  const file = path.join(root, path.normalize(decodeURIComponent(pathname)).replace(/^(\.\.[/\\])+/, ''));
  if (!fs.existsSync(file) || !fs.statSync(file).isFile()) return false;
  res.setHeader('Content-Type', types[path.extname(file)] ?? 'application/octet-stream');
  res.end(fs.readFileSync(file));
  return true;
}

// The error a show's exit throws to leave its code, which is no fault.
export const exitUnwind = (e) => /^(ExitStatus|Program terminated with exit)/.test(e.message);
