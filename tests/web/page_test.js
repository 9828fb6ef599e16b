// Drives the browser page, opened from disk, in Debian's headless Chromium:
//   - every control is reached with the Tab key and shows where the focus
//     is, and the keys alone open a file, join it and show a warning's line;
//   - axe-core finds no accessibility violation, in every state checked;
//   - the example joined shows the output file byte for byte as expected,
//     and Save saves it;
//   - a pasted file with a slip shows its warning at its line, and a click
//     on the warning shows that line in the input and in the output;
//   - the input's name follows what is in the text area, and an output of an
//     earlier input is marked as such, in its Save button too;
//   - a paste over 2 MB is held as an opened file that size is;
//   - a run the tool refuses is headed in English, its message and exit
//     status beside;
//   - long lines keep their numbers in view and their shading;
//   - at 390 px the controls fit on one line and the numbers stay narrow;
//   - the help panel holds the format's description and common mistakes;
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
const { writeChain } = require('./chain.js');
const h = require('./page_helpers.js');

const [pageDir, projectDir] = process.argv.slice(2);
const example = fs.readFileSync(path.join(projectDir, 'examples/school.txt'), 'utf8');
const expected = fs.readFileSync(path.join(projectDir, 'tests/cases/school_example/expected.txt'));

// The example with a block that the join line does not name: one warning,
// at line 19, and the same result.
const kSlip = '\nteachers(teacher char(20))\nKarola\n';
const kSlipWarning = "warning: block 'teachers' is skipped: 'teachers' is not in the join line";

// The controls the Tab key must reach once a run with a warning is shown.
const kControls = [
  'help-button',
  'open-button',
  'example',
  'join',
  'save',
  'input',
  'to-result',
  'finding',
  'mistakes-link',
  'output',
];

// Presses Tab until the focus leaves the page or comes round; returns each stop's name
// and whether it showed a focus ring.
async function tabStops(page) {
  // Tabbing starts from a scratch element at the top of the page.
  await page.evaluate(() => {
    const start = document.createElement('span');
    start.tabIndex = -1;
    document.body.prepend(start);
    start.focus();
    start.remove();
  });
  const stops = [];
  for (let i = 0; i < 30; i++) {
    await page.keyboard.press('Tab');
    const stop = await page.evaluate(() => {
      const e = document.activeElement;
      const style = getComputedStyle(e);
      const name = e.id || (e.closest('#findings') ? 'finding' : e.tagName);
      return { name, ring: style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2 };
    });
    // After the last control the focus leaves the page, then comes round.
    if (stop.name === 'BODY' || (stops.length > 0 && stop.name === stops[0].name)) break;
    stops.push(stop);
  }
  return stops;
}

async function keyboardAlone(page, work) {
  const file = path.join(work, 'shop.txt');
  fs.writeFileSync(file, example + kSlip);
  await page.focus('#open-button');
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.keyboard.press('Enter')]);
  await chooser.accept([file]);
  await page.waitForFunction(() => document.querySelector('#input-name').textContent === 'shop.txt');
  assert.match(await h.join(page, { byKeys: true }), /^Exit status 0 · 4 result rows/);
  const stops = await tabStops(page);
  assert.deepEqual(
    kControls.filter((c) => !stops.some((s) => s.name === c)),
    [],
    `not reached by Tab: ${JSON.stringify(stops)}`,
  );
  assert.deepEqual(stops.filter((s) => !s.ring), [], 'focus shown without a ring');
  await page.focus('#findings button');
  await page.keyboard.press('Enter');
  assert.deepEqual(await h.lineShown(page, 19), { input: true, inputFromStart: true, output: true });
  await page.focus('#help-button');
  await page.keyboard.press('Enter');
  assert.equal(await page.$eval('#help', (d) => d.open && d.contains(document.activeElement)), true);
  await h.assertNoAxeViolation(page, 'the help panel open');
  await page.keyboard.press('Escape');
  const closed = await page.evaluate(() => [document.querySelector('#help').open, document.activeElement.id]);
  assert.deepEqual(closed, [false, 'help-button']);
  await h.assertNoAxeViolation(page, 'a run with a warning shown');
}

async function exampleIsJoinedAsExpected(page) {
  await page.click('#example');
  assert.match(await h.join(page), /^Exit status 0 · 4 result rows/);
  const lines = expected.toString('utf8').split('\n').slice(0, -1);
  const rows = await h.shownRows(page);
  assert.deepEqual(
    rows.map(([, text]) => text),
    lines,
  );
  assert.equal(await page.$eval('#output .result-head', (r) => r.dataset.line), String(lines.length - 5));
}

async function savedOutputIsTheFile(page, downloads) {
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await page.click('#save');
  const saved = path.join(downloads, 'school-result.txt');
  for (let i = 0; i < 100 && !fs.existsSync(saved); i++) await new Promise((r) => setTimeout(r, 100));
  assert.ok(fs.readFileSync(saved).equals(expected), 'the saved output differs from expected.txt');
}

async function slipIsShownAtItsLine(page, screenshot) {
  await h.pasteOverInput(page, example + kSlip);
  await h.join(page, { byKeys: true });
  const findings = await page.$$eval('#findings li', (items) => items.map((i) => [i.dataset.line, i.textContent]));
  assert.deepEqual(findings, [['19', `line 19 ${kSlipWarning}`]]);
  await page.$eval('#input', (input) => {
    input.scrollLeft = 200;
  });
  await page.click('#findings li');
  assert.deepEqual(await h.lineShown(page, 19), { input: true, inputFromStart: true, output: true });
  assert.equal(await page.$eval('#output .row.current', (r) => r.className), 'row marked current');
  await page.screenshot({ path: screenshot });
}

async function clearInput(page) {
  await page.focus('#input');
  await h.withControl(page, 'KeyA', 'selectAll');
  await page.keyboard.press('Backspace');
}

// Each step, then the input's name, the note beside it, and whether the
// output is marked as one of an earlier input.
async function nameAndStalenessFollowTheInput(page, work) {
  const file = path.join(work, 'orders.txt');
  // With the byte-order mark Windows editors write, which an edit keeps.
  fs.writeFileSync(file, '\ufeffjoin(R)\n\nR(a int)\n1\n');
  const steps = [
    ['the example joined', () => page.click('#example').then(() => h.join(page)), 'school.txt', '', false],
    ['a key typed at its end', () => page.type('#input', 'x'), 'school.txt', 'edited', true],
    ['joined again', () => h.join(page), 'school.txt', 'edited', false],
    ['all of it pasted over', () => h.pasteOverInput(page, 'join(A)\n'), 'input.txt', '', true],
    ['a file opened', () => page.$('#open').then((o) => o.uploadFile(file)), 'orders.txt', '', true],
    ['all of it deleted', () => clearInput(page), 'input.txt', '', true],
  ];
  for (const [step, act, name, note, stale] of steps) {
    await act();
    await page.waitForFunction((n) => document.querySelector('#input-name').textContent === n, { timeout: 2000 }, name);
    const shown = await page.evaluate(() => ({
      note: document.querySelector('#input-note').textContent,
      stale: !document.querySelector('#stale').hidden,
      save: document.querySelector('#save').textContent.trim(),
    }));
    assert.deepEqual(
      shown,
      { note, stale, save: stale ? 'Save earlier output' : 'Save output' },
      `after ${step}`,
    );
  }
  await h.assertNoAxeViolation(page, 'an output of an earlier input shown');
  await (await page.$('#open')).uploadFile(file);
  await page.waitForFunction(() => document.querySelector('#input').value.startsWith('\ufeffjoin(R)'));
}

async function largePasteIsHeldAsAFile(page, work) {
  const file = path.join(work, 'paste.txt');
  writeChain(file, 100000);
  const text = fs.readFileSync(file, 'utf8');
  assert.ok(text.length > 2 << 20);
  await h.pasteOverInput(page, text);
  const held = await page.evaluate(() => ({
    value: document.querySelector('#input').value,
    name: document.querySelector('#input-name').textContent,
    note: document.querySelector('#input-note').textContent,
  }));
  const mb = (text.length / 1e6).toFixed(1);
  assert.deepEqual(held, { value: '', name: 'input.txt', note: `${mb} MB, joined as it is` });
  assert.match(await h.join(page), /^Exit status 0 · 100000 result rows/);
  await page.type('#input', 'join(A)');
  assert.equal(await page.$eval('#input-note', (n) => n.textContent), 'edited');
}

async function refusalIsHeadedInEnglish(page) {
  const rows = 65536;
  const many = Array.from({ length: rows }, (_, i) => String(i)).join('\n');
  await h.typeInput(page, `join(R, S)\n\nR(a int)\n${many}\n\nS(b int)\n${many}\n`);
  await h.join(page);
  const shown = await page.evaluate(() => ({
    headline: document.querySelector('#status .headline').textContent,
    said: document.querySelector('#status .said').textContent,
    lang: document.querySelector('#status q').lang,
    saveMatchesOutput:
      document.querySelector('#save').disabled ===
      (document.querySelector('#output-name').textContent === '(not written)'),
  }));
  // Whether a refused run leaves the input's copy behind is the tool's
  // affair; the headline says which.
  assert.match(shown.headline, /^The result is too large to write(: no output file was written)?\.$/);
  assert.deepEqual(
    { ...shown, headline: undefined },
    { headline: undefined, said: 'natjoin says Az eredmeny tul nagy! · exit status 3', lang: 'hu', saveMatchesOutput: true },
  );
  const details = await page.$$eval('#findings li.detail', (items) => items.map((i) => i.textContent));
  assert.deepEqual(details, ['the result would hold more than 2147483647 rows']);
  assert.equal(await page.$eval('#to-result', (b) => b.disabled), true);
  await h.assertNoAxeViolation(page, 'a refused run');
}

// Scrolled to the far right, each view still shows its numbers, and the
// result's shading reaches the right edge.
async function longLinesKeepTheirNumbers(page) {
  const long = 'x'.repeat(600);
  await h.typeInput(page, `join(R)\n\nR(a char(600))\n${long}\n`);
  await h.join(page);
  const seen = await page.evaluate(() => {
    const output = document.querySelector('#output');
    const input = document.querySelector('#input');
    output.scrollLeft = output.scrollWidth;
    input.scrollLeft = input.scrollWidth;
    const box = output.getBoundingClientRect();
    const at = (x, row) => {
      const r = output.querySelector(`.row[data-line="${row}"]`).getBoundingClientRect();
      return document.elementFromPoint(x, r.top + r.height / 2);
    };
    const gutter = document.querySelector('.gutter').getBoundingClientRect();
    return {
      scrolled: output.scrollLeft > 0 && input.scrollLeft > 0,
      number: at(box.left + 12, 6).closest('.number')?.textContent,
      shading: at(box.right - 24, 6).closest('.row')?.className,
      gutter: document.elementFromPoint(gutter.right - 6, gutter.top + 12)?.textContent,
    };
  });
  assert.deepEqual(seen, { scrolled: true, number: '6', shading: 'row result', gutter: '1' });
}

async function usableOnAPhone(page, screenshot) {
  await page.setViewport({ width: 390, height: 844 });
  await h.typeInput(page, example + kSlip);
  await h.join(page);
  const layout = await page.evaluate(() => {
    const width = (s) => document.querySelector(s).getBoundingClientRect().width;
    const controls = [...document.querySelectorAll('nav button')].map((b) => b.getBoundingClientRect());
    return {
      overflow: document.documentElement.scrollWidth > window.innerWidth,
      oneLine: new Set(controls.map((r) => Math.round(r.top))).size === 1,
      inside: controls.every((r) => r.left >= 0 && r.right <= window.innerWidth),
      gutter: width('.gutter') / width('.editor') < 0.15,
      numbers: width('#output .number') / width('#output') < 0.15,
    };
  });
  assert.deepEqual(layout, { overflow: false, oneLine: true, inside: true, gutter: true, numbers: true });
  await page.click('#findings li');
  assert.deepEqual(await h.lineShown(page, 19), { input: true, inputFromStart: true, output: true });
  await h.assertNoAxeViolation(page, 'at 390 px');
  await page.screenshot({ path: screenshot });
  await page.setViewport({ width: 1280, height: 760 });
}

// The panel opened from the warnings' link shows the common mistakes, with
// every row of the format's table of them.
async function helpHoldsTheFormat(page) {
  const format = fs.readFileSync(path.join(projectDir, 'doc/format.md'), 'utf8');
  const section = format.slice(format.indexOf('## Common mistakes'));
  const slips = section.split('\n').filter((l) => l.startsWith('|')).length - 2;
  await page.click('#mistakes-link');
  const shown = await page.evaluate(() => {
    const table = (e) => (e.tagName === 'TABLE' ? e : table(e.nextElementSibling));
    const dialog = document.querySelector('#help');
    const heading = document.querySelector('#common-mistakes-and-what-natjoin-says');
    const top = heading.getBoundingClientRect().top - dialog.getBoundingClientRect().top;
    return {
      open: dialog.open,
      heading: heading.textContent,
      inSight: top >= 0 && top < dialog.clientHeight,
      slips: table(heading).querySelectorAll('tbody tr').length,
      title: dialog.querySelector('h2').textContent,
    };
  });
  assert.deepEqual(shown, {
    open: true,
    heading: 'Common mistakes and what natjoin says',
    inSight: true,
    slips,
    title: 'The natjoin file format',
  });
  await page.click('#help-close');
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
  while ((await page.$eval('#join', (b) => b.textContent.trim())) !== 'Join') {
    const asked = Date.now();
    await page.$eval('#status', (s) => s.textContent);
    slowest = Math.max(slowest, Date.now() - asked);
    await new Promise((r) => setTimeout(r, 50));
  }
  const seen = await page.evaluate(() => window.statusTexts);
  const status = await page.$eval('#status', (s) => s.textContent);
  assert.match(status, new RegExp(`^Exit status 0 · ${rows} result rows`));
  assert.ok(
    seen.some((s) => /^reading \d+ of 42 MB$/.test(s)),
    `no progress in ${seen}`,
  );
  assert.ok(slowest < 1000, `the page did not answer for ${slowest} ms`);
  const shown = await h.shownRows(page);
  assert.ok(shown.length < 200, `${shown.length} rows in the page`);
  await page.click('#to-result');
  const head = await page.$eval('#output .result-head .text', (t) => t.textContent);
  assert.equal(head, 'result( a int, b int, c int, d int)');
  console.log(`large file: ${status}; slowest answer ${slowest} ms`);
}

async function main() {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'natjoin-page-'));
  const browser = await h.launch(path.join(work, 'profile'));
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 760 });
    const errors = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    await page.goto(`file://${path.resolve(pageDir, 'index.html')}`);
    await h.assertNoAxeViolation(page, 'the page as it opens');
    const shots = path.join(pageDir, '..');
    const checks = [
      ['the keys alone reach and use every control', () => keyboardAlone(page, work)],
      ['the example is joined as expected', () => exampleIsJoinedAsExpected(page)],
      ['the saved output is the output file', () => savedOutputIsTheFile(page, work)],
      ['a slip is shown at its line', () => slipIsShownAtItsLine(page, path.join(shots, 'page.png'))],
      ['the name and staleness follow the input', () => nameAndStalenessFollowTheInput(page, work)],
      ['a paste over 2 MB is held as a file', () => largePasteIsHeldAsAFile(page, work)],
      ['a refused run is headed in English', () => refusalIsHeadedInEnglish(page)],
      ['long lines keep their numbers', () => longLinesKeepTheirNumbers(page)],
      ['the page is usable at 390 px', () => usableOnAPhone(page, path.join(shots, 'page-390.png'))],
      ['the help panel holds the format', () => helpHoldsTheFormat(page)],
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
