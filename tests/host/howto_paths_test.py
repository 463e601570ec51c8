#!/usr/bin/env python3
"""The how-to page names what exists: the sections of docs/architecture/howto.md
that tell a newcomer where an addition goes ("Where a new class goes",
"Paths for a newcomer") are walked as a newcomer would read them.

- Every file or folder they name in backquotes exists, except a file an
  item marks "(new)" (which must not exist yet, in a folder that does) and
  the page's example names (the wedge, the widget), which are made up (a
  walk of the page that makes them, word for word, passes too).
- Each path of "Paths for a newcomer" states how many files it touches ("five
  files"), and its numbered items name exactly that many, each at the start
  of its item.
- Every test they name exists: a GoogleTest case (`Suite.Case`) among the
  cases the test programs of the build list, a GoogleTest suite
  (`SuiteTest`) with at least one case, a CTest test (`docs.ReferencesAreCurrent`)
  in `ctest -N`.

A file renamed, a table moved or a test renamed fails here until the page
follows; so does a path that grew a file its count does not say.

  howto_paths_test.py BUILD_DIR HOWTO_MD
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from docs_test_names_test import listed_cases, listed_tests  # noqa: E402

SECTIONS = ("Where a new class goes", "Paths for a newcomer")
# The page's example names: what a newcomer would add, not files of the tree.
EXAMPLES = ("Wedge", "Widget")
NUMBERS = {"one": 1, "two": 2, "three": 3, "four": 4, "five": 5, "six": 6, "seven": 7, "eight": 8,
           "nine": 9, "ten": 10, "eleven": 11, "twelve": 12}
PATH = re.compile(r"^[A-Za-z0-9_.+-]+(/[A-Za-z0-9_.+-]+)*(/|\.(h|cpp|md|py|cmake|txt|headers))$")
CASE = re.compile(r"^([A-Z][A-Za-z0-9]*)\.([A-Z][A-Za-z0-9]*)$")
SUITE = re.compile(r"^[A-Z][A-Za-z0-9]*Test$")
CTEST = re.compile(r"^[a-z]+\.[A-Z][A-Za-z0-9]*$")
PATH_HEAD = re.compile(r"^\*\*(A new [^*]+)\*\* \((\w+) files?\b")
ITEM = re.compile(r"^\d+\. ((?:`[^`]+`(?: \(new\))?(?:, | and )?)+):")


def section(text, title):
    start = text.index("## " + title + "\n")
    end = text.find("\n## ", start + 1)
    return text[start:end if end >= 0 else len(text)]


def paths_of(text):
    """{path title: (stated count, [(file, new)])} of "Paths for a newcomer"."""
    paths = {}
    current = None
    for line in text.splitlines():
        head = PATH_HEAD.match(line)
        if head:
            word = head.group(2).lower()
            count = NUMBERS.get(word, int(word) if word.isdigit() else -1)
            current = head.group(1)
            paths[current] = (count, [])
            continue
        item = ITEM.match(line)
        if item and current:
            for name, new in re.findall(r"`([^`]+)`( \(new\))?", item.group(1)):
                paths[current][1].append((name, bool(new)))
    return paths


def main():
    build, page = sys.argv[1], sys.argv[2]
    # The checkout holds docs/, wherever in it the page lies.
    root = os.path.dirname(os.path.abspath(page))
    while os.path.basename(root) != "docs" and os.path.dirname(root) != root:
        root = os.path.dirname(root)
    root = os.path.dirname(root)
    with open(page) as f:
        text = f.read()
    problems = []
    try:
        parts = {title: section(text, title) for title in SECTIONS}
    except ValueError as missing:
        print("FAIL: %s has no section %s" % (page, missing))
        return 1
    walked = paths_of(parts["Paths for a newcomer"])
    if len(walked) < 4:
        problems.append("\"Paths for a newcomer\" holds %d paths with a count of files" % len(walked))
    new_files = set()
    for title, (count, files) in walked.items():
        names = []
        for name, new in files:
            if name not in names:
                names.append(name)
            if new:
                new_files.add(name)
                # A newcomer who follows the page word for word makes the
                # example's own files; only a file of the tree's may not be
                # called new.
                example = any(e in name for e in EXAMPLES)
                if os.path.exists(os.path.join(root, name)) and not example:
                    problems.append("%s: %s is marked new but exists" % (title, name))
                elif not os.path.isdir(os.path.join(root, os.path.dirname(name))):
                    problems.append("%s: the folder of the new file %s does not exist" % (title, name))
        if count != len(names):
            problems.append("%s says %d files, and its items name %d: %s" % (title, count, len(names), ", ".join(names)))
    cases = listed_cases(build)
    listed = listed_tests(build)
    ctests = set(re.findall(r"Test\s+#\d+: (\S+)", listed))
    suites = {re.sub(r"^[^.]*/", "", case).split(".")[0] for case in cases}
    # Code such as `tables.Visit` reads like a CTest name: only the prefixes
    # CTest's names use are taken for one.
    prefixes = {name.split(".")[0] for name in ctests if "." in name}
    plain_cases = {re.sub(r"/\d+$", "", re.sub(r"^[^.]*/", "", case)) for case in cases}
    files = tests = 0
    for title, part in parts.items():
        for token in sorted(set(re.findall(r"`([^`\n]+)`", part))):
            if PATH.match(token) and "/" in token.rstrip("/"):
                if token in new_files or any(example in token for example in EXAMPLES):
                    continue
                files += 1
                if not os.path.exists(os.path.join(root, token)):
                    problems.append("%s names %s, which does not exist" % (title, token))
            elif CASE.match(token) and not token.endswith((".h", ".cpp")):
                tests += 1
                if token not in plain_cases:
                    problems.append("%s names the test %s, which no test program has" % (title, token))
            elif SUITE.match(token):
                tests += 1
                if token not in suites:
                    problems.append("%s names the tests %s, which no test program has" % (title, token))
            elif CTEST.match(token) and token.split(".")[0] in prefixes:
                tests += 1
                if token not in ctests:
                    problems.append("%s names the test %s, which ctest does not list" % (title, token))
    if problems:
        print("\n".join(problems))
        print("FAIL: %d problems in the how-to sections of %s" % (len(problems), page))
        return 1
    print("PASS: %d paths (%s), %d files and %d tests named, all there" % (
        len(walked), "; ".join("%s: %d files" % (t, c) for t, (c, _) in walked.items()), files, tests))
    return 0


if __name__ == "__main__":
    sys.exit(main())
