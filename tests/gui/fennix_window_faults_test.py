#!/usr/bin/env python3
"""fennix SCENE under a virtual X server of this test's own, driven by real X
events: each case reproduces a way the window used to fail.

  fennix_window_faults_test.py CASE FENNIX DATA_DIR WORK_DIR [EXIT_SECONDS]

EXIT_SECONDS (8 by default) is how long a close may take to end the program.

Cases:
  close-mid-drag      Ctrl+Q during a left drag: the process exits 0 within a
                      few seconds (no toolkit dialog waits for an answer).
  close-mid-creation  --create sphere --save-on-close: Ctrl+Q between the
                      clicks exits 0 and writes no half-made sphere.
  wheel-during-drag   a wheel notch during a drag: after the release no
                      pointer grab is left on the X server, and moves with no
                      button held leave the picture alone.
  capture-lost        the window is unmapped during a drag (the grab breaks)
                      and the button released elsewhere: once mapped again,
                      moves with no button held leave the picture alone.
  first-drag-turns-about-vertical
                      a tall column beside the origin stays upright in the
                      picture through a horizontal left drag, and moves.
  create-navigation   --create box: a middle drag pans and the wheel zooms,
                      Esc drops a creation under way, three clicks without
                      moving create nothing (the scene written at the close).
  sideways-bases      Create > Primitives > Plane, then Box, each with a base
                      dragged along the picture's rows only (and the box's
                      height dragged up): neither is made (the scene written
                      at the close holds no plane and no box).
  open-other-sizes    File > Open of a 0.01-unit cube, a 10,000-unit cube and
                      three boxes one after the other: each fills much of the
                      view once opened (shown as when it is opened first).
  quick-pan           a middle drag whose moves come all at once (one burst,
                      then the release) pans as far as a slow drag back.
  steps-follow-size   a 0.01-unit and a 10,000-unit cube: a wheel notch makes
                      each bigger in the window, and it stays in the window.
  unsaved-asks        a created sphere, then Ctrl+Q: the window asks whether
                      to save; Escape keeps it open, Return saves and exits.
  create-height-visible
                      --create box: in the height stage, moving the mouse up
                      visibly raises the box in the default view (the stage
                      is not seen edge-on), and the box written at the close
                      has a height.
  save-on-close-formats
                      --save-on-close OUT.stl, .iv and .wrl: each file takes
                      the format its extension names.
  escape-ends-drags   Escape with the button still down ends a view drag, a
                      drag of the box's X arrow (the box goes back) and a
                      rubber band (nothing selected): no grab is left, later
                      moves change nothing, no full-screen window opens, and
                      Ctrl+Q exits at once (no change is left to save).
  create-takes-late-moves
                      --create box with the program stopped while each batch
                      of moves is sent (a loaded machine hands them over all
                      at once): the base grows to the last move of a batch,
                      shrinks back to the last of the next, and the height
                      follows the last move of its batch too.
  create-survives-expose
                      --create box: a window of the test's own passes over a
                      corner of the view while a base is dragged out (the X
                      server then asks the view to paint what it uncovered):
                      the picture the view tells as its last after that
                      still shows the base.
"""
import ctypes
import faulthandler
import os
import re
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fennix_window_test import (  # noqa: E402
    Screen, XConnection, canvas_box, crop, fail, open_fennix, pointer_grabbed, same_in, share_changed, start_xvfb,
    wait_until, xlib)
from fennix_select_drag_test import extent, is_red, is_yellow, settle, step_to  # noqa: E402


class Window:
    def __init__(self, fennix, scene, *options):
        self.server, self.display = start_xvfb()
        self.screen = Screen(self.display)
        env = dict(self.screen.env, LIBGL_ALWAYS_SOFTWARE="1", GDK_BACKEND="x11", NO_AT_BRIDGE="1")
        self.program = open_fennix(self.screen, [fennix, scene] + list(options), env)
        self.id = self.screen.drawn_window(os.path.basename(scene), self.program)
        self.box = canvas_box(self.screen.geometry(self.id))
        settle(self.screen, self.box)

    def at(self, x, y):
        return str(self.box[0] + x), str(self.box[1] + y)

    def run(self, *args, check=True):
        return self.screen.run(*args, check=check)

    def picture(self):
        return crop(self.screen.shot(), self.box)

    def settled(self):
        settle(self.screen, self.box)
        return self.picture()

    def step_to(self, x, y):
        """A move to (x, y), once the picture shows the program took the
        one before: each step of a drag or a creation changes the picture,
        and a step sent before the last was drawn reaches a loaded program
        in one batch with it."""
        events = self.screen.view_frames.client.events
        heard = len(events)
        before, now = step_to(self.screen, self.box, *map(int, self.at(x, y)))
        if same_in(before, now, self.box):
            # What the view told since the move, and whether the program
            # still answers, say where a move that was never drawn was lost.
            told = [e["params"] for e in events[heard:] if e["event"] == "ViewFrame"]
            try:
                answers = "answers its channel (%r)" % self.screen.view_frames.client.call("GetStateInt", 0,
                                                                                           timeout=10)
            except SystemExit:
                answers = "does not answer its channel"
            fail("the move to (%d, %d) was never drawn: the view told %d pictures since (number, last: %s), each "
                 "as the picture before the move; the program %s" % (x, y, len(told), told[-8:], answers))

    def drag_start(self, x, y, dx, dy, button="1", steps=5):
        self.run("xdotool", "mousemove", *self.at(x, y), "mousedown", button)
        for step in range(1, steps + 1):
            self.step_to(x + dx * step // steps, y + dy * step // steps)

    # The window takes X events in the order they are sent: what follows a
    # click (moves, keys, a close) is seen after it.
    def click(self, x, y, button="1"):
        self.run("xdotool", "mousemove", *self.at(x, y), "click", button)

    def key(self, name, window=None):
        self.screen.type_keys(window or self.id, name)

    def heard(self, name, seconds=60):
        """Whether the program told the event `name` on its channel within
        `seconds` (a loaded machine takes the X events sent late)."""
        frames = self.screen.view_frames
        deadline = time.time() + seconds
        while not any(e["event"] == name for e in frames.client.events):
            if not frames.next_line(deadline):
                return False
        return True

    def pictures_told(self):
        """The number of the last picture the view told (ViewFrame), 0 for none yet."""
        told = [e for e in self.screen.view_frames.client.events if e["event"] == "ViewFrame"]
        return told[-1]["params"][0] if told else 0

    def last_picture_after(self, shown, seconds=60, whole=False):
        """The picture once the view has told a picture after number `shown`
        as its last (nothing more to draw), the whole screen with `whole`;
        fails when none comes."""
        frames = self.screen.view_frames
        deadline = time.time() + seconds
        while True:
            told = [e for e in frames.client.events if e["event"] == "ViewFrame"]
            if told and told[-1]["params"][0] > shown and told[-1]["params"][1]:
                return self.screen.shot() if whole else self.picture()
            if not frames.next_line(deadline):
                fail("the view told no last picture after picture %d within %d seconds" % (shown, seconds))

    def wait_exit(self, seconds):
        seconds = max(seconds, EXIT_SECONDS)
        try:
            status = self.program.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            fail("fennix did not exit within %d seconds of the close" % seconds)
        if status != 0:
            fail("fennix exited with status %d: %s" % (status, self.program.stderr.read().decode(errors="replace")))

    def dialog(self, name, seconds=30):
        deadline = time.time() + seconds
        while time.time() < deadline:
            found = [w for w in self.run("xdotool", "search", "--onlyvisible", "--name", name, check=False).decode().split()
                     if w != self.id]
            if found:
                return self.screen.drawn(found[0], name)
            time.sleep(0.2)
        return None

    def close(self):
        if self.program.poll() is None:
            self.program.kill()
            self.program.wait()
        self.server.terminate()
        self.server.wait()


class Stopped:
    """The program stopped (SIGSTOP) while the block sends its events, and
    let go on (SIGCONT) after it: the X server keeps what was sent, and the
    program is handed it all at once, as a loaded machine hands over the
    moves of a quick user."""

    def __init__(self, program):
        self.program = program

    def state(self):
        try:
            with open("/proc/%d/stat" % self.program.pid) as f:
                return f.read().rsplit(")", 1)[1].split()[0]
        except OSError:
            return None

    def __enter__(self):
        os.kill(self.program.pid, signal.SIGSTOP)
        if not wait_until(lambda: self.state() in ("T", None), 10, 0.01):
            fail("the program did not stop")
        return self

    def __exit__(self, *exc):
        os.kill(self.program.pid, signal.SIGCONT)
        return False


def grab_stays(display, seconds=30):
    """Whether a grab of the pointer is still held after `seconds` of waiting
    for it to go (a loaded machine takes a while to deliver the events)."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        if not pointer_grabbed(display):
            return False
        time.sleep(0.1)
    return pointer_grabbed(display)


def moves_leave_picture_alone(window):
    still = window.settled()
    for step in range(1, 6):
        window.run("xdotool", "mousemove", *window.at(200 + 30 * step, 200 + 10 * step))
        time.sleep(0.05)
    after = window.settled()
    return share_changed(still, after) < 0.005


def close_and_expect_no(window, out, name, complaint):
    """Ctrl+Q, a clean exit, and no object called `name` in the scene written
    at the close."""
    window.key("ctrl+q")
    window.wait_exit(8)
    with open(out, encoding="utf-8", errors="replace") as f:
        text = f.read()
    if name in text:
        fail("%s: %s" % (complaint, text[max(text.find(name) - 40, 0):][:300]))


def case_close_mid_drag(fennix, data, work):
    w = Window(fennix, os.path.join(data, "sample_scene.kvrx"))
    try:
        w.drag_start(320, 240, 80, 20)
        w.key("ctrl+q")
        w.wait_exit(8)
        return "Ctrl+Q during a drag exited 0"
    finally:
        w.close()


def case_close_mid_creation(fennix, data, work):
    out = os.path.join(work, "closed_mid_creation.kvrx")
    if os.path.exists(out):
        os.remove(out)
    w = Window(fennix, os.path.join(data, "sample_scene.kvrx"), "--create", "sphere", "--save-on-close", out)
    try:
        w.click(200, 300)
        if not w.heard("CreateToolStart"):
            fail("the first click did not begin a sphere")
        for step in range(1, 6):
            w.step_to(200 + 12 * step, 300)
        close_and_expect_no(w, out, "SgSphere", "the half-made sphere was written")
        return "Ctrl+Q between the clicks of a creation exited 0 and wrote no sphere"
    finally:
        w.close()


def case_wheel_during_drag(fennix, data, work):
    w = Window(fennix, os.path.join(data, "sample_scene.kvrx"))
    try:
        before = w.settled()
        w.drag_start(320, 240, 60, 0)
        w.run("xdotool", "click", "4")
        w.run("xdotool", "mousemove", *w.at(400, 250))
        w.run("xdotool", "mouseup", "1")
        if grab_stays(w.display):
            fail("the pointer is still grabbed after the release")
        # The drag has drawn (the view turned) before the picture the moves
        # are compared with is read: a drag drawn late would pass for a move.
        settle(w.screen, w.box, changed_from=before)
        if not moves_leave_picture_alone(w):
            fail("moves with no button held still turn the view")
        w.key("ctrl+q")
        w.wait_exit(8)
        return "a wheel notch during a drag: no grab left after the release"
    finally:
        w.close()


def case_capture_lost(fennix, data, work):
    w = Window(fennix, os.path.join(data, "sample_scene.kvrx"))
    try:
        before = w.settled()
        w.drag_start(320, 240, 60, 0)
        # The capture is taken when the program handles the press: the view
        # turning shows it has, so the unmap below breaks a capture it holds
        # (the X server's implicit grab of the press alone does not show it).
        if not wait_until(lambda: share_changed(before, w.picture()) > 0.002):
            fail("the drag before the unmap did not turn the view")
        w.run("xdotool", "windowunmap", "--sync", w.id)
        w.run("xdotool", "mouseup", "1")
        w.run("xdotool", "windowmap", "--sync", w.id)
        if grab_stays(w.display):
            fail("the pointer is still grabbed after the lost capture")
        if not moves_leave_picture_alone(w):
            fail("after the lost capture, moves with no button held still turn the view")
        w.key("ctrl+q")
        w.wait_exit(8)
        return "a lost capture ended the drag"
    finally:
        w.close()


def column_extent(picture):
    found = [(x, y) for y, row in enumerate(picture) for x, p in enumerate(row)
             if p[0] > 150 and p[1] < 90 and p[2] < 90]
    if not found:
        return None
    xs = [x for x, _ in found]
    ys = [y for _, y in found]
    return max(xs) - min(xs) + 1, max(ys) - min(ys) + 1, sum(xs) / len(xs)


def case_first_drag_turns_about_vertical(fennix, data, work):
    w = Window(fennix, os.path.join(data, "tall_red_column_beside_origin.kvrx"))
    try:
        before = column_extent(w.picture())
        if before is None:
            fail("the column is not in the picture")
        if before[1] < 3 * before[0]:
            fail("the column along the scene's up axis is not upright in the picture: %s" % (before,))
        w.drag_start(100, 60, 250, 0, steps=10)
        w.run("xdotool", "mouseup", "1")
        after = column_extent(w.settled())
        if after is None:
            fail("the column left the picture")
        if after[1] < 3 * after[0]:
            fail("a horizontal drag tipped the column over: %s, then %s" % (before, after))
        if abs(after[2] - before[2]) < 2:
            fail("a horizontal drag did not turn the scene: %s, then %s" % (before, after))
        w.key("ctrl+q")
        w.wait_exit(8)
        return "the column stayed upright (%dx%d, then %dx%d) and moved" % (before[0], before[1], after[0], after[1])
    finally:
        w.close()


def case_create_navigation(fennix, data, work):
    out = os.path.join(work, "create_navigation.kvrx")
    if os.path.exists(out):
        os.remove(out)
    w = Window(fennix, os.path.join(data, "sample_scene.kvrx"), "--create", "box", "--save-on-close", out)
    try:
        first = w.settled()
        w.drag_start(320, 240, 60, 0, button="2")
        w.run("xdotool", "mouseup", "2")
        panned = w.settled()
        if share_changed(first, panned) < 0.02:
            fail("a middle drag did not pan the view in creation mode")
        w.run("xdotool", "mousemove", *w.at(320, 240), "click", "5")
        zoomed = w.settled()
        if share_changed(panned, zoomed) < 0.02:
            fail("the wheel did not zoom in creation mode")
        # A creation under way, dropped with Escape. The base is dragged
        # down the window as well as across it: one dragged along a row
        # only has no area and is not drawn, and each step waits for the
        # picture to show the one before.
        w.click(150, 350)
        if not w.heard("CreateToolStart"):
            fail("the click did not begin a box")
        for step in range(1, 6):
            w.step_to(150 + 10 * step, 350 + 4 * step)
        w.key("Escape")
        # Three clicks on one spot (a drag between them would make a box).
        for _ in range(3):
            w.click(450, 380)
        if grab_stays(w.display):
            fail("the pointer is still grabbed after the creations ended")
        close_and_expect_no(w, out, "SgBox", "a box was created")
        return "the view panned and zoomed; Esc and clicks without a drag made no box"
    finally:
        w.close()


def case_sideways_bases(fennix, data, work):
    out = os.path.join(work, "sideways_bases.kvrx")
    if os.path.exists(out):
        os.remove(out)
    w = Window(fennix, os.path.join(data, "sample_scene.kvrx"), "--save-on-close", out)
    try:
        # Create > Primitives > Plane: click, a move along the picture's
        # rows only, click.
        w.screen.choose(w.id, "alt+c", "p", "l")
        w.click(150, 380)
        for step in range(1, 6):
            w.run("xdotool", "mousemove", *w.at(150 + 20 * step, 380))
            time.sleep(0.05)
        w.click(250, 380)
        # Create > Primitives > Box: the same base, then a height drag up.
        w.screen.choose(w.id, "alt+c", "p", "b")
        w.click(300, 400)
        for step in range(1, 6):
            w.run("xdotool", "mousemove", *w.at(300 + 20 * step, 400))
            time.sleep(0.05)
        w.click(400, 400)
        for step in range(1, 6):
            w.run("xdotool", "mousemove", *w.at(400, 400 - 15 * step))
            time.sleep(0.05)
        w.click(400, 325)
        if grab_stays(w.display):
            fail("the pointer is still grabbed after the creations ended")
        w.key("ctrl+q")
        w.wait_exit(8)
        with open(out, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for made in ("SgPlane", "SgBox"):
            if made in text:
                fail("a base dragged along one axis only made %s: %s"
                     % (made, text[max(text.find(made) - 40, 0):][:300]))
        return "bases dragged sideways only made no plane and no box"
    finally:
        w.close()


def colour_share(w, test):
    """The share of the view's height (or width, whichever is more) that
    the pixels passing `test` span; 0 when there are none."""
    found = colour_extent(w, test)
    if found is None:
        return 0.0
    return max((found[1] - found[0]) / w.box[2], (found[3] - found[2]) / w.box[3])


def case_open_other_sizes(fennix, data, work):
    w = Window(fennix, os.path.join(data, "three_yellow_boxes_in_a_row.kvrx"))
    try:
        # The cubes' lit faces are a darker red than is_red takes.
        red = lambda p: p[0] > 120 and p[1] < 70 and p[2] < 70  # noqa: E731
        for name, test in (("tiny_red_cube_0_01.kvrx", red), ("huge_red_cube_10000.kvrx", red),
                           ("three_yellow_boxes_in_a_row.kvrx", is_yellow), ("tiny_red_cube_0_01.kvrx", red)):
            w.settled()
            w.key("ctrl+o")
            chooser = w.dialog("^Open$")
            if chooser is None:
                fail("Ctrl+O showed no Open chooser")
            settle(w.screen, w.screen.geometry(chooser), view=False)
            w.run("xdotool", "key", "ctrl+l")
            w.run("xdotool", "type", "--delay", "20", os.path.join(data, name))
            w.run("xdotool", "key", "Return")
            opened = wait_until(lambda: w.screen.run("xdotool", "getwindowname", w.id).decode().strip() == name, 60)
            if not opened:
                fail("the window never showed %s as its scene" % name)
            # The view says when the new scene's picture is finished; that
            # picture may equal the one before (a tiny cube framed after a
            # huge one), so a change of picture is not waited for.
            settle(w.screen, w.box)
            shown = wait_until(lambda: colour_share(w, test) > 0.3, 30)
            if not shown:
                fail("%s opened after another scene spans %.0f%% of the view (it is not framed)"
                     % (name, 100 * colour_share(w, test)))
        w.key("ctrl+q")
        w.wait_exit(8)
        return "each scene opened with File > Open filled the view, whatever its size and the one before"
    finally:
        w.close()


def case_quick_pan(fennix, data, work):
    w = Window(fennix, os.path.join(data, "sample_scene.kvrx"))
    try:
        start = w.settled()
        burst = ["xdotool", "mousemove", *w.at(320, 240), "mousedown", "2"]
        for step in range(1, 21):
            burst += ["mousemove", *w.at(320 + 5 * step, 240)]
        w.run(*burst, "mouseup", "2")
        # A loaded machine may draw the burst late: the picture that is still
        # right after it can be the one before it.
        wait_until(lambda: share_changed(start, w.picture()) >= 0.02, 30, 0.1)
        moved = w.settled()
        if share_changed(start, moved) < 0.02:
            fail("a quick middle drag did not pan the view")
        w.drag_start(420, 240, -100, 0, button="2", steps=10)
        w.run("xdotool", "mouseup", "2")
        wait_until(lambda: share_changed(start, w.picture()) <= 0.005, 30, 0.1)
        back = w.settled()
        if share_changed(start, back) > 0.005:
            fail("a slow drag back by as much does not bring the view back: the quick drag fell short (%.3f)"
                 % share_changed(start, back))
        w.key("ctrl+q")
        w.wait_exit(8)
        return "a quick pan went as far as the cursor"
    finally:
        w.close()


def red_share(picture):
    cells = [p for row in picture for p in row]
    return sum(1 for p in cells if p[0] > 150 and p[1] < 90 and p[2] < 90) / max(len(cells), 1)


def case_steps_follow_size(fennix, data, work):
    shares = []
    for scene in ("tiny_red_cube_0_01.kvrx", "huge_red_cube_10000.kvrx"):
        w = Window(fennix, os.path.join(data, scene))
        try:
            before = red_share(w.settled())
            w.run("xdotool", "mousemove", *w.at(320, 240), "click", "4")
            after = red_share(w.settled())
            if before == 0.0:
                fail("%s: the cube is not in the window" % scene)
            if not 1.05 * before < after < 0.9:
                fail("%s: a wheel notch should bring the cube nearer and keep it in the window: %.3f, then %.3f"
                     % (scene, before, after))
            shares.append("%.3f -> %.3f" % (before, after))
            w.key("ctrl+q")
            w.wait_exit(8)
        finally:
            w.close()
    return "a notch brought both cubes nearer (%s)" % ", ".join(shares)


def create_sphere(w, x, y, length):
    """Click, drag, click, each sent once the program took what came before
    (the channel tells the sphere begun and made, the picture each step)."""
    w.click(x, y)
    if not w.heard("CreateToolStart"):
        fail("the first click did not begin a sphere")
    for step in range(1, 6):
        w.step_to(x + length * step // 5, y)
    w.click(x + length, y)
    if not w.heard("CreateToolFinish"):
        fail("the second click did not make the sphere")


def case_unsaved_asks(fennix, data, work):
    scene = os.path.join(work, "unsaved_asks.kvrx")
    shutil.copyfile(os.path.join(data, "sample_scene.kvrx"), scene)
    w = Window(fennix, scene, "--create", "sphere")
    try:
        create_sphere(w, 200, 300, 60)
        w.key("ctrl+q")
        question = w.dialog("^fennix$")
        if question is None:
            fail("closing with a new sphere did not ask whether to save")
        w.key("Escape", question)
        # The question goes; a window that closed anyway has ended by then.
        if not wait_until(lambda: question not in w.run("xdotool", "search", "--onlyvisible", "--name", "^fennix$",
                                                        check=False).decode().split()):
            fail("Escape did not take the question away")
        if w.program.poll() is not None:
            fail("cancelling the question closed the window anyway")
        w.key("ctrl+q")
        question = w.dialog("^fennix$")
        if question is None:
            fail("the second close did not ask")
        w.key("Return", question)
        w.wait_exit(10)
        with open(scene, encoding="utf-8", errors="replace") as f:
            text = f.read()
        if "SgSphere" not in text:
            fail("answering Yes did not write the sphere into the scene")
        return "the window asked; Escape kept it open, Return saved the sphere"
    finally:
        w.close()


def colour_extent(w, test):
    image = w.screen.shot()
    x0, y0, width, height = w.box
    return extent([(x, y) for y in range(0, height, 2) for x in range(0, width, 2)
                   if test(image.pixel(x0 + x, y0 + y))])


def escape_mid_drag(w, x, y, dx, dy, what):
    """A left drag from (x, y) by (dx, dy), then Escape with the button still
    down: no grab may stay, and moves after it must leave the picture alone."""
    before = w.picture()
    w.drag_start(x, y, dx, dy, steps=6)
    # Read once the drag has drawn, not while the program may not have
    # taken its moves yet.
    settle(w.screen, w.box, changed_from=before)
    moved = w.picture()
    w.key("Escape")
    if grab_stays(w.display):
        fail("%s: the pointer is still grabbed after Escape, with the button down" % what)
    at_escape = w.settled()
    for step in range(1, 6):
        w.run("xdotool", "mousemove", *w.at(x + dx + 15 * step, y + dy - 6 * step))
        time.sleep(0.05)
    w.run("xdotool", "mouseup", "1")
    after = w.settled()
    if share_changed(at_escape, after) > 0.005:
        fail("%s: moves after Escape still changed the picture (%.3f)" % (what, share_changed(at_escape, after)))
    if w.run("xdotool", "search", "--onlyvisible", "--name", "FullScreen", check=False).split():
        fail("%s: Escape reached the window's own keys while the drag ran" % what)
    return moved, at_escape


def case_escape_ends_drags(fennix, data, work):
    w = Window(fennix, os.path.join(data, "yellow_box_alone.kvrx"))
    try:
        start = w.settled()
        moved, _ = escape_mid_drag(w, 12, w.box[3] - 12, 90, -30, "a view drag")
        if share_changed(start, moved) < 0.02:
            fail("the view drag did not turn the view before Escape")

        box = colour_extent(w, is_yellow)
        if box is None:
            fail("the yellow box is not in the picture")
        cx, cy = int(box[4]), int(box[5])
        unselected = w.picture()
        w.click(cx, cy)
        # Read once the click has drawn (the selection's arrows), not while
        # the program may not have taken it yet.
        settle(w.screen, w.box, changed_from=unselected)
        red = colour_extent(w, lambda p: is_red(p))
        red = [r for r in [red] if r and r[1] > cx + 4]
        if not red:
            fail("a click on the box shows no X arrow")
        ax, ay = int((max(red[0][0], cx + 6) + red[0][1]) / 2), int(round(red[0][5]))
        before = colour_extent(w, is_yellow)
        moved, at_escape = escape_mid_drag(w, ax, ay, 60, 0, "a drag of the X arrow")
        during = colour_extent(w, is_yellow)
        if share_changed(moved, at_escape) < 0.002:
            fail("the arrow drag did not move the box before Escape")
        if during is None or abs(during[4] - before[4]) > 1.5 or abs(during[5] - before[5]) > 1.5:
            fail("Escape did not put the box back: %s, then %s" % (before, during))

        # Nothing selected, then a rubber band around the box, dropped.
        w.key("ctrl+shift+a")
        w.key("alt+s")
        w.key("f")
        w.settled()
        escape_mid_drag(w, int(before[0]) - 30, int(before[2]) - 30, int(before[1] - before[0]) + 60,
                        int(before[3] - before[2]) + 60, "a rubber band")
        if colour_extent(w, is_red) is not None:
            fail("the rubber band dropped with Escape still selected the box")
        w.key("ctrl+q")
        w.wait_exit(8)
        return "Escape ended a view drag, an arrow drag (the box went back) and a rubber band; no grab left"
    finally:
        w.close()


def box_creation_window(fennix, data, work, name):
    """The window with the box creation tool started on the sample scene, and
    the file (NAME in WORK, none yet) it writes the scene to when closed."""
    out = os.path.join(work, name)
    if os.path.exists(out):
        os.remove(out)
    return Window(fennix, os.path.join(data, "sample_scene.kvrx"), "--create", "box", "--save-on-close", out), out


def box_colour_differs(before, now):
    """Whether a pixel shows a box where the picture before it showed the
    scene. The box takes a random colour, which may lie near the grey of the
    ground; the ground itself is drawn the same each time, so a small
    difference is the box."""
    return max(abs(before[i] - now[i]) for i in range(3)) > 8


def box_share(before, now, box):
    """The share of `box` (every second pixel of two whole screens) where
    `now` shows a box that `before` did not, or the other way round: with
    the box's random colour near the ground's grey, a share of pixels that
    changed by much (share_changed) may miss the whole box."""
    x0, y0, width, height = box
    changed = total = 0
    for y in range(0, height, 2):
        for a, b in zip(before.row(x0, y0 + y, width, 2), now.row(x0, y0 + y, width, 2)):
            total += 1
            changed += a != b and box_colour_differs(a, b)
    return changed / max(total, 1)


def written_box_sizes(out):
    """The sizes of the box the scene written at close holds; fails when there is none or it is flat."""
    with open(out, encoding="utf-8", errors="replace") as f:
        text = f.read()
    found = re.search(r"\bBox\s*\{([^}]*)\}", text)
    if not found:
        fail("no box was written: %s" % text[-300:])
    sizes = dict((k, float(v)) for k, v in re.findall(r"(width|height|depth)\s+([-0-9.eE+]+)", found.group(1)))
    if len(sizes) < 3 or min(abs(v) for v in sizes.values()) < 1e-3:
        fail("the written box is flat: %s" % sizes)
    return sizes


def case_create_height_visible(fennix, data, work):
    w, out = box_creation_window(fennix, data, work, "create_height_visible.kvrx")
    try:
        # The base: click, drag the extent, click. Each click is sent once
        # the picture shows what came before it, as a person sees the base
        # reach the pointer before clicking: a loaded machine draws late, and
        # a click sent before the drag was taken ends a base of another size.
        start = w.screen.shot()

        def differs_at(x, y, image):
            """Whether the canvas's point (x, y) shows something other than
            the scene before the box."""
            at = (w.box[0] + x, w.box[1] + y)
            return box_colour_differs(start.pixel(*at), image.pixel(*at))

        # The first click begins the box (the channel tells it); the drag
        # follows once it has, as a person sees the tool take the click.
        w.click(250, 330)
        if not w.heard("CreateToolStart"):
            fail("the first click did not begin a box")
        # Each step of the drag is sent once the one before is drawn, as a
        # person sees the base follow (create-takes-late-moves sends them in
        # batches).
        for step in range(1, 6):
            w.step_to(250 + 24 * step, 330 + 10 * step)
        # Just inside the base's last corner: background until the whole
        # drag is drawn.
        if not wait_until(lambda: differs_at(362, 372, w.screen.shot()), 60, 0.1):
            fail("the base dragged to its last corner was never drawn there")
        base = w.settled()
        w.click(370, 380)
        # Where the box stands in the picture: the rows that differ from the
        # scene before it over the base's columns (whatever its colour, each
        # of its faces is told from the ground by that); None while nothing
        # there does, or a column of it fills the view.
        def rows(image):
            found = [y for y in range(0, w.box[3], 2) for x in range(270, 352, 6) if differs_at(x, y, image)]
            if not found or max(found) - min(found) > w.box[3] * 3 // 4:
                return None
            return (min(found), max(found))

        def shot_where(test, seconds=60):
            """A screen shot whose rows pass `test`, once the refinement passes
            after it are drawn, else the last one taken: a loaded machine
            draws the events sent so far late."""
            last = {}

            def taken():
                last["shot"] = w.screen.shot()
                found = rows(last["shot"])
                return found is not None and test(found)
            if not wait_until(taken, seconds, 0.25):
                return last["shot"]
            settle(w.screen, w.box)
            return w.screen.shot()

        # The height: the mouse goes up the window.
        w.run("xdotool", "mousemove", *w.at(370, 370))
        # The height stage has begun once the base's picture changes (the
        # base rises off the ground): the rows read before would be the
        # base's.
        settle(w.screen, w.box, seconds=60, changed_from=base)
        low_rows = rows(shot_where(lambda found: True))
        for step in range(1, 9):
            w.step_to(370, 370 - 10 * step)
        high_rows = rows(shot_where(lambda found: low_rows is not None and low_rows[0] - found[0] >= 30))
        if low_rows is None or high_rows is None:
            fail("the box under creation is not in the picture (%s, %s)" % (low_rows, high_rows))
        raised = low_rows[0] - high_rows[0]
        if raised < 30 or abs(high_rows[1] - low_rows[1]) > 8:
            fail("80 pixels up in the height stage moved the box's top by %d pixels and its foot by %d: "
                 "the stage is seen edge-on (rows %s, then %s)"
                 % (raised, high_rows[1] - low_rows[1], low_rows, high_rows))
        w.click(370, 290)
        w.key("ctrl+q")
        w.wait_exit(8)
        sizes = written_box_sizes(out)
        return "the height stage raised the box's top by %d pixels; box %s" % (raised, sizes)
    finally:
        w.close()


def pass_window_over(display, x, y, width, height):
    """A window of the test's own mapped over the screen's (x, y) and
    destroyed again: the X server asks the windows under it to paint what
    it uncovered (an expose), as when a menu or another program's window
    goes. Returns once the server has done both."""
    lib = xlib()
    lib.XCreateSimpleWindow.restype = ctypes.c_ulong
    lib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                        ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
    lib.XMapRaised.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    lib.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    with XConnection(display) as connection:
        cover = lib.XCreateSimpleWindow(connection, lib.XDefaultRootWindow(connection), x, y, width, height, 0, 0, 0)
        lib.XMapRaised(connection, cover)
        lib.XSync(connection, 0)
        lib.XDestroyWindow(connection, cover)
        lib.XSync(connection, 0)


def case_create_survives_expose(fennix, data, work):
    w, out = box_creation_window(fennix, data, work, "create_survives_expose.kvrx")
    try:
        w.settled()
        bare = w.screen.shot()
        w.click(200, 300)
        if not w.heard("CreateToolStart"):
            fail("the click did not begin a box")
        for step in range(1, 5):
            w.step_to(200 + 40 * step, 300 + 20 * step)
        w.settled()
        dragged = w.screen.shot()
        base = box_share(bare, dragged, w.box)
        if base < 0.01:
            fail("the base drag drew no box to keep (%.4f of the view changed)" % base)
        # Over a corner away from the pointer: no crossing of the pointer,
        # only the paint of what the window uncovers.
        shown = w.pictures_told()
        pass_window_over(w.display, w.box[0] + 10, w.box[1] + 10, 60, 40)
        after = w.last_picture_after(shown, whole=True)
        lost = box_share(dragged, after, w.box)
        if lost > 0.002:
            fail("after the expose the view told a picture without the base being dragged out as its last "
                 "(%.4f of the view changed; the base alone is %.4f)" % (lost, base))
        w.key("Escape")
        close_and_expect_no(w, out, "SgBox", "a box was created")
        return "the base being dragged out stayed in the picture through an expose (%.4f changed)" % lost
    finally:
        w.close()


def case_create_takes_late_moves(fennix, data, work):
    w, out = box_creation_window(fennix, data, work, "create_takes_late_moves.kvrx")
    try:
        start = w.screen.shot()
        x0, y0 = 250, 330

        def differs(picture, x, y):
            """Whether the canvas's point (x, y) of `picture` (a crop of the
            canvas, every fourth pixel) shows something other than the scene
            before the box."""
            before = start.pixel(w.box[0] + x // 4 * 4, w.box[1] + y // 4 * 4)
            return box_colour_differs(before, picture[y // 4][x // 4])

        def on_diagonal(corner, t):
            return int(round(x0 + t * (corner[0] - x0))), int(round(y0 + t * (corner[1] - y0)))

        def batch(points):
            """The moves to `points`, sent while the program is stopped."""
            with Stopped(w.program):
                for x, y in points:
                    w.run("xdotool", "mousemove", *w.at(x, y))

        def base_reaches(corner, beyond=None):
            """Waits for the base to reach `corner` (a point just inside it,
            on the diagonal from the first click, shows the base) and, with
            `beyond`, to end before it (a point on the diagonal past the
            corner shows the ground again); fails naming what the picture
            shows once the view has settled without it."""
            inside = on_diagonal(corner, 0.93)
            past = on_diagonal(corner, beyond) if beyond else None

            def reached(picture):
                return differs(picture, *inside) and (past is None or not differs(picture, *past))
            picture = w.screen.view_frames.settled(w.screen, w.box, 60, reached)
            if not reached(picture):
                fail("the base did not follow the last move of a batch to %s: at %s it shows %s, at %s %s"
                     % (corner, inside, "the base" if differs(picture, *inside) else "the ground",
                        past, "the base" if past and differs(picture, *past) else "the ground"))
            return picture

        w.click(x0, y0)
        if not w.heard("CreateToolStart"):
            fail("the first click did not begin a box")
        # Batches of distinct lengths and directions: the base grows to the
        # last move of the first, and shrinks back to the last of the second
        # (a base left at a batch's first move is longer than the last).
        grow = (370, 380)
        batch([(x0 + 24 * step, y0 + 10 * step) for step in range(1, 6)])
        base_reaches(grow)
        shrink = (310, 355)
        batch([(370 - 15 * step, 380 - 6 * step) for step in range(1, 4)] + [shrink])
        base_reaches(shrink, beyond=1.4)
        # The base ends at the shrunk corner, then the height: one batch up
        # the window, which raises the box's top above where the base lies.
        w.click(*shrink)
        shown = w.screen.view_frames.settled(w.screen, w.box, 60)
        batch([(shrink[0], shrink[1] - 10)] + [(shrink[0], shrink[1] - 10 - 12 * step) for step in range(1, 7)])
        top = (shrink[0] - 20, shrink[1] - 60)

        def raised(picture):
            return differs(picture, *top) and share_changed(shown, picture) > 0.0
        picture = w.screen.view_frames.settled(w.screen, w.box, 60, raised)
        if not raised(picture):
            fail("the height did not follow the last move of its batch: %s still shows the ground" % (top,))
        w.click(shrink[0], shrink[1] - 82)
        w.key("ctrl+q")
        w.wait_exit(8)
        sizes = written_box_sizes(out)
        return "each batch of moves sized the box to its last move; box %s" % sizes
    finally:
        w.close()


def case_save_on_close_formats(fennix, data, work):
    """The file --save-on-close writes takes the format its extension names,
    as --convert's does: a cube is 12 triangles of binary STL and of Open
    Inventor text, and scene text under .wrl."""
    import struct
    checks = {
        ".stl": lambda d: len(d) == 84 + 50 * 12 and struct.unpack("<I", d[80:84])[0] == 12,
        ".iv": lambda d: d.startswith(b"#Inventor V2.1 ascii") and len(re.findall(rb"\d+, \d+, \d+, -1,", d)) == 12,
        ".wrl": lambda d: d.startswith(b"#VRML V1.0 ascii"),
    }
    for extension, right in checks.items():
        out = os.path.join(work, "box_on_close" + extension)
        if os.path.exists(out):
            os.remove(out)
        w = Window(fennix, os.path.join(data, "yellow_box_alone.kvrx"), "--save-on-close", out)
        try:
            w.key("ctrl+q")
            w.wait_exit(8)
        finally:
            w.close()
        with open(out, "rb") as f:
            written = f.read()
        if not right(written):
            fail("--save-on-close %s wrote the wrong format: %r" % (extension, written[:120]))
    return "--save-on-close wrote binary STL, Open Inventor and scene text by the extension"


CASES = {
    "save-on-close-formats": case_save_on_close_formats,
    "close-mid-drag": case_close_mid_drag,
    "close-mid-creation": case_close_mid_creation,
    "wheel-during-drag": case_wheel_during_drag,
    "capture-lost": case_capture_lost,
    "first-drag-turns-about-vertical": case_first_drag_turns_about_vertical,
    "create-navigation": case_create_navigation,
    "sideways-bases": case_sideways_bases,
    "open-other-sizes": case_open_other_sizes,
    "quick-pan": case_quick_pan,
    "steps-follow-size": case_steps_follow_size,
    "unsaved-asks": case_unsaved_asks,
    "escape-ends-drags": case_escape_ends_drags,
    "create-height-visible": case_create_height_visible,
    "create-takes-late-moves": case_create_takes_late_moves,
    "create-survives-expose": case_create_survives_expose,
}


EXIT_SECONDS = 8


def main():
    global EXIT_SECONDS
    case, fennix, data, work = sys.argv[1:5]
    if len(sys.argv) > 5:
        EXIT_SECONDS = int(sys.argv[5])
    os.makedirs(work, exist_ok=True)
    # Every wait here has a deadline of its own; a run that still goes when
    # the suite's limit is near tells where it waits before it is killed.
    faulthandler.dump_traceback_later(170, exit=False)
    print("PASS: " + CASES[case](fennix, data, work), flush=True)


if __name__ == "__main__":
    main()
