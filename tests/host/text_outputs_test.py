#!/usr/bin/env python3
"""--convert of texts to .stl and .iv: the Open Inventor text holds the
triangles the STL file holds, corner for corner, and writing it holds
nothing of the scene's size (a 200,000-character text once took minutes and
gigabytes, the triangles read back and every corner kept in one table).

  text_outputs_test.py FENNIX

Each case runs in a temporary folder of its own, without a display.
"""
import os
import re
import resource
import struct
import subprocess
import sys
import tempfile

FOREIGN = "#VRML V1.0 ascii\n"


def run(fennix, args, folder):
    """The exit status, stderr and the child's peak resident size in KB."""
    env = dict(os.environ, LIBGL_ALWAYS_SOFTWARE="1")
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    child = subprocess.Popen([fennix] + args, cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                             env=env)
    err = child.stderr.read().decode(errors="replace")
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = os.waitstatus_to_exitcode(status)
    return child.returncode, err, usage.ru_maxrss


def shuffled(length, alphabet, state=4242):
    out = []
    for _ in range(length):
        state = (state * 1103515245 + 12345) % 2 ** 31
        out.append(alphabet[(state >> 16) % len(alphabet)])
    return "".join(out)


def stl_triangles(path):
    with open(path, "rb") as f:
        data = f.read()
    count, = struct.unpack("<I", data[80:84])
    triangles = []
    for k in range(count):
        values = struct.unpack("<12f", data[84 + 50 * k: 84 + 50 * k + 48])
        triangles.append(tuple(values[3:]))
    return triangles


def as_float(text):
    return struct.unpack("<f", struct.pack("<f", float(text)))[0]


def inventor_triangles(path):
    with open(path) as f:
        text = f.read()
    if not text.startswith("#Inventor V2.1 ascii"):
        return None
    points_text = text[text.index("point ["):text.index("]")]
    points = [tuple(as_float(v) for v in line.strip().rstrip(",").split())
              for line in points_text.splitlines()[1:] if line.strip()]
    faces = re.findall(r"^\s*(\d+), (\d+), (\d+), -1,$", text, flags=re.M)
    return [points[int(a)] + points[int(b)] + points[int(c)] for a, b, c in faces]


def scenes():
    """(name, scene text): many text nodes of several fonts, justifications
    and spacings, empty strings, one glyph, bytes past ASCII, wide
    characters, a mirrored and a turned text, beside a cube."""
    fonts = ["", "FontStyle { size 3 }", "FontStyle { style BOLD family SANS }"]
    layouts = ["", "justification CENTER", "justification RIGHT spacing 2"]
    # A byte past ASCII (read through the character set) and UTF-8.
    strings = ["", "g", "item 7 of many", "\xe9t\xe9", "Gr\xc3\xbc\xc3\x9fe", "B8@%&"]
    nodes = []
    for i in range(45):
        nodes.append(" Separator { %s Translation { translation %d %d 0 } AsciiText { string [\"%s\", \"x\"] %s } }"
                     % (fonts[i % 3], (i % 9) * 12, (i // 9) * 3, strings[i % 6], layouts[(i // 3) % 3]))
    many = FOREIGN + "Separator {\n Cube { width 2 }\n" + "\n".join(nodes) + "\n}\n"
    turned = (FOREIGN + "Separator { Transform { rotation 1 1 0 0.6 translation 4 -2 7 scaleFactor -1 2 0.5 } "
              "AsciiText { string \"Mirror 3\" } }\n")
    one = FOREIGN + "Separator { AsciiText { string \"g\" } }\n"
    return [("many texts", many), ("mirrored", turned), ("one glyph", one)]


def main():
    fennix = os.path.abspath(sys.argv[1])
    problems = []
    with tempfile.TemporaryDirectory() as folder:
        for name, scene in scenes():
            source = os.path.join(folder, "scene.wrl")
            with open(source, "w", encoding="latin-1") as f:
                f.write(scene)
            for out in ("scene.stl", "scene.iv"):
                status, err, _ = run(fennix, ["--convert", source, out], folder)
                if status != 0:
                    problems.append("%s: --convert to %s: status %d: %s" % (name, out, status, err[-300:]))
            if problems:
                continue
            stl = stl_triangles(os.path.join(folder, "scene.stl"))
            inventor = inventor_triangles(os.path.join(folder, "scene.iv"))
            if inventor is None:
                problems.append("%s: the .iv is no Open Inventor text" % name)
            elif inventor != stl:
                differ = sum(1 for a, b in zip(inventor, stl) if a != b)
                problems.append("%s: the .iv holds %d triangles, the .stl %d; %d differ"
                                % (name, len(inventor), len(stl), differ))
            elif len(stl) < 10:
                problems.append("%s: only %d triangles written" % (name, len(stl)))

        # What writing the .iv holds beside the scene: a text of 20,000
        # characters (about 1.7 million triangles) against one of a character.
        peaks = {}
        for length in (1, 20000):
            source = os.path.join(folder, "long%d.wrl" % length)
            with open(source, "w") as f:
                f.write(FOREIGN + "Separator { AsciiText { string \"%s\" } }\n"
                        % shuffled(length, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJ0123456789 "))
            status, err, peak = run(fennix, ["--convert", source, "long.iv"], folder)
            if status != 0:
                problems.append("a text of %d characters: --convert to .iv: status %d: %s"
                                % (length, status, err[-300:]))
            peaks[length] = peak
            if length > 1:
                faces = 0
                with open(os.path.join(folder, "long.iv")) as f:
                    for line in f:
                        faces += line.endswith(", -1,\n")
                if faces < 50 * length:
                    problems.append("a text of %d characters: %d triangles in the .iv" % (length, faces))
        grown = peaks[20000] - peaks[1]
        sanitized = os.environ.get("FENNIX_SANITIZED") == "1"
        if not sanitized and grown > 40 * 1024:
            problems.append("writing the .iv of a 20,000-character text held %d MB more than that of one character"
                            % (grown // 1024))

    if problems:
        print("FAIL:\n" + "\n".join(problems))
        return 1
    print("PASS: the .iv holds the .stl's triangles; its writing holds %d KB beyond the scene's%s"
          % (max(0, grown), " (not bounded: the sanitizer's heap keeps freed blocks)" if sanitized else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
