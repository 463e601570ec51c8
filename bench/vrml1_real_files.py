#!/usr/bin/env python3
"""The table over a collection of real VRML 1.0 files: what fennix makes of
each file, and how its picture stands beside Coin3D's.

  vrml1_real_files.py BUILD_DIR [FOLDER] [--size N] [--work DIR] [--no-peer]

FOLDER holds the files and a LIST.txt naming them (one path a line, relative
to FOLDER; ../shared/vrml1-samples beside the checkout, or beside the folder
of a worktree, unless given); the
textures and inlines they name are read from there, nothing is copied.

For each file, one line:
  read     exit status of `fennix --render` (0 = read and drawn)
  msgs     the messages it printed, and how many of them name no file:line
  same     the picture of the file converted to .kvrx equals the file's own
           (pixels that differ)
  stl kvrx iv
           triangles of the .stl written from the file, of the .stl written
           from its .kvrx, and of the .iv written from the file: an export
           that loses a face shows a smaller count than the others
  IoU col  beside Coin3D (Debian's libcoin-dev, built here from
           bench/peers/coin_osmesa_render.cpp as compare_silhouettes.py builds
           it; never a build dependency): silhouette intersection over union
           and mean colour difference (0..255) inside the shared silhouette,
           for the files Coin reads
Then the sums and the worst five by IoU and by colour.
"""
import argparse
import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "tests", "lib"))
from bmp import read_rows  # noqa: E402
from compare_silhouettes import colour_difference, fitted, iou, read_fennix, read_ppm, silhouette  # noqa: E402
from compare_peers import build_peer  # noqa: E402
sys.path.insert(0, os.path.join(HERE, "..", "tests", "host"))
# What a message must say of its place, and how faces are counted in an .iv,
# as the test of the same files has it.
from vrml1_real_files_test import PLACED, iv_triangles as iv_face_sets_triangles  # noqa: E402

def env():
    e = dict(os.environ, LIBGL_ALWAYS_SOFTWARE="1")
    e.pop("DISPLAY", None)
    e.pop("WAYLAND_DISPLAY", None)
    return e


def fennix_run(fennix, args, cwd):
    return subprocess.run([fennix] + args, cwd=cwd, capture_output=True, text=True, env=env(), timeout=300)


def stl_triangles(path):
    try:
        with open(path, "rb") as f:
            data = f.read(84)
        return struct.unpack_from("<I", data, 80)[0] if len(data) == 84 else None
    except OSError:
        return None


def iv_triangles(path):
    try:
        return iv_face_sets_triangles(path)
    except OSError:
        return None


def pixels_differing(a, b):
    try:
        wa, ha, ra = read_rows(a)
        wb, hb, rb = read_rows(b)
    except OSError:
        return None
    if (wa, ha) != (wb, hb):
        return wa * ha
    return sum(1 for y in range(ha) for x in range(wa) if ra[y][x * 3:x * 3 + 3] != rb[y][x * 3:x * 3 + 3])


def unplaced(stderr):
    lines = [line for line in stderr.splitlines() if line.strip()]
    return len(lines), [line for line in lines if not PLACED.match(line)]


def default_folder():
    """../shared/vrml1-samples beside the checkout (or beside the folder that
    holds a worktree of it)."""
    for up in (("..", ".."), ("..", "..", "..")):
        candidate = os.path.abspath(os.path.join(HERE, *up, "shared", "vrml1-samples"))
        if os.path.isdir(candidate):
            return candidate
    return os.path.abspath(os.path.join(HERE, "..", "..", "shared", "vrml1-samples"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("folder", nargs="?", default=default_folder())
    parser.add_argument("--size", type=int, default=256)
    parser.add_argument("--work")
    parser.add_argument("--no-peer", action="store_true")
    args = parser.parse_args()
    fennix = os.path.join(os.path.abspath(args.build), "bin", "fennix")
    folder = os.path.abspath(args.folder)
    listing = os.path.join(folder, "LIST.txt")
    if not os.path.exists(listing):
        print(f"no {listing}: nothing to measure")
        return 1
    with open(listing) as f:
        names = [line.strip() for line in f if line.strip() and not line.startswith("#")]
    work = os.path.abspath(args.work or tempfile.mkdtemp(prefix="fennix-vrml1-real-"))
    os.makedirs(work, exist_ok=True)
    peer = None
    if not args.no_peer:
        peer = build_peer("coin_osmesa_render.cpp", os.path.join(work, "coin_osmesa_render"), "Coin",
                          "/usr/include/Inventor/SoDB.h", first_libs=("-lOSMesa",))
    size = f"{args.size}x{args.size}"
    rows, scores, colours = [], [], []
    totals = dict(files=0, drawn=0, same=0, lost=0, unplaced=0, peer=0)
    print(f"{'file':58s} read msgs/unpl same   stl   kvrx     iv   IoU   col")
    for name in names:
        path = os.path.join(folder, name)
        stem = os.path.join(work, name.replace("/", "__"))
        totals["files"] += 1
        drawn = fennix_run(fennix, ["--render", path, "--out", stem + ".bmp", "--size", size], work)
        messages, without = unplaced(drawn.stderr)
        for ext in (".kvrx", ".iv", ".stl"):
            fennix_run(fennix, ["--convert", path, stem + ext], work)
        fennix_run(fennix, ["--convert", stem + ".kvrx", stem + ".kvrx.stl"], work)
        again = fennix_run(fennix, ["--render", stem + ".kvrx", "--out", stem + ".kvrx.bmp", "--size", size], work)
        differing = pixels_differing(stem + ".bmp", stem + ".kvrx.bmp") if again.returncode == 0 else None
        stl, kvrx, iv = stl_triangles(stem + ".stl"), stl_triangles(stem + ".kvrx.stl"), iv_triangles(stem + ".iv")
        lost = not (stl is not None and stl == kvrx and (iv == stl or (iv is None and stl == 0)))
        totals["drawn"] += drawn.returncode == 0
        totals["same"] += differing == 0
        totals["lost"] += lost
        totals["unplaced"] += len(without)
        line = (f"{name:58s} {drawn.returncode:4d} {messages:4d}/{len(without):<4d} "
                f"{'-' if differing is None else differing:>4} {stl if stl is not None else '-':>5} "
                f"{kvrx if kvrx is not None else '-':>6} {iv if iv is not None else '-':>6}")
        if peer:
            theirs = stem + ".ppm"
            try:
                peer_run = subprocess.run([peer, path, theirs, str(args.size), str(args.size)], capture_output=True,
                                          env=dict(os.environ, LIBGL_ALWAYS_SOFTWARE="1"), timeout=60, cwd=folder)
                peer_failed = peer_run.returncode != 0 or not os.path.exists(theirs)
            except subprocess.TimeoutExpired:
                peer_failed = True
            if peer_failed:
                line += "     -     -  (Coin cannot read it)"
            elif drawn.returncode == 0:
                totals["peer"] += 1
                ours, their_pixels = read_fennix(stem + ".bmp"), read_ppm(theirs)
                our_fit, their_fit = fitted(silhouette(ours), ours), fitted(silhouette(their_pixels), their_pixels)
                value = iou(our_fit[0], their_fit[0])
                colour = colour_difference(our_fit, their_fit)
                scores.append((value, name))
                if colour is not None:
                    colours.append((colour, name))
                line += f"  {value:4.2f} {'-' if colour is None else f'{colour:5.1f}':>5}"
        for text in without:
            line += f"\n    no place: {text[:100]}"
        print(line, flush=True)
    print(f"\n{totals['files']} files: {totals['drawn']} drawn with exit 0, {totals['same']} whose .kvrx draws the "
          f"same picture, {totals['lost']} with a face count that differs between .stl, .kvrx and .iv, "
          f"{totals['unplaced']} messages without file and line")
    if scores:
        good = sum(1 for value, _ in scores if value >= 0.95)
        mean_colour = sum(v for v, _ in colours) / len(colours) if colours else 0.0
        print(f"{len(scores)} files Coin reads: IoU >= 0.95 for {good}, mean IoU "
              f"{sum(v for v, _ in scores) / len(scores):.3f}, mean colour difference {mean_colour:.1f} of 255 "
              f"over the {len(colours)} whose silhouettes meet")
        print("worst five by IoU: " + ", ".join(f"{n} {v:.2f}" for v, n in sorted(scores)[:5]))
        print("worst five by colour: " + ", ".join(f"{n} {v:.1f}" for v, n in sorted(colours, reverse=True)[:5]))
    print(f"pictures in {work}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
