// The faces of a boolean's operand that lie outside the other operand's
// box are on its outside whatever else holds: they are kept by a union and a
// difference and dropped by an intersection without their points being
// joined to anything or searched for a point the cut changed. A chain whose
// solid grows step by step then classifies each step at the cost of what
// lies about its operand, not of the solid so far.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "solids/GmBoolean.h"
#include "solids/GmGeom.h"
#include "solids/GmMeshBuilder.h"
#include "solids/GmValidity.h"
#include "solids/Solvane.h"
#include "tests/solids/GrowingChains.h"

using namespace solvane;

namespace {

class BooleanFarFaces : public ::testing::Test {
protected:
    void SetUp() override
    {
        Solvane::Init();
        set_boolean_validation(true);
    }
};

}  // namespace

TEST_F(BooleanFarFaces, EachStepOfAGrowingChainClassifiesWhatLiesAboutItsOperandNotTheSolid)
{
    // The whole faces within the operand's box: the operand's own and the
    // solid's few about it.
    constexpr long kPerOperandFace = 2;
    constexpr long kPerStep = 64;
    std::vector<chains::ChainCase> cases(std::begin(chains::kGrowingChains), std::end(chains::kGrowingChains));
    cases.push_back({"spheres dented into and bumped onto a slab", chains::LongSlab, chains::SlabDentOrBump, 70});
    for (const chains::ChainCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<GmGeom> geom;
        const chains::WorstStep worst = chains::RunGrowingChain(c, geom, whole_faces_classified, kPerOperandFace,
                                                                kPerStep, 0, [](int, GmGeom &, long) {});
        ASSERT_TRUE(geom);
        EXPECT_LE(worst.excess(), 0) << "step " << worst.step << " classified " << worst.counted
                                     << " whole faces, over " << worst.bound << ", in a solid of "
                                     << geom->faceCount() << " faces";
        EXPECT_GT(geom->faceCount(), 4 * kPerStep) << "the chain did not grow past what one step may read";
        const GmValidityReport whole = check_validity(*geom);
        EXPECT_TRUE(whole.ok) << whole.text();
    }
}

// Every operation with an operand of several sizes and segment counts
// beside a solid of many faces: apart from it (every face of the solid
// outside its box), touching its end, and cutting its end. The volumes are
// those of the parts: what lies outside the operand's box is kept whole by a
// union and a difference and dropped by an intersection.
TEST_F(BooleanFarFaces, FacesOutsideTheOperandsBoxAreOnItsOutsideForEveryOperation)
{
    std::unique_ptr<GmGeom> solid = chains::LongSlab();
    for (int i = 0; i < 12; ++i) {
        chains::ChainStep step = chains::Cavity(i);
        GmBooleanResult r = boolean_request(step.op, *solid, *step.operand);
        ASSERT_TRUE(r.ok) << r.message;
        solid = std::move(r.geom);
    }
    const double solidVolume = solid->volume();
    struct Place {
        const char *name;
        double x;           // the sphere's centre along the slab
        double radius;
        int segments;
        bool apart;         // no point of the solid within its box
    };
    const Place places[] = {
        {"apart, small", 70.0, 0.25, 8, true},
        {"apart, large", 200.0, 30.0, 48, true},
        {"beyond the end, coarse", 61.0, 0.5, 6, true},
        {"into the end", 60.2, 0.7, 16, false},
        {"into the end, fine", 60.1, 0.45, 40, false},
    };
    const GmBoolOp ops[] = {GmBoolOp::Union, GmBoolOp::Difference, GmBoolOp::Intersection};
    for (const Place &p : places) {
        for (GmBoolOp op : ops) {
            SCOPED_TRACE(std::string(p.name) + ", operation " + std::to_string(static_cast<int>(op)));
            std::unique_ptr<GmGeom> b = chains::Sphere(Vec3(p.x, 0.0, 0.0), p.radius, p.segments);
            const double bVolume = b->volume();
            GmBooleanResult r = boolean_request(op, *solid, *b);
            ASSERT_TRUE(r.ok) << r.message;
            const GmValidityReport check = check_validity(*r.geom);
            EXPECT_TRUE(check.ok) << check.text();
            const double v = r.geom->faceCount() > 0 ? r.geom->volume() : 0.0;
            const double slack = 1e-6 * (solidVolume + bVolume);
            if (p.apart) {
                const double expected = op == GmBoolOp::Union        ? solidVolume + bVolume
                                        : op == GmBoolOp::Difference ? solidVolume
                                                                     : 0.0;
                EXPECT_NEAR(v, expected, slack);
                if (op == GmBoolOp::Intersection) {
                    EXPECT_EQ(r.geom->faceCount(), 0);
                }
            } else {
                // The part of the sphere inside the slab's end is less than
                // half the sphere.
                const double inside = op == GmBoolOp::Union        ? solidVolume + bVolume - v
                                      : op == GmBoolOp::Difference ? solidVolume - v
                                                                   : v;
                EXPECT_GT(inside, 0.0);
                EXPECT_LT(inside, 0.5 * bVolume + slack);
            }
        }
    }
}

// An operand without faces has an empty box: every face of the other lies
// outside it, and the result is that other operand (or nothing, for an
// intersection), whichever side the empty one is on.
TEST_F(BooleanFarFaces, AnOperandWithoutFacesLeavesTheOtherAsItWas)
{
    std::unique_ptr<GmGeom> solid = chains::LongSlab();
    for (int i = 0; i < 6; ++i) {
        chains::ChainStep step = chains::Cavity(i);
        GmBooleanResult r = boolean_request(step.op, *solid, *step.operand);
        ASSERT_TRUE(r.ok) << r.message;
        solid = std::move(r.geom);
    }
    const double volume = solid->volume();
    const int faces = solid->faceCount();
    const GmGeom empty;
    const GmBoolOp ops[] = {GmBoolOp::Union, GmBoolOp::Difference, GmBoolOp::Intersection};
    for (GmBoolOp op : ops) {
        for (const bool emptyFirst : {false, true}) {
            SCOPED_TRACE("operation " + std::to_string(static_cast<int>(op)) + (emptyFirst ? ", empty first" : ""));
            GmBooleanResult r = emptyFirst ? boolean_request(op, empty, *solid) : boolean_request(op, *solid, empty);
            ASSERT_TRUE(r.ok) << r.message;
            const bool keepsSolid = op == GmBoolOp::Union || (op == GmBoolOp::Difference && !emptyFirst);
            EXPECT_EQ(r.geom->faceCount(), keepsSolid ? faces : 0);
            if (keepsSolid) {
                EXPECT_NEAR(r.geom->volume(), volume, 1e-9 * volume);
            }
        }
    }
}

// A face cut step after step holds a hole from every step before: the cut
// changes the loops it crosses, not the holes it leaves as they were, and
// the walls of those holes stay whole faces of the result. What a step makes
// again follows its operand, not the holes the face gathered so far.
TEST_F(BooleanFarFaces, ACutFaceKeepsTheWallsOfTheHolesTheCutLeftAsTheyWere)
{
    // The operand's faces, the walls about the loops the cut changed (the
    // slab's sides about the top face's outer loop) and a hole or two the
    // cut came near. Counted once the top face holds more holes than an
    // arrangement always takes in (those it takes in are changed loops).
    constexpr long kPerOperandFace = 2;
    constexpr long kPerStep = 16;
    constexpr int kFirstCounted = 24;
    const chains::ChainCase cases[] = {
        chains::kGrowingChains[3],
        {"spheres dented into and bumped onto a slab", chains::LongSlab, chains::SlabDentOrBump, 70},
    };
    for (const chains::ChainCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<GmGeom> geom;
        long holesAtEnd = 0;
        const chains::WorstStep worst = chains::RunGrowingChain(
            c, geom, whole_faces_made_again, kPerOperandFace, kPerStep, kFirstCounted, [&](int, GmGeom &g, long) {
                long most = 0;
                for (GmFace *f : g.liveFaces()) {
                    most = std::max(most, static_cast<long>(f->loops.size()) - 1);
                }
                holesAtEnd = most;
            });
        ASSERT_TRUE(geom);
        EXPECT_LE(worst.excess(), 0) << "step " << worst.step << " made " << worst.counted
                                     << " whole faces again, over " << worst.bound << ", in a solid of "
                                     << geom->faceCount() << " faces";
        // The top face did gather the holes: far more of them than a step may
        // make walls again.
        EXPECT_GT(holesAtEnd, 24);
        const GmValidityReport whole = check_validity(*geom);
        EXPECT_TRUE(whole.ok) << whole.text();
    }
}
