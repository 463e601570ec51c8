#!/usr/bin/env python3
"""Random boolean trees through `fennix --convert` to STL (the trees of tests/lib/boolean_trees.py:
depth 1-4, every operation, hollow operands, one tree in four with an operand that fails): counts
the trees written, the refusals by their cause and the written volumes that differ from the tree's
(sampled apart from the kernel). A tree with a failing operand must be refused; any other written.

  boolean_trees.py FENNIX [TREES [FIRST_SEED]] [--shrink RATIO]   (default 200 trees from seed 0)

With --shrink, one cube in three of each tree (at least one) is made smaller by a factor drawn
evenly in its exponent from 1 to RATIO (about its centre): a cube that then decides the tree at its
own centre must decide the written surface there too (the parity of a ray's crossings), or it
was left out (sampling cannot see a cube a millionth across).
"""
import argparse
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
import stl  # noqa: E402


def cause(text):
    """The refusal's cause, in the words of its deepest reason."""
    reason = text.strip().splitlines()[-1] if text.strip() else "no message"
    reason = reason.split("could not be evaluated: ")[-1]
    reason = re.sub(r"operand \d+( \"[^\"]*\")?", "operand N", reason)
    reason = re.sub(r"\(\d+ problems\)", "", reason)
    reason = re.sub(r"-?\d+(\.\d+)?(e[-+]?\d+)?", "#", reason)
    return reason.strip()


def left_out(path, shrunk, tree):
    """The shrunk cubes that decide the tree at their centre where the written surface answers at that
    centre as the tree without them would."""
    corners = stl.vertices(path)
    return [cube for cube in shrunk
            if boolean_trees.cube_matters(tree, cube) and stl.contains(corners, cube.at) != tree.contains(cube.at)]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("fennix", help="the program to run (build/bin/fennix)")
    parser.add_argument("trees", nargs="?", type=int, default=200, help="how many trees (200)")
    parser.add_argument("first", nargs="?", type=int, default=0, help="the first tree's seed (0)")
    parser.add_argument("--shrink", type=float, metavar="RATIO",
                        help="make one cube in three smaller by up to this factor")
    options = parser.parse_args()
    fennix, trees, first, ratio = options.fennix, options.trees, options.first, options.shrink
    folder = tempfile.mkdtemp(prefix="boolean_trees_")
    counts = collections.Counter()
    causes = collections.Counter()
    wrong = []
    for seed in range(first, first + trees):
        failing = seed % 4 == 3
        tree = boolean_trees.random_tree(seed, failing=failing)
        shrunk = boolean_trees.shrink(tree, seed, ratio) if ratio else []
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
        for cube in left_out(stl, shrunk, tree):
            wrong.append("seed %d: the cube %.3g across at (%.4g, %.4g, %.4g) left out"
                         % (seed, max(cube.size), *cube.at))
    print("%d trees (seeds %d-%d)%s" % (trees, first, first + trees - 1,
                                          ", one cube in three shrunk up to %g times" % ratio if ratio else ""))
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
