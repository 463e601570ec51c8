#!/usr/bin/env python3
"""fennix SCENE --listen under a virtual X server of this test's own, driven
by real X keys and clicks: an open dialog follows the document that the main
window changes under it. The scene text is read back through the scripting
channel before and after each step.

  fennix_dialogs_follow_test.py CASE FENNIX DATA_DIR WORK_DIR

Cases:
  texture-undo  a click selects the box and Edit > Texture places a texture
                on it; Ctrl+Z in the main window takes that texture back.
                "Repeat H." in the dialog then says that its texture is gone
                (one message) and the dialog reads the box again; the next
                "Repeat H." reaches the box's texture in the scene text, and
                Escape gives the text of the opening back.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fennix_channel_test import Client  # noqa: E402
from fennix_select_drag_test import extent, is_yellow  # noqa: E402
from fennix_window_test import (Screen, canvas_box, crop, fail, settle, start_xvfb, wait_for_focus,  # noqa: E402
                                wait_until)


def until(condition, what, seconds=30.0):
    value = wait_until(condition, seconds, 0.2)
    if not value:
        fail("waited %g s for %s" % (seconds, what))
    return value


class Modeller:
    """fennix SCENE --listen in a window of its own; its channel reads the
    scene text."""

    def __init__(self, fennix, scene):
        self.server, display = start_xvfb()
        self.screen = Screen(display)
        env = dict(self.screen.env, LIBGL_ALWAYS_SOFTWARE="1", GDK_BACKEND="x11", NO_AT_BRIDGE="1",
                   XDG_RUNTIME_DIR=tempfile.mkdtemp(prefix="fennix-follow-"))
        self.program = subprocess.Popen([fennix, scene, "--listen"], env=env, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE)
        self.client = Client(self.program.stdout.readline().decode().strip())
        self.client.wait_event("StartSession")
        self.id = self.screen.drawn_window(os.path.basename(scene), self.program)
        self.box = canvas_box(self.screen.geometry(self.id))
        settle(self.screen, self.box)

    def text(self):
        return self.client.call("SaveToString")

    def text_where(self, test, what):
        return until(lambda: (lambda t: t if test(t) else None)(self.text()), what)

    def shown(self, name):
        found = self.screen.run("xdotool", "search", "--onlyvisible", "--name", name, check=False)
        return [w for w in found.decode().split() if w != self.id]

    def dialog(self, name):
        found = until(lambda: self.shown(name), "a window named %s" % name)
        return self.screen.drawn(found[0], name)

    def click_in(self, window, x, y):
        g = self.screen.geometry(window)
        self.screen.run("xdotool", "mousemove", str(g[0] + x), str(g[1] + y), "click", "1")

    def close(self):
        if self.program.poll() is None:
            self.program.kill()
        self.program.wait()
        self.server.kill()


def texture_block(text):
    """The box's Texture2 block, or None."""
    found = re.search(r"Texture2 \{.*?\n\}", text, re.S)
    return found.group(0) if found else None


def case_texture_undo(fennix, data, work):
    scene = os.path.join(work, "texture_undo.kvrx")
    shutil.copyfile(os.path.join(data, "yellow_box_alone.kvrx"), scene)
    m = Modeller(fennix, scene)
    try:
        opening = m.text()
        picture = crop(m.screen.shot(), m.box)
        box = extent([(x * 4, y * 4) for y, row in enumerate(picture) for x, p in enumerate(row) if is_yellow(p)])
        if box is None:
            fail("the window does not show the yellow box")
        m.screen.run("xdotool", "mousemove", str(m.box[0] + int(box[4])), str(m.box[1] + int(box[5])), "click", "1")
        # X events come in order: the menu opens after the click selected.
        m.screen.choose(m.id, "alt+e", "x")
        dialog = m.dialog("^Texture Dialog$")
        placed = m.text_where(texture_block, "the dialog's texture on the box")

        # The main window's Ctrl+Z takes the dialog's texture back.
        m.screen.type_keys(m.id, "ctrl+z")
        m.text_where(lambda t: texture_block(t) is None, "Ctrl+Z to take the texture back")

        wait_for_focus(m.screen, dialog)
        m.screen.type_keys(dialog, "alt+h")
        message = m.dialog("^Texture$")
        g = m.screen.geometry(message)
        # Its OK button, by the mouse: a key would also reach the dialog
        # behind once the message has gone.
        m.screen.run("xdotool", "mousemove", str(g[0] + g[2] - 45), str(g[1] + g[3] - 22), "click", "1")
        until(lambda: message not in m.shown("^Texture$"), "the message to go")
        if len(m.shown("^Texture$")) > 0:
            fail("more than one message about the texture")
        read = m.text_where(texture_block, "the dialog to read the box again")
        if texture_block(read) != texture_block(placed):
            fail("the edit that found its texture gone was made:\n%s\nnot\n%s"
                 % (texture_block(read), texture_block(placed)))

        wait_for_focus(m.screen, dialog)
        m.screen.type_keys(dialog, "alt+h")
        edited = m.text_where(lambda t: texture_block(t) not in (None, texture_block(placed)),
                              "\"Repeat H.\" to reach the box's texture")
        changed = [line for line in texture_block(edited).splitlines()
                   if line not in texture_block(placed).splitlines()]
        if len(changed) != 1 or "wrapS" not in changed[0]:
            fail("\"Repeat H.\" changed %s" % changed)

        m.screen.type_keys(dialog, "Escape")
        until(lambda: dialog not in m.shown("^Texture Dialog$"), "Escape to close the dialog")
        after = m.text()
        if after != opening:
            fail("Escape left the dialog's changes:\n%s" % texture_block(after))
        return ("after Ctrl+Z the dialog said its texture was gone and read the box again; "
                "its next change reached the scene (%s), and Escape took it back" % changed[0].strip())
    finally:
        m.close()


CASES = {
    "texture-undo": case_texture_undo,
}


def main():
    case, fennix, data, work = sys.argv[1:5]
    os.makedirs(work, exist_ok=True)
    print("PASS: " + CASES[case](fennix, data, work))


if __name__ == "__main__":
    main()
