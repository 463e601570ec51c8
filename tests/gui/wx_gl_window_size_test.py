#!/usr/bin/env python3
"""The GL canvas under a virtual X server of this test's own
(tests/platform/wx/GLWindowSizeProbe.cpp draws in it): its X window is
resized behind the toolkit's back, as when the toolkit lays a window out
later than it reports the new size (a full-screen window coming up). A
picture drawn for the size the toolkit reported and swapped then never
reaches the screen; the canvas tells the engine the size the server has and
the picture drawn for that size is shown; a paint while the window has a
size it was never told is drawn for the window's own size. Once its X window
is destroyed behind the toolkit's back, its size is the toolkit's, not an X
error that ends the program.

  wx_gl_window_size_test.py PROBE
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from probe_run import expect_values, run_probe  # noqa: E402


def main():
    values = run_probe(sys.argv[1])
    expect_values(values, {"first": "green",
                           # The red picture drawn for 320x240 in a window of 160x120.
                           "other-size-shown": "green",
                           "after-swap-told": "160x120", "after-swap-shown": "green",
                           "paint-told": "200x150",
                           # Its X window destroyed behind the toolkit's back.
                           "gone-size-is-toolkits": "1"})
    print("PASS: no picture drawn for another size reached the screen; the canvas told the engine the size "
          "the server has, and took a window gone behind its back for a refusal")


if __name__ == "__main__":
    main()
