// The imprint finds the faces of each operand that may meet the other's
// surface on two coarse grids over where the operands' boxes overlap: A's
// faces mark one, B's faces that touch it mark the other, and A's faces are
// then asked of that. Where a large tool takes in most of a fine operand,
// nearly every face of A lies about the overlap, and each was placed on the
// grids twice; once is enough, both grids being of the same cells.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "SolidTestUtil.h"
#include "solids/GmBoolean.h"
#include "solids/GmImprint.h"

using namespace solvane;
using namespace solvane::test;

TEST(NearFaceSearch, EachFaceOfAIsPlacedOnTheGridsOnce)
{
    struct Case {
        int segments;
        double top;  // of the box B, which takes in all of the sphere A below it
    };
    const Case cases[] = {{24, 0.6}, {48, 0.6}, {96, 0.6}, {48, -0.3}, {96, 0.95}, {64, -0.9}};
    for (const Case &c : cases) {
        const std::string what = std::to_string(c.segments) + " segments, box to z " + std::to_string(c.top);
        auto a = FromMesh(uvSphereMesh({0, 0, 0}, 1.0, c.segments));
        auto b = Box({-2.0, -1.5, -2.5}, {1.5, 2.0, c.top});
        const long before = near_search_boxes_ranged();
        GmImprint im(*a, *b);
        im.run();
        const long ranged = near_search_boxes_ranged() - before;
        // Each of A's faces once at most, each of B's twice (asked of A's
        // grid, then marked on its own).
        EXPECT_LE(ranged, static_cast<long>(a->faceCount()) + 2 * static_cast<long>(b->faceCount())) << what;
        EXPECT_GT(ranged, 0) << what;
        // And the cut is sound: the intersection and the difference hold
        // the sphere's volume between them.
        const GmBooleanResult inter = RunBool(GmBoolOp::Intersection, *a, *b);
        const GmBooleanResult diff = RunBool(GmBoolOp::Difference, *a, *b);
        ASSERT_TRUE(inter.ok) << what << ": " << inter.message;
        ASSERT_TRUE(diff.ok) << what << ": " << diff.message;
        EXPECT_NEAR(ClosedVolume(inter) + ClosedVolume(diff), a->volume(), 1e-6) << what;
    }
}
