#!/usr/bin/env python3
"""fennix SCENE under a virtual X server of this test's own, driven by real X
input events: the window shows the scene, a left drag turns it, the wheel
zooms, the window resizes, and Ctrl+Q closes it with exit status 0. A scene
that is not there ends with status 1 and a message.

  fennix_window_test.py FENNIX SCENE [--keep-shots DIR]
"""
import argparse
import array
import atexit
import ctypes
import os
import select
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xwdimage import XwdImage  # noqa: E402

BACKGROUND = (128, 191, 191)


def use_settings_of_its_own():
    """Points every program the test starts at a settings folder of the
    test's own ($XDG_CONFIG_HOME): window tests run side by side, and one
    must never start with the pane sizes or options another one saved, nor
    change the settings of the person who runs the suite."""
    folder = tempfile.mkdtemp(prefix="fennix-test-settings-")
    atexit.register(shutil.rmtree, folder, True)
    os.environ["XDG_CONFIG_HOME"] = folder


# Every window test imports this module before it starts a program.
use_settings_of_its_own()


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


class ChosenDisplay:
    """Stands for the X server when the tests run on a display the developer
    chose (FENNIX_TEST_DISPLAY): it is neither started nor stopped here."""

    def poll(self):
        return None

    def terminate(self):
        pass

    def kill(self):
        pass

    def wait(self, timeout=None):
        return 0


def start_xvfb():
    """An X server of the test's own: (server, display). With
    FENNIX_TEST_DISPLAY set (":0", or a server started to be watched), the
    test runs there instead; run such tests one at a time (ctest -j1)."""
    chosen = os.environ.get("FENNIX_TEST_DISPLAY")
    if chosen:
        return ChosenDisplay(), chosen
    # The server takes the first free display itself and names it on a pipe:
    # tests that start servers at the same moment (two suites on one machine)
    # can never pick one number and end up sharing a server. -noreset: by
    # default the server resets when its last client leaves and refuses
    # whoever connects meanwhile; the tests poll with short-lived clients
    # while the program starts, so on a busy machine the program's own
    # connection could land in that gap.
    named, told = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(told), "-noreset", "-screen", "0", "1024x768x24",
                               "-nolisten", "tcp", "+extension", "GLX"], pass_fds=(told,), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    os.close(told)
    number = b""
    deadline = time.time() + 30
    try:
        while not number.endswith(b"\n") and time.time() < deadline:
            if not select.select([named], [], [], 0.5)[0]:
                if server.poll() is not None:
                    break
                continue
            chunk = os.read(named, 16)
            if not chunk:
                break
            number += chunk
    finally:
        os.close(named)
    if number.strip().isdigit():
        display = ":%d" % int(number)
        # A server of an earlier window of this test may have had the number.
        _SharedScreen.forget(display)
        return server, display
    server.kill()
    server.wait()
    fail("Xvfb did not start (it named no display)")


def window_test_arguments(case_choices=None):
    """FENNIX SCENE [--keep-shots DIR] (after a CASE when `case_choices` are
    given); fails when an X tool the window tests drive is not installed
    (the screen they read themselves, through Xlib)."""
    parser = argparse.ArgumentParser()
    if case_choices is not None:
        parser.add_argument("case", choices=sorted(case_choices))
    parser.add_argument("fennix")
    parser.add_argument("scene")
    parser.add_argument("--keep-shots")
    args = parser.parse_args()
    for tool in ("Xvfb", "xdotool"):
        if shutil.which(tool) is None:
            fail("%s is not installed (scripts/install-deps installs it)" % tool)
    return args


def copy_scene(path, prefix):
    """A copy of the scene in a new temporary folder, so that the program may
    write beside it: (folder, copied scene)."""
    folder = tempfile.mkdtemp(prefix=prefix)
    scene = os.path.join(folder, os.path.basename(path))
    shutil.copyfile(path, scene)
    return folder, scene


def start_fennix(fennix, scene, listen=True):
    """An X server of the test's own and `fennix SCENE` on it (software GL,
    the toolkit on X11): (server, screen, program). Stop them with stop().
    With `listen` the program opens its scripting channel, and the screen's
    `view_frames` hear the pictures its view shows (see ViewFrames), so that
    settle() waits for the view's own word rather than for a still picture."""
    server, display = start_xvfb()
    screen = Screen(display)
    env = dict(screen.env, LIBGL_ALWAYS_SOFTWARE="1", GDK_BACKEND="x11", NO_AT_BRIDGE="1")
    return server, screen, open_fennix(screen, [fennix, scene], env, listen)


def open_fennix(screen, command, env, listen=True):
    """The program of `command` (fennix and its words) on `screen`; with
    `listen` it opens its scripting channel (in a private runtime folder) and
    screen.view_frames hear the pictures its view shows."""
    if listen:
        runtime = tempfile.mkdtemp(prefix="fennix-frames-")
        atexit.register(shutil.rmtree, runtime, True)
        env = dict(env, XDG_RUNTIME_DIR=runtime)
        command = list(command) + ["--listen"]
    program = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if listen:
        screen.view_frames = ViewFrames.of(program)
    return drain(program)


class Drained:
    """A program's pipe read to its end by a thread of its own. Unread, a
    pipe fills (64 KiB) and the program's next write waits for a reader: its
    window stops drawing, and a test waiting for a picture waits for nothing.
    read() gives what came so far (all of it once the program ended), the
    last MiB at most."""

    KEPT = 1 << 20

    def __init__(self, pipe):
        self._said = bytearray()
        self._lock = threading.Lock()
        self._thread = threading.Thread(target=self._pump, args=(pipe,), daemon=True)
        self._thread.start()

    def _pump(self, pipe):
        for chunk in iter(lambda: pipe.read1(65536), b""):
            with self._lock:
                self._said += chunk
                del self._said[:-self.KEPT]

    def read(self):
        self._thread.join(timeout=5)
        with self._lock:
            return bytes(self._said)


def drain(program, streams=("stdout", "stderr")):
    """From now on the program's `streams` (those that are pipes) are read by
    threads (Drained); `program.stdout.read()` and the like give what came.
    Called once a test read what it reads line by line (the channel's
    socket)."""
    for name in streams:
        pipe = getattr(program, name)
        if pipe is not None and not isinstance(pipe, Drained):
            setattr(program, name, Drained(pipe))
    return program


class ViewFrames:
    """The pictures the view in use shows, as its program tells them on the
    scripting channel (ViewFrame, once EnableEvent(3) asked): each says how
    many pictures the view has shown and whether it is the last one before
    something changes (its refinement passes done, no redraw asked for
    since). A wait for the view to settle is a wait for that word, never a
    guess at a time."""

    def __init__(self, client):
        self.client = client
        client.wait_event("StartSession")

    @staticmethod
    def of(program):
        """The frames of a program started with --listen: its first line on
        standard output is the channel's socket."""
        from fennix_channel_test import Client  # the channel's test client
        path = program.stdout.readline().decode().strip()
        drain(program)
        if not path:
            fail("fennix --listen gave no socket: %s" % program.stderr.read().decode(errors="replace"))
        return ViewFrames(Client(path))

    def next_line(self, deadline):
        """Takes in the next event the channel sends; False once the
        deadline passed without one."""
        client = self.client
        if b"\n" not in client.buffer:
            left = deadline - time.time()
            if left <= 0 or not select.select([client.sock], [], [], left)[0]:
                return False
        message = client.line()
        if "event" not in message:
            fail("a reply nobody asked for: %r" % message)
        client.events.append(message)
        return True

    def settled(self, screen, box, seconds=60, accept=None, whole=False):
        """The picture in `box` once the view in use has shown the last
        picture of what it was asked to draw, and `accept(picture)` holds:
        EnableEvent(3) follows the view in use now and first tells the
        picture it shows now (not the last one while a redraw is asked for),
        and the pictures after it are heard until one is the last. A picture
        `accept` refuses (events sent and not yet drawn) is waited for through
        the ones that follow. The deadline only ends a wait for a view that
        does not draw; the picture then is returned as it is. With `whole`,
        the picture is the whole screen, every pixel, not a sample of the
        box."""
        deadline = time.time() + seconds
        client = self.client
        start = len(client.events)
        client.call("EnableEvent", 3)
        final = False
        while True:
            told = [e for e in client.events[start:] if e["event"] == "ViewFrame"]
            if told:
                final = bool(told[-1]["params"][1])
                start = len(client.events)
            if final:
                picture = screen.shot() if whole else crop(screen.shot(), box)
                if accept is None or accept(picture):
                    return picture
            if not self.next_line(deadline):
                return screen.shot() if whole else crop(screen.shot(), box)


def stop(program, server):
    """Ends the program if it still runs, then the X server."""
    if program.poll() is None:
        program.kill()
        program.wait()
    server.terminate()
    server.wait()


class Screen:
    def __init__(self, display):
        self.env = dict(os.environ, DISPLAY=display)

    def run(self, *args, check=True, timeout=20):
        # The event tool's words are sent from this process (xtest_input):
        # the same XTEST events, without a program started for each.
        if args and args[0] == "xdotool":
            import xtest_input
            answer = xtest_input.run(self.env["DISPLAY"], args[1:])
            if answer is not None:
                if check and answer[0] != 0:
                    fail("%s: it did not succeed" % " ".join(args))
                return answer[1]
        result = subprocess.run(list(args), env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                timeout=timeout)
        if check and result.returncode != 0:
            fail("%s: %s" % (" ".join(args), result.stderr.decode(errors="replace").strip()))
        return result.stdout

    def window(self, name, program=None):
        """The first window named `name`; fails at once, with what it wrote,
        when `program` (the process that should show it) ends first."""
        # A sanitizer build on a loaded machine can take long to show its first window.
        deadline = time.time() + 90
        while time.time() < deadline:
            found = self.run("xdotool", "search", "--name", name, check=False).split()
            if found:
                return found[0].decode()
            if program is not None and program.poll() is not None:
                said = program.stderr.read().decode(errors="replace").strip() if program.stderr else ""
                fail("the program ended with status %d before a window named %s appeared: %s%s"
                     % (program.returncode, name, said, self.server_gone()))
            time.sleep(0.2)
        fail("no window named %s appeared%s" % (name, " (the program still runs)" if program is not None else ""))

    def window_shot(self, window):
        """A picture of one window as it drew itself (a dialog is drawn into
        its own, which a picture of the whole screen may show black), read
        as `xwd -id` reads it; None while the server refuses it (the window
        comes or goes)."""
        return ScreenImage.read(self.env["DISPLAY"], int(window))

    def drawn_window(self, name, program=None):
        """The first window named `name` once it has drawn itself (`drawn`)."""
        return self.drawn(self.window(name, program), name)

    def drawn(self, window, name=None):
        """`window` once the server shows it where it stays and it has drawn
        itself. A window carries its name before it is mapped and laid out,
        and a click aimed from its geometry before then lands where no widget
        is yet: on a loaded machine that gap lasts long enough to lose the
        click."""
        last = [None, 0]

        def drawn():
            if int(window) not in shown_windows(self.env["DISPLAY"]):
                return False
            box = self.geometry(window)
            held, last[0] = box == last[0], box
            picture = self.window_shot(window) if held else None
            if picture is None:
                return False
            # Unlaid, a window is one flat colour; drawn, its labels and
            # frames give it many tones.
            pixels = crop(picture, (0, 0, picture.width, picture.height))
            last[1] = len({(p[0] // 16, p[1] // 16, p[2] // 16) for row in pixels for p in row})
            return last[1] >= 8
        if not wait_until(drawn, seconds=90, every=0.2):
            fail("the window %s was not shown drawn and in place (last at %r, %d tones)"
                 % (name or window, last[0], last[1]))
        return window

    def server_gone(self):
        """Says so when the display's server no longer answers: a program
        that could not open the display then says nothing about itself."""
        try:
            answer = subprocess.run(["xdotool", "getdisplaygeometry"], env=self.env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL, timeout=30)
        except subprocess.TimeoutExpired:
            return " (the X server %s does not answer)" % self.env["DISPLAY"]
        return "" if answer.returncode == 0 else " (the X server %s is gone)" % self.env["DISPLAY"]

    def type_keys(self, window, *names):
        """Gives `window` the keyboard, then types `names` as a person would
        (XTEST, into the focused window). An event sent to the window itself
        is synthetic, and the toolkit may drop one that comes while the
        window is still being mapped; a typed key reaches it."""
        wait_for_focus(self, window)
        self.run("xdotool", "key", *names, check=False)

    def choose(self, window, opener, *path):
        """Opens a menu of `window` with `opener` (Alt and the menu's letter)
        and follows `path`, one letter per submenu and the entry's letter
        last, each typed once the menu it is meant for is shown. Returns once
        every menu it opened is gone again (the entry was chosen). Menus are
        followed by their windows, not by probing the grab they hold: a probe
        of ours could take the grab the opening menu asks for."""
        display = self.env["DISPLAY"]
        before = shown_windows(display)
        self.type_keys(window, opener)
        menus = wait_until(lambda: shown_windows(display) - before, seconds=60)
        if not menus:
            fail("%s opened no menu" % opener)
        for depth, name in enumerate(path):
            shown = shown_windows(display)
            self.run("xdotool", "key", name, check=False)
            if depth + 1 < len(path):
                submenu = wait_until(lambda: shown_windows(display) - shown, seconds=60)
                if not submenu:
                    fail("%s %s opened no submenu" % (opener, " ".join(path[:depth + 1])))
                menus |= submenu
        if not wait_until(lambda: not (shown_windows(display) & menus), seconds=60):
            fail("the menu opened by %s %s stayed open" % (opener, " ".join(path)))

    def geometry(self, window):
        values = {}
        for line in self.run("xdotool", "getwindowgeometry", "--shell", window).decode().splitlines():
            key, _, value = line.partition("=")
            values[key] = int(value)
        return values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]

    def shot(self):
        """The whole screen now, read by a connection of the test's own
        (XGetImage of the root: a few milliseconds, where a dump program
        took a few hundred and the reading of its file as long again)."""
        # The server may refuse for a moment while a window comes or goes
        # (a tool tip, a full-screen frame): read it again.
        for _ in range(20):
            image = ScreenImage.read(self.env["DISPLAY"])
            if image is not None:
                return image
            time.sleep(0.3)
        fail("the screen of %s could not be read" % self.env["DISPLAY"])


# The window opens with its canvas at this size, below the menu bar and the
# toolbars.
CANVAS_WIDTH, CANVAS_HEIGHT = 640, 480


# The modeller's status bar below the canvas (the test server's theme).
STATUS_BAR_HEIGHT = 22


def canvas_box(window_box):
    """The canvas part of a newly opened window: the CANVAS_HEIGHT rows above
    the status bar at its bottom."""
    x, y, width, height = window_box
    top = max(0, height - CANVAS_HEIGHT - STATUS_BAR_HEIGHT)
    return x, y + top, width, min(CANVAS_HEIGHT, height - top)


def expect_clean_exit(program, timeout=20):
    """The program, its window closed, must end within `timeout` seconds with status 0."""
    try:
        status = program.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        fail("fennix did not exit after its window was closed")
    if status != 0:
        fail("fennix exited with status %d: %s" % (status, program.stderr.read().decode(errors="replace")))


def close_with_ctrl_q(screen, window, program, timeout=20):
    """Ctrl+Q typed into the window: the program must end with status 0."""
    screen.type_keys(window, "ctrl+q")
    expect_clean_exit(program, timeout)


def other_windows(screen, name, window):
    """The windows whose name matches `name`, other than `window` (a question
    the window asks has the window's title)."""
    return [w for w in screen.run("xdotool", "search", "--name", name, check=False).decode().split() if w != window]


class _ScreenXImage(ctypes.Structure):
    # The leading fields of Xlib's XImage; the rest (its functions) is never read here.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


class ScreenImage:
    """A picture of the whole screen as the server holds it, read the way
    `xwd -root` reads it (XGetImage of the root window, all planes), with
    the dump's reading interface: pixel(x, y), width, height, save_png."""

    def __init__(self, width, height, words, words_per_line, masks):
        self.width, self.height = width, height
        self._words, self._words_per_line = words, words_per_line
        self._channels = tuple((mask, (mask & -mask).bit_length() - 1) for mask in masks)
        # The server's usual order (8 bits each of red, green and blue): rows
        # are cut from the words without a call per pixel.
        self._plain = masks == (0xFF0000, 0xFF00, 0xFF)

    @staticmethod
    def read(display, window=None):
        """The screen of `display` now (or what `window` holds); None while
        the server refuses."""
        shared = _SharedScreen.of(display)
        if shared is not None:
            return shared.read(window)
        lib = xlib()
        with XConnection(display) as connection:
            root = lib.XDefaultRootWindow(connection)
            window = root if window is None else window
            screen, attributes = _WindowAttributes(), _WindowAttributes()
            if not lib.XGetWindowAttributes(connection, root, ctypes.byref(screen)) or \
                    not lib.XGetWindowAttributes(connection, window, ctypes.byref(attributes)):
                return None
            if attributes.map_state != 2:
                return None
            # As the dump program does: the part of the window on the screen
            # (a full-screen frame reaches a pixel past its edge).
            x, y, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
            if not lib.XTranslateCoordinates(connection, window, root, 0, 0, ctypes.byref(x), ctypes.byref(y),
                                             ctypes.byref(child)):
                return None
            left, top = max(0, -x.value), max(0, -y.value)
            width = min(attributes.width, screen.width - x.value) - left
            height = min(attributes.height, screen.height - y.value) - top
            if width <= 0 or height <= 0:
                return None
            image = lib.XGetImage(connection, window, left, top, width, height, 0xFFFFFFFF, 2)
            if not image:
                return None
            try:
                return ScreenImage._of(image.contents)
            finally:
                # XDestroyImage is a macro calling the image's own destroy
                # function; the data and the structure are Xlib's to free.
                lib.XFree(ctypes.c_void_p(image.contents.data))
                lib.XFree(ctypes.cast(image, ctypes.c_void_p))

    @staticmethod
    def _of(got):
        """The picture an XImage holds (its pixels copied)."""
        if got.bits_per_pixel != 32 or got.bytes_per_line % 4:
            fail("the screen is read as %d-bit pixels, not 32" % got.bits_per_pixel)
        words = array.array("I", ctypes.string_at(got.data, got.bytes_per_line * got.height))
        return ScreenImage(got.width, got.height, words, got.bytes_per_line // 4,
                           (got.red_mask, got.green_mask, got.blue_mask))

    def pixel(self, x, y):
        """(red, green, blue) at x from the left and y from the top; off the
        screen reads as black."""
        if not (0 <= x < self.width and 0 <= y < self.height):
            return 0, 0, 0
        value = self._words[y * self._words_per_line + x]
        (red, red_shift), (green, green_shift), (blue, blue_shift) = self._channels
        return (value & red) >> red_shift, (value & green) >> green_shift, (value & blue) >> blue_shift

    def row(self, x0, y, width, step):
        """pixel(x0 + k * step, y) for k while k * step < width."""
        if not self._plain or not (0 <= x0 and x0 + width <= self.width and 0 <= y < self.height):
            return [self.pixel(x0 + x, y) for x in range(0, width, step)]
        start = y * self._words_per_line + x0
        return [(v >> 16 & 255, v >> 8 & 255, v & 255) for v in self._words[start:start + width:step]]

    save_png = XwdImage.save_png


class _ShmSegmentInfo(ctypes.Structure):
    _fields_ = [("shmseg", ctypes.c_ulong), ("shmid", ctypes.c_int), ("shmaddr", ctypes.c_void_p),
                ("readOnly", ctypes.c_int)]


# Screen reads written by the X server into shared memory (MIT-SHM): a plain
# XGetImage streams the 3 MB of a screen through the socket in pieces, which
# cost the test and the server some 80 ms of CPU a read on a loaded machine
# (a test reads the screen hundreds of times); into shared memory it is one
# request and one copy. One connection a display keeps the segment attached
# (the server maps it once); the segment is marked for removal at once, so
# it goes when the test does. Without the extension the socket carries them.
class _SharedScreen:
    _by_display = {}
    _xext = None

    @classmethod
    def of(cls, display):
        """The shared-memory reader of `display`; None when the server or
        the system has no shared memory for it."""
        if display not in cls._by_display:
            cls._by_display[display] = cls._open(display)
        return cls._by_display[display]

    @classmethod
    def forget(cls, display):
        """A new server has `display`: the reader of the one before it is
        left (closing a connection to a server that went ends the test)."""
        cls._by_display.pop(display, None)

    @classmethod
    def _open(cls, display):
        lib = xlib()
        if cls._xext is None:
            try:
                xext = ctypes.CDLL("libXext.so.6")
            except OSError:
                cls._xext = False
                return None
            xext.XShmQueryExtension.argtypes = [ctypes.c_void_p]
            xext.XShmCreateImage.restype = ctypes.POINTER(_ScreenXImage)
            xext.XShmCreateImage.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                             ctypes.c_void_p, ctypes.POINTER(_ShmSegmentInfo), ctypes.c_uint,
                                             ctypes.c_uint]
            xext.XShmAttach.argtypes = [ctypes.c_void_p, ctypes.POINTER(_ShmSegmentInfo)]
            xext.XShmGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_ScreenXImage),
                                          ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
            lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
            cls._xext = xext
        if not cls._xext:
            return None
        connection = lib.XOpenDisplay(display.encode())
        if not connection:
            return None
        reader = cls(connection)
        if not reader._attach():
            lib.XCloseDisplay(connection)
            return None
        return reader

    def __init__(self, connection):
        self.connection = connection
        self.root = xlib().XDefaultRootWindow(connection)
        self.info = _ShmSegmentInfo()

    def _attach(self):
        if not self._xext.XShmQueryExtension(self.connection):
            return False
        screen = _WindowAttributes()
        if not xlib().XGetWindowAttributes(self.connection, self.root, ctypes.byref(screen)):
            return False
        self.size = screen.width * screen.height * 4
        libc = ctypes.CDLL(None, use_errno=True)
        libc.shmget.argtypes = [ctypes.c_int, ctypes.c_size_t, ctypes.c_int]
        libc.shmat.restype = ctypes.c_void_p
        libc.shmat.argtypes = [ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
        libc.shmctl.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_void_p]
        ipc_private, ipc_creat, ipc_rmid = 0, 0o1000, 0
        shmid = libc.shmget(ipc_private, self.size, ipc_creat | 0o600)
        if shmid < 0:
            return False
        address = libc.shmat(shmid, None, 0)
        if address in (None, ctypes.c_void_p(-1).value):
            libc.shmctl(shmid, ipc_rmid, None)
            return False
        self.info = _ShmSegmentInfo(0, shmid, address, 0)
        attached = self._xext.XShmAttach(self.connection, ctypes.byref(self.info))
        xlib().XSync(self.connection, 0)
        # Attached by both (or refused): removed once neither holds it.
        libc.shmctl(shmid, ipc_rmid, None)
        return bool(attached)

    def read(self, window=None):
        """As ScreenImage.read: the screen now, or the part of `window` on
        it; None while the server refuses."""
        lib, connection = xlib(), self.connection
        window = self.root if window is None else window
        screen, attributes = _WindowAttributes(), _WindowAttributes()
        if not lib.XGetWindowAttributes(connection, self.root, ctypes.byref(screen)) or \
                not lib.XGetWindowAttributes(connection, window, ctypes.byref(attributes)):
            return None
        if attributes.map_state != 2:
            return None
        x, y, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        if not lib.XTranslateCoordinates(connection, window, self.root, 0, 0, ctypes.byref(x), ctypes.byref(y),
                                         ctypes.byref(child)):
            return None
        left, top = max(0, -x.value), max(0, -y.value)
        width = min(attributes.width, screen.width - x.value) - left
        height = min(attributes.height, screen.height - y.value) - top
        if width <= 0 or height <= 0:
            return None
        image = self._xext.XShmCreateImage(connection, attributes.visual, attributes.depth, 2, None,
                                           ctypes.byref(self.info), width, height)
        if not image:
            return None
        try:
            got = image.contents
            if got.bytes_per_line * got.height > self.size:
                return None
            got.data = self.info.shmaddr
            if not self._xext.XShmGetImage(connection, window, image, left, top, 0xFFFFFFFF):
                return None
            return ScreenImage._of(got)
        finally:
            # The structure alone: its data is the kept segment.
            lib.XFree(ctypes.cast(image, ctypes.c_void_p))


def crop(image, box):
    x0, y0, width, height = box
    if hasattr(image, "row"):
        return [image.row(x0, y0 + y, width, 4) for y in range(0, height, 4)]
    return [[image.pixel(x0 + x, y0 + y) for x in range(0, width, 4)] for y in range(0, height, 4)]


def same_in(a, b, box):
    """Whether two whole screens hold every pixel of `box` alike. A step of
    a drag may move a small or faint shape: a few hundred pixels change, by
    little, and a sample of every fourth pixel (crop) may hold none of them."""
    x0, y0, width, height = box
    return all(a.row(x0, y0 + y, width, 1) == b.row(x0, y0 + y, width, 1) for y in range(height))


def share_changed(a, b):
    changed = total = 0
    for row_a, row_b in zip(a, b):
        if row_a == row_b:
            # Most rows of two pictures of one view are alike: counted whole.
            total += len(row_a)
            continue
        for pa, pb in zip(row_a, row_b):
            total += 1
            if pa != pb and max(abs(pa[0] - pb[0]), abs(pa[1] - pb[1]), abs(pa[2] - pb[2])) > 40:
                changed += 1
    return changed / max(total, 1)


def red_share(pixels):
    red = total = 0
    for row in pixels:
        for p in row:
            total += 1
            if p[0] > 150 and p[1] < 90 and p[2] < 90:
                red += 1
    return red / max(total, 1)


def wait_until(test, seconds=30, every=0.1):
    """The first true value test() answers within `seconds`, asked every
    `every` seconds; None when it never does. The deadline only ends a wait
    for something that does not come: a loaded machine may take long."""
    deadline = time.time() + seconds
    while True:
        found = test()
        if found or time.time() > deadline:
            return found or None
        time.sleep(every)


class _WindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("c_class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


_XLIB = None


_X_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_IGNORE_X_ERRORS = _X_ERROR_HANDLER(lambda display, event: 0)
_X_IO_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p)


def _server_went(display):
    print("FAIL: the X server went away while the test read it", flush=True)
    return 0


_SAY_THE_SERVER_WENT = _X_IO_ERROR_HANDLER(_server_went)


def xlib():
    """libX11 with the signatures the tests call (there is no window manager
    to ask: the tests ask the X server itself)."""
    global _XLIB
    if _XLIB is None:
        lib = ctypes.CDLL("libX11.so.6")
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XDefaultRootWindow.restype = ctypes.c_ulong
        lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        lib.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int)]
        lib.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                   ctypes.POINTER(ctypes.c_uint)]
        lib.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_WindowAttributes)]
        lib.XGrabPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_uint, ctypes.c_int,
                                     ctypes.c_int, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
        lib.XUngrabPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        lib.XFree.argtypes = [ctypes.c_void_p]
        lib.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                              ctypes.c_int, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                              ctypes.POINTER(ctypes.c_ulong)]
        lib.XGetImage.restype = ctypes.POINTER(_ScreenXImage)
        lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        # A window listed by XQueryTree may be gone by the time it is asked
        # about; Xlib's own handler would end the test for that. The call
        # then returns 0, which the callers read as "not shown".
        lib.XSetErrorHandler.restype = ctypes.c_void_p
        lib.XSetErrorHandler.argtypes = [_X_ERROR_HANDLER]
        lib.XSetErrorHandler(_IGNORE_X_ERRORS)
        # The screen reader's connection stays open: when its server goes,
        # Xlib ends the test, which says why first.
        lib.XSetIOErrorHandler.restype = ctypes.c_void_p
        lib.XSetIOErrorHandler.argtypes = [_X_IO_ERROR_HANDLER]
        lib.XSetIOErrorHandler(_SAY_THE_SERVER_WENT)
        _XLIB = lib
    return _XLIB


class XConnection:
    """A connection of the test's own to `display`, closed on leaving."""
    def __init__(self, display):
        self.display = display

    def __enter__(self):
        self.handle = xlib().XOpenDisplay(self.display.encode())
        if not self.handle:
            fail("cannot open %s to ask the X server" % self.display)
        return self.handle

    def __exit__(self, *exc):
        xlib().XCloseDisplay(self.handle)


def _query_tree(connection, window):
    """(root, parent, children) of `window`; None when the server refuses."""
    lib = xlib()
    root, parent = ctypes.c_ulong(), ctypes.c_ulong()
    children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
    if not lib.XQueryTree(connection, window, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(children),
                          ctypes.byref(count)):
        return None
    listed = [children[i] for i in range(count.value)]
    if children:
        lib.XFree(children)
    return root.value, parent.value, listed


def has_focus(screen, window):
    """Whether the X input focus is on `window` or on a window inside it."""
    with XConnection(screen.env["DISPLAY"]) as connection:
        focus, revert = ctypes.c_ulong(), ctypes.c_int()
        xlib().XGetInputFocus(connection, ctypes.byref(focus), ctypes.byref(revert))
        at = focus.value
        while at > 1:  # 0: none, 1: PointerRoot
            if at == int(window):
                return True
            tree = _query_tree(connection, at)
            if tree is None or tree[1] == tree[0]:
                return False
            at = tree[1]
        return False


def shown_windows(display):
    """The top-level windows the server shows now (menus and their submenus
    among them: they are windows of their own, without a name)."""
    with XConnection(display) as connection:
        tree = _query_tree(connection, xlib().XDefaultRootWindow(connection))
        shown = set()
        for child in tree[2] if tree else []:
            attributes = _WindowAttributes()
            if xlib().XGetWindowAttributes(connection, child, ctypes.byref(attributes)) and attributes.map_state == 2:
                shown.add(child)
        return shown


def pointer_grabbed(display):
    """Whether some client holds the X pointer: a grab of our own is refused
    then (AlreadyGrabbed)."""
    lib = xlib()
    with XConnection(display) as connection:
        status = lib.XGrabPointer(connection, lib.XDefaultRootWindow(connection), 0, 0, 1, 1, 0, 0, 0)
        if status == 0:
            lib.XUngrabPointer(connection, 0)
        return status == 1


def wait_for_focus(screen, window, seconds=30):
    """Gives `window` the keyboard and waits until the X server says it has it."""
    screen.run("xdotool", "windowfocus", "--sync", window, check=False)
    if not wait_until(lambda: has_focus(screen, window), seconds):
        fail("the window %s did not take the keyboard" % window)


def give_keys_to(display, text):
    """Gives every character of `text` a key of its own in the server's
    keymap, kept there. For a character the keymap lacks, xdotool binds a
    spare key for the moment it types it and takes it back after: a program
    reads the keymap only when it takes the key from its queue, and on a
    loaded machine that comes after the key was taken back, so the character
    is lost (an "\u00fc" typed went missing from a name). A key kept in the
    keymap reads the same whenever it is taken."""
    lib = xlib()
    lib.XStringToKeysym.restype = ctypes.c_ulong
    lib.XStringToKeysym.argtypes = [ctypes.c_char_p]
    lib.XKeysymToKeycode.restype = ctypes.c_ubyte
    lib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    lib.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
    lib.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
    lib.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int, ctypes.POINTER(ctypes.c_int)]
    lib.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                           ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
    lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    # Latin-1 characters are their own keysyms; the others are 0x1000000 + code.
    wanted = sorted({ord(c) if ord(c) < 0x100 else 0x1000000 + ord(c) for c in text if ord(c) > 0x7e})
    with XConnection(display) as connection:
        missing = [k for k in wanted if not lib.XKeysymToKeycode(connection, k)]
        if not missing:
            return
        low, high = ctypes.c_int(), ctypes.c_int()
        lib.XDisplayKeycodes(connection, ctypes.byref(low), ctypes.byref(high))
        per = ctypes.c_int()
        count = high.value - low.value + 1
        table = lib.XGetKeyboardMapping(connection, low.value, count, ctypes.byref(per))
        free = [low.value + i for i in range(count)
                if not any(table[i * per.value + j] for j in range(per.value))]
        lib.XFree(table)
        # From the top: the low free keys stay for xdotool's moments.
        free.reverse()
        if len(free) < len(missing):
            fail("the X server's keymap has no free key for %d characters" % len(missing))
        for keycode, keysym in zip(free, missing):
            syms = (ctypes.c_ulong * 2)(keysym, keysym)
            lib.XChangeKeyboardMapping(connection, keycode, 2, syms, 1)
        lib.XSync(connection, 0)


def selected_text(display, seconds=10):
    """The text selected now (the PRIMARY selection, which a text box owns
    while it shows a selection); None when no one answers."""
    lib = xlib()
    lib.XInternAtom.restype = ctypes.c_ulong
    lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    lib.XCreateSimpleWindow.restype = ctypes.c_ulong
    lib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + \
        [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
    lib.XConvertSelection.argtypes = [ctypes.c_void_p] + [ctypes.c_ulong] * 5
    lib.XFlush.argtypes = [ctypes.c_void_p]
    lib.XCheckTypedWindowEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_void_p]
    lib.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long,
                                       ctypes.c_long, ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                       ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                       ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
    selection_notify = 31
    with XConnection(display) as connection:
        window = lib.XCreateSimpleWindow(connection, lib.XDefaultRootWindow(connection), 0, 0, 1, 1, 0, 0, 0)
        primary = lib.XInternAtom(connection, b"PRIMARY", 0)
        utf8 = lib.XInternAtom(connection, b"UTF8_STRING", 0)
        into = lib.XInternAtom(connection, b"FENNIX_TEST_SELECTION", 0)
        lib.XConvertSelection(connection, primary, utf8, into, window, 0)
        lib.XFlush(connection)
        event = (ctypes.c_ulong * 24)()
        if not wait_until(lambda: lib.XCheckTypedWindowEvent(connection, window, selection_notify, event),
                          seconds, 0.05):
            return None
        # XSelectionEvent: type, serial, send_event, display, requestor,
        # selection, target, property, time (one long each).
        if event[7] == 0:
            return None
        kind, size, items, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.c_void_p()
        if lib.XGetWindowProperty(connection, window, into, 0, 1 << 20, 1, 0, ctypes.byref(kind),
                                  ctypes.byref(size), ctypes.byref(items), ctypes.byref(after),
                                  ctypes.byref(data)) != 0 or not data:
            return None
        text = ctypes.string_at(data, items.value).decode("utf-8", errors="replace")
        lib.XFree(data)
        return text


def shows_scene(pixels):
    """Whether a view shows its scene: before its first frame the canvas is
    one flat colour; drawn, the scene's shapes stand apart from the
    background, whatever colours the scene has."""
    first = pixels[0][0]
    return any(max(abs(p[i] - first[i]) for i in range(3)) > 24 for row in pixels for p in row)


def is_yellow(p):
    """Whether a pixel is the yellow of the test scenes' lit yellow boxes."""
    return p[0] > 120 and p[1] > 100 and p[2] < 80 and abs(p[0] - p[1]) < 60


def shows_red(pixels):
    """Whether the sample scene's red box shows: for a picture of the whole
    window, whose menu bar and toolbars stand apart before the view draws."""
    return red_share(pixels) > 0


def settle(screen, box, previous=None, seconds=10, changed_from=None, shown=shows_scene, view=True):
    """The window's picture once it shows the scene (`shown`; taken as shown
    with a `previous` picture) and stops changing (the refinement passes run
    for a few hundred milliseconds after each redraw). With `changed_from`,
    a picture still equal to it is not taken as settled: a slow program (the
    sanitizer build on a loaded machine) may not have drawn the events sent
    yet. The deadline only ends a wait for a view that does not draw.
    A screen whose program tells its frames (screen.view_frames) is waited on
    through them; otherwise, and for a box that is no view (`view` false: a
    dialog, which the toolkit draws and whose modal loop holds the channel),
    the picture is read until two readings agree."""
    frames = getattr(screen, "view_frames", None)
    if frames is not None and view:
        def accept(picture):
            if previous is None and not shown(picture):
                return False
            return changed_from is None or share_changed(changed_from, picture) > 0.0
        return frames.settled(screen, box, max(seconds, 60), accept)
    deadline = time.time() + seconds
    last = crop(screen.shot(), box)
    while time.time() < deadline:
        time.sleep(0.5)
        now = crop(screen.shot(), box)
        drawn = previous is not None or shown(now)
        if changed_from is not None and share_changed(changed_from, now) == 0.0:
            drawn = False
        if drawn and share_changed(last, now) == 0.0:
            return now
        last = now
    return last


def main():
    args = window_test_arguments()

    server, display = start_xvfb()
    screen = Screen(display)
    env = dict(screen.env, LIBGL_ALWAYS_SOFTWARE="1")

    # A scene that is not there opens no window and says why.
    missing = subprocess.run([args.fennix, args.scene + ".missing"], env=env, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, timeout=60)
    if missing.returncode != 1 or b"missing" not in missing.stderr:
        server.terminate()
        fail("a missing scene should end with status 1 and a message, not %d: %s"
             % (missing.returncode, missing.stderr.decode(errors="replace")))

    program = open_fennix(screen, [args.fennix, args.scene], env)
    try:
        window = screen.drawn_window(os.path.basename(args.scene), program)
        box = screen.geometry(window)
        # The canvas is 640x480; the menu bar and the toolbars lie above it.
        if box[2] != 640 or box[3] < 480:
            fail("the window is %dx%d, not 640 wide with a 640x480 canvas" % (box[2], box[3]))
        first = settle(screen, box, shown=shows_red)
        if red_share(first) < 0.01:
            fail("the window does not show the scene's red box")
        if args.keep_shots:
            screen.shot().save_png(os.path.join(args.keep_shots, "1-opened.png"))

        # A left drag across the window turns the scene.
        x, y = box[0] + 320, box[1] + 240
        screen.run("xdotool", "mousemove", str(x), str(y), "mousedown", "1")
        for step in range(1, 9):
            screen.run("xdotool", "mousemove", str(x + 15 * step), str(y + 5 * step))
            time.sleep(0.05)
        screen.run("xdotool", "mouseup", "1")
        turned = settle(screen, box, first, seconds=30, changed_from=first)
        if share_changed(first, turned) < 0.02:
            fail("a left drag did not change the picture")
        if red_share(turned) < 0.01:
            fail("the turned scene is gone from the window")
        if args.keep_shots:
            screen.shot().save_png(os.path.join(args.keep_shots, "2-turned.png"))

        # Three wheel notches towards the scene zoom in.
        screen.run("xdotool", "mousemove", str(x), str(y), "click", "4", "click", "4", "click", "4")
        zoomed = settle(screen, box, turned, seconds=30, changed_from=turned)
        if share_changed(turned, zoomed) < 0.02:
            fail("the wheel did not change the picture")
        if red_share(zoomed) <= red_share(turned):
            fail("zooming in should make the boxes cover more of the window")

        # The window resizes and is drawn at its new size.
        # (Smaller than it opens, yet wide enough for its menu bar, which
        # sets the least width the window takes.)
        screen.run("xdotool", "windowsize", window, "480", "300")
        box = wait_until(lambda: (lambda b: b if b[2:] == (480, 300) else None)(screen.geometry(window)))
        box = box or screen.geometry(window)
        if box[2] != 480 or box[3] != 300:
            fail("the window did not take the new size: %dx%d" % (box[2], box[3]))
        resized = settle(screen, box, zoomed)
        corner = resized[-1][-1]
        if max(abs(corner[i] - BACKGROUND[i]) for i in range(3)) > 12 and red_share(resized) == 0:
            fail("the resized window is not drawn")
        if args.keep_shots:
            screen.shot().save_png(os.path.join(args.keep_shots, "3-resized.png"))

        # Ctrl+Q closes the window and ends the program.
        close_with_ctrl_q(screen, window, program)
        print("PASS: the window showed the scene, turned, zoomed, resized and closed with status 0")
    finally:
        stop(program, server)


if __name__ == "__main__":
    main()
