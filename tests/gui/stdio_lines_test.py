#!/usr/bin/env python3
"""The window's standard output as the stdio window test reads it: lines that
arrive in one write (a loaded machine wakes the reader after the program wrote
several answers) are each taken, none left behind in the reader's buffer
while it waits for the pipe to become readable again. No X server: a stand-in
program writes the lines and then stays silent, as the window does once it
has answered.

  stdio_lines_test.py
"""
import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fennix_stdio_window_test import json_lines  # noqa: E402

LINES = [{"id": 1, "result": 0}, {"id": None, "error": {"code": -32700, "message": "the line is no JSON"}},
         {"id": 2, "result": "#kvrx\\nSeparator {}"}, {"event": "StartSession", "params": []}]


def stand_in(chunks):
    """A program that writes `chunks` (each in one write, a short pause
    between them) and then stays silent until it is ended."""
    script = ("import os, sys, time\n"
              "for chunk in sys.argv[1:]:\n"
              "    os.write(1, chunk.encode())\n"
              "    time.sleep(0.05)\n"
              "time.sleep(60)\n")
    return subprocess.Popen([sys.executable, "-c", script] + chunks, stdout=subprocess.PIPE)


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def main():
    text = [json.dumps(line) + "\n" for line in LINES]
    cases = [("all four lines in one write", ["".join(text)]),
             ("three in one write, the event after", ["".join(text[:3]), text[3]]),
             ("a line split across two writes", [text[0] + text[1][:10], text[1][10:] + text[2] + text[3]]),
             ("each line in a write of its own", text)]
    for name, chunks in cases:
        program = stand_in(chunks)
        try:
            start = time.time()
            got = json_lines(program.stdout, len(LINES), 10)
            if got != LINES:
                fail("%s: %d of %d lines taken in %.1f s: %r" % (name, len(got), len(LINES), time.time() - start, got))
        finally:
            program.kill()
            program.wait()
    print("PASS: every line was taken, however the writes cut them")


if __name__ == "__main__":
    main()
