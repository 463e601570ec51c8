#!/usr/bin/env python3
"""fennix SCENE --listen under a virtual X server of this test's own, driven
by real X keys and clicks: an open dialog follows the document that the main
window changes under it. The scene text is read back through the scripting
channel before and after each step.

  fennix_dialogs_follow_test.py CASE FENNIX DATA_DIR WORK_DIR

Cases:
  texture-undo  a click selects the box and Edit > Texture opens, leaving
                the scene as it was; "Repeat H." places a texture on the box;
                Ctrl+Z in the main window takes that texture back. "Repeat H."
                in the dialog then says that its texture is gone (one message),
                makes no edit and the dialog reads the box again; the next
                "Repeat H." puts the same texture on the box, and Escape gives
                the text of the opening back.
"""
import os
import re
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fennix_keeps_work_test import Session, run_case, until  # noqa: E402
from fennix_field_editor_test import yellow_centre  # noqa: E402
from fennix_window_test import fail, wait_for_focus  # noqa: E402


def text_where(s, test, what):
    """The scene text once it passes the test."""
    return until(lambda: (lambda t: t if test(t) else None)(s.text()), what)


def dialog_named(s, name):
    found = s.dialog(name)
    if found is None:
        fail("waited 30 s for a window named %s" % name)
    return found


def texture_block(text):
    """The box's Texture2 block, or None."""
    found = re.search(r"Texture2 \{.*?\n\}", text, re.S)
    return found.group(0) if found else None


def case_texture_undo(fennix, data, work):
    scene = os.path.join(work, "texture_undo.kvrx")
    shutil.copyfile(os.path.join(data, "yellow_box_alone.kvrx"), scene)
    m = Session(fennix, scene)
    try:
        opening = m.text()
        x, y = yellow_centre(m.screen, m.box)
        m.click(int(x), int(y))
        # X events come in order: the menu opens after the click selected.
        m.screen.choose(m.id, "alt+e", "x")
        dialog = dialog_named(m, "^Texture Dialog$")
        # Opening only reads: the dialog's first change writes the texture.
        wait_for_focus(m.screen, dialog)
        if m.text() != opening:
            fail("opening the texture dialog changed the scene:\n%s" % texture_block(m.text()))
        m.screen.type_keys(dialog, "alt+h")
        placed = text_where(m, texture_block, "\"Repeat H.\" to place the dialog's texture on the box")
        if not re.search(r"^\s*wrapS\b", texture_block(placed), re.M):
            fail("\"Repeat H.\" placed a texture without its wrapS:\n%s" % texture_block(placed))

        # The main window's Ctrl+Z takes the dialog's texture back.
        m.screen.type_keys(m.id, "ctrl+z")
        text_where(m, lambda t: texture_block(t) is None, "Ctrl+Z to take the texture back")

        wait_for_focus(m.screen, dialog)
        m.screen.type_keys(dialog, "alt+h")
        message = dialog_named(m, "^Texture$")
        if not m.press_ok(message, "^Texture$"):
            fail("the message about the texture did not go")
        # Looked at once the window has answered a request after the message
        # went: a second message or the edit would have come by then.
        read = m.text()
        if len(m.windows("^Texture$")) > 0:
            fail("more than one message about the texture")
        if texture_block(read) is not None:
            fail("the edit that found its texture gone was made:\n%s" % texture_block(read))

        wait_for_focus(m.screen, dialog)
        m.screen.type_keys(dialog, "alt+h")
        edited = text_where(m, texture_block, "\"Repeat H.\" to reach the box again")
        if texture_block(edited) != texture_block(placed):
            fail("\"Repeat H.\" after the dialog read the box again wrote\n%s\nnot\n%s"
                 % (texture_block(edited), texture_block(placed)))
        changed = [line.strip() for line in texture_block(edited).splitlines() if "wrapS" in line]

        m.screen.type_keys(dialog, "Escape")
        until(lambda: dialog not in m.windows("^Texture Dialog$"), "Escape to close the dialog")
        after = m.text()
        if after != opening:
            fail("Escape left the dialog's changes:\n%s" % texture_block(after))
        return ("after Ctrl+Z the dialog said its texture was gone and read the box again; "
                "its next change reached the scene (%s), and Escape took it back" % changed[0])
    finally:
        m.close()


CASES = {
    "texture-undo": case_texture_undo,
}


if __name__ == "__main__":
    run_case(CASES)
