#!/usr/bin/env python3
"""What fennix's command line answers a newcomer: failures exit non-zero with a
message naming what was wrong, asked-for help goes to standard output, and no
output is written under a name that promises another format.

  command_line_test.py FENNIX SCENE

Every case runs in a temporary folder of its own, without a display, so that
a case that wrongly opens a window fails instead of waiting.
"""
import os
import re
import resource
import struct
import subprocess
import sys
import tempfile
import zlib


def run(fennix, args, folder, stdin_text="", file_size_limit=None):
    """With a file size limit, a write past it fails with "File too large"
    (the signal that would end the program is ignored, as a shell script
    under `ulimit -f` that traps it has it)."""
    env = dict(os.environ, LIBGL_ALWAYS_SOFTWARE="1")
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    limit = None
    if file_size_limit is not None:
        def limit():
            resource.setrlimit(resource.RLIMIT_FSIZE, (file_size_limit, file_size_limit))
    return subprocess.run([fennix] + args, cwd=folder, input=stdin_text, capture_output=True, text=True,
                          env=env, timeout=120, preexec_fn=limit, restore_signals=file_size_limit is None)


def png_size(path):
    """Width and height of a PNG file, after checking its chunks' CRCs and
    that its image data inflates to the size the header promises."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("no PNG signature")
    pos = 8
    width = height = None
    idat = b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc, = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if zlib.crc32(kind + body) != crc:
            raise ValueError("bad CRC in chunk %r" % kind)
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if (depth, colour) != (8, 2):
                raise ValueError("not 8-bit RGB")
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
        pos += 12 + length
    raw = zlib.decompress(idat)
    if len(raw) != height * (1 + 3 * width):
        raise ValueError("image data of %d bytes for %d x %d" % (len(raw), width, height))
    return width, height


def help_problems(fennix):
    """--help gives each option a line of its own, the output formats and the
    environment variables."""
    with tempfile.TemporaryDirectory() as folder:
        result = run(fennix, ["--help"], folder)
    lines = result.stdout.splitlines()
    starts = {line.split()[0].rstrip(",") for line in lines if line.startswith("  ") and line.split()}
    problems = []
    for option in ("--convert", "--render", "--lisp", "--stdio", "--describe", "--register", "--unregister",
                   "--help", "--version", "--save-on-close", "--create", "--listen", "--shadows", "--allow-remote",
                   "--out", "--size", "--aa", "--steps", "--heap", "DISPLAY", "LIBGL_ALWAYS_SOFTWARE=1",
                   "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"):
        if option not in starts:
            problems.append("--help: no line of its own for %s" % option)
    for text in (".kvrx", ".wrl", ".iv", ".stl", ".png", ".bmp"):
        if text not in result.stdout:
            problems.append("--help does not name the output format %s" % text)
    return problems


def conversion_problems(fennix, box):
    """Each output extension gets its own format: a cube is 12 triangles in
    binary STL and in Open Inventor, and scene text otherwise."""
    problems = []
    with tempfile.TemporaryDirectory() as folder:
        for name in ("box.stl", "box.iv", "box.wrl", "box.KVRX"):
            result = run(fennix, ["--convert", box, name], folder)
            if result.returncode != 0:
                problems.append("--convert to %s: status %d: %s" % (name, result.returncode, result.stderr[-300:]))
        try:
            with open(os.path.join(folder, "box.stl"), "rb") as f:
                data = f.read()
            count, = struct.unpack("<I", data[80:84])
            if count != 12 or len(data) != 84 + 50 * count:
                problems.append("--convert to .stl: %d triangles in %d bytes, expected 12 in %d"
                                % (count, len(data), 84 + 50 * 12))
            with open(os.path.join(folder, "box.iv")) as f:
                inventor = f.read()
            faces = re.findall(r"^\s*\d+, \d+, \d+, -1,$", inventor, flags=re.M)
            if not inventor.startswith("#Inventor V2.1 ascii") or len(faces) != 12:
                problems.append("--convert to .iv: no Open Inventor text of 12 triangles:\n" + inventor[:300])
            for name in ("box.wrl", "box.KVRX"):
                with open(os.path.join(folder, name)) as f:
                    if not f.readline().startswith("#VRML V1.0 ascii"):
                        problems.append("--convert to %s wrote no scene text" % name)
        except (OSError, struct.error, UnicodeDecodeError) as problem:
            problems.append("--convert: %s" % problem)
    return problems


def as_nobody():
    """For a run that must meet the write bits of folders as a user does:
    where the tests run as root, the child gives up its privileges first."""
    if os.geteuid() != 0:
        return None

    def drop():
        os.setgid(65534)
        os.setuid(65534)
    return drop


def files_below(folder):
    """Every name below `folder`: a link as where it leads, a file as its bytes."""
    found = {}
    for place, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(place, name)
            if os.path.islink(path):
                found[os.path.relpath(path, folder)] = "link to " + os.readlink(path)
            else:
                with open(path, "rb") as f:
                    found[os.path.relpath(path, folder)] = f.read()
    return found


def link_problems(fennix, box):
    """--convert writes the file an output name leads to: through a link
    (absolute, relative into another folder, a chain, one that dangles) the
    file at its end changes and every link stays a link; a file of two
    names (a hard link) stays one file that both names show. Where the file
    at the end cannot be written (read-only, in a folder that may not be
    written in, in a folder that does not exist) the command fails, says
    why, and leaves every file as it was."""
    problems = []
    kinds = {".kvrx": lambda d: d.startswith(b"#VRML V1.0 ascii"),
             ".stl": lambda d: len(d) == 84 + 50 * 12,
             ".iv": lambda d: d.startswith(b"#Inventor V2.1 ascii")}
    old = b"the old content\n"

    def shapes(folder, ext):
        """(what, name given, file at the end, links that must stay links,
        other names of the file)"""
        real = os.path.join(folder, "real")
        os.makedirs(real)
        for name in ("abs", "rel", "chain", "hard"):
            with open(os.path.join(real, name + ext), "wb") as f:
                f.write(old)
        os.symlink(os.path.join(real, "abs" + ext), os.path.join(folder, "abs" + ext))
        os.symlink("real/rel" + ext, os.path.join(folder, "rel" + ext))
        os.symlink("chain" + ext, os.path.join(real, "middle" + ext))
        os.symlink(os.path.join(real, "middle" + ext), os.path.join(folder, "chain" + ext))
        os.symlink("real/made" + ext, os.path.join(folder, "dangling" + ext))
        os.link(os.path.join(real, "hard" + ext), os.path.join(folder, "hard" + ext))
        return [("an absolute link", "abs" + ext, "real/abs" + ext, ["abs" + ext], []),
                ("a relative link", "rel" + ext, "real/rel" + ext, ["rel" + ext], []),
                ("a chain of links", "chain" + ext, "real/chain" + ext, ["chain" + ext, "real/middle" + ext], []),
                ("a dangling link", "dangling" + ext, "real/made" + ext, ["dangling" + ext], []),
                ("a hard link", "hard" + ext, "hard" + ext, [], ["real/hard" + ext])]

    for ext, right in kinds.items():
        with tempfile.TemporaryDirectory() as folder:
            for what, name, target, links, others in shapes(folder, ext):
                result = run(fennix, ["--convert", box, name], folder)
                label = "--convert to %s (%s)" % (name, what)
                if result.returncode != 0:
                    problems.append("%s: status %d: %s" % (label, result.returncode, result.stderr[-300:]))
                    continue
                try:
                    with open(os.path.join(folder, target), "rb") as f:
                        written = f.read()
                except OSError as problem:
                    written = str(problem).encode()
                if not right(written):
                    problems.append("%s: %s does not hold the output: %r" % (label, target, written[:60]))
                for link in links:
                    if not os.path.islink(os.path.join(folder, link)):
                        problems.append("%s: the link %s was replaced by a file" % (label, link))
                for other in others:
                    if not os.path.samefile(os.path.join(folder, other), os.path.join(folder, target)):
                        problems.append("%s: %s and %s are two files now" % (label, name, other))
            strays = [n for n in os.listdir(folder) + os.listdir(os.path.join(folder, "real")) if "saving" in n]
            if strays:
                problems.append("--convert to %s left %s behind" % (ext, strays))

    # (what, how to make it, the name given, words of the message, run unprivileged)
    def read_only(folder):
        with open(os.path.join(folder, "kept.kvrx"), "wb") as f:
            f.write(old)
        os.chmod(os.path.join(folder, "kept.kvrx"), 0o444)
        os.symlink("kept.kvrx", os.path.join(folder, "out.kvrx"))

    def locked_folder(folder):
        locked = os.path.join(folder, "locked")
        os.makedirs(locked)
        with open(os.path.join(locked, "kept.kvrx"), "wb") as f:
            f.write(old)
        os.chmod(os.path.join(locked, "kept.kvrx"), 0o666)
        os.chmod(locked, 0o555)
        os.chmod(folder, 0o777)
        os.symlink("locked/kept.kvrx", os.path.join(folder, "out.kvrx"))

    def missing_folder(folder):
        os.symlink("nowhere/kept.kvrx", os.path.join(folder, "out.kvrx"))

    refusals = [("a link to a read-only file", read_only, "which is read-only", False),
                ("a link into a folder that may not be written in", locked_folder, "may not be written in", True),
                ("a link into a missing folder", missing_folder, "does not exist", False)]
    for what, make, words, unprivileged in refusals:
        for ext in (".kvrx", ".stl"):
            with tempfile.TemporaryDirectory() as folder:
                os.chmod(folder, 0o755)
                make(folder)
                name = "out" + ext
                if os.path.islink(os.path.join(folder, "out.kvrx")) and ext != ".kvrx":
                    os.rename(os.path.join(folder, "out.kvrx"), os.path.join(folder, name))
                before = files_below(folder)
                env = dict(os.environ, LIBGL_ALWAYS_SOFTWARE="1")
                env.pop("DISPLAY", None)
                result = subprocess.run([fennix, "--convert", box, name], cwd=folder, capture_output=True, text=True,
                                        env=env, timeout=120, preexec_fn=as_nobody() if unprivileged else None)
                after = files_below(folder)
                label = "--convert to %s (%s)" % (name, what)
                if result.returncode == 0:
                    problems.append("%s: succeeded" % label)
                if words not in result.stderr:
                    problems.append("%s: the message does not say %r: %s" % (label, words, result.stderr[-300:]))
                if after != before:
                    problems.append("%s: the files changed: %r -> %r" % (
                        label, {n: v for n, v in before.items() if after.get(n) != v},
                        {n: v for n, v in after.items() if before.get(n) != v}))
                for p, dirs, _ in os.walk(folder):
                    for d in dirs:
                        os.chmod(os.path.join(p, d), 0o755)
    return problems


def same_file_problems(fennix, source):
    """--convert whose output is its input, by the same name, another
    spelling of it, a symbolic link or a hard link to it: refused, naming
    the file, and the input is left as it was."""
    problems = []
    setups = [
        ("the same name", lambda folder: "in.wrl"),
        ("another spelling of the name", lambda folder: "./sub/../in.wrl"),
        ("an absolute name", lambda folder: os.path.join(folder, "in.wrl")),
        ("a symbolic link to it", lambda folder: (os.symlink("in.wrl", os.path.join(folder, "link.wrl")),
                                                  "link.wrl")[1]),
        ("a hard link to it", lambda folder: (os.link(os.path.join(folder, "in.wrl"), os.path.join(folder, "hard.kvrx")),
                                              "hard.kvrx")[1]),
    ]
    for label, make_output in setups:
        with tempfile.TemporaryDirectory() as folder:
            os.mkdir(os.path.join(folder, "sub"))
            # A foreign VRML file: the conversion would write the system's
            # own dialect over it.
            with open(source, "rb") as f:
                original = f.read().replace(b"ascii 102", b"ascii")
            with open(os.path.join(folder, "in.wrl"), "wb") as f:
                f.write(original)
            output = make_output(folder)
            result = run(fennix, ["--convert", "in.wrl", output], folder)
            name = "--convert onto its input through %s" % label
            if result.returncode != 2:
                problems.append("%s: status %d, expected 2: %s" % (name, result.returncode, result.stderr[-300:]))
            if "is the input file in.wrl" not in result.stderr or output not in result.stderr:
                problems.append("%s: the message does not name the files: %s" % (name, result.stderr[-300:]))
            with open(os.path.join(folder, "in.wrl"), "rb") as f:
                if f.read() != original:
                    problems.append("%s: the input was overwritten" % name)
    return problems


def progress_problems(fennix):
    """Reading a large scene shows its progress on a terminal (one line
    rewritten in place) and says nothing of it when standard error is a
    pipe, so that what a script reads stays as it was."""
    import pty
    problems = []
    with tempfile.TemporaryDirectory() as folder:
        large = os.path.join(folder, "large.kvrx")
        with open(large, "w") as f:
            # Past a mebibyte of text: one long point list reads fast.
            f.write("#VRML V1.0 ascii\nSeparator {\n  Coordinate3 { point [\n")
            for i in range(60000):
                f.write("    %d.25 %d.5 0.125,\n" % (i, i % 97))
            f.write("  ] }\n  PointSet { }\n}\n")
        env = dict(os.environ, LIBGL_ALWAYS_SOFTWARE="1")
        env.pop("DISPLAY", None)
        piped = run(fennix, ["--convert", "large.kvrx", "out.kvrx"], folder)
        if piped.returncode != 0 or "Reading scene" in piped.stderr:
            problems.append("progress on a pipe: status %d, stderr %r" % (piped.returncode, piped.stderr[-300:]))
        leader, follower = pty.openpty()
        try:
            program = subprocess.Popen([fennix, "--convert", "large.kvrx", "out2.kvrx"], cwd=folder, env=env,
                                       stdout=subprocess.DEVNULL, stderr=follower)
            os.close(follower)
            shown = b""
            while True:
                try:
                    chunk = os.read(leader, 4096)
                except OSError:
                    break
                if not chunk:
                    break
                shown += chunk
            status = program.wait(timeout=120)
        finally:
            os.close(leader)
        text = shown.decode(errors="replace")
        if status != 0 or "\rReading scene: " not in text or "Reading scene: done" not in text:
            problems.append("progress on a terminal: status %d, shown %r" % (status, text[-300:]))
    return problems


def main():
    fennix, scene = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    failures = []

    def expect(name, result, status, out=None, err=None):
        problems = []
        if result.returncode != status:
            problems.append("status %d, expected %d" % (result.returncode, status))
        if out is not None and out not in result.stdout:
            problems.append("standard output lacks %r" % out)
        if err is not None and err not in result.stderr:
            problems.append("standard error lacks %r" % err)
        if problems:
            failures.append("%s: %s\n  stdout: %s\n  stderr: %s" % (name, "; ".join(problems), result.stdout[-400:],
                                                                   result.stderr[-400:]))

    # (name, arguments, status, text on stdout, text on stderr)
    cases = [
        ("help goes to standard output", ["--help"], 0, "usage: fennix", None),
        ("help names itself", ["--help"], 0, "--help", None),
        ("an unknown flag is named", ["--frobnicate"], 2, None, "--frobnicate"),
        ("an unknown window option is named", [scene, "--allow-everything"], 2, None, "--allow-everything"),
        ("an unknown render option is named", ["--render", scene, "--out", "x.bmp", "--colour"], 2, None, "--colour"),
        ("a missing stdio scene fails", ["--stdio", "nosuch.kvrx"], 1, None, "nosuch.kvrx"),
        ("a save target in a missing folder is refused at start",
         [scene, "--save-on-close", "nodir/out.kvrx"], 2, None, "nodir"),
        ("a picture of another format is refused", ["--render", scene, "--out", "x.gif"], 2, None, ".png"),
        ("a conversion to an unknown format is refused with the list", ["--convert", scene, "out.xyz"], 2, None,
         ".kvrx or .wrl (scene text), .iv (Open Inventor text), .stl (binary STL)"),
        ("a conversion to a picture is refused", ["--convert", scene, "out.png"], 2, None, "the extension .png"),
        ("a save target of another format is refused at start", [scene, "--save-on-close", "out.png"], 2, None,
         ".stl (binary STL)"),
        ("a picture into a missing folder says why", ["--render", scene, "--out", "nodir/x.png"], 1, None,
         "the folder nodir does not exist"),
        ("the version", ["--version"], 0, "fennix 1.", None),
        ("an option after --stdio is named", ["--stdio", "--bogus"], 2, None, "unknown option --bogus"),
        ("a second stdio scene is named", ["--stdio", scene, "other.kvrx"], 2, None, "other.kvrx is a second"),
        ("--steps takes digits", ["--lisp", "--steps", "abc"], 2, None,
         '--steps takes a whole number of steps (digits only), not "abc"'),
        ("--heap takes digits", ["--lisp", "--heap", "1e9"], 2, None,
         '--heap takes a whole number of bytes (digits only), not "1e9"'),
        ("--steps without its number", ["--lisp", "--steps"], 2, None, "--steps needs a whole number of steps"),
        ("a second LISP file is named", ["--lisp", "a.lsp", "b.lsp"], 2, None, "b.lsp is a second"),
        ("an unknown LISP option is named", ["--lisp", "--fast"], 2, None, "unknown option --fast"),
        ("a LISP option twice", ["--lisp", "--steps", "5", "--steps", "6"], 2, None, "--steps is given twice"),
        ("the render command's help", ["--render", "--help"], 0, "usage: fennix --render IN --out", None),
        ("the render help lists its options", ["--render", "--help"], 0, "  --size WxH", None),
        ("the convert command's help", ["--convert", "--help"], 0, "usage: fennix --convert IN OUT", None),
        ("the convert help lists the formats", ["--convert", "-h"], 0, ".stl (binary STL)", None),
        ("the LISP command's help", ["--lisp", "--help"], 0, "  --heap BYTES", None),
        ("the LISP help states the heap's range", ["--lisp", "--help"], 0,
         "1048576 (1 MiB) to 1099511627776 (1 TiB)", None),
        ("the stdio command's help", ["--stdio", "--help"], 0, "usage: fennix --stdio [SCENE]", None),
        ("a size given twice is refused", ["--render", scene, "--out", "x.png", "--size", "8x8", "--size", "9x9"], 2,
         None, "--size is given twice"),
        ("a picture named twice is refused", ["--render", scene, "--out", "x.png", "--out", "y.png"], 2, None,
         "--out is given twice"),
        ("a window option given twice is refused", [scene, "--shadows", "--shadows"], 2, None,
         "--shadows is given twice"),
        ("a conversion to a name without an extension says so", ["--convert", scene, "out"], 2, None,
         "the name has no extension to tell the format by; use .kvrx"),
        ("a conversion without its output says so", ["--convert", scene], 2, None, "takes two files, IN and OUT"),
        ("an option of a conversion is named", ["--convert", scene, "--fast"], 2, None, "unknown option --fast"),
        ("--save-on-close without its file says so", [scene, "--save-on-close"], 2, None,
         "--save-on-close needs its argument: the file to write"),
        ("--save-on-close before another option says so", [scene, "--save-on-close", "--shadows"], 2, None,
         "--save-on-close needs its argument"),
        ("--create without its kind says so", [scene, "--create"], 2, None,
         "--create needs its argument: the kind to create (sphere, box or cylinder)"),
        ("a window option without a scene says so", ["--save-on-close", "out.kvrx"], 2, None,
         "--save-on-close is a window option: give it after SCENE"),
        ("an empty input name is said", ["--convert", "", "out.kvrx"], 2, None, "the input name is empty"),
        ("an empty output name is said", ["--convert", scene, ""], 2, None, "the output name is empty"),
        ("an output that is a folder is said", ["--convert", scene, "."], 2, None, "the output . is a folder"),
        ("an output folder with a slash is said", ["--convert", scene, "sub/"], 2, None,
         "the output sub/ is a folder"),
        ("a heap of 10 bytes is refused with the range", ["--lisp", "--heap", "10"], 2, None,
         "--heap takes 1048576 to 1099511627776 bytes (1 MiB to 1 TiB), not 10"),
        ("a heap of 0 bytes is refused with the range", ["--lisp", "--heap", "0"], 2, None,
         "--heap takes 1048576 to 1099511627776 bytes"),
        ("a heap past the range is refused", ["--lisp", "--heap", "2199023255552"], 2, None,
         "--heap takes 1048576 to 1099511627776 bytes"),
    ]
    refusals = ("a picture of another", "a conversion to", "a save target of another", "a picture into",
                "a size given twice", "a picture named twice")
    for name, args, status, out, err in cases:
        with tempfile.TemporaryDirectory() as folder:
            result = run(fennix, args, folder)
            expect(name, result, status, out, err)
            if err and "needs its argument" in err and "unknown option" in result.stderr:
                failures.append("%s: still says unknown option: %s" % (name, result.stderr[-300:]))
            if name.startswith(refusals) and os.listdir(folder):
                failures.append("%s: left %s behind" % (name, os.listdir(folder)))

    # --out x.png writes a PNG, at the size asked for.
    with tempfile.TemporaryDirectory() as folder:
        result = run(fennix, ["--render", scene, "--out", "x.png", "--size", "64x48"], folder)
        expect("render to PNG", result, 0, "wrote x.png")
        try:
            size = png_size(os.path.join(folder, "x.png"))
            if size != (64, 48):
                failures.append("render to PNG: %d x %d, expected 64 x 48" % size)
        except (OSError, ValueError, zlib.error) as problem:
            failures.append("render to PNG: %s" % problem)

    # What the disk does not take is told as a failed write: a picture or
    # an STL file past the file size limit, and nothing is left behind.
    limited = [
        ("a picture past the file size limit", ["--render", scene, "--out", "x.png", "--size", "320x240"],
         "x.png could not be written: File too large"),
        ("an STL file past the file size limit", ["--convert", scene, "x.stl"],
         "the STL file could not be written: File too large"),
    ]
    for name, args, err in limited:
        with tempfile.TemporaryDirectory() as folder:
            result = run(fennix, args, folder, file_size_limit=1000)
            expect(name, result, 1, None, err)
            for wrong in ("could not be drawn", "cannot be positioned"):
                if wrong in result.stderr:
                    failures.append("%s: says %r: %s" % (name, wrong, result.stderr[-300:]))
            if os.listdir(folder):
                failures.append("%s: left %s behind" % (name, os.listdir(folder)))

    # A reader's warning says "Warning:" and names the node as the file wrote it.
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "odd.kvrx"), "w") as f:
            f.write("#VRML V1.0 ascii\nSeparator {\n  Sphere { bogus 7 }\n}\n")
        result = run(fennix, ["--convert", "odd.kvrx", "out.kvrx"], folder)
        expect("a reader's warning names the keyword", result, 0, None, "Warning: odd.kvrx:3: Illegal token: bogus in Sphere")
        if "Warning...:" in result.stderr or "SgSphere" in result.stderr:
            failures.append("a reader's warning: %s" % result.stderr[-300:])

    failures.extend(same_file_problems(fennix, os.path.join(os.path.dirname(scene), "yellow_box_alone.kvrx")))
    failures.extend(progress_problems(fennix))
    failures.extend(help_problems(fennix))
    failures.extend(conversion_problems(fennix, os.path.join(os.path.dirname(scene), "yellow_box_alone.kvrx")))
    failures.extend(link_problems(fennix, os.path.join(os.path.dirname(scene), "yellow_box_alone.kvrx")))
    if failures:
        print("FAIL:\n" + "\n".join(failures))
        return 1
    print("PASS: %d cases" % (len(cases) + len(limited) + 4))
    return 0


if __name__ == "__main__":
    sys.exit(main())
