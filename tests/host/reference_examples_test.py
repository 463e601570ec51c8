#!/usr/bin/env python3
"""Every example on the reference pages runs as the page says it does.

- A row of the LISP page's tables (name, form, meaning, example, gives):
  typed into a fresh `fennix --lisp`, an example with a result in the last
  column prints that result as its value and succeeds; one without (it needs
  a formula's node, a file, or ends the program) still meets no name that
  `fennix --lisp` does not know.
- A fenced `lisp` block, on any page, runs through `fennix --lisp` and prints
  one value per expression: the lines of the `text` block right after it.
- A fenced `kvrx` block is a whole scene: `fennix --convert` reads and writes
  it without a message.
- A page with no example at all says so in the result (the scripting and
  scene-text pages are tables of what each name takes).

  reference_examples_test.py FENNIX PAGE...

FENNIX is the program, each PAGE a committed page (docs/reference/*.md).
"""
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile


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


def blocks(page):
    """(language, text, line) of each fenced block of the page."""
    found = []
    lines = page.splitlines()
    i = 0
    while i < len(lines):
        match = re.match(r"^```(\w*)\s*$", lines[i])
        if not match:
            i += 1
            continue
        start = i
        i += 1
        body = []
        while i < len(lines) and not lines[i].startswith("```"):
            body.append(lines[i])
            i += 1
        found.append((match.group(1), "\n".join(body) + "\n", start + 1))
        i += 1
    return found


def block_problems(fennix, page_path, page):
    """The problems of the page's fenced blocks, and how many ran."""
    problems = []
    ran = 0
    found = blocks(page)
    for index, (language, text, line) in enumerate(found):
        where = "%s:%d" % (os.path.basename(page_path), line)
        if language == "lisp":
            if index + 1 >= len(found) or found[index + 1][0] != "text":
                problems.append("%s: a lisp block without the text block of what it gives" % where)
                continue
            done = run(fennix, text)
            if done.stdout != found[index + 1][1]:
                problems.append("%s: gives\n%s\nthe page shows\n%s%s" % (where, done.stdout, found[index + 1][1],
                                                                          done.stderr))
            ran += 1
        elif language == "kvrx":
            with tempfile.TemporaryDirectory() as folder:
                scene = os.path.join(folder, "example.kvrx")
                with open(scene, "w") as f:
                    f.write(text)
                done = subprocess.run([fennix, "--convert", scene, os.path.join(folder, "out.kvrx")],
                                      capture_output=True, text=True, timeout=60)
            if done.returncode != 0 or done.stderr:
                problems.append("%s: fennix --convert says (status %d):\n%s" % (where, done.returncode, done.stderr))
            ran += 1
        elif language not in ("text",):
            problems.append("%s: a %r block, which no test runs" % (where, language))
    return problems, ran


def main():
    fennix, page_paths = sys.argv[1], sys.argv[2:]
    problems = []
    told = []
    for page_path in page_paths:
        with open(page_path) as f:
            page = f.read()
        found = rows(page)
        page_problems, ran = block_problems(fennix, page_path, page)
        problems.extend(page_problems)
        name = os.path.basename(page_path)
        if not found and not ran:
            told.append("%s has no examples" % name)
            continue
        with_result = sum(result is not None for _, _, result, _ in found)
        # Each example runs in a process of its own, so they run side by side;
        # the problems are told in the page's order.
        with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
            for found_problems in pool.map(lambda row: problems_of(fennix, *row), found):
                problems.extend(found_problems)
        if found and len(found) < 100:
            problems.append("only %d rows read from %s" % (len(found), page_path))
        told.append("%s: %d examples give what the page shows, %d others meet only known names, %d blocks run"
                    % (name, with_result, len(found) - with_result, ran))
    if problems:
        print("FAIL: %d problems:\n%s" % (len(problems), "\n".join(problems[:40])))
        return 1
    print("PASS: " + "; ".join(told))
    return 0


if __name__ == "__main__":
    sys.exit(main())
