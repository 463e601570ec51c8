#!/usr/bin/env python3
"""A chain of booleans: a slab, then each step the union or the difference of the step before and
one primitive (sphere, cube, cone, cylinder or torus) of bounded size, turned and placed at random
over the slab. Writes the chain as scene text and, given the program, times `fennix --convert` of it
to STL and reads its peak memory (the time per step stays flat when the chain costs time linear in
its length).

  boolean_chain.py STEPS OUT.kvrx [FENNIX] [--spread]   (seed 1; BOOLEAN_CHAIN_SEED chooses another)

On a slab of one size the primitives lie thicker about each step the longer the chain (the surface
a step cuts holds more of the earlier ones); with --spread the slab grows with the chain.
"""
import argparse
import math
import os
import random
import re
import subprocess
import sys
import time


def operand(rng, half_length):
    x, z = rng.uniform(-half_length, half_length), rng.uniform(-4, 4)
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


def chain_text(steps, seed, spread=False):
    rng = random.Random(seed)
    # Spread: the slab grows with the chain (a fifth of a unit a step), so
    # that the primitives about each step's lie as thick as in a chain of a
    # hundred, however long: the work a step finds about its operand stays
    # the same, and the chain's time shows whether the step reads more.
    length = max(20.0, 0.2 * steps) if spread else 20.0
    text = "Separator {\nCube { width %g height 1 depth 10 }\n}\n" % length
    for _ in range(steps):
        operation = rng.choice((0, 2))
        text = "Boolean {\n\toperation %d\nSeparator {\n%s}\n%s}\n" % (
            operation, text, operand(rng, length / 2 - 1))
    return "#VRML V1.0 ascii\nSeparator {\n" + text + "}\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("steps", type=int, help="how many booleans")
    parser.add_argument("out", help="the scene text written (.kvrx); the STL goes beside it")
    parser.add_argument("fennix", nargs="?", help="the program that converts it, timed")
    parser.add_argument("--spread", action="store_true",
                        help="a slab a fifth of a unit long a step (at least 20), the primitives over all of it")
    options = parser.parse_args()
    steps, out = options.steps, options.out
    seed = int(os.environ.get("BOOLEAN_CHAIN_SEED", "1"))
    with open(out, "w") as f:
        f.write(chain_text(steps, seed, options.spread))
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
