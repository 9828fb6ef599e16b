// What the page's checks share: starting Chromium, driving the page as a
// user would (keys, clipboard, clicks) and asking what it shows.
'use strict';
const assert = require('assert/strict');
const puppeteer = require('puppeteer-core');

const chromium = process.env.CHROMIUM || '/usr/bin/chromium';

// Chromium's sandbox refuses to start as root; anyone else keeps it.
async function launch(profile) {
  const asRoot = process.getuid && process.getuid() === 0;
  return puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: profile,
    args: [
      ...(asRoot ? ['--no-sandbox'] : []),
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
}

// Presses `key` with Control held; `command` is the editing command the key
// stands for, which headless Chromium does not derive from the key itself.
async function withControl(page, key, command) {
  await page.keyboard.down('Control');
  await page.keyboard.press(key, command ? { commands: [command] } : {});
  await page.keyboard.up('Control');
}

// Presses Join (or Ctrl+Enter, `byKeys`) and waits until the run has ended.
async function join(page, { timeout = 60000, byKeys = false } = {}) {
  if (byKeys) await withControl(page, 'Enter');
  else await page.click('#join');
  await page.waitForFunction(() => document.querySelector('#join').textContent.trim() === 'Join', {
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

// Puts `text` in the text area as one edit that the page sees as typed.
async function typeInput(page, text) {
  await page.$eval(
    '#input',
    (input, value) => {
      input.value = value;
      input.dispatchEvent(new Event('input'));
    },
    text,
  );
}

// Puts `text` on the clipboard by copying it from a scratch text area.
async function copyToClipboard(page, text) {
  await page.evaluate((value) => {
    const scratch = document.createElement('textarea');
    scratch.id = 'scratch';
    scratch.value = value;
    document.body.append(scratch);
  }, text);
  await page.focus('#scratch');
  await withControl(page, 'KeyA', 'selectAll');
  await withControl(page, 'KeyC', 'copy');
  await page.$eval('#scratch', (scratch) => scratch.remove());
}

// Selects the whole input and pastes `text` over it, with the keys.
async function pasteOverInput(page, text) {
  await copyToClipboard(page, text);
  await page.focus('#input');
  await withControl(page, 'KeyA', 'selectAll');
  await withControl(page, 'KeyV', 'paste');
}

// Whether line `n` is in sight, and shown, in the input and the output:
// the band and the number beside it in the input, the current row in the
// output, each inside its scrolling box.
function lineShown(page, n) {
  return page.evaluate((line) => {
    const inside = (inner, outer) => {
      const a = inner.getBoundingClientRect();
      const b = outer.getBoundingClientRect();
      return a.height > 0 && a.top >= b.top - 1 && a.bottom <= b.bottom + 1;
    };
    const input = document.querySelector('#input');
    const band = document.querySelector('.band');
    const number = document.querySelector('.gutter .current');
    const row = document.querySelector('#output .row.current');
    return {
      input: !band.hidden && inside(band, input) && number?.textContent === String(line),
      inputFromStart: input.scrollLeft === 0,
      output: row?.dataset.line === String(line) && inside(row, document.querySelector('#output')),
    };
  }, n);
}

// Runs axe-core on the page as it is; fails with each violation's rule and
// the elements it found.
async function assertNoAxeViolation(page, state) {
  if (!(await page.evaluate(() => typeof window.axe === 'object')))
    await page.addScriptTag({ path: require.resolve('axe-core') });
  const { violations } = await page.evaluate(() => window.axe.run(document));
  const found = violations.map((v) => `${v.id} (${v.help}): ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  assert.deepEqual(found, [], `axe-core, ${state}`);
}

module.exports = {
  launch,
  withControl,
  join,
  shownRows,
  typeInput,
  copyToClipboard,
  pasteOverInput,
  lineShown,
  assertNoAxeViolation,
};
