// A cavity of a boolean's result is placed in the solid whose outer shell
// holds it by asking where points of the cavity lie about that shell. The
// work of asking takes the shell's faces a bounded number of times and then
// only the faces near each point: a slab grown a bump at every step and
// hollowed a cavity at every step (each kept in its solid) costs its faces
// once and each cavity the same, not its faces once for every cavity.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/PublicBooleans.h"
#include "solids/GmBoolean.h"
#include "solids/GmGeom.h"
#include "solids/GmShellBuilder.h"
#include "solids/GmValidity.h"
#include "solids/Solvane.h"
#include "tests/solids/SolidTestUtil.h"

using namespace solvane;
using solvane::test::Box;

namespace {

class CavityPlacing : public ::testing::Test {
protected:
    void SetUp() override { Solvane::Init(); }
};

// Replaces `geom` by its boolean with `b`. A refusal ends the test: an
// assertion in a lambda would end the lambda only, and the steps after it
// would work on the solid before (or on none).
void Apply(std::unique_ptr<GmGeom> &geom, GmBoolOp op, const GmGeom &b)
{
    std::unique_ptr<GmGeom> next = boolean_evaluate(op, *geom, b);
    if (!next) {
        throw std::runtime_error("a step of the fixture was refused");
    }
    geom = std::move(next);
}

struct HollowSlab {
    std::unique_ptr<GmGeom> geom;
    double volume = 0.0;
    long lastPlacingVisits = 0;  // visits of the last difference alone
};

// A slab [-L, L] x [-1, 1] x [-2, 2] with `bumps` blocks standing on its top
// and `cavities` cubes inside it, each of a size of its own. A second slab
// beside the first (its x from L + 2) holds `besideCavities` cubes.
HollowSlab MakeHollowSlab(int bumps, int cavities, int besideCavities)
{
    const double half = 2.0 + 1.5 * std::max(bumps, std::max(cavities, besideCavities));
    HollowSlab out;
    out.geom = Box(Vec3(-half, -1, -2), Vec3(half, 1, 2));
    out.volume = 2 * half * 2 * 4;
    auto apply = [&](GmBoolOp op, const GmGeom &b) { Apply(out.geom, op, b); };
    if (besideCavities > 0) {
        std::unique_ptr<GmGeom> beside = Box(Vec3(half + 2, -1, -2), Vec3(half + 2 + 3 * besideCavities, 1, 2));
        apply(GmBoolOp::Union, *beside);
        out.volume += 3 * besideCavities * 2 * 4;
    }
    for (int i = 0; i < bumps; ++i) {
        const double x = -half + 1.5 + 1.5 * i, a = 0.3 + 0.002 * i;
        apply(GmBoolOp::Union, *Box(Vec3(x - a, 0.5, -a), Vec3(x + a, 1.5 + 0.02 * i, a)));
        out.volume += 2 * a * 2 * a * (0.5 + 0.02 * i);
    }
    std::vector<std::pair<Vec3, double>> holes;
    for (int i = 0; i < cavities; ++i) {
        holes.emplace_back(Vec3(-half + 1.5 + 1.5 * i, -0.2 + 0.002 * i, 0.3 * (i % 5) - 0.6), 0.2 + 0.001 * i);
    }
    for (int i = 0; i < besideCavities; ++i) {
        holes.emplace_back(Vec3(half + 3.5 + 3 * i, 0.1, -0.5 + 0.1 * i), 0.3 + 0.01 * i);
    }
    for (const auto &[centre, a] : holes) {
        const long before = cavity_placing_visits();
        apply(GmBoolOp::Difference, *Box(centre - Vec3(a, a, a), centre + Vec3(a, a, a)));
        out.lastPlacingVisits = cavity_placing_visits() - before;
        out.volume -= 8 * a * a * a;
    }
    return out;
}

TEST_F(CavityPlacing, CostsTheFacesABoundedNumberOfTimesNotOncePerCavity)
{
    struct Case {
        int bumps, cavities, besideCavities;
    };
    // A cube votes with a few points; each point meets the triangles near
    // it, a few each of the slab's ends and the bumps near, once a shell
    // has been asked about enough points to be worth a grid. Before that,
    // a few dozen points scan every triangle of the shell (the faces here
    // are quadrilaterals, some with holes: a few triangles each).
    constexpr long kVisitsPerCavity = 4 * 40;
    constexpr long kVisitsPerFace = 32 * 3 + 8;
    const std::vector<Case> cases = {{4, 4, 0}, {16, 16, 0}, {160, 160, 0}, {24, 8, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.bumps) + " bumps, " + std::to_string(c.cavities) + " cavities, " +
                     std::to_string(c.besideCavities) + " beside");
        HollowSlab slab = MakeHollowSlab(c.bumps, c.cavities, c.besideCavities);
        ASSERT_NE(slab.geom, nullptr);
        GmValidityReport r = check_validity(*slab.geom);
        EXPECT_TRUE(r.ok) << r.text();
        EXPECT_NEAR(r.volume, slab.volume, 1e-6);
        // Every cavity went to the solid that holds it: no lone inverted shells.
        EXPECT_EQ(r.solids, c.besideCavities > 0 ? 2 : 1);
        EXPECT_EQ(r.shells, r.solids + c.cavities + c.besideCavities);
        const long cavitiesPlaced = c.cavities + c.besideCavities;
        const long faces = slab.geom->faceCount();
        EXPECT_LE(slab.lastPlacingVisits, kVisitsPerCavity * cavitiesPlaced + kVisitsPerFace * faces)
            << "the last difference placed " << cavitiesPlaced << " cavities in a result of " << faces
            << " faces with " << slab.lastPlacingVisits << " face and triangle visits";
    }
}

// A cavity inside one bump whose face lies in the plane of a face of the
// next bump along +x: points of the cavity see that face edge-on along x,
// where a count of crossings cannot tell, and the cavity is still placed in
// the solid around it. The bumps shrink along x so that each holds a cavity
// in the plane of the next one's side or top.
TEST_F(CavityPlacing, ACavityInThePlaneOfAFaceOfItsOuterShellIsPlacedInIt)
{
    struct Case {
        const char *plane;
        int axis;     // 1 the top (y), 2 a side (z)
        double sign;  // which side
    };
    const Case cases[] = {{"top", 1, 1.0}, {"side towards +z", 2, 1.0}, {"side towards -z", 2, -1.0}};
    constexpr int kBumps = 8;
    constexpr double kHalf = 2.0 + 1.5 * kBumps, kCavity = 0.08;
    auto width = [](int i) { return 0.6 - 0.02 * i; };
    auto top = [](int i) { return 1.5 + 0.02 * (kBumps - i); };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.plane);
        std::unique_ptr<GmGeom> geom = Box(Vec3(-kHalf, -1, -2), Vec3(kHalf, 1, 2));
        double volume = 2 * kHalf * 2 * 4;
        auto apply = [&](GmBoolOp op, const GmGeom &b) { Apply(geom, op, b); };
        for (int i = 0; i < kBumps; ++i) {
            const double x = -kHalf + 1.5 + 1.5 * i, a = width(i);
            apply(GmBoolOp::Union, *Box(Vec3(x - a, 0.5, -a), Vec3(x + a, top(i), a)));
            volume += 2 * a * 2 * a * (top(i) - 1);
        }
        for (int i = 0; i + 1 < kBumps; ++i) {
            Vec3 centre(-kHalf + 1.5 + 1.5 * i, 1.2, 0.0);
            if (c.axis == 1) {
                centre.y = top(i + 1) - kCavity;
            } else {
                centre.z = c.sign * (width(i + 1) - kCavity);
            }
            apply(GmBoolOp::Difference, *Box(centre - Vec3(kCavity, kCavity, kCavity), centre + Vec3(kCavity, kCavity, kCavity)));
            volume -= 8 * kCavity * kCavity * kCavity;
        }
        GmValidityReport r = check_validity(*geom);
        EXPECT_TRUE(r.ok) << r.text();
        EXPECT_NEAR(r.volume, volume, 1e-6);
        EXPECT_EQ(r.solids, 1) << "a cavity was left a solid of its own";
        EXPECT_EQ(r.shells, kBumps);
    }
}

// Cavities that a cut does not come near keep their place from the solid
// before: only the faces the cut changed are asked about their points, not
// the whole outer shell again. A slab holding cavities of sizes of their
// own gets a tower of blocks, each standing in the top of the one before
// (a smaller block every step, so each cut changes the top face it stands
// in and its own faces): the placing work of a step stays bounded by those
// faces and the number of cavities, however tall the tower has grown.
TEST_F(CavityPlacing, CavitiesACutLeavesAloneArePlacedAtTheCostOfTheCutNotOfTheSolid)
{
    struct Case {
        int cavities, blocks;
    };
    // A cavity votes with at most seven points of its own; each point is
    // asked about the triangles of the faces the cut took away and those it
    // made (the top face it stands in, with its hole, and the block's own
    // faces: a few dozen triangles).
    constexpr long kVisitsPerCavityPerStep = 7 * 64;
    const Case cases[] = {{3, 40}, {10, 90}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.cavities) + " cavities, " + std::to_string(c.blocks) + " blocks");
        std::unique_ptr<GmGeom> geom = Box(Vec3(-8, -1, -2), Vec3(8, 1, 2));
        double volume = 16 * 2 * 4;
        auto apply = [&](GmBoolOp op, const GmGeom &b) { Apply(geom, op, b); };
        for (int i = 0; i < c.cavities; ++i) {
            const double a = 0.15 + 0.01 * i;
            const Vec3 centre(-7 + 14.0 * i / c.cavities, -0.3 + 0.05 * i, 0.2 * (i % 4) - 0.3);
            apply(GmBoolOp::Difference, *Box(centre - Vec3(a, a, a), centre + Vec3(a, a, a)));
            volume -= 8 * a * a * a;
        }
        double top = 1.0;
        long worst = 0;
        int worstStep = -1;
        for (int i = 0; i < c.blocks; ++i) {
            const double a = 1.5 - 0.01 * i, height = 0.2 + 0.001 * i, sunk = 0.05;
            const long before = cavity_placing_visits(), carriedBefore = cavity_placings_carried();
            apply(GmBoolOp::Union, *Box(Vec3(-a, top - sunk, -a), Vec3(a, top + height, a)));
            const long visits = cavity_placing_visits() - before;
            EXPECT_EQ(cavity_placings_carried() - carriedBefore, c.cavities) << "block " << i;
            if (visits > worst) {
                worst = visits;
                worstStep = i;
            }
            volume += 4 * a * a * height;
            top += height;
        }
        GmValidityReport r = check_validity(*geom);
        EXPECT_TRUE(r.ok) << r.text();
        EXPECT_NEAR(r.volume, volume, 1e-6);
        EXPECT_EQ(r.solids, 1) << "a cavity was left a solid of its own";
        EXPECT_EQ(r.shells, 1 + c.cavities);
        EXPECT_LE(worst, kVisitsPerCavityPerStep * c.cavities)
            << "block " << worstStep << " of " << c.blocks << " placed " << c.cavities << " cavities with " << worst
            << " face and triangle visits in a result of " << geom->faceCount() << " faces";
    }
}

// A face the chain cuts again and again gathers the holes of every cut
// before (pits dug into the top of a slab): a cut of it changes one loop,
// and the placing of the cavities beneath reads the loops the cut changed
// and the faces it made, not every hole of the face again.
TEST_F(CavityPlacing, ACutOfAFaceWithManyHolesReadsTheLoopsItChangedNotEachHole)
{
    // A pit's box has six faces of four edges; the top's new hole four.
    constexpr long kUsesReadPerStep = 64;
    constexpr int kCavities = 4, kPits = 50;
    std::unique_ptr<GmGeom> geom = Box(Vec3(-50, -1, -2), Vec3(50, 1, 2));
    auto apply = [&](GmBoolOp op, const GmGeom &b) { Apply(geom, op, b); };
    for (int i = 0; i < kCavities; ++i) {
        const double a = 0.2 + 0.03 * i;
        const Vec3 centre(-40 + 25.0 * i, -0.4 + 0.05 * i, 0.3 * i - 0.4);
        apply(GmBoolOp::Difference, *Box(centre - Vec3(a, a, a), centre + Vec3(a, a, a)));
    }
    long worst = 0;
    int worstStep = -1;
    for (int i = 0; i < kPits; ++i) {
        const double a = 0.25 + 0.004 * i, x = -48 + 1.9 * i, z = 0.25 * (i % 5) - 0.5;
        const long before = cavity_placing_uses_read(), carriedBefore = cavity_placings_carried();
        apply(GmBoolOp::Difference, *Box(Vec3(x - a, 0.3 + 0.01 * (i % 7), z - 1.1 * a), Vec3(x + a, 1.5, z + 1.1 * a)));
        EXPECT_EQ(cavity_placings_carried() - carriedBefore, kCavities) << "pit " << i;
        const long read = cavity_placing_uses_read() - before;
        if (read > worst) {
            worst = read;
            worstStep = i;
        }
    }
    GmValidityReport r = check_validity(*geom);
    EXPECT_TRUE(r.ok) << r.text();
    EXPECT_EQ(r.solids, 1);
    EXPECT_EQ(r.shells, 1 + kCavities);
    EXPECT_LE(worst, kUsesReadPerStep) << "pit " << worstStep << " of " << kPits << " read " << worst
                                       << " edge uses placing the cavities, in a result of " << geom->faceCount()
                                       << " faces";
}

// Whatever a step does to the cavities (leaves them, opens one to the
// outside, fills one, cuts a new one, trims the solid they are in), the
// result placed from the operand's placings is the one placed afresh: the
// same step on a copy of the operand (a copy carries no placings) gives
// the same solids, shells, faces and volume, to the last bit.
TEST_F(CavityPlacing, PlacingsCarriedOverMatchThosePlacedAfresh)
{
    struct Step {
        const char *what;
        GmBoolOp op;
        Vec3 lo, hi;
    };
    const Step steps[] = {
        {"a cavity", GmBoolOp::Difference, Vec3(-5.2, -0.3, -0.3), Vec3(-4.8, 0.1, 0.2)},
        {"a second cavity", GmBoolOp::Difference, Vec3(-2.3, -0.5, 0.4), Vec3(-1.6, 0.2, 1.1)},
        {"a third cavity", GmBoolOp::Difference, Vec3(2.1, 0.0, -1.0), Vec3(2.35, 0.3, -0.7)},
        {"a bump far from them", GmBoolOp::Union, Vec3(4.0, 0.5, -0.5), Vec3(5.0, 1.7, 0.6)},
        {"a bump above the second", GmBoolOp::Union, Vec3(-2.5, 0.8, 0.2), Vec3(-1.2, 1.9, 1.4)},
        {"a fourth cavity, in the bump", GmBoolOp::Difference, Vec3(4.2, 1.0, -0.2), Vec3(4.5, 1.3, 0.1)},
        {"a hole down into the first", GmBoolOp::Difference, Vec3(-5.1, -0.1, -0.1), Vec3(-4.9, 1.5, 0.0)},
        {"the second filled", GmBoolOp::Union, Vec3(-2.4, -0.6, 0.3), Vec3(-1.5, 0.3, 1.2)},
        {"the end trimmed", GmBoolOp::Intersection, Vec3(-7.0, -3.0, -3.0), Vec3(7.5, 3.0, 3.0)},
        {"a cavity beside the third", GmBoolOp::Difference, Vec3(2.6, -0.4, -1.2), Vec3(3.05, -0.05, -0.65)},
        {"a slot through the slab", GmBoolOp::Difference, Vec3(0.5, -2.0, -2.5), Vec3(0.9, 2.0, 2.5)},
        {"a cube around the fourth", GmBoolOp::Union, Vec3(3.9, 0.9, -0.4), Vec3(4.8, 1.6, 0.3)},
        {"a bump on the third's side", GmBoolOp::Union, Vec3(1.0, 0.4, -1.9), Vec3(1.7, 1.3, -1.1)},
        {"a large cavity", GmBoolOp::Difference, Vec3(-6.5, -0.8, -1.6), Vec3(-3.5, 0.8, 1.6)},
        {"a block floating in it", GmBoolOp::Union, Vec3(-6.0, -0.5, -1.2), Vec3(-5.0, 0.5, 1.2)},
        {"a second block floating in it", GmBoolOp::Union, Vec3(-4.6, -0.4, -1.0), Vec3(-3.8, 0.4, 0.9)},
        {"a cavity in the first block", GmBoolOp::Difference, Vec3(-5.7, -0.2, -0.3), Vec3(-5.3, 0.2, 0.1)},
        {"a bump far from the blocks", GmBoolOp::Union, Vec3(5.5, 0.7, -1.0), Vec3(6.2, 1.4, -0.2)},
        {"a cavity in the second block", GmBoolOp::Difference, Vec3(-4.4, -0.1, -0.6), Vec3(-4.1, 0.2, -0.2)},
        {"the two blocks bridged", GmBoolOp::Union, Vec3(-5.2, -0.2, 0.5), Vec3(-4.4, 0.1, 0.8)},
        {"the bridge cut through", GmBoolOp::Difference, Vec3(-4.85, -0.6, 0.3), Vec3(-4.75, 0.6, 1.0)},
        {"a slot far off", GmBoolOp::Difference, Vec3(6.5, -2.0, -0.1), Vec3(6.7, 2.0, 0.1)},
    };
    std::unique_ptr<GmGeom> geom = Box(Vec3(-8, -1, -2), Vec3(8, 1, 2));
    const long carriedBefore = cavity_placings_carried();
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        const std::unique_ptr<GmGeom> b = Box(step.lo, step.hi);
        const GmGeom copy(*geom);
        std::unique_ptr<GmGeom> carried = boolean_evaluate(step.op, *geom, *b);
        std::unique_ptr<GmGeom> afresh = boolean_evaluate(step.op, copy, *b);
        ASSERT_NE(carried, nullptr);
        ASSERT_NE(afresh, nullptr);
        const GmValidityReport rc = check_validity(*carried), rf = check_validity(*afresh);
        EXPECT_TRUE(rc.ok) << rc.text();
        EXPECT_EQ(rc.solids, rf.solids);
        EXPECT_EQ(rc.shells, rf.shells);
        EXPECT_EQ(rc.volume, rf.volume);
        EXPECT_EQ(carried->faceCount(), afresh->faceCount());
        // Shell by shell, in order, the same solid holds it.
        std::vector<size_t> shape[2];
        for (int k = 0; k < 2; ++k) {
            for (GmSolid *solid : (k == 0 ? *carried : *afresh).liveSolids()) {
                shape[k].push_back(solid->shells.size());
                for (GmShell *shell : solid->shells) {
                    shape[k].push_back(shell->faces.size());
                }
            }
        }
        EXPECT_EQ(shape[0], shape[1]);
        geom = std::move(carried);
    }
    // Most steps leave most cavities alone: their placings were carried.
    EXPECT_GE(cavity_placings_carried() - carriedBefore, 10);
}

// The same, with steps drawn at random: blocks of sizes of their own, cut
// in, added and kept in common, inside the slab, across its faces and far
// from it, so that cavities, blocks floating in them and cavities in those
// come and go; at the origin, a thousandth of the size, and fifty times the
// size ten kilometres out.
TEST_F(CavityPlacing, RandomStepsPlaceCarriedCavitiesAsAfresh)
{
    struct Frame {
        double scale;
        Vec3 offset;
    };
    const Frame frames[] = {{1.0, Vec3(0, 0, 0)}, {1.0, Vec3(0, 0, 0)},  {1e-3, Vec3(0, 0, 0)},
                            {1.0, Vec3(0, 0, 0)}, {50.0, Vec3(1e4, -3e3, 7e3)}};
    uint32_t state = 12345;
    auto uniform = [&](double lo, double hi) {
        state = state * 1103515245u + 12345u;
        return lo + (hi - lo) * ((state >> 8) & 0xFFFF) / 65535.0;
    };
    const long carriedBefore = cavity_placings_carried();
    for (int run = 0; run < static_cast<int>(std::size(frames)); ++run) {
        const Frame &frame = frames[run];
        auto Box = [&](const Vec3 &lo, const Vec3 &hi) {
            return solvane::test::Box(lo * frame.scale + frame.offset, hi * frame.scale + frame.offset);
        };
        std::unique_ptr<GmGeom> geom = Box(Vec3(-8, -1, -2), Vec3(8, 1, 2));
        for (int step = 0; step < 40; ++step) {
            SCOPED_TRACE("run " + std::to_string(run) + " (size " + std::to_string(frame.scale) + "), step " +
                         std::to_string(step));
            const double pick = uniform(0, 1);
            const GmBoolOp op = pick < 0.55 ? GmBoolOp::Difference : pick < 0.95 ? GmBoolOp::Union : GmBoolOp::Intersection;
            std::unique_ptr<GmGeom> b;
            if (op == GmBoolOp::Intersection) {
                b = Box(Vec3(uniform(-9, -7.5), -3, -3), Vec3(uniform(7.5, 9), uniform(1.2, 3), 3));
            } else {
                const Vec3 centre(uniform(-7.5, 7.5), uniform(-1.2, 1.2), uniform(-1.8, 1.8));
                const Vec3 half(uniform(0.05, 0.8), uniform(0.05, 0.8), uniform(0.05, 0.8));
                b = Box(centre - half, centre + half);
            }
            const GmGeom copy(*geom);
            const GmBooleanResult carried = boolean_request(op, *geom, *b);
            const GmBooleanResult afresh = boolean_request(op, copy, *b);
            ASSERT_EQ(carried.ok, afresh.ok) << carried.message << " / " << afresh.message;
            if (!carried.ok) {
                continue;  // an honest refusal either way: the solid stays
            }
            const GmValidityReport rc = check_validity(*carried.geom), rf = check_validity(*afresh.geom);
            EXPECT_TRUE(rc.ok) << rc.text();
            ASSERT_EQ(rc.solids, rf.solids);
            ASSERT_EQ(rc.shells, rf.shells);
            ASSERT_EQ(rc.volume, rf.volume);
            std::vector<size_t> shape[2];
            for (int k = 0; k < 2; ++k) {
                for (GmSolid *solid : (k == 0 ? *carried.geom : *afresh.geom).liveSolids()) {
                    shape[k].push_back(solid->shells.size());
                    for (GmShell *shell : solid->shells) {
                        shape[k].push_back(shell->faces.size());
                    }
                }
            }
            ASSERT_EQ(shape[0], shape[1]);
            geom = std::move(const_cast<GmBooleanResult &>(carried).geom);
        }
    }
    // Most of the steps leave most cavities alone.
    EXPECT_GE(cavity_placings_carried() - carriedBefore, 150);
}

}  // namespace

// A ball of many faces with one face missing (a shell left open, as a cut
// that cannot close its edges leaves one) around many small hollow
// tetrahedra of sizes of their own. An open shell has no inside for the
// winding number to tell, and the placing asks it of a bounded number of
// points, not of every point of every cavity: the work stays within a small
// multiple of the shell's faces however many cavities there are.
TEST_F(CavityPlacing, CavitiesAroundAnOpenShellCostABoundedNumberOfItsFaces)
{
    struct Case {
        int segments, cavities;
    };
    // The shell's faces: gathered once, scanned for the first few dozen
    // points, and summed for a bounded number of winding numbers (64). Each
    // cavity: its few points, each looking at the triangles of one cell of
    // the shell's grid.
    constexpr long kVisitsPerShellFace = 1 + 32 + 64 + 7;
    constexpr long kVisitsPerCavity = 1000;
    for (const Case c : {Case{32, 40}, Case{64, 150}, Case{48, 400}}) {
        SCOPED_TRACE(std::to_string(c.segments) + " segments, " + std::to_string(c.cavities) + " cavities");
        fixtures::Tri mesh = fixtures::UvSphere(0, 0, 0, 1.0, c.segments);
        mesh.tris.resize(mesh.tris.size() - 3);
        const long shellFaces = static_cast<long>(mesh.tris.size() / 3);
        for (int k = 0; k < c.cavities; ++k) {
            // Corners turned inwards: a cavity of negative volume.
            const double a = 0.01 + 0.00003 * k;
            const Vec3 at(-0.5 + 0.0025 * k, 0.2 * std::sin(0.7 * k), 0.2 * std::cos(0.7 * k));
            const int first = static_cast<int>(mesh.xyz.size() / 3);
            for (const Vec3 &corner : {at, at + Vec3(a, 0, 0), at + Vec3(0, a, 0), at + Vec3(0, 0, a)}) {
                mesh.xyz.insert(mesh.xyz.end(), {corner.x, corner.y, corner.z});
            }
            for (const int t : {0, 1, 2, 0, 3, 1, 0, 2, 3, 1, 3, 2}) {
                mesh.tris.push_back(first + t);
            }
        }
        const long before = cavity_placing_visits();
        std::unique_ptr<GmGeom> g = fixtures::PublicSolid(mesh);
        const long visits = cavity_placing_visits() - before;
        ASSERT_NE(g, nullptr);
        EXPECT_LE(visits, kVisitsPerShellFace * shellFaces + kVisitsPerCavity * c.cavities)
            << "placing " << c.cavities << " cavities about an open shell of " << shellFaces
            << " faces visited faces and triangles " << visits << " times";
        // Every cavity is kept, in the solid of the open shell or alone.
        long shells = 0;
        for (const GmSolid *solid : g->liveSolids()) {
            shells += static_cast<long>(solid->shells.size());
        }
        EXPECT_EQ(shells, 1 + c.cavities);
    }
}

// A copy makes each outer shell of a solid a solid of its own and places
// each cavity in the smallest outer shell around it. A long slab hollowed
// by many cavities, held in one solid with small lumps apart from it and a
// larger lump hollowed by a cavity of its own (as a chain's unions leave
// lumps beside its slab): each cavity asks only the shells whose boxes
// hold it, the smaller first, and the slab, the first shell and asked last,
// is taken without asking. A sum over the slab's faces per cavity was most
// of what a chain's copies cost. Every cavity still lands in its shell.
TEST_F(CavityPlacing, ACopyAsksEachCavityOfTheOuterShellsAboutItOnly)
{
    struct Case {
        int cavities, lumps;
    };
    const Case cases[] = {{4, 1}, {24, 3}, {80, 6}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.cavities) + " cavities, " + std::to_string(c.lumps) + " lumps");
        const double half = 2.0 + 1.5 * c.cavities;
        std::unique_ptr<GmGeom> geom = Box(Vec3(-half, -1, -2), Vec3(half, 1, 2));
        double volume = 2 * half * 2 * 4;
        auto apply = [&](GmBoolOp op, const GmGeom &b) { Apply(geom, op, b); };
        for (int i = 0; i < c.cavities; ++i) {
            const Vec3 centre(-half + 1.5 + 1.5 * i, -0.2 + 0.002 * i, 0.3 * (i % 5) - 0.6);
            const double a = 0.2 + 0.001 * i;
            apply(GmBoolOp::Difference, *Box(centre - Vec3(a, a, a), centre + Vec3(a, a, a)));
            volume -= 8 * a * a * a;
        }
        // Lumps smaller than any cavity: a cavity placed in one leaves its
        // solid inside out.
        for (int j = 0; j < c.lumps; ++j) {
            const double x = -half + 1.0 + 3.0 * j;
            apply(GmBoolOp::Union, *Box(Vec3(x, 2.0, -0.1), Vec3(x + 0.2, 2.2, 0.1)));
            volume += 0.2 * 0.2 * 0.2;
        }
        apply(GmBoolOp::Union, *Box(Vec3(-1, 3, -1), Vec3(1, 5, 1)));
        apply(GmBoolOp::Difference, *Box(Vec3(-0.5, 3.5, -0.5), Vec3(0.5, 4.5, 0.5)));
        volume += 8.0 - 1.0;
        // All in the slab's solid, the slab's outer shell first.
        std::vector<GmSolid *> solids = geom->liveSolids();
        ASSERT_EQ(solids.size(), static_cast<size_t>(c.lumps + 2));
        GmSolid *slab = *std::max_element(solids.begin(), solids.end(), [](const GmSolid *a, const GmSolid *b) {
            return a->shells.size() < b->shells.size();
        });
        ASSERT_GT(slab->shells.front()->volume, 4 * half);
        for (GmSolid *s : solids) {
            if (s == slab) {
                continue;
            }
            std::vector<GmShell *> shells = std::move(s->shells);
            s->shells.clear();
            geom->remove_solid(s);
            for (GmShell *sh : shells) {
                geom->add_shell_to_solid(slab, sh);
            }
        }
        ASSERT_EQ(geom->liveSolids().size(), 1u);
        const long before = GmGeom::cavityWindingFaceCount();
        GmGeom copy(*geom);
        const long summed = GmGeom::cavityWindingFaceCount() - before;
        // The hollow lump is asked about its own cavity, and no cavity of
        // the slab is asked of the slab.
        EXPECT_LE(summed, 6 * (c.lumps + 1)) << "faces summed over to place " << c.cavities + 1 << " cavities";
        GmValidityReport r = check_validity(copy);
        EXPECT_TRUE(r.ok) << r.text();
        EXPECT_NEAR(r.volume, volume, 1e-6);
        EXPECT_EQ(r.solids, c.lumps + 2);
        EXPECT_EQ(r.shells, r.solids + c.cavities + 1);
        for (const GmSolid *s : copy.liveSolids()) {
            double held = 0.0;
            for (const GmShell *sh : s->shells) {
                held += sh->volume;
            }
            EXPECT_GT(held, 0.0) << "a solid of the copy holds a cavity larger than itself";
        }
    }
}
