#!/usr/bin/env python3
"""Writes clean input files: files that follow the format plainly, as a
careful writer would, on which natjoin must warn of nothing.

Usage: clean_files.py COUNT OUTDIR

Each file joins two to four relations that share columns along a chain,
declares int and char(N) columns, writes values of letters and digits (and
now and then a name with accents, in UTF-8) with one blank after each comma
(or none), ends blocks with one empty line, and
uses LF or CRLF line ends. The same COUNT gives the same files every run.
"""
import os
import random
import sys


# Names as people write them, in UTF-8 throughout: letters beyond ASCII
# are no slip where every file writes them one way.
NAMES = ["G\u00e9za", "L\u0151rinc", "\u00c1rp\u00e1d", "Zo\u00eb", "\u00d6d\u00f6n", "T\u0171z"]


def value(rng, kind):
    if kind == "int":
        return str(rng.randrange(20))
    if rng.random() < 0.2:
        return rng.choice(NAMES)
    return "".join(rng.choice("abcxyzKLM0123") for _ in range(rng.randrange(1, 6)))


def relation_columns(rng, k, shared):
    own = [(f"c{k}_{j}", rng.choice(["int", "char(8)"])) for j in range(rng.randrange(0, 3))]
    columns = shared + own
    rng.shuffle(columns)
    return columns


def write_file(path, rng):
    count = rng.randrange(2, 5)
    links = [(f"k{k}", rng.choice(["int", "char(5)"])) for k in range(count - 1)]
    names = [f"R{k}" for k in range(count)]
    sep = rng.choice([", ", ","])
    lines = [rng.choice(["join(", "join (", ""]) + ", ".join(names) + ")" * (rng.random() < 0.7)]
    for k, name in enumerate(names):
        shared = [links[i] for i in (k - 1, k) if 0 <= i < len(links)]
        columns = relation_columns(rng, k, shared)
        lines.append("")
        lines.append(name + "(" + ", ".join(f"{c} {t}" for c, t in columns) + ")")
        for _ in range(rng.randrange(1, 12)):
            lines.append(sep.join(value(rng, "int" if t == "int" else "char") for _, t in columns))
    end = rng.choice(["\n", "\r\n"])
    with open(path, "w", newline="", encoding="utf-8") as out:
        out.write(end.join(lines) + end)


def main():
    count, outdir = int(sys.argv[1]), sys.argv[2]
    os.makedirs(outdir, exist_ok=True)
    rng = random.Random(2026)
    for i in range(count):
        write_file(os.path.join(outdir, f"clean{i:03}.txt"), rng)


if __name__ == "__main__":
    main()
