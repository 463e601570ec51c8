#!/usr/bin/env python3
"""The window tests' events sent from their own process (xtest_input) are
the events the command-line tool sends for the same words, and its answers
to questions about windows are the tool's, word for word.

On a virtual X server of its own the test makes windows of distinct sizes,
names and places, and for each case of a table runs the words once through
the tool and once through xtest_input, recording what a window hears
(key and button presses and releases with their codes and modifier state,
pointer motion with its place) or what is answered (status and output).
Both must be equal.

  xtest_input_test.py
"""
import ctypes
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fennix_window_test import fail, start_xvfb, xlib  # noqa: E402
import xtest_input  # noqa: E402

_KEY_PRESS, _KEY_RELEASE, _BUTTON_PRESS, _BUTTON_RELEASE, _MOTION = 2, 3, 4, 5, 6
_MASKS = (1 << 0) | (1 << 1) | (1 << 2) | (1 << 3) | (1 << 6)  # keys, buttons, pointer motion

# Windows: (name, x, y, width, height), each a size of its own.
WINDOWS = (("probe one", 40, 30, 300, 200), ("Probe Two", 380, 60, 173, 91), ("third", 600, 400, 9, 400))

# Words sent to the first window (it has the focus and the pointer is over it).
EVENT_CASES = (
    ("mousemove", "100", "80"),
    ("mousemove", "100", "80", "click", "1"),
    ("click", "3"),
    ("click", "--repeat", "2", "--delay", "30", "1"),
    ("mousedown", "2", "mousemove", "120", "90", "mouseup", "2"),
    ("click", "4", "click", "4", "click", "5"),
    ("key", "ctrl+z"),
    ("key", "Return"),
    ("key", "alt+v"),
    ("key", "shift+Tab"),
    ("key", "End", "BackSpace", "BackSpace"),
    ("key", "F2"),
    ("key", "ctrl+shift+a"),
    ("key", "a", "Z", "7"),
    ("keydown", "ctrl", "click", "1", "keyup", "ctrl"),
    ("type", "--delay", "5", "aZ1.-/ x"),
    ("type", "--", "1.5"),
    ("type", "A~_(Q)"),
)


def query_cases(windows, pid):
    first, second, third = (str(w) for w in windows)
    return (
        ("search", "--name", "^probe one$"),
        ("search", "--name", "probe"),
        ("search", "--onlyvisible", "--name", "PROBE"),
        ("search", "--name", "^nothing$"),
        ("search", "--onlyvisible", "--pid", str(pid)),
        ("search", "--pid", str(pid + 1)),
        ("getwindowname", first),
        ("getwindowname", second),
        ("getwindowgeometry", "--shell", first),
        ("getwindowgeometry", "--shell", third),
        ("getdisplaygeometry",),
    )


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("pad", ctypes.c_long * 24)]


class _KeyOrButton(ctypes.Structure):
    # XKeyEvent and XButtonEvent share their layout; XMotionEvent too up to `state`.
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("root", ctypes.c_ulong),
                ("subwindow", ctypes.c_ulong), ("time", ctypes.c_ulong), ("x", ctypes.c_int), ("y", ctypes.c_int),
                ("x_root", ctypes.c_int), ("y_root", ctypes.c_int), ("state", ctypes.c_uint),
                ("detail", ctypes.c_uint)]


def lib():
    x = ctypes.CDLL("libX11.so.6")
    xlib()  # its error handlers
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XCreateSimpleWindow.restype = ctypes.c_ulong
    x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + \
        [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
    x.XStoreName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_char_p]
    x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    x.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XPending.argtypes = [ctypes.c_void_p]
    x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
    x.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                  ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
    return x


def heard(x, connection):
    """What the windows heard since the last call: (kind, window index,
    code or button, modifier state, x, y)."""
    x.XSync(connection, 0)
    events = []
    while x.XPending(connection):
        event = XEvent()
        x.XNextEvent(connection, ctypes.byref(event))
        if event.type in (_KEY_PRESS, _KEY_RELEASE, _BUTTON_PRESS, _BUTTON_RELEASE, _MOTION):
            e = ctypes.cast(ctypes.byref(event), ctypes.POINTER(_KeyOrButton)).contents
            detail = 0 if event.type == _MOTION else e.detail
            events.append((event.type, e.window, detail, e.state, e.x_root, e.y_root))
    return events


def tool(display, words):
    result = subprocess.run(["xdotool"] + list(words), env=dict(os.environ, DISPLAY=display),
                            capture_output=True, timeout=60)
    return result.returncode, result.stdout


def main():
    server, display = start_xvfb()
    try:
        x = lib()
        connection = x.XOpenDisplay(display.encode())
        if not connection:
            fail("cannot open %s" % display)
        root = x.XDefaultRootWindow(connection)
        pid = os.getpid()
        net_wm_pid = x.XInternAtom(connection, b"_NET_WM_PID", 0)
        windows = []
        for name, left, top, width, height in WINDOWS:
            window = x.XCreateSimpleWindow(connection, root, left, top, width, height, 0, 0, 0xffffff)
            x.XStoreName(connection, window, name.encode())
            value = ctypes.c_long(pid)
            x.XChangeProperty(connection, window, net_wm_pid, 6, 32, 0, ctypes.byref(value), 1)
            x.XSelectInput(connection, window, _MASKS)
            x.XMapWindow(connection, window)
            windows.append(window)
        x.XSync(connection, 0)
        x.XSetInputFocus(connection, windows[0], 2, 0)
        x.XSync(connection, 0)
        checked = 0
        for words in EVENT_CASES:
            got = {}
            # xtest_input's events have reached the server when it returns;
            # the tool's when as many have come (its connection is not ours
            # to wait on), and then none more after a round trip.
            for who, send in (("here", lambda w: xtest_input.run(display, w)), ("tool", lambda w: tool(display, w))):
                xtest_input.run(display, ("mousemove", "60", "50"))
                heard(x, connection)
                answer = send(words)
                if answer is None or answer[0] != 0:
                    fail("%s: %s did not take the words (%r)" % (" ".join(words), who, answer))
                got[who] = heard(x, connection)
                deadline = time.time() + 30
                while who == "tool" and len(got[who]) < len(got["here"]) and time.time() < deadline:
                    time.sleep(0.01)
                    got[who] += heard(x, connection)
                got[who] += heard(x, connection)
            if got["tool"] != got["here"]:
                fail("%s: the tool sent %r, xtest_input %r" % (" ".join(words), got["tool"], got["here"]))
            if not got["here"]:
                fail("%s: no event reached the window" % " ".join(words))
            checked += 1
        for words in query_cases(windows, pid):
            by_tool, here = tool(display, words), xtest_input.run(display, words)
            if here is None or (here[0] == 0) != (by_tool[0] == 0) or here[1] != by_tool[1]:
                fail("%s: the tool answered %r, xtest_input %r" % (" ".join(words), by_tool, here))
            checked += 1
        print("PASS: %d cases: the events and answers of xtest_input are the tool's" % checked)
    finally:
        server.terminate()
        server.wait()


if __name__ == "__main__":
    main()
