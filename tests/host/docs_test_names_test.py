#!/usr/bin/env python3
"""The tests the READMEs name exist: every `ctest -R PATTERN` they show
selects at least one CTest test, every `--gtest_filter=PATTERN` at least one
case of the GoogleTest programs (each program's build lists its cases in
`<program>.cases`), and every test they name in backquotes
(`fennix.WindowTurnsTheSceneUnderXvfb`) is one.

  docs_test_names_test.py BUILD_DIR README...
"""
import fnmatch
import os
import re
import subprocess
import sys
import tempfile

NAMED = re.compile(r"`([a-z]+\.[A-Z][A-Za-z0-9]+)`")
CTEST = re.compile(r"ctest\b[^\n`]*?-R\s+('[^']+'|\S+)")
GTEST = re.compile(r"--gtest_filter=('[^']+'|\S+)")


def listed_tests(build):
    """What `ctest -N` lists for the build. It is asked from a folder of its
    own that includes the build's tests: ctest writes its log where it runs,
    and in the build folder that would overwrite the log of the suite that
    is running this test."""
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "CTestTestfile.cmake"), "w") as f:
            f.write('subdirs("%s")\n' % os.path.abspath(build))
        return subprocess.run(["ctest", "-N"], cwd=folder, capture_output=True, text=True, check=True).stdout


def listed_cases(build):
    """Every `Suite.Case` the GoogleTest programs of the build list."""
    cases = []
    for folder, _, files in os.walk(build):
        for name in files:
            if name.endswith(".cases"):
                with open(os.path.join(folder, name)) as f:
                    cases.extend(line.strip() for line in f if line.strip())
    return cases


def main():
    build, readmes = sys.argv[1], sys.argv[2:]
    listed = listed_tests(build)
    names = re.findall(r"Test\s+#\d+: (\S+)", listed)
    cases = listed_cases(build)
    if len(names) < 100:
        print("FAIL: ctest -N listed only %d tests" % len(names))
        return 1
    problems = []
    checked = 0
    for readme in readmes:
        with open(readme) as f:
            text = f.read()
        for name in NAMED.findall(text):
            checked += 1
            if name not in names:
                problems.append("%s names the test %s, which does not exist" % (readme, name))
        for pattern in CTEST.findall(text):
            checked += 1
            pattern = pattern.strip("'")
            if not any(re.search(pattern, name) for name in names):
                problems.append("%s: `ctest -R %s` selects no test" % (readme, pattern))
        for pattern in GTEST.findall(text):
            checked += 1
            pattern = pattern.strip("'")
            if not any(fnmatch.fnmatchcase(case, pattern) for case in cases):
                problems.append("%s: --gtest_filter=%s selects no test" % (readme, pattern))
    if problems:
        print("FAIL:\n" + "\n".join(problems))
        return 1
    print("PASS: %d test names and patterns found among %d tests" % (checked, len(names)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
