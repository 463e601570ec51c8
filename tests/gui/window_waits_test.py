#!/usr/bin/env python3
"""The window tests' wait for a drawn view, on pictures made up here (no X
server, a clock of the test's own): the wait ends once the view shows its
scene and holds still, whatever the scene's colours; a view before its first
frame, a view still as it was before the events sent, or a window whose
canvas the caller needs red, is never taken for a settled one. Where the
program tells the pictures its view shows (ViewFrame on its channel, made
up here too), the wait ends at the first last-of-its-redraw picture told
after it began that the caller accepts, and never at one that is not last.

  window_waits_test.py
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fennix_window_test as window  # noqa: E402

GREY, YELLOW, RED, MENU = (196, 196, 196), (200, 180, 20), (220, 30, 30), (60, 60, 60)
SIZE = 64


class Clock:
    """Stands for the time module in the waits: sleeping moves it on."""

    def __init__(self):
        self.now = 0.0

    def time(self):
        return self.now

    def sleep(self, seconds):
        self.now += seconds


class Picture:
    """A SIZE x SIZE picture: the background, with a square of `colour` in its
    middle and a dark menu strip along its top when asked."""

    def __init__(self, colour=None, menu=False):
        self.width = self.height = SIZE
        self.colour, self.menu = colour, menu

    def pixel(self, x, y):
        if self.menu and y < 8:
            return MENU if x % 8 < 4 else GREY
        if self.colour and 16 <= x < 48 and 16 <= y < 48:
            return self.colour
        return GREY


class FakeScreen:
    """Shows one of `frames` per shot, the last from then on."""

    def __init__(self, frames):
        self.frames = frames
        self.shots = 0

    def shot(self):
        self.shots += 1
        return self.frames[min(self.shots, len(self.frames)) - 1]


def run(frames, **options):
    """(the picture settle answered, shots taken, the wait's seconds)."""
    clock = Clock()
    real, window.time = window.time, clock
    try:
        screen = FakeScreen(frames)
        answer = window.settle(screen, (0, 0, SIZE, SIZE), **options)
    finally:
        window.time = real
    return answer, screen.shots, clock.now


class LiveScreen:
    """Shows the picture the made-up view last drew."""

    def __init__(self, picture):
        self.picture = picture
        self.shots = 0

    def shot(self):
        self.shots += 1
        return self.picture


class ToldClient:
    """Stands for the channel's client: EnableEvent(3) tells `now`, a
    (final, picture) pair; the other calls answer 0."""

    def __init__(self, now):
        self.events = []
        self.now = now

    def call(self, method, *params):
        if method == "EnableEvent" and params == (3,):
            self.events.append({"event": "ViewFrame", "params": [len(self.events), self.now[0]]})
        return 0

    def wait_event(self, name):
        return []


class ToldFrames(window.ViewFrames):
    """ViewFrames whose channel tells `later`, one (final, picture) each
    second of the test's clock; a None picture leaves the view's as it is."""

    def __init__(self, screen, clock, now, later):
        window.ViewFrames.__init__(self, ToldClient(now))
        self.screen, self.clock, self.later = screen, clock, list(later)

    def next_line(self, deadline):
        if not self.later or self.clock.now + 1 > deadline:
            self.clock.now = max(self.clock.now, deadline)
            return False
        self.clock.now += 1
        final, picture = self.later.pop(0)
        if picture is not None:
            self.screen.picture = picture
        self.client.events.append({"event": "ViewFrame", "params": [len(self.client.events), final]})
        return True


def told_cases(failures):
    """Waits on the pictures a made-up view tells: (what, the picture
    shown and whether it is the last when the wait begins, what is told
    after, options, the picture the wait must answer, whether it may end
    before the deadline)."""
    yellow, red, undrawn = Picture(YELLOW), Picture(RED), Picture()
    whole = (0, 0, SIZE, SIZE)
    seconds = 60
    cases = (
        ("a view whose last picture is shown", (True, yellow), [], {}, yellow, True),
        ("a view refining its picture", (False, undrawn), [(False, yellow), (False, None), (True, red)], {},
         red, True),
        ("a view whose last picture is told, then another redraw", (False, undrawn),
         [(True, yellow), (False, None), (True, red)], {},
         yellow, True),
        ("a view that never tells a last picture", (False, yellow), [(False, None)] * 3, {}, yellow, False),
        ("a view still as before the events, then changed", (True, yellow), [(False, None), (True, red)],
         {"changed_from": window.crop(yellow, whole)}, red, True),
        ("a view still as before the events", (True, yellow), [(False, None), (True, None)],
         {"changed_from": window.crop(yellow, whole)}, yellow, False),
        ("a view not yet showing its scene", (True, undrawn), [(True, None), (False, yellow), (True, None)], {},
         yellow, True),
    )
    for what, now, later, options, expected, early in cases:
        clock = Clock()
        real, window.time = window.time, clock
        try:
            screen = LiveScreen(now[1])
            screen.view_frames = ToldFrames(screen, clock, now, later)
            answer = window.settle(screen, whole, seconds=seconds, **options)
        finally:
            window.time = real
        if answer != window.crop(expected, whole):
            failures.append("%s: the wait on told pictures answered another picture" % what)
        if early and clock.now >= seconds:
            failures.append("%s: the wait on told pictures ran to its deadline" % what)
        if not early and clock.now < seconds:
            failures.append("%s: taken as settled after %g s of told pictures" % (what, clock.now))
    return len(cases)


def drained_cases(failures):
    """A program that writes more than a pipe holds after the line the test
    reads (the channel's socket) ends once its output is drained, and what
    it wrote last is at hand; undrained it would wait for a reader for ever.
    Returns how many programs were run."""
    child = ("import sys; print('socket', flush=True); "
             "sys.stdout.write('o' * %d); sys.stderr.write('e' * %d + 'last words')")
    sizes = (0, 70000, 3 * window.Drained.KEPT)
    for size in sizes:
        program = subprocess.Popen([sys.executable, "-c", child % (size, size)], stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        first = program.stdout.readline().decode().strip()
        window.drain(program)
        try:
            # Not a timing: a pipe left full would hold the program for ever.
            status = program.wait(timeout=120)
        except subprocess.TimeoutExpired:
            program.kill()
            failures.append("%d bytes written: the program was held on a full pipe" % size)
            continue
        said = program.stderr.read()
        if first != "socket" or status != 0 or not said.endswith(b"last words"):
            failures.append("%d bytes written: line %r, status %d, %d bytes kept of its error output"
                            % (size, first, status, len(said)))
        if len(said) > window.Drained.KEPT:
            failures.append("%d bytes written: %d bytes kept, more than the last MiB" % (size, len(said)))
    return len(sizes)


def main():
    undrawn, yellow, red = Picture(), Picture(YELLOW), Picture(RED)
    whole = (0, 0, SIZE, SIZE)
    seconds = 10
    limit = seconds / 0.5  # the shots a wait to its deadline takes
    failures = []
    # (what, frames, options, the picture it must answer, whether it may end before the deadline)
    cases = (
        ("a yellow box once drawn and still", [undrawn, undrawn, yellow], {}, yellow, True),
        ("a red box once drawn and still", [undrawn, red], {}, red, True),
        ("a view that never draws", [undrawn], {}, undrawn, False),
        ("a view still as before the events", [yellow], {"changed_from": window.crop(yellow, whole)}, yellow, False),
        ("a view changed from before the events", [yellow, red],
         {"changed_from": window.crop(yellow, whole)}, red, True),
        ("a window whose canvas must show red, before it does", [Picture(menu=True)],
         {"shown": window.shows_red}, Picture(menu=True), False),
        ("a window whose canvas must show red, once it does", [Picture(menu=True), Picture(RED, menu=True)],
         {"shown": window.shows_red}, Picture(RED, menu=True), True),
    )
    for what, frames, options, expected, early in cases:
        answer, shots, waited = run(frames, seconds=seconds, **options)
        if answer != window.crop(expected, whole):
            failures.append("%s: settle answered another picture" % what)
        if early and shots >= limit:
            failures.append("%s: the wait ran to its deadline (%d shots)" % (what, shots))
        if not early and waited < seconds:
            failures.append("%s: taken as settled after %d shots" % (what, shots))
    told = told_cases(failures)
    drained = drained_cases(failures)
    if failures:
        print("FAIL: " + "; ".join(failures))
        return 1
    print("PASS: %d waits end when the view is drawn and still, and %d on told pictures when the view says "
          "its last picture is shown, and only then; %d programs writing up to 3 MiB ended with their output "
          "drained" % (len(cases), told, drained))
    return 0


if __name__ == "__main__":
    sys.exit(main())
