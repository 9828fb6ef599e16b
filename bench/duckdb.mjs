// Joins the CSV files of one benchmark shape with DuckDB, as natjoin does:
// every value as text, NATURAL JOIN in join-line order, rows to a file. A
// relation that shares no column with those before it is CROSS JOINed, as
// DuckDB refuses a NATURAL JOIN without a shared column.
// Usage: node duckdb.mjs DIR THREADS NAME...   (THREADS: a number or "default")
import { DuckDBInstance } from '@duckdb/node-api';

const [dir, threads, ...names] = process.argv.slice(2);
const instance = await DuckDBInstance.create(':memory:');
const connection = await instance.connect();
if (threads !== 'default') await connection.run(`SET threads=${threads}`);
let from = '';
const seen = new Set();
for (const name of names) {
  await connection.run(`CREATE TABLE ${name} AS SELECT * FROM ` +
                       `read_csv('${dir}/${name}.csv', header=true, all_varchar=true)`);
  const columns = (await connection.runAndReadAll(
    `SELECT column_name FROM information_schema.columns WHERE table_name = '${name}'`))
    .getRows().map(([column]) => column);
  const shares = columns.some((column) => seen.has(column));
  from = from === '' ? name : `${from} ${shares ? 'NATURAL' : 'CROSS'} JOIN ${name}`;
  columns.forEach((column) => seen.add(column));
}
await connection.run(`COPY (SELECT * FROM ${from}) TO '${dir}/duckdb.out' (HEADER false)`);
