#!/usr/bin/env python3
"""No line of the named files is wider than LIMIT characters: a table whose
rows run off the screen (the dispatch table's methods with their calls and
words) is read by scrolling sideways, and its long lines hide what a row says.

  line_width_test.py LIMIT FILE...
Prints "PASS: ..." when every line fits, else one line per offence.
"""
import sys


def main():
    limit, files = int(sys.argv[1]), sys.argv[2:]
    if not files:
        print("FAIL: no file named")
        return 1
    problems = []
    lines = 0
    for path in files:
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                lines += 1
                width = len(line.rstrip("\n"))
                if width > limit:
                    problems.append("%s:%d: %d characters (at most %d)" % (path, number, width, limit))
    if problems:
        print("\n".join(problems))
        print("FAIL: %d lines wider than %d" % (len(problems), limit))
        return 1
    print("PASS: %d lines of %d files, none wider than %d" % (lines, len(files), limit))
    return 0


if __name__ == "__main__":
    sys.exit(main())
