#!/usr/bin/env python3
"""A formula whose result no field can hold (inf, -inf, nan, a size no float holds) through every output:
--convert to .kvrx, .wrl, .iv and .stl and --render. The result is refused (the command names the formula
and says the field keeps its value), so each output is that of the field's own value: no output holds a
number that is not finite, the scene text reads back without a refused value, and the STL's volume is
that of the cube whose formula gives NIL (which leaves the field as it was).

Arguments: the fennix program and a folder for the files. Prints PASS: or FAIL: with what was seen."""
import os
import re
import subprocess
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '../lib'))
from stl import volume as stl_volume  # noqa: E402

SCENE = """#VRML V1.0 ascii 102
Separator {
ParametricObject {
Object {
NodeName "PO"
Transform {
}
Separator {
DEF 1_1 ParametricModel {
Object {
Transform {
}
Separator {
DEF 1_2 Cube {
}
}
}
 PMParamList {
  20005 w 1 [ ]
 }
PMFormulaList {
[
0 1_2 %s "%s" ,
 ] }
}
}
}
 POParamList {
  w 2}
}
}
"""
# The field, the formula, the number the message gives.
CASES = [
    ("width", "(/ 1 0)", "inf"),
    ("width", "(- 0 (/ 1 0))", "-inf"),
    ("height", "(sqrt -1)", "nan"),
    ("depth", "(* 1e308 10)", "inf"),
    ("width", "(* w 1e300)", "e+300"),
]
NOT_FINITE = re.compile(r"(?<![A-Za-z_])-?(inf|nan)(?![A-Za-z_])|e\+300", re.IGNORECASE)


def run(*args):
    result = subprocess.run(list(args), capture_output=True, text=True, timeout=300)
    return result.returncode, result.stderr


def main():
    fennix, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    problems = []
    reference = os.path.join(out, "formula_nil.kvrx")
    with open(reference, "w") as f:
        f.write(SCENE % ("width", "nil"))
    status, errors = run(fennix, "--convert", reference, os.path.join(out, "formula_nil.stl"))
    if status != 0:
        print("FAIL: the scene whose formula gives NIL fails: " + errors.strip()[-300:])
        return 1
    kept_volume = stl_volume(os.path.join(out, "formula_nil.stl"))
    for number, (field, formula, said) in enumerate(CASES):
        label = "%s %s" % (field, formula)
        scene = os.path.join(out, "formula%d.kvrx" % number)
        with open(scene, "w") as f:
            f.write(SCENE % (field, formula))
        for kind in (".kvrx", ".wrl", ".iv", ".stl", ".bmp"):
            target = os.path.join(out, "formula%d_out%s" % (number, kind))
            if kind == ".bmp":
                status, errors = run(fennix, "--render", scene, "--out", target, "--size", "32x32")
            else:
                status, errors = run(fennix, "--convert", scene, target)
            if status != 0:
                problems.append("%s: %s fails: %s" % (label, kind, errors.strip()[-300:]))
                continue
            if formula not in errors or said not in errors or "keeps its value" not in errors:
                problems.append("%s: %s does not say the result %s was refused: %s" % (label, kind, said,
                                                                                      errors.strip()[-300:]))
            if kind in (".kvrx", ".wrl", ".iv"):
                text = open(target, encoding="utf-8", errors="replace").read()
                # The formula's own text is written as it stands.
                values = text.replace('"%s"' % formula, '""')
                if NOT_FINITE.search(values):
                    problems.append("%s: the %s holds %s" % (label, kind, NOT_FINITE.search(values).group(0)))
            if kind == ".kvrx":
                again = os.path.join(out, "formula%d_again.kvrx" % number)
                status, errors = run(fennix, "--convert", target, again)
                # The formula is refused again; the reader itself refuses nothing.
                refusals = [line for line in errors.splitlines() if line.startswith("Warning:")]
                if status != 0 or refusals:
                    problems.append("%s: the written scene does not read back: %s" % (label, errors.strip()[-300:]))
            if kind == ".stl" and abs(stl_volume(target) - kept_volume) > 1e-4:
                problems.append("%s: the STL's volume is %.6g, not the kept cube's %g" % (label, stl_volume(target),
                                                                                         kept_volume))
    print(("FAIL: " + "; ".join(problems)) if problems else "PASS: %d formulas through 5 outputs" % len(CASES))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
