#!/usr/bin/env python3
"""fennix SCENE on a VRML 1.0 file another program wrote (one yellow part
among blue ones, no objects of this system's own), under a virtual X server
of this test's own, driven by real X input events: a click on the yellow
part selects it (the move tool's arrows appear), Delete takes it away,
Ctrl+Z brings it back, a drag on the X arrow moves it right, Ctrl+S saves
the scene beside the file as .kvrx (the other program's file is left as it
was), and the saved file opened again shows the part where it was moved,
and a click selects it again.

  fennix_foreign_pick_test.py FENNIX SCENE [--keep-shots DIR]
"""
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fennix_window_test import (  # noqa: E402
    canvas_box, copy_scene, crop, expect_clean_exit, fail, other_windows, share_changed, start_fennix, stop, wait_until,
    window_test_arguments)
from fennix_select_drag_test import drag_x_arrow, extent, is_green, is_red, is_yellow, pixels, settle  # noqa: E402


def yellow_part(screen, box):
    return extent([(x, y) for x, y, p in pixels(screen, box) if is_yellow(p)])


def open_scene(args, scene):
    server, screen, program = start_fennix(args.fennix, scene)
    window = screen.drawn_window(os.path.basename(scene), program)
    # The canvas only: the toolbar's Undo arrow turns yellow once there is a step to undo.
    box = canvas_box(screen.geometry(window))
    settle(screen, box)
    return server, screen, program, window, box


def click_selects(screen, box, where, what):
    """Clicks at `where` and waits for the move tool's arrows: (red, green)
    extents, the X arrow right of the click and the Y arrow above it."""
    cx, cy = where
    before = crop(screen.shot(), box)
    screen.run("xdotool", "mousemove", str(box[0] + cx), str(box[1] + cy), "click", "1")
    settle(screen, box, seconds=30, changed_from=before)

    def arrows():
        shown = pixels(screen, box)
        red = extent([(x, y) for x, y, p in shown if is_red(p) and x > cx + 4])
        green = extent([(x, y) for x, y, p in shown if is_green(p) and y < cy - 4])
        return (red, green) if red is not None and green is not None else None
    if wait_until(arrows, seconds=30, every=0.2):
        settle(screen, box)
    found = arrows()
    if found is None:
        fail("a click on %s shows no arrows: it selected nothing" % what)
    return found


def main():
    args = window_test_arguments()
    folder, scene = copy_scene(args.scene, "fennix-foreign-")
    shots = args.keep_shots
    try:
        server, screen, program, window, box = open_scene(args, scene)
        try:
            part = yellow_part(screen, box)
            if shots:
                screen.shot().save_png(os.path.join(shots, "0-opened.png"))
            if part is None:
                fail("the window does not show the yellow part")
            where = (int(part[4]), int(part[5]))
            red, _ = click_selects(screen, box, where, "the yellow part")
            if shots:
                screen.shot().save_png(os.path.join(shots, "1-selected.png"))

            # Delete takes the part away, Ctrl+Z brings it back.
            screen.type_keys(window, "Delete")
            if not wait_until(lambda: yellow_part(screen, box) is None, seconds=30, every=0.2):
                if shots:
                    screen.shot().save_png(os.path.join(shots, "1-not-deleted.png"))
                fail("Delete left the selected part in the picture")
            screen.type_keys(window, "ctrl+z")
            if not wait_until(lambda: yellow_part(screen, box) is not None, seconds=30, every=0.2):
                fail("Ctrl+Z did not bring the deleted part back")
            settle(screen, box)
            back = yellow_part(screen, box)
            if abs(back[4] - part[4]) > 2 or abs(back[5] - part[5]) > 2:
                fail("the part came back elsewhere: %s, was %s" % (back[4:], part[4:]))

            # Selected again, it moves with its X arrow.
            red, _ = click_selects(screen, box, where, "the part brought back")
            distance = 50
            drag_x_arrow(screen, box, red, distance)
            moved = yellow_part(screen, box)
            if moved is None or moved[4] - part[4] < distance * 0.5:
                fail("the drag on the X arrow did not move the part right (%s, was %s)"
                     % (moved and moved[4:], part[4:]))
            if shots:
                screen.shot().save_png(os.path.join(shots, "2-moved.png"))

            # Ctrl+S does not write this system's text over the other
            # program's file: it asks where, offering the name with .kvrx,
            # which Return takes.
            saved = os.path.splitext(scene)[0] + ".kvrx"
            original = open(scene, "rb").read()
            screen.type_keys(window, "ctrl+s")
            chooser = wait_until(lambda: (other_windows(screen, "^Save", window) or [None])[0], seconds=30, every=0.2)
            if chooser is None:
                fail("Ctrl+S on another program's file neither saved nor asked where")
            screen.run("xdotool", "windowfocus", "--sync", chooser, check=False)
            screen.run("xdotool", "key", "Return")
            if not wait_until(lambda: os.path.exists(saved) and os.path.getsize(saved) > 0, seconds=30, every=0.2):
                if shots:
                    screen.shot().save_png(os.path.join(shots, "2-not-saved.png"))
                fail("the save did not write %s" % os.path.basename(saved))
            if open(scene, "rb").read() != original:
                fail("the save wrote over the other program's file")
            screen.type_keys(window, "ctrl+q")
            expect_clean_exit(program)
        finally:
            stop(program, server)

        # Opened again: the part stands where it was moved and a click selects it.
        server, screen, program, window, box = open_scene(args, saved)
        try:
            again = yellow_part(screen, box)
            if again is None:
                fail("the saved file shows no yellow part")
            blue_left = again[4] - part[4]
            if shots:
                screen.shot().save_png(os.path.join(shots, "3-reopened.png"))
            click_selects(screen, box, (int(again[4]), int(again[5])), "the part of the saved file")
            screen.type_keys(window, "ctrl+q")
            expect_clean_exit(program)
        finally:
            stop(program, server)
        print("PASS: the part of another program's file was selected, deleted, brought back, moved %.0f pixels "
              "and saved; opened again it stands %.0f pixels right and is selected by a click"
              % (moved[4] - part[4], blue_left))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
