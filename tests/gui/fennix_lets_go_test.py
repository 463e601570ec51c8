#!/usr/bin/env python3
"""fennix SCENE --listen under a virtual X server of this test's own, driven
by real X clicks and keys: a tool lets go of what it does not need. The
scene text is read back through the scripting channel.

  fennix_lets_go_test.py CASE FENNIX DATA_DIR WORK_DIR

Cases:
  menu-mid-draw     a polyline, a polygon and an N-gon, each with its first
                    points clicked: the view does not hold the pointer
                    between the clicks, and a click on the menu bar opens
                    the Create menu instead of becoming a point. Escape
                    closes the menu and the curve goes on (its points are
                    the ones clicked in the view, a double click ends
                    it); for the N-gon, Escape closes the menu and Create >
                    Primitives > Sphere drops it (the text is as before).
  escape-idle-tool  a circle tool chosen and nothing drawn: Escape lets go
                    of it (a click on the box then selects the box, its
                    arrows show) and opens no full-screen window; B opens
                    full screen showing the scene, and Escape there closes
                    it.
"""
import os
import re
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fennix_keeps_work_test import (  # noqa: E402
    CIRCLE_BUTTON, POLYGON_BUTTON, POLYLINE_BUTTON, Session, creations_started, run_case, until)
from fennix_window_faults_test import grab_stays  # noqa: E402
from fennix_window_test import fail, settle, shown_windows, wait_until  # noqa: E402
from fennix_select_drag_test import extent, is_red, is_yellow, pixels  # noqa: E402

NGON_BUTTON = 5
# A curve's points lie on the ground plane near the view's centre: the
# clicks of this test are within a few units of it.
NEAR = 20.0


def menu_labels(s):
    """The x centres (screen) of the menu bar's labels, left to right: runs of
    dark text pixels in the bar's middle rows, apart by the gaps between
    labels."""
    g = s.screen.geometry(s.id)
    image = s.screen.shot()
    columns = sorted({x for y in range(g[1] + 6, g[1] + 18) for x in range(g[0], g[0] + g[2])
                      if max(image.pixel(x, y)[:3]) < 110})
    labels, start, last = [], None, None
    for x in columns:
        if start is None:
            start = last = x
        elif x - last > 9:
            labels.append((start + last) // 2)
            start = last = x
        else:
            last = x
    if start is not None:
        labels.append((start + last) // 2)
    return g[1] + 12, labels


def click_create_menu(s, what):
    """A real click on the menu bar's Create label; fails unless a menu opens."""
    y, labels = menu_labels(s)
    if len(labels) < 4:
        fail("the menu bar shows %d labels, not File, Edit, View, Create, ..." % len(labels))
    before = shown_windows(s.display)
    s.screen.run("xdotool", "mousemove", str(labels[3]), str(y), "click", "1")
    menus = wait_until(lambda: shown_windows(s.display) - before, 20)
    if not menus:
        fail("while %s was drawn a click on the menu bar opened no menu" % what)
    return menus


def curve_points(text, name):
    """The points of the object `name`'s curve in scene text."""
    at = text.find('NodeName\t"%s"' % name)
    if at < 0:
        return None
    found = re.search(r"coordinates \[([^\]]*)\]", text[at:])
    return [tuple(float(v) for v in p.strip(" ()").split(",")) for p in found.group(1).split(" , ")]


def case_menu_mid_draw(fennix, data, work):
    scene = os.path.join(work, "mid_draw.kvrx")
    shutil.copyfile(os.path.join(data, "yellow_box_alone.kvrx"), scene)
    s = Session(fennix, scene)
    try:
        before = s.text()
        w, h = s.box[2], s.box[3]
        started = 0
        said = []
        for name, arm, kind in (("SgPolyLine1", ("CreatePolyline", POLYLINE_BUTTON), "a polyline"),
                                ("SgPolygon1", ("CreatePolyline", POLYGON_BUTTON), "a polygon"),
                                (None, ("OnCreateTool", NGON_BUTTON), "an N-gon")):
            text = s.text()
            s.client.call(*arm)
            first, second, third = (w // 5, h * 4 // 5), (w // 3, h * 4 // 5), (w // 3, h * 9 // 10)
            s.click(*first)
            started += 1
            creations_started(s, started)
            if grab_stays(s.display, 10):
                fail("while %s is drawn the view holds the pointer between clicks" % kind)
            s.move((first[0] + second[0]) // 2, second[1])
            s.move(*second)
            s.click(*second)
            # The click is taken once the view has drawn it and holds the
            # pointer no more (a press held by the view while its release
            # waits in the queue would take the menu bar's click too).
            settle(s.screen, s.box, previous=True)
            if grab_stays(s.display, 10):
                fail("after the second click of %s the view holds the pointer" % kind)
            menus = click_create_menu(s, kind)
            if name is None:
                # The menu goes with Escape, and Create > Primitives > Sphere
                # chosen with the keys drops the N-gon under way.
                s.screen.run("xdotool", "key", "Escape")
                until(lambda: not (shown_windows(s.display) & menus), "Escape to close the menu")
                if s.text() != text:
                    fail("a click on the menu bar while %s was drawn changed the scene" % kind)
                s.screen.choose(s.id, "alt+c", "p", "s")
                if s.text() != text:
                    fail("choosing another tool while %s was drawn changed the scene" % kind)
                s.click(*third)
                started += 1
                creations_started(s, started)
                s.key("Escape")
                said.append("%s was dropped by choosing Sphere in the menu" % kind)
                continue
            s.screen.run("xdotool", "key", "Escape")
            until(lambda: not (shown_windows(s.display) & menus), "Escape to close the menu")
            s.move(*third)
            # A double click sets the last point and finishes.
            s.screen.run("xdotool", "click", "--repeat", "2", "--delay", "80", "1")
            drawn = until(lambda: (lambda t: t if 'NodeName\t"%s"' % name in t else None)(s.text()),
                          "%s to be finished by a double click" % kind)
            points = curve_points(drawn, name)
            if points is None or len(points) != 3 or any(abs(c) > NEAR for p in points for c in p):
                fail("%s drawn with three clicks in the view and one on the menu bar has the points %s"
                     % (kind, points))
            said.append("%s kept its three points" % kind)
        s.key("ctrl+z")
        s.key("ctrl+z")
        until(lambda: s.text() == before or None, "two undos to give the first text back")
        return "; ".join(said) + "; the menu bar's click opened its menu each time"
    finally:
        s.close()


def full_screen_windows(s):
    return s.windows("^FullScreen$")


def case_escape_idle_tool(fennix, data, work):
    scene = os.path.join(work, "escape_idle.kvrx")
    shutil.copyfile(os.path.join(data, "yellow_box_alone.kvrx"), scene)
    s = Session(fennix, scene)
    try:
        before = s.text()
        box = extent([(x, y) for x, y, p in pixels(s.screen, s.box) if is_yellow(p)])
        if box is None:
            fail("the window does not show the yellow box")
        s.client.call("OnCreateTool", CIRCLE_BUTTON)
        s.move(20, s.box[3] - 20)
        s.key("Escape")
        # Selecting is back: a click on the box selects it and its arrows show.
        s.click(int(box[4]), int(box[5]))
        arrows = wait_until(lambda: any(is_red(p) for _, _, p in pixels(s.screen, s.box)), 20)
        shown_full = full_screen_windows(s)
        if not arrows or shown_full:
            fail("Escape with the circle tool idle %s" % (
                "opened a full-screen window" if shown_full else "did not give selecting back: a click on the box "
                "selected nothing (events %r)" % [e["event"] for e in s.client.events][-5:]))
        if s.text() != before:
            fail("Escape and a click on the box changed the scene")
        s.move(20, s.box[3] - 20)
        s.key("b")
        full = until(lambda: full_screen_windows(s), "B to open the full-screen window")[0]
        s.screen.drawn(full, "FullScreen")
        g = s.screen.geometry(full)
        yellow = until(lambda: (lambda image: sum(1 for y in range(g[1], g[1] + g[3], 8)
                                                  for x in range(g[0], g[0] + g[2], 8)
                                                  if is_yellow(image.pixel(x, y))) or None)(s.screen.shot()),
                       "the full-screen window to show the yellow box")
        s.key("Escape", window=full)
        until(lambda: not full_screen_windows(s) or None, "Escape to close the full-screen window")
        return ("Escape let go of the idle circle tool without full screen (a click then selected the box); B "
                "showed the scene over the screen (%d yellow samples) and Escape closed it" % yellow)
    finally:
        s.close()


CASES = {
    "menu-mid-draw": case_menu_mid_draw,
    "escape-idle-tool": case_escape_idle_tool,
}


if __name__ == "__main__":
    run_case(CASES)
