#!/usr/bin/env python3
"""fennix SCENE under a virtual X server of this test's own: View > Full
Screen (chosen with real keys) opens a window over the whole screen showing
the scene; every picture it shows from the moment it is mapped is the scene
as it stays (but for the edges the refinement passes smooth), and a redraw
forced by moving the pointer over it changes nothing. Closing it as a window
manager's close button does (a WM_DELETE_WINDOW message) gives the view back
to the main window, whose canvas still draws and turns the scene. Twice, then
Ctrl+Q exits 0.

  fennix_full_screen_test.py FENNIX SCENE [EXIT_SECONDS [b-key [ROUNDS]]]

With b-key: B pressed over the view ROUNDS times (10 by default; the suite
runs two windows of 5 side by side), each time every picture the
screen shows from the moment the full-screen window is mapped until it
settles is the old screen or the settled picture, and B in it brings the
main window back.
"""
import ctypes
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fennix_window_test import crop, fail, settle, share_changed  # noqa: E402
from fennix_window_faults_test import Window, colour_extent, grab_stays  # noqa: E402
from fennix_select_drag_test import is_yellow  # noqa: E402
import fennix_window_faults_test  # noqa: E402
from root_watch import RootWatch  # noqa: E402

SCREEN = (1024, 768)


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]


def ask_to_close(display, window):
    """What a window manager sends when its close button is pressed."""
    xlib = ctypes.CDLL("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = xlib.XOpenDisplay(display.encode())
    if not connection:
        fail("cannot open %s" % display)
    try:
        event = XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = int(window)
        event.xclient.message_type = xlib.XInternAtom(connection, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = xlib.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
        xlib.XSendEvent(connection, int(window), 0, 0, ctypes.byref(event))
        xlib.XFlush(connection)
    finally:
        xlib.XCloseDisplay(connection)


def full_screen_window(w, present, seconds=30):
    deadline = time.time() + seconds
    while time.time() < deadline:
        found = w.run("xdotool", "search", "--onlyvisible", "--name", "^FullScreen$", check=False).decode().split()
        if bool(found) == present:
            return found[0] if found else None
        time.sleep(0.2)
    fail("the full-screen window %s" % ("never showed" if present else "did not go"))


# Share of the sampled pixels the refinement passes change: the edges of the
# shapes. A picture drawn for another size or scene, or stale tiles, differ
# over whole areas.
EDGES_ONLY = 0.02


def pictures_until_settled(w, watch, before, seconds=30, quiet_seconds=1.5):
    """The full-screen window, and the pictures of the screen from the
    moment it is shown until they stop changing for `quiet_seconds` (the
    first pass, then the refinement passes, which start a few hundred
    milliseconds after it), read by `watch` when the server maps the window
    and after each drawing. Those that still show mostly `before` (the
    screen before the window drew) are left out."""
    window, first = watch.first_picture_of("FullScreen", seconds)
    pictures = []
    for picture in [first] + watch.pictures_until_settled(quiet_seconds, seconds):
        if pictures or share_changed(before, picture) > 0.5:
            if not pictures or share_changed(pictures[-1], picture) > 0.0:
                pictures.append(picture)
    if not pictures:
        fail("the full-screen window never drew over the screen")
    return w.screen.drawn(str(window), "FullScreen"), pictures


def b_key_rounds(w, rounds):
    """B over the view, `rounds` times: from the moment the server maps the
    full-screen window (read then, not a dump program's few hundred
    milliseconds later) the screen shows the old picture until the first one
    of the window is swapped in, and that is the one it settles on (no band,
    stripes, repeated or doubled images while it comes); B in it brings the
    main window back."""
    for round in range(1, rounds + 1):
        w.run("xdotool", "mousemove", *w.at(20, 20))
        with RootWatch(w.display) as watch:
            before = watch.picture()
            w.key("b")
            window, first = watch.first_picture_of("FullScreen")
            pictures = [first] + watch.pictures_until_settled()
        settled = pictures[-1]
        kept_old = 0
        while kept_old < len(pictures) and share_changed(pictures[kept_old], before) <= EDGES_ONLY:
            kept_old += 1
        if kept_old == len(pictures):
            fail("round %d: the full-screen window never showed a picture of its own" % round)
        for i in range(kept_old, len(pictures)):
            if share_changed(pictures[i], settled) > EDGES_ONLY:
                fail("round %d: picture %d of %d the screen showed after B is neither the old one nor the one "
                     "the full-screen window settled on (%.1f%% of the screen differs)"
                     % (round, i + 1, len(pictures), 100 * share_changed(pictures[i], settled)))
        full = w.screen.drawn(str(window), "FullScreen")
        image = w.screen.shot()
        if not any(is_yellow(image.pixel(x, y)) for y in range(0, SCREEN[1], 4) for x in range(0, SCREEN[0], 4)):
            fail("round %d: the full-screen window does not show the scene" % round)
        w.run("xdotool", "mousemove", "500", "400")
        w.screen.type_keys(full, "b")
        full_screen_window(w, False)
        if w.program.poll() is not None:
            fail("round %d: leaving full screen ended the program" % round)
        w.settled()
    return rounds


def main():
    fennix, scene = sys.argv[1:3]
    fennix_window_faults_test.EXIT_SECONDS = int(sys.argv[3]) if len(sys.argv) > 3 else 8
    w = Window(fennix, scene)
    try:
        if colour_extent(w, is_yellow) is None:
            fail("the main window does not show the yellow box")
        if len(sys.argv) > 4 and sys.argv[4] == "b-key":
            rounds = b_key_rounds(w, int(sys.argv[5]) if len(sys.argv) > 5 else 10)
            w.key("ctrl+q")
            w.wait_exit(8)
            print("PASS: B over the view showed the scene full screen %d times, each first picture the settled one"
                  % rounds)
            return
        for round in (1, 2):
            w.key("alt+v")
            time.sleep(0.3)
            before = crop(w.screen.shot(), (0, 0) + SCREEN)
            with RootWatch(w.display) as watch:
                w.key("u")
                full, pictures = pictures_until_settled(w, watch, before)
            # The finished picture is the one the view says is its last, not
            # the last one the screen showed in a quiet time: a loaded machine
            # may draw a refinement pass later than that.
            finished = settle(w.screen, (0, 0) + SCREEN, previous=pictures[-1])
            # A redraw the user forces: the pointer moved over the window.
            for step in range(1, 6):
                w.run("xdotool", "mousemove", str(100 * step), str(80 * step))
            redrawn = settle(w.screen, (0, 0) + SCREEN, previous=finished)
            if share_changed(finished, redrawn) > 0.0:
                fail("round %d: the full-screen picture changed when the pointer moved over it (%.1f%% of it)"
                     % (round, 100 * share_changed(finished, redrawn)))
            for i, picture in enumerate(pictures):
                if max(share_changed(picture, redrawn), share_changed(picture, pictures[0])) > EDGES_ONLY:
                    fail("round %d: picture %d of %d the full-screen window showed is not the scene as it stays "
                         "(%.1f%% of it differs from the first, %.1f%% from a redrawn one)"
                         % (round, i + 1, len(pictures), 100 * share_changed(picture, pictures[0]),
                            100 * share_changed(picture, redrawn)))
            x, y, width, height = w.screen.geometry(full)
            # Without a window manager the toolkit sizes the window itself,
            # a pixel over the screen's edge.
            if x > 0 or y > 0 or x + width < SCREEN[0] or y + height < SCREEN[1] or width > SCREEN[0] + 4:
                fail("round %d: the full-screen window is %dx%d at %d,%d, not the screen" % (round, width, height, x, y))
            image = w.screen.shot()
            width, height = SCREEN
            yellow = sum(1 for yy in range(0, height, 4) for xx in range(0, width, 4) if is_yellow(image.pixel(xx, yy)))
            deadline = time.time() + 20
            while yellow == 0 and time.time() < deadline:
                time.sleep(0.3)
                image = w.screen.shot()
                yellow = sum(1 for yy in range(0, height, 4) for xx in range(0, width, 4)
                             if is_yellow(image.pixel(xx, yy)))
            if yellow == 0:
                fail("round %d: the full-screen window does not show the scene" % round)

            ask_to_close(w.display, full)
            full_screen_window(w, False)
            if w.program.poll() is not None:
                fail("round %d: closing the full-screen window ended the program" % round)
            if grab_stays(w.display):
                fail("round %d: a pointer grab stayed after the full-screen window closed" % round)
            before = w.settled()
            if colour_extent(w, is_yellow) is None:
                fail("round %d: the main window lost the scene" % round)
            # The main canvas has the view again: a drag over empty space turns it.
            w.drag_start(12, w.box[3] - 12, 90, -30)
            w.run("xdotool", "mouseup", "1")
            if share_changed(before, w.settled()) < 0.02:
                fail("round %d: after full screen a drag in the main window did not turn the view" % round)
        w.key("ctrl+q")
        w.wait_exit(8)
        print("PASS: View > Full Screen covered the screen with the scene twice; closing it gave the view back")
    finally:
        w.close()


if __name__ == "__main__":
    main()
