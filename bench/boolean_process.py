#!/usr/bin/env python3
"""One boolean through whole processes: a 256-segment sphere with a 256-slice cylinder through it
(the sphere_cylinder fixture pair of bench/SolidFixtures.h as scene nodes: radius 1 at the origin,
radius 0.5 and height 3 at (0.3, 0.2, 0.1)), written as scene files and converted to STL by
`fennix --convert`, beside native Manifold's process on the same pair's OFF files
(bench/manifold/manifold_native_once.cpp, built outside the project). A run of each side without
the boolean (both operands written as they are) gives what the boolean's own work is counted above.

  boolean_process.py FENNIX [--native PROGRAM] [--rounds N] [--core C] [--segments N]

The OFF files are the ones bench_solid_pairs writes (TMPDIR/fennix_solid_fixtures/); run
`bench_solid_pairs SEGMENTS --digest sphere_cylinder` once first. Every process pinned to one core,
the two sides and the four runs interleaved round by round; CPU time (user and system) of each
process, the median over the rounds with the spread.
"""
import argparse
import os
import statistics
import subprocess
import tempfile

OPS = ("none", "union", "intersection", "difference")


def scene(op, segments):
    operands = ("Separator {\nSphere {\n\tradius 1\n\tsegments %d\n}\n}\n"
                "Separator {\nTransform {\n\ttranslation (0.3,0.2,0.1)\n}\n"
                "Cylinder {\n\tradius 0.5\n\theight 3\n\tslices %d\n}\n}\n") % (segments, segments)
    if op == "none":
        body = "Separator {\n%s}\n" % operands
    else:
        body = "Boolean {\n\toperation %d\nSeparator {\n%s}\n}\n" % (OPS.index(op) - 1, operands)
    return "#VRML V1.0 ascii 102\nSeparator {\nObject {\n%s}\n}\n" % body


def cpu_ms(command, core):
    p = subprocess.Popen(["taskset", "-c", str(core)] + command, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE)
    _, status, usage = os.wait4(p.pid, 0)
    if status != 0:
        raise SystemExit("%s failed: %s" % (" ".join(command), p.stderr.read().decode()))
    return (usage.ru_utime + usage.ru_stime) * 1000.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("fennix")
    parser.add_argument("--native", metavar="PROGRAM")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--core", default="7")
    parser.add_argument("--segments", type=int, default=256)
    args = parser.parse_args()
    fixtures = os.path.join(tempfile.gettempdir(), "fennix_solid_fixtures")
    off = [os.path.join(fixtures, "sphere_cylinder_%s_%d.off" % (s, args.segments)) for s in "ab"]
    if args.native and not all(os.path.exists(f) for f in off):
        raise SystemExit("missing %s: run bench_solid_pairs %d --digest sphere_cylinder first" %
                         (off[0], args.segments))
    times = {}
    with tempfile.TemporaryDirectory() as work:
        for op in OPS:
            with open(os.path.join(work, op + ".kvrx"), "w") as f:
                f.write(scene(op, args.segments))
        for _ in range(args.rounds):
            for op in OPS:
                times.setdefault(("ours", op), []).append(cpu_ms(
                    [args.fennix, "--convert", os.path.join(work, op + ".kvrx"), os.path.join(work, op + ".stl")],
                    args.core))
                if args.native:
                    times.setdefault(("native", op), []).append(cpu_ms(
                        [args.native, off[0], off[1], op, os.path.join(work, "native.stl")], args.core))
    for side in ("ours", "native"):
        if (side, "none") not in times:
            continue
        base = statistics.median(times[(side, "none")])
        for op in OPS:
            t = times[(side, op)]
            above = "" if op == "none" else ", boolean %.0f ms above none" % (statistics.median(t) - base)
            print("%-6s %-12s %4.0f ms (%.0f..%.0f)%s" % (side, op, statistics.median(t), min(t), max(t), above))


if __name__ == "__main__":
    main()
