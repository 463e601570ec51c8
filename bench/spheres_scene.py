#!/usr/bin/env python3
"""A VRML 1.0 scene of N spheres (or other primitives) at random places in a
100-unit cube.

  spheres_scene.py COUNT OUT.wrl [--seed S] [--radius R] [--red] [--distinct] [--mixed] [--tori]

Each sphere is an object of its own (a separator holding its translation and
the sphere), as a modeller's scene of many small parts is; the seed makes the
same file every time. With --red the scene starts with a red material, which
bench/window_start.py looks for on the screen. With --distinct every sphere
has a radius of its own (between R/2 and 3R/2, six decimals); with --mixed
the objects are cubes, cones, cylinders and spheres in turn at random, each
of sizes of its own. With --tori the objects are tori (this system's own
node) whose tubes are each of a thickness of their own: no two have one
shape, so none share a mesh whatever their size.
"""
import argparse
import random
import sys


def primitive(kind, sizes, radius):
    """The node of one object: `sizes` draws a size about `radius`."""
    if kind == "Sphere":
        return f"Sphere {{ radius {sizes():.6f} }}"
    if kind == "Cube":
        return f"Cube {{ width {2 * sizes():.6f} height {2 * sizes():.6f} depth {2 * sizes():.6f} }}"
    if kind == "Cone":
        return f"Cone {{ bottomRadius {sizes():.6f} height {2 * sizes():.6f} }}"
    return f"Cylinder {{ radius {sizes():.6f} height {2 * sizes():.6f} }}"


def write_spheres(path, count, seed=1, radius=0.3, side=100.0, red=False, distinct=False, mixed=False, tori=False):
    places = random.Random(seed)
    # Sizes come from a stream of their own, so the places stay those of
    # the scene of equal spheres.
    sizes = random.Random(seed + 1)
    draw = (lambda: sizes.uniform(radius / 2, 3 * radius / 2)) if distinct or mixed else (lambda: radius)
    kinds = ["Cube", "Cone", "Cylinder", "Sphere"]
    with open(path, "w") as out:
        out.write("#VRML V1.0 ascii\n\nSeparator {\n")
        if red:
            out.write("  Material { diffuseColor 1 0 0 }\n")
        for _ in range(count):
            x, y, z = (places.uniform(-side / 2, side / 2) for _ in range(3))
            if tori:
                node = f"Torus {{ radius1 {radius:g} radius2 {radius * (0.1 + 0.4 * sizes.random()):.6f} }}"
            elif mixed:
                node = primitive(sizes.choice(kinds), draw, radius)
            elif distinct:
                node = primitive("Sphere", draw, radius)
            else:
                node = f"Sphere {{ radius {radius:g} }}"
            out.write(f"  Separator {{ Transform {{ translation {x:.4f} {y:.4f} {z:.4f} }} {node} }}\n")
        out.write("}\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("count", type=int)
    parser.add_argument("out")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--radius", type=float, default=0.3)
    parser.add_argument("--red", action="store_true")
    parser.add_argument("--distinct", action="store_true")
    parser.add_argument("--mixed", action="store_true")
    parser.add_argument("--tori", action="store_true")
    args = parser.parse_args()
    write_spheres(args.out, args.count, args.seed, args.radius, red=args.red, distinct=args.distinct,
                  mixed=args.mixed, tori=args.tori)
    return 0


if __name__ == "__main__":
    sys.exit(main())
