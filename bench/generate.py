#!/usr/bin/env python3
"""Writes one benchmark shape as a natjoin input file and as CSV files.

Usage: generate.py SHAPE SCALE OUTDIR

Shapes (SCALE multiplies the row counts; 1 is the full size):
  chain3      R(a,b), S(b,c), T(c,d), 1 000 000 rows each, one match per row
  fanout      R(k,x), S(k,y), 100 000 rows each, 10 rows per key: 1 000 000 result rows
  cross       R(a), S(b), 1000 rows each, no shared column: 1 000 000 result rows
  star4       F(id,d1,d2,d3,v) 1 000 000 rows and D1, D2, D3 of 100 000 rows each
  zipf2       R(k,x), S(k,y), 7000 rows each, Zipf-skewed keys: about 1 000 000 result rows
  badorder    R(a), S(b), T(a,b), 30 000 rows each: R and S meet only through T
  wide        R and S of 50 columns and 100 000 rows, one shared column
  chain20     20 relations of 50 000 rows, each meeting the next on one column
  manyblocks  100 000 relations of one row, each meeting the next on one column

OUTDIR receives input.txt, one NAME.csv per relation (with a header row),
and order.txt with the relation names in join order.
"""
import os
import random
import sys


def shape_chain3(n, rng):
    def chained(first, second):
        targets = list(range(n))
        rng.shuffle(targets)
        return [first, second], [(i, targets[i]) for i in range(n)]
    return [("R",) + chained("a", "b"), ("S",) + chained("b", "c"), ("T",) + chained("c", "d")]


def shape_fanout(n, rng):
    keys = max(1, n // 10)
    def rel(other):
        rows = [(i % keys, rng.randrange(10**6)) for i in range(n)]
        return ["k", other], rows
    return [("R",) + rel("x"), ("S",) + rel("y")]


def shape_cross(n, rng):
    m = max(1, round(n ** 0.5))
    return [("R", ["a"], [(i,) for i in range(m)]), ("S", ["b"], [(i + 7,) for i in range(m)])]


def shape_star4(n, rng):
    dims = max(1, n // 10)
    fact = [(i, rng.randrange(dims), rng.randrange(dims), rng.randrange(dims), rng.randrange(1000))
            for i in range(n)]
    relations = [("F", ["id", "d1", "d2", "d3", "v"], fact)]
    for d in (1, 2, 3):
        relations.append((f"D{d}", [f"d{d}", f"n{d}"], [(i, f"name{i}") for i in range(dims)]))
    return relations


def shape_zipf2(n, rng):
    keys = list(range(10000))
    weights = [1 / (i + 1) ** 1.1 for i in keys]
    def rel(other):
        return ["k", other], [(k, rng.randrange(10**6)) for k in rng.choices(keys, weights, k=n)]
    return [("R",) + rel("x"), ("S",) + rel("y")]


def shape_badorder(n, rng):
    targets = list(range(n))
    rng.shuffle(targets)
    return [("R", ["a"], [(i,) for i in range(n)]), ("S", ["b"], [(i,) for i in range(n)]),
            ("T", ["a", "b"], [(i, targets[i]) for i in range(n)])]


def shape_wide(n, rng):
    targets = list(range(n))
    rng.shuffle(targets)
    left = [[i] + [rng.randrange(10**6) for _ in range(49)] for i in range(n)]
    right = [[targets[i]] + [rng.randrange(10**6) for _ in range(49)] for i in range(n)]
    return [("R", ["k"] + [f"r{c}" for c in range(49)], left),
            ("S", ["k"] + [f"s{c}" for c in range(49)], right)]


def chain(count, n, rng):
    relations = []
    for r in range(count):
        targets = list(range(n))
        rng.shuffle(targets)
        relations.append((f"R{r}", [f"c{r}", f"c{r + 1}"], [(i, targets[i]) for i in range(n)]))
    return relations


def shape_chain20(n, rng):
    return chain(20, n, rng)


def shape_manyblocks(n, rng):
    return [(f"R{r}", [f"c{r}", f"c{r + 1}"], [(r, r + 1)]) for r in range(n)]


SHAPES = {"chain3": shape_chain3, "fanout": shape_fanout, "cross": shape_cross, "star4": shape_star4,
          "zipf2": shape_zipf2, "badorder": shape_badorder, "wide": shape_wide,
          "chain20": shape_chain20, "manyblocks": shape_manyblocks}
BASE_ROWS = {"chain3": 10**6, "fanout": 10**5, "cross": 10**6, "star4": 10**6, "zipf2": 7000,
             "badorder": 30000, "wide": 10**5, "chain20": 50000, "manyblocks": 10**5}


def column_type(name):
    return "char(12)" if name.startswith("n") else "int"


def main():
    shape, scale, outdir = sys.argv[1], float(sys.argv[2]), sys.argv[3]
    rng = random.Random(42)
    relations = SHAPES[shape](max(1, int(BASE_ROWS[shape] * scale)), rng)
    os.makedirs(outdir, exist_ok=True)
    with open(os.path.join(outdir, "input.txt"), "w") as out:
        out.write("join(" + ", ".join(r[0] for r in relations) + ")\n\n")
        for name, columns, rows in relations:
            decl = ", ".join(f"{c} {column_type(c)}" for c in columns)
            out.write(f"{name}({decl})\n")
            out.write("".join(", ".join(map(str, row)) + "\n" for row in rows))
            out.write("\n")
    if len(relations) > 64:  # more tables than the SQL engines join at once
        relations = []
    for name, columns, rows in relations:
        with open(os.path.join(outdir, name + ".csv"), "w") as csv:
            csv.write(",".join(columns) + "\n")
            csv.write("".join(",".join(map(str, row)) + "\n" for row in rows))
    with open(os.path.join(outdir, "order.txt"), "w") as order:
        order.write(" ".join(r[0] for r in relations) + "\n")


if __name__ == "__main__":
    main()
