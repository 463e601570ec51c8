// Chains of booleans whose solid grows step by step, each step a small
// operand of a size and place of its own, and the loop that runs one while
// counting some work of each step against a bound that follows the step's
// operand, not the solid so far: what the kernel's tests of work that must
// stay at the cost of the cut share.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "solids/GmBoolean.h"
#include "solids/GmGeom.h"
#include "solids/GmMeshBuilder.h"
#include "tests/solids/SolidTestUtil.h"
#include "utilities/math/Mat3.h"

namespace chains {

using solvane::GmBoolOp;
using solvane::GmGeom;

inline std::unique_ptr<GmGeom> Box(const Vec3 &min, const Vec3 &max)
{
    return std::unique_ptr<GmGeom>(solvane::geomFromMesh(solvane::boxMesh(min, max)));
}

inline std::unique_ptr<GmGeom> Sphere(const Vec3 &centre, double radius, int segments)
{
    return std::unique_ptr<GmGeom>(solvane::geomFromMesh(solvane::uvSphereMesh(centre, radius, segments)));
}

// One step of a chain: the operation and the operand.
struct ChainStep {
    GmBoolOp op;
    std::unique_ptr<GmGeom> operand;
};

// Applies a step to the solid so far as a scene does: the solid is the
// receiver of GmGeom::unite or subtract and takes the result.
inline void Apply(GmGeom &solid, const ChainStep &step)
{
    if (step.op == GmBoolOp::Union) {
        solid.unite(step.operand.get());
    } else {
        solid.subtract(step.operand.get());
    }
}

struct ChainCase {
    const char *name;
    std::unique_ptr<GmGeom> (*start)();
    ChainStep (*step)(int i);
    int steps;
};

// Cubes hollowed out of a long slab, apart from each other and from its
// faces: each step makes a cavity and cuts no face of the slab.
inline std::unique_ptr<GmGeom> LongSlab() { return Box(Vec3(-60, -1, -2), Vec3(60, 1, 2)); }
inline ChainStep Cavity(int i)
{
    const double a = 0.2 + 0.003 * i;
    const Vec3 centre(-58 + 1.5 * i, -0.3 + 0.01 * (i % 7), 0.3 * (i % 5) - 0.6);
    return {GmBoolOp::Difference, Box(centre - Vec3(a, a, a), centre + Vec3(a, a, a))};
}

// Spheres dented into and bumped onto the top of the long slab, apart from
// each other.
inline ChainStep SlabDentOrBump(int i)
{
    const Vec3 centre(-58 + 1.6 * i, 1.0 + 0.02 * (i % 3), 0.4 * (i % 5) - 0.8);
    return {i % 2 == 0 ? GmBoolOp::Difference : GmBoolOp::Union, Sphere(centre, 0.3 + 0.002 * i, 8 + 2 * (i % 4))};
}

// A tower: each block smaller than the one before and standing sunk into
// its top, so that each step cuts the top it stands in and its own faces.
inline std::unique_ptr<GmGeom> TowerBase() { return Box(Vec3(-8, -1, -2), Vec3(8, 1, 2)); }
inline ChainStep Block(int i)
{
    const double a = 1.5 - 0.01 * i, height = 0.2 + 0.001 * i, sunk = 0.05;
    double top = 1.0;
    for (int k = 0; k < i; ++k) {
        top += 0.2 + 0.001 * k - sunk;
    }
    return {GmBoolOp::Union, Box(Vec3(-a, top - sunk, -a), Vec3(a, top + height, a))};
}

// Spheres of radii and segments of their own dented into and bumped onto a
// ball of many faces, at points spread over it far enough apart that no two
// meet: each step cuts the few faces of the ball under it and its own.
constexpr int kDents = 40;
inline std::unique_ptr<GmGeom> Ball() { return Sphere(Vec3(0, 0, 0), 10.0, 64); }
inline ChainStep BallDentOrBump(int i)
{
    const double z = 1.0 - 2.0 * (i + 0.5) / kDents, ring = std::sqrt(1.0 - z * z);
    const double turn = 2.399963229728653 * i;  // the golden angle
    const Vec3 centre = Vec3(ring * std::cos(turn), ring * std::sin(turn), z) * (9.9 + 0.003 * i);
    return {i % 2 == 0 ? GmBoolOp::Difference : GmBoolOp::Union, Sphere(centre, 0.5 + 0.004 * i, 12 + 2 * (i % 3))};
}

// Pits dug into the top of a slab, with cavities hollowed out beneath them
// between, each of a size of its own: the top face gains a hole a step and
// is cut each step a pit is dug, the walls of the pits before staying as
// they were. (A ball set apart gives the slab more faces than its first
// cuts take away, as a long chain's solid has.)
inline std::unique_ptr<GmGeom> PittedSlab()
{
    solvane::GmBooleanResult r =
        solvane::boolean_request(GmBoolOp::Union, *LongSlab(), *Sphere(Vec3(0, 0, 10), 1.0, 12));
    EXPECT_TRUE(r.ok) << r.message;
    return r.ok ? std::move(r.geom) : LongSlab();
}
inline ChainStep PitOrCavity(int i)
{
    const double a = 0.2 + 0.003 * i, x = -58 + 1.9 * i, z = 0.2 * (i % 5) - 0.4;
    if (i % 2 == 0) {
        return {GmBoolOp::Difference,
                Box(Vec3(x - a, 0.4 - 0.01 * (i % 7), z - 1.2 * a), Vec3(x + a, 1.5, z + 1.2 * a))};
    }
    return {GmBoolOp::Difference, Box(Vec3(x - a, -0.7, z - a), Vec3(x + a, -0.7 + 1.5 * a, z + a))};
}

// A number in [0, 1) of a step and a slot: every step draws its own
// operand, whatever the steps before it.
inline double Draw(int step, int slot)
{
    uint64_t x = (static_cast<uint64_t>(step) << 8 | static_cast<uint64_t>(slot)) + 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    return static_cast<double>(x >> 11) / 9007199254740992.0;
}


// A chain as a user builds one: a slab, then boxes, balls and cylinders of
// 0.3 to 0.9, each turned its own way, united with it or taken out of it at
// random places about its top (y from -0.3 to 0.6; the slab spans -0.5 to
// 0.5): some dent or bump the top, some lie inside as cavities, later ones
// cut the walls of earlier ones.
inline std::unique_ptr<GmGeom> WideSlab() { return Box(Vec3(-10, -0.5, -5), Vec3(10, 0.5, 5)); }
inline ChainStep TurnedPrimitive(int i)
{
    const double size = 0.3 + 0.6 * Draw(i, 0);
    const Vec3 at(-9.0 + 18.0 * Draw(i, 1), -0.3 + 0.9 * Draw(i, 2), -4.0 + 8.0 * Draw(i, 3));
    Vec3 axis(Draw(i, 4) - 0.5, Draw(i, 5) - 0.5, Draw(i, 6) - 0.5);
    axis = axis / axis.Length();
    solvane::GmMesh mesh;
    switch (static_cast<int>(3.0 * Draw(i, 8))) {
    case 0:
        mesh = solvane::boxMesh(Vec3(-0.75, -0.5, -0.6) * size, Vec3(0.75, 0.5, 0.6) * size);
        break;
    case 1:
        mesh = solvane::uvSphereMesh(Vec3(0, 0, 0), size, 10 + 2 * (i % 4));
        break;
    default:
        mesh = solvane::cylinderMesh(Vec3(0, -size, 0), 0.7 * size, 2.0 * size, 10 + 2 * (i % 3));
        break;
    }
    solvane::transformMesh(mesh, solvane::test::Turn(axis, 6.0 * Draw(i, 7) - 3.0), at);
    return {Draw(i, 9) < 0.5 ? GmBoolOp::Union : GmBoolOp::Difference,
            std::unique_ptr<GmGeom>(solvane::geomFromMesh(mesh))};
}

inline const ChainCase kGrowingChains[] = {
    {"cavities hollowed out of a slab", LongSlab, Cavity, 70},
    {"a tower of blocks each in the top of the one before", TowerBase, Block, 60},
    {"spheres dented into and bumped onto a ball", Ball, BallDentOrBump, kDents},
    {"pits dug into the top of a slab, cavities beneath", PittedSlab, PitOrCavity, 60},
};

// The step whose count went farthest past its bound (or, when none did, the
// first counted), with what it counted.
struct WorstStep {
    int step = -1;
    long counted = 0;
    long bound = 0;
    long excess() const { return counted - bound; }
};

// Runs the chain, counting each step's work as `counter` (a process counter
// of the kernel) grew over it against perOperandFace x the operand's faces +
// perStep. Steps before `firstCounted` are run, not counted. `each(i, geom,
// counted)` is called after every step with the solid it made and the
// step's count, to check more of it.
// The chain's solid is left in `geom`; a step that fails ends the chain with
// a test failure.
template <class Counter, class Each>
WorstStep RunGrowingChain(const ChainCase &c, std::unique_ptr<GmGeom> &geom, Counter counter, long perOperandFace,
                          long perStep, int firstCounted, Each each)
{
    WorstStep worst;
    geom = c.start();
    for (int i = 0; i < c.steps; ++i) {
        ChainStep step = c.step(i);
        const long bound = perOperandFace * step.operand->faceCount() + perStep;
        const long before = counter();
        solvane::GmBooleanResult r = solvane::boolean_request(step.op, *geom, *step.operand);
        if (!r.ok) {
            ADD_FAILURE() << c.name << ", step " << i << ": " << r.message;
            return worst;
        }
        geom = std::move(r.geom);
        const long counted = counter() - before;
        if (i >= firstCounted && (worst.step < 0 || counted - bound > worst.excess())) {
            worst = {i, counted, bound};
        }
        each(i, *geom, counted);
    }
    return worst;
}

}  // namespace chains
