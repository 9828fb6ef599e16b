// The output file in a scrolling view that keeps only the rows in sight in
// the page: an output of millions of lines costs as many elements as fit on
// the screen. Browsers cap an element's height, so past that height the
// scroll bar stands for a share of the lines rather than a pixel per pixel.
// The numbers stay at the left edge when a long line is scrolled sideways,
// and every row is as wide as the longest line, so its shading goes on to
// the end of what can be scrolled to.
'use strict';

const kRowHeight = 18; // px, as --row in page.css
const kMostHeight = 8e6; // px: well below every browser's cap
const kMostShown = 4000; // characters shown of one line
const kSpareRows = 10; // rows rendered beyond each edge of the view

function createOutputView(container) {
  const spacer = document.createElement('div');
  spacer.className = 'spacer';
  const shown = document.createElement('div');
  shown.className = 'window';
  container.append(spacer, shown);
  const decoder = new TextDecoder('utf-8');
  let bytes = new Uint8Array(0);
  let starts = new Float64Array(0);
  let marks = new Map(); // line number -> the findings' texts
  let resultFrom = Infinity; // first line of the result section
  let current = 0; // the line last gone to, or 0

  const lineCount = () => starts.length;
  const visibleRows = () => Math.ceil(container.clientHeight / kRowHeight) + 1;
  const scrollRange = () => Math.max(1, spacer.offsetHeight - container.clientHeight);

  // The text of line `n` (1-based), without its line end.
  function lineText(n) {
    const from = starts[n - 1];
    let to = n < starts.length ? starts[n] : bytes.length;
    if (to > from && bytes[to - 1] === 10) to--;
    const cut = to - from > kMostShown;
    const text = decoder.decode(bytes.subarray(from, cut ? from + kMostShown : to));
    return cut ? `${text} … (${to - from} bytes)` : text;
  }

  // The longest line in characters, at most what is shown of one: a
  // character takes at least one byte, so bytes are an upper bound.
  function longest() {
    let most = 0;
    for (let n = 0; n < starts.length; n++) {
      const to = n + 1 < starts.length ? starts[n + 1] : bytes.length;
      most = Math.max(most, to - starts[n]);
    }
    return Math.min(most, kMostShown + 20);
  }

  // The first line in sight for the scroll position.
  function firstInSight() {
    const total = lineCount() * kRowHeight;
    if (total <= kMostHeight) return Math.floor(container.scrollTop / kRowHeight) + 1;
    const share = Math.min(1, container.scrollTop / scrollRange());
    return Math.round(share * Math.max(0, lineCount() - visibleRows() + 1)) + 1;
  }

  function row(n) {
    const element = document.createElement('div');
    element.className = 'row';
    element.dataset.line = n;
    if (n === resultFrom) element.classList.add('result-head');
    else if (n > resultFrom) element.classList.add('result');
    if (marks.has(n)) {
      element.classList.add('marked');
      element.title = marks.get(n).join('\n');
    }
    if (n === current) element.classList.add('current');
    const number = document.createElement('span');
    number.className = 'number';
    number.textContent = n;
    const text = document.createElement('span');
    text.className = 'text';
    text.textContent = lineText(n);
    element.append(number, text);
    return element;
  }

  function render() {
    const first = firstInSight();
    const from = Math.max(1, first - kSpareRows);
    const to = Math.min(lineCount(), first + visibleRows() + kSpareRows);
    const rows = [];
    for (let n = from; n <= to; n++) rows.push(row(n));
    shown.replaceChildren(...rows);
    const total = lineCount() * kRowHeight;
    shown.style.top =
      total <= kMostHeight
        ? `${(from - 1) * kRowHeight}px`
        : `${container.scrollTop - (first - from) * kRowHeight}px`;
  }

  container.addEventListener('scroll', () => requestAnimationFrame(render));
  new ResizeObserver(() => render()).observe(container);

  return {
    // Shows `output` whose lines start at `lineStarts`; `findings` maps
    // line numbers to texts; the result section starts at line `resultLine`.
    show(output, lineStarts, findings, resultLine) {
      bytes = output;
      starts = lineStarts;
      marks = findings;
      resultFrom = resultLine;
      current = 0;
      container.style.setProperty('--digits', String(lineStarts.length).length);
      container.style.setProperty('--longest', longest());
      spacer.style.height = `${Math.min(lineStarts.length * kRowHeight, kMostHeight)}px`;
      container.scrollTop = 0;
      container.scrollLeft = 0;
      render();
    },
    // Scrolls line `n` into sight, near the top and from its start, and
    // marks it as current.
    goTo(n) {
      current = n;
      container.scrollLeft = 0;
      const total = lineCount() * kRowHeight;
      const above = Math.max(0, n - 4);
      container.scrollTop =
        total <= kMostHeight
          ? above * kRowHeight
          : (above / Math.max(1, lineCount() - visibleRows() + 1)) * scrollRange();
      render();
    },
    lineCount,
  };
}
