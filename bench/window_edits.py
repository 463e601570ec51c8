#!/usr/bin/env python3
"""What scripted edits and the selection commands cost in the modeller's window.

  window_edits.py FENNIX SCENE [--node NAME] [--field F] [--edits N] [--objects N]

Starts `fennix SCENE --listen` on an X server of the script's own (software
GL, the toolkit on X11) and, over the scripting channel:
- times N `SetFieldVal` calls on one field of the node NAME (alternating two
  values, so each call really changes the field) and prints microseconds per
  call, wall time at the client, with the window drawing between turns;
- with --tree, shows the scene-tree pane first (Ctrl+T);
- before each key, waits until the window has drawn its picture (its
  process idle), so that a key times the command, not a picture of many
  objects still being drawn, and prints how long the drawing took;
- with --keys, presses Ctrl+A (Select All), Delete and Ctrl+Z (Undo) as
  real keys on the window and times each from the key until the channel
  sees its effect (a node selected; the object --watch gone; back again), so the
  figure holds the command, what the window does after it (redraw, tree
  pane) and the channel calls that look;
- prints the process's resident and peak memory at the end.

With --objects N the script first writes a scene of N separate objects (each
an `Object` block of its own transform and sphere, named s0, s1, ...), the
scene a modeller holds after the user made N spheres, and opens that instead
of SCENE (give SCENE as the file to write); with --distinct every sphere has
a radius of its own.
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "gui"))
import fennix_window_test as window  # noqa: E402
from fennix_channel_test import Client  # noqa: E402


def write_objects(path, count, seed=1, side=100.0, distinct=False):
    places = random.Random(seed)
    # Radii from a stream of their own: the places stay those of equal spheres.
    sizes = random.Random(seed + 1)
    with open(path, "w") as out:
        out.write("#VRML V1.0 ascii 102\nSeparator {\nNodeName\t\"ROOT\"\n"
                  "DirectionalLight {\n\tdirection (-1,-2,-1.5)\n}\n")
        for index in range(count):
            x, y, z = (places.uniform(-side / 2, side / 2) for _ in range(3))
            radius = "%.6f" % sizes.uniform(0.15, 0.45) if distinct else "0.3"
            out.write("Object {\nNodeName\t\"o%d\"\nTransform {\n\ttranslation (%.4f,%.4f,%.4f)\n}\n"
                      "Material {\n\tdiffuseColor [(0.8,0.1,0.1,1)]\n}\nSphere {\nNodeName\t\"s%d\"\n\tradius %s\n}\n}\n"
                      % (index, x, y, z, index, radius))
        out.write("}\n")


def memory_mb(pid):
    found = {}
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            key = line.split(":")[0]
            if key in ("VmRSS", "VmHWM"):
                found[key] = int(line.split()[1]) / 1024.0
    return found.get("VmRSS", 0.0), found.get("VmHWM", 0.0)


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def settle(pid, limit=120):
    """Seconds until the window has finished drawing: its process (with the
    rasteriser's threads) spends under a tenth of a core over half a second.
    A key pressed while a picture of many objects is still being drawn waits
    for it, which is the drawing's cost, not the command's."""
    start = time.perf_counter()
    while time.perf_counter() - start < limit:
        before = cpu_seconds(pid)
        time.sleep(0.5)
        if cpu_seconds(pid) - before < 0.05:
            break
    return time.perf_counter() - start


def timed_key(screen, key, done):
    """Seconds from pressing `key` on the focused window until done() holds."""
    start = time.perf_counter()
    screen.run("xdotool", "key", key)
    deadline = start + 120
    while time.perf_counter() < deadline:
        if done():
            return time.perf_counter() - start
    raise RuntimeError("%s did not finish in two minutes" % key)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("fennix")
    parser.add_argument("scene")
    parser.add_argument("--node", default="sun")
    parser.add_argument("--field", default="intensity")
    parser.add_argument("--values", default="0.7,0.8")
    parser.add_argument("--edits", type=int, default=2000)
    parser.add_argument("--objects", type=int)
    parser.add_argument("--distinct", action="store_true", help="with --objects, every sphere a radius of its own")
    parser.add_argument("--keys", action="store_true", help="also time Select All, Delete and Undo")
    parser.add_argument("--tree", action="store_true",
                        help="show the scene-tree pane (Ctrl+T) before the keys, so they pay for keeping it")
    parser.add_argument("--watch", default="box", help="an object that Delete removes and Undo brings back")
    args = parser.parse_args()
    if args.objects:
        write_objects(args.scene, args.objects, distinct=args.distinct)
        args.node, args.field, args.values = "s%d" % (args.objects - 1), "radius", "0.4,0.3"
        args.watch = "o%d" % (args.objects - 1)
    values = args.values.split(",")
    server, display = window.start_xvfb()
    screen = window.Screen(display)
    runtime = tempfile.mkdtemp(prefix="fennix-bench-")
    env = dict(screen.env, LIBGL_ALWAYS_SOFTWARE="1", GDK_BACKEND="x11", NO_AT_BRIDGE="1", XDG_RUNTIME_DIR=runtime)
    start = time.perf_counter()
    program = subprocess.Popen([args.fennix, args.scene, "--listen"], env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
    try:
        path = program.stdout.readline().decode().strip()
        client = Client(path)
        client.wait_event("StartSession")
        window_id = screen.window(os.path.basename(args.scene), program)
        client.call("GetFieldValue", args.node, args.field)
        print("window up and answering after %.2f s" % (time.perf_counter() - start), flush=True)
        for value in values:  # the first edits of a field
            client.call("SetFieldVal", args.node, args.field, value)
        began = time.perf_counter()
        for index in range(args.edits):
            client.call("SetFieldVal", args.node, args.field, values[index % len(values)])
        spent = time.perf_counter() - began
        print("SetFieldVal: %.1f us per call over %d calls (%s.%s)"
              % (spent / args.edits * 1e6, args.edits, args.node, args.field), flush=True)
        if args.keys:
            # The last named node stands for the scene: the selection's first
            # node is there once Select All ran, the node goes with Delete
            # and comes back with Undo.
            def selected():
                return client.call("FindNode", 1, "") != 0

            def present():
                return client.call("FindNode", 0, args.watch) != 0
            screen.run("xdotool", "windowfocus", "--sync", window_id)
            if args.tree:
                screen.run("xdotool", "key", "ctrl+t")
                client.call("FindNode", 0, args.watch)
            print("window settled after %.1f s more" % settle(program.pid), flush=True)
            for name, key, done in (("Select All", "ctrl+a", selected), ("Delete", "Delete", lambda: not present()),
                                    ("Undo", "ctrl+z", present)):
                print("%s: %.3f s" % (name, timed_key(screen, key, done)), flush=True)
                print("  (the picture after it drawn in %.1f s more)" % settle(program.pid), flush=True)
        rss, peak = memory_mb(program.pid)
        print("memory: %.0f MB resident, %.0f MB peak" % (rss, peak))
    finally:
        window.stop(program, server)
    return 0


if __name__ == "__main__":
    sys.exit(main())
