// The page: an input to type, paste or open, one button to join it, and what
// natjoin wrote: the output file, the message and exit status of a run it
// refused, and its warnings, each linked to the line it names. natjoin
// itself runs in a Web Worker (worker.js), the same code as the tool.
'use strict';

const kMostEditable = 2 << 20; // bytes: a larger text is joined, not edited here
const kUntitled = 'input.txt';

const $ = (id) => document.getElementById(id);
const encoder = new TextEncoder();
const view = createOutputView($('output'));
const inputView = createInputView($('input'), document.querySelector('.gutter'), document.querySelector('.band'));

// The tool's messages in the page's language, the tool's own beside them.
const kRefusals = {
  'Hianyzo parameter vagy nulla hosszu blokk': 'natjoin was not given an input and an output file',
  'A megadott fajlt nem talalom!': 'The file could not be opened',
  'A bemeneti es a kimeneti fajl ugyanaz!': 'The input and the output are the same file',
  'A bemeneti fajlt nem tudom olvasni!': 'The input could not be read',
  'A kimeneti fajlba nem tudok irni!': 'The output could not be written',
  'A bemeneti fajl tul nagy!': 'The input is too large to join',
  'Az eredmeny tul nagy!': 'The result is too large to write',
};

// What will be joined: the text area's text, or bytes held in its place (a
// file too large to edit here, or an opened file's own bytes as long as
// the text area holds them unedited). `version` counts the changes, so
// that an output can tell whether it is of the input as it is now.
const source = { name: kUntitled, bytes: null, edited: false, version: 0 };
let lastRun = null; // what the worker sent for the last run, with its input's version
let worker = null;
let started = 0;
let startedWith = null; // the name and version of the input being joined

function startWorker() {
  const url = URL.createObjectURL(new Blob([kWorkerSource], { type: 'text/javascript' }));
  worker = new Worker(url);
  URL.revokeObjectURL(url);
  worker.onmessage = ({ data }) => {
    if (data.kind === 'progress') return showStatus(data.text.replace(/^natjoin: /, ''));
    finishRun(data);
  };
  // The worker's code did not load or run (no WebAssembly, no memory).
  worker.onerror = (event) => {
    event.preventDefault();
    if (started) finishRun({ kind: 'failed', reason: event.message || 'the worker failed' });
  };
}

function showName() {
  $('input-name').textContent = source.name;
  const held = source.bytes && $('input').value === '';
  $('input-note').textContent = held
    ? `${(source.bytes.length / 1e6).toFixed(1)} MB, joined as it is`
    : source.edited
      ? 'edited'
      : '';
}

// Marks the output as one of an earlier input when the input has changed
// since its run; Save then says so.
function showStale() {
  const stale = lastRun !== null && lastRun.version !== source.version;
  $('stale').hidden = !stale;
  $('output-pane').classList.toggle('stale', stale);
  $('save').firstChild.textContent = stale ? 'Save earlier' : 'Save';
  inputView.mark(stale || !lastRun ? [] : [...lastRun.marks.keys()]);
}

function changed() {
  source.version++;
  inputView.changed();
  showName();
  showStale();
}

// Puts a new input in place: `text` in the text area, or, when it is null,
// `bytes` held and the text area left empty for a text to replace them.
function setInput(name, text, bytes) {
  const input = $('input');
  source.name = name;
  source.bytes = bytes;
  source.edited = false;
  input.value = text === null ? '' : text;
  input.placeholder =
    text === null
      ? `${name} is too large to edit here;\nit is joined as it is.\n\nType or paste here to replace it.`
      : input.dataset.placeholder;
  changed();
}

async function openFile(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  // A byte-order mark stays in the text, so that an edited file keeps it.
  const decoder = new TextDecoder('utf-8', { ignoreBOM: true });
  const text = bytes.length <= kMostEditable ? decoder.decode(bytes) : null;
  setInput(file.name, text, bytes);
}

// A paste that would make the text larger than can be edited here is held
// as bytes, as an opened file of that size is; a name stays only while
// some of its text does.
function pasted(event) {
  const input = $('input');
  const text = event.clipboardData.getData('text/plain');
  if (text.length + input.value.length < kMostEditable / 3) return;
  const { selectionStart: from, selectionEnd: to, value } = input;
  const bytes = encoder.encode(value.slice(0, from) + text + value.slice(to));
  if (bytes.length <= kMostEditable) return;
  event.preventDefault();
  setInput(from === 0 && to === value.length ? kUntitled : source.name, null, bytes);
}

// Whether the edit about to happen replaces the whole text (or the held
// bytes): the name then no longer says what is in the text area.
function replacesAll() {
  const input = $('input');
  if (source.bytes && input.value === '') return true;
  return input.value !== '' && input.selectionStart === 0 && input.selectionEnd === input.value.length;
}

function edited(wholeReplaced) {
  source.bytes = null;
  source.edited = true;
  if (wholeReplaced || $('input').value === '') {
    source.name = kUntitled;
    source.edited = false;
  }
  changed();
}

function showStatus(text, refused = false) {
  $('status').textContent = text;
  $('status').classList.toggle('refused', refused);
}

// Starts a run, or stops the one going.
function join() {
  if (started) return stopRun();
  const bytes = source.bytes || encoder.encode($('input').value);
  started = performance.now();
  startedWith = { name: source.name, version: source.version };
  $('join').textContent = 'Stop';
  showStatus('Joining…');
  worker.postMessage({ name: source.name, bytes: bytes.slice() });
}

function stopRun() {
  worker.terminate();
  startWorker();
  started = 0;
  $('join').textContent = 'Join';
  showStatus('Stopped.');
}

function decode(bytes) {
  return new TextDecoder().decode(bytes);
}

// The findings on standard error: one per line, the line of the input it
// names when it names one.
function findingsOf(stderr, name) {
  const prefix = `natjoin: ${name}:`;
  return decode(stderr)
    .split('\n')
    .filter((line) => line !== '')
    .map((line) => {
      if (!line.startsWith(prefix)) return { text: line.replace(/^natjoin: /, ''), detail: true };
      const rest = line.slice(prefix.length);
      const at = /^(\d+): /.exec(rest);
      return at ? { line: Number(at[1]), text: rest.slice(at[0].length) } : { text: rest.trim() };
    });
}

function listFindings(findings) {
  const items = findings.map((finding) => {
    const item = document.createElement('li');
    if (finding.detail) item.className = 'detail';
    if (finding.line) {
      item.dataset.line = finding.line;
      const at = document.createElement('button');
      at.type = 'button';
      at.className = 'at';
      at.textContent = `line ${finding.line}`;
      item.append(at, ' ');
    }
    item.append(finding.text);
    return item;
  });
  $('findings').replaceChildren(...items);
  $('findings-box').hidden = items.length === 0;
  $('mistakes-link').hidden = !findings.some((f) => f.line);
}

function marksOf(findings) {
  const marks = new Map();
  for (const { line, text } of findings.filter((f) => f.line))
    marks.set(line, [...(marks.get(line) || []), text]);
  return marks;
}

// A run the tool refused: what happened in the page's language, then the
// tool's own message and exit status.
function showRefusal(run) {
  const message = decode(run.stdout);
  const headline = document.createElement('strong');
  headline.className = 'headline';
  headline.textContent = `${kRefusals[message] || 'natjoin refused this input'}${run.output ? '' : ': no output file was written'}.`;
  const said = document.createElement('span');
  said.className = 'said';
  const quoted = document.createElement('q');
  quoted.lang = 'hu';
  quoted.textContent = message;
  said.append('natjoin says ', quoted, ` · exit status ${run.status}`);
  $('status').replaceChildren(headline, ' ', said);
  $('status').classList.add('refused');
}

function showSuccess(run, seconds) {
  // The output: the input copy, the result header, the rows, an empty line.
  const rows = run.lines.length - run.inputLines - 2;
  showStatus(`Exit status 0 · ${rows} result row${rows === 1 ? '' : 's'} · ${seconds.toFixed(2)} s`);
}

function finishRun(run) {
  const seconds = (performance.now() - started) / 1000;
  started = 0;
  $('join').textContent = 'Join';
  if (run.kind === 'failed') return showStatus(`natjoin stopped: ${run.reason}`, true);
  const findings = findingsOf(run.stderr, startedWith.name);
  lastRun = { ...run, version: startedWith.version, marks: marksOf(findings) };
  listFindings(findings);
  if (run.status === 0 && run.output) showSuccess(run, seconds);
  else showRefusal(run);
  const output = run.output || new Uint8Array(0);
  const hasResult = run.output && run.lines.length > run.inputLines;
  view.show(output, run.lines, lastRun.marks, hasResult ? run.inputLines + 1 : Infinity);
  $('output-name').textContent = run.output ? run.outName : '(not written)';
  $('save').disabled = !run.output;
  $('to-result').disabled = !hasResult;
  showStale();
}

// Shows line `n` in the output and in the input.
function goToLine(n) {
  view.goTo(n);
  inputView.show(n);
}

function save() {
  const url = URL.createObjectURL(new Blob([lastRun.output], { type: 'text/plain' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = lastRun.outName;
  link.click();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

function openHelp(section) {
  $('help').showModal();
  const target = section && document.getElementById(section);
  if (target) target.scrollIntoView();
}

$('input').dataset.placeholder = $('input').placeholder;
$('open-button').addEventListener('click', () => $('open').click());
$('open').addEventListener('change', (event) => {
  if (event.target.files.length > 0) openFile(event.target.files[0]);
  event.target.value = '';
});
$('example').addEventListener('click', () => setInput('school.txt', kExample, null));
$('input').addEventListener('paste', pasted);
let wholeReplaced = false;
$('input').addEventListener('beforeinput', () => {
  wholeReplaced = replacesAll();
});
$('input').addEventListener('input', () => edited(wholeReplaced));
$('join').addEventListener('click', join);
$('save').addEventListener('click', save);
$('to-result').addEventListener('click', () => view.goTo(lastRun.inputLines + 1));
$('findings').addEventListener('click', (event) => {
  const item = event.target.closest('li[data-line]');
  if (item) goToLine(Number(item.dataset.line));
});
$('help-button').addEventListener('click', () => openHelp(null));
$('help-close').addEventListener('click', () => $('help').close());
$('mistakes-link').addEventListener('click', (event) => {
  event.preventDefault();
  openHelp('common-mistakes-and-what-natjoin-says');
});
// A file dropped anywhere on the page is opened.
document.addEventListener('dragover', (event) => event.preventDefault());
document.addEventListener('drop', (event) => {
  event.preventDefault();
  if (event.dataTransfer.files.length > 0) openFile(event.dataTransfer.files[0]);
});
document.addEventListener('keydown', (event) => {
  if ((event.ctrlKey || event.metaKey) && event.key === 'Enter') {
    event.preventDefault();
    join();
  }
});
startWorker();
changed();
