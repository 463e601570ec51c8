#!/usr/bin/env python3
"""fennix --render and --convert with the parts a scene names: an STL part and an inlined file are
drawn; a part that is missing or unreadable fails the command with a message naming it, and leaves no
output; an inlined file that cannot be read is one message, and the rest is drawn and saved; relative
names are written relative to the converted file; a file's camera is where --render looks from.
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

    problems += unreadable_stl_parts(fennix, out)
    problems += inlines_that_cannot_be_read(fennix, out)
    problems += names_rebased_on_save(fennix, data, out)
    problems += the_files_camera(fennix, out)

    print(("FAIL: " + "; ".join(problems)) if problems else "PASS: parts drawn, a missing one named")
    return 1 if problems else 0


HEADER = "#VRML V1.0 ascii\n"


def write(path, text, mode="w"):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, mode) as out:
        out.write(text)


def unreadable_stl_parts(fennix, out):
    """A part that is there but no STL fails every command, --convert as well, though nothing drew it."""
    problems = []
    folder = os.path.join(out, "unreadable_parts")
    for name, content in (("empty.stl", b""), ("corrupt.stl", b"solid x\n this is no facet at all\n" * 3),
                          ("short.stl", b"\0" * 80 + b"\x05\0\0\0" + b"\0" * 20)):
        write(os.path.join(folder, name), content, "wb")
        scene = os.path.join(folder, name + ".wrl")
        write(scene, HEADER + f'Separator {{ ExternalFile {{ filename "{name}" }} Cube {{ }} }}\n')
        for command in (["--render", scene, "--out", os.path.join(folder, name + ".bmp")],
                        ["--convert", scene, os.path.join(folder, name + ".kvrx")],
                        ["--convert", scene, os.path.join(folder, name + "_out.stl")]):
            status, text = run(fennix, *command)
            if status != 1 or name not in text:
                problems.append(f"{' '.join(command[:1])} {name} -> {os.path.basename(command[-1])}: "
                                f"status {status}, {text.strip()!r}")
            if os.path.exists(command[-1]):
                problems.append(f"{command[0]} wrote {command[-1]} without the part")
    return problems


def inlines_that_cannot_be_read(fennix, out):
    """A missing, remote or self-inlining file is one message; the rest is drawn and saved, and the inline is
    written back as it was."""
    problems = []
    folder = os.path.join(out, "unread_inlines")
    cases = (("missing", 'WWWInline { name "nothere.wrl" }', "nothere.wrl"),
             ("remote", 'WWWInline { name "http://example.invalid/far.wrl" }', "far.wrl"),
             ("cycle", 'WWWInline { name "cycle.wrl" }', "cycle.wrl"))
    for case, inline, named in cases:
        scene = os.path.join(folder, case + ".wrl")
        write(scene, HEADER + f"Separator {{\n {inline}\n Cone {{ }}\n}}\n")
        picture = os.path.join(folder, case + ".bmp")
        status, text = run(fennix, "--render", scene, "--out", picture, "--size", "64x64")
        lines = [line for line in text.splitlines() if named in line]
        if status != 0 or len(lines) != 1 or not os.path.exists(picture):
            problems.append(f"--render {case}: status {status}, {text.strip()!r}")
        else:
            width, height, pixel = read_bmp(picture)
            if pixel(width // 2, height // 2) == pixel(1, 1):
                problems.append(f"--render {case}: the cone beside the inline is not drawn")
        converted = os.path.join(folder, case + ".kvrx")
        status, text = run(fennix, "--convert", scene, converted)
        if status != 0 or not os.path.exists(converted):
            problems.append(f"--convert {case}: status {status}, {text.strip()!r}")
            continue
        with open(converted) as written:
            content = written.read()
        if inline.split("{", 1)[1].strip(" }") not in content or "Cone" not in content:
            problems.append(f"--convert {case}: the inline or the cone is not written back: {content!r}")
    return problems


def names_rebased_on_save(fennix, data, out):
    """Converted into another folder, the relative names of inlines and parts are written relative to the new
    file, which then draws from there; an unrelated file where the program runs is never taken."""
    problems = []
    base = os.path.join(out, "rebased")
    write(os.path.join(base, "inl", "sub", "part.wrl"),
          HEADER + "Separator { Translation { translation 3 0 0 } Material { diffuseColor 0 1 0 } Cube { } }\n")
    with open(os.path.join(data, "stl_part_cube.stl"), "rb") as cube:
        write(os.path.join(base, "inl", "parts", "cube.stl"), cube.read(), "wb")
    write(os.path.join(base, "inl", "main.wrl"),
          HEADER + 'Separator {\n WWWInline { name "sub/part.wrl" }\n ExternalFile { filename "parts/cube.stl" }\n}\n')
    target = os.path.join(base, "elsewhere", "main.kvrx")
    os.makedirs(os.path.dirname(target), exist_ok=True)
    status, text = run(fennix, "--convert", os.path.join(base, "inl", "main.wrl"), target)
    if status != 0:
        return [f"--convert into another folder: status {status}, {text.strip()!r}"]
    with open(target) as written:
        content = written.read()
    for name in ('"../inl/sub/part.wrl"', '"../inl/parts/cube.stl"'):
        if name not in content:
            problems.append(f"the converted file does not name {name}: {content!r}")
    # Drawn from a folder that holds neither part: both found beside the file.
    unrelated = os.path.join(base, "unrelated")
    write(os.path.join(unrelated, "sub", "part.wrl"), HEADER + "Sphere { radius 50 }\n")
    picture = os.path.join(base, "rebased.bmp")
    result = subprocess.run([fennix, "--render", target, "--out", picture, "--size", "64x64"], cwd=unrelated,
                            capture_output=True, text=True, timeout=120)
    if result.returncode != 0:
        problems.append(f"the converted file does not draw from elsewhere: {result.stdout + result.stderr!r}")
    # The source read from the unrelated folder: its inline is beside it, not the sphere there.
    result = subprocess.run([fennix, "--convert", os.path.join(base, "inl", "main.wrl"),
                             os.path.join(base, "again.stl")], cwd=unrelated, capture_output=True, timeout=120)
    if result.returncode != 0:
        problems.append(f"--convert from an unrelated folder failed: {result.stderr!r}")
    elif os.path.getsize(os.path.join(base, "again.stl")) > 84 + 50 * 24:
        problems.append("the inline was read from the folder the program runs in (the sphere is in the STL)")
    return problems


def the_files_camera(fennix, out):
    """A file's camera is where --render looks from: here it looks at the red cube, ten units off the green one."""
    folder = os.path.join(out, "camera")
    scene = os.path.join(folder, "camera.wrl")
    write(scene, HEADER + "Separator {\n PerspectiveCamera { position 10 0 5 orientation 0 0 1 0 }\n"
                 " Separator { Translation { translation 10 0 0 } Material { diffuseColor 1 0 0 } Cube { } }\n"
                 " Material { diffuseColor 0 1 0 } Cube { }\n}\n")
    picture = os.path.join(folder, "camera.bmp")
    status, text = run(fennix, "--render", scene, "--out", picture, "--size", "64x64")
    if status != 0:
        return [f"--render with a camera: status {status}, {text.strip()!r}"]
    width, height, pixel = read_bmp(picture)
    r, g, b = pixel(width // 2, height // 2)[:3]
    if not (r > 2 * g and r > 2 * b):
        return [f"--render does not look through the file's camera: the centre is {(r, g, b)}"]
    return []


if __name__ == "__main__":
    sys.exit(main())
