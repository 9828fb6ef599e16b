// Joins the CSV files of one benchmark shape with Polars: each file read
// with its column types inferred, joined in join-line order on the columns
// it shares with those before it (a cross join where it shares none), rows
// to a file. Its threads are set by POLARS_MAX_THREADS (bench/run.sh sets it).
// Usage: node polars.mjs DIR NAME...
import pl from 'nodejs-polars';

const [dir, ...names] = process.argv.slice(2);
let joined = null;
const seen = new Set();
for (const name of names) {
  const next = pl.scanCSV(`${dir}/${name}.csv`);
  const on = next.columns.filter((column) => seen.has(column));
  if (joined === null) joined = next;
  else joined = on.length > 0 ? joined.join(next, { on, how: 'inner' }) : joined.join(next, { how: 'cross' });
  next.columns.forEach((column) => seen.add(column));
}
(await joined.collect()).writeCSV(`${dir}/polars.out`, { includeHeader: false });
