#!/usr/bin/env python3
"""fennix SCENE --listen under a virtual X server of this test's own, driven
by real X keys and clicks: the ways the window could lose the user's work.
The scene text is read back through the scripting channel before and after
each step.

  fennix_keeps_work_test.py CASE FENNIX DATA_DIR WORK_DIR

Cases:
  open-asks           an edited scene, then Ctrl+O: the window asks whether
                      to save; Escape keeps the scene as it was, No (Alt+N)
                      opens the chosen file in its place, and Yes (Return)
                      writes the edits before the chooser shows.
  creation-lets-go    a circle drawn (click, move, click), then one click on
                      empty space starts another: it is not in the scene
                      text nor in what Ctrl+S writes; Ctrl+Z drops only that
                      one, Escape drops the next, choosing another tool drops
                      a third; a polyline of one click and a right click
                      leaves nothing; one more Ctrl+Z gives the first text
                      back.
  save-read-only      Ctrl+S on a read-only file and on a file of another
                      user: the window asks "... is read-only: Save As?",
                      one message only; No leaves the file byte for byte.
  close-read-only     an edit in a read-only file, Ctrl+Q, Yes to saving:
                      the window asks "... is read-only: Save As?" and
                      nothing more; No keeps the window open, the scene
                      as edited and the file byte for byte.
  undo-to-saved       an edit, then Ctrl+Z: the title loses its "*" as the
                      text is the file's again; Ctrl+Y gives it back, a
                      second Ctrl+Z takes it away, and Ctrl+Q closes
                      without asking.
  strip-local-frame   a box turned about z, clicked (the default Local
                      frame): X = 1.5 typed into the number strip puts the
                      box at x = 1.5, not 1.5 along its turned axis.
  drag-moves-selection
                      three boxes, Ctrl+A, a drag on the middle one's X
                      arrow: all three move by the same distance, and one
                      Ctrl+Z gives the text back.
  drag-moves-many     forty boxes in two blocks, Ctrl+A: one manipulator
                      stands between the blocks at the selection's
                      centre; a drag on its X arrow moves all forty by the
                      same distance, the status line says "Moved 40
                      objects", and one Ctrl+Z gives the text back.
  copy-snapshot       a click on the box, Ctrl+C, a drag of its X arrow,
                      Ctrl+V: the pasted box is the box as it was copied.
  insert-undone       File > Insert Scene (its chooser so named) on a scene
                      just opened: the status line says the file's light
                      was left out, the title gains its "*", one Ctrl+Z
                      gives the text back, and after a second insertion
                      Ctrl+Q asks to save.
  layers-escape       Window > Layers, a click on Layer0's eye (the layer
                      is hidden), Escape: the scene text is as before.
  phase-delta-refused Edit > Text Along a Path: "abc" in Phase is refused
                      with a message and the scene keeps its text; Delta
                      1e308 is clamped with a message naming the range, and
                      Play keeps the phase a number.
  message-by-click    Edit > Text Along a Path, "abc" in Phase, a click
                      into Delta: the refusal's message box is drawn while
                      the click is under way, and its OK takes it away.
  movie-utf8-name     Window > Movie, File ".../ü.mpg", Create: the movie is
                      written under that name, and no Movie.avi anywhere.
  new-scene-title     Ctrl+N on a scene just opened: the scene empties and
                      the title no longer names the old file.
  select-no-transform a click on a box written without a Transform, Ctrl+C,
                      Ctrl+V: the box's own text is as it was read.
  open-no-scene       File > Open of a PNG picture, an empty file, a scene cut
                      in half and a link to no file: each is refused with a
                      message that shows its text (the picture's first line
                      is no UTF-8), and the scene, its title and its file
                      stay as they were.
  save-as-extension   File > Save As, a name typed without ".kvrx" where
                      that name with it is a file: the window asks whether
                      to replace it; No leaves the file and the title as
                      they were, Yes writes the scene there.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fennix_window_test import (Screen, ViewFrames, canvas_box, drain, fail, give_keys_to,  # noqa: E402
                                selected_text, settle, start_xvfb, wait_until)
from fennix_channel_test import Client  # noqa: E402
from fennix_field_editor_test import find_first_edit, yellow_centre  # noqa: E402
from fennix_select_drag_test import is_red, is_yellow, pixels, step_to  # noqa: E402

CIRCLE_BUTTON = 7
POLYLINE_BUTTON = 12
POLYGON_BUTTON = 13


def until(condition, what, seconds=30.0):
    value = wait_until(condition, seconds)
    if not value:
        fail("waited %g s for %s" % (seconds, what))
    return value


class Session:
    """fennix SCENE --listen in a window of its own, with a channel client
    that reads the scene text."""

    def __init__(self, fennix, scene):
        self.server, self.display = start_xvfb()
        self.screen = Screen(self.display)
        runtime = tempfile.mkdtemp(prefix="fennix-keeps-")
        env = dict(self.screen.env, LIBGL_ALWAYS_SOFTWARE="1", XDG_RUNTIME_DIR=runtime, GDK_BACKEND="x11",
                   NO_AT_BRIDGE="1")
        self.program = subprocess.Popen([fennix, scene, "--listen"], env=env, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE)
        self.client = Client(self.program.stdout.readline().decode().strip())
        drain(self.program)
        self.client.wait_event("StartSession")
        # The view's pictures come through the same client: settle() waits on them.
        self.screen.view_frames = ViewFrames(self.client)
        self.id = self.screen.drawn_window(os.path.basename(scene), self.program)
        self.box = canvas_box(self.screen.geometry(self.id))
        settle(self.screen, self.box)

    def text(self):
        return self.client.call("SaveToString")

    def key(self, *names, window=None):
        self.screen.type_keys(window or self.id, *names)

    # The window takes X events in the order they are sent: what follows a
    # click (moves, keys) is seen after it.
    def click(self, x, y, button="1"):
        self.screen.run("xdotool", "mousemove", str(self.box[0] + x), str(self.box[1] + y), "click", button)

    def move(self, x, y):
        self.screen.run("xdotool", "mousemove", str(self.box[0] + x), str(self.box[1] + y))

    def step_to(self, x, y):
        """A move to (x, y), once the picture shows the program took it."""
        step_to(self.screen, self.box, self.box[0] + x, self.box[1] + y)

    def windows(self, name):
        return [w for w in self.screen.run("xdotool", "search", "--onlyvisible", "--name", name,
                                           check=False).decode().split() if w != self.id]

    def dialog(self, name, seconds=30):
        found = wait_until(lambda: self.windows(name), seconds, 0.2)
        return self.screen.drawn(found[0], name) if found else None

    def gone(self, window, name):
        return wait_until(lambda: window not in self.windows(name), 30, 0.2)

    def press_ok(self, message, name):
        """Clicks a message box's OK button and waits until the box named
        `name` has gone; false when it stays. By the mouse: a key would also
        reach the dialog behind once the message has gone."""
        g = self.screen.geometry(message)
        self.screen.run("xdotool", "mousemove", str(g[0] + g[2] - 45), str(g[1] + g[3] - 22), "click", "1")
        return self.gone(message, name)

    def close(self):
        if self.program.poll() is None:
            self.program.kill()
        self.program.wait()
        self.server.kill()


def case_open_asks(fennix, data, work):
    scene = os.path.join(work, "co.kvrx")
    other = os.path.join(work, "other.kvrx")
    shutil.copyfile(os.path.join(data, "sample_scene.kvrx"), scene)
    shutil.copyfile(os.path.join(data, "yellow_box_alone.kvrx"), other)
    s = Session(fennix, scene)
    try:
        s.key("ctrl+a")
        s.key("Delete")
        first = open(scene, encoding="utf-8", errors="replace").read()
        edited = until(lambda: (lambda t: t if 'NodeName\t"box"' not in t else None)(s.text()), "the delete")

        s.key("ctrl+o")
        question = s.dialog("^fennix$", 20)
        if question is None:
            chooser = s.windows("^Open$")
            fail("Ctrl+O with unsaved changes did not ask whether to save%s"
                 % (" (the file chooser came at once)" if chooser else ""))
        s.key("Escape", window=question)
        if not s.gone(question, "^fennix$"):
            fail("Escape did not take the question away")
        if s.windows("^Open$"):
            fail("cancelling the question still showed the file chooser")
        if s.text() != edited:
            fail("cancelling the question changed the scene")

        # No: the other file replaces the scene; the file on disk is untouched.
        s.key("ctrl+o")
        question = until(lambda: s.dialog("^fennix$", 20), "the question at the second Ctrl+O")
        s.key("alt+n", window=question)
        chooser = s.dialog("^Open$")
        if chooser is None:
            fail("answering No showed no file chooser")
        settle(s.screen, s.screen.geometry(chooser), view=False)
        s.screen.run("xdotool", "key", "ctrl+l")
        s.screen.run("xdotool", "type", "--delay", "20", other)
        s.screen.run("xdotool", "key", "Return")
        opened = until(lambda: (lambda t: t if t != edited and "(0.9,0.8,0.1,1)" in t else None)(s.text()),
                       "the other scene")
        if open(scene, encoding="utf-8", errors="replace").read() != first:
            fail("answering No wrote the scene anyway")

        # Yes: the edits are written before the other file is chosen.
        s.key("ctrl+a")
        s.key("Delete")
        until(lambda: 'NodeName\t"box"' not in s.text(), "the delete in the other scene")
        s.key("ctrl+o")
        question = until(lambda: s.dialog("^fennix$", 20), "the question in the other scene")
        s.key("Return", window=question)
        chooser = s.dialog("^Open$")
        if chooser is None:
            fail("answering Yes showed no file chooser")
        written = open(other, encoding="utf-8", errors="replace").read()
        if "Cube" in written or "Box {" in written:
            fail("answering Yes did not write the edited scene before opening")
        s.key("Escape", window=chooser)
        return "Ctrl+O asked; Cancel kept the edits, No opened the other file, Yes saved first"
    finally:
        s.close()


def creations_started(s, count):
    """Waits until the window has said that `count` creations started. A
    click on an armed tool that still draws shows as a start only when the
    tool was idle, so a start also proves the one before it ended."""
    end = time.time() + 30
    while sum(1 for e in s.client.events if e["event"] == "CreateToolStart") < count:
        if time.time() > end:
            fail("waited 30 s for creation %d to start; events: %r" % (count, s.client.events))
        s.client.events.append(s.client.line(end - time.time()))


def case_creation_lets_go(fennix, data, work):
    scene = os.path.join(work, "creation.kvrx")
    shutil.copyfile(os.path.join(data, "sample_scene.kvrx"), scene)
    s = Session(fennix, scene)
    try:
        before = s.text()
        s.client.call("OnCreateTool", CIRCLE_BUTTON)
        cx, cy = s.box[2] // 2, s.box[3] * 3 // 4

        def circle(x, y, length, number):
            # The drag follows once the channel tells the circle begun, as a
            # person sees the tool take the click.
            s.click(x, y)
            creations_started(s, number)
            for step in range(1, 6):
                s.step_to(x + length * step // 5, y)
            s.click(x + length, y)

        circle(cx - 120, cy, 40, 1)
        drawn = until(lambda: (lambda t: t if "SgCircle1" in t and "Circle {" in t[t.find("SgCircle1"):] else None)(s.text()),
                      "the first circle")
        creations_started(s, 1)
        # A click "to deselect" starts a second circle: it is not in the
        # scene text, and Ctrl+S during it writes the scene without it.
        s.click(cx + 100, cy - 30)
        creations_started(s, 2)
        if s.text() != drawn:
            fail("a circle under way is in the scene text before it is finished")
        s.key("ctrl+s")
        saved = until(lambda: (lambda t: t if "SgCircle1" in t else None)(open(scene, encoding="utf-8").read()),
                      "Ctrl+S to write the finished circle")
        if "SgCircle2" in saved:
            fail("Ctrl+S during a creation saved the half circle")

        # The save let the half circle go; Ctrl+Z drops the next one under
        # way and leaves the finished circle: the click after it starts afresh.
        s.click(cx + 100, cy - 30)
        creations_started(s, 3)
        s.key("ctrl+z")
        s.click(cx + 100, cy - 30)
        creations_started(s, 4)
        if s.text() != drawn:
            fail("Ctrl+Z during a creation did more than drop it (the finished circle went too)")

        # Escape drops that one.
        s.move(cx + 130, cy - 30)
        s.key("Escape")
        s.click(cx + 100, cy - 30)
        creations_started(s, 5)
        if s.text() != drawn:
            fail("Escape during a creation changed the text")

        # Choosing another tool drops the one under way.
        s.client.call("OnCreateTool", POLYGON_BUTTON)
        if s.text() != drawn:
            fail("choosing another tool left the circle under way in the scene")

        # One click and a right click make no curve.
        s.client.call("CreatePolyline", POLYLINE_BUTTON)
        s.click(cx, cy - 60)
        creations_started(s, 6)
        if "SgPolyLine" in s.text():
            fail("the polyline under way is in the scene text")
        s.click(cx, cy - 60, "3")
        until(lambda: s.text() and any(e["event"] == "CreateToolFinish" and not e["params"][1]
                                       for e in s.client.events) or None, "the one-point polyline to end")
        if s.text() != drawn:
            fail("a polyline of one point changed the text")

        s.key("ctrl+z")
        if until(lambda: (lambda t: t if "SgCircle1" not in t else None)(s.text()), "the undo of the circle") != before:
            fail("undoing the circle did not give the first scene text back")
        return "nothing under way showed in the text or the save; stray clicks, Escape and a tool change dropped it"
    finally:
        s.close()


def fresh_sample(data, scene):
    """The sample scene copied to `scene`, over a read-only copy an earlier
    run may have left there."""
    if os.path.exists(scene):
        os.chmod(scene, 0o644)
        os.remove(scene)
    shutil.copyfile(os.path.join(data, "sample_scene.kvrx"), scene)


def case_save_read_only(fennix, data, work):
    results = []
    for name, prepare in (("read_only.kvrx", lambda p: os.chmod(p, 0o444)),
                          ("of_another_user.kvrx", lambda p: (os.chmod(p, 0o644), os.chown(p, 65534, 65534)))):
        scene = os.path.join(work, name)
        fresh_sample(data, scene)
        if name == "of_another_user.kvrx" and os.geteuid() != 0:
            continue  # only root can give a file to another user
        prepare(scene)
        with open(scene, "rb") as f:
            original = f.read()
        s = Session(fennix, scene)
        try:
            s.key("ctrl+a")
            s.key("Delete")
            until(lambda: 'NodeName\t"box"' not in s.text(), "the delete")
            s.key("ctrl+s")
            question = s.dialog("^Save$", 20)
            if question is None:
                fail("%s: Ctrl+S did not say the file is read-only (the file %s)"
                     % (name, "changed" if open(scene, "rb").read() != original else "is unchanged"))
            s.key("alt+n", window=question)
            if not s.gone(question, "^Save$"):
                fail("%s: No did not take the question away" % name)
            # A second message would open before the window serves the
            # channel again: once the text is read, none may be shown.
            s.text()
            if s.windows("^(Save|fennix|Error)$"):
                fail("%s: a failed save said more than one message" % name)
            with open(scene, "rb") as f:
                if f.read() != original:
                    fail("%s: Ctrl+S replaced the read-only file" % name)
            results.append(name)
        finally:
            s.close()
    return "Ctrl+S asked before %s and left each file as it was" % ", ".join(results)


def case_close_read_only(fennix, data, work):
    scene = os.path.join(work, "close_read_only.kvrx")
    fresh_sample(data, scene)
    os.chmod(scene, 0o444)
    with open(scene, "rb") as f:
        original = f.read()
    s = Session(fennix, scene)
    try:
        s.key("ctrl+a")
        s.key("Delete")
        edited = until(lambda: (lambda t: t if 'NodeName\t"box"' not in t else None)(s.text()), "the delete")
        s.key("ctrl+q")
        question = s.dialog("^fennix$", 20)
        if question is None:
            fail("closing with unsaved changes did not ask whether to save")
        s.key("Return", window=question)
        read_only = s.dialog("^Save$", 20)
        if read_only is None:
            fail("saving at the close did not say the file is read-only (windows now: %r)"
                 % s.windows("^(Save|fennix|Error)$"))
        s.key("alt+n", window=read_only)
        if not s.gone(read_only, "^Save$"):
            fail("No did not take the question away")
        # A further message would open before the window serves the channel
        # again: once the text is read, none may be shown.
        if s.text() != edited:
            fail("the failed save at the close changed the scene")
        if s.windows("^(Save|fennix|Error)$"):
            fail("a failed save at the close said more than one message")
        if s.program.poll() is not None:
            fail("the window closed although its changes were not written")
        with open(scene, "rb") as f:
            if f.read() != original:
                fail("the close replaced the read-only file")
        return "the close asked once about the read-only file, stayed open and kept the edits"
    finally:
        s.close()
        os.chmod(scene, 0o644)


def case_undo_to_saved(fennix, data, work):
    scene = os.path.join(work, "undo_to_saved.kvrx")
    shutil.copyfile(os.path.join(data, "sample_scene.kvrx"), scene)
    s = Session(fennix, scene)
    try:
        title = lambda: s.screen.run("xdotool", "getwindowname", s.id).decode().strip()  # noqa: E731
        before = s.text()
        s.key("ctrl+a")
        s.key("Delete")
        until(lambda: 'NodeName\t"box"' not in s.text(), "the delete")
        until(lambda: "*" in title(), "the title to show the change", 20)
        s.key("ctrl+z")
        if until(lambda: (lambda t: t if 'NodeName\t"box"' in t else None)(s.text()), "the undo") != before:
            fail("Ctrl+Z did not give the text of the file back")
        if not wait_until(lambda: "*" not in title(), 20):
            fail("back at the saved text the title still says changed: %r" % title())
        s.key("ctrl+y")
        until(lambda: 'NodeName\t"box"' not in s.text(), "the redo")
        if not wait_until(lambda: "*" in title(), 20):
            fail("a redo past the saved text left the title unmarked: %r" % title())
        s.key("ctrl+z")
        until(lambda: 'NodeName\t"box"' in s.text(), "the second undo")
        until(lambda: "*" not in title(), "the title to lose its mark again", 20)
        s.key("ctrl+q")
        try:
            s.program.wait(timeout=30)
        except subprocess.TimeoutExpired:
            fail("closing at the saved text asked%s" % (" to save" if s.windows("^fennix$") else " nothing but did not close"))
        return "the title followed the saved point through undo and redo, and the close did not ask"
    finally:
        s.close()


def translation_of(text, name):
    at = text.find('NodeName\t"%s"' % name)
    found = re.search(r"translation \(([-0-9.eE+]+),([-0-9.eE+]+),([-0-9.eE+]+)\)", text[at:text.find("Material", at)])
    return tuple(float(v) for v in found.groups()) if found else (0.0, 0.0, 0.0)


def case_strip_local_frame(fennix, data, work):
    s = Session(fennix, os.path.join(data, "turned_yellow_box.kvrx"))
    try:
        window_box = s.screen.geometry(s.id)
        cx, cy = yellow_centre(s.screen, window_box)
        before = s.text()
        s.screen.run("xdotool", "mousemove", str(window_box[0] + int(cx)), str(window_box[1] + int(cy)), "click", "1")
        # The strip has numbers to edit once the box is selected.
        edit = wait_until(lambda: find_first_edit(s.screen, window_box), 20)
        if edit is None:
            fail("no number strip shows below the toolbars once the box is selected")
        ex, ey = window_box[0] + edit[0] + edit[2] // 2, window_box[1] + edit[1] + edit[3] // 2
        # The keys follow the click in the window's queue.
        s.screen.run("xdotool", "mousemove", str(ex), str(ey), "click", "1")
        s.screen.run("xdotool", "key", "End", *(["BackSpace"] * 16))
        s.screen.run("xdotool", "type", "--", "1.5")
        s.screen.run("xdotool", "key", "Return")
        moved = until(lambda: (lambda t: t if t != before else None)(s.text()), "the typed number to move the box")
        where = translation_of(moved, "box")
        if abs(where[0] - 1.5) > 1e-6 or abs(where[1]) > 1e-6:
            fail("X = 1.5 in the Local frame put the box at %s, not at x = 1.5" % (where,))
        return "X = 1.5 in the Local frame put the turned box at %s" % (where,)
    finally:
        s.close()


def case_drag_moves_selection(fennix, data, work):
    s = Session(fennix, os.path.join(data, "three_yellow_boxes_in_a_row.kvrx"))
    try:
        before = s.text()
        yellow = sorted(x for x, _, p in pixels(s.screen, s.box) if is_yellow(p))
        # The three boxes stand apart: the middle one lies between the two
        # widest gaps between yellow columns.
        gaps = sorted(((b - a, a, b) for a, b in zip(yellow, yellow[1:])), reverse=True)[:2]
        if len(gaps) < 2 or gaps[1][0] < 10:
            fail("the three boxes are not to be seen apart")
        left_end, right_start = min(g[2] for g in gaps), max(g[1] for g in gaps)
        right_box = max(g[2] for g in gaps)
        middle = [(x, y) for x, y, p in pixels(s.screen, s.box) if is_yellow(p) and left_end <= x <= right_start]
        mx = sum(x for x, _ in middle) // len(middle)
        my = sum(y for _, y in middle) // len(middle)
        s.key("ctrl+a")
        arrows = until(lambda: [(x, y) for x, y, p in pixels(s.screen, s.box)
                                if is_red(p) and mx + 6 < x < right_box and abs(y - my) < 40] or None,
                       "the middle box's X arrow")
        drag_by_tip(s, arrows, 60)
        moved = until(lambda: (lambda t: t if translation_of(t, "middle")[0] > 0.05 else None)(s.text()),
                      "the drag to move the middle box")
        shifts = [translation_of(moved, name)[0] - start for name, start in (("left", -4), ("middle", 0), ("right", 4))]
        if max(shifts) - min(shifts) > 1e-6:
            fail("the drag moved the selected boxes by %s, not all by one distance" % shifts)
        s.key("ctrl+z")
        if until(lambda: (lambda t: t if translation_of(t, "middle")[0] == 0 else None)(s.text()),
                 "the undo of the drag") != before:
            fail("one Ctrl+Z after the drag did not give the scene text back")
        return "the drag moved all three boxes by %.3f; one Ctrl+Z undid it" % shifts[1]
    finally:
        s.close()


def status_heard(s, text, seconds=30.0):
    """Waits until the status line has said `text` (the channel's StatusText)."""
    end = time.time() + seconds
    while not any(e["event"] == "StatusText" and e["params"][0] == text for e in s.client.events):
        if time.time() > end:
            fail("the status line never said %r; it said %r" % (
                text, [e["params"][0] for e in s.client.events if e["event"] == "StatusText"][-5:]))
        s.client.events.append(s.client.line(end - time.time()))


def case_drag_moves_many(fennix, data, work):
    s = Session(fennix, os.path.join(data, "forty_yellow_boxes_in_two_blocks.kvrx"))
    try:
        before = s.text()
        names = ["box%d" % i for i in range(40)]
        starts = [translation_of(before, name)[0] for name in names]
        yellow = sorted(x for x, _, p in pixels(s.screen, s.box) if is_yellow(p))
        # The gap between the two blocks: the widest run without yellow.
        gap = max((b - a, a, b) for a, b in zip(yellow, yellow[1:]))
        if gap[0] < 60:
            fail("the two blocks of boxes are not to be seen apart")
        s.key("ctrl+a")
        arrows = until(lambda: [(x, y) for x, y, p in pixels(s.screen, s.box) if is_red(p)] or None,
                       "an X arrow after Select All")
        outside = [x for x, _ in arrows if not gap[1] < x < gap[2]]
        if outside:
            fail("after Select All X arrows show on the boxes (%d red pixels from x = %d), not one between the "
                 "blocks at the selection's centre" % (len(outside), min(outside)))
        drag_by_tip(s, arrows, 30)
        moved = until(lambda: (lambda t: t if translation_of(t, "box0")[0] > starts[0] + 0.05 else None)(s.text()),
                      "the drag to move the boxes")
        shifts = [translation_of(moved, name)[0] - start for name, start in zip(names, starts)]
        if max(shifts) - min(shifts) > 1e-6:
            fail("the drag moved the forty boxes by %g to %g, not all by one distance" % (min(shifts), max(shifts)))
        # The status line says what the drag did, not what Select All said.
        status_heard(s, "Moved 40 objects")
        s.key("ctrl+z")
        if until(lambda: (lambda t: t if translation_of(t, "box0")[0] == starts[0] else None)(s.text()),
                 "the undo of the drag") != before:
            fail("one Ctrl+Z after the drag did not give the scene text back")
        return "the drag on the one manipulator moved all forty boxes by %.3f; one Ctrl+Z undid it" % shifts[0]
    finally:
        s.close()


def object_blocks(text, name):
    blocks = []
    at = text.find('NodeName\t"%s"' % name)
    while at >= 0:
        # Up to the next object, or the layout and views after the scene.
        ends = [e for e in (text.find("Object {", at), text.find("\nLayout", at)) if e >= 0]
        # The closing lines of the groups around the last object are no part of it.
        blocks.append(text[at:min(ends) if ends else len(text)].rstrip("}\n") + "\n")
        at = text.find('NodeName\t"%s"' % name, at + 1)
    return blocks


def drag_by_tip(s, arrows, length):
    """A drag `length` pixels to the right from the tip (the thickest part) of
    the arrow drawn by these canvas pixels."""
    tip = [(x, y) for x, y in arrows if x >= max(x for x, _ in arrows) - 12]
    ax = sum(x for x, _ in tip) // len(tip)
    ay = sum(y for _, y in tip) // len(tip)
    s.screen.run("xdotool", "mousemove", str(s.box[0] + ax), str(s.box[1] + ay), "mousedown", "1")
    for step in range(1, 7):
        s.step_to(ax + length * step // 6, ay)
    s.screen.run("xdotool", "mouseup", "1")


def drag_x_arrow(s, cx, cy, length):
    """A drag on the X arrow right of (cx, cy), by its tip; the arrow shows."""
    arrows = until(lambda: [(x, y) for x, y, p in pixels(s.screen, s.box)
                            if is_red(p) and x > cx + 6 and abs(y - cy) < 40] or None, "the X arrow")
    drag_by_tip(s, arrows, length)


def case_copy_snapshot(fennix, data, work):
    s = Session(fennix, os.path.join(data, "yellow_box_alone.kvrx"))
    try:
        before = s.text()
        copied = object_blocks(before, "box")[0]
        yellow = [(x, y) for x, y, p in pixels(s.screen, s.box) if is_yellow(p)]
        cx = sum(x for x, _ in yellow) // len(yellow)
        cy = sum(y for _, y in yellow) // len(yellow)
        s.click(cx, cy)
        s.key("ctrl+c")
        drag_x_arrow(s, cx, cy, 60)
        moved = until(lambda: (lambda t: t if object_blocks(t, "box")[0] != copied else None)(s.text()),
                      "the drag to move the box")
        s.key("ctrl+v")
        pasted = until(lambda: (lambda b: b if len(b) == 2 else None)(object_blocks(s.text(), "box")), "the paste")
        if pasted[0] != object_blocks(moved, "box")[0]:
            fail("the paste changed the box:\n%s\n--- was:\n%s" % (pasted[0], object_blocks(moved, "box")[0]))
        if pasted[1] != copied:
            fail("the paste is not the box as copied:\n%s\n--- copied:\n%s" % (pasted[1], copied))
        return "the paste showed the box as it was at Ctrl+C"
    finally:
        s.close()


def choose_file(s, title, path):
    chooser = s.dialog(title)
    if chooser is None:
        fail("no %s file chooser showed" % title)
    settle(s.screen, s.screen.geometry(chooser), view=False)
    s.screen.run("xdotool", "key", "ctrl+l")
    s.screen.run("xdotool", "type", "--delay", "20", path)
    s.screen.run("xdotool", "key", "Return")


def case_insert_undone(fennix, data, work):
    scene = os.path.join(work, "fresh.kvrx")
    shutil.copyfile(os.path.join(data, "yellow_box_alone.kvrx"), scene)
    part = os.path.join(data, "sample_scene.kvrx")
    s = Session(fennix, scene)
    try:
        before = s.text()
        title = lambda: s.screen.run("xdotool", "getwindowname", s.id).decode().strip()  # noqa: E731
        s.screen.choose(s.id, "alt+f", "i")
        choose_file(s, "^Insert Scene$", part)
        until(lambda: 'NodeName\t"ring"' in s.text(), "the inserted scene")
        # The sample's sun and camera stand at its top level: they are left
        # out, and said so where the command says it is done.
        status_heard(s, "Insert Scene: inserted without its light (lights at a file's top level would light the "
                        "whole scene); without its camera (a camera at a file's top level would become the view "
                        "of the whole scene)")
        if not wait_until(lambda: "*" in title(), 20):
            fail("the insertion left the title without its mark of a change: %r" % title())
        s.key("ctrl+z")
        undone = until(lambda: (lambda t: t if 'NodeName\t"ring"' not in t else None)(s.text()),
                       "Ctrl+Z to take the insertion away")
        if undone != before:
            fail("one Ctrl+Z after the insertion did not give the scene text back")
        s.screen.choose(s.id, "alt+f", "i")
        choose_file(s, "^Insert Scene$", part)
        until(lambda: 'NodeName\t"ring"' in s.text(), "the second insertion")
        s.key("ctrl+q")
        question = s.dialog("^fennix$", 20)
        if question is None:
            fail("closing after an insertion did not ask whether to save")
        s.key("alt+n", window=question)
        s.program.wait(timeout=30)
        return "the insertion marked the title, one Ctrl+Z undid it, and the close asked to save"
    finally:
        s.close()


def window_shot(s, window):
    """A picture of one window (the dialogs are drawn into their own), read
    as soon as the server gives it (it refuses while the window comes)."""
    image = wait_until(lambda: s.screen.window_shot(window), seconds=30, every=0.05)
    if image is None:
        fail("the window %s could not be read" % window)
    return image


def case_layers_escape(fennix, data, work):
    s = Session(fennix, os.path.join(data, "yellow_box_alone.kvrx"))
    try:
        before = s.text()
        s.screen.choose(s.id, "alt+w", "l")
        dialog = s.dialog("^Layers$")
        if dialog is None:
            fail("Window > Layers opened no dialog")
        g = s.screen.geometry(dialog)

        def eye():
            # The first row's eye: the rightmost dark marks in the list's
            # first row, left of the buttons.
            image = window_shot(s, dialog)
            dark = [(x, y) for y in range(25, 60) for x in range(g[2] // 3, g[2] * 2 // 3)
                    if max(image.pixel(x, y)[:3]) < 70]
            right = [(x, y) for x, y in dark if dark and x >= max(x for x, _ in dark) - 14]
            return right or None
        marks = until(eye, "the Layer0 row's eye")
        ex = sum(x for x, _ in marks) // len(marks)
        ey = sum(y for _, y in marks) // len(marks)
        s.screen.run("xdotool", "mousemove", str(g[0] + ex), str(g[1] + ey), "click", "1")
        until(lambda: "Layers" in s.text() and s.text() != before, "the eye's click to hide Layer0")
        s.key("Escape", window=dialog)
        if not s.gone(dialog, "^Layers$"):
            fail("Escape did not close the Layers dialog")
        after = s.text()
        if after != before:
            fail("Escape left the Layers dialog's change in the scene:\n%s" % after[after.find("Layers"):][:200])
        return "Escape took the hidden layer back"
    finally:
        s.close()


def white_runs(image, y, width):
    """The runs of white at least 40 pixels long on row y: (left, right)."""
    runs, start = [], None
    for x in range(width + 1):
        white = x < width and min(image.pixel(x, y)[:3]) > 245
        if white and start is None:
            start = x
        elif not white and start is not None:
            if x - start >= 40:
                runs.append((start, x - 1))
            start = None
    return runs


def button_row(image, width, height):
    """The middle row of a dialog's bottom row of four buttons and the
    buttons' (left, right) runs, left to right; None when it is not drawn.
    A button's face differs from the dialog's ground all across, so a row
    through the buttons is four long runs of other colours."""
    ground = image.pixel(2, 2)[:3]

    def runs(y):
        found, start = [], None
        for x in range(width + 1):
            other = x < width and image.pixel(x, y)[:3] != ground
            if other and start is None:
                start = x
            elif not other and start is not None:
                if x - start >= 40:
                    found.append((start, x - 1))
                start = None
        return found
    band = []
    for y in range(height - 1, height // 2, -1):
        if len(runs(y)) == 4:
            band.append(y)
        elif band:
            break
    if not band:
        return None
    middle = (band[0] + band[-1]) // 2
    return middle, runs(middle)


def settled_text(s):
    """The scene text once two readings in a row agree."""
    last = [s.text()]

    def same():
        now = s.text()
        agreed = now == last[0]
        last[0] = now
        return now if agreed else None
    return until(same, "the scene text to settle")


def type_into(s, window, x, y, text):
    s.screen.run("xdotool", "mousemove", str(x), str(y), "click", "1")
    s.screen.run("xdotool", "key", "ctrl+a")
    s.screen.run("xdotool", "type", "--", text)
    s.screen.run("xdotool", "key", "Tab")


def text_along_a_path(s):
    """Edit > Text Along a Path: the dialog, its geometry, the scene text
    (opening the dialog leaves it as it was), and the row and (left, right)
    runs of its Phase and Delta boxes."""
    opening = settled_text(s)
    s.screen.choose(s.id, "alt+e", "h")
    dialog = s.dialog("^Text Along a Path$")
    if dialog is None:
        fail("Edit > Text Along a Path opened no dialog")
    g = s.screen.geometry(dialog)

    def edits():
        image = window_shot(s, dialog)
        for y in range(g[3] // 2, g[3] * 3 // 4):
            runs = white_runs(image, y, g[2])
            if len(runs) == 2:
                return y, runs
        return None
    row, (phase, delta) = until(edits, "the Phase and Delta boxes")
    # The dialog is drawn, so it has opened: its text joins the scene only
    # at the first change or at OK.
    placed = s.text()
    if placed != opening:
        fail("opening Text Along a Path changed the scene")
    return dialog, g, placed, row, phase, delta


def case_phase_delta_refused(fennix, data, work):
    s = Session(fennix, os.path.join(data, "yellow_box_alone.kvrx"))
    try:
        dialog, g, placed, row, phase, delta = text_along_a_path(s)
        type_into(s, dialog, g[0] + (phase[0] + phase[1]) // 2, g[1] + row, "abc")
        message = s.dialog("^Number$", 20)
        if message is None:
            fail("Phase took \"abc\" without a word")
        if not s.press_ok(message, "^Number$"):
            fail("the message about Phase did not go")
        after = s.text()
        if after != placed:
            import difflib
            fail("a refused Phase changed the scene:\n" + "\n".join(
                list(difflib.unified_diff(placed.splitlines(), after.splitlines(), lineterm="", n=1))[:20]))

        type_into(s, dialog, g[0] + (delta[0] + delta[1]) // 2, g[1] + row, "1e308")
        # Clamped to the range's end, and said as Phase says a refusal.
        message = s.dialog("^Number$", 20)
        if message is None:
            fail("Delta took 1e308 as its largest value without a word")
        if not s.press_ok(message, "^Number$"):
            fail("the message about Delta did not go")
        # Play stands below the Delta box and its arrows.
        play = (g[0] + delta[0] + 72, g[1] + row + 37)
        s.screen.run("xdotool", "mousemove", str(play[0]), str(play[1]), "click", "1")
        # Play is a change: the text object joins the scene and moves.
        until(lambda: (lambda t: t if "Words that follow" in t and re.search(r"\bphase\s", t) else None)(s.text()),
              "Play to place the text object and move its phase")
        s.screen.run("xdotool", "mousemove", str(play[0]), str(play[1]), "click", "1")
        text = s.text()
        phases = re.findall(r"\bphase\s+(\S+)", text)
        if "inf" in text or "nan" in text or any(abs(float(v)) > 12 for v in phases):
            fail("playing with Delta 1e308 wrote a phase of %s" % phases)
        return "\"abc\" was refused, and Delta 1e308 played with phases %s" % phases
    finally:
        s.close()


def case_message_by_click(fennix, data, work):
    s = Session(fennix, os.path.join(data, "yellow_box_alone.kvrx"))
    try:
        dialog, g, placed, row, phase, delta = text_along_a_path(s)
        s.screen.run("xdotool", "mousemove", str(g[0] + (phase[0] + phase[1]) // 2), str(g[1] + row), "click", "1")
        s.screen.run("xdotool", "key", "ctrl+a")
        s.screen.run("xdotool", "type", "--", "abc")
        # A click into Delta takes the focus from Phase: the refusal comes
        # while the button is pressed. The box must draw itself (`dialog`
        # waits for its labels), not stay one flat colour.
        s.screen.run("xdotool", "mousemove", str(g[0] + (delta[0] + delta[1]) // 2), str(g[1] + row), "click", "1")
        message = s.dialog("^Number$", 20)
        if message is None:
            fail("a click away from Phase holding \"abc\" said nothing")
        if not s.press_ok(message, "^Number$"):
            fail("the message's OK button did not take it away")
        if s.text() != placed:
            fail("a refused Phase changed the scene")
        return "the message a click brought up was drawn, and its OK took it away"
    finally:
        s.close()


def case_movie_utf8_name(fennix, data, work):
    folder = os.path.join(work, "movies")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    scene = os.path.join(folder, "scene.kvrx")
    shutil.copyfile(os.path.join(data, "yellow_box_alone.kvrx"), scene)
    target = os.path.join(folder, "\u00fc.mpg")
    s = Session(fennix, scene)
    try:
        give_keys_to(s.display, target)
        s.screen.choose(s.id, "alt+w", "i")
        dialog = s.dialog("^Movie Maker$")
        if dialog is None:
            fail("Window > Movie opened no dialog")
        g = s.screen.geometry(dialog)

        # The File box is the lowest and widest; its rows' middle is typed in.
        # The seconds' pair of boxes is above it, the four buttons below: a
        # picture taken while the dialog is still being drawn (a loaded
        # machine) may not show them yet, or show some boxes and not yet the
        # ones below them (the lowest box drawn would be taken for the File
        # box). The boxes are taken once two readings in a row agree.
        def layout():
            image = window_shot(s, dialog)
            found = [(y, runs) for y in range(0, g[3], 2) for runs in [white_runs(image, y, g[2])] if runs]
            if not found:
                return None
            file_top = min(y for y, runs in found if runs[0] == found[-1][1][0])
            buttons = button_row(image, g[2], g[3])
            if buttons is None or not any(len(runs) == 2 and y < file_top - 10 for y, runs in found):
                return None
            return found, buttons
        last = [None]

        def rows():
            now = layout()
            agreed = now is not None and now == last[0]
            last[0] = now
            return now if agreed else None
        found, (buttons_row, buttons) = until(rows, "the Movie Maker's boxes and buttons")
        edit = found[-1][1][0]
        file_rows = [y for y, runs in found if runs[0] == edit]
        file_row = (min(file_rows) + max(file_rows)) // 2
        seconds_row = max(y for y, runs in found if len(runs) == 2 and y < min(file_rows) - 10)
        seconds = [runs for y, runs in found if y == seconds_row][0][0]
        # One second: the movie is written whole before it gets its name, so
        # the wait for it below is a wait for every frame of it. The box's
        # text, selected whole, is what it offers as the selection.
        s.screen.run("xdotool", "mousemove", str(g[0] + (seconds[0] + seconds[1]) // 2), str(g[1] + seconds_row),
                     "click", "1")
        s.screen.run("xdotool", "key", "ctrl+a")
        s.screen.run("xdotool", "type", "--", "1")
        s.screen.run("xdotool", "key", "ctrl+a")
        held = [None]

        def one_second():
            held[0] = selected_text(s.display)
            return held[0] == "1"
        if not wait_until(one_second, 30, 0.2):
            fail("the Seconds box holds %r, not the 1 typed" % held[0])
        s.screen.run("xdotool", "mousemove", str(g[0] + (edit[0] + edit[1]) // 2), str(g[1] + file_row), "click", "1")
        s.screen.run("xdotool", "key", "ctrl+a")
        s.screen.run("xdotool", "type", "--", target)
        # Selected whole, the box's text is what the box offers as the
        # selection: Create is pressed once it is the name typed.
        s.screen.run("xdotool", "key", "ctrl+a")

        def typed():
            held[0] = selected_text(s.display)
            return held[0] == target
        if not wait_until(typed, 30, 0.2):
            fail("the File box holds %r, not the %r typed" % (held[0], target))
        # Create is the first of the buttons.
        create = buttons[0]
        s.screen.run("xdotool", "mousemove", str(g[0] + (create[0] + create[1]) // 2), str(g[1] + buttons_row),
                     "click", "1")
        # The format chosen (AVI) is not the one the name gives: that is said.
        said = s.dialog("^Movie$", 30)
        if said is None:
            fail("Create did not say that the name gives another format than the one chosen")
        # Its OK is clicked, as other messages' are, and the box is waited for
        # until it has gone: a message that stays says so at once, rather than
        # as a movie missing two minutes later.
        if not s.press_ok(said, "^Movie$"):
            fail("the message about the movie's format did not go")
        made = wait_until(lambda: os.path.exists(target) and os.path.getsize(target) > 0, 120)
        strays = [os.path.join(where, name) for where in (folder, os.getcwd()) for name in os.listdir(where)
                  if name.startswith("Movie.")]
        if not made:
            fail("Create wrote no %s (%s; file box row %d at %s, seconds row %d)"
                 % (target, ", ".join(strays) or "nothing else either", file_row, edit, seconds_row))
        if strays:
            fail("Create also wrote %s" % ", ".join(strays))
        with open(target, "rb") as f:
            head = f.read(4)
        if head[:3] not in (b"\x00\x00\x01",) and head != b"\x00\x00\x01\xba":
            fail("%s is no MPEG stream: %r" % (target, head))
        return "the movie was written as %s" % target
    finally:
        s.close()


def case_new_scene_title(fennix, data, work):
    scene = os.path.join(work, "titled.kvrx")
    shutil.copyfile(os.path.join(data, "sample_scene.kvrx"), scene)
    s = Session(fennix, scene)
    try:
        s.key("ctrl+n")
        until(lambda: 'NodeName\t"box"' not in s.text(), "the new scene")
        title = until(lambda: (lambda t: t if t and "titled.kvrx" not in t else None)(
            s.screen.run("xdotool", "getwindowname", s.id, check=False).decode().strip()),
            "the title to let go of titled.kvrx", 10)
        return "after New Scene the title is %r" % title
    finally:
        s.close()


def case_select_no_transform(fennix, data, work):
    scene = os.path.join(work, "bare_box.kvrx")
    with open(os.path.join(data, "yellow_box_alone.kvrx"), encoding="utf-8") as source:
        text = source.read()
    with open(scene, "w", encoding="utf-8") as out:
        out.write(text.replace("Transform {\n}\n", "", 1))
    s = Session(fennix, scene)
    try:
        before = s.text()
        if "Transform" in object_blocks(before, "box")[0]:
            fail("the box was read with a Transform")
        window_box = s.screen.geometry(s.id)
        cx, cy = yellow_centre(s.screen, window_box)
        s.screen.run("xdotool", "mousemove", str(window_box[0] + int(cx)), str(window_box[1] + int(cy)), "click", "1")
        # Copy and paste act on what the click selected: the pasted copy
        # shows the click has been taken.
        s.key("ctrl+c")
        s.key("ctrl+v")
        pasted = until(lambda: (lambda t: t if t.count('NodeName\t"box"') == 2 else None)(s.text()), "the pasted copy")
        if object_blocks(pasted, "box")[0] != object_blocks(before, "box")[0]:
            fail("selecting the box changed its text:\n" + object_blocks(pasted, "box")[0])
        return "the selected box is written as it was read, without a Transform"
    finally:
        s.close()


# A picture's first bytes: its signature and the start of its header.
PNG_START = b"\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\x00\x00\x00\x10\x00\x00\x00\x10\x08\x02\x00\x00\x00"


def message_has_text(image):
    """Whether a message box's picture shows words beside its icon: dark
    strokes right of the icon, above the row of buttons."""
    dark = 0
    for y in range(8, min(image.height // 2, 60)):
        for x in range(64, image.width - 8):
            r, g, b = image.pixel(x, y)[:3]
            dark += r < 110 and g < 110 and b < 110
    return dark >= 20


def case_open_no_scene(fennix, data, work):
    scene = os.path.join(work, "kept.kvrx")
    fresh_sample(data, scene)
    with open(scene, "rb") as f:
        original = f.read()
    files = {"picture.png": PNG_START, "empty.kvrx": b"", "cut.kvrx": original[:len(original) // 2]}
    for name, body in files.items():
        with open(os.path.join(work, name), "wb") as f:
            f.write(body)
    dangling = os.path.join(work, "dangling.kvrx")
    if os.path.lexists(dangling):
        os.remove(dangling)
    os.symlink(os.path.join(work, "no such file.kvrx"), dangling)
    s = Session(fennix, scene)
    try:
        before = s.text()
        title = s.screen.run("xdotool", "getwindowname", s.id).decode().strip()
        chosen_kept = []
        for name in list(files) + ["dangling.kvrx"]:
            s.screen.choose(s.id, "alt+f", "o")
            choose_file(s, "^Open$", os.path.join(work, name))
            # The chooser itself may keep a name that leads to no file: then
            # it is cancelled, and nothing is read either.
            chooser = s.windows("^Open$")
            kept = chooser and not wait_until(lambda: not s.windows("^Open$"), 5, 0.2)
            if kept:
                # The chooser may first say itself that the name leads
                # nowhere: each Escape closes one of its boxes.
                for _ in range(3):
                    s.key("Escape", window=chooser[0])
                    if wait_until(lambda: not s.windows("^Open$"), 5, 0.2):
                        break
                else:
                    fail("%s: Escape did not close the chooser" % name)
            shown = 0
            while True:
                message = s.dialog("^(Warning|Error)$", 20 if shown == 0 and not kept else 3)
                if message is None:
                    break
                caption = s.screen.run("xdotool", "getwindowname", message).decode().strip()
                if not message_has_text(window_shot(s, message)):
                    fail("%s: the refusal's message box shows no words" % name)
                if not s.press_ok(message, "^%s$" % caption):
                    fail("%s: OK did not take the message away" % name)
                shown += 1
            if shown == 0 and not kept:
                fail("%s: opening it said nothing" % name)
            if s.text() != before:
                fail("%s: the refused file changed the scene" % name)
            now = s.screen.run("xdotool", "getwindowname", s.id).decode().strip()
            if now != title:
                fail("%s: the title became %r" % (name, now))
            if kept:
                chosen_kept.append(name)
        with open(scene, "rb") as f:
            if f.read() != original:
                fail("the open scene's file changed")
        return ("a PNG, an empty file, a cut scene and a dangling link were refused in words (the chooser kept %s); "
                "the scene stayed" % (", ".join(chosen_kept) or "none"))
    finally:
        s.close()


def case_save_as_extension(fennix, data, work):
    scene = os.path.join(work, "named.kvrx")
    fresh_sample(data, scene)
    other = os.path.join(work, "other.kvrx")
    kept = b"#VRML V1.0 ascii\n# another scene, not to be replaced unasked\n"
    with open(other, "wb") as f:
        f.write(kept)
    s = Session(fennix, scene)
    try:
        title = lambda: s.screen.run("xdotool", "getwindowname", s.id).decode().strip()  # noqa: E731
        before = title()
        for answer in ("alt+n", "alt+y"):
            s.screen.choose(s.id, "alt+f", "a")
            chooser = s.dialog("^Save As$")
            if chooser is None:
                fail("File > Save As showed no chooser")
            settle(s.screen, s.screen.geometry(chooser), view=False)
            # The chooser selects the name without its extension: all of it
            # is typed over.
            s.screen.run("xdotool", "key", "ctrl+a")
            s.screen.run("xdotool", "type", "--delay", "20", os.path.join(work, "other"))
            s.screen.run("xdotool", "key", "Return")
            if not s.gone(chooser, "^Save As$"):
                fail("the chooser stayed after Return")
            question = s.dialog("^Save As$", 20)
            if question is None:
                fail("Save As over other.kvrx, typed without its extension, did not ask")
            s.key(answer, window=question)
            if not s.gone(question, "^Save As$"):
                fail("the question stayed after %s" % answer)
            if answer == "alt+n":
                with open(other, "rb") as f:
                    if f.read() != kept:
                        fail("No replaced other.kvrx")
                if title() != before:
                    fail("No renamed the window: %r" % title())
        until(lambda: open(other, "rb").read() != kept, "Yes to write the scene over other.kvrx")
        until(lambda: "other" in title(), "the title to follow the new name")
        return "the window asked before the name the extension made replaced a file; No kept it, Yes wrote it"
    finally:
        s.close()


CASES = {
    "open-asks": case_open_asks,
    "creation-lets-go": case_creation_lets_go,
    "save-read-only": case_save_read_only,
    "close-read-only": case_close_read_only,
    "undo-to-saved": case_undo_to_saved,
    "strip-local-frame": case_strip_local_frame,
    "drag-moves-selection": case_drag_moves_selection,
    "drag-moves-many": case_drag_moves_many,
    "copy-snapshot": case_copy_snapshot,
    "insert-undone": case_insert_undone,
    "layers-escape": case_layers_escape,
    "phase-delta-refused": case_phase_delta_refused,
    "message-by-click": case_message_by_click,
    "movie-utf8-name": case_movie_utf8_name,
    "new-scene-title": case_new_scene_title,
    "select-no-transform": case_select_no_transform,
    "open-no-scene": case_open_no_scene,
    "save-as-extension": case_save_as_extension,
}


def run_case(cases):
    """Runs the case the command line names (CASE FENNIX DATA WORK) of
    `cases` and says PASS with what it saw."""
    case, fennix, data, work = sys.argv[1:5]
    os.makedirs(work, exist_ok=True)
    print("PASS: " + cases[case](fennix, data, work))


if __name__ == "__main__":
    run_case(CASES)
