#!/usr/bin/env python3
"""fennix SCENE --listen under a virtual X server of this test's own, driven
by real X keys and clicks: the strip of numbers below the toolbars edits what
is selected, and the toolbars follow the document. The scene text is read
through the scripting channel before and after each step.

  fennix_number_strip_test.py CASE FENNIX DATA_DIR WORK_DIR

Cases:
  undo-stale-offset   a box at x = -3 clicked, X = 2 typed, Ctrl+Z (the box
                      back at -3 and no longer selected): the strip shows no
                      numbers and takes no typing, and X = 5 typed then
                      changes nothing; clicked again, X = 5 puts the box at 5.
  delete-empties      a box clicked, then Delete: the strip shows no numbers
                      and takes no typing.
  many-digits         a box at (-3.14159265, 0.27182818, 0): Z = 1 typed
                      moves it to (-3.14159265, 0.27182818, 1); Enter on X as
                      it stands changes nothing.
  enter-gives-view-focus
                      a number typed and Enter: the view has the keys again,
                      so Ctrl+A selects every object (and Delete removes
                      them), not the text of the edit.
  three-selected      three boxes selected (a click, then Ctrl+A), X = 3
                      typed: each box goes to x = 3 keeping its own y and
                      z, and one Ctrl+Z puts all three back.
  redo-after-open     an edit undone (Redo possible), then File > Open of
                      another scene: the toolbar's Redo button shows disabled
                      as it did before the edit.
  redo-after-creation-open
                      an object created from the Create menu and undone,
                      then File > Open chosen from the menu bar: the toolbar's
                      Redo button shows disabled, and a click on it (then
                      Ctrl+A, whose status line says the click was taken)
                      leaves the opened scene's text as it was.
"""
import os
import re
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fennix_window_test import fail, wait_until  # noqa: E402
from fennix_keeps_work_test import Session, choose_file, run_case, until  # noqa: E402
from fennix_field_editor_test import is_white, yellow_centre  # noqa: E402
from fennix_creation_keys_test import click, drag_steps, move  # noqa: E402
from fennix_create_test import heard  # noqa: E402

BOX_AT = """#VRML V1.0 ascii 102
Separator {
NodeName	"ROOT"
%s}
"""
BOX = """Object {
NodeName	"%s"
Transform {
	translation (%s)
}
Material {
	diffuseColor [(0.9,0.8,0.1,1)]
}
Separator {
Cube {
	width 2
	height 2
	depth 2
}
}
}
"""


def scene_file(work, name, boxes):
    """A scene of yellow boxes [(name, "x,y,z")] written into the work folder."""
    path = os.path.join(work, name)
    with open(path, "w", encoding="utf-8") as f:
        f.write(BOX_AT % "".join(BOX % box for box in boxes))
    return path


def translation_text(text, name):
    at = text.find('NodeName\t"%s"' % name)
    found = re.search(r"translation \(([^)]*)\)", text[at:]) if at >= 0 else None
    return found.group(1) if found else None


class Strip:
    """The strip's edits, found once something is selected (with nothing
    to edit they may not be drawn as edits at all)."""

    def __init__(self, s):
        self.s = s
        self.window = s.screen.geometry(s.id)
        self.edits = until(self.find, "the strip's number edits after the click")

    def find(self):
        """The three number edits: the long runs of white on one row above
        the canvas, left to right, each with its height."""
        image = self.s.screen.shot()
        x0, y0, width, _ = self.window
        for y in range(0, self.s.box[1] - y0):
            runs, start = [], None
            for x in range(width + 1):
                white = x < width and is_white(image.pixel(x0 + x, y0 + y))
                if white and start is None:
                    start = x
                elif not white and start is not None:
                    if x - start >= 60:
                        runs.append((start, x - start))
                    start = None
            if len(runs) >= 3:
                edits = []
                for left, run in runs[:3]:
                    bottom = y
                    while is_white(image.pixel(x0 + left + run - 3, y0 + bottom + 1)):
                        bottom += 1
                    edits.append((left, y + 1, run, bottom - y - 1))
                if all(e[3] >= 8 for e in edits):
                    return edits
        return None

    def look(self):
        """(dark, white): how many pixels of the three edits are dark (the
        digits of numbers shown) and how many white (an edit that takes
        typing); an empty, greyed strip has neither."""
        image = self.s.screen.shot()
        x0, y0 = self.window[0], self.window[1]
        pixels = [image.pixel(x0 + x + dx, y0 + y + dy)[:3] for x, y, w, h in self.edits
                  for dy in range(2, h - 2) for dx in range(2, w - 2)]
        return sum(1 for p in pixels if max(p) < 110), sum(1 for p in pixels if is_white(p))

    def shows_numbers(self):
        dark, white = self.look()
        return dark > 20 and white > 100

    def shows_nothing(self):
        dark, white = self.look()
        return dark <= 2 and white <= 20

    def type(self, row, text, then=()):
        """A click into the row's edit, its text replaced by `text` (None:
        left as it is), then Enter and at once the keys `then`."""
        x, y, w, h = self.edits[row]
        self.s.screen.run("xdotool", "mousemove", str(self.window[0] + x + w // 2), str(self.window[1] + y + h // 2),
                          "click", "1")
        keys = ["End"] + (["BackSpace"] * 24 if text is not None else [])
        self.s.screen.run("xdotool", "key", *keys)
        if text:
            self.s.screen.run("xdotool", "type", "--", text)
        self.s.screen.run("xdotool", "key", "Return", *then)


def click_box(s):
    window = s.screen.geometry(s.id)
    cx, cy = yellow_centre(s.screen, window)
    s.screen.run("xdotool", "mousemove", str(window[0] + int(cx)), str(window[1] + int(cy)), "click", "1")


def select_box(s):
    """A click on the box: the strip, once it shows the box's numbers."""
    click_box(s)
    strip = Strip(s)
    until(strip.shows_numbers, "the strip to show the box's numbers")
    return strip


def case_undo_stale_offset(fennix, data, work):
    s = Session(fennix, scene_file(work, "undo_stale.kvrx", [("box", "-3,0,0")]))
    try:
        strip = select_box(s)
        strip.type(0, "2")
        until(lambda: translation_text(s.text(), "box") == "2,0,0", "X = 2 to move the box")
        s.key("ctrl+z")
        undone = until(lambda: (lambda t: t if translation_text(t, "box") == "-3,0,0" else None)(s.text()),
                       "Ctrl+Z to put the box back")
        if not wait_until(strip.shows_nothing, 20):
            fail("after Ctrl+Z nothing is selected, but the strip still shows numbers to edit (%d dark, %d white "
                 "pixels)" % strip.look())
        strip.type(0, "5")
        # The click that selects the box again comes after the keys: once
        # the strip shows its numbers, the keys have been handled.
        click_box(s)
        until(strip.shows_numbers, "the strip to show the box's numbers again")
        after = s.text()
        if after != undone:
            fail("X = 5 typed with nothing selected changed the scene: the box is at (%s)"
                 % translation_text(after, "box"))
        strip.type(0, "5")
        until(lambda: translation_text(s.text(), "box") == "5,0,0", "X = 5 to put the box at x = 5, it is at (%s)"
              % translation_text(s.text(), "box"))
        return "after Ctrl+Z the strip showed nothing and took nothing; selected again, X = 5 put the box at 5"
    finally:
        s.close()


def case_delete_empties(fennix, data, work):
    s = Session(fennix, scene_file(work, "delete_empties.kvrx", [("box", "1,0,0")]))
    try:
        strip = select_box(s)
        s.key("Delete")
        until(lambda: 'NodeName\t"box"' not in s.text(), "Delete to remove the box")
        if not wait_until(strip.shows_nothing, 20):
            fail("after Delete the strip still shows numbers to edit (%d dark, %d white pixels): the deleted box's"
                 % strip.look())
        return "after Delete the strip showed nothing, as before the click"
    finally:
        s.close()


def case_many_digits(fennix, data, work):
    s = Session(fennix, scene_file(work, "many_digits.kvrx", [("box", "-3.14159265,0.27182818,0")]))
    try:
        click_box(s)
        strip = Strip(s)
        strip.type(2, "1")
        moved = until(lambda: (lambda t: t if translation_text(t, "box") != "-3.14159265,0.27182818,0" else None)(
            s.text()), "Z = 1 to move the box")
        if translation_text(moved, "box") != "-3.14159265,0.27182818,1":
            fail("Z = 1 moved the box to (%s), not (-3.14159265,0.27182818,1)" % translation_text(moved, "box"))
        strip.type(0, None)
        # The keys are handled in order: the delete that follows shows the
        # Enter has been taken.
        s.key("Delete")
        until(lambda: 'NodeName\t"box"' not in s.text(), "Delete after the Enter")
        s.key("ctrl+z")
        after = until(lambda: (lambda t: t if 'NodeName\t"box"' in t else None)(s.text()), "the undo of the delete")
        if after != moved:
            fail("Enter on X as it stood moved the box to (%s)" % translation_text(after, "box"))
        return "Z = 1 kept every digit of X and Y; Enter on X as it stood changed nothing"
    finally:
        s.close()


def case_enter_gives_view_focus(fennix, data, work):
    scene = scene_file(work, "focus_back.kvrx", [("left", "-4,0,0"), ("middle", "0,0,0"), ("right", "4,0,0")])
    s = Session(fennix, scene)
    try:
        click_box(s)
        strip = Strip(s)
        # Typed as a quick hand types them: Ctrl+A and Delete go with Enter,
        # before the window has drawn or said anything of the number.
        strip.type(0, "0.5", then=("ctrl+a", "Delete"))
        names = ("left", "middle", "right")
        if not wait_until(lambda: (lambda t: all('NodeName\t"%s"' % n not in t for n in names))(s.text()), 20):
            fail("Ctrl+A right after Enter in the strip did not select every object (Delete left %s)"
                 % [n for n in names if 'NodeName\t"%s"' % n in s.text()])
        s.key("ctrl+z")
        back = until(lambda: (lambda t: t if all('NodeName\t"%s"' % n in t for n in names) else None)(s.text()),
                     "the undo of the delete")
        if translation_text(back, "middle") != "0.5,0,0":
            fail("the number typed before Enter was not taken: the middle box is at (%s)"
                 % translation_text(back, "middle"))
        return "after Enter the view had the keys: Ctrl+A and Delete typed with it removed all three boxes"
    finally:
        s.close()


def case_three_selected(fennix, data, work):
    names = ("left", "middle", "right")
    scene = scene_file(work, "three_selected.kvrx", [("left", "-4,0,0"), ("middle", "0,1,0"), ("right", "4,2,0")])
    s = Session(fennix, scene)
    try:
        click_box(s)
        strip = Strip(s)
        until(strip.shows_numbers, "the strip to show the middle box's numbers")
        s.key("ctrl+a")
        before = s.text()
        strip.type(0, "3")
        moved = until(lambda: (lambda t: t if all(translation_text(t, n).startswith("3,") for n in names) else None)(
            s.text()), "X = 3 to move every selected box to x = 3; they are at %s"
            % [translation_text(s.text(), n) for n in names])
        places = [translation_text(moved, n) for n in names]
        if places != ["3,0,0", "3,1,0", "3,2,0"]:
            fail("X = 3 with three boxes selected put them at %s, not at x = 3 each on its own y" % places)
        s.key("ctrl+z")
        undone = until(lambda: (lambda t: t if translation_text(t, "left") == "-4,0,0" else None)(s.text()),
                       "one Ctrl+Z to take X = 3 back")
        if undone != before:
            fail("one Ctrl+Z did not put all three boxes back: they are at %s"
                 % [translation_text(undone, n) for n in names])
        return "X = 3 with three boxes selected put each at x = 3; one Ctrl+Z put all three back"
    finally:
        s.close()


def toolbar_look(s, image):
    """The toolbars' rows: from the window's top to the canvas."""
    window = s.screen.geometry(s.id)
    return [[image.pixel(window[0] + x, window[1] + y)[:3] for x in range(window[2])]
            for y in range(s.box[1] - window[1])]


def redo_button(s, before):
    """The pixels of the toolbar's Redo button once an undo made it
    enabled: those that changed in the first toolbar row since `before`
    (the strip lies rows below), and the toolbars' look then."""
    def redo_pixels():
        now = toolbar_look(s, s.screen.shot())
        changed = [(x, y) for y, (a, b) in enumerate(zip(before, now)) for x, (p, q) in enumerate(zip(a, b))
                   if max(abs(p[i] - q[i]) for i in range(3)) > 40]
        top = min((y for _, y in changed), default=0)
        changed = [(x, y) for x, y in changed if y < top + 30]
        return (changed, now) if len(changed) > 10 else None
    return until(redo_pixels, "the toolbar's Redo button to show enabled after Ctrl+Z")


def redo_looks_disabled(s, before, changed, enabled):
    """Waits until the Redo button's pixels look as in `before` again."""
    def looks(picture):
        now = toolbar_look(s, s.screen.shot())
        return sum(1 for x, y in changed if max(abs(now[y][x][i] - picture[y][x][i]) for i in range(3)) > 40)
    if not wait_until(lambda: looks(before) <= len(changed) // 10, 20):
        fail("after File > Open the toolbar's Redo button still looks enabled (%d of its %d pixels as enabled)"
             % (len(changed) - looks(enabled), len(changed)))


def opened_and_other(data, work, prefix, first, second):
    """Copies of the data files `first` and `second` in the work folder,
    named after `prefix`: the scene the window opens and the one File >
    Open chooses later."""
    scene = os.path.join(work, prefix + "_open.kvrx")
    other = os.path.join(work, prefix + "_other.kvrx")
    shutil.copyfile(os.path.join(data, first), scene)
    shutil.copyfile(os.path.join(data, second), other)
    return scene, other


def case_redo_after_open(fennix, data, work):
    scene, other = opened_and_other(data, work, "redo", "sample_scene.kvrx", "yellow_box_alone.kvrx")
    s = Session(fennix, scene)
    try:
        before = toolbar_look(s, s.screen.shot())
        s.key("ctrl+a")
        s.key("Delete")
        until(lambda: 'NodeName\t"box"' not in s.text(), "the delete")
        s.key("ctrl+z")
        until(lambda: 'NodeName\t"box"' in s.text(), "the undo")
        changed, enabled = redo_button(s, before)
        s.key("ctrl+o")
        choose_file(s, "^Open$", other)
        until(lambda: "(0.9,0.8,0.1,1)" in s.text(), "the other scene to open")
        redo_looks_disabled(s, before, changed, enabled)
        return "after File > Open the toolbar's Redo button showed disabled again (%d pixels)" % len(changed)
    finally:
        s.close()


def case_redo_after_creation_open(fennix, data, work):
    scene, other = opened_and_other(data, work, "creation", "yellow_box_alone.kvrx", "sample_scene.kvrx")
    s = Session(fennix, scene)
    try:
        before = toolbar_look(s, s.screen.shot())
        first = s.text()
        # A torus knot left of the box: three clicks, moving between them.
        x, y = s.box[2] // 6, s.box[3] // 2
        move(s.screen, s.box, x, y)
        s.screen.choose(s.id, "alt+c", "p", "k")
        # The moves follow once the channel tells the knot begun; each step
        # once the picture shows the one before.
        click(s.screen, s.box, x, y)
        if not heard(s.screen, "CreateToolStart", 1):
            fail("the first click did not begin a torus knot")
        for step in (60, 75):
            drag_steps(s.screen, s.box, (x + step - 15 if step == 75 else x, y), (x + step, y))
            click(s.screen, s.box, x + step, y)
        until(lambda: s.text() != first, "the torus knot")
        s.key("ctrl+z")
        until(lambda: s.text() == first, "the undo of the torus knot")
        changed, enabled = redo_button(s, before)

        s.screen.choose(s.id, "alt+f", "o")
        choose_file(s, "^Open$", other)
        opened = until(lambda: (lambda t: t if 'NodeName\t"box"' in t else None)(s.text()), "the other scene to open")
        redo_looks_disabled(s, before, changed, enabled)

        # A click on the button, then Ctrl+A: once Select All has said so on
        # the status line the click has been taken.
        window = s.screen.geometry(s.id)
        cx = window[0] + sum(x for x, _ in changed) // len(changed)
        cy = window[1] + sum(y for _, y in changed) // len(changed)
        s.client.events.clear()
        s.screen.run("xdotool", "mousemove", str(cx), str(cy), "click", "1")
        s.key("ctrl+a")
        said = lambda: [e["params"][0] for e in s.client.events if e["event"] == "StatusText"]  # noqa: E731
        end = time.time() + 30
        while not any(text.startswith("Select All") for text in said()):
            if time.time() > end:
                fail("Ctrl+A after the click never reached the status line; it said %r" % said())
            s.client.events.append(s.client.line(end - time.time()))
        said = said()
        if any(text.startswith("Redo") for text in said):
            fail("a click on the disabled Redo button ran Redo (the status line said %r)" % said)
        if s.text() != opened:
            fail("a click on the toolbar's Redo button after File > Open changed the opened scene")
        return ("after a creation undone and File > Open the toolbar's Redo button showed disabled (%d pixels); "
                "a click on it changed nothing" % len(changed))
    finally:
        s.close()


CASES = {
    "undo-stale-offset": case_undo_stale_offset,
    "delete-empties": case_delete_empties,
    "many-digits": case_many_digits,
    "enter-gives-view-focus": case_enter_gives_view_focus,
    "three-selected": case_three_selected,
    "redo-after-open": case_redo_after_open,
    "redo-after-creation-open": case_redo_after_creation_open,
}


if __name__ == "__main__":
    run_case(CASES)
