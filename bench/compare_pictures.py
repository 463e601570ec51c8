#!/usr/bin/env python3
"""The pictures of two fennix binaries side by side, within a tolerance.

  compare_pictures.py BASE NEW [--work DIR] [--scenes FILE ...] [--only-listed]
                      [--variants NAME,...] [--most-pixels SHARE] [--most-steps N]

BASE and NEW are fennix programs (BASE built from main, NEW the change).
Every scene of tests/data (*.kvrx, *.wrl) and each FILE given is drawn by
both with `--render` in each variant: default (640x480), 160x120, 1200x900,
aa (--aa 4) and shadows (--shadows). A pair of pictures passes when at most
0.5 % of its pixels differ (--most-pixels) and no channel of any pixel by
more than 2 steps (--most-steps). A scene that one binary draws and the other
refuses fails.

With --work DIR the pictures stay there, and each pair that differs at all
gets DIR/side_<scene>_<variant>.bmp: BASE, NEW and their difference (times
32, so that a step shows) side by side, to look at. Prints one line per pair
and a summary; exits 1 when any pair fails.
"""
import argparse
import glob
import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "tests", "data")
sys.path.insert(0, os.path.join(HERE, "..", "tests", "lib"))

from bmp import read_rows  # noqa: E402

VARIANTS = {
    "default": [],
    "160x120": ["--size", "160x120"],
    "1200x900": ["--size", "1200x900"],
    "aa": ["--aa", "4"],
    "shadows": ["--shadows"],
}


def write_bmp(path, width, height, rows):
    stride = (width * 3 + 3) // 4 * 4
    with open(path, "wb") as out:
        out.write(b"BM" + struct.pack("<IHHI", 54 + stride * height, 0, 0, 54))
        out.write(struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, stride * height, 2835, 2835, 0, 0))
        for row in reversed(rows):
            line = bytearray(stride)
            line[0:width * 3:3] = row[2::3]
            line[1:width * 3:3] = row[1::3]
            line[2:width * 3:3] = row[0::3]
            out.write(line)


def compare(base, new):
    """(changed pixels, largest step, difference rows) of two read pictures."""
    width, height, a = base
    _, _, b = new
    changed = 0
    steps = 0
    difference = []
    for ra, rb in zip(a, b):
        if ra == rb:
            difference.append(bytes(width * 3))
            continue
        row = bytearray(width * 3)
        for x in range(width):
            most = 0
            for c in range(3):
                d = abs(ra[3 * x + c] - rb[3 * x + c])
                row[3 * x + c] = min(255, 32 * d)
                most = max(most, d)
            if most:
                changed += 1
                steps = max(steps, most)
        difference.append(bytes(row))
    return changed, steps, difference


def render(binary, scene, variant, out):
    env = dict(os.environ)
    env["LIBGL_ALWAYS_SOFTWARE"] = "1"
    result = subprocess.run([binary, "--render", scene, "--out", out] + VARIANTS[variant], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    return result.returncode == 0, result.stderr.strip().splitlines()[-1:] if result.stderr else []


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("base")
    parser.add_argument("new")
    parser.add_argument("--work")
    parser.add_argument("--scenes", nargs="*", default=[])
    parser.add_argument("--only-listed", action="store_true", help="leave out the scenes of tests/data")
    parser.add_argument("--variants", default=",".join(VARIANTS))
    parser.add_argument("--most-pixels", type=float, default=0.005)
    parser.add_argument("--most-steps", type=int, default=2)
    args = parser.parse_args()
    work = args.work or tempfile.mkdtemp(prefix="fennix-pictures-")
    os.makedirs(work, exist_ok=True)
    scenes = [] if args.only_listed else sorted(glob.glob(os.path.join(DATA, "*.kvrx")) +
                                                 glob.glob(os.path.join(DATA, "*.wrl")))
    scenes += [os.path.abspath(s) for s in args.scenes]
    variants = [v for v in args.variants.split(",") if v]
    for v in variants:
        if v not in VARIANTS:
            parser.error(f"no variant {v}; there are {', '.join(VARIANTS)}")

    failures = 0
    pairs = 0
    differing = 0
    for scene in scenes:
        name = os.path.splitext(os.path.basename(scene))[0]
        for variant in variants:
            pictures = [os.path.join(work, f"{who}_{name}_{variant}.bmp") for who in ("base", "new")]
            drawn = [render(binary, scene, variant, out) for binary, out in zip((args.base, args.new), pictures)]
            label = f"{name} {variant}"
            if not drawn[0][0] or not drawn[1][0]:
                same = drawn[0][0] == drawn[1][0]
                failures += 0 if same else 1
                print(f"{'same' if same else 'FAIL'}  {label}: base {'drew' if drawn[0][0] else 'refused'},"
                      f" new {'drew' if drawn[1][0] else 'refused'} {drawn[1][1] or drawn[0][1]}", flush=True)
                continue
            base, new = read_rows(pictures[0]), read_rows(pictures[1])
            pairs += 1
            if base[:2] != new[:2]:
                failures += 1
                print(f"FAIL  {label}: sizes {base[:2]} and {new[:2]}", flush=True)
                continue
            changed, steps, difference = compare(base, new)
            total = base[0] * base[1]
            ok = changed <= args.most_pixels * total and steps <= args.most_steps
            failures += 0 if ok else 1
            if changed:
                differing += 1
                width, height = base[0], base[1]
                side = [ra + rb + rd for ra, rb, rd in zip(base[2], new[2], difference)]
                write_bmp(os.path.join(work, f"side_{name}_{variant}.bmp"), 3 * width, height, side)
            print(f"{'ok  ' if ok else 'FAIL'}  {label}: {changed} of {total} pixels changed"
                  f" ({100.0 * changed / total:.3f} %), by at most {steps} steps", flush=True)
    print(f"{pairs} pairs compared, {differing} differ at all, {failures} beyond the tolerance; pictures in {work}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
