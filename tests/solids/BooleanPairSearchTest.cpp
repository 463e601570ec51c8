// The faces of two large operands of like face sizes are paired through a
// grid as fine as the faces, not a tree: on a sphere and its copy turned a
// little (cut all over, each face pair search of each try reading every
// face) the tree's walk and the sort of what it gathered were a tenth of
// the boolean. Counted by the searches that took a tree, in the stats of
// the try that gave the result; the results are checked solids.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <string>

#include "solids/GmBoolean.h"
#include "solids/GmMeshBuilder.h"

using namespace solvane;

namespace {
// The mesh turned by `angle` radians about the x axis through the origin.
GmMesh TurnedAboutX(GmMesh mesh, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    const double rows[3][3] = {{1, 0, 0}, {0, c, -s}, {0, s, c}};
    transformMesh(mesh, Mat3(rows), Vec3(0, 0, 0));
    return mesh;
}
}  // namespace

TEST(BooleanPairSearch, LargePairsOfLikeFacesAreSearchedWithoutATree)
{
    struct Case {
        const char *what;
        GmMesh a, b;
    };
    const Case cases[] = {
        {"a sphere of 144 segments and its copy turned 0.1 rad", uvSphereMesh(Vec3(0, 0, 0), 1.0, 144),
         TurnedAboutX(uvSphereMesh(Vec3(0, 0, 0), 1.0, 144), 0.1)},
        {"spheres of 120 and 150 segments, radii 1 and 1.02, a little apart", uvSphereMesh(Vec3(0, 0, 0), 1.0, 120),
         uvSphereMesh(Vec3(0.03, 0.02, -0.01), 1.02, 150)},
        {"spheres of 200 and 160 segments, radii 2.5 and 2.45, a little apart", uvSphereMesh(Vec3(0, 0, 0), 2.5, 200),
         uvSphereMesh(Vec3(0.08, -0.05, 0.03), 2.45, 160)},
    };
    for (const Case &c : cases) {
        std::unique_ptr<GmGeom> a(geomFromMesh(c.a)), b(geomFromMesh(c.b));
        ASSERT_TRUE(a && b) << c.what;
        // Past the faces a grid of at most 32 cells an axis serves.
        ASSERT_GT(b->faceCount(), 8192) << c.what;
        GmBooleanStats stats;
        std::unique_ptr<GmGeom> r;
        try {
            r = boolean_evaluate(GmBoolOp::Union, *a, *b, &stats);
        } catch (const std::exception &e) {
            ADD_FAILURE() << c.what << ": " << e.what();
            continue;
        }
        EXPECT_GT(r->volume(), std::max(a->volume(), b->volume())) << c.what;
        EXPECT_GT(stats.facePairs, 0) << c.what;
        EXPECT_EQ(stats.pairTreeSearches, 0) << c.what << ": " << stats.facePairs << " face pairs";
    }
}
