#!/usr/bin/env python3
"""Silhouettes of VRML 1.0 files drawn by fennix beside Coin3D's.

  compare_silhouettes.py BUILD_DIR FILE_OR_FOLDER... [--size N] [--work DIR]

Each file is drawn by `fennix --render` and by Coin3D's offscreen renderer
(bench/peers/coin_osmesa_render.cpp, built here as compare_peers.py builds it;
Debian's libcoin-dev, never a build dependency). A pixel belongs to the
silhouette where it differs from the picture's background (the colour most of
its border shows; the peer draws dark grey on black, so any difference counts). The two pictures frame a scene differently (fennix's view
of the whole scene leaves a margin, Coin's viewAll another), so each
silhouette is cut to its own bounding box and both are scaled to one grid
before they are compared: the figure is the intersection over the union of
the two grids. Files the peer cannot read or draw are listed apart.

Inside the cells both silhouettes cover, the colours are compared too: the
mean of the channels' absolute differences (0..255), sampled on the same
grid. Both programs light a scene without lights of its own with their own
head light, so small differences are shading, large ones a colour that went
to the wrong part, or none.

Prints one line per file, then the count at IoU >= 0.7 and the worst five,
the mean colour difference and the worst five by colour.
bench/vrml1_samples/ holds small files written from the standard's node
list (text, bindings, normals, inline images, extensions, cameras, parts):
  compare_silhouettes.py build bench/vrml1_samples tests/data
"""
import argparse
import collections
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "tests", "lib"))
from bmp import read_bmp  # noqa: E402
from compare_peers import build_peer  # noqa: E402

GRID = 64


def read_fennix(path):
    width, height, pixel = read_bmp(path)
    return [[pixel(x, y) for x in range(width)] for y in range(height)]


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    parts = data.split(maxsplit=4)
    width, height = int(parts[1]), int(parts[2])
    body = parts[4]
    return [[tuple(body[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)] for y in range(height)]


def silhouette(pixels):
    height, width = len(pixels), len(pixels[0])
    border = [pixels[0][x] for x in range(width)] + [pixels[-1][x] for x in range(width)]
    border += [pixels[y][0] for y in range(height)] + [pixels[y][-1] for y in range(height)]
    background = collections.Counter(border).most_common(1)[0][0]

    def differs(p):
        return max(abs(p[i] - background[i]) for i in range(3)) > 3

    return [[differs(pixels[y][x]) for x in range(width)] for y in range(height)]


def fitted(mask, pixels=None):
    """The mask cut to its bounding box, scaled to GRID x GRID (nearest); with
    the pixels, also the colour of each grid cell (None outside the picture)."""
    rows = [y for y, line in enumerate(mask) if any(line)]
    cols = [x for x in range(len(mask[0])) if any(line[x] for line in mask)]
    if not rows:
        return (None, None) if pixels is not None else None
    y0, y1, x0, x1 = rows[0], rows[-1] + 1, cols[0], cols[-1] + 1
    # One scale for both axes, so that a tall shape stays tall.
    side = max(y1 - y0, x1 - x0)
    cy, cx = (y0 + y1) / 2, (x0 + x1) / 2
    grid, colours = [], []
    for j in range(GRID):
        y = int(cy - side / 2 + (j + 0.5) * side / GRID)
        line, colour_line = [], []
        for i in range(GRID):
            x = int(cx - side / 2 + (i + 0.5) * side / GRID)
            inside = 0 <= y < len(mask) and 0 <= x < len(mask[0])
            line.append(inside and mask[y][x])
            colour_line.append(pixels[y][x] if inside and pixels is not None else None)
        grid.append(line)
        colours.append(colour_line)
    return (grid, colours) if pixels is not None else grid


def colour_difference(a, b):
    """The mean difference of the two pictures' colours (0..255, the mean of
    the three channels' absolute differences) over the cells both silhouettes
    cover; None when they share none."""
    (mask_a, colours_a), (mask_b, colours_b) = a, b
    if mask_a is None or mask_b is None:
        return None
    total, cells = 0.0, 0
    for j in range(GRID):
        for i in range(GRID):
            if mask_a[j][i] and mask_b[j][i]:
                p, q = colours_a[j][i], colours_b[j][i]
                total += sum(abs(p[k] - q[k]) for k in range(3)) / 3.0
                cells += 1
    return total / cells if cells else None


def iou(a, b):
    if a is None or b is None:
        return 0.0 if (a is None) != (b is None) else 1.0
    inter = sum(1 for j in range(GRID) for i in range(GRID) if a[j][i] and b[j][i])
    union = sum(1 for j in range(GRID) for i in range(GRID) if a[j][i] or b[j][i])
    return inter / union if union else 1.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("files", nargs="+")
    parser.add_argument("--size", type=int, default=256)
    parser.add_argument("--work")
    args = parser.parse_args()
    fennix = os.path.join(os.path.abspath(args.build), "bin", "fennix")
    work = args.work or tempfile.mkdtemp(prefix="fennix-silhouettes-")
    os.makedirs(work, exist_ok=True)
    peer = build_peer("coin_osmesa_render.cpp", os.path.join(work, "coin_osmesa_render"), "Coin",
                      "/usr/include/Inventor/SoDB.h", first_libs=("-lOSMesa",))
    if not peer:
        print("Coin3D is not installed (libcoin-dev): nothing to compare")
        return 1
    files = []
    for item in args.files:
        if os.path.isdir(item):
            files += sorted(os.path.join(item, name) for name in os.listdir(item) if name.lower().endswith(".wrl"))
        else:
            files.append(item)
    env = dict(os.environ, LIBGL_ALWAYS_SOFTWARE="1")
    scores, unread, colours = [], [], []
    for path in files:
        name = os.path.basename(path)
        ours = os.path.join(work, name + ".bmp")
        theirs = os.path.join(work, name + ".ppm")
        mine = subprocess.run([fennix, "--render", path, "--out", ours, "--size", f"{args.size}x{args.size}"],
                              capture_output=True, text=True, env=env, timeout=300)
        try:
            peer_run = subprocess.run([peer, path, theirs, str(args.size), str(args.size)], capture_output=True,
                                      env=env, timeout=60)
            peer_failed = peer_run.returncode != 0
        except subprocess.TimeoutExpired:
            peer_failed = True  # a scene that shares its parts level by level: the peer never ends
        if peer_failed or not os.path.exists(theirs):
            unread.append((name, mine.returncode))
            print(f"{name:40s} peer cannot read it; fennix exit {mine.returncode}")
            continue
        if mine.returncode != 0:
            scores.append((0.0, name, "fennix exit %d" % mine.returncode))
            print(f"{name:40s} IoU 0.00 (fennix exit {mine.returncode}: {mine.stderr.strip()[:80]})")
            continue
        our_pixels, their_pixels = read_fennix(ours), read_ppm(theirs)
        our_fit = fitted(silhouette(our_pixels), our_pixels)
        their_fit = fitted(silhouette(their_pixels), their_pixels)
        value = iou(our_fit[0], their_fit[0])
        colour = colour_difference(our_fit, their_fit)
        colours.append((colour if colour is not None else 255.0, name))
        warnings = len([line for line in mine.stderr.splitlines() if line.strip()])
        scores.append((value, name, f"{warnings} messages"))
        shown = "-" if colour is None else f"{colour:5.1f}"
        print(f"{name:40s} IoU {value:.2f} colour {shown} ({warnings} messages)")
    good = sum(1 for value, _, _ in scores if value >= 0.7)
    print(f"\n{good} of {len(scores)} files the peer draws at IoU >= 0.7; {len(unread)} the peer cannot read")
    print("worst five: " + ", ".join(f"{name} {value:.2f}" for value, name, _ in sorted(scores)[:5]))
    if colours:
        mean = sum(value for value, _ in colours) / len(colours)
        print(f"mean colour difference inside the shared silhouette: {mean:.1f} of 255")
        print("worst five by colour: " + ", ".join(f"{name} {value:.1f}"
                                                   for value, name in sorted(colours, reverse=True)[:5]))
    print(f"pictures in {work}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
