#!/usr/bin/env python3
"""bench/compare_solids.py with stand-in kernels: the table sets our median
beside each peer's, a refusal shows as such, and a kernel that prints no time
for an operation stops the run at once, naming the kernel, the operation, the
pair and the size (it ran for hours and then died making the table, every
figure lost, when a peer's harness skipped a size it did not know). The
stand-ins print planted times and count their runs. Prints PASS: or FAIL:."""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "bench", "compare_solids.py")

# Our harness: SEGMENTS SAMPLES PAIR, one line per operation (segments,
# operation, median ms, faces, volume). The native peer's has four columns.
# Each appends a line to its count file for every run; what it prints is set
# by the case (a time, "refused", or nothing for that operation).
OURS = r'''#!/bin/sh
echo run >> "%(work)s/ours.count"
for op in union intersection difference; do
  case "$op" in
    %(ours_refuses)s) echo "$1 $op refused" ;;
    *) echo "$1 $op %(ours_ms)s 12 1.0" ;;
  esac
done
'''
NATIVE = r'''#!/bin/sh
echo run >> "%(work)s/native.count"
for op in union intersection difference; do
  case "$op" in
    %(native_skips)s) ;;
    *) echo "$1 $op %(native_ms)s 12" ;;
  esac
done
'''

CASES = [
    # (what, ours refuses, native skips, exit 0, lines expected, text expected in stderr)
    ("every operation timed", "none", "none", True,
     ["| sphere | 16 | union | 2.00 | 4.00 | 0.50 |", "| sphere | 32 | difference | 2.00 | 4.00 | 0.50 |"], ""),
    ("ours refuses the intersection", "intersection", "none", True,
     ["| sphere | 16 | intersection | refused | 4.00 | - |", "| sphere | 16 | union | 2.00 | 4.00 | 0.50 |"], ""),
    ("the peer prints no difference", "none", "difference", False, [],
     "Manifold native printed no time for the difference of sphere at 16 segments"),
    ("the peer prints no union and no intersection", "none", "union|intersection", False, [],
     "Manifold native printed no time for the union and intersection of sphere at 16 segments"),
]


def write(path, text):
    with open(path, "w") as out:
        out.write(text)
    os.chmod(path, 0o755)


def runs(work, name):
    try:
        with open(os.path.join(work, name + ".count")) as counted:
            return len(counted.read().split())
    except FileNotFoundError:
        return 0


def main():
    failures = []
    for what, ours_refuses, native_skips, succeeds, lines, told in CASES:
        work = tempfile.mkdtemp(prefix="compare-solids-test-")
        os.makedirs(os.path.join(work, "build", "bin"))
        write(os.path.join(work, "build", "bin", "bench_solid_pairs"),
              OURS % {"work": work, "ours_refuses": ours_refuses, "ours_ms": "2.0"})
        write(os.path.join(work, "native"), NATIVE % {"work": work, "native_skips": native_skips, "native_ms": "4.0"})
        out = subprocess.run([sys.executable, SCRIPT, os.path.join(work, "build"), "--rounds", "3", "--core", "0",
                              "--sizes", "16,32", "--pairs", "sphere", "--timeout", "60",
                              "--manifold-native", os.path.join(work, "native"), "--markdown"],
                             capture_output=True, text=True)
        if (out.returncode == 0) != succeeds:
            failures.append("%s: exit %d (stderr: %s)" % (what, out.returncode, out.stderr.strip()[-300:]))
            continue
        for line in lines:
            if line not in out.stdout.splitlines():
                failures.append("%s: no line %r in:\n%s" % (what, line, out.stdout))
        if told and told not in out.stderr:
            failures.append("%s: %r not told; stderr: %s" % (what, told, out.stderr.strip()[-300:]))
        if succeeds:
            # Three rounds of two sizes, each kernel once a size a round.
            if runs(work, "ours") != 6 or runs(work, "native") != 6:
                failures.append("%s: %d and %d runs, not 6 each" % (what, runs(work, "ours"), runs(work, "native")))
        elif runs(work, "native") != 1:
            # Stopped at the first answer short of an operation, not at the end.
            failures.append("%s: the peer ran %d times before the run stopped" % (what, runs(work, "native")))
    if failures:
        print("FAIL: " + "\nFAIL: ".join(failures))
        return 1
    print("PASS: %d cases of stand-in kernels tabled or stopped as they must be" % len(CASES))
    return 0


if __name__ == "__main__":
    sys.exit(main())
