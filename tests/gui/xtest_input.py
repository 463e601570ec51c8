"""The window tests' mouse and keys, sent through XTEST by a connection the
test keeps open, with the words of the command-line tool the tests were
written for (`xdotool mousemove X Y click 1`, `key ctrl+z`, `search --name
RE`, ...).

Each of those words was a program started, which connected, sent a few
events and went: a window test started it dozens of times, and those starts
were a fifth of the test's processor time. Here the same events go through
the same extension (XTEST: the server takes them as the user's own, into
whatever has the focus or lies under the pointer), from the test's process.

`run(display, words)` answers as the tool would (status, output) or None for
words it does not take (an option or command not listed below): the caller
then starts the tool itself, so nothing a test asks for is lost.

Each command waits until the server has taken what it sent (an XSync) before
it returns, as the tool's exit did (closing a connection flushes it and
waits for the server's answer).
"""
import ctypes
import re
import socket
import threading
import time

from fennix_window_test import _WindowAttributes, _query_tree, xlib

# What the tool waits between a key's press and release, and between keys
# and clicks, when not told otherwise (milliseconds).
DEFAULT_DELAY_MS = 12
# A click's press and release, and the repeats of a click.
CLICK_HOLD_MS = 12
REPEAT_DELAY_MS = 100
# `windowfocus --sync` waits this long at most for the focus, asking every 30 ms.
FOCUS_TRIES, FOCUS_EVERY = 500, 0.03

# The tool's short names of the modifier keys.
MODIFIER_NAMES = {"alt": "Alt_L", "ctrl": "Control_L", "control": "Control_L", "meta": "Meta_L",
                  "super": "Super_L", "shift": "Shift_L"}

# The modifier keys' keysyms by the place of their modifier in the state's
# bits (shift, lock, control, then mod1 for alt and meta, mod4 for super).
MODIFIER_ORDER = {0xffe1: 0, 0xffe2: 0, 0xffe5: 1, 0xffe3: 2, 0xffe4: 2, 0xffe7: 3, 0xffe8: 3, 0xffe9: 3, 0xffea: 3,
                  0xffeb: 6, 0xffec: 6}

COMMANDS = ("mousemove", "click", "mousedown", "mouseup", "key", "keydown", "keyup", "type", "search",
            "getwindowname", "getwindowgeometry", "getdisplaygeometry", "windowfocus")

_XA_CARDINAL = 6
_ANY_PROPERTY_TYPE = 0


class _TextProperty(ctypes.Structure):
    _fields_ = [("value", ctypes.c_void_p), ("encoding", ctypes.c_ulong), ("format", ctypes.c_int),
                ("nitems", ctypes.c_ulong)]


_LIB = None


def _lib():
    """libX11 through a handle of this module's own: the signatures given
    here do not change those other modules gave theirs (a handle keeps one
    per function). The error handlers `xlib()` sets hold for the process."""
    global _LIB
    if _LIB is None:
        xlib()
        lib = ctypes.CDLL("libX11.so.6")
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XDefaultRootWindow.restype = ctypes.c_ulong
        lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        lib.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int)]
        lib.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_WindowAttributes)]
        lib.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                              ctypes.c_int, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                              ctypes.POINTER(ctypes.c_ulong)]
        lib.XFree.argtypes = [ctypes.c_void_p]
        tst = ctypes.CDLL("libXtst.so.6")
        tst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                             ctypes.c_ulong]
        tst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        tst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        lib.tst = tst
        lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.XConnectionNumber.argtypes = [ctypes.c_void_p]
        lib.XStringToKeysym.restype = ctypes.c_ulong
        lib.XStringToKeysym.argtypes = [ctypes.c_char_p]
        lib.XKeysymToKeycode.restype = ctypes.c_ubyte
        lib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        lib.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
        lib.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
        lib.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int,
                                            ctypes.POINTER(ctypes.c_int)]
        lib.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                               ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
        lib.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
        lib.XInternAtom.restype = ctypes.c_ulong
        lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        lib.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long,
                                           ctypes.c_long, ctypes.c_int, ctypes.c_ulong,
                                           ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
                                           ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                           ctypes.POINTER(ctypes.c_void_p)]
        lib.XGetWMName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_TextProperty)]
        lib.Xutf8TextPropertyToTextList.argtypes = [ctypes.c_void_p, ctypes.POINTER(_TextProperty),
                                                    ctypes.POINTER(ctypes.POINTER(ctypes.c_char_p)),
                                                    ctypes.POINTER(ctypes.c_int)]
        lib.XFreeStringList.argtypes = [ctypes.POINTER(ctypes.c_char_p)]
        lib.XPending.argtypes = [ctypes.c_void_p]
        lib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        _LIB = lib
    return _LIB


def _alive(connection):
    """Whether the server behind `connection` still holds it open: a test
    may end its server and start another on the same display, and Xlib ends
    the process when it finds its server gone."""
    fd = _lib().XConnectionNumber(connection)
    probe = socket.socket(fileno=socket.dup(fd))
    try:
        probe.setblocking(False)
        return probe.recv(1, socket.MSG_PEEK) != b""
    except BlockingIOError:
        return True
    except OSError:
        return False
    finally:
        probe.close()


_CONNECTIONS = {}
_LOCK = threading.Lock()


def _connection(display):
    lib = _lib()
    held = _CONNECTIONS.get(display)
    if held is not None and not _alive(held):
        # Left open: closing a connection whose server went would end the
        # process in Xlib's handler.
        held = None
    if held is None:
        held = lib.XOpenDisplay(display.encode())
        if not held:
            return None
        _CONNECTIONS[display] = held
    # Notices every client hears (a keymap changed) are of no use here.
    event = (ctypes.c_long * 24)()
    while lib.XPending(held):
        lib.XNextEvent(held, event)
    return held


class _Refused(Exception):
    """Words this module does not take: the tool itself is asked."""


class _Session:
    def __init__(self, connection):
        self.c = connection
        self.lib = _lib()
        self.out = []
        self.status = 0
        # Whether an event went out: words refused after one are not sent again.
        self.sent = False
        # The keymap, read once per command line (a test may change it between).
        self.rows = None

    # -- events ---------------------------------------------------------
    def sync(self):
        self.lib.XSync(self.c, 0)
        self.sent = True

    def motion(self, x, y):
        self.lib.tst.XTestFakeMotionEvent(self.c, -1, x, y, 0)
        self.sync()

    def button(self, button, down):
        self.lib.tst.XTestFakeButtonEvent(self.c, button, 1 if down else 0, 0)
        self.sync()

    def key_event(self, code, down):
        self.lib.tst.XTestFakeKeyEvent(self.c, code, 1 if down else 0, 0)
        self.sync()

    def keymap(self):
        if self.rows is None:
            self.rows = self.read_keymap()
        return self.rows

    def read_keymap(self):
        lib = self.lib
        low, high, per = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
        lib.XDisplayKeycodes(self.c, ctypes.byref(low), ctypes.byref(high))
        count = high.value - low.value + 1
        table = lib.XGetKeyboardMapping(self.c, low.value, count, ctypes.byref(per))
        rows = {low.value + i: [table[i * per.value + j] for j in range(per.value)] for i in range(count)}
        lib.XFree(table)
        return rows

    def key_of(self, keysym):
        """(keycode, needs shift) of `keysym`. A keysym the keymap lacks gets
        a free key of its own, kept there (a key bound only for the moment it
        is typed may be read after it was taken back: the character is lost)."""
        rows = self.keymap()
        # The lowest key bearing it, plain or with shift, as the tool
        # looks (the server's own answer prefers any plain key).
        for code, syms in sorted(rows.items()):
            if keysym in syms[:2]:
                return code, syms.index(keysym) == 1
        free = [k for k, syms in sorted(rows.items()) if not any(syms)]
        if not free:
            raise _Refused()
        syms = (ctypes.c_ulong * 2)(keysym, keysym)
        self.lib.XChangeKeyboardMapping(self.c, free[0], 2, syms, 1)
        self.sync()
        self.rows = None
        return free[0], False

    def keysym(self, name):
        name = MODIFIER_NAMES.get(name.lower(), name)
        found = self.lib.XStringToKeysym(name.encode())
        if found:
            return found
        if len(name) == 1:
            return char_keysym(name)
        raise _Refused()

    def sequence(self, text, press, release, delay_ms):
        """One key sequence (`ctrl+shift+z`): its keys pressed in order;
        released as the tool releases them, the modifiers first (shift,
        then control, then the others), then the rest in order."""
        syms = [self.keysym(part) for part in text.split("+") if part] if text != "+" else [self.keysym("plus")]
        keys = [self.key_of(sym) + (sym,) for sym in syms]
        shift = self.key_of(self.keysym("Shift_L"))[0]
        pause = delay_ms / 2000.0
        if press:
            for code, shifted, _ in keys:
                if shifted:
                    self.key_event(shift, True)
                self.key_event(code, True)
                time.sleep(pause)
        if release:
            modifiers = sorted((k for k in keys if k[2] in MODIFIER_ORDER), key=lambda k: MODIFIER_ORDER[k[2]])
            for code, shifted, _ in modifiers + [k for k in keys if k[2] not in MODIFIER_ORDER]:
                # A key typed with shift: shift goes up first, as with the tool.
                if shifted:
                    self.key_event(shift, False)
                self.key_event(code, False)
                time.sleep(pause)

    # -- windows --------------------------------------------------------
    def atom(self, name):
        return self.lib.XInternAtom(self.c, name.encode(), 0)

    def property(self, window, name, kind=_ANY_PROPERTY_TYPE):
        """The bytes (or 32-bit values as longs) of a window's property; None without it."""
        got_type, size, items, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.c_void_p()
        if self.lib.XGetWindowProperty(self.c, window, self.atom(name), 0, 1 << 16, 0, kind, ctypes.byref(got_type),
                                       ctypes.byref(size), ctypes.byref(items), ctypes.byref(after),
                                       ctypes.byref(data)) != 0:
            return None
        try:
            if not got_type.value or not data.value:
                return None
            if size.value == 32:
                return list((ctypes.c_long * items.value).from_address(data.value))
            return ctypes.string_at(data.value, items.value * size.value // 8)
        finally:
            if data.value:
                self.lib.XFree(data)

    def wm_names(self, window):
        """The window's WM_NAME as text (one or more strings); [""] without one."""
        prop = _TextProperty()
        if not self.lib.XGetWMName(self.c, window, ctypes.byref(prop)) or not prop.nitems:
            if prop.value:
                self.lib.XFree(prop.value)
            return [""]
        texts, count = ctypes.POINTER(ctypes.c_char_p)(), ctypes.c_int()
        names = []
        if self.lib.Xutf8TextPropertyToTextList(self.c, ctypes.byref(prop), ctypes.byref(texts),
                                                ctypes.byref(count)) >= 0 and texts:
            names = [texts[i].decode(errors="replace") for i in range(count.value)]
            self.lib.XFreeStringList(texts)
        self.lib.XFree(prop.value)
        return names

    def attributes(self, window):
        got = _WindowAttributes()
        return got if self.lib.XGetWindowAttributes(self.c, window, ctypes.byref(got)) else None

    def matching(self, pattern, visible, pid):
        found = []

        def matches(window):
            if visible:
                attributes = self.attributes(window)
                if attributes is None or attributes.map_state != 2:
                    return False
            if pid is not None:
                said = self.property(window, "_NET_WM_PID", _XA_CARDINAL)
                if not said or said[0] != pid:
                    return False
            if pattern is not None and not any(pattern.search(n) for n in self.wm_names(window)):
                return False
            return True

        # As the tool walks the tree: a window's children in stacking
        # order, then each child's own.
        def walk(window):
            tree = _query_tree(self.c, window)
            if tree is None:
                return
            for child in tree[2]:
                if matches(child):
                    found.append(child)
            for child in tree[2]:
                walk(child)
        walk(self.lib.XDefaultRootWindow(self.c))
        return found


def char_keysym(c):
    """The keysym of a character: Latin-1 ones are their own, the others
    0x1000000 plus their code; a new line and a tab are keys of their own."""
    if c == "\n":
        return 0xff0d
    if c == "\t":
        return 0xff09
    code = ord(c)
    return code if 0x20 <= code <= 0x7e or 0xa0 <= code <= 0xff else 0x1000000 + code


def _numbers(args, count):
    if len(args) < count:
        raise _Refused()
    try:
        return [int(args.pop(0)) for _ in range(count)]
    except ValueError:
        raise _Refused()


def _options(args, known):
    """The leading `--option VALUE` pairs of `known` (the option names, each
    taking a number), and `--`."""
    values = {}
    while args and args[0].startswith("--"):
        option = args.pop(0)
        if option == "--":
            break
        if option not in known or not args:
            raise _Refused()
        values[option] = int(args.pop(0))
    return values


def _words_until_command(args):
    taken = []
    while args and args[0] not in COMMANDS:
        taken.append(args.pop(0))
    return taken


def _one_command(s, args):
    command = args.pop(0)
    if command == "mousemove":
        x, y = _numbers(args, 2)
        s.motion(x, y)
    elif command in ("click", "mousedown", "mouseup"):
        options = _options(args, ("--repeat", "--delay") if command == "click" else ())
        button, = _numbers(args, 1)
        if command == "mousedown":
            s.button(button, True)
        elif command == "mouseup":
            s.button(button, False)
        else:
            for n in range(options.get("--repeat", 1)):
                if n:
                    time.sleep(options.get("--delay", REPEAT_DELAY_MS) / 1000.0)
                s.button(button, True)
                time.sleep(CLICK_HOLD_MS / 1000.0)
                s.button(button, False)
    elif command in ("key", "keydown", "keyup"):
        delay = _options(args, ("--delay",)).get("--delay", DEFAULT_DELAY_MS)
        sequences = _words_until_command(args)
        if not sequences:
            raise _Refused()
        for text in sequences:
            s.sequence(text, command != "keyup", command != "keydown", delay)
            time.sleep(delay / 2000.0)
    elif command == "type":
        delay = _options(args, ("--delay",)).get("--delay", DEFAULT_DELAY_MS)
        if len(args) != 1:
            raise _Refused()
        text = args.pop(0)
        for c in text:
            code, shifted = s.key_of(char_keysym(c))
            shift = s.key_of(s.keysym("Shift_L"))[0]
            if shifted:
                s.key_event(shift, True)
            s.key_event(code, True)
            time.sleep(delay / 2000.0)
            if shifted:
                s.key_event(shift, False)
            s.key_event(code, False)
            time.sleep(delay / 2000.0)
    elif command == "search":
        visible, name, pid = False, None, None
        while args and args[0].startswith("--"):
            option = args.pop(0)
            if option == "--onlyvisible":
                visible = True
            elif option == "--name":
                name = True
            elif option == "--pid" and args:
                pid = int(args.pop(0))
            else:
                raise _Refused()
        pattern = None
        if name:
            if not args:
                raise _Refused()
            pattern = re.compile(args.pop(0), re.IGNORECASE)
        elif args and args[0] not in COMMANDS:
            raise _Refused()
        if pattern is None and pid is None:
            raise _Refused()
        found = s.matching(pattern, visible, pid)
        s.out.extend("%d\n" % w for w in found)
        if not found:
            s.status = 1
    elif command == "getwindowname":
        window, = _numbers(args, 1)
        name = s.property(window, "_NET_WM_NAME") or s.property(window, "WM_NAME")
        if s.attributes(window) is None:
            s.status = 1
            return
        s.out.append((name or b"").decode(errors="replace") + "\n")
    elif command == "getwindowgeometry":
        shell = bool(args) and args[0] == "--shell"
        if shell:
            args.pop(0)
        window, = _numbers(args, 1)
        attributes = s.attributes(window)
        tree = _query_tree(s.c, window) if attributes is not None else None
        if attributes is None or tree is None or not shell:
            if attributes is None or tree is None:
                s.status = 1
                return
            raise _Refused()
        x, y = attributes.x, attributes.y
        if tree[1] != attributes.root:
            at_x, at_y, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
            s.lib.XTranslateCoordinates(s.c, window, attributes.root, 0, 0, ctypes.byref(at_x), ctypes.byref(at_y),
                                        ctypes.byref(child))
            x, y = at_x.value, at_y.value
        s.out.append("WINDOW=%d\nX=%d\nY=%d\nWIDTH=%d\nHEIGHT=%d\nSCREEN=0\n"
                     % (window, x, y, attributes.width, attributes.height))
    elif command == "getdisplaygeometry":
        root = s.attributes(s.lib.XDefaultRootWindow(s.c))
        if root is None:
            s.status = 1
            return
        s.out.append("%d %d\n" % (root.width, root.height))
    elif command == "windowfocus":
        sync = bool(args) and args[0] == "--sync"
        if sync:
            args.pop(0)
        window, = _numbers(args, 1)
        # RevertToParent, as the tool asks.
        s.lib.XSetInputFocus(s.c, window, 2, 0)
        s.sync()
        if sync:
            focus, revert = ctypes.c_ulong(), ctypes.c_int()
            for _ in range(FOCUS_TRIES):
                s.lib.XGetInputFocus(s.c, ctypes.byref(focus), ctypes.byref(revert))
                if focus.value == window:
                    break
                time.sleep(FOCUS_EVERY)
    else:
        raise _Refused()


def _plan(words):
    """Checks every command of `words` is one taken here before any is sent:
    half a chain sent, then the tool asked for all of it, would send the
    first half twice."""
    args = list(words)
    while args:
        command = args.pop(0)
        if command not in COMMANDS:
            return False
        if command in ("key", "keydown", "keyup", "type") and "--clearmodifiers" in args:
            return False
        if command == "type":
            return True
        while args and args[0] not in COMMANDS:
            word = args.pop(0)
            if word.startswith("--") and word not in ("--onlyvisible", "--name", "--pid", "--repeat", "--delay",
                                                      "--shell", "--sync", "--"):
                return False
    return True


def run(display, words):
    """(status, output bytes) of the tool's `words` sent from here; None
    when they hold something not taken here."""
    if not words or not _plan(words):
        return None
    with _LOCK:
        connection = _connection(display)
        if connection is None:
            return 1, b""
        s = _Session(connection)
        args = list(words)
        try:
            while args and s.status == 0:
                _one_command(s, args)
        except _Refused:
            if not s.sent:
                return None
            return 1, "".join(s.out).encode()
        return s.status, "".join(s.out).encode()
