#!/usr/bin/env python3
"""A chain of booleans: a slab, then each step the union or the difference of the step before and
one primitive (sphere, cube, cone, cylinder or torus) of bounded size, turned and placed at random
over the slab. Writes the chain as scene text and, given the program, times `fennix --convert` of it
to STL and reads its peak memory (the time per step stays flat when the chain costs time linear in
its length).

  boolean_chain.py STEPS OUT.kvrx [FENNIX]   (seed 1; BOOLEAN_CHAIN_SEED chooses another)
"""
import argparse
import math
import os
import random
import re
import subprocess
import sys
import time


def operand(rng):
    x, z = rng.uniform(-9, 9), rng.uniform(-4, 4)
    y = rng.uniform(-0.3, 0.6)
    axis = [rng.uniform(-1, 1) for _ in range(3)]
    length = math.sqrt(sum(a * a for a in axis)) or 1.0
    turn = "\trotation (%.4f,%.4f,%.4f) %.4f\n" % (*(a / length for a in axis), rng.uniform(-3, 3))
    kind = rng.choice(("Sphere", "Cube", "Cone", "Cylinder", "Torus"))
    size = rng.uniform(0.3, 0.9)
    if kind == "Sphere":
        shape = "Sphere { radius %.4f }" % size
    elif kind == "Cube":
        shape = "Cube { width %.4f height %.4f depth %.4f }" % (size * 1.5, size, size * 1.2)
    elif kind == "Cone":
        shape = "Cone { bottomRadius %.4f height %.4f }" % (size, size * 2)
    elif kind == "Cylinder":
        shape = "Cylinder { radius %.4f height %.4f }" % (size * 0.7, size * 2)
    else:
        shape = "Torus { }"
        turn += "\tscaleFactor (%.4f,%.4f,%.4f)\n" % (size, size, size)
    return "Separator {\nTransform {\n\ttranslation (%.4f,%.4f,%.4f)\n%s}\n%s\n}\n" % (x, y, z, turn, shape)


def chain_text(steps, seed):
    rng = random.Random(seed)
    text = "Separator {\nCube { width 20 height 1 depth 10 }\n}\n"
    for _ in range(steps):
        operation = rng.choice((0, 2))
        text = "Boolean {\n\toperation %d\nSeparator {\n%s}\n%s}\n" % (operation, text, operand(rng))
    return "#VRML V1.0 ascii\nSeparator {\n" + text + "}\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("steps", type=int, help="how many booleans")
    parser.add_argument("out", help="the scene text written (.kvrx); the STL goes beside it")
    parser.add_argument("fennix", nargs="?", help="the program that converts it, timed")
    options = parser.parse_args()
    steps, out = options.steps, options.out
    seed = int(os.environ.get("BOOLEAN_CHAIN_SEED", "1"))
    with open(out, "w") as f:
        f.write(chain_text(steps, seed))
    if not options.fennix:
        return 0
    stl = os.path.splitext(out)[0] + ".stl"
    start = time.monotonic()
    result = subprocess.run(["/usr/bin/time", "-v", options.fennix, "--convert", out, stl], capture_output=True,
                            text=True)
    seconds = time.monotonic() - start
    peak = re.search(r"Maximum resident set size \(kbytes\): (\d+)", result.stderr)
    print("%d steps: exit %d, %.2f s, peak %.0f MB" % (steps, result.returncode, seconds,
                                                     int(peak.group(1)) / 1024 if peak else -1))
    if result.returncode != 0:
        print(result.stderr[-2000:])
    return result.returncode


if __name__ == "__main__":
    sys.exit(main())
