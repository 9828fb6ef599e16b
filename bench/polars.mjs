// Joins the CSV files of one benchmark shape with Polars: each file read
// with its column types inferred, joined in join-line order on the columns
// it shares with those before it (a cross join where it shares none), rows
// to a file. Its threads are set by POLARS_MAX_THREADS (bench/run.sh sets it).
// Usage: node polars.mjs DIR NAME...
//
// Polars keeps the join-line order, so a cross join is built whole before
// the joins after it: on badorder ×1 the 900 million rows of R × S took all
// of a 23 GB machine until the kernel killed it. A cross join of more than
// crossLimit rows is therefore refused: the script fails at once.
import pl from 'nodejs-polars';

const crossLimit = 100_000_000;
const [dir, ...names] = process.argv.slice(2);
let joined = null;
const seen = new Set();
for (const name of names) {
  const next = pl.scanCSV(`${dir}/${name}.csv`);
  const on = next.columns.filter((column) => seen.has(column));
  if (joined === null) joined = next;
  else if (on.length > 0) joined = joined.join(next, { on, how: 'inner' });
  else joined = await crossJoin(joined, next);
  next.columns.forEach((column) => seen.add(column));
}
(await joined.collect()).writeCSV(`${dir}/polars.out`, { includeHeader: false });

async function crossJoin(left, right) {
  const [leftRows, rightRows] = [await left.collect(), await right.collect()];
  if (leftRows.height * rightRows.height > crossLimit) {
    console.error(`a cross join of ${leftRows.height} × ${rightRows.height} rows is refused`);
    process.exit(1);
  }
  return leftRows.lazy().join(rightRows.lazy(), { how: 'cross' });
}
