// The page: an input to type, paste or open, one button to join it, and what
// natjoin wrote: the output file, the message and exit status of a run it
// refused, and its warnings, each linked to the line it names. natjoin
// itself runs in a Web Worker (worker.js), the same code as the tool.
'use strict';

const kMostEditable = 2 << 20; // bytes: larger files are joined, not edited here

const $ = (id) => document.getElementById(id);
const encoder = new TextEncoder();
const view = createOutputView($('output'));
const kPlaceholder = $('input').placeholder;

// What will be joined: the text area's text, or the bytes of an opened
// file as long as the text area holds them unedited.
const source = { name: 'input.txt', bytes: null };
let lastRun = null; // what the worker sent for the last run
let worker = null;
let started = 0;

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

function setInput(name, text, bytes) {
  source.name = name;
  source.bytes = bytes;
  $('input-name').textContent = name;
  const input = $('input');
  input.disabled = text === null;
  input.value = text === null ? '' : text;
  input.placeholder =
    text === null
      ? `${name}: ${(bytes.length / 1e6).toFixed(1)} MB, too large to edit here; it is joined as it is.`
      : kPlaceholder;
}

async function openFile(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  const text = bytes.length <= kMostEditable ? new TextDecoder().decode(bytes) : null;
  setInput(file.name, text, bytes);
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
      item.tabIndex = 0;
      const at = document.createElement('span');
      at.className = 'at';
      at.textContent = `line ${finding.line}`;
      item.append(at);
    }
    item.append(finding.text);
    return item;
  });
  $('findings').replaceChildren(...items);
}

function marksOf(findings) {
  const marks = new Map();
  for (const { line, text } of findings.filter((f) => f.line))
    marks.set(line, [...(marks.get(line) || []), text]);
  return marks;
}

function statusText(run, seconds) {
  const message = decode(run.stdout);
  if (run.status !== 0) return `Exit status ${run.status}: ${message}`;
  // The output: the input copy, the result header, the rows, an empty line.
  const rows = run.output ? run.lines.length - run.inputLines - 2 : 0;
  return `Exit status 0 · ${rows} result row${rows === 1 ? '' : 's'} · ${seconds.toFixed(2)} s`;
}

function finishRun(run) {
  const seconds = (performance.now() - started) / 1000;
  started = 0;
  $('join').textContent = 'Join';
  if (run.kind === 'failed') return showStatus(`natjoin stopped: ${run.reason}`, true);
  lastRun = run;
  const findings = findingsOf(run.stderr, source.name);
  listFindings(findings);
  showStatus(statusText(run, seconds), run.status !== 0);
  const output = run.output || new Uint8Array(0);
  const hasResult = run.output && run.lines.length > run.inputLines;
  view.show(output, run.lines, marksOf(findings), hasResult ? run.inputLines + 1 : Infinity);
  $('output-name').textContent = run.output ? run.outName : '(not written)';
  $('save').disabled = !run.output;
  $('to-result').disabled = !hasResult;
}

// Shows line `n` in the output and, when the text area holds the input,
// selects it there too.
function goToLine(n) {
  view.goTo(n);
  const input = $('input');
  if (input.disabled) return;
  const lines = input.value.split('\n');
  if (n > lines.length) return;
  const from = lines.slice(0, n - 1).reduce((sum, line) => sum + line.length + 1, 0);
  input.setSelectionRange(from, from + lines[n - 1].length);
  input.scrollTop = Math.max(0, (n - 4) * 18);
}

function save() {
  const url = URL.createObjectURL(new Blob([lastRun.output], { type: 'text/plain' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = lastRun.outName;
  link.click();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

$('open').addEventListener('change', (event) => {
  if (event.target.files.length > 0) openFile(event.target.files[0]);
  event.target.value = '';
});
$('example').addEventListener('click', () => setInput('school.txt', kExample, null));
$('input').addEventListener('input', () => {
  source.bytes = null;
});
$('join').addEventListener('click', join);
$('save').addEventListener('click', save);
$('to-result').addEventListener('click', () => view.goTo(lastRun.inputLines + 1));
$('findings').addEventListener('click', (event) => {
  const item = event.target.closest('li[data-line]');
  if (item) goToLine(Number(item.dataset.line));
});
$('findings').addEventListener('keydown', (event) => {
  const item = event.target.closest('li[data-line]');
  if (item && (event.key === 'Enter' || event.key === ' ')) {
    event.preventDefault();
    goToLine(Number(item.dataset.line));
  }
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
