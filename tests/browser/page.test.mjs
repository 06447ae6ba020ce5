// Loads the page in headless Chromium, switches mode and language (a right-to-left
// and a non-Latin locale among them) and presses quit.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, readdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

const binary = process.argv[2];
const work = mkdtempSync(join(tmpdir(), 'lx-browser-'));
let passed = 0;
let failed = 0;

function check(name, ok, detail = '') {
  if (ok) {
    passed++;
  } else {
    failed++;
    console.log(`FAIL ${name}${detail ? ': ' + detail : ''}`);
  }
}

function startServer() {
  return new Promise((resolve, reject) => {
    const child = spawn(binary, ['-no-browser', '-listen', '127.0.0.1:0'], {
      env: { ...process.env, TMPDIR: work, XDG_CONFIG_HOME: join(work, 'config') },
      stdio: ['ignore', 'pipe', 'inherit'],
    });
    let out = '';
    const timer = setTimeout(() => reject(new Error('no address line')), 20000);
    child.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/Local interface: (http:\/\/\S+)\n/);
      if (m) {
        clearTimeout(timer);
        resolve({ child, url: m[1] });
      }
    });
    child.on('error', reject);
  });
}

const { child, url } = await startServer();
const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
try {
  const page = await browser.newPage();
  await page.goto(url);
  check('title', (await page.title()) === 'Lunavex Analyzer 1.0.0', await page.title());
  check('default mode', (await page.locator('button.active').textContent()) === 'One-With-Many');

  await Promise.all([page.waitForNavigation(), page.click('button:has-text("CLASSIC")')]);
  check('mode switch', (await page.locator('button.active').textContent()) === 'CLASSIC');
  check('template label follows mode',
    (await page.locator('a[href="/template"]').textContent()).includes('(CLASSIC)'));

  await Promise.all([page.waitForNavigation(), page.selectOption('select[name=locale]', 'ja')]);
  check('japanese', (await page.getAttribute('html', 'lang')) === 'ja');
  check('japanese label', (await page.locator('a[href="/template"]').textContent())
    .startsWith('データ入力ファイルをダウンロード'));

  await Promise.all([page.waitForNavigation(), page.selectOption('select[name=locale]', 'ar')]);
  check('arabic rtl', (await page.getAttribute('html', 'dir')) === 'rtl');
  const direction = await page.evaluate(() => getComputedStyle(document.body).direction);
  check('arabic computed direction', direction === 'rtl', direction);
  const arLabel = await page.locator('a[href="/template"]').textContent();
  check('arabic label translated', /[\u0600-\u06FF]/.test(arLabel), arLabel);

  await Promise.all([page.waitForNavigation(), page.selectOption('select[name=locale]', 'hi')]);
  check('hindi ltr', (await page.getAttribute('html', 'dir')) === 'ltr');
  const hiHelp = await page.locator('p.help').textContent();
  check('hindi help in Devanagari', /[\u0900-\u097F]/.test(hiHelp), hiHelp.slice(0, 60));

  // Narrow window: the mode grid becomes one column.
  await page.setViewportSize({ width: 500, height: 800 });
  const cols = await page.evaluate(() => getComputedStyle(document.querySelector('.modes')).gridTemplateColumns.split(' ').length);
  check('narrow layout', cols === 1, String(cols));

  await Promise.all([page.waitForNavigation(), page.selectOption('select[name=locale]', 'en')]);
  await Promise.all([page.waitForNavigation(), page.click('footer button')]);
  check('closing page', (await page.textContent('body')).includes('Lunavex Analyzer closed. You may close this tab.'));
  const code = await Promise.race([exited, new Promise((r) => setTimeout(() => r('timeout'), 10000))]);
  check('process exits 0 after quit', code === 0, String(code));
  check('working folder removed', !readdirSync(work).some((n) => n.startsWith('lunavex-analyzer-')));
} catch (e) {
  failed++;
  console.log(`FAIL exception: ${e.stack || e}`);
} finally {
  await browser.close();
  child.kill('SIGKILL');
  rmSync(work, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
