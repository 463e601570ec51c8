#!/usr/bin/env python3
"""The window's standard output as the stdio window test reads it: lines that
arrive in one write (a loaded machine wakes the reader after the program wrote
several answers) are each taken, none left behind in the reader's buffer
while it waits for the pipe to become readable again. No X server: a writer
thread stands in for the window, hands over each piece once the reader has
drained the one before (so each piece is a read of its own), and then keeps
the pipe open and silent, as the window does once it has answered.

  stdio_lines_test.py
"""
import fcntl
import json
import os
import struct
import sys
import termios
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fennix_stdio_window_test import json_lines  # noqa: E402

LINES = [{"id": 1, "result": 0}, {"id": None, "error": {"code": -32700, "message": "the line is no JSON"}},
         {"id": 2, "result": "#kvrx\\nSeparator {}"}, {"event": "StartSession", "params": []}]


def unread(fd):
    """How many bytes wait in the pipe whose end `fd` is."""
    return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))[0]


def stand_in(chunks, read_end, write_end, done):
    """Writes each of `chunks` in one write, the next once the pipe is
    empty again (the reader took the one before), until `done` is set or
    all are written; the write end stays open afterwards."""
    for chunk in chunks:
        while unread(read_end) > 0 and not done.is_set():
            done.wait(0.01)
        if done.is_set():
            return
        os.write(write_end, chunk.encode())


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
        read_end, write_end = os.pipe()
        done = threading.Event()
        writer = threading.Thread(target=stand_in, args=(chunks, read_end, write_end, done))
        writer.start()
        try:
            with os.fdopen(os.dup(read_end), "rb", buffering=0) as stream:
                # The deadline only ends a read that waits for lines that
                # never come (the fault); lines taken return at once.
                got = json_lines(stream, len(LINES), 60)
            if got != LINES:
                fail("%s: %d of %d lines taken: %r" % (name, len(got), len(LINES), got))
        finally:
            done.set()
            writer.join()
            os.close(read_end)
            os.close(write_end)
    print("PASS: every line was taken, however the writes cut them")


if __name__ == "__main__":
    main()
