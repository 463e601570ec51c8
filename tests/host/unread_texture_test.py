#!/usr/bin/env python3
"""fennix --render and --convert of a scene whose textures are missing or broken: the render still
draws the shapes (untextured) and exits 0, and each file that gives no picture is told once, as a
warning led by "Warning:" and the place, naming the file as the scene writes it and the node by the
word the scene uses for it, however many passes are drawn and however many nodes name the file.

  unread_texture_test.py FENNIX
Prints PASS: or FAIL: with what was seen."""
import os
import subprocess
import sys
import tempfile
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '../lib'))
from bmp import read_bmp  # noqa: E402

# One red cube in the middle, under two textures that name the same missing
# file and one that names a file that is no picture.
SCENE = """#VRML V1.0 ascii
Separator {
  DEF Wood Texture2 { filename "missing wood.bmp" }
  Texture2 { filename "missing wood.bmp" }
  Texture2 { filename "broken.png" }
  Material { diffuseColor 1 0 0 }
  Cube { width 1.5 height 1.5 depth 1.5 }
}
"""


def main():
    fennix = sys.argv[1]
    problems = []
    with tempfile.TemporaryDirectory() as folder:
        scene = os.path.join(folder, "unread.wrl")
        with open(scene, "w") as f:
            f.write(SCENE)
        with open(os.path.join(folder, "broken.png"), "wb") as f:
            f.write(b"this is no picture")
        env = dict(os.environ, XDG_CONFIG_HOME=folder)
        out = os.path.join(folder, "out.bmp")
        for passes in ("1", "4"):
            run = subprocess.run([fennix, "--render", scene, "--out", out, "--size", "64x64", "--aa", passes],
                                 capture_output=True, text=True, timeout=120, env=env)
            if run.returncode != 0:
                problems.append("--render with %s passes exited %d: %s" % (passes, run.returncode, run.stderr))
                continue
            lines = [line for line in run.stderr.splitlines() if "texture" in line.lower()]
            expected = [
                'Warning: %s:3: The texture "missing wood.bmp" of Texture2 "Wood" could not be read' % scene,
                'Warning: %s:5: The texture "broken.png" of Texture2 could not be read' % scene,
            ]
            if len(lines) != len(expected) or any(not line.startswith(lead)
                                                  for line, lead in zip(lines, expected)):
                problems.append("%s passes: the texture messages were %r, not one each led by %r"
                                % (passes, lines, expected))
            width, height, pixel = read_bmp(out)
            middle = pixel(width // 2, height // 2)
            if not (middle[0] > 2 * middle[1] and middle[0] > 2 * middle[2] and middle[0] > 40):
                problems.append("%s passes: the cube is not drawn red and untextured in the middle: %r"
                                % (passes, middle))
        # Reading and writing the scene does not look at the pictures at all.
        converted = subprocess.run([fennix, "--convert", scene, os.path.join(folder, "out.kvrx")],
                                   capture_output=True, text=True, timeout=60, env=env)
        if converted.returncode != 0 or "texture" in converted.stderr.lower():
            problems.append("--convert exited %d saying %r" % (converted.returncode, converted.stderr))
    if problems:
        print("FAIL: " + "; ".join(problems))
        return 1
    print("PASS: each unread texture told once as a warning in the scene's words; the cube drawn untextured")
    return 0


if __name__ == "__main__":
    sys.exit(main())
