// Runs natjoin's WebAssembly module once, as the command line would: the
// files in the module's memory file system, standard input closed, standard
// output and standard error caught byte for byte, the exit status returned.
// The page's worker and the Node tests both run the tool through here.
'use strict';

// Bytes written to one of the module's standard streams.
function byteSink() {
  const chunks = [];
  let chunk = new Uint8Array(4096);
  let used = 0;
  return {
    // The module hands over one byte at a time, signed; null flushes.
    put(byte) {
      if (byte === null) return;
      if (used === chunk.length) {
        chunks.push(chunk);
        chunk = new Uint8Array(chunk.length * 2);
        used = 0;
      }
      chunk[used++] = byte & 0xff;
    },
    bytes() {
      const all = new Uint8Array(chunks.reduce((n, c) => n + c.length, used));
      let at = 0;
      for (const c of chunks) {
        all.set(c, at);
        at += c.length;
      }
      all.set(chunk.subarray(0, used), at);
      return all;
    },
  };
}

// The memory file system grows a file by an eighth at a time beyond 1 MB,
// copying it each time: the output of a large join was copied some forty
// times, a fifth of the run. Doubling copies it about twice.
function growFilesByDoubling(FS) {
  const MEMFS = FS.filesystems.MEMFS;
  const kMostBytes = 2 ** 32 - 1;
  MEMFS.expandFileStorage = (node, wanted) => {
    const capacity = node.contents ? node.contents.length : 0;
    if (capacity >= wanted) return;
    const grown = new Uint8Array(Math.max(wanted, Math.min(capacity * 2, kMostBytes), 256));
    if (node.usedBytes > 0) grown.set(node.contents.subarray(0, node.usedBytes));
    node.contents = grown;
  };
}

// Lays out the job's folders, files and links under the working folder.
function layOut(FS, job) {
  for (const dir of job.dirs || []) FS.mkdir(dir);
  // The file system may keep the caller's bytes rather than a copy: the
  // tool only reads its input.
  for (const file of job.files || []) FS.writeFile(file.path, file.bytes, { canOwn: true });
  for (const link of job.symlinks || []) FS.symlink(link.target, link.path);
}

// The bytes of `path` after the run, or null when there is no such file:
// a view of the file's own bytes, not a copy, as the instance is not used
// again.
function readBack(FS, path) {
  const found = FS.analyzePath(path);
  if (!found.exists || !FS.isFile(found.object.mode)) return null;
  const { contents, usedBytes } = found.object;
  return contents ? contents.subarray(0, usedBytes) : new Uint8Array(0);
}

// job: { args: [...], files: [{path, bytes}], dirs: [path],
//        symlinks: [{target, path}], collect: [path], onProgress(text) }
// Resolves to { status, stdout, stderr, files: {path: bytes or null} }.
// A fresh instance each run: the tool keeps its relations in globals.
async function runNatjoin(createNatjoin, job) {
  const out = byteSink();
  const err = byteSink();
  const natjoin = await createNatjoin({
    noInitialRun: true,
    stdin: () => null,
    stdout: (byte) => out.put(byte),
    stderr: (byte) => err.put(byte),
    quit: (status, toThrow) => {
      throw toThrow;
    },
    onProgress: job.onProgress,
  });
  const FS = natjoin.FS;
  growFilesByDoubling(FS);
  FS.mkdir('/run');
  FS.chdir('/run');
  layOut(FS, job);
  if (job.onProgress) natjoin._natjoin_report_progress();
  const status = natjoin.callMain(job.args);
  const files = {};
  for (const path of job.collect || []) files[path] = readBack(FS, path);
  return { status, stdout: out.bytes(), stderr: err.bytes(), files };
}

if (typeof module === 'object') module.exports = { runNatjoin };
