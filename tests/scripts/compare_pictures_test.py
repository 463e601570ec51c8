#!/usr/bin/env python3
"""bench/compare_pictures.py holds two binaries' pictures to its tolerance:
at most 0.5 % of the pixels changed, none by more than 2 steps a channel,
a scene drawn by one and refused by the other a failure. Two stand-in
binaries draw planted pictures: each scene file says what each one draws.
Prints PASS: or FAIL:."""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "bench", "compare_pictures.py")

# A stand-in for fennix --render: a grey picture of 100 x 100 pixels (or
# the size the scene gives), of which the first `changed` pixels are redder
# by `steps`; it refuses the scene when told to.
STAND_IN = r'''#!/usr/bin/env python3
import json, sys
sys.path.insert(0, %(bench)r)
from compare_pictures import write_bmp
role = %(role)r
args = sys.argv[1:]
scene = json.load(open(args[args.index("--render") + 1]))[role]
if scene.get("refuse"):
    sys.exit("fennix: the scene could not be drawn")
width, height = scene.get("size", [100, 100])
pixels = bytearray([128] * (width * height * 3))
for p in range(scene.get("changed", 0)):
    pixels[3 * p] += scene.get("steps", 0)
rows = [bytes(pixels[y * width * 3:(y + 1) * width * 3]) for y in range(height)]
write_bmp(args[args.index("--out") + 1], width, height, rows)
'''

CASES = [
    # (what, base, new, passes, the pair's line starts with)
    ("the same picture", {}, {}, True, "ok"),
    ("0.5 % of the pixels by 2 steps", {}, {"changed": 50, "steps": 2}, True, "ok"),
    ("one pixel more than 0.5 %", {}, {"changed": 51, "steps": 1}, False, "FAIL"),
    ("one pixel by 3 steps", {}, {"changed": 1, "steps": 3}, False, "FAIL"),
    ("the new binary refuses what the old drew", {}, {"refuse": True}, False, "FAIL"),
    ("both refuse", {"refuse": True}, {"refuse": True}, True, "same"),
    ("pictures of other sizes", {}, {"size": [100, 99]}, False, "FAIL"),
]


def main():
    work = tempfile.mkdtemp(prefix="compare-pictures-test-")
    binaries = {}
    for role in ("base", "new"):
        path = os.path.join(work, role)
        with open(path, "w") as out:
            out.write(STAND_IN % {"bench": os.path.dirname(SCRIPT), "role": role})
        os.chmod(path, 0o755)
        binaries[role] = path
    failures = []
    for number, (what, base, new, passes, verdict) in enumerate(CASES):
        scene = os.path.join(work, "case%d.wrl" % number)
        with open(scene, "w") as out:
            json.dump({"base": base, "new": new}, out)
        pictures = os.path.join(work, "pictures%d" % number)
        result = subprocess.run([sys.executable, SCRIPT, binaries["base"], binaries["new"], "--only-listed",
                                 "--scenes", scene, "--variants", "default", "--work", pictures],
                                capture_output=True, text=True)
        lines = result.stdout.splitlines()
        if (result.returncode == 0) != passes or not lines or not lines[0].startswith(verdict):
            failures.append("%s: exit %d, %r" % (what, result.returncode, result.stdout + result.stderr))
        differs = "changed" in new
        if differs != os.path.exists(os.path.join(pictures, "side_case%d_default.bmp" % number)):
            failures.append("%s: a side-by-side picture %s" % (what, "missing" if differs else "where none differ"))
    if failures:
        print("FAIL: " + "; ".join(failures))
        return 1
    print("PASS: %d cases" % len(CASES))
    return 0


if __name__ == "__main__":
    sys.exit(main())
