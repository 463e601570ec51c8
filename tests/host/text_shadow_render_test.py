#!/usr/bin/env python3
"""fennix --render --shadows of texts over a plate: flat, deep and bold text, glyphs repeated and not,
one line and several, and the tests' workshop file, which holds a text. Each is drawn (status 0, nothing
on standard error) and its letters show in the shadow frame about as much as in the plain picture (the
shadow frame's capture of outlines crashed on a text whose glyphs repeat).

  text_shadow_render_test.py FENNIX DATA_DIR
Prints PASS: or FAIL: with what was seen."""
import os
import subprocess
import sys
import tempfile
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '../lib'))
from bmp import read_bmp  # noqa: E402

PLATE = "Separator { Transform { translation 0 0 -0.3 } Material { diffuseColor 0.6 0.6 0.6 } " \
        "Cube { width 12 height 6 depth 0.1 } }\n"
YELLOW = "Material { diffuseColor 1 1 0 emissiveColor 0.4 0.4 0 }\n"
# (name, scene text); the letters are yellow, the plate grey.
SCENES = [
    ("one glyph each", "#VRML V1.0 ascii\nSeparator {\n" + PLATE + YELLOW +
     "Translation { translation -2 -0.3 0 } AsciiText { string \"Wax\" } }\n"),
    ("repeated glyphs", "#VRML V1.0 ascii\nSeparator {\n" + PLATE + YELLOW +
     "Translation { translation -4 -0.3 0 } AsciiText { string \"Hello, book!\" } }\n"),
    ("several lines, bold", "#VRML V1.0 ascii\nSeparator {\n" + PLATE + YELLOW +
     "FontStyle { size 1.2 style BOLD } AsciiText { string [\"oooo\", \"eee\", \"@8@8\"] "
     "justification CENTER } }\n"),
    ("deep", "#VRML V1.0 ascii 102\nSeparator {\n" + PLATE +
     "Material { diffuseColor [(1,1,0,1)] emissiveColor [(0.4,0.4,0,1)] }\n"
     "Transform { translation (-2.5,-0.4,0) }\nFont { size 900 }\n"
     "AsciiText { text \"Deep oo!\"\nSeparator { PolyLine { coordinates [(0,0,0) , (0.05,0.2,0), (0,0.4,0)] } } }\n"
     "}\n"),
]


def yellow(p):
    return p[0] > 120 and p[1] > 120 and p[2] < 0.6 * min(p[0], p[1])


def count(path):
    w, h, pixel = read_bmp(path)
    return sum(1 for y in range(h) for x in range(w) if yellow(pixel(x, y)))


def render(fennix, scene, out, shadows):
    command = [fennix, "--render", scene, "--out", out, "--size", "160x120"] + (["--shadows"] if shadows else [])
    return subprocess.run(command, capture_output=True, text=True, timeout=180)


def main():
    fennix, data = sys.argv[1], sys.argv[2]
    failures, seen = [], []
    with tempfile.TemporaryDirectory() as folder:
        files = []
        for i, (name, text) in enumerate(SCENES):
            path = os.path.join(folder, "text_%d.wrl" % i)
            with open(path, "w") as f:
                f.write(text)
            files.append((name, path, True))
        files.append(("the workshop file", os.path.join(data, "vrml1_workshop.wrl"), False))
        for name, path, counted in files:
            plain_out = os.path.join(folder, "plain.bmp")
            shadow_out = os.path.join(folder, "shadow.bmp")
            plain = render(fennix, path, plain_out, False)
            shadow = render(fennix, path, shadow_out, True)
            if shadow.returncode != 0 or plain.returncode != 0:
                failures.append("%s: status %d with shadows, %d without" % (name, shadow.returncode,
                                                                             plain.returncode))
                continue
            if counted:
                if shadow.stderr:
                    failures.append("%s: stderr %r" % (name, shadow.stderr[:300]))
                letters_plain, letters_shadow = count(plain_out), count(shadow_out)
                seen.append("%s %d/%d" % (name, letters_shadow, letters_plain))
                if letters_plain < 30 or letters_shadow < 0.7 * letters_plain:
                    failures.append("%s: %d letter pixels with shadows, %d without" % (name, letters_shadow,
                                                                                       letters_plain))
            else:
                seen.append("%s drawn" % name)
    if failures:
        print("FAIL: " + "; ".join(failures))
        return 1
    print("PASS: " + "; ".join(seen))
    return 0


if __name__ == "__main__":
    sys.exit(main())
