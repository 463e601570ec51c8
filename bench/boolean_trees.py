#!/usr/bin/env python3
"""Random boolean trees through `fennix --convert` to STL (the trees of tests/lib/boolean_trees.py:
depth 1-4, every operation, hollow operands, one tree in four with an operand that fails): counts
the trees written, the refusals by their cause and the written volumes that differ from the tree's
(sampled apart from the kernel). A tree with a failing operand must be refused; any other written.

  boolean_trees.py FENNIX [TREES [FIRST_SEED]]   (default 200 trees from seed 0)
"""
import collections
import os
import re
import subprocess
import sys
import tempfile
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '../tests/lib'))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '../tests/host'))
import boolean_trees  # noqa: E402
from boolean_trees_commands_test import stl_volume  # noqa: E402


def cause(text):
    """The refusal's cause, in the words of its deepest reason."""
    reason = text.strip().splitlines()[-1] if text.strip() else "no message"
    reason = reason.split("could not be evaluated: ")[-1]
    reason = re.sub(r"operand \d+( \"[^\"]*\")?", "operand N", reason)
    reason = re.sub(r"\(\d+ problems\)", "", reason)
    reason = re.sub(r"-?\d+(\.\d+)?(e[-+]?\d+)?", "#", reason)
    return reason.strip()


def main():
    fennix = sys.argv[1]
    trees = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    first = int(sys.argv[3]) if len(sys.argv) > 3 else 0
    folder = tempfile.mkdtemp(prefix="boolean_trees_")
    counts = collections.Counter()
    causes = collections.Counter()
    wrong = []
    for seed in range(first, first + trees):
        failing = seed % 4 == 3
        tree = boolean_trees.random_tree(seed, failing=failing)
        scene = os.path.join(folder, "tree.kvrx")
        stl = os.path.join(folder, "tree.stl")
        with open(scene, "w") as f:
            f.write(boolean_trees.scene_text(tree))
        if os.path.exists(stl):
            os.remove(stl)
        result = subprocess.run([fennix, "--convert", scene, stl], capture_output=True, text=True, timeout=600)
        if result.returncode != 0:
            counts["refused (operand that fails)" if failing else "refused (kernel)"] += 1
            causes[("expected: " if failing else "") + cause(result.stderr)] += 1
            continue
        if failing:
            counts["written with an operand that fails"] += 1
            wrong.append("seed %d: written with an operand that fails" % seed)
            continue
        counts["written"] += 1
        volume, error = boolean_trees.sampled_volume(tree, 20000, seed)
        got = stl_volume(stl)
        if abs(got - volume) > 5 * error + 0.02:
            wrong.append("seed %d: volume %.4g, the tree's %.4g +- %.2g" % (seed, got, volume, error))
    print("%d trees (seeds %d-%d)" % (trees, first, first + trees - 1))
    for what, n in sorted(counts.items()):
        print("  %-40s %d" % (what, n))
    print("refusals by cause:")
    for what, n in causes.most_common():
        print("  %4d  %s" % (n, what))
    print("wrong: %d" % len(wrong))
    for line in wrong:
        print("  " + line)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
