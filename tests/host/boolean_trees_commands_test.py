#!/usr/bin/env python3
"""Every command that writes or draws a scene, on boolean trees: --convert to .kvrx, .wrl, .iv and
.stl, --render and the scripting channel's SaveToString and Save. A tree with a boolean that cannot be evaluated fails
each of them (exit 1 or an error reply) naming the boolean, and leaves no output; any other tree is
written whole, its STL and Inventor volumes those of the tree (sampled apart from the kernel), or
refused by every command alike when the kernel cannot cut it.

Cases: the nested union of a sphere, a cube and a hollow sphere (its inner boolean was dropped and the
lone sphere written with exit 0), a boolean whose operation is a word, a fraction or a number outside
0..3 (a union was written with exit 0) and one of each operation it takes, then generated trees of turned cubes (depth 1-4, every operation,
hollow operands, operands that fail).
Arguments: the fennix program, a folder for the files, and optionally the number of trees, and a part
of them as K/N: the trees whose seed leaves K when divided by N (part 0 also takes the nested cases),
so that the parts run side by side. Prints PASS: or FAIL: with what was seen."""
import json
import os
import re
import shutil
import subprocess
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '../lib'))
import boolean_trees  # noqa: E402
from stl import volume as stl_volume  # noqa: E402

NESTED_HOLLOW = """#VRML V1.0 ascii
Separator {
DEF outer Boolean {
  operation 0
  Separator { Transform { translation (0,6,0) } Sphere { } }
  Separator { Boolean { operation 0
     Separator { Transform { translation (3,0,0) } Cube { width 2 height 2 depth 2 } }
     Separator { Boolean { operation 2
        Separator { Sphere { radius 2 } }
        Separator { Sphere { radius 1 } } } }
  } }
}
}
"""
# Two cubes of side 2 overlapping by half: union 12, intersection and either difference 4.
CUBE_PAIR = """#VRML V1.0 ascii
Separator {
DEF pair Boolean {
  operation %s
  Separator { Cube { width 2 height 2 depth 2 } }
  Separator { Transform { translation (1,0,0) } Cube { width 2 height 2 depth 2 } }
}
}
"""
CUBE_PAIR_VOLUMES = {"0": 12.0, "1": 4.0, "2": 4.0, "3": 4.0}
CUBE_PAIR_UNTAKEN = ("difference", "7", "-1", "2.5")

# The meshes' own volumes: the unit sphere's mesh, a cube of side 2 touching the hollow sphere, and
# the hollow sphere (28.85 as its meshes have it).
NESTED_HOLLOW_VOLUME = 4.12 + 8.0 + 28.85


def run(fennix, *args):
    result = subprocess.run([fennix, *args], capture_output=True, text=True, timeout=300)
    return result.returncode, result.stdout + result.stderr


def inventor_volume(path):
    text = open(path).read()
    points_text = text[text.index("point [") + 7:text.index("]", text.index("point ["))]
    points = [tuple(float(x) for x in line.strip().rstrip(",").split())
              for line in points_text.strip().splitlines() if line.strip()]
    # Every face set's triangles: the shapes come in face sets of their own
    # kind (solid or not); line sets hold no volume.
    indices = []
    for block in re.findall(r"IndexedFaceSet \{\s*coordIndex \[([^\]]*)\]", text):
        indices += [int(x) for x in block.replace(",", " ").split()]
    volume = 0.0
    for k in range(0, len(indices), 4):
        a, b, c = (points[i] for i in indices[k:k + 3])
        volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                   a[2] * (b[0] * c[1] - b[1] * c[0])) / 6.0
    return volume


def channel_save(fennix, scene):
    """Asks the scripting channel for the scene as text, then saves it under its own name: the error of
    each, or None."""
    proc = subprocess.Popen([fennix, "--stdio", scene], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)
    errors = {}
    try:
        for request, method, params in ((1, "SaveToString", []), (2, "Save", [0])):
            proc.stdin.write(json.dumps({"id": request, "method": method, "params": params}) + "\n")
            proc.stdin.flush()
            while True:
                line = proc.stdout.readline()
                if not line:
                    errors[method] = "fennix closed its output"
                    break
                message = json.loads(line)
                if message.get("id") == request:
                    errors[method] = message["error"]["message"] if "error" in message else None
                    break
    finally:
        proc.stdin.close()
        proc.wait(timeout=60)
    return errors


def check_scene(fennix, out, label, text, fails, volume, slack, problems):
    """Runs every command on the scene; `fails` is the boolean's name or True when one must fail."""
    scene = os.path.join(out, label + ".kvrx")
    with open(scene, "w") as f:
        f.write(text)
    outputs = {kind: os.path.join(out, label + "_out" + kind) for kind in (".kvrx", ".wrl", ".iv", ".stl", ".bmp")}
    for path in outputs.values():
        if os.path.exists(path):
            os.remove(path)
    results = {}
    for kind in (".kvrx", ".wrl", ".iv", ".stl"):
        results["--convert " + kind] = run(fennix, "--convert", scene, outputs[kind])
    results["--render"] = run(fennix, "--render", scene, "--out", outputs[".bmp"], "--size", "32x32")
    saved = os.path.join(out, label + "_saved.kvrx")
    shutil.copyfile(scene, saved)
    for method, error in channel_save(fennix, saved).items():
        results["channel " + method] = (1 if error else 0, error or "")
    # A tree the kernel cannot cut is refused by every command alike.
    refused_by_kernel = False
    if not fails and all(status != 0 and "could not be evaluated" in said for status, said in results.values()):
        fails = True
        refused_by_kernel = True
    for command, (status, said) in results.items():
        if fails:
            if status == 0:
                problems.append("%s: %s exits 0 with a boolean that cannot be evaluated" % (label, command))
            elif "could not be evaluated" not in said or (isinstance(fails, str) and fails not in said):
                problems.append("%s: %s does not name the failed boolean: %s" % (label, command, said.strip()[-300:]))
        elif status != 0:
            problems.append("%s: %s fails: %s" % (label, command, said.strip()[-300:]))
    if fails:
        written = [kind for kind, path in outputs.items() if os.path.exists(path)]
        if written:
            problems.append("%s: failed commands wrote %s" % (label, ", ".join(written)))
        return "refused by the kernel" if refused_by_kernel else "refused"
    for kind, measure in ((".stl", stl_volume), (".iv", inventor_volume)):
        if os.path.exists(outputs[kind]):
            got = measure(outputs[kind])
            if abs(got - volume) > slack:
                problems.append("%s: the %s volume is %.4g, the tree's %.4g (within %.3g)" % (label, kind, got, volume, slack))
                return "wrong"
    return "written"


def main():
    fennix, out = sys.argv[1], sys.argv[2]
    trees = int(sys.argv[3]) if len(sys.argv) > 3 else 24
    part, parts = (int(n) for n in sys.argv[4].split("/")) if len(sys.argv) > 4 else (0, 1)
    seeds = [seed for seed in range(trees) if seed % parts == part]
    os.makedirs(out, exist_ok=True)
    problems = []
    if part == 0:
        check_scene(fennix, out, "nested_hollow", NESTED_HOLLOW, False, NESTED_HOLLOW_VOLUME, 0.2, problems)
        broken = NESTED_HOLLOW.replace("Sphere { radius 1 }",
                                       "Coordinate3 { point [(0,0,0) , (1,0,0) , (0,1,0) , (nan,0,1)] }\n"
                                       "IndexedFaceSet { coordIndex [0, 2, 1, -1, 0, 1, 3, -1, 1, 2, 3, -1, 2, 0, 3, "
                                       "-1] }")
        check_scene(fennix, out, "nested_failing", broken, "\"outer\"", 0.0, 0.0, problems)
        for operation in CUBE_PAIR_UNTAKEN:
            check_scene(fennix, out, "operation_" + operation, CUBE_PAIR % operation, "\"pair\"", 0.0, 0.0, problems)
        for operation, volume in CUBE_PAIR_VOLUMES.items():
            check_scene(fennix, out, "operation_" + operation, CUBE_PAIR % operation, False, volume, 1e-4, problems)
    counts = {"written": 0, "refused": 0, "refused by the kernel": 0, "wrong": 0}
    for seed in seeds:
        failing = seed % 4 == 3
        tree = boolean_trees.random_tree(seed, failing=failing)
        volume, error = boolean_trees.sampled_volume(tree, 20000, seed)
        # Sampling error, and the kernel's tolerance on surfaces of a few units.
        slack = 5 * error + 0.02
        counts[check_scene(fennix, out, "tree%d" % seed, boolean_trees.scene_text(tree), failing, volume, slack,
                           problems)] += 1
    summary = "%d trees: %d written, %d refused for an operand that fails, %d refused by the kernel, %d wrong" % (
        len(seeds), counts["written"], counts["refused"], counts["refused by the kernel"], counts["wrong"])
    # The kernel refuses a cut now and then (honestly, every command alike);
    # most trees are cut.
    if counts["refused by the kernel"] * 4 > len(seeds):
        problems.append("the kernel refused %d trees of %d" % (counts["refused by the kernel"], len(seeds)))
    print(("FAIL: " + summary + "; " + "; ".join(problems)) if problems else "PASS: " + summary)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
