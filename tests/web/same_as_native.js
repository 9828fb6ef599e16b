// Runs inputs through the WebAssembly module under Node and through the
// native tool, and checks that both write the same output file, standard
// output, standard error and exit status: every file in the given folders
// (the fuzz corpus: odd inputs of every kind), and a chain3 input of a
// million rows per relation (44 MB), which also shows that the module's
// memory grows as far as a large input needs.
//   node same_as_native.js NATIVE NATJOIN_JS DIR...
'use strict';
const assert = require('assert/strict');
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { runNatjoin } = require('../../web/run.js');
const { writeChain } = require('./chain.js');

function runNative(native, input, work) {
  fs.writeFileSync(path.join(work, 'in.txt'), input);
  fs.rmSync(path.join(work, 'out.txt'), { force: true });
  const run = childProcess.spawnSync(native, ['in.txt', 'out.txt'], {
    cwd: work,
    stdio: ['ignore', 'pipe', 'pipe'],
    maxBuffer: 1 << 30,
  });
  const out = path.join(work, 'out.txt');
  return {
    status: run.status,
    stdout: run.stdout,
    stderr: run.stderr,
    output: fs.existsSync(out) ? fs.readFileSync(out) : null,
  };
}

async function runModule(createNatjoin, input) {
  const run = await runNatjoin(createNatjoin, {
    args: ['in.txt', 'out.txt'],
    files: [{ path: 'in.txt', bytes: input }],
    collect: ['out.txt'],
  });
  return { ...run, output: run.files['out.txt'] };
}

function sameBytes(a, b) {
  return a === null || b === null ? a === b : Buffer.compare(Buffer.from(a), Buffer.from(b)) === 0;
}

async function compare(name, input, native, createNatjoin, work) {
  const expected = runNative(native, input, work);
  const actual = await runModule(createNatjoin, input);
  const differs = ['stdout', 'stderr', 'output'].filter((k) => !sameBytes(actual[k], expected[k]));
  if (actual.status !== expected.status) differs.push(`status ${actual.status} != ${expected.status}`);
  if (differs.length > 0) console.log(`FAIL ${name}: ${differs.join(', ')}`);
  return differs.length === 0;
}

async function main() {
  const [nativeArg, natjoinJs, ...dirs] = process.argv.slice(2);
  const native = path.resolve(nativeArg);
  const createNatjoin = require(path.resolve(natjoinJs));
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'natjoin-same-'));
  let passed = 0;
  let failed = 0;
  const count = (ok) => (ok ? passed++ : failed++);
  try {
    for (const dir of dirs)
      for (const name of fs.readdirSync(dir).sort())
        count(await compare(name, fs.readFileSync(path.join(dir, name)), native, createNatjoin, work));
    const chain = path.join(work, 'chain3.txt');
    writeChain(chain, 1000000);
    count(await compare('chain3', fs.readFileSync(chain), native, createNatjoin, work));
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
  console.log(`${passed} inputs gave the same bytes, ${failed} did not`);
  assert.equal(failed, 0);
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
