#!/usr/bin/env python3
"""Every example on the LISP reference page runs as the page says it does:
typed into a fresh `fennix --lisp`, an example with a result in the last
column prints that result as its value and succeeds; one without (it needs a
formula's node, a file, or ends the program) still meets no name that
`fennix --lisp` does not know.

  lisp_reference_test.py FENNIX PAGE

FENNIX is the program, PAGE the committed page (docs/reference/lisp.md).
"""
import concurrent.futures
import os
import re
import subprocess
import sys


def cells(row):
    """The cells of a table row, split at bars that are not escaped."""
    parts = re.split(r"(?<!\\)\|", row.strip())[1:-1]
    return [part.strip().replace("\\|", "|") for part in parts]


def code(cell):
    """The text of a code cell, None for any other cell."""
    if len(cell) >= 2 and cell.startswith("`") and cell.endswith("`"):
        return cell[1:-1]
    return None


def rows(page):
    """(name, example, result or None, what the last column says) per row."""
    found = []
    for line in page.splitlines():
        if not line.startswith("| `"):
            continue
        parts = cells(line)
        if len(parts) != 5:
            continue
        found.append((code(parts[0]), code(parts[3]), code(parts[4]), parts[4]))
    return found


def run(fennix, example):
    return subprocess.run([fennix, "--lisp"], input=example + "\n", capture_output=True, text=True, timeout=60)


def problems_of(fennix, name, example, result, gives):
    if example is None:
        return ["%s: no example" % name]
    done = run(fennix, example)
    if result is None:
        if "is undefined" in done.stderr:
            return ["%s: %s meets an undefined name in fennix --lisp:\n%s" % (name, example, done.stderr)]
        return []
    values = done.stdout.rstrip("\n").split("\n")
    if done.returncode != 0 or values[-1] != result:
        return ["%s: %s gives %r (status %d), the page says %s\n%s" % (name, example, values[-1], done.returncode,
                                                                      gives, done.stderr)]
    return []


def main():
    fennix, page_path = sys.argv[1], sys.argv[2]
    with open(page_path) as f:
        found = rows(f.read())
    problems = []
    with_result = sum(result is not None for _, _, result, _ in found)
    # Each example runs in a process of its own, so they run side by side;
    # the problems are told in the page's order.
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        for found_problems in pool.map(lambda row: problems_of(fennix, *row), found):
            problems.extend(found_problems)
    if len(found) < 100:
        problems.append("only %d rows read from %s" % (len(found), page_path))
    if problems:
        print("FAIL: %d problems with %s:\n%s" % (len(problems), page_path, "\n".join(problems[:40])))
        return 1
    print("PASS: %d examples give what the page shows, %d others meet only known names"
          % (with_result, len(found) - with_result))
    return 0


if __name__ == "__main__":
    sys.exit(main())
