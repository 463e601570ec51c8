#!/usr/bin/env python3
"""fennix SCENE --listen under a virtual X server of this test's own: a
client that keeps sending leaves room for the other clients, the window and
signals.

- A client streams lines without pause (SetAppParam "n" to the line's
  number, and SetFieldVal dimming the light), reading its replies in a
  thread of its own, while the window's thread shares a core with a busy
  process (so the stream never runs dry). A second client's GetAppParam is answered while the
  stream still goes on (it reads a line number below what was sent), the
  streamer hears replies before its last line is sent, none of its lines is
  refused, and the canvas shows the dimmed light before the stream's last
  line is sent.
- SIGTERM in the middle of such a stream ends the program with status 0 and
  removes the socket's folder.
- SIGTERM while the user's File > Open dialog is up, after a script's
  AboutBox, ends it with status 0 too; so does SIGTERM while the message box
  that says the file chosen there is no scene is up.

  fennix_channel_fair_test.py FENNIX SCENE
"""
import json
import os
import signal
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fennix_channel_faults_test import ended, start  # noqa: E402
from fennix_channel_test import Client  # noqa: E402
from fennix_window_test import (  # noqa: E402
    Screen, canvas_box, crop, fail, share_changed, shown_windows, start_xvfb, wait_until)

# Far more lines than the window answers while the test looks: the stream
# is still going when the other client and the canvas are checked. The lines
# are made before the stream starts, so that it never pauses for them, and
# sent STREAM_ROUNDS times over: the window answers 300,000 of them within
# about a second when nothing else runs.
STREAM_LINES = 300000
STREAM_ROUNDS = 10
STREAM_TOTAL = STREAM_LINES * STREAM_ROUNDS
# The light the sample scene starts with shines at 0.8; every edit of the
# stream sets it to 0.4 or less, which darkens the boxes' tops (1.5% of the
# canvas). The start-up frame's smoothing passes, still drawn after the first
# screenshot now and then, change a few edge pixels (0.16% at most): only a
# frame drawn after an edit changes this many.
DIMMED_SHARE = 0.007
# Lines a stream can have sent but not yet had answered when a signal comes:
# the sockets' buffers both ways (a few hundred KB each at about 70 bytes a
# line) and one round of the channel.
LINES_IN_FLIGHT = 20000


class Streamer:
    """Sends numbered lines until told to stop, and counts its replies: the
    results, and the refusals apart (with the first one's text)."""

    def __init__(self, path):
        self.client = Client(path)
        self.sent = 0
        self.replies = 0
        self.refusals = 0
        self.first_refusal = None
        self.stop = False
        self.failure = None
        self.writer = threading.Thread(target=self.write, daemon=True)
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.writer.start()
        self.reader.start()

    def line(self, number):
        if number % 2 == 0:
            request = {"id": number, "method": "SetAppParam", "params": ["n", number]}
        else:
            # The sun's light, which the boxes show: the box object has no
            # translation field of its own, and an edit refused changes
            # nothing on the canvas.
            dim = (1 + (number // 2) % 4) / 10.0
            request = {"id": number, "method": "SetFieldVal", "params": ["sun", "intensity", "%g" % dim]}
        return (json.dumps(request) + "\n").encode()

    def write(self):
        batch = 256
        chunks = [b"".join(self.line(first + k) for k in range(batch)) for first in range(0, STREAM_LINES, batch)]
        try:
            for chunk in chunks * STREAM_ROUNDS:
                if self.stop:
                    return
                self.client.sock.sendall(chunk)
                self.sent += batch
        except OSError as error:
            if not self.stop:
                self.failure = "the streamer could not send: %s" % error

    def read(self):
        # Replies only: the StartSession event a late client hears is no answer.
        partial = b""
        try:
            while True:
                data = self.client.sock.recv(1 << 16)
                if not data:
                    return
                lines = (partial + data).split(b"\n")
                partial = lines.pop()
                # Answers carry the request's "id" (events do not), and one
                # that refuses an "error" as well, wherever the channel
                # writes them among the answer's members.
                answers = [line for line in lines if b'"id":' in line]
                refused = [line for line in answers if b'"error":' in line]
                self.replies += len(answers) - len(refused)
                if refused and self.first_refusal is None:
                    self.first_refusal = refused[0].decode(errors="replace")
                self.refusals += len(refused)
        except OSError:
            return

    def answered(self):
        return self.replies + self.refusals

    def expect_no_refusal(self):
        # A refused edit changes nothing on the canvas.
        if self.refusals:
            fail("%d lines of the stream were refused, the first: %s" % (self.refusals, self.first_refusal))

    def finish(self):
        self.stop = True
        self.client.sock.close()


def canvas_of(screen, window):
    return crop(screen.shot(), canvas_box(screen.geometry(window)))


def busy_core():
    """A core of this test's own, and a process that keeps it busy: the
    window's loop put on it runs at half speed or less, so the stream keeps
    ahead of it and the loop never finds the sockets empty (a quiet machine
    would otherwise let it catch up between two of the client's writes)."""
    core = max(os.sched_getaffinity(0))
    hog = subprocess.Popen([sys.executable, "-c", "while True: pass"], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, preexec_fn=lambda: os.sched_setaffinity(0, {core}))
    return core, hog


def stream_beside_another(fennix, scene, env, screen):
    program, path = start(fennix, scene, env)
    core, hog = busy_core()
    try:
        return stream_on_a_busy_core(program, path, scene, screen, core)
    finally:
        hog.kill()
        hog.wait()


def stream_on_a_busy_core(program, path, scene, screen, core):
    window = screen.drawn_window(os.path.basename(scene), program)
    other = Client(path)
    other.wait_event("StartSession")
    before = canvas_of(screen, window)
    # The window's own thread, where its loop and the channel run.
    os.sched_setaffinity(program.pid, {core})
    streamer = Streamer(path)
    if not wait_until(lambda: streamer.replies > 0 or program.poll() is not None, seconds=120):
        fail("the streaming client heard nothing while it sent %d lines" % streamer.sent)
    heard_at = streamer.sent
    answered = other.call("GetAppParam", "n")
    sent_then = streamer.sent
    if not isinstance(answered, int) or sent_then >= STREAM_TOTAL or streamer.failure:
        fail("the other client was answered %r only after the stream's %d lines (%s)"
             % (answered, sent_then, streamer.failure))
    if heard_at >= STREAM_TOTAL:
        fail("the streamer's first reply came only after its last line")
    streamer.expect_no_refusal()

    def dimmed_or_done():
        # What was sent is read after the picture: a dimmed picture while the
        # last line is not even sent was drawn during the stream.
        dimmed = share_changed(before, canvas_of(screen, window)) > DIMMED_SHARE
        if streamer.sent >= STREAM_TOTAL:
            return "the whole stream was sent first (the light then %s)" % ("dimmed" if dimmed else "as it was")
        return "drawn" if dimmed else None
    drawn = wait_until(dimmed_or_done, seconds=120)
    dimmed_at = streamer.sent
    if drawn != "drawn":
        fail("the canvas was not drawn again during the stream: %s"
             % (drawn or "the light still as it was, %d lines answered" % streamer.answered()))
    streamer.expect_no_refusal()
    answered_before = streamer.answered()
    program.send_signal(signal.SIGTERM)
    ended(program, "SIGTERM during a stream")
    # The signal is taken between two rounds of the stream, not once the
    # stream runs dry: what was in flight is answered, not the next million.
    after_signal = streamer.answered() - answered_before
    if after_signal > LINES_IN_FLIGHT:
        fail("fennix answered %d more lines of the stream after SIGTERM (at most %d were in flight)"
             % (after_signal, LINES_IN_FLIGHT))
    streamer.finish()
    if os.path.exists(os.path.dirname(path)):
        fail("the socket's folder outlived SIGTERM during a stream")
    return answered, sent_then, dimmed_at


def signal_during_open_dialog(fennix, scene, env, screen, runtime, message_box):
    """SIGTERM while the user's File > Open dialog is up, or (message_box)
    the box that says the file chosen there is no scene."""
    program, path = start(fennix, scene, env)
    window = screen.drawn_window(os.path.basename(scene), program)
    client = Client(path)
    client.wait_event("StartSession")
    client.call("AboutBox")
    display = env["DISPLAY"]
    shown = shown_windows(display)
    screen.type_keys(window, "ctrl+o")
    dialog = wait_until(lambda: shown_windows(display) - shown, seconds=60)
    if not dialog:
        fail("Ctrl+O opened no dialog")
    what = "the File > Open dialog"
    if message_box:
        broken = os.path.join(runtime, "broken.kvrx")
        with open(broken, "w") as out:
            out.write("no scene at all\n")
        # The path typed into the dialog's name box, as a person does.
        screen.run("xdotool", "type", "--delay", "20", broken)
        screen.run("xdotool", "key", "Return")
        if not wait_until(lambda: (shown_windows(display) - shown) - dialog, seconds=60):
            fail("no message box said the file is no scene")
        what = "the message box that a file is no scene"
    program.send_signal(signal.SIGTERM)
    ended(program, "SIGTERM with %s up" % what)
    if os.path.exists(os.path.dirname(path)):
        fail("the socket's folder outlived SIGTERM with %s up" % what)


def main():
    fennix, scene = sys.argv[1:3]
    server, display = start_xvfb()
    screen = Screen(display)
    runtime = tempfile.mkdtemp(prefix="fennix-fair-")
    env = dict(screen.env, LIBGL_ALWAYS_SOFTWARE="1", GDK_BACKEND="x11", NO_AT_BRIDGE="1", XDG_RUNTIME_DIR=runtime)
    try:
        answered, sent, dimmed_at = stream_beside_another(fennix, scene, env, screen)
        signal_during_open_dialog(fennix, scene, env, screen, runtime, message_box=False)
        signal_during_open_dialog(fennix, scene, env, screen, runtime, message_box=True)
        print("PASS: a streaming client beside another (answered at line %d of %d sent), the canvas drawn "
              "with the stream's edits by line %d of %d, SIGTERM during the stream, during File > Open and "
              "with a message box up ending with status 0"
              % (answered, sent, dimmed_at, STREAM_TOTAL))
    finally:
        server.terminate()
        server.wait()
        subprocess.run(["rm", "-rf", runtime])


if __name__ == "__main__":
    main()
