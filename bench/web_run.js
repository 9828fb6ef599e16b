// Runs the browser page's WebAssembly module under Node as the tool would
// run: node web_run.js NATJOIN_JS INPUT OUTPUT. The input is read into the
// module's memory file system and the output written back, as the page does.
'use strict';
const fs = require('fs');
const path = require('path');
const { runNatjoin } = require('../web/run.js');

const [natjoinJs, input, output] = process.argv.slice(2);
runNatjoin(require(path.resolve(natjoinJs)), {
  args: ['in.txt', 'out.txt'],
  files: [{ path: 'in.txt', bytes: fs.readFileSync(input) }],
  collect: ['out.txt'],
}).then((run) => {
  if (run.files['out.txt']) fs.writeFileSync(output, run.files['out.txt']);
  process.stderr.write(run.stderr);
  process.exitCode = run.status;
});
