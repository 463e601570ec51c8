#!/usr/bin/env python3
"""Our booleans beside Manifold's and CGAL's on the fixture sphere pairs.

  compare_solids.py BUILD_DIR [--manifold-native PROGRAM] [--manifold-wasm DIR]
                    [--rounds N] [--core C] [--sizes 16,32,64,128,256] [--markdown]

Union, intersection and difference of the two UV spheres of bench_solids
(bench/SolidFixtures.h: radius 1, the second moved by (0.4, 0.3, 0.2),
16 to 256 segments), each kernel in a process of its own:
  ours      BUILD_DIR/bin/bench_solid_pairs (the library's installed headers,
            each result checked for validity as the library does by default)
  Manifold native
            PROGRAM: the timing harness of the peers folder
            (manifold_native_bench.cpp) built against Manifold compiled from
            its source as a native one-thread static library, both outside
            the project (README)
  Manifold wasm
            bench/manifold/bench_solids_manifold.mjs under node, the
            WebAssembly build of the npm package `manifold-3d` installed in
            DIR (`npm install manifold-3d@3.5.4` there, outside the project),
            one thread, its code compiled before the timing
  CGAL      BUILD_DIR/bin/bench_solids_cgal SEGMENTS OP cgal (corefinement;
            built only where libcgal-dev is installed, README)
A kernel whose program or folder is not given or missing is left out of
the table; the folders are the reader's own, never one of this machine.

Method: every process pinned to the same core (taskset), the kernels
interleaved size by size and round by round (the order turns each round, so
a load that comes and goes weighs on all alike); each process prints the
median CPU time per operation over a few samples of about 0.2 s, and the
table gives the median over the rounds with the spread (lowest..highest).
"""
import argparse
import os
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OPS = ("union", "intersection", "difference")


def run(command, core):
    out = subprocess.run(["taskset", "-c", str(core)] + command, capture_output=True, text=True)
    if out.returncode != 0:
        sys.exit("%s failed (%d): %s" % (" ".join(command), out.returncode, out.stderr.strip()))
    return out.stdout


def ours(build, segments, core):
    times = {}
    for line in run([os.path.join(build, "bin", "bench_solid_pairs"), str(segments), "3"], core).splitlines():
        words = line.split()
        times[words[1]] = float(words[2])
    return times


def manifold(module_dir, segments, core):
    script = os.path.join(HERE, "manifold", "bench_solids_manifold.mjs")
    command = ["node", "--no-liftoff", "--no-wasm-lazy-compilation", script, module_dir, str(segments), "3"]
    times = {}
    for line in run(command, core).splitlines():
        words = line.split()
        times[words[1]] = float(words[2])
    return times


def manifold_native(program, segments, core):
    times = {}
    for line in run([program, str(segments), "3"], core).splitlines():
        words = line.split()
        if len(words) == 4 and words[0] == str(segments):
            times[words[1]] = float(words[2])
    return times


def cgal(program, segments, core):
    times = {}
    for op in range(3):
        for line in run([program, str(segments), str(op), "cgal"], core).splitlines():
            words = line.split()
            if len(words) == 6 and words[0] == str(segments):
                times[words[1]] = float(words[3])
    return times


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build")
    parser.add_argument("--manifold-native", metavar="PROGRAM",
                        help="manifold_native_bench built against a native Manifold (outside the project)")
    parser.add_argument("--manifold-wasm", "--manifold", metavar="DIR", dest="manifold_wasm",
                        help="the folder manifold-3d was installed in with npm (outside the project)")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--core", default="5", help="the core every process is pinned to")
    parser.add_argument("--sizes", default="16,32,64,128,256")
    parser.add_argument("--markdown", action="store_true", help="print the table as Markdown")
    args = parser.parse_args()

    kernels = [("ours", lambda n: ours(args.build, n, args.core))]
    if args.manifold_native and os.access(args.manifold_native, os.X_OK):
        kernels.append(("Manifold native", lambda n: manifold_native(args.manifold_native, n, args.core)))
    else:
        print("Manifold native left out: give --manifold-native PROGRAM (README)", file=sys.stderr)
    if args.manifold_wasm and os.path.exists(
            os.path.join(args.manifold_wasm, "node_modules", "manifold-3d", "manifold.js")):
        kernels.append(("Manifold wasm", lambda n: manifold(args.manifold_wasm, n, args.core)))
    else:
        print("Manifold wasm left out: give --manifold-wasm DIR holding node_modules/manifold-3d (README)",
              file=sys.stderr)
    cgal_program = os.path.join(args.build, "bin", "bench_solids_cgal")
    if os.path.exists(cgal_program):
        kernels.append(("CGAL", lambda n: cgal(cgal_program, n, args.core)))
    else:
        print("CGAL left out: build the target bench_solids_cgal (README)", file=sys.stderr)

    sizes = [int(s) for s in args.sizes.split(",")]
    samples = {(name, n, op): [] for name, _ in kernels for n in sizes for op in OPS}
    for r in range(args.rounds):
        for n in sizes:
            # Ours first in the first round: it writes the OFF fixtures the
            # others read.
            order = kernels[r % len(kernels):] + kernels[:r % len(kernels)] if r else kernels
            for name, measure in order:
                for op, ms in measure(n).items():
                    samples[(name, n, op)].append(ms)

    names = [name for name, _ in kernels]
    others = names[1:]
    if args.markdown:
        print("| segments | operation | " + " | ".join(names) + " | "
              + " | ".join("ours / " + o for o in others) + " |")
        print("|---" * (2 + len(names) + len(others)) + "|")
    else:
        print("%-8s %-13s " % ("segments", "operation")
              + " ".join("%22s" % (n + " ms") for n in names) + " "
              + " ".join("%12s" % ("/" + o) for o in others))
    for n in sizes:
        for op in OPS:
            medians = [statistics.median(samples[(name, n, op)]) for name in names]
            spreads = ["%.2f (%.2f..%.2f)" % (m, min(samples[(name, n, op)]), max(samples[(name, n, op)]))
                       for m, name in zip(medians, names)]
            ratios = ["%.2f" % (medians[0] / m) for m in medians[1:]]
            if args.markdown:
                print("| %d | %s | " % (n, op) + " | ".join("%.2f ms" % m for m in medians) + " | "
                      + " | ".join(ratios) + " |")
            else:
                print("%-8d %-13s " % (n, op) + " ".join("%22s" % s for s in spreads) + " "
                      + " ".join("%12s" % r for r in ratios))


if __name__ == "__main__":
    main()
