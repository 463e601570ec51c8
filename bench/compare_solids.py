#!/usr/bin/env python3
"""Our booleans beside Manifold's and CGAL's on the fixture pairs.

  compare_solids.py BUILD_DIR [--manifold-native PROGRAM] [--manifold-wasm DIR]
                    [--rounds N] [--core C] [--sizes 16,32,64,128,256]
                    [--pairs sphere,sphere_cylinder,...] [--markdown]

Union, intersection and difference of the fixture pairs of
bench/SolidFixtures.h at 16 to 256 segments: the two UV spheres of
bench_solids (radius 1, the second moved by (0.4, 0.3, 0.2)), a sphere with a
cylinder through it, a torus with a box cutting its ring, a cone with a
sphere, a sphere and a cylinder each with its own copy turned by 0.1 rad.
Our side writes each pair once as OFF files and every kernel reads those
same triangles. Each kernel runs in a process of its own:
  ours      BUILD_DIR/bin/bench_solid_pairs (the library's installed headers,
            each result checked for validity as the library does by default)
  Manifold native
            PROGRAM: bench/manifold/manifold_native_pairs.cpp built against
            Manifold compiled from its source as a native one-thread static
            library, outside the project (README)
  Manifold wasm
            bench/manifold/bench_solids_manifold.mjs under node, the
            WebAssembly build of the npm package `manifold-3d` installed in
            DIR (`npm install manifold-3d@3.5.4` there, outside the project),
            one thread, its code compiled before the timing
  CGAL      BUILD_DIR/bin/bench_solids_cgal SEGMENTS OP cgal PAIR (corefinement;
            built only where libcgal-dev is installed, README)
A kernel whose program or folder is not given or missing is left out of
the table; the folders are the reader's own, never one of this machine.

Method: every process pinned to the same core (taskset), the kernels
interleaved size by size and round by round (the order turns each round, so
a load that comes and goes weighs on all alike); each process prints the
median CPU time per operation over a few samples of about 0.2 s, and the
table gives the median over the rounds with the spread (lowest..highest).
An operation a kernel refuses is shown as "refused"; a process that takes
longer than --timeout seconds is stopped, shown as "over N s", and not run
again in later rounds.
"""
import argparse
import os
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OPS = ("union", "intersection", "difference")
PAIRS = ("sphere", "sphere_cylinder", "torus_cube", "cone_sphere", "sphere_turned", "cylinder_turned")


TIMEOUT = [600.0]


class TimedOut(Exception):
    pass


def run(command, core, refusals_allowed=False):
    try:
        out = subprocess.run(["taskset", "-c", str(core)] + command, capture_output=True, text=True,
                             timeout=TIMEOUT[0])
    except subprocess.TimeoutExpired:
        raise TimedOut()
    if out.returncode != 0 and not (refusals_allowed and "refused" in out.stdout):
        sys.exit("%s failed (%d): %s" % (" ".join(command), out.returncode, out.stderr.strip()))
    return out.stdout


def times_of(text, segments, columns, at):
    times = {}
    for line in text.splitlines():
        words = line.split()
        if len(words) >= 3 and words[0] == str(segments) and words[2] == "refused":
            times[words[1]] = None
        elif len(words) == columns and words[0] == str(segments):
            times[words[1]] = float(words[at])
    return times


def ours(build, pair, segments, core):
    command = [os.path.join(build, "bin", "bench_solid_pairs"), str(segments), "3", pair]
    return times_of(run(command, core, refusals_allowed=True), segments, 5, 2)


def manifold(module_dir, pair, segments, core):
    script = os.path.join(HERE, "manifold", "bench_solids_manifold.mjs")
    command = ["node", "--no-liftoff", "--no-wasm-lazy-compilation", script, module_dir, str(segments), "3", pair]
    return times_of(run(command, core), segments, 4, 2)


def manifold_native(program, pair, segments, core):
    return times_of(run([program, str(segments), "3", pair], core), segments, 4, 2)


def cgal(program, pair, segments, core):
    times = {}
    for op in range(3):
        times.update(times_of(run([program, str(segments), str(op), "cgal", pair], core), segments, 6, 3))
    return times


def median_text(values, spread):
    if any(v == "timeout" for v in values):
        return "over %.0f s" % TIMEOUT[0]
    if any(v is None for v in values):
        return "refused"
    m = statistics.median(values)
    return "%.2f (%.2f..%.2f)" % (m, min(values), max(values)) if spread else "%.2f" % m


def ratio_text(ours_values, other_values):
    if any(v is None or v == "timeout" for v in ours_values + other_values):
        return "-"
    return "%.2f" % (statistics.median(ours_values) / statistics.median(other_values))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build")
    parser.add_argument("--manifold-native", metavar="PROGRAM",
                        help="bench/manifold/manifold_native_pairs.cpp built against a native Manifold (README)")
    parser.add_argument("--manifold-wasm", "--manifold", metavar="DIR", dest="manifold_wasm",
                        help="the folder manifold-3d was installed in with npm (outside the project)")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--core", default="5", help="the core every process is pinned to")
    parser.add_argument("--sizes", default="16,32,64,128,256")
    parser.add_argument("--pairs", default=",".join(PAIRS),
                        help="the fixture pairs (bench/SolidFixtures.h), comma separated")
    parser.add_argument("--timeout", type=float, default=600.0,
                        help="seconds a kernel's process may take for a pair at a size (three operations)")
    parser.add_argument("--markdown", action="store_true", help="print the table as Markdown")
    args = parser.parse_args()
    TIMEOUT[0] = args.timeout

    kernels = [("ours", lambda p, n: ours(args.build, p, n, args.core))]
    if args.manifold_native and os.access(args.manifold_native, os.X_OK):
        kernels.append(("Manifold native", lambda p, n: manifold_native(args.manifold_native, p, n, args.core)))
    else:
        print("Manifold native left out: give --manifold-native PROGRAM (README)", file=sys.stderr)
    if args.manifold_wasm and os.path.exists(
            os.path.join(args.manifold_wasm, "node_modules", "manifold-3d", "manifold.js")):
        kernels.append(("Manifold wasm", lambda p, n: manifold(args.manifold_wasm, p, n, args.core)))
    else:
        print("Manifold wasm left out: give --manifold-wasm DIR holding node_modules/manifold-3d (README)",
              file=sys.stderr)
    cgal_program = os.path.join(args.build, "bin", "bench_solids_cgal")
    if os.path.exists(cgal_program):
        kernels.append(("CGAL", lambda p, n: cgal(cgal_program, p, n, args.core)))
    else:
        print("CGAL left out: build the target bench_solids_cgal (README)", file=sys.stderr)

    sizes = [int(s) for s in args.sizes.split(",")]
    pairs = args.pairs.split(",")
    for p in pairs:
        if p not in PAIRS:
            sys.exit("no fixture pair named %s (known: %s)" % (p, ", ".join(PAIRS)))
    samples = {(name, p, n, op): [] for name, _ in kernels for p in pairs for n in sizes for op in OPS}
    for r in range(args.rounds):
        for p in pairs:
            for n in sizes:
                # Ours first in the first round: it writes the OFF fixtures
                # the others read.
                order = kernels[r % len(kernels):] + kernels[:r % len(kernels)] if r else kernels
                for name, measure in order:
                    if "timeout" in samples[(name, p, n, OPS[0])]:
                        continue  # timed out in an earlier round: not run again
                    try:
                        times = measure(p, n)
                    except TimedOut:
                        times = dict.fromkeys(OPS, "timeout")
                    # Told at once, not at the end of a run of hours when
                    # the table is made: a kernel that answered nothing
                    # for an operation leaves nothing to set beside ours.
                    missing = [op for op in OPS if op not in times]
                    if missing:
                        sys.exit("%s printed no time for the %s of %s at %d segments"
                                 % (name, " and ".join(missing), p, n))
                    for op in OPS:
                        samples[(name, p, n, op)].append(times[op])

    names = [name for name, _ in kernels]
    others = names[1:]
    if args.markdown:
        print("| pair | segments | operation | " + " | ".join(names) + " | "
              + " | ".join("ours / " + o for o in others) + " |")
        print("|---" * (3 + len(names) + len(others)) + "|")
    else:
        print("%-16s %-8s %-13s " % ("pair", "segments", "operation")
              + " ".join("%22s" % (n + " ms") for n in names) + " "
              + " ".join("%12s" % ("/" + o) for o in others))
    for p in pairs:
        for n in sizes:
            for op in OPS:
                values = [samples[(name, p, n, op)] for name in names]
                ratios = [ratio_text(values[0], v) for v in values[1:]]
                if args.markdown:
                    print("| %s | %d | %s | " % (p, n, op) + " | ".join(median_text(v, False) for v in values)
                          + " | " + " | ".join(ratios) + " |")
                else:
                    print("%-16s %-8d %-13s " % (p, n, op) + " ".join("%22s" % median_text(v, True) for v in values)
                          + " " + " ".join("%12s" % r for r in ratios))


if __name__ == "__main__":
    main()
