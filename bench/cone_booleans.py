#!/usr/bin/env python3
"""Booleans of finely capped cones, each a scene of a few lines, converted to
STL by the whole program: wall and CPU time and peak resident memory.

  cone_booleans.py FENNIX [--core C] [--runs N] [--scenes DIR] [--only NAME]

Each scene of bench/cone_scenes/ (cones of 400 slices and 400 cap rings:
five in a union, two intersected, three in a union, a union minus a cone,
a cylinder of 400 slices minus a cone) is converted N times (5 by default)
by `FENNIX --convert scene out.stl`, pinned to one core with taskset; the
medians are printed with the volume of the STL written, so that a faster
run is seen to bound the same solid. Peak memory is the child's maximum
resident set as the kernel counts it (wait4's ru_maxrss).
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "lib"))
from stl import volume_and_count as stl_volume  # noqa: E402


def one_run(fennix, scene, out, core):
    command = [fennix, "--convert", scene, out]
    if core is not None:
        command = ["taskset", "-c", str(core)] + command
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    errors = child.stderr.read().decode(errors="replace")
    child.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError("%s failed: %s" % (os.path.basename(scene), errors.strip()))
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("fennix")
    parser.add_argument("--core", help="the core (or taskset list) every run is pinned to")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--scenes", default=os.path.join(HERE, "cone_scenes"))
    parser.add_argument("--only", help="only the scene of this name (without .kvrx)")
    args = parser.parse_args()
    names = sorted(n[:-5] for n in os.listdir(args.scenes) if n.endswith(".kvrx"))
    if args.only:
        names = [n for n in names if n == args.only]
    print("%-22s %9s %9s %9s %12s %9s" % ("scene", "wall s", "CPU s", "peak MB", "volume", "triangles"))
    with tempfile.TemporaryDirectory() as work:
        for name in names:
            scene = os.path.join(args.scenes, name + ".kvrx")
            out = os.path.join(work, name + ".stl")
            runs = [one_run(args.fennix, scene, out, args.core) for _ in range(args.runs)]
            volume, triangles = stl_volume(out)
            print("%-22s %9.3f %9.3f %9.1f %12.6f %9d" % (
                name, statistics.median(r[0] for r in runs), statistics.median(r[1] for r in runs),
                statistics.median(r[2] for r in runs), volume, triangles), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
