#!/usr/bin/env python3
"""`fennix --stdio SCENE` whose reader of standard output is gone before the
first reply: the requests after it are still carried out (a script piped
into `head -1` must not lose the save at its end), and the program ends
saying the replies were lost, with a failing status.

usage: stdio_closed_output_test.py FENNIX SCENE
"""
import os
import shutil
import subprocess
import sys
import tempfile

from stdio_client import check


def main():
    program, scene = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        # One reply before the save, several after: every write meets the
        # closed pipe, wherever it falls.
        for replies_before in (1, 3):
            path = os.path.join(folder, "scene%d.kvrx" % replies_before)
            shutil.copyfile(scene, path)
            os.utime(path, (0, 0))
            requests = ['{"id":%d,"method":"SaveToString","params":[]}' % i for i in range(replies_before)]
            requests.append('{"id":99,"method":"Save","params":[0]}')
            requests += ['{"id":%d,"method":"SaveToString","params":[]}' % (100 + i) for i in range(3)]
            read_end, write_end = os.pipe()
            os.close(read_end)
            try:
                run = subprocess.run([program, "--stdio", path], input=("\n".join(requests) + "\n").encode(),
                                     stdout=write_end, stderr=subprocess.PIPE, timeout=60)
            finally:
                os.close(write_end)
            check(run.returncode > 0, "the status says the replies were lost (%d)" % run.returncode)
            check(b"standard output" in run.stderr, "standard error says why: %r" % run.stderr)
            check(os.stat(path).st_mtime > 0, "the save after %d lost replies was carried out" % replies_before)
            with open(path, encoding="latin-1") as saved, open(scene, encoding="latin-1") as original:
                check(saved.read().count("Separator") == original.read().count("Separator"),
                      "the saved scene holds what was read")
    print("PASS")


if __name__ == "__main__":
    main()
