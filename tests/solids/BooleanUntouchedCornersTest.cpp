// A boolean leaves the corners of its operands that no cut reached where
// they were, bit for bit: the cut works about the pair's centre, and a
// corner taken there and back may come back moved by a rounding; step after
// step of a chain the parts of a model far from every cut would creep.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "solids/GmBoolean.h"
#include "solids/GmGeom.h"
#include "solids/GmValidity.h"
#include "solids/Solvane.h"
#include "tests/solids/GrowingChains.h"

using namespace solvane;

namespace {

class BooleanUntouchedCorners : public ::testing::Test {
protected:
    void SetUp() override
    {
        Solvane::Init();
        set_boolean_validation(true);
    }
};

double Reach(const GmGeom &g)
{
    double r = 1.0;
    for (const GmNode *n : g.liveNodes()) {
        r = std::max({r, std::abs(n->position.x), std::abs(n->position.y), std::abs(n->position.z)});
    }
    return r;
}

// The result's nodes that stand within a rounding of an operand's node
// (closer than a millionth of the cut's finest tolerance, far closer than
// any two corners of the fixtures) must stand exactly on it: none was
// found where a cut passes near enough to merge a point into it. Counts
// the nodes compared in `compared`; tells the first that moved.
std::string MovedCorners(const GmGeom &a, const GmGeom &b, const GmGeom &result, size_t &compared)
{
    const double near = 1e-12 * std::max(Reach(a), Reach(b));
    std::vector<Vec3> made;
    for (const GmNode *n : result.liveNodes()) {
        made.push_back(n->position);
    }
    std::sort(made.begin(), made.end(), [](const Vec3 &p, const Vec3 &q) { return p.x < q.x; });
    size_t moved = 0;
    std::ostringstream first;
    first.precision(17);
    for (const GmGeom *g : {&a, &b}) {
        for (const GmNode *n : g->liveNodes()) {
            const Vec3 &p = n->position;
            auto it = std::lower_bound(made.begin(), made.end(), p.x - near,
                                       [](const Vec3 &q, double x) { return q.x < x; });
            for (; it != made.end() && it->x <= p.x + near; ++it) {
                if ((*it - p).Length() > near) {
                    continue;
                }
                ++compared;
                if (!(it->x == p.x && it->y == p.y && it->z == p.z)) {
                    if (moved++ == 0) {
                        first << "(" << p.x << ", " << p.y << ", " << p.z << ") of operand " << (g == &a ? "A" : "B")
                              << " came back at (" << it->x << ", " << it->y << ", " << it->z << ")";
                    }
                }
            }
        }
    }
    return moved == 0 ? "" : std::to_string(moved) + " corners moved, first " + first.str();
}

std::unique_ptr<GmGeom> BumpedSlab(const Vec3 &offset)
{
    std::unique_ptr<GmGeom> solid = chains::Box(Vec3(-60, -1, -2) + offset, Vec3(60, 1, 2) + offset);
    for (int i = 0; i < 5; ++i) {
        chains::ChainStep step = chains::SlabDentOrBump(i);
        std::unique_ptr<GmGeom> bump =
            chains::Sphere(Vec3(-58 + 1.7 * i, 1.0, 0.25 * i - 0.5) + offset, 0.3 + 0.013 * i, 8 + 2 * i);
        GmBooleanResult r = boolean_request(step.op, *solid, *bump);
        EXPECT_TRUE(r.ok) << r.message;
        if (!r.ok) {
            break;
        }
        solid = std::move(r.geom);
    }
    return solid;
}

}  // namespace

// Every operation, either operand first, with operands of distinct sizes and
// kinds apart from, into the end of and through a slab of many faces, the
// pair near the origin and a thousand and a million out.
TEST_F(BooleanUntouchedCorners, EveryOperationEitherOrderKeepsTheCornersNoCutReached)
{
    struct Operand {
        const char *name;
        std::unique_ptr<GmGeom> (*make)(const Vec3 &offset);
    };
    const Operand operands[] = {
        {"a small sphere apart", [](const Vec3 &o) { return chains::Sphere(Vec3(70.3, 0.1, 0) + o, 0.25, 8); }},
        {"a large sphere apart", [](const Vec3 &o) { return chains::Sphere(Vec3(200.7, 3, -1) + o, 30.0, 40); }},
        {"a sphere into the end", [](const Vec3 &o) { return chains::Sphere(Vec3(60.2, 0.13, 0.07) + o, 0.7, 16); }},
        {"a box into the end",
         [](const Vec3 &o) { return chains::Box(Vec3(59.3, -0.37, -0.41) + o, Vec3(61.9, 0.53, 0.29) + o); }},
        {"a box through the slab",
         [](const Vec3 &o) { return chains::Box(Vec3(-20.3, -3.1, -0.77) + o, Vec3(-17.9, 3.3, 0.61) + o); }},
        {"a sphere over the bumps", [](const Vec3 &o) { return chains::Sphere(Vec3(-55.1, 0.3, 0.1) + o, 4.0, 24); }},
    };
    const Vec3 offsets[] = {Vec3(0, 0, 0), Vec3(1e3 + 0.1, -1e3 / 3, 7.3), Vec3(-2.5e6, 1e6 / 3, 1e6 + 0.7)};
    const GmBoolOp ops[] = {GmBoolOp::Union, GmBoolOp::Difference, GmBoolOp::Intersection};
    // An intersection of the slab and a box through it keeps no corner of
    // either: only the sum of all is bound.
    size_t compared = 0;
    for (const Vec3 &offset : offsets) {
        std::unique_ptr<GmGeom> solid = BumpedSlab(offset);
        for (const Operand &operand : operands) {
            std::unique_ptr<GmGeom> b = operand.make(offset);
            for (GmBoolOp op : ops) {
                for (const bool bFirst : {false, true}) {
                    std::ostringstream where;
                    where << operand.name << " at " << offset.x << ", operation " << static_cast<int>(op)
                          << (bFirst ? ", it first" : "");
                    SCOPED_TRACE(where.str());
                    const GmGeom &first = bFirst ? *b : *solid, &second = bFirst ? *solid : *b;
                    GmBooleanResult r = boolean_request(op, first, second);
                    ASSERT_TRUE(r.ok) << r.message;
                    EXPECT_EQ(MovedCorners(first, second, *r.geom, compared), "");
                }
            }
        }
    }
    EXPECT_GT(compared, 1000u);
}

// The growing chains, and the same a million out, each step's operand of a
// size and place of its own, so that the pair's box, and the frame the cut
// takes its corners about, moves step by step: the solid's corners far from
// the step's cut stay where they were, and the faces copied whole take
// their source's plane and still hold the plane their corners give.
TEST_F(BooleanUntouchedCorners, GrowingChainsKeepTheCornersNoStepReached)
{
    for (const Vec3 &offset : {Vec3(0, 0, 0), Vec3(1e6 + 0.3, -1e6 / 7, 2.5e5)}) {
        for (const chains::ChainCase &c : chains::kGrowingChains) {
            SCOPED_TRACE(std::string(c.name) + (offset.x != 0 ? ", far out" : ""));
            std::unique_ptr<GmGeom> solid = c.start();
            solid->translate(offset);
            const int steps = c.steps;
            size_t compared = 0;
            std::string moved;
            for (int i = 0; i < steps && moved.empty(); ++i) {
                chains::ChainStep step = c.step(i);
                step.operand->translate(offset);
                GmBooleanResult r = boolean_request(step.op, *solid, *step.operand);
                ASSERT_TRUE(r.ok) << "step " << i << ": " << r.message;
                const std::string m = MovedCorners(*solid, *step.operand, *r.geom, compared);
                moved = m.empty() ? "" : "step " + std::to_string(i) + ": " + m;
                solid = std::move(r.geom);
            }
            EXPECT_EQ(moved, "");
            EXPECT_GT(compared, static_cast<size_t>(solid->nodeCount()));
        }
    }
}

// Operands with nothing to cut: an empty one, a box flat along an axis and
// one whose size is below every tolerance, beside the slab and in it. A
// result given keeps every corner of the slab it holds; a refusal says why.
TEST_F(BooleanUntouchedCorners, OperandsOfNoSizeLeaveTheCornersBeside)
{
    struct Operand {
        const char *name;
        std::unique_ptr<GmGeom> (*make)(const Vec3 &offset);
    };
    const Operand operands[] = {
        {"an empty solid", [](const Vec3 &) { return std::make_unique<GmGeom>(); }},
        {"a flat box in the slab",
         [](const Vec3 &o) { return chains::Box(Vec3(-10.3, -0.5, 0.2) + o, Vec3(-9.1, 0.5, 0.2) + o); }},
        {"a box of no size beside it",
         [](const Vec3 &o) { return chains::Box(Vec3(70, 0, 0) + o, Vec3(70 + 1e-14, 1e-14, 1e-14) + o); }},
    };
    const GmBoolOp ops[] = {GmBoolOp::Union, GmBoolOp::Difference, GmBoolOp::Intersection};
    for (const Vec3 &offset : {Vec3(0, 0, 0), Vec3(-2.5e6, 1e6 / 3, 1e6 + 0.7)}) {
        std::unique_ptr<GmGeom> solid = BumpedSlab(offset);
        for (const Operand &operand : operands) {
            std::unique_ptr<GmGeom> b = operand.make(offset);
            for (GmBoolOp op : ops) {
                for (const bool bFirst : {false, true}) {
                    SCOPED_TRACE(std::string(operand.name) + ", operation " + std::to_string(static_cast<int>(op)) +
                                 (bFirst ? ", it first" : "") + (offset.x != 0 ? ", far out" : ""));
                    const GmGeom &first = bFirst ? *b : *solid, &second = bFirst ? *solid : *b;
                    GmBooleanResult r = boolean_request(op, first, second);
                    if (!r.ok) {
                        EXPECT_NE(r.message, "");
                        continue;
                    }
                    ASSERT_TRUE(r.geom);
                    size_t compared = 0;
                    EXPECT_EQ(MovedCorners(first, second, *r.geom, compared), "");
                }
            }
        }
    }
}

// The corners a result must keep that a cut found again stand a rounding
// off their node of the result: a node within a few tolerances of a corner
// puts it on the result's faces, and no grid of the result's faces is made
// for them. Spheres alike and shifted (rows of nodes on both along x) and
// of distinct sizes, every operation.
TEST_F(BooleanUntouchedCorners, CornersAtANodeOfTheResultAreNotAskedOfItsFaces)
{
    struct Pair {
        const char *name;
        Vec3 centre;
        double radius;
        int segments[2];
    };
    const Pair pairs[] = {
        {"spheres alike, shifted along x", Vec3(0.5, 0, 0), 1.0, {48, 48}},
        {"spheres alike, shifted along x and y", Vec3(0.6, 0.3, 0), 1.0, {64, 64}},
        {"a finer, smaller sphere", Vec3(0.7, 0.1, 0.05), 0.6, {32, 80}},
    };
    const GmBoolOp ops[] = {GmBoolOp::Union, GmBoolOp::Intersection, GmBoolOp::Difference};
    for (const Pair &p : pairs) {
        auto a = chains::Sphere(Vec3(0, 0, 0), 1.0, p.segments[0]);
        auto b = chains::Sphere(p.centre, p.radius, p.segments[1]);
        for (GmBoolOp op : ops) {
            SCOPED_TRACE(std::string(p.name) + ", operation " + std::to_string(static_cast<int>(op)));
            const long before = result_face_grids_for_corners();
            GmBooleanResult r = boolean_request(op, *a, *b);
            ASSERT_TRUE(r.ok) << r.message;
            EXPECT_EQ(result_face_grids_for_corners() - before, 0);
            const GmValidityReport check = check_validity(*r.geom);
            EXPECT_TRUE(check.ok) << check.text();
        }
    }
}
