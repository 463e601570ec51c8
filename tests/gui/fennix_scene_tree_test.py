#!/usr/bin/env python3
"""fennix SCENE with the scene tree's pane, under a virtual X server of this
test's own and driven by real X input events: Ctrl+T opens the pane left of
the view; a click on the yellow box in the view selects its item in the tree
(the item's row turns the selection colour); a click on empty space clears
both; a click on that item in the tree selects the box in the view (its move
tool's red arrow appears); a field of the box edited in place hides the box,
and Ctrl+Z takes the edit back.

  fennix_scene_tree_test.py FENNIX SCENE [--keep-shots DIR]
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fennix_window_test import (  # noqa: E402
    STATUS_BAR_HEIGHT, Screen, crop, expect_clean_exit, fail, is_yellow, open_fennix, other_windows, settle,
    share_changed, start_xvfb, stop, wait_until, window_test_arguments)



def is_red(p):
    return p[0] > 200 and p[1] < 70 and p[2] < 70


def is_highlight(p):
    # The toolkit's selection colour: a strong blue.
    return p[2] > 170 and p[0] < 130 and p[2] - p[0] > 90


def highlighted(image, box):
    """The points of rows that hold a long run of the selection colour (the
    item pictures hold a few blue points of their own)."""
    rows = {}
    for x, y, p in pixels(image, box):
        if is_highlight(p):
            rows.setdefault(y, []).append(x)
    return [(x, y) for y, xs in rows.items() if len(xs) >= 10 for x in xs]


def pixels(image, box, step=2):
    x0, y0, width, height = box
    return [(x, y, image.pixel(x0 + x, y0 + y)) for y in range(0, height, step) for x in range(0, width, step)]


def wait_for(screen, test, seconds=30):
    """The first screenshot for which test(image) answers a true value."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        image = screen.shot()
        found = test(image)
        if found:
            return found
        time.sleep(0.3)
    return None


def centre(found):
    xs = [x for x, _ in found]
    ys = [y for _, y in found]
    return sum(xs) / len(xs), sum(ys) / len(ys)


def main():
    args = window_test_arguments()

    server, display = start_xvfb()
    screen = Screen(display)
    env = dict(screen.env, LIBGL_ALWAYS_SOFTWARE="1")
    program = open_fennix(screen, [args.fennix, args.scene], env)

    def keep(name):
        if args.keep_shots:
            screen.shot().save_png(os.path.join(args.keep_shots, name))

    try:
        window = screen.drawn_window(os.path.basename(args.scene), program)
        wx, wy, ww, wh = screen.geometry(window)
        # The view's part of the window: below the toolbars.
        lower = (wx, wy + wh // 4, ww, wh - wh // 4)
        if not wait_for(screen, lambda im: [1 for _, _, p in pixels(im, lower, 6) if is_yellow(p)]):
            fail("the window does not show the yellow box")

        # Ctrl+T opens the pane: the box moves right as the view narrows.
        before = crop(screen.shot(), lower)
        screen.type_keys(window, "ctrl+t")
        if not wait_for(screen, lambda im: share_changed(before, crop(im, lower)) > 0.05):
            fail("Ctrl+T did not open the scene tree's pane")
        # The view is drawn again at its new width: the picture stops changing.
        settle(screen, lower, previous=True)
        keep("1-pane.png")
        image = screen.shot()
        yellow = [(x, y) for x, y, p in pixels(image, lower) if is_yellow(p)]
        if not yellow:
            fail("the box is not shown beside the pane")
        bx, by = centre(yellow)
        pane_right = min(x for x, _ in yellow) - 4
        pane = (lower[0], lower[1], int(pane_right), lower[3])
        if highlighted(image, pane):
            fail("an item is highlighted before anything is selected")

        # A click on the box in the view selects its item in the tree.
        screen.run("xdotool", "mousemove", str(int(lower[0] + bx)), str(int(lower[1] + by)), "click", "1")
        found = wait_for(screen, lambda im: highlighted(im, pane))
        keep("2-view-click.png")
        if not found:
            fail("a click on the box in the view highlighted no item in the tree")
        ix, iy = centre(found)
        if not wait_for(screen, lambda im: [1 for _, _, p in pixels(im, lower) if is_red(p)], 10):
            fail("a click on the box in the view did not select it")

        # A click on empty space in the view clears the selection and the item.
        ex, ey = lower[0] + lower[2] - 12, lower[1] + lower[3] - STATUS_BAR_HEIGHT - 12
        screen.run("xdotool", "mousemove", str(ex), str(ey), "click", "1")
        if not wait_for(screen, lambda im: not [1 for _, _, p in pixels(im, lower) if is_red(p)]
                        and not highlighted(im, pane)):
            image = screen.shot()
            red = [(x, y) for x, y, p in pixels(image, lower) if is_red(p)]
            lit = highlighted(image, pane)
            fail("a click on empty space left the box or its item selected (red at %s, highlight at %s)"
                 % (red[:3], lit[:3]))
        keep("3-cleared.png")
        still = crop(screen.shot(), lower)

        # A click on the box's item in the tree selects the box in the view.
        screen.run("xdotool", "mousemove", str(int(pane[0] + ix)), str(int(pane[1] + iy)), "click", "1")
        if not wait_for(screen, lambda im: [1 for _, _, p in pixels(im, lower) if is_red(p)]):
            fail("a click on the box's item in the tree did not select the box in the view")
        changed = share_changed(still, crop(screen.shot(), lower))
        keep("4-tree-click.png")
        if changed <= 0.0:
            fail("the view did not change when the item was clicked")

        # Editing a field in place: Down moves to the object's first field
        # ("hide - 0"), F2 opens its edit box, and "1"
        # hides the box; Edit > Undo (Ctrl+Z) shows it again.
        def below(im):
            lit = highlighted(im, pane)
            # The box's row is no longer lit, the row below it is.
            return lit if lit and min(y for _, y in lit) > iy + 4 else None
        # Selecting the box added its manipulator below it: the tree shows
        # that node's item and leaves the box's row, and the rows below it,
        # as they are, so Down moves on from the box's row whenever it comes.
        screen.run("xdotool", "key", "Down")
        if not wait_for(screen, below, seconds=30):
            keep("5-down-failed.png")
            fail("Down did not move to the object's first field")

        # F2 opens the edit box on that row; once it is drawn it has the
        # keyboard, and the tree's own checks leave an open edit alone.
        def hidden(im):
            return not [1 for _, _, p in pixels(im, lower, 4) if is_yellow(p)]
        rows = crop(screen.shot(), pane)
        screen.run("xdotool", "key", "F2")
        if not wait_for(screen, lambda im: share_changed(rows, crop(im, pane)) > 0.0, seconds=30):
            fail("F2 did not open an edit box on the field")
        screen.run("xdotool", "key", "ctrl+a")
        screen.run("xdotool", "type", "1")
        screen.run("xdotool", "key", "Return")
        if not wait_for(screen, hidden, seconds=30):
            keep("5-edit-failed.png")
            fail("typing 1 into the hide field's edit box did not hide the box")
        keep("5-hidden.png")
        screen.type_keys(window, "ctrl+z")
        if not wait_for(screen, lambda im: [1 for _, _, p in pixels(im, lower, 4) if is_yellow(p)]):
            fail("Ctrl+Z did not take the in-place edit back")
        keep("6-undone.png")

        # The edit and its undo leave the scene changed, so the window asks
        # whether to save: No keeps the fixture as it is.
        screen.type_keys(window, "ctrl+q")
        def ended_or_asked():
            return "ended" if program.poll() is not None else other_windows(screen, "^fennix$", window)
        asked = wait_until(ended_or_asked, 30)
        if asked and asked != "ended":
            screen.run("xdotool", "windowfocus", "--sync", asked[0], check=False)
            screen.run("xdotool", "key", "alt+n", check=False)
        expect_clean_exit(program)
        print("PASS: a click on the box selected its tree item; a click on its item selected the box "
              "(%.0f%% of the view changed); an in-place edit hid the box and Ctrl+Z undid it" % (changed * 100))
    finally:
        stop(program, server)


if __name__ == "__main__":
    main()
