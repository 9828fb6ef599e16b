// The input's text area with line numbers beside it and a band that shows
// one line without taking the focus from where the user is. The numbers
// stand outside the text area, so they stay in view however far a long
// line is scrolled; only the numbers in sight are in the page, so a text
// of a hundred thousand lines costs a screenful of elements.
'use strict';

const kInputRow = 18; // px, as --row in page.css
const kInputPadding = 6; // px, the text area's top padding in views.css

function createInputView(textarea, gutter, band) {
  const numbers = gutter.querySelector('.numbers');
  let count = 1;
  let marks = new Set(); // line numbers that a warning names
  let current = 0; // the line shown by show(), or 0

  // Lines as the text area shows them: a final line end opens a last,
  // empty line where the caret can go.
  function countLines() {
    count = 1;
    const text = textarea.value;
    for (let at = text.indexOf('\n'); at !== -1; at = text.indexOf('\n', at + 1)) count++;
  }

  function render() {
    const top = textarea.scrollTop;
    const first = Math.max(1, Math.floor((top - kInputPadding) / kInputRow) + 1);
    const last = Math.min(count, first + Math.ceil(textarea.clientHeight / kInputRow) + 1);
    const shown = [];
    for (let n = first; n <= last && textarea.value !== ''; n++) {
      const number = document.createElement('div');
      number.textContent = n;
      if (marks.has(n)) number.classList.add('marked');
      if (n === current) number.classList.add('current');
      shown.push(number);
    }
    numbers.replaceChildren(...shown);
    numbers.style.transform = `translateY(${kInputPadding + (first - 1) * kInputRow - top}px)`;
    gutter.style.setProperty('--digits', String(count).length);
    band.hidden = current === 0;
    band.style.transform = `translateY(${kInputPadding + (current - 1) * kInputRow - top}px)`;
  }

  textarea.addEventListener('scroll', () => requestAnimationFrame(render));
  new ResizeObserver(() => render()).observe(textarea);

  return {
    // The text changed: numbers again, and no line shown any more.
    changed() {
      countLines();
      current = 0;
      render();
    },
    // The lines that warnings name, marked beside their numbers.
    mark(lines) {
      marks = new Set(lines);
      render();
    },
    // Scrolls line `n` into sight, near the top and from its start, and
    // shows it with the band; a line past the text's end is not shown.
    show(n) {
      if (n > count || textarea.value === '') return;
      current = n;
      textarea.scrollTop = Math.max(0, (n - 4) * kInputRow);
      textarea.scrollLeft = 0;
      render();
    },
  };
}
