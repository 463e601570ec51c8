#!/usr/bin/env python3
"""fennix SCENE under a virtual X server of this test's own, driven by real X
keys: a save writes the file the scene's name leads to. The scene text is
read through the scripting channel and compared with what lands on disk.

  fennix_saves_through_links_test.py CASE FENNIX DATA_DIR WORK_DIR

Cases:
  ctrl-s-symlink      a scene opened through a relative symbolic link in
                      another folder, its box deleted, Ctrl+S: the file the
                      link leads to holds the edited text, and the link is
                      still a link to it.
  ctrl-s-hard-link    a scene opened under one of its two names (a hard
                      link), edited, Ctrl+S: both names show the edited text
                      and are still one file.
  ctrl-s-read-only-link
                      a scene opened through a link to a read-only file,
                      edited, Ctrl+S: the window asks "... is read-only:
                      Save As?"; No leaves the file and the link as they were.
  save-on-close-links --save-on-close OUT, OUT a link (.kvrx and .stl) and a
                      hard link: Ctrl+Q writes the file at the link's end in
                      the format the name gives, and the link stays a link.
"""
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fennix_window_test import fail  # noqa: E402
from fennix_keeps_work_test import Session, run_case, until  # noqa: E402
from fennix_window_faults_test import Window  # noqa: E402


def fresh_folder(work, name):
    folder = os.path.join(work, name)
    if os.path.exists(folder):
        for place, dirs, files in os.walk(folder):
            for entry in dirs + files:
                path = os.path.join(place, entry)
                if not os.path.islink(path):
                    os.chmod(path, 0o755)
        shutil.rmtree(folder)
    os.makedirs(folder)
    return folder


def read(path):
    with open(path, "rb") as f:
        return f.read()


def edit_and_save(s):
    """Deletes everything, waits for the text to show it, presses Ctrl+S:
    the edited text."""
    s.key("ctrl+a")
    s.key("Delete")
    edited = until(lambda: (lambda t: t if 'NodeName\t"box"' not in t else None)(s.text()), "the delete")
    s.key("ctrl+s")
    return edited


def saved_as(path, edited):
    """Waits until the file holds the edited scene: its text."""
    return until(lambda: (lambda t: t if b'NodeName\t"box"' not in t and b"#VRML" in t else None)(read(path)),
                 "Ctrl+S to write %s" % os.path.basename(path)).decode("utf-8", errors="replace")


def case_ctrl_s_symlink(fennix, data, work):
    folder = fresh_folder(work, "symlink")
    os.makedirs(os.path.join(folder, "real"))
    os.makedirs(os.path.join(folder, "links"))
    target = os.path.join(folder, "real", "scene.kvrx")
    link = os.path.join(folder, "links", "scene.kvrx")
    shutil.copyfile(os.path.join(data, "sample_scene.kvrx"), target)
    os.symlink("../real/scene.kvrx", link)
    s = Session(fennix, link)
    try:
        edited = edit_and_save(s)
        written = saved_as(target, edited)
        if not os.path.islink(link):
            fail("Ctrl+S replaced the link by a plain file")
        if os.readlink(link) != "../real/scene.kvrx":
            fail("the link now leads to %s" % os.readlink(link))
        if written != edited:
            fail("the file the link leads to does not hold the scene's text")
        strays = [n for d in ("real", "links") for n in os.listdir(os.path.join(folder, d)) if n != "scene.kvrx"]
        if strays:
            fail("the save left %s behind" % strays)
        return "Ctrl+S through a relative link wrote real/scene.kvrx and left the link a link"
    finally:
        s.close()


def case_ctrl_s_hard_link(fennix, data, work):
    folder = fresh_folder(work, "hard_link")
    os.makedirs(os.path.join(folder, "other"))
    first = os.path.join(folder, "scene.kvrx")
    second = os.path.join(folder, "other", "alias.kvrx")
    shutil.copyfile(os.path.join(data, "sample_scene.kvrx"), first)
    os.link(first, second)
    s = Session(fennix, second)
    try:
        edited = edit_and_save(s)
        written = saved_as(first, edited)
        if not os.path.samefile(first, second):
            fail("Ctrl+S split the two names into two files (the other name keeps the old scene)")
        if written != edited or read(second) != read(first):
            fail("the names of the file do not both hold the scene's text")
        if os.stat(first).st_nlink != 2:
            fail("the file has %d names now" % os.stat(first).st_nlink)
        return "Ctrl+S on a file of two names wrote both, still one file"
    finally:
        s.close()


def case_ctrl_s_read_only_link(fennix, data, work):
    folder = fresh_folder(work, "read_only_link")
    target = os.path.join(folder, "kept.kvrx")
    link = os.path.join(folder, "scene.kvrx")
    shutil.copyfile(os.path.join(data, "sample_scene.kvrx"), target)
    os.chmod(target, 0o444)
    os.symlink("kept.kvrx", link)
    original = read(target)
    s = Session(fennix, link)
    try:
        edit_and_save(s)
        question = s.dialog("^Save$", 20)
        if question is None:
            fail("Ctrl+S through a link to a read-only file did not ask (the file %s, the link %s)"
                 % ("changed" if read(target) != original else "is unchanged",
                    "is a link" if os.path.islink(link) else "was replaced"))
        s.key("alt+n", window=question)
        if not s.gone(question, "^Save$"):
            fail("No did not take the question away")
        s.text()
        if read(target) != original or not os.path.islink(link):
            fail("No still changed the file or the link")
        return "Ctrl+S through a link to a read-only file asked, and No left both alone"
    finally:
        s.close()
        os.chmod(target, 0o644)


def case_save_on_close_links(fennix, data, work):
    folder = fresh_folder(work, "save_on_close")
    os.makedirs(os.path.join(folder, "real"))
    scene = os.path.join(data, "yellow_box_alone.kvrx")
    old = b"the old content\n"
    checks = {".kvrx": lambda d: d.startswith(b"#VRML V1.0 ascii"), ".stl": lambda d: len(d) == 84 + 50 * 12}
    seen = []
    for extension, right in checks.items():
        for shape in ("symlink", "hard link"):
            target = os.path.join(folder, "real", shape.replace(" ", "_") + extension)
            out = os.path.join(folder, "out_" + shape.replace(" ", "_") + extension)
            with open(target, "wb") as f:
                f.write(old)
            if shape == "symlink":
                os.symlink(os.path.relpath(target, folder), out)
            else:
                os.link(target, out)
            w = Window(fennix, scene, "--save-on-close", out)
            try:
                w.key("ctrl+q")
                w.wait_exit(30)
            finally:
                w.close()
            if not right(read(target)):
                fail("--save-on-close through a %s (%s) left %s with %r" % (shape, extension, target, read(target)[:40]))
            if shape == "symlink" and not os.path.islink(out):
                fail("--save-on-close %s replaced the link by a plain file" % out)
            if shape == "hard link" and not os.path.samefile(out, target):
                fail("--save-on-close %s split the hard link into two files" % out)
            seen.append("%s %s" % (shape, extension))
    return "--save-on-close wrote the file at the end of a %s" % ", ".join(seen)


CASES = {
    "ctrl-s-symlink": case_ctrl_s_symlink,
    "ctrl-s-hard-link": case_ctrl_s_hard_link,
    "ctrl-s-read-only-link": case_ctrl_s_read_only_link,
    "save-on-close-links": case_save_on_close_links,
}


if __name__ == "__main__":
    run_case(CASES)
