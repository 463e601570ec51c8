#!/usr/bin/env python3
"""fennix SCENE --stdio under a virtual X server of this test's own, with a
client that sends request after request and reads none of the replies for a
while: the window goes on drawing (a resize is drawn), the program stops
taking the client's lines once its unread replies pile up (the client's
writes then wait, so the program holds a bounded amount), every reply comes
once the client reads, whole and in order, and SIGTERM ends the program with
status 0 while the client still reads nothing.

  fennix_stdio_unread_test.py FENNIX SCENE
"""
import json
import os
import select
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fennix_window_test import Screen, crop, fail, share_changed, start_xvfb, wait_until  # noqa: E402

# Far more replies than a pipe holds (a SaveToString of the sample is some
# kilobytes), and far fewer than the program's cap on what waits unread.
REQUESTS = 20000


def send_without_reading(program, requests):
    """Writes the requests while the program takes them; returns how many
    whole requests went before the program stopped taking them for a few
    seconds (or all of them)."""
    os.set_blocking(program.stdin.fileno(), False)
    pending = b"".join((json.dumps({"id": k, "method": "SaveToString", "params": []}) + "\n").encode()
                       for k in range(1, requests + 1))
    sent = 0
    stalled_since = None
    while sent < len(pending):
        try:
            n = os.write(program.stdin.fileno(), pending[sent:sent + 65536])
            sent += n
            stalled_since = None
        except BlockingIOError:
            stalled_since = stalled_since or time.time()
            if time.time() - stalled_since > 5:
                break
            select.select([], [program.stdin], [], 0.2)
    return pending[:sent].count(b"\n"), pending[sent:]


def read_replies(program, count, seconds=120):
    ids = []
    buffered = b""
    deadline = time.time() + seconds
    fd = program.stdout.fileno()
    while len(ids) < count and time.time() < deadline:
        if not select.select([fd], [], [], 1)[0]:
            continue
        chunk = os.read(fd, 1 << 20)
        if not chunk:
            break
        buffered += chunk
        *lines, buffered = buffered.split(b"\n")
        for line in lines:
            message = json.loads(line)
            if "event" in message:
                continue
            if "Separator" not in message.get("result", ""):
                fail("reply %d is no scene: %r" % (len(ids) + 1, str(message)[:200]))
            ids.append(message["id"])
    return ids


def main():
    fennix, scene = sys.argv[1:3]
    server, display = start_xvfb()
    screen = Screen(display)
    env = dict(screen.env, LIBGL_ALWAYS_SOFTWARE="1", GDK_BACKEND="x11", NO_AT_BRIDGE="1")
    program = subprocess.Popen([fennix, scene, "--stdio"], env=env, stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        window = screen.drawn_window(os.path.basename(scene), program)
        taken, rest = send_without_reading(program, REQUESTS)
        if taken == REQUESTS:
            fail("the program took all %d requests while none of their replies was read" % REQUESTS)

        # The window's own loop still runs: it draws itself at a new size.
        box = screen.geometry(window)
        before = crop(screen.shot(), box)
        screen.run("xdotool", "windowsize", window, "520", "410")
        if not wait_until(lambda: program.poll() is not None or
                          share_changed(before, crop(screen.shot(), screen.geometry(window))) > 0):
            fail("the window did not draw itself at its new size while its replies went unread")
        if program.poll() is not None:
            fail("the program ended (status %r) while its replies went unread" % program.poll())

        # Every reply of what it took, whole and in order, once they are read;
        # the requests it held back are taken then.
        os.set_blocking(program.stdin.fileno(), True)
        ids = read_replies(program, taken)
        if ids != list(range(1, taken + 1)):
            fail("replies came as %r... (%d of %d)" % (ids[:10], len(ids), taken))

        # Unread again: SIGTERM still ends it at once.
        os.set_blocking(program.stdin.fileno(), False)
        try:
            os.write(program.stdin.fileno(), rest[:1 << 16])
        except BlockingIOError:
            pass
        program.send_signal(signal.SIGTERM)
        try:
            status = program.wait(timeout=30)
        except subprocess.TimeoutExpired:
            fail("SIGTERM did not end the program while its replies went unread")
        if status != 0:
            fail("the program ended with status %d after SIGTERM" % status)
        print("PASS: a client that leaves its replies unread holds nobody up; %d of %d requests were taken "
              "before it read" % (taken, REQUESTS))
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
        server.terminate()


if __name__ == "__main__":
    main()
