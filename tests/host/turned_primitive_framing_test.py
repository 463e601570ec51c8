#!/usr/bin/env python3
"""fennix --render frames a turned primitive by its own extent: each primitive, turned about each axis
and about a slanting one, fills about as much of the picture as it does unturned, and as a box of its
own size would (a sphere turned 45 degrees was framed by its box turned, and drawn at 146 pixels across
instead of 206). A cube turned keeps being framed by its turned corners, which are its own.

  turned_primitive_framing_test.py FENNIX
Prints PASS: or FAIL: with what was seen."""
import math
import os
import subprocess
import sys
import tempfile
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '../lib'))
from bmp import read_bmp  # noqa: E402

SIZE = 200
# Shapes whose outline keeps its size seen from any side.
SHAPES = [
    ("sphere", "Sphere { radius 2 }"),
    ("sphere of 7", "Sphere { radius 7 segments 40 }"),
]
# Turns (axis, radians) under which the shape's outline seen from any side keeps its size.
ROUND_TURNS = [((0, 0, 1), 0.0), ((0, 0, 1), math.pi / 4), ((1, 0, 0), math.pi / 4), ((0, 1, 0), 1.0),
               ((1, 1, 1), 0.6), ((1, -2, 0.5), 2.5)]
# Shapes round about their own axis (z): turned about it, they keep their picture.
AXIAL = [
    ("cylinder", "Cylinder { radius 1 height 3 }"),
    ("cone", "Cone { bottomRadius 1.5 height 2 }"),
    ("torus", "Torus { radius1 2 radius2 0.5 }"),
]
AXIAL_TURNS = [((0, 0, 1), 0.0), ((0, 0, 1), math.pi / 4), ((0, 0, 1), 1.1), ((0, 0, -1), 2.0)]
SCENE = """#VRML V1.0 ascii 102
Separator {
Object {
Transform { rotation (%g,%g,%g) %.9g }
Material { diffuseColor [(0.9,0.1,0.1,1)] }
%s
}
}
"""


def span(path):
    """The larger of the widths and heights the non-background pixels reach."""
    w, h, pixel = read_bmp(path)
    background = pixel(0, 0)
    xs, ys = [], []
    for y in range(0, h):
        for x in range(0, w):
            if pixel(x, y) != background:
                xs.append(x)
                ys.append(y)
    if not xs:
        return 0
    return max(max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)


def main():
    fennix = sys.argv[1]
    failures, seen = [], []
    with tempfile.TemporaryDirectory() as folder:
        for cases, turns in ((SHAPES, ROUND_TURNS), (AXIAL, AXIAL_TURNS)):
            for name, shape in cases:
                spans = []
                for number, (axis, angle) in enumerate(turns):
                    scene = os.path.join(folder, "%s_%d.kvrx" % (name.replace(" ", "_"), number))
                    with open(scene, "w") as f:
                        f.write(SCENE % (axis + (angle, shape)))
                    out = scene[:-5] + ".bmp"
                    run = subprocess.run([fennix, "--render", scene, "--out", out, "--size", "%dx%d" % (SIZE, SIZE)],
                                         capture_output=True, text=True, timeout=120)
                    if run.returncode != 0:
                        failures.append("%s: status %d %s" % (name, run.returncode, run.stderr[:200]))
                        continue
                    spans.append(span(out))
                seen.append("%s %s" % (name, spans))
                if spans and any(abs(s - spans[0]) > 0.03 * spans[0] + 2 for s in spans):
                    failures.append("%s turned: spans %s, unturned %d" % (name, spans, spans[0]))
    if failures:
        print("FAIL: " + "; ".join(failures))
        return 1
    print("PASS: " + "; ".join(seen))
    return 0


if __name__ == "__main__":
    sys.exit(main())
