"""Random boolean trees written as scene text, with what each tree's solid holds.

A tree is nested Boolean blocks (depth 1-4, every operation) over turned cubes of random sizes and
places: cubes are what their meshes are, so whether a point lies in the result is known exactly and
its volume is estimated by sampling, apart from the kernel. An operand may be hollow (a cube less a
smaller cube inside it) or one that fails (a mesh with a point that is not a number), which fails
every boolean it stands in. Seeded: the same seed gives the same tree.
"""
import math
import random

UNION, INTERSECTION, DIFFERENCE, DIFFERENCE_FROM_LAST = 0, 1, 2, 3
OPERATIONS = (UNION, INTERSECTION, DIFFERENCE, DIFFERENCE_FROM_LAST)


def _rotation(axis, angle):
    x, y, z = axis
    c, s, t = math.cos(angle), math.sin(angle), 1 - math.cos(angle)
    return ((t * x * x + c, t * x * y - s * z, t * x * z + s * y),
            (t * x * y + s * z, t * y * y + c, t * y * z - s * x),
            (t * x * z - s * y, t * y * z + s * x, t * z * z + c))


class Cube:
    """A box of sides `size` turned by `angle` about `axis` and moved to `at`."""

    def __init__(self, size, axis, angle, at):
        self.size, self.axis, self.angle, self.at = size, axis, angle, at
        self.turn = _rotation(axis, angle)

    def contains(self, p):
        # Sampling asks this hundreds of thousands of times: written out, the
        # same sums in the same order.
        (a0, a1, a2), (b0, b1, b2), (c0, c1, c2) = self.turn
        d0, d1, d2 = p[0] - self.at[0], p[1] - self.at[1], p[2] - self.at[2]
        size = self.size
        # The turn's transpose takes the point back into the cube's frame.
        return (abs(a0 * d0 + b0 * d1 + c0 * d2) <= size[0] / 2 and abs(a1 * d0 + b1 * d1 + c1 * d2) <= size[1] / 2
                and abs(a2 * d0 + b2 * d1 + c2 * d2) <= size[2] / 2)

    def box(self):
        reach = [sum(abs(self.turn[k][c]) * self.size[c] / 2 for c in range(3)) for k in range(3)]
        return ([self.at[k] - reach[k] for k in range(3)], [self.at[k] + reach[k] for k in range(3)])

    def text(self):
        w, h, d = self.size
        return ("Separator {\nTransform {\n\ttranslation (%r,%r,%r)\n\trotation (%r,%r,%r) %r\n}\n"
                "Cube {\n\twidth %r\n\theight %r\n\tdepth %r\n}\n}\n"
                % (*self.at, *self.axis, self.angle, w, h, d))

    def fails(self):
        return False


class Broken:
    """A closed mesh with a point that is not a number: the boolean it stands in fails."""

    def contains(self, p):
        return False

    def box(self):
        return ([0, 0, 0], [0, 0, 0])

    def text(self):
        return ("Separator {\nCoordinate3 {\n\tpoint [(0,0,0) , (1,0,0) , (0,1,0) , (nan,0,1)]\n}\n"
                "IndexedFaceSet {\n\tcoordIndex [0, 2, 1, -1, 0, 1, 3, -1, 1, 2, 3, -1, 2, 0, 3, -1]\n}\n}\n")

    def fails(self):
        return True


class Boolean:
    def __init__(self, operation, operands, name=""):
        self.operation, self.operands, self.name = operation, operands, name

    def contains(self, p):
        # An operand is asked only when its answer can still change the result.
        operands = self.operands
        if self.operation == UNION:
            return any(o.contains(p) for o in operands)
        if self.operation == INTERSECTION:
            return all(o.contains(p) for o in operands)
        if self.operation == DIFFERENCE:
            return operands[0].contains(p) and not any(o.contains(p) for o in operands[1:])
        return operands[-1].contains(p) and not any(o.contains(p) for o in operands[:-1])

    def box(self):
        boxes = [o.box() for o in self.operands]
        return ([min(b[0][k] for b in boxes) for k in range(3)], [max(b[1][k] for b in boxes) for k in range(3)])

    def text(self):
        head = ("DEF %s " % self.name if self.name else "") + "Boolean {\n\toperation %d\n" % self.operation
        # An operand is a group: a nested boolean stands in a separator of its own.
        operands = "".join(("Separator {\n%s}\n" % o.text()) if isinstance(o, Boolean) else o.text()
                           for o in self.operands)
        return head + operands + "}\n"

    def fails(self):
        return any(o.fails() for o in self.operands)


def _cube(rng, near, spread):
    size = [rng.uniform(0.4, 2.5) for _ in range(3)]
    axis = [rng.uniform(-1, 1) for _ in range(3)]
    length = math.sqrt(sum(a * a for a in axis)) or 1.0
    axis = [a / length for a in axis] if length > 1e-3 else [0.0, 0.0, 1.0]
    at = [near[k] + rng.uniform(-spread, spread) for k in range(3)]
    return Cube(size, axis, rng.uniform(-math.pi, math.pi), at)


def _hollow(rng, near):
    """A cube less a smaller cube inside it: two shells, the inner one turned inside out."""
    outer = _cube(rng, near, 0.8)
    outer.size = [max(s, 1.0) for s in outer.size]
    inner = Cube([s * 0.5 for s in outer.size], outer.axis, outer.angle, list(outer.at))
    return Boolean(DIFFERENCE, [outer, inner])


def random_tree(seed, depth=None, failing=False):
    """A tree of the seed: its depth (1-4) and operations drawn from it. With `failing`, one operand
    fails, placed as the first operand all the way down, which every evaluation makes."""
    rng = random.Random(seed)
    depth = depth or rng.randint(1, 4)
    names = iter("tree%d_%d" % (seed, k) for k in range(1000))

    def build(level, first_line):
        operation = rng.choice(OPERATIONS)
        count = rng.randint(2, 3)
        operands = []
        for k in range(count):
            on_line = first_line and k == 0
            if level + 1 < depth and (on_line or rng.random() < 0.5):
                operands.append(build(level + 1, on_line))
            elif failing and on_line:
                operands.append(Broken())
            elif rng.random() < 0.2:
                operands.append(_hollow(rng, (0.0, 0.0, 0.0)))
            else:
                operands.append(_cube(rng, (0.0, 0.0, 0.0), 1.2))
        # Difference from the last makes the last first in line.
        if operation == DIFFERENCE_FROM_LAST and first_line:
            operands.append(operands.pop(0))
        return Boolean(operation, operands, next(names) if rng.random() < 0.5 else "")

    return build(0, True)


def scene_text(tree):
    return "#VRML V1.0 ascii\nSeparator {\n" + tree.text() + "}\n"


def sampled_volume(tree, samples, seed=1):
    """The tree's volume estimated from `samples` points in its box, and the estimate's standard error."""
    rng = random.Random(seed)
    low, high = tree.box()
    box = 1.0
    for k in range(3):
        box *= max(high[k] - low[k], 0.0)
    if box == 0.0:
        return 0.0, 0.0
    hits = sum(tree.contains([rng.uniform(low[k], high[k]) for k in range(3)]) for _ in range(samples))
    share = hits / samples
    return box * share, box * math.sqrt(max(share * (1 - share), 1.0 / samples) / samples)


class _Nothing:
    """Stands in for an operand taken out of a tree: it holds no point."""

    def contains(self, p):
        return False


def cubes(tree):
    """The tree's cubes, depth first."""
    if isinstance(tree, Cube):
        return [tree]
    if isinstance(tree, Boolean):
        return [c for o in tree.operands for c in cubes(o)]
    return []


def shrink(tree, seed, largest_ratio=1e6):
    """Shrinks one cube of the tree in three (at least one) by a factor drawn evenly in its exponent
    from 1 to `largest_ratio`, about the cube's own centre; returns the shrunk cubes."""
    rng = random.Random(seed * 7919 + 1)
    found = cubes(tree)
    chosen = [c for c in found if rng.random() < 1.0 / 3.0] or found[:1]
    for cube in chosen:
        factor = 10.0 ** -rng.uniform(0.0, math.log10(largest_ratio))
        cube.size = [s * factor for s in cube.size]
    return chosen


def _replaced(tree, old, new):
    if isinstance(tree, Boolean):
        return Boolean(tree.operation, [new if o is old else _replaced(o, old, new) for o in tree.operands],
                       tree.name)
    return tree


def cube_matters(tree, cube):
    """Whether the tree without `cube` differs from the tree at the cube's centre: then a result that
    answers there as the tree without it would left the cube out."""
    return tree.contains(cube.at) != _replaced(tree, cube, _Nothing()).contains(cube.at)
