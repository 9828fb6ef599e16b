// Drives the browser page, opened from disk, in Debian's headless Chromium:
//   - the example joined shows the output file byte for byte as expected;
//   - a pasted file with a slip, joined by Ctrl+Enter, shows its warning at
//     its line, and a click on the warning shows that line;
//   - a run the tool refuses shows its message and exit status;
//   - a large generated file is joined without freezing the page, with a
//     progress line, and its output is shown a screenful at a time.
// Takes the README's screenshot on the way, into the build folder beside
// the page (page.png); doc/page.png is a copy of it.
//   node page_test.js PAGE_DIR PROJECT_DIR
'use strict';
const assert = require('assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');
const { writeChain } = require('./chain.js');

const [pageDir, projectDir] = process.argv.slice(2);
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';

// The example with a block that the join line does not name: one warning,
// the same result.
const kSlip = '\nteachers(teacher char(20))\nKarola\n';

async function launch(profile) {
  return puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: profile,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
}

// Presses Join (or Ctrl+Enter, `byKeys`) and waits until the run has ended.
async function join(page, { timeout = 60000, byKeys = false } = {}) {
  if (byKeys) {
    await page.keyboard.down('Control');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Control');
  } else {
    await page.click('#join');
  }
  await page.waitForFunction(() => document.querySelector('#join').textContent === 'Join', {
    timeout,
    polling: 50,
  });
  return page.$eval('#status', (s) => s.textContent);
}

// The rows the output view shows, as [number, text].
function shownRows(page) {
  return page.$$eval('#output .row', (rows) =>
    rows.map((r) => [Number(r.dataset.line), r.querySelector('.text').textContent]),
  );
}

async function typeInput(page, text) {
  await page.$eval('#input', (input, value) => {
    input.value = value;
    input.dispatchEvent(new Event('input'));
  }, text);
}

async function exampleIsJoinedAsExpected(page) {
  await page.click('#example');
  const status = await join(page);
  assert.match(status, /^Exit status 0 · 4 result rows/);
  const expected = fs.readFileSync(path.join(projectDir, 'tests/cases/school_example/expected.txt'), 'utf8');
  const lines = expected.split('\n').slice(0, -1);
  const rows = await shownRows(page);
  assert.deepEqual(rows.map(([, text]) => text), lines);
  assert.equal(await page.$eval('#output .result-head', (r) => r.dataset.line), String(lines.length - 5));
}

async function savedOutputIsTheFile(page, downloads) {
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await page.click('#save');
  const saved = path.join(downloads, 'school-result.txt');
  for (let i = 0; i < 100 && !fs.existsSync(saved); i++) await new Promise((r) => setTimeout(r, 100));
  const expected = fs.readFileSync(path.join(projectDir, 'tests/cases/school_example/expected.txt'));
  assert.ok(fs.readFileSync(saved).equals(expected), 'the saved output differs from expected.txt');
}

async function slipIsShownAtItsLine(page, screenshot) {
  await typeInput(page, fs.readFileSync(path.join(projectDir, 'examples/school.txt'), 'utf8') + kSlip);
  await page.focus('#input');
  await join(page, { byKeys: true });
  const findings = await page.$$eval('#findings li', (items) =>
    items.map((i) => [i.dataset.line, i.textContent]),
  );
  assert.deepEqual(findings, [
    ['19', "line 19warning: block 'teachers' is skipped: 'teachers' is not in the join line"],
  ]);
  await page.click('#findings li');
  const current = await page.$eval('#output .row.current', (r) => [r.dataset.line, r.className]);
  assert.deepEqual(current, ['19', 'row marked current']);
  const selected = await page.$eval('#input', (i) => i.value.slice(i.selectionStart, i.selectionEnd));
  assert.equal(selected, 'teachers(teacher char(20))');
  await page.screenshot({ path: screenshot });
}

async function refusalShowsMessageAndStatus(page) {
  const rows = 65536;
  const many = Array.from({ length: rows }, (_, i) => String(i)).join('\n');
  await typeInput(page, `join(R, S)\n\nR(a int)\n${many}\n\nS(b int)\n${many}\n`);
  const status = await join(page);
  assert.equal(status, 'Exit status 3: Az eredmeny tul nagy!');
  const details = await page.$$eval('#findings li.detail', (items) => items.map((i) => i.textContent));
  assert.deepEqual(details, ['the result would hold more than 2147483647 rows']);
  assert.equal(await page.$eval('#to-result', (b) => b.disabled), true);
}

async function largeFileStaysUsable(page, work) {
  const rows = 1000000;
  const file = path.join(work, 'chain3.txt');
  writeChain(file, rows);
  const open = await page.$('#open');
  await open.uploadFile(file);
  await page.waitForFunction(() => document.querySelector('#input-name').textContent === 'chain3.txt');
  // Every text the status line shows, as it changes.
  await page.evaluate(() => {
    const status = document.querySelector('#status');
    window.statusTexts = [];
    new MutationObserver(() => window.statusTexts.push(status.textContent)).observe(status, {
      childList: true,
      characterData: true,
      subtree: true,
    });
  });
  await page.click('#join');
  let slowest = 0;
  while ((await page.$eval('#join', (b) => b.textContent)) !== 'Join') {
    const asked = Date.now();
    await page.$eval('#status', (s) => s.textContent);
    slowest = Math.max(slowest, Date.now() - asked);
    await new Promise((r) => setTimeout(r, 50));
  }
  const seen = await page.evaluate(() => window.statusTexts);
  const status = await page.$eval('#status', (s) => s.textContent);
  assert.match(status, new RegExp(`^Exit status 0 · ${rows} result rows`));
  assert.ok(seen.some((s) => /^reading \d+ of 42 MB$/.test(s)), `no progress in ${seen}`);
  assert.ok(slowest < 1000, `the page did not answer for ${slowest} ms`);
  const shown = await shownRows(page);
  assert.ok(shown.length < 200, `${shown.length} rows in the page`);
  await page.click('#to-result');
  const head = await page.$eval('#output .result-head .text', (t) => t.textContent);
  assert.equal(head, 'result( a int, b int, c int, d int)');
  console.log(`large file: ${status}; slowest answer ${slowest} ms`);
}

async function main() {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'natjoin-page-'));
  const browser = await launch(path.join(work, 'profile'));
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 760 });
    const errors = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    await page.goto(`file://${path.resolve(pageDir, 'index.html')}`);
    const checks = [
      ['the example is joined as expected', () => exampleIsJoinedAsExpected(page)],
      ['the saved output is the output file', () => savedOutputIsTheFile(page, work)],
      ['a slip is shown at its line', () => slipIsShownAtItsLine(page, path.join(pageDir, '..', 'page.png'))],
      ['a refused run shows its message and status', () => refusalShowsMessageAndStatus(page)],
      ['a large file stays usable', () => largeFileStaysUsable(page, work)],
    ];
    for (const [name, check] of checks) {
      await check();
      console.log(`ok: ${name}`);
    }
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
