// Joins the CSV files of one benchmark shape with DuckDB, as natjoin does:
// every value as text, NATURAL JOIN in join-line order, rows to a file.
// Usage: node duckdb.mjs DIR THREADS NAME...   (THREADS: a number or "default")
import { DuckDBInstance } from '@duckdb/node-api';

const [dir, threads, ...names] = process.argv.slice(2);
const instance = await DuckDBInstance.create(':memory:');
const connection = await instance.connect();
if (threads !== 'default') await connection.run(`SET threads=${threads}`);
for (const name of names) {
  await connection.run(`CREATE TABLE ${name} AS SELECT * FROM ` +
                       `read_csv('${dir}/${name}.csv', header=true, all_varchar=true)`);
}
await connection.run(`COPY (SELECT * FROM ${names.join(' NATURAL JOIN ')}) ` +
                     `TO '${dir}/duckdb.out' (HEADER false)`);
