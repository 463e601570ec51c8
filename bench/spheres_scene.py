#!/usr/bin/env python3
"""A VRML 1.0 scene of N equal spheres at random places in a 100-unit cube.

  spheres_scene.py COUNT OUT.wrl [--seed S] [--radius R] [--red]

Each sphere is an object of its own (a separator holding its translation and
the sphere), as a modeller's scene of many small parts is; the seed makes the
same file every time. With --red the scene starts with a red material, which
bench/window_start.py looks for on the screen.
"""
import argparse
import random
import sys


def write_spheres(path, count, seed=1, radius=0.3, side=100.0, red=False):
    places = random.Random(seed)
    with open(path, "w") as out:
        out.write("#VRML V1.0 ascii\n\nSeparator {\n")
        if red:
            out.write("  Material { diffuseColor 1 0 0 }\n")
        for _ in range(count):
            x, y, z = (places.uniform(-side / 2, side / 2) for _ in range(3))
            out.write(f"  Separator {{ Transform {{ translation {x:.4f} {y:.4f} {z:.4f} }}"
                      f" Sphere {{ radius {radius:g} }} }}\n")
        out.write("}\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("count", type=int)
    parser.add_argument("out")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--radius", type=float, default=0.3)
    parser.add_argument("--red", action="store_true")
    args = parser.parse_args()
    write_spheres(args.out, args.count, args.seed, args.radius, red=args.red)
    return 0


if __name__ == "__main__":
    sys.exit(main())
