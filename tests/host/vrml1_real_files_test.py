#!/usr/bin/env python3
"""Real VRML 1.0 files of a public collection through fennix's commands:
every file is read and drawn with exit 0, converted to .kvrx, .iv and .stl
with exit 0, its .kvrx draws the same picture as the file itself, the three
exports hold the same number of triangles, and every message names its file
(and line).

  vrml1_real_files_test.py FENNIX FOLDER...

The first FOLDER that holds a LIST.txt is used: the files and the list naming
them. The collection is not part of the project, so the test skips (prints
SKIP) when no such folder is there.
The files are read where they are: outputs go to a temporary folder.
"""
import os
import re
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../lib"))
from bmp import read_rows  # noqa: E402

SIZE = "48x48"

# A message names its file: a path with a known extension (and the line)
# after the word that says how grave it is.
PLACED = re.compile(r"^((Warning|Error|Note): )?\S+\.(wrl|kvrx|iv|stl|3ds|png|jpg|jpeg|gif|bmp|tga|rgb|ppm)(:\d+)?:"
                    r"|^((Warning|Error|Note): )?\S+:\d+:"
                    # the one line that stands for a file's messages past the cap
                    r"|^((Warning|Error|Note): )?Further messages about \S+\.wrl are not shown", re.IGNORECASE)


def run(fennix, args, folder):
    env = dict(os.environ, LIBGL_ALWAYS_SOFTWARE="1")
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    return subprocess.run([fennix] + args, cwd=folder, capture_output=True, text=True, env=env, timeout=300)


def stl_triangles(path):
    with open(path, "rb") as f:
        data = f.read(84)
    return struct.unpack_from("<I", data, 80)[0] if len(data) == 84 else -1


def iv_triangles(path):
    with open(path) as f:
        text = f.read()
    # The face sets' triangles alone: lines and points are sets of their own.
    faces = re.findall(r"IndexedFaceSet\s*\{[^}]*?coordIndex\s*\[([^\]]*)\]", text)
    return sum(len(re.findall(r"-1\b", block)) for block in faces)


def main():
    fennix = os.path.abspath(sys.argv[1])
    folders = [os.path.abspath(f) for f in sys.argv[2:] if os.path.exists(os.path.join(f, "LIST.txt"))]
    if not folders:
        print("SKIP: no LIST.txt in " + ", ".join(sys.argv[2:]))
        return 0
    folder = folders[0]
    listing = os.path.join(folder, "LIST.txt")
    with open(listing) as f:
        names = [line.strip() for line in f if line.strip() and not line.startswith("#")]
    failures = []
    with tempfile.TemporaryDirectory(prefix="fennix-real-vrml1-") as work:
        for name in names:
            path = os.path.join(folder, name)
            stem = os.path.join(work, name.replace("/", "__"))
            steps = [("draw", ["--render", path, "--out", stem + ".bmp", "--size", SIZE])]
            steps += [("convert to " + ext, ["--convert", path, stem + ext]) for ext in (".kvrx", ".iv", ".stl")]
            steps += [("draw the .kvrx", ["--render", stem + ".kvrx", "--out", stem + ".kvrx.bmp", "--size", SIZE]),
                      ("convert the .kvrx to .stl", ["--convert", stem + ".kvrx", stem + ".kvrx.stl"])]
            ok = True
            for what, args in steps:
                result = run(fennix, args, work)
                if result.returncode != 0:
                    failures.append(f"{name}: {what} ended with {result.returncode}: {result.stderr.strip()[:200]}")
                    ok = False
                    continue
                for line in result.stderr.splitlines():
                    if line.strip() and not PLACED.match(line):
                        failures.append(f"{name}: {what} printed a message that names no file: {line[:200]}")
            if not ok:
                continue
            if read_rows(stem + ".bmp") != read_rows(stem + ".kvrx.bmp"):
                failures.append(f"{name}: its .kvrx draws another picture")
            counts = (stl_triangles(stem + ".stl"), stl_triangles(stem + ".kvrx.stl"), iv_triangles(stem + ".iv"))
            if len(set(counts)) != 1:
                failures.append(f"{name}: triangles of the .stl, of the .kvrx's .stl and of the .iv differ: {counts}")
    for failure in failures:
        print(failure)
    if failures:
        print(f"FAIL: {len(failures)} of the checks over {len(names)} files")
        return 1
    print(f"PASS: {len(names)} files read, drawn, converted and drawn again alike")
    return 0


if __name__ == "__main__":
    sys.exit(main())
