#!/usr/bin/env python3
"""What fennix's commands make of VRML 1.0 files of other programs, as a
batch would see it: input that is no VRML 1.0 fails with a message that says
why; every warning names the file (and line) it is about; a conversion keeps
what the file showed, its camera and its textures, wherever the output goes.

  vrml1_command_line_test.py FENNIX DATA_FOLDER

Every case runs in a temporary folder of its own, without a display.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../lib"))
from bmp import read_rows  # noqa: E402

FOREIGN = "#VRML V1.0 ascii\n"


def run(fennix, args, folder):
    env = dict(os.environ, LIBGL_ALWAYS_SOFTWARE="1")
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    return subprocess.run([fennix] + args, cwd=folder, capture_output=True, text=True, env=env, timeout=120)


def write(folder, name, text):
    path = os.path.join(folder, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    return path


def garbage(size):
    """Printable words of no VRML, without brackets, the same in every run."""
    words, state = [], 12345
    letters = "abcdefghijklmnopqrstuvwxyz0123456789.:;!?*+-=/<>@$%&"
    while sum(len(w) + 1 for w in words) < size:
        state = (state * 1103515245 + 12345) % 2 ** 31
        length = 1 + state % 9
        word = ""
        for _ in range(length):
            state = (state * 1103515245 + 12345) % 2 ** 31
            word += letters[state % len(letters)]
        words.append(word)
    return " ".join(words) + "\n"


def mean_difference(a, b):
    """The mean difference of two pictures of one size, per channel, 0..255."""
    wa, ha, ra = read_rows(a)
    wb, hb, rb = read_rows(b)
    if (wa, ha) != (wb, hb):
        return 255.0
    total = 0
    for row_a, row_b in zip(ra, rb):
        total += sum(abs(x - y) for x, y in zip(row_a, row_b))
    return total / (wa * ha * 3)


def refusal_problems(fennix):
    """Input that is no VRML 1.0 fails the command, and the message says what
    is wrong with the file and names it."""
    # (name, file name, text, words the error holds)
    cases = [
        ("a VRML 2.0 file", "v2.wrl", "#VRML V2.0 utf8\nTransform { children [ Shape { geometry Box { } } ] }\n",
         ["v2.wrl", "VRML 2.0"]),
        ("an empty file", "empty.wrl", "", ["empty.wrl", "empty"]),
        ("a file without a header", "plain.wrl", "Separator { Cube { } }\n",
         ["plain.wrl", "does not start with a VRML 1.0 header"]),
        ("a header then garbage", "junk.wrl", FOREIGN + garbage(100 * 1024),
         ["junk.wrl", "No scene could be read"]),
        ("a header then closing brackets", "brackets.wrl", FOREIGN + "} } ] }\n",
         ["brackets.wrl", "No scene could be read"]),
        ("a binary encoding", "binary.wrl", "#VRML V1.0 binary\n", ["binary.wrl", "binary"]),
    ]
    problems = []
    for name, file_name, text, words in cases:
        for command in (["--convert", file_name, "out.kvrx"], ["--render", file_name, "--out", "x.bmp"]):
            with tempfile.TemporaryDirectory() as folder:
                write(folder, file_name, text)
                result = run(fennix, command, folder)
                missing = [w for w in words if w not in result.stderr]
                if result.returncode != 1 or missing:
                    problems.append("%s, %s: status %d, missing %s in:\n%s" % (
                        name, command[0], result.returncode, missing, result.stderr[-600:]))
                if "Not a valid KVRX file!" in result.stderr:
                    problems.append("%s: the generic message for a .wrl: %s" % (name, result.stderr[-300:]))
                left = [f for f in os.listdir(folder) if f != file_name]
                if left:
                    problems.append("%s, %s: left %s behind" % (name, command[0], left))
    return problems


def warning_problems(fennix):
    """Warnings name the file and line, the field and the value."""
    # (name, file, other files, words that must be on one line of standard error)
    cases = [
        ("a number out of range", {"big.wrl": FOREIGN + "Switch {\n whichChild 1e39\n Cube { }\n}\n"},
         ["big.wrl:3", "whichChild", "1e39", "out of range"]),
        ("material indices past the materials",
         {"indices.wrl": FOREIGN + "Separator {\n Coordinate3 { point [0 0 0, 1 0 0, 0 1 0] }\n"
                                   " Material { diffuseColor [1 0 0, 0 1 0] }\n"
                                   " MaterialBinding { value PER_FACE_INDEXED }\n"
                                   " IndexedFaceSet { coordIndex [0, 1, 2, -1] materialIndex [7] }\n}\n"},
         ["indices.wrl:6", "materialIndex 7", "past the 2 materials"]),
        ("a point range past the points",
         {"points.wrl": FOREIGN + "Separator {\n Coordinate3 { point [0 0 0, 1 0 0] }\n"
                                  " PointSet { startIndex 5 }\n}\n"},
         ["points.wrl:4", "startIndex 5", "past the 2 points"]),
        ("a missing inline", {"scene.wrl": FOREIGN + "Separator {\n Cube { }\n WWWInline { name \"gone.wrl\" }\n}\n"},
         ["scene.wrl:4", "gone.wrl: file not found"]),
        ("a cycle through three files",
         {"scene.wrl": FOREIGN + "Separator {\n WWWInline { name \"b.wrl\" }\n Cube { }\n}\n",
          "b.wrl": FOREIGN + "Separator {\n WWWInline { name \"c.wrl\" }\n Sphere { }\n}\n",
          "c.wrl": FOREIGN + "Separator {\n Cone { }\n WWWInline { name \"scene.wrl\" }\n}\n"},
         ["c.wrl:4", "cycle", "scene.wrl, b.wrl, c.wrl, scene.wrl"]),
    ]
    problems = []
    for name, files, words in cases:
        first = next(iter(files))
        for command in (["--convert", first, "out.kvrx"], ["--render", first, "--out", "x.bmp", "--size", "32x32"]):
            with tempfile.TemporaryDirectory() as folder:
                for file_name, text in files.items():
                    write(folder, file_name, text)
                result = run(fennix, command, folder)
                lines = [line for line in result.stderr.splitlines() if all(w in line for w in words)]
                if result.returncode != 0 or len(lines) != 1:
                    problems.append("%s, %s: status %d, %d lines with %s in:\n%s" % (
                        name, command[0], result.returncode, len(lines), words, result.stderr[-600:]))
                # Every line a batch reads names the file it is about.
                for line in result.stderr.splitlines():
                    if ".wrl" not in line and "out.kvrx" not in line:
                        problems.append("%s, %s: a line names no file: %r" % (name, command[0], line))
    return problems


def inline_problems(fennix):
    """An inlined file's warnings are said once, however often it is inlined."""
    problems = []
    with tempfile.TemporaryDirectory() as folder:
        write(folder, "leaf.wrl", FOREIGN + "Separator {\n Sphere { bogus 7 }\n}\n")
        inlines = "".join(" Translation { translation 2 0 0 }\n WWWInline { name \"leaf.wrl\" }\n" for _ in range(50))
        write(folder, "scene.wrl", FOREIGN + "Separator {\n" + inlines + "}\n")
        for command in (["--convert", "scene.wrl", "out.kvrx"], ["--render", "scene.wrl", "--out", "x.bmp",
                                                                  "--size", "32x32"]):
            result = run(fennix, command, folder)
            said = [line for line in result.stderr.splitlines() if "bogus" in line]
            if result.returncode != 0 or len(said) != 1 or "leaf.wrl:3" not in said[0]:
                problems.append("%s: status %d, the inlined file's warning said %d times:\n%s" % (
                    command[0], result.returncode, len(said), result.stderr[-600:]))
    return problems


def camera_problems(fennix):
    """A conversion keeps the file's camera as the scene's view: the converted
    scene renders as the original does, and not as a scene framed whole."""
    scene = (" Material { diffuseColor 1 0 0 }\n Cube { }\n"
             " Translation { translation 0 0 -4 }\n Material { diffuseColor 0 0 1 }\n Sphere { }\n}\n")
    camera = " PerspectiveCamera { position 7 1 1 orientation 0 1 0 1.2 }\n"
    problems = []
    with tempfile.TemporaryDirectory() as folder:
        write(folder, "camera.wrl", FOREIGN + "Separator {\n" + camera + scene)
        write(folder, "nocamera.wrl", FOREIGN + "Separator {\n" + scene)
        steps = [["--convert", "camera.wrl", "converted/camera.kvrx"],
                 ["--render", "camera.wrl", "--out", "original.bmp", "--size", "64x64"],
                 ["--render", "converted/camera.kvrx", "--out", "converted.bmp", "--size", "64x64"],
                 ["--render", "nocamera.wrl", "--out", "framed.bmp", "--size", "64x64"]]
        os.makedirs(os.path.join(folder, "converted"))
        for step in steps:
            result = run(fennix, step, folder)
            if result.returncode != 0:
                return ["%s: status %d: %s" % (" ".join(step), result.returncode, result.stderr[-400:])]
        same = mean_difference(os.path.join(folder, "original.bmp"), os.path.join(folder, "converted.bmp"))
        other = mean_difference(os.path.join(folder, "original.bmp"), os.path.join(folder, "framed.bmp"))
        if other < 5:
            problems.append("the camera makes no difference to the picture (%.1f)" % other)
        if same > 1:
            problems.append("the converted scene renders another view: mean difference %.1f (framed whole: %.1f)"
                            % (same, other))
    return problems


def texture_problems(fennix, data):
    """A textured scene converted into another folder still finds its texture."""
    problems = []
    with tempfile.TemporaryDirectory() as folder:
        os.makedirs(os.path.join(folder, "src", "textures"))
        os.makedirs(os.path.join(folder, "out", "deeper"))
        os.makedirs(os.path.join(folder, "elsewhere"))
        shutil.copy(os.path.join(data, "jpeg_rgb_16x8_red_left_blue_right.jpg"),
                    os.path.join(folder, "src", "textures", "red_blue.jpg"))
        write(folder, "src/textured.wrl", FOREIGN + "Separator {\n"
              " PerspectiveCamera { position 0 6 0 orientation 1 0 0 -1.5708 }\n"
              " Texture2 { filename \"textures/red_blue.jpg\" }\n Cube { }\n}\n")
        for target in ("out/deeper/textured.kvrx", "out/textured.wrl"):
            converted = os.path.join(folder, target)
            picture = os.path.join(folder, "elsewhere", "picture.bmp")
            steps = [["--convert", os.path.join(folder, "src", "textured.wrl"), converted],
                     ["--render", converted, "--out", picture, "--size", "64x64"]]
            for step in steps:
                result = run(fennix, step, os.path.join(folder, "elsewhere"))
                if result.returncode != 0:
                    problems.append("%s: status %d: %s" % (step[0], result.returncode, result.stderr[-400:]))
            if problems:
                return problems
            width, height, rows = read_rows(picture)
            pixels = [(row[3 * x], row[3 * x + 1], row[3 * x + 2]) for row in rows for x in range(width)]
            red = sum(1 for r, g, b in pixels if r > 100 and r > 2 * b and r > 2 * g)
            blue = sum(1 for r, g, b in pixels if b > 100 and b > 2 * r and b > 2 * g)
            if red < width * height // 20 or blue < width * height // 20:
                with open(converted) as f:
                    text = f.read()
                problems.append("%s renders untextured: %d red and %d blue pixels\n%s" % (target, red, blue, text[:400]))
    return problems


def naming_problems(fennix):
    """The DEF names a file gives its shared nodes are the names the
    conversion writes; nodes that get an id (two nodes under one name) get the
    same id in every conversion of the file, whenever it runs."""
    problems = []
    text = (FOREIGN + "Separator {\n"
            " DEF MyMat Material { diffuseColor 1 0 0 }\n"
            " DEF Part Cube { width 3 }\n USE Part\n"
            " DEF Part Sphere { radius 2 }\n USE Part\n"
            " DEF Ext MyExtension { fields [ SFFloat a ] a 1 }\n USE Ext\n"
            " Separator { USE MyMat Cone { } }\n"
            "}\n")
    with tempfile.TemporaryDirectory() as folder:
        write(folder, "named.wrl", text)
        outputs = []
        for turn in range(2):
            if turn:
                # Ids made from the clock would differ once its second has
                # changed: the second run starts in a later second.
                start = int(time.time())
                while int(time.time()) == start:
                    time.sleep(0.05)
            result = run(fennix, ["--convert", "named.wrl", "named%d.kvrx" % turn], folder)
            if result.returncode != 0:
                problems.append("naming: exit %d: %s" % (result.returncode, result.stderr))
                return problems
            with open(os.path.join(folder, "named%d.kvrx" % turn), "rb") as f:
                outputs.append(f.read())
        if outputs[0] != outputs[1]:
            problems.append("naming: two conversions of one file differ")
        written = outputs[0].decode()
        for part in ("DEF MyMat Material", "USE MyMat", "DEF Part Cube", "DEF Ext MyExtension", "USE Ext"):
            if part not in written:
                problems.append("naming: no %r in\n%s" % (part, written))
    return problems


def boolean_sphere_problems(fennix):
    """A conversion builds the booleans of a scene: the sphere inside one keeps
    the sides its file gave it."""
    problems = []
    text = ("#VRML V1.0 ascii 102\nSeparator {\nObject {\nBoolean {\n\toperation 2\n"
            "Separator {\nSeparator {\nCube {\n\twidth 3\n\theight 3\n\tdepth 3\n}\n}\n"
            "Separator {\nSphere {\n\tradius 1.2\n\tsides 10\n\tsegments 20\n}\n}\n}\n}\n}\n}\n")
    with tempfile.TemporaryDirectory() as folder:
        write(folder, "cut.kvrx", text)
        result = run(fennix, ["--convert", "cut.kvrx", "out.kvrx"], folder)
        if result.returncode != 0:
            return ["boolean sphere: exit %d: %s" % (result.returncode, result.stderr)]
        with open(os.path.join(folder, "out.kvrx")) as f:
            written = f.read()
        if "\tsides 10\n" not in written or "\tsegments 20\n" not in written:
            problems.append("boolean sphere: sides or segments changed:\n" + written)
    return problems


def main():
    fennix, data = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    failures = []
    failures.extend(refusal_problems(fennix))
    failures.extend(warning_problems(fennix))
    failures.extend(inline_problems(fennix))
    failures.extend(camera_problems(fennix))
    failures.extend(texture_problems(fennix, data))
    failures.extend(naming_problems(fennix))
    failures.extend(boolean_sphere_problems(fennix))
    if failures:
        print("FAIL:\n" + "\n".join(failures))
        return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
