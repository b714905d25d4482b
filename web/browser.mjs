// browser: headless Chromium (Debian's, found on PATH) driven through playwright-core.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {chromium} from 'playwright-core';

export async function browser() {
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
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--enable-unsafe-swiftshader'],
  });
  const close = context.close.bind(context);
  context.close = async () => {
    await close();
    fs.rmSync(profile, {recursive: true, force: true});
  };
  return context;
}
