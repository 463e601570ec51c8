#!/usr/bin/env python3
"""fennix --render --shadows of a small ball over ground plates of several sizes, seen from above: the
plate is lit about as the smallest one is at every size (a 200 wide plate was drawn nearly black), and
nothing reaches standard error (each capture of a plate 60 wide or more wrote clamping warnings there).

  plate_shadow_render_test.py FENNIX
Prints PASS: or FAIL: with what was seen."""
import os
import subprocess
import sys
import tempfile
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '../lib'))
from bmp import read_bmp  # noqa: E402

SCENE = """#VRML V1.0 ascii 102
Separator {
Object {
Material { diffuseColor [(0.8,0.8,0.8,1)] }
Cube { width %g height 0.2 depth %g }
}
Object {
Transform { translation (0,0,1.5) }
Sphere { radius 1 }
}
}
"""
# (width, depth)
PLATES = [(6, 6), (60, 60), (200, 200), (200, 50), (2000, 2000)]


def main():
    fennix = sys.argv[1]
    failures, seen = [], []
    reference = None
    with tempfile.TemporaryDirectory() as folder:
        for width, depth in PLATES:
            scene = os.path.join(folder, "plate_%d_%d.kvrx" % (width, depth))
            with open(scene, "w") as f:
                f.write(SCENE % (width, depth))
            out = scene[:-5] + ".bmp"
            run = subprocess.run([fennix, "--render", scene, "--out", out, "--size", "160x120", "--shadows"],
                                 capture_output=True, text=True, timeout=120)
            what = "%g x %g" % (width, depth)
            if run.returncode != 0 or run.stderr:
                failures.append("%s: status %d, stderr %r" % (what, run.returncode, run.stderr[:300]))
                continue
            w, h, pixel = read_bmp(out)
            # Probes on the plate, clear of the ball, towards its corners.
            reach = 0.35 * min(1.0, depth / width)
            probes = [pixel(int(w / 2 + dx * 0.35 * h / 2), int(h / 2 + dy * reach * h / 2))
                      for dx in (-1, 1) for dy in (-1, 1)]
            seen.append("%s %s" % (what, probes))
            if reference is None:
                reference = probes[0]
                continue
            for p in probes:
                if any(abs(a - b) > 30 for a, b in zip(p, reference)):
                    failures.append("%s: plate %s, the 6 wide one %s" % (what, p, reference))
    if failures:
        print("FAIL: " + "; ".join(failures))
        return 1
    print("PASS: " + "; ".join(seen))
    return 0


if __name__ == "__main__":
    sys.exit(main())
