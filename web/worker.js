// The page's Web Worker: runs natjoin on the file the page sends, away from
// the page's thread, so that a long run leaves the page responsive. Sends
// the progress lines as they come, then what the tool wrote, with where
// each line of the output starts (for the page's view).
'use strict';

// The output's name beside an input named `name`: never the input's own.
function resultName(name) {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? `${name.slice(0, dot)}-result${name.slice(dot)}` : `${name}-result`;
}

// Calls `each` with the offset at which each line of `bytes` starts; a
// final line end starts no further line.
function forEachLine(bytes, each) {
  if (bytes.length === 0) return;
  each(0);
  for (let at = bytes.indexOf(10); at !== -1 && at + 1 < bytes.length; at = bytes.indexOf(10, at + 1))
    each(at + 1);
}

function lineStarts(bytes) {
  const starts = [];
  forEachLine(bytes, (start) => starts.push(start));
  return Float64Array.from(starts);
}

function lineCount(bytes) {
  let count = 0;
  forEachLine(bytes, () => count++);
  return count;
}

self.onmessage = async ({ data }) => {
  const { name, bytes } = data;
  const outName = resultName(name);
  try {
    const run = await runNatjoin(createNatjoin, {
      args: [name, outName],
      files: [{ path: name, bytes }],
      collect: [outName],
      onProgress: (text) => self.postMessage({ kind: 'progress', text }),
    });
    const { status, stdout, stderr } = run;
    const output = run.files[outName];
    const lines = lineStarts(output || new Uint8Array(0));
    const inputLines = lineCount(bytes);
    const message = { kind: 'done', status, stdout, stderr, output, outName, lines, inputLines };
    self.postMessage(message, output ? [output.buffer, lines.buffer] : [lines.buffer]);
  } catch (error) {
    self.postMessage({ kind: 'failed', reason: String((error && error.message) || error) });
  }
};
