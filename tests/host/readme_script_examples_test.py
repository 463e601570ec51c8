#!/usr/bin/env python3
"""The README's script examples run as the README shows them.

- The JSON lines of the scripting section (indented blocks of requests, each
  followed by the reply the README shows, or with "-> VALUE" after it): the
  requests of a block go, in order, to a fresh `fennix --stdio`; a reply
  shown gives the same code and message, or the same result ("..." at the
  end of a text: the result starts with what comes before); "-> VALUE" gives
  VALUE; a request shown without its answer is still one the program knows
  (no protocol error). An event line names an event `fennix --describe`
  lists, with as many parameters.
- The fenced `python` block is a whole client: it runs as written with the
  path of a socket that carries its lines to `fennix --stdio SCENE` (the
  same lines the window speaks), ends with status 0, and SCENE then holds
  the sphere of radius 2.5 it made.

  readme_script_examples_test.py FENNIX README
"""
import json
import os
import re
import select
import socket
import subprocess
import sys
import tempfile
import threading

SCENE = "#VRML V1.0 ascii\n\nSeparator {\n}\n"


def sections(readme):
    """The scripting section of the README."""
    start = readme.index("## Scripting the modeller from another language")
    end = readme.index("\n## ", start + 1)
    return readme[start:end]


def json_blocks(text):
    """Runs of indented lines that start with "{": each a list of lines."""
    found, current = [], []
    for line in text.splitlines():
        if line.startswith("    {"):
            current.append(line.strip())
        elif current:
            found.append(current)
            current = []
    if current:
        found.append(current)
    return found


def python_blocks(text):
    return re.findall(r"^```python\n(.*?)^```", text, re.S | re.M)


def split_arrow(line):
    """The JSON of a line and the value after "->" (None without one)."""
    if " -> " not in line:
        return line, None
    head, value = line.rsplit(" -> ", 1)
    return head.strip(), json.loads(value)


def stdio(fennix, requests, scene=None):
    """The replies by id, and the events, of `fennix --stdio` given the requests."""
    args = [fennix, "--stdio"] + ([scene] if scene else [])
    done = subprocess.run(args, input="".join(json.dumps(r) + "\n" for r in requests), capture_output=True,
                          text=True, timeout=120)
    replies, events = {}, []
    for line in done.stdout.splitlines():
        message = json.loads(line)
        if "event" in message:
            events.append(message)
        else:
            replies[message.get("id")] = message
    return replies, events, done


def block_problems(fennix, block, events_known):
    problems = []
    requests, shown = [], {}
    for line in block:
        text, value = split_arrow(line)
        message = json.loads(text)
        if "method" in message:
            requests.append(message)
            if value is not None:
                shown[message["id"]] = {"id": message["id"], "result": value}
        elif "event" in message:
            params = events_known.get(message["event"])
            if params is None:
                problems.append("%s: no such event" % line)
            elif len(params) != len(message["params"]):
                problems.append("%s: the event has %d parameters" % (line, len(params)))
        else:
            shown[message["id"]] = message
    replies, _, done = stdio(fennix, requests)
    for request in requests:
        got = replies.get(request["id"])
        if got is None:
            problems.append("%s: no reply (%s)" % (json.dumps(request), done.stderr.strip()))
            continue
        expected = shown.get(request["id"])
        if expected is None:
            if "error" in got and got["error"]["code"] <= -32000:
                problems.append("%s: %s" % (json.dumps(request), json.dumps(got)))
            continue
        if "error" in expected:
            if got.get("error") != expected["error"]:
                problems.append("%s gives %s, the README shows %s" % (json.dumps(request), json.dumps(got),
                                                                     json.dumps(expected)))
        elif isinstance(expected["result"], str) and expected["result"].endswith("..."):
            if not isinstance(got.get("result"), str) or not got["result"].startswith(expected["result"][:-3]):
                problems.append("%s gives %s, the README shows %s" % (json.dumps(request), json.dumps(got)[:200],
                                                                     json.dumps(expected)))
        elif got.get("result") != expected["result"]:
            problems.append("%s gives %s, the README shows %s" % (json.dumps(request), json.dumps(got),
                                                                 json.dumps(expected)))
    return problems


class Bridge(threading.Thread):
    """A Unix socket at `path` whose one client talks to `fennix --stdio SCENE`."""

    def __init__(self, fennix, path, scene):
        super().__init__(daemon=True)
        self.server = socket.socket(socket.AF_UNIX)
        self.server.bind(path)
        self.server.listen(1)
        self.process = subprocess.Popen([fennix, "--stdio", scene], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE)

    def run(self):
        client, _ = self.server.accept()
        out = self.process.stdout.fileno()
        while True:
            ready, _, _ = select.select([client, out], [], [])
            if client in ready:
                data = client.recv(65536)
                if not data:
                    break
                self.process.stdin.write(data)
                self.process.stdin.flush()
            if out in ready:
                data = os.read(out, 65536)
                if not data:
                    break
                client.sendall(data)
        client.close()
        self.process.stdin.close()


def python_problems(fennix, code):
    with tempfile.TemporaryDirectory() as folder:
        scene = os.path.join(folder, "ball.kvrx")
        with open(scene, "w") as f:
            f.write(SCENE)
        script = os.path.join(folder, "script.py")
        with open(script, "w") as f:
            f.write(code)
        path = os.path.join(folder, "fennix.sock")
        bridge = Bridge(fennix, path, scene)
        bridge.start()
        done = subprocess.run([sys.executable, script, path], capture_output=True, text=True, timeout=120)
        bridge.join(timeout=60)
        bridge.process.wait(timeout=60)
        if done.returncode != 0:
            return ["the README's script ends with status %d: %s%s" % (done.returncode, done.stdout, done.stderr)]
        with open(scene) as f:
            saved = f.read()
        if not re.search(r"Sphere\s*\{[^}]*radius\s+2\.5", saved):
            return ["the README's script saved no sphere of radius 2.5:\n" + saved]
    return []


def main():
    fennix, readme_path = sys.argv[1], sys.argv[2]
    with open(readme_path) as f:
        section = sections(f.read())
    described = json.loads(subprocess.run([fennix, "--describe"], capture_output=True, text=True,
                                          timeout=60).stdout)
    events_known = {e["name"]: e.get("params", []) for e in described["events"]}
    problems = []
    blocks = json_blocks(section)
    lines = sum(len(b) for b in blocks)
    for block in blocks:
        problems.extend(block_problems(fennix, block, events_known))
    scripts = python_blocks(section)
    for code in scripts:
        problems.extend(python_problems(fennix, code))
    if len(blocks) < 2 or not scripts:
        problems.append("only %d JSON blocks and %d scripts found in the scripting section" % (len(blocks),
                                                                                             len(scripts)))
    if problems:
        print("FAIL: %d problems:\n%s" % (len(problems), "\n".join(problems)))
        return 1
    print("PASS: %d JSON lines in %d blocks and %d script(s) run as the README shows" % (lines, len(blocks),
                                                                                      len(scripts)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
