// Runs every end-to-end case through the WebAssembly module under Node and
// compares exit status, standard output, standard error and the output
// file with what the case expects, as e2e/run_case.sh does for a native
// build. A case the module's file system cannot lay out is skipped, with
// its reason.
//   node run_cases.js NATJOIN_JS CASES_DIR
'use strict';
const fs = require('fs');
const path = require('path');
const { runNatjoin } = require('../../web/run.js');

// Cases that need what a memory file system has not.
const kSkipped = {
  same_file_hard_link: 'the memory file system has no hard links',
  output_device_full: 'the memory file system has no full device',
};

function optional(dir, name) {
  const file = path.join(dir, name);
  return fs.existsSync(file) ? fs.readFileSync(file) : null;
}

function words(bytes) {
  return bytes.toString('utf8').split(/\s+/).filter((w) => w !== '');
}

// The run a case describes, in run.js's terms.
function jobOf(dir) {
  const names = optional(dir, 'names');
  const [inName, outName] = names ? words(names) : ['in.txt', 'out.txt'];
  const args = optional(dir, 'args');
  const job = { args: args ? words(args) : [inName, outName], files: [], dirs: [], symlinks: [] };
  const input = optional(dir, 'input.txt');
  if (input) job.files.push({ path: inName, bytes: input });
  const existing = optional(dir, 'existing_out.txt');
  if (existing) job.files.push({ path: outName, bytes: existing });
  const layout = optional(dir, 'layout');
  for (const line of layout ? layout.toString('utf8').split('\n') : []) {
    const [kind, a, b] = words(Buffer.from(line));
    if (kind === 'dir') job.dirs.push(a);
    if (kind === 'symlink') job.symlinks.push({ target: a, path: b });
  }
  job.collect = [inName, outName];
  return { job, inName, outName, input };
}

function same(actual, expected) {
  return actual !== null && Buffer.compare(Buffer.from(actual), expected) === 0;
}

function shown(bytes) {
  return JSON.stringify(Buffer.from(bytes).toString('latin1').slice(0, 300));
}

// What differs between the run and the case; empty when it passes.
function differences(dir, run, { inName, outName, input }) {
  const found = [];
  const status = optional(dir, 'status');
  const expectedStatus = status ? Number(status.toString().trim()) : 0;
  if (run.status !== expectedStatus) found.push(`exit status ${run.status}, expected ${expectedStatus}`);
  for (const stream of ['stdout', 'stderr']) {
    const expected = optional(dir, stream) || Buffer.alloc(0);
    if (!same(run[stream], expected)) found.push(`${stream} differs: ${shown(run[stream])}`);
  }
  const expectedOut = optional(dir, 'expected.txt');
  const out = run.files[outName];
  if (expectedOut && !same(out, expectedOut)) found.push(`${outName} differs from expected.txt`);
  if (!expectedOut && out !== null) found.push(`${outName} exists but the case expects none`);
  if (input && !same(run.files[inName], input)) found.push(`${inName} was changed`);
  return found;
}

async function main() {
  const [natjoinJs, casesDir] = process.argv.slice(2);
  const createNatjoin = require(path.resolve(natjoinJs));
  let failed = 0;
  let passed = 0;
  for (const name of fs.readdirSync(casesDir).sort()) {
    const dir = path.join(casesDir, name);
    if (!fs.statSync(dir).isDirectory()) continue;
    const reason = kSkipped[name] || (fs.existsSync(path.join(dir, 'windows_only')) && 'a Windows case');
    if (reason) {
      console.log(`skip ${name}: ${reason}`);
      continue;
    }
    const setUp = jobOf(dir);
    const found = differences(dir, await runNatjoin(createNatjoin, setUp.job), setUp);
    if (found.length === 0) {
      passed++;
      continue;
    }
    failed++;
    console.log(`FAIL ${name}\n  ${found.join('\n  ')}`);
  }
  console.log(`${passed} cases passed, ${failed} failed`);
  process.exitCode = failed === 0 && passed > 0 ? 0 : 1;
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
