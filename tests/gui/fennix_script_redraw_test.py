#!/usr/bin/env python3
"""fennix SCENE --listen under a virtual X server of this test's own: what a
script changes through the channel shows in the view without anyone asking
for a redraw. Every method that changes the scene is tried in turn (a
field by a node's name and by its handle, a colour, a node put in and taken
out, a field driven by another, the background, a scene added from a file,
a whole scene given as text, an undo), and each time the view is waited on
(through the pictures it tells, ViewFrame) until its picture shows the
change: a view that is not redrawn fails here, it is not waited out. A
request that changes many nodes costs the pictures one redraw costs.

  fennix_script_redraw_test.py FENNIX
"""
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fennix_window_test import (  # noqa: E402
    canvas_box, crop, fail, is_yellow, share_changed, start_fennix, stop)

# A yellow box whose transform and material carry names, and a blue ball
# beside it whose transform can drive the box's.
SCENE = """#VRML V1.0 ascii 102
Separator {
NodeName "ROOT"
Object {
NodeName "box"
Transform {
NodeName "place"
}
Material {
NodeName "paint"
	diffuseColor [(0.9,0.8,0.1,1)]
}
Separator {
Cube {
	width 1.5
	height 1.5
	depth 1.5
}
}
}
Object {
NodeName "ball"
Transform {
NodeName "ball place"
	translation (0,-2.5,0)
}
Material {
	diffuseColor [(0.1,0.2,0.9,1)]
}
Separator {
Sphere {
	radius 0.6
}
}
}
}
"""

# Three more boxes, far apart, for a file added to the scene.
ADDED = """#VRML V1.0 ascii 102
Separator {
""" + "".join("""Object {
Transform {
	translation (%d,2.5,0)
}
Material {
	diffuseColor [(0.9,0.1,0.1,1)]
}
Separator {
Cube {
}
}
}
""" % x for x in (-3, 0, 3)) + "}\n"


def is_green(p):
    return p[1] > 120 and p[0] < 80 and p[2] < 80


def is_red(p):
    return p[0] > 150 and p[1] < 70 and p[2] < 70


def centre_of(picture, test):
    """The mean column and row (in picture cells) of the cells that pass
    `test`; None when none does."""
    found = [(x, y) for y, row in enumerate(picture) for x, p in enumerate(row) if test(p)]
    if not found:
        return None
    return sum(x for x, _ in found) / len(found), sum(y for _, y in found) / len(found)


def share(picture, test):
    cells = [p for row in picture for p in row]
    return sum(1 for p in cells if test(p)) / max(len(cells), 1)


def pictures_of_one_request(frames, method, *params):
    """How many pictures the view shows for one request: those told from
    the request on until the last of its redraw, and any told before a
    round trip after that one."""
    client = frames.client
    start = len(client.events)
    client.call(method, *params)
    while True:
        told = [e for e in client.events[start:] if e["event"] == "ViewFrame"]
        if told and told[-1]["params"][1]:
            client.call("GetStateInt", 0)  # takes in what was told before its reply
            told = [e for e in client.events[start:] if e["event"] == "ViewFrame"]
            if told[-1]["params"][1]:
                return len(told)
        if not frames.next_line(time.time() + 120):
            fail("%s: the view told no last picture" % method)


def main():
    fennix = sys.argv[1]
    folder = tempfile.mkdtemp(prefix="fennix-script-redraw-")
    scene = os.path.join(folder, "two.kvrx")
    added = os.path.join(folder, "added.kvrx")
    with open(scene, "w") as f:
        f.write(SCENE)
    with open(added, "w") as f:
        f.write(ADDED)
    server, screen, program = start_fennix(fennix, scene)
    frames = screen.view_frames
    client = frames.client
    try:
        window = screen.drawn_window("two.kvrx", program)
        canvas = canvas_box(screen.geometry(window))
        opened = frames.settled(screen, canvas, accept=lambda p: share(p, is_yellow) > 0.01)
        start = centre_of(opened, is_yellow)
        if start is None:
            fail("the view does not show the yellow box")
        place = client.call("FindNode", 0, "place")
        ball_place = client.call("FindNode", 0, "ball place")
        if not place or not ball_place:
            fail("FindNode does not find the named transforms")
        made = {}

        def make_sphere():
            made["sphere"] = client.call("CreateNode", "Sphere")
            if client.call("SetVal", made["sphere"], "radius", "3") != 1:
                fail("SetVal refused the new sphere's radius")
            return client.call("InsertNode", 0, made["sphere"], 1, 0)

        def moved(dx, dy):
            def shown(picture):
                at = centre_of(picture, is_yellow)
                return at is not None and (dx == 0 or (at[0] - start[0]) * dx > 4) and \
                    (dy == 0 or (at[1] - start[1]) * dy > 4)
            return shown

        before = {}

        def differs(picture):
            return share_changed(before["picture"], picture) > 0.01

        def as_opened(picture):
            return share_changed(opened, picture) < 0.002

        # Each request, what it answers, and what the picture shows once it is drawn.
        cases = [
            ("SetFieldVal moves the box right", lambda: client.call("SetFieldVal", "place", "translation", "2 0 0"),
             None, moved(1, 0)),
            ("SetVal by handle moves it left", lambda: client.call("SetVal", place, "translation", "-2 0 0"), 1,
             moved(-1, 0)),
            ("SetVal by name moves it up", lambda: client.call("SetVal", "place", "translation", "0 1.5 0"), 1,
             moved(0, -1)),
            ("SetFieldVal makes it green", lambda: client.call("SetFieldVal", "paint", "diffuseColor",
                                                                "[(0.1,0.8,0.1,1)]"), None,
             lambda p: share(p, is_green) > 0.01 and share(p, is_yellow) == 0),
            ("SetVal gives the yellow back and the box its place",
             lambda: (client.call("SetVal", "paint", "diffuseColor", "[(0.9,0.8,0.1,1)]"),
                      client.call("SetVal", "place", "translation", "0 0 0"))[-1], 1, as_opened),
            ("InsertNode puts a large sphere in", make_sphere, 1, differs),
            ("RemoveChild takes it out", lambda: client.call("RemoveChild", 0, made["sphere"]), 1, as_opened),
            ("PlugTo drives the box by the ball's place", lambda: client.call("PlugTo", ball_place, "translation",
                                                                              place, "translation"), None,
             moved(0, 1)),
            ("BGColor turns the background black", lambda: client.call("BGColor", 0), None,
             lambda p: p[0][0][0] < 30 and p[0][0][1] < 30 and p[0][0][2] < 30),
            ("LoadFile adds three red boxes", lambda: client.call("LoadFile", added, False, 0), None,
             lambda p: share(p, is_red) > 0.01),
            ("Undo takes the added boxes away", lambda: client.call("Undo", False), None,
             lambda p: share(p, is_red) == 0),
            ("file replaces the scene", lambda: client.call("file", ADDED), None,
             lambda p: share(p, is_red) > 0.01 and share(p, is_yellow) == 0),
        ]
        # Each case goes on from the scene the one before left, drawn or not:
        # every request not shown is named at the end.
        unshown = []
        for what, request, answer, shows in cases:
            before["picture"] = crop(screen.shot(), canvas)
            got = request()
            if answer is not None and got != answer:
                fail("%s: the request answered %r, not %r" % (what, got, answer))
            picture = frames.settled(screen, canvas, seconds=20, accept=shows)
            if not shows(picture):
                unshown.append(what)
        if unshown:
            fail("the view was not redrawn to show what these requests changed: " + "; ".join(unshown))

        # Many nodes in one request cost the pictures of one redraw: one
        # paint and its refinement passes, not one paint per node.
        frames.client.call("EnableEvent", 3)
        one = pictures_of_one_request(frames, "Redraw")
        for what, method, params in [("a whole scene", "file", (SCENE,)),
                                     ("a field", "SetFieldVal", ("place", "translation", "1 0 0")),
                                     ("a file of many nodes", "LoadFile", (scene, False, 0))]:
            told = pictures_of_one_request(frames, method, *params)
            if told != one:
                fail("%s: %d pictures, where a redraw shows %d" % (what, told, one))
        print("PASS: %d requests that change the scene each showed in the view without a redraw asked for; "
              "one request of many nodes showed %d pictures, as one redraw does" % (len(cases), one))
    finally:
        stop(program, server)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
