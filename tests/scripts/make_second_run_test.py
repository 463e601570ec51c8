#!/usr/bin/env python3
"""What `make run` and `make test` would do (make -n), on a fresh machine and
on a built tree: the first installs what is missing and configures; on a
built tree neither the dependency installer nor a CMake configure runs, and
the build is left to Ninja, which finds nothing to do there.

  make_second_run_test.py SOURCE_DIR
"""
import os
import subprocess
import sys
import tempfile


def dry_run(source, build, goal):
    result = subprocess.run(["make", "-C", source, "-n", goal, "BUILD=" + build, "JOBS=1"], capture_output=True,
                            text=True, timeout=60)
    return result.returncode, result.stdout + result.stderr


def main():
    source = os.path.abspath(sys.argv[1])
    installer = os.path.join(source, "scripts", "install-deps")
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        fresh = os.path.join(folder, "fresh")
        built = os.path.join(folder, "built")
        os.makedirs(built)
        # A built tree: the installer's mark newer than the installer, and a
        # configured Ninja build.
        newer = os.stat(installer).st_mtime + 10
        for name in (".deps-installed", "build.ninja"):
            path = os.path.join(built, name)
            open(path, "w").close()
            os.utime(path, (newer, newer))
        # (tree, goal, words that must be there, words that must not)
        cases = [
            (fresh, "run", ["scripts/install-deps", "cmake -S . -B " + fresh, "cmake --build " + fresh], []),
            (fresh, "test", ["scripts/install-deps", "cmake -S . -B " + fresh, "ctest"], []),
            (built, "run", ["cmake --build " + built, "--convert"], ["install-deps", "cmake -S"]),
            (built, "test", ["cmake --build " + built, "ctest"], ["install-deps", "cmake -S"]),
        ]
        for tree, goal, present, absent in cases:
            label = "make %s on %s tree" % (goal, "a fresh" if tree == fresh else "a built")
            status, text = dry_run(source, tree, goal)
            if status != 0:
                failures.append("%s: make -n exited %d: %s" % (label, status, text[-400:]))
                continue
            for words in present:
                if words not in text:
                    failures.append("%s: would not run %r:\n%s" % (label, words, text))
            for words in absent:
                if words in text:
                    failures.append("%s: would run %r:\n%s" % (label, words, text))
        # The installer's list changed since it last ran: it runs again.
        older = os.stat(installer).st_mtime - 10
        os.utime(os.path.join(built, ".deps-installed"), (older, older))
        status, text = dry_run(source, built, "run")
        if "scripts/install-deps" not in text:
            failures.append("an installer newer than its mark does not run again:\n%s" % text)
    if failures:
        print("FAIL:\n" + "\n".join(failures))
        return 1
    print("PASS: a built tree installs and configures nothing; a fresh one does both")
    return 0


if __name__ == "__main__":
    sys.exit(main())
