#!/usr/bin/env python3
"""fennix SCENE on a crowded scene (3,000 spheres, each of a radius of its
own) under a virtual X server of this test's own: four real left drags turn
the view, each one turns the picture, and the program's resident memory
stays flat from the first turn to the last. A press starts a pick, and a
pick that drew every object's faces left the GL library's filled buffers
behind each time: tens of megabytes a turn in a scene of this size.

  fennix_turn_memory_test.py FENNIX [--count N] [--keep-shots DIR]
"""
import argparse
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, os.pardir, os.pardir, "bench"))
from fennix_select_drag_test import settle  # noqa: E402
from fennix_window_test import (  # noqa: E402
    STATUS_BAR_HEIGHT, crop, fail, share_changed, start_fennix, stop)
from spheres_scene import write_spheres  # noqa: E402

DRAGS = 4
# Growth allowed from after the first turn to after the last: what the
# allocator keeps for itself and the driver's caches settle into. The pick
# that kept its buffers grew by about 70 MB a turn at 3,000 spheres.
GROWTH_BOUND = 20 * 1024 * 1024
# The drag's moves: enough of them that the view hears a motion and not
# only a press and a release, far enough that the picture turns plainly.
STEPS = 8
STEP = (18, -6)


def resident_bytes(pid):
    """The process's resident set (VmRSS) as its status file tells it."""
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                value, unit = line.split()[1:3]
                if unit != "kB":
                    fail("VmRSS in %s, not kB" % unit)
                return int(value) * 1024
    fail("no VmRSS in /proc/%d/status" % pid)


def empty_start(screen, box):
    """A place near the view's lower left corner with only the background
    around it (the colour of the corner itself, which the scene sets), with
    room for the drag to its right and above: a press there picks nothing,
    so the drag turns the view rather than moving an object."""
    image = screen.shot()
    x0, y0, width, height = box
    bottom = y0 + height - STATUS_BAR_HEIGHT - 12
    background = image.pixel(x0 + 12, bottom)
    for dy in range(0, height // 3, 8):
        for dx in range(12, width // 3, 8):
            x, y = x0 + dx, bottom - dy
            if all(image.pixel(x + i, y + j) == background for i in range(-4, 5) for j in range(-4, 5)):
                return x, y, background
    fail("the view's lower left third shows no empty background to start a drag on")


def share_not(background, picture):
    """The share of a picture (crop's) that is not the background colour."""
    pixels = [p for row in picture for p in row]
    return sum(1 for p in pixels if tuple(p[:3]) != background) / max(len(pixels), 1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("fennix")
    parser.add_argument("--count", type=int, default=3000)
    parser.add_argument("--keep-shots")
    args = parser.parse_args()
    for tool in ("Xvfb", "xdotool"):
        if shutil.which(tool) is None:
            fail("%s is not installed (scripts/install-deps installs it)" % tool)

    folder = tempfile.mkdtemp(prefix="fennix-turn-memory-")
    try:
        scene = os.path.join(folder, "spheres.wrl")
        write_spheres(scene, args.count, distinct=True)
        server, screen, program = start_fennix(args.fennix, scene)
        try:
            window = screen.drawn_window("spheres.wrl", program)
            box = screen.geometry(window)
            settle(screen, box)
            opened = resident_bytes(program.pid)
            before = crop(screen.shot(), box)
            # The middle of the window lies in the view, where the scene is
            # fitted: the menus and tool bars lie outside it.
            x0, y0, width, height = box
            middle = (x0 + width // 3, y0 + height // 3, width // 3, height // 3)
            _, _, background = empty_start(screen, box)
            if share_not(background, crop(screen.shot(), middle)) < 0.01:
                fail("the view shows none of the %d spheres" % args.count)

            sizes = []
            for drag in range(DRAGS):
                x, y, _ = empty_start(screen, box)
                screen.run("xdotool", "mousemove", str(x), str(y), "mousedown", "1")
                for step in range(1, STEPS + 1):
                    screen.run("xdotool", "mousemove", str(x + STEP[0] * step), str(y + STEP[1] * step))
                screen.run("xdotool", "mouseup", "1")
                settle(screen, box, seconds=120, changed_from=before)
                after = crop(screen.shot(), box)
                turned = share_changed(before, after)
                if turned < 0.002:
                    fail("drag %d did not turn the view (%.2f%% of the picture changed)" % (drag + 1, 100 * turned))
                if program.poll() is not None:
                    fail("the program ended with status %d during drag %d" % (program.returncode, drag + 1))
                sizes.append(resident_bytes(program.pid))
                if args.keep_shots:
                    screen.shot().save_png(os.path.join(args.keep_shots, "turn-%d.png" % (drag + 1)))
                before = after

            growth = sizes[-1] - sizes[0]
            mb = 1024.0 * 1024.0
            figures = "resident %.1f MB opened, %s MB after each drag" % (
                opened / mb, ", ".join("%.1f" % (s / mb) for s in sizes))
            if growth >= GROWTH_BOUND:
                fail("%d spheres: the process grew by %.1f MB from the first turn to the last (bound %.0f MB); %s"
                     % (args.count, growth / mb, GROWTH_BOUND / mb, figures))
            print("PASS: %d spheres turned %d times by real drags, each turning the picture; growth from the "
                  "first turn to the last %.1f MB (bound %.0f MB); %s"
                  % (args.count, DRAGS, growth / mb, GROWTH_BOUND / mb, figures))
        finally:
            stop(program, server)
    finally:
        shutil.rmtree(folder, True)


if __name__ == "__main__":
    sys.exit(main())
