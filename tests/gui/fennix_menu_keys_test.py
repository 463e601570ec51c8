#!/usr/bin/env python3
"""fennix SCENE under a virtual X server of this test's own, driven by real X
events: every plain key a menu shows beside an entry (Q, W, E, R and F5 of
the Selection menu, Home of the View menu, Delete of the Edit menu) does,
with the pointer over the view, what choosing the entry from its menu does.

For each entry: the entry is chosen from its menu (typed mnemonics) and the
picture of the window it leaves is kept (the view, the toolbars' pressed
buttons and the status line); the state is set back (another entry, a
creation tool, a zoom, a click on the box); then the key is pressed over the
view: the window must change from its picture before the key, and be as the
menu entry left it.

  fennix_menu_keys_test.py FENNIX SCENE [EXIT_SECONDS [KEY... | --except KEY...]]

With KEYs (as xdotool names them), those entries alone, in the order of
ENTRIES, in one window; with --except, every entry but those (an entry added
later is in that part): the suite runs the entries in parts side by side.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fennix_window_test import crop, fail, settle, share_changed  # noqa: E402
from fennix_window_faults_test import Window, colour_extent  # noqa: E402
from fennix_select_drag_test import is_yellow  # noqa: E402
import fennix_window_faults_test  # noqa: E402

# A settled picture of one state is drawn the same each time; the
# manipulators differ in a few hundred pixels of the view (a share of a
# percent), so a change of a twentieth of a percent tells them apart.
SAME = 0.0005

# (key as xdotool names it, the menu path of its entry, what sets up the
# state both start from: menu paths, keys, or "click" on the box, "out" for
# the wheel zooming out).
ENTRIES = [
    ("e", ("alt+s", "r"), [("alt+s", "m")]),                      # Selection > Rotate, from Move
    ("r", ("alt+s", "c"), [("alt+s", "m")]),                      # Selection > Scale
    ("w", ("alt+s", "m"), [("alt+s", "r")]),                      # Selection > Move, from Rotate
    ("F5", ("alt+s", "h"), [("alt+s", "m")]),                     # Selection > Handle Box
    ("q", ("alt+s", "s"), [("alt+c", "p", "b")]),                 # Selection > Select, from the box tool
    ("Home", ("alt+v", "a"), [("alt+v", "a"), "out"]),            # View > Show All, from a zoom out
    ("Delete", ("alt+e", "d"), ["click"]),                        # Edit > Delete, of the box selected
]


def main():
    fennix, scene = sys.argv[1:3]
    fennix_window_faults_test.EXIT_SECONDS = int(sys.argv[3]) if len(sys.argv) > 3 else 8
    keys = sys.argv[4:]
    others = keys[:1] == ["--except"]
    keys = keys[1:] if others else keys
    unknown = set(keys) - {entry[0] for entry in ENTRIES}
    if unknown:
        fail("no menu entry has the key %s" % ", ".join(sorted(unknown)))
    entries = [entry for entry in ENTRIES if not keys or (entry[0] in keys) != others]
    w = Window(fennix, scene)
    try:
        box = colour_extent(w, is_yellow)
        if box is None:
            fail("the window does not show the yellow box")
        centre = (int(box[4]), int(box[5]))
        # The box selected with a click: its manipulator shows.
        unselected = w.settled()
        w.click(*centre)
        settle(w.screen, w.box, changed_from=unselected)
        # From here on the whole window is looked at.
        whole = w.screen.geometry(w.id)
        # The pointer rests over the view, away from the box.
        corner = w.at(12, 12)

        def set_up(steps):
            for step in steps:
                if step == "click":
                    w.click(*centre)
                elif step == "out":
                    w.run("xdotool", "mousemove", *corner, "click", "5", "click", "5")
                elif isinstance(step, tuple):
                    w.screen.choose(w.id, *step)
                else:
                    w.key(step)
            w.run("xdotool", "mousemove", *corner)
            return settle(w.screen, whole)

        for key, path, steps in entries:
            start = set_up(steps)
            w.screen.choose(w.id, *path)
            by_menu = settle(w.screen, whole, changed_from=start)
            if share_changed(start, by_menu) <= SAME:
                fail("%s: the menu entry changed nothing on the screen (the test shows nothing)" % key)
            if key == "Delete":
                w.key("ctrl+z")
                settle(w.screen, whole, changed_from=by_menu)
            before = set_up(steps)
            w.key(key)
            by_key = settle(w.screen, whole, changed_from=before)
            if share_changed(before, by_key) <= SAME:
                fail("%s, pressed over the view, did nothing; its menu entry changes %.2f%% of the window"
                     % (key, 100 * share_changed(start, by_menu)))
            if share_changed(by_key, by_menu) > SAME:
                fail("%s, pressed over the view, did not do what its menu entry does (%.2f%% of the window "
                     "differs)" % (key, 100 * share_changed(by_key, by_menu)))
            if key == "Delete":
                w.key("ctrl+z")
                settle(w.screen, whole, changed_from=by_key)
        w.key("ctrl+q")
        w.wait_exit(8)
        print("PASS: every plain key a menu shows did over the view what its menu entry does: %s"
              % ", ".join(entry[0] for entry in entries))
    finally:
        w.close()


if __name__ == "__main__":
    main()
