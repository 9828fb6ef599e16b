// A large input for the browser and Node checks: chain3, R(a,b), S(b,c),
// T(c,d) of `rows` rows each, every row meeting one row of the next.
'use strict';
const fs = require('fs');

function writeChain(file, rows) {
  const order = Array.from({ length: rows }, (_, i) => (i * 7919) % rows);
  const block = (name, cols) =>
    `${name}(${cols[0]} int, ${cols[1]} int)\n` + order.map((v, i) => `${i}, ${v}\n`).join('');
  fs.writeFileSync(file, `join(R, S, T)\n\n${block('R', 'ab')}\n${block('S', 'bc')}\n${block('T', 'cd')}`);
}

module.exports = { writeChain };
