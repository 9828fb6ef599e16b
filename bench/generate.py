#!/usr/bin/env python3
"""Writes one benchmark shape as a natjoin input file and as CSV files.

Usage: generate.py SHAPE SCALE OUTDIR

Shapes (SCALE multiplies the row counts; 1 is the full size):
  chain3  R(a,b), S(b,c), T(c,d), 1 000 000 rows each, one match per row
  fanout  R(k,x), S(k,y), 100 000 rows each, 10 rows per key: 1 000 000 result rows
  cross   R(a), S(b), 1000 rows each, no shared column: 1 000 000 result rows
  star4   F(id,d1,d2,d3,v) 1 000 000 rows and D1, D2, D3 of 100 000 rows each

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


SHAPES = {"chain3": shape_chain3, "fanout": shape_fanout, "cross": shape_cross, "star4": shape_star4}
BASE_ROWS = {"chain3": 10**6, "fanout": 10**5, "cross": 10**6, "star4": 10**6}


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
    for name, columns, rows in relations:
        with open(os.path.join(outdir, name + ".csv"), "w") as csv:
            csv.write(",".join(columns) + "\n")
            csv.write("".join(",".join(map(str, row)) + "\n" for row in rows))
    with open(os.path.join(outdir, "order.txt"), "w") as order:
        order.write(" ".join(r[0] for r in relations) + "\n")


if __name__ == "__main__":
    main()
