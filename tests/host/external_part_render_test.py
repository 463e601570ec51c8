#!/usr/bin/env python3
"""fennix --render and --convert with the parts a scene names: an STL part and an inlined file are
drawn; a part that is missing fails the command with a message naming it, and leaves no output.
Arguments: the fennix program, the test data folder, a folder for the pictures.
Prints PASS: or FAIL: with what was seen."""
import os
import subprocess
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '../lib'))
from bmp import read_bmp  # noqa: E402


def run(fennix, *args):
    result = subprocess.run([fennix, *args], capture_output=True, text=True, timeout=120)
    return result.returncode, result.stdout + result.stderr


def main():
    fennix, data, out = sys.argv[1], sys.argv[2], sys.argv[3]
    problems = []

    # Drawn: the red STL cube fills the middle of the picture.
    for scene, what in (("stl_part_scene.kvrx", "the STL part"), ("vrml1_inline.wrl", "the inlined file")):
        picture = os.path.join(out, scene + ".bmp")
        status, text = run(fennix, "--render", os.path.join(data, scene), "--out", picture, "--size", "64x64")
        if status != 0:
            problems.append(f"{scene}: status {status}: {text.strip()}")
            continue
        width, height, pixel = read_bmp(picture)
        centre = pixel(width // 2, height // 2)
        corner = pixel(1, 1)
        if centre == corner:
            problems.append(f"{scene}: {what} is not drawn (centre {centre}, corner {corner})")
        if scene.endswith(".kvrx") and not (centre[0] > 2 * centre[1] and centre[0] > 2 * centre[2]):
            problems.append(f"{scene}: the centre {centre} is not the part's red")

    # Refused: one line names the missing part, nothing is written.
    missing = os.path.join(data, "stl_part_missing.kvrx")
    for command in (["--render", missing, "--out", os.path.join(out, "missing_part.bmp")],
                    ["--convert", missing, os.path.join(out, "missing_part.kvrx")]):
        target = command[-1]
        if os.path.exists(target):
            os.remove(target)
        status, text = run(fennix, *command)
        if status == 0:
            problems.append(f"{command[0]} of a scene with a missing part exits 0")
        if "no_such_part.stl" not in text:
            problems.append(f"{command[0]} does not name the missing part: {text.strip()}")
        if os.path.exists(target):
            problems.append(f"{command[0]} wrote {target} all the same")

    print(("FAIL: " + "; ".join(problems)) if problems else "PASS: parts drawn, a missing one named")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
