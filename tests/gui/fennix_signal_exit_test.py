#!/usr/bin/env python3
"""fennix SCENE --save-on-close OUT, without a scripting channel, ended by a
signal under a virtual X server of this test's own.

  fennix_signal_exit_test.py SIGNAL FENNIX DATA_DIR WORK_DIR [EXIT_SECONDS]

SIGNAL is TERM, INT or HUP: the program ends as a close does, with status 0,
and OUT holds the scene (the window's channel is not what makes it so).
"""
import os
import shutil
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fennix_window_faults_test as faults  # noqa: E402
from fennix_window_test import fail  # noqa: E402


def main():
    name, fennix, data, work = sys.argv[1:5]
    if len(sys.argv) > 5:
        faults.EXIT_SECONDS = int(sys.argv[5])
    os.makedirs(work, exist_ok=True)
    scene = os.path.join(work, "signal_%s.kvrx" % name.lower())
    out = os.path.join(work, "signal_%s_out.kvrx" % name.lower())
    shutil.copyfile(os.path.join(data, "yellow_box_alone.kvrx"), scene)
    if os.path.exists(out):
        os.remove(out)
    w = faults.Window(fennix, scene, "--save-on-close", out)
    try:
        w.program.send_signal(getattr(signal, "SIG" + name))
        w.wait_exit(faults.EXIT_SECONDS)
        if not os.path.exists(out):
            fail("SIG%s ended the window without writing %s" % (name, out))
        with open(out) as f:
            text = f.read()
        if "Cube" not in text and "Box" not in text:
            fail("%s does not hold the box:\n%s" % (out, text[:400]))
        print("PASS: SIG%s without --listen exited 0 and wrote the --save-on-close file" % name)
    finally:
        w.close()


if __name__ == "__main__":
    main()
