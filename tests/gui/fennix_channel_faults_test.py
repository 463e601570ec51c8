#!/usr/bin/env python3
"""fennix SCENE --listen under a virtual X server of this test's own: the
window's scripting channel where it used to break.

- A script's AboutBox is answered with the about text and opens no box; a
  client that sends AboutBox and goes leaves the program up, and another's
  requests are answered in order.
- CreateViewer of 32767 x 32767 is an error reply before any window opens,
  and the program goes on; OpenDialog 82 (the light dialog) is answered.
- Handles come as JSON integers and are used as the replies give them.
- SIGTERM and SIGINT, after a client's call, end the program with status 0
  and remove the socket's folder, every time; SIGTERM does while a picture of
  4096 x 4096 is drawn, whose client's neighbour is answered meanwhile.

  fennix_channel_faults_test.py FENNIX SCENE
"""
import os
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fennix_channel_test import Client  # noqa: E402
from fennix_window_test import Screen, drain, fail, start_xvfb  # noqa: E402

ABOUT = "About Fennix"


def start(fennix, scene, env):
    program = subprocess.Popen([fennix, scene, "--listen"], env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE)
    path = program.stdout.readline().decode().strip()
    drain(program)
    if not path:
        fail("no socket path; status %r: %s" % (program.poll(), program.stderr.read().decode(errors="replace")))
    return program, path


def ended(program, how):
    try:
        status = program.wait(timeout=30)
    except subprocess.TimeoutExpired:
        fail("fennix did not end after %s" % how)
    if status != 0:
        fail("fennix ended with status %d after %s: %s"
             % (status, how, program.stderr.read().decode(errors="replace")[-2000:]))


def main():
    fennix, scene = sys.argv[1:3]
    server, display = start_xvfb()
    screen = Screen(display)
    runtime = tempfile.mkdtemp(prefix="fennix-faults-")
    env = dict(screen.env, LIBGL_ALWAYS_SOFTWARE="1", GDK_BACKEND="x11", NO_AT_BRIDGE="1", XDG_RUNTIME_DIR=runtime)
    program = None
    try:
        program, path = start(fennix, scene, env)
        screen.window(os.path.basename(scene), program)
        first = Client(path)
        first.wait_event("StartSession")
        # Answered with the text: no box waits for anyone's click.
        about = first.call("AboutBox")
        if not isinstance(about, str) or "Fennix" not in about:
            fail("AboutBox answered %r, not the about text" % (about,))
        leaver = Client(path)
        leaver.sock.sendall(b'{"id": 1, "method": "AboutBox", "params": []}\n')
        leaver.sock.close()
        other = Client(path)
        other.sock.sendall(b'{"id": 11, "method": "GetStateInt", "params": [0]}\n'
                           b'{"id": 12, "method": "IsNull", "params": [0]}\n')
        # The replies come in order, nobody clicking anything.
        ids = []
        while len(ids) < 2:
            message = other.line()
            if "id" in message:
                ids.append(message["id"])
        if ids != [11, 12]:
            fail("replies out of order: %r" % ids)
        if screen.run("xdotool", "search", "--name", ABOUT, check=False).split():
            fail("a script's AboutBox opened a box")

        # A view larger than GL draws or the screen shows: refused, nothing opens.
        other.sock.sendall(b'{"id": 20, "method": "CreateViewer", "params": ["big", 32767, 32767]}\n')
        reply = other.reply()
        if "error" not in reply or "larger" not in reply["error"]["message"]:
            fail("CreateViewer 32767x32767 was not refused: %r" % reply)
        if screen.run("xdotool", "search", "--name", "^big$", check=False).split():
            fail("a window opened for the refused view")

        # The light dialog opens without holding the reply.
        other.sock.sendall(b'{"id": 21, "method": "OpenDialog", "params": [82, ""]}\n')
        reply = other.reply()
        if reply.get("id") != 21:
            fail("OpenDialog 82 got %r" % reply)

        # Handles as the replies give them.
        made = other.call("CreateNode", "Sphere")
        if not isinstance(made, int) or made <= 0:
            fail("CreateNode answered %r, not an integer handle" % (made,))
        if other.call("InsertNode", 0, made, 0, 0) != 1 or other.call("SetVal", made, "radius", "2.5") != 1:
            fail("the handle was not taken back as given")
        if other.call("GetVal", made, "radius") != "2.5":
            fail("GetVal did not read the radius by the handle")
        if other.call("Release", made) != 1:
            fail("Release did not let the handle go")
        if other.call("GetStateInt", 0) != 0:
            fail("the channel stopped answering")

        # The largest picture a reply carries is drawn a band at a time: the
        # other client is answered meanwhile, and SIGTERM ends the program
        # before the picture is done.
        painter = Client(path)
        painter.sock.sendall(b'{"id": 30, "method": "GetThumbnail", "params": [4096, 4096]}\n')
        for round in range(3):
            if other.call("GetStateInt", 0) != 0:
                fail("the channel stopped answering while a picture was drawn")
        painter.sock.setblocking(False)
        try:
            early = painter.sock.recv(65536)
        except BlockingIOError:
            early = b""
        if b'"id": 30' in early or b'"id":30' in early:
            fail("the picture of 4096 x 4096 came before the other client's three replies")
        program.send_signal(signal.SIGTERM)
        ended(program, "SIGTERM while a picture of 4096 x 4096 was drawn")
        painter.sock.close()
        if os.path.exists(os.path.dirname(path)):
            fail("the socket's folder outlived SIGTERM")

        # Every time, either signal.
        for round, which in enumerate([signal.SIGTERM, signal.SIGINT, signal.SIGTERM, signal.SIGINT]):
            program, path = start(fennix, scene, env)
            client = Client(path)
            client.call("GetStateInt", 0)
            program.send_signal(which)
            ended(program, "%s in round %d" % (signal.Signals(which).name, round + 1))
            if os.path.exists(os.path.dirname(path)):
                fail("the socket's folder outlived %s" % signal.Signals(which).name)
        print("PASS: the window's channel: AboutBox answered with its text and no box, a client leaving, "
              "replies in order, a too-large view refused, integer handles, a picture drawn while another is answered "
              "and ended by SIGTERM, four signals ending with status 0")
    finally:
        if program is not None and program.poll() is None:
            program.kill()
            program.wait()
        server.terminate()
        server.wait()
        subprocess.run(["rm", "-rf", runtime])


if __name__ == "__main__":
    main()
