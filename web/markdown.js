// Turns the format's description (doc/format.md) into HTML for the page's
// help panel, so that the page and the repository describe the format from
// one text. Knows what that text uses: headings, paragraphs, lists whose
// items go on over indented lines, fenced code, tables, and inline code,
// bold and links. Headings get the ids that code hosts give them, so a
// link to a section works in both places.
'use strict';

function escape(text) {
  return text.replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);
}

// A heading's anchor: lower case, punctuation dropped, blanks as dashes.
function slug(text) {
  return text
    .toLowerCase()
    .replace(/[^a-z0-9 _-]/g, '')
    .replace(/ /g, '-');
}

// Inline markup outside code spans; what is inside a code span stays as
// written.
function inline(text) {
  return text
    .split(/(`[^`]*`)/)
    .map((part) => {
      if (part.startsWith('`') && part.endsWith('`') && part.length > 1)
        return `<code>${escape(part.slice(1, -1))}</code>`;
      return escape(part)
        .replace(/\*\*([^*]+)\*\*/g, '<strong>$1</strong>')
        .replace(/\[([^\]]+)\]\(([^)\s]+)\)/g, '<a href="$2">$1</a>');
    })
    .join('');
}

// The cells of a table line; a `|` inside a code span belongs to the cell.
function cells(line) {
  const found = [];
  let cell = '';
  let inCode = false;
  for (const c of line.trim().replace(/^\|/, '').replace(/\|$/, '')) {
    if (c === '`') inCode = !inCode;
    if (c === '|' && !inCode) {
      found.push(cell.trim());
      cell = '';
    } else cell += c;
  }
  return [...found, cell.trim()];
}

function table(lines) {
  const row = (line, tag) => `<tr>${cells(line).map((c) => `<${tag}>${inline(c)}</${tag}>`).join('')}</tr>`;
  const body = lines.slice(2).map((line) => row(line, 'td'));
  return `<table><thead>${row(lines[0], 'th')}</thead><tbody>${body.join('')}</tbody></table>`;
}

// Takes the block starting at lines[at]; returns [html, next index].
// Headings go `shift` levels down, to sit under the page's own.
function block(lines, at, shift) {
  const line = lines[at];
  const heading = /^(#{1,6}) (.*)$/.exec(line);
  if (heading) {
    const level = Math.min(6, heading[1].length + shift);
    return [`<h${level} id="${slug(heading[2])}">${inline(heading[2])}</h${level}>`, at + 1];
  }
  let end = at + 1;
  if (line.startsWith('```')) {
    while (end < lines.length && !lines[end].startsWith('```')) end++;
    return [`<pre><code>${escape(lines.slice(at + 1, end).join('\n'))}</code></pre>`, end + 1];
  }
  const taken = (test) => {
    while (end < lines.length && test(lines[end])) end++;
    return lines.slice(at, end);
  };
  if (line.startsWith('|')) return [table(taken((l) => l.startsWith('|'))), end];
  if (line.startsWith('- ')) {
    const items = taken((l) => l.startsWith('- ') || l.startsWith('  '))
      .join('\n')
      .split(/\n(?=- )/)
      .map((item) => `<li>${inline(item.slice(2).replace(/\n\s+/g, ' '))}</li>`);
    return [`<ul>${items.join('')}</ul>`, end];
  }
  const text = taken((l) => l !== '' && !/^(#|```|\||- )/.test(l));
  return [`<p>${inline(text.join(' '))}</p>`, end];
}

function markdownToHtml(markdown, shift = 0) {
  const lines = markdown.replace(/\r/g, '').split('\n');
  const html = [];
  for (let at = 0; at < lines.length; ) {
    if (lines[at] === '') {
      at++;
      continue;
    }
    const [part, next] = block(lines, at, shift);
    html.push(part);
    at = next;
  }
  return html.join('\n');
}

module.exports = { markdownToHtml, slug };
