// Assembles the page into one folder that works opened from disk: a worker
// cannot be loaded from a file path, so its code (the module, run.js and
// worker.js) goes into a script as text and the page starts it from a
// blob; the example goes into a script too, as the page cannot read files
// beside it. The format's description goes into the page's help panel.
//   node assemble.js NATJOIN_JS EXAMPLE FORMAT_MD PAGE_DIR
'use strict';
const fs = require('fs');
const path = require('path');
const { markdownToHtml } = require('./markdown.js');

const [natjoinJs, example, formatMd, pageDir] = process.argv.slice(2);
const here = __dirname;
fs.mkdirSync(pageDir, { recursive: true });
for (const file of ['page.css', 'views.css', 'page.js', 'output_view.js', 'input_view.js'])
  fs.copyFileSync(path.join(here, file), path.join(pageDir, file));
const format = markdownToHtml(fs.readFileSync(formatMd, 'utf8'), 1);
fs.writeFileSync(
  path.join(pageDir, 'index.html'),
  fs.readFileSync(path.join(here, 'index.html'), 'utf8').replace("<!-- the format's description -->", () => format),
);
const workerSource = [natjoinJs, path.join(here, 'run.js'), path.join(here, 'worker.js')]
  .map((file) => fs.readFileSync(file, 'utf8'))
  .join('\n');
fs.writeFileSync(
  path.join(pageDir, 'worker_source.js'),
  `// Generated from natjoin.js, run.js and worker.js.\nconst kWorkerSource = ${JSON.stringify(workerSource)};\n`,
);
fs.writeFileSync(
  path.join(pageDir, 'example.js'),
  `// Generated from examples/${path.basename(example)}.\nconst kExample = ${JSON.stringify(fs.readFileSync(example, 'utf8'))};\n`,
);
