"""The X server's screen as a test sees it the moment something happens: a
connection of the test's own that hears top-level windows come, go and
change size (SubstructureNotify on the root window), and reads the whole
screen back at once (XGetImage of the root, a few milliseconds) rather than
through an outside dump program (a few hundred).

    with RootWatch(display) as watch:
        press_the_key()
        window, first = watch.first_picture_of("FullScreen")
        settled = watch.settled_picture()

Pictures are lists of rows of (red, green, blue) sampled every 4 pixels, as
`fennix_window_test.crop` makes them, so `share_changed` compares them.

The watch sleeps until the server says something happened: a window mapped,
or a drawing on the screen (the DAMAGE extension, asked on the root, hears
every window's drawing). The screen is read once after each drawing, not
again and again while nothing changes.
"""
import ctypes
import select
import time

from fennix_window_test import ScreenImage, _SharedScreen, _WindowAttributes, fail, xlib

# Event types and masks of the X protocol.
_MAP_NOTIFY = 19
_CONFIGURE_NOTIFY = 22
_SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
_Z_PIXMAP = 2
_ALL_PLANES = 0xFFFFFFFF


class _XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage; the rest (its functions) is never read here.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


class _MapEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("override_redirect", ctypes.c_int)]


class _ConfigureEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("above", ctypes.c_ulong), ("override_redirect", ctypes.c_int)]


class _Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xmap", _MapEvent), ("xconfigure", _ConfigureEvent),
                ("pad", ctypes.c_long * 24)]


def _lib():
    lib = xlib()
    if not getattr(lib, "_root_watch_ready", False):
        lib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        lib.XPending.argtypes = [ctypes.c_void_p]
        lib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_Event)]
        lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.XConnectionNumber.argtypes = [ctypes.c_void_p]
        lib.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
        lib.XGetImage.restype = ctypes.POINTER(_XImage)
        lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        damage = ctypes.CDLL("libXdamage.so.1")
        damage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                                 ctypes.POINTER(ctypes.c_int)]
        damage.XDamageCreate.restype = ctypes.c_ulong
        damage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
        damage.XDamageSubtract.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
        damage.XDamageDestroy.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        lib.damage = damage
        lib._root_watch_ready = True
    return lib


# One notice each time the screen goes from untouched to drawn on; taking
# the drawing away (XDamageSubtract) makes the next drawing notify again.
_DAMAGE_REPORT_NON_EMPTY = 3


class RootWatch:
    def __init__(self, display):
        self.display = display

    def __enter__(self):
        lib = _lib()
        self.connection = lib.XOpenDisplay(self.display.encode())
        if not self.connection:
            fail("cannot open %s to watch the screen" % self.display)
        self.root = lib.XDefaultRootWindow(self.connection)
        attributes = _WindowAttributes()
        lib.XGetWindowAttributes(self.connection, self.root, ctypes.byref(attributes))
        self.size = attributes.width, attributes.height
        lib.XSelectInput(self.connection, self.root, _SUBSTRUCTURE_NOTIFY_MASK)
        event_base, error_base = ctypes.c_int(), ctypes.c_int()
        if not lib.damage.XDamageQueryExtension(self.connection, ctypes.byref(event_base), ctypes.byref(error_base)):
            fail("the X server %s has no DAMAGE extension to hear the screen drawn" % self.display)
        self.damage_notify = event_base.value
        self.damage = lib.damage.XDamageCreate(self.connection, self.root, _DAMAGE_REPORT_NON_EMPTY)
        lib.XSync(self.connection, 0)
        self.drawn = False
        return self

    def __exit__(self, *exc):
        _lib().damage.XDamageDestroy(self.connection, self.damage)
        xlib().XCloseDisplay(self.connection)

    def name(self, window):
        lib = _lib()
        name = ctypes.c_char_p()
        if not lib.XFetchName(self.connection, window, ctypes.byref(name)) or not name.value:
            return ""
        text = name.value.decode(errors="replace")
        return text

    def picture(self):
        """The whole screen now, sampled every 4 pixels; None while the
        server refuses (it does not while a window comes: the root is read)."""
        raw = self.raw_picture()
        if raw is None:
            return None
        return [[(v >> 16 & 255, v >> 8 & 255, v & 255) for v in memoryview(row).cast("I")] for row in raw]

    def raw_picture(self):
        """What picture() reads, as one bytes object a row (the sampled
        pixels' words): equal exactly when the pictures are, and cheap
        enough to read and compare again and again."""
        lib = _lib()
        # Written by the server into shared memory when it can (one request,
        # where the socket carries the 3 MB in pieces: the watch reads
        # without pause while the screen changes).
        shared = ScreenImage.read(self.display) if _SharedScreen.of(self.display) else None
        if shared is not None:
            if not shared._plain:
                fail("the screen's pixels are not 8 bits each of red, green and blue")
            words, per_line = memoryview(shared._words), shared._words_per_line
            return tuple(words[y * per_line:y * per_line + shared.width:4].tobytes()
                         for y in range(0, shared.height, 4))
        image = lib.XGetImage(self.connection, self.root, 0, 0, self.size[0], self.size[1], _ALL_PLANES, _Z_PIXMAP)
        if not image:
            return None
        try:
            got = image.contents
            if got.bits_per_pixel != 32:
                fail("the screen is read as 32-bit pixels, not %d" % got.bits_per_pixel)
            if (got.red_mask, got.green_mask, got.blue_mask) != (0xFF0000, 0xFF00, 0xFF):
                fail("the screen's pixels are not 8 bits each of red, green and blue")
            words = memoryview(ctypes.string_at(got.data, got.bytes_per_line * got.height)).cast("I")
            per_line = got.bytes_per_line // 4
            return tuple(words[y * per_line:y * per_line + got.width:4].tobytes() for y in range(0, got.height, 4))
        finally:
            # XDestroyImage is a macro calling the image's own destroy
            # function; the data and the structure are Xlib's to free.
            lib.XFree(ctypes.cast(image.contents.data, ctypes.c_void_p))
            lib.XFree(ctypes.cast(image, ctypes.c_void_p))

    def _events(self, until):
        """The events the server has sent, after waiting for one until the
        time `until` (none when it passes first). A drawing notice is taken
        away here and remembered in `drawn`."""
        lib = _lib()
        if not lib.XPending(self.connection):
            left = until - time.time()
            if left > 0:
                select.select([lib.XConnectionNumber(self.connection)], [], [], left)
        while lib.XPending(self.connection):
            event = _Event()
            lib.XNextEvent(self.connection, ctypes.byref(event))
            if event.type == self.damage_notify:
                self.drawn = True
                lib.damage.XDamageSubtract(self.connection, self.damage, 0, 0)
                continue
            yield event

    def first_picture_of(self, name, seconds=60):
        """Waits for a top-level window named `name` to be mapped and reads
        the screen the moment the server says so: (window, picture)."""
        deadline = time.time() + seconds
        while time.time() < deadline:
            for event in self._events(deadline):
                if event.type == _MAP_NOTIFY and self.name(event.xmap.window) == name:
                    # What was drawn before the window came is in this picture.
                    self.drawn = False
                    return event.xmap.window, self.picture()
        fail("no window named %s was mapped" % name)

    def pictures_until_settled(self, quiet_seconds=1.5, seconds=60):
        """The screen read again and again, every distinct picture kept,
        until it has stayed the same for `quiet_seconds` (the view's
        refinement passes come a few hundred milliseconds apart). The
        deadline only ends a wait for a screen that never rests."""
        # Read raw and compared raw: only a picture that differs from the
        # one before is made into pixels. Read once at the start, then once
        # after each drawing the server tells of.
        pictures = []
        last = None
        deadline = time.time() + seconds
        quiet_since = time.time()
        self.drawn = True
        while time.time() < deadline:
            if not self.drawn:
                for _ in self._events(min(deadline, quiet_since + quiet_seconds)):
                    pass
            if not self.drawn:
                if time.time() - quiet_since >= quiet_seconds:
                    return pictures
                continue
            self.drawn = False
            raw = self.raw_picture()
            if raw is None:
                # Refused while a window comes or goes: read again.
                self.drawn = True
                time.sleep(0.01)
                continue
            if last is None or raw != last:
                last = raw
                pictures.append([[(v >> 16 & 255, v >> 8 & 255, v & 255) for v in memoryview(row).cast("I")]
                                 for row in raw])
                quiet_since = time.time()
            elif time.time() - quiet_since >= quiet_seconds:
                return pictures
        fail("the screen did not settle within %d seconds" % seconds)
