#!/usr/bin/env python3
"""check_links.py ROOT: every relative link and image in the Markdown files
under ROOT names a file under ROOT, and every #anchor a heading of that
file (as the anchors of a rendered README are made: lower case, blanks as
hyphens, punctuation dropped). Prints each dangling link; status 1 if any."""
import os
import re
import sys

LINK = re.compile(r"\]\(([^)\s]+)\)")


def lines_outside_code(path):
    fenced = False
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            if line.startswith("```"):
                fenced = not fenced
            elif not fenced:
                yield number, line


def anchors(path):
    found = set()
    for _, line in lines_outside_code(path):
        heading = re.match(r"#+ (.*)", line)
        if heading:
            text = re.sub(r"[^\w\- ]", "", heading.group(1).strip().lower())
            found.add(text.replace(" ", "-"))
    return found


def dangling(root, path):
    for number, line in lines_outside_code(path):
        for target in LINK.findall(line):
            if re.match(r"[a-z]+:", target):
                continue
            file_part, _, anchor = target.partition("#")
            linked = os.path.realpath(os.path.join(os.path.dirname(path), file_part))
            where = f"{os.path.relpath(path, root)}:{number}: {target}"
            if os.path.commonpath([linked, root]) != root or not os.path.exists(linked):
                yield f"{where}: no such file in the tree"
            elif anchor and os.path.isfile(linked) and anchor not in anchors(linked):
                yield f"{where}: no such heading"


def main():
    root = os.path.realpath(sys.argv[1])
    problems = []
    for folder, _, files in os.walk(root):
        for name in sorted(files):
            if name.endswith(".md"):
                problems += dangling(root, os.path.join(folder, name))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
