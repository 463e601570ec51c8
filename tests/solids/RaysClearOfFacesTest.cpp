// The inside tests of an imprint (insideEach) cast a ray along +x from each
// point and compare it with the operand's faces box by box. A point beyond
// all those faces on y or z, or past them along x, is outside whatever they
// are: it is answered so without a comparison. The corners of a box that
// cuts through a ring lie clear of the ring above and below it, and the
// check of each boolean's result asked every one of them of every face of
// the ring.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "SolidTestUtil.h"
#include "bench/PublicBooleans.h"
#include "bench/SolidFixtures.h"
#include "solids/GmBoolean.h"
#include "solids/GmImprint.h"

using namespace solvane;
using namespace solvane::test;

namespace {

// Points about the imprint's origin around an operand's box, `away` beyond
// it across the side `side` (0..5: -x, +x, -y, +y, -z, +z), spread over
// the box's extent on the other two axes.
std::vector<Vec3> PointsBeside(const GmBox &box, int side, double away, const Vec3 &origin)
{
    const int axis = side / 2;
    std::vector<Vec3> points;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j) {
            Vec3 p = box.min + (box.max - box.min) * 0.5;
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            p[u] = box.min[u] + (box.max[u] - box.min[u]) * (0.1 + 0.25 * i);
            p[v] = box.min[v] + (box.max[v] - box.min[v]) * (0.2 + 0.3 * j);
            p[axis] = side % 2 == 0 ? box.min[axis] - away : box.max[axis] + away;
            points.push_back(p - origin);
        }
    }
    return points;
}

GmBox BoxOfMesh(const GmMesh &m)
{
    GmBox box;
    for (const Vec3 &p : m.points) {
        box.extend(p);
    }
    return box;
}

}  // namespace

// Beside the faces on y and z and past them along x, points take no test of
// a face, at every distance and for either operand; before them along x
// their rays cross the operand and every face may be met. Mixed with
// points inside, they add nothing to what those cost alone, and every
// answer is the one a point gets asked alone.
TEST(RaysClearOfFaces, PointsBesideTheFacesTakeNoFaceTest)
{
    const GmMesh meshes[2] = {uvSphereMesh({0, 0, 0}, 1.0, 24), uvSphereMesh({0.5, 0.2, -0.1}, 0.7, 32)};
    auto a = FromMesh(meshes[0]);
    auto b = FromMesh(meshes[1]);
    GmImprint im(*a, *b);
    im.run();
    for (int op = 0; op < 2; ++op) {
        const GmBox box = BoxOfMesh(meshes[op]);
        const Vec3 centre = box.min + (box.max - box.min) * 0.5;
        const std::vector<Vec3> inside = {centre - im.origin(), centre + Vec3(0.1, -0.1, 0.05) - im.origin()};
        const long insideAlone = [&] {
            const long before = inside_test_face_visits();
            EXPECT_EQ(im.insideEach(op, inside), std::vector<uint8_t>(inside.size(), 1)) << "operand " << op;
            return inside_test_face_visits() - before;
        }();
        EXPECT_GT(insideAlone, 0) << "operand " << op;
        for (int side = 0; side < 6; ++side) {
            for (double away : {100.0 * im.tolerance(), 0.05, 0.5, 3.0}) {
                const std::string what = "operand " + std::to_string(op) + ", side " + std::to_string(side) +
                                         ", " + std::to_string(away) + " away";
                const std::vector<Vec3> beside = PointsBeside(box, side, away, im.origin());
                long before = inside_test_face_visits();
                EXPECT_EQ(im.insideEach(op, beside), std::vector<uint8_t>(beside.size(), 0)) << what;
                const long visits = inside_test_face_visits() - before;
                if (side == 0) {
                    EXPECT_GT(visits, 0) << what << ": a ray from before the faces crosses them";
                    continue;
                }
                EXPECT_EQ(visits, 0) << what;
                std::vector<Vec3> mixed = beside;
                mixed.insert(mixed.begin() + 5, inside.begin(), inside.end());
                before = inside_test_face_visits();
                const std::vector<uint8_t> in = im.insideEach(op, mixed);
                EXPECT_EQ(inside_test_face_visits() - before, insideAlone) << what;
                ASSERT_EQ(in.size(), mixed.size()) << what;
                for (size_t i = 0; i < mixed.size(); ++i) {
                    EXPECT_EQ(in[i] != 0, im.inside(op, mixed[i])) << what << ", point " << i;
                }
            }
        }
    }
}

// The fixture pairs whose operands reach past each other: the check of a
// result asks the corners of each operand about the other (and the
// classification asks points of the cut), and corners clear of the other
// take no look at its faces. Faces looked at per boolean, of each of the
// three operations: torus_cube 536 / 2,072 at 16 / 32 segments before,
// 280 / 1,048 since; sphere_cylinder 576 / 2,176 before, 352 / 1,216 since.
TEST(RaysClearOfFaces, ResultChecksOfPairsThatReachPastEachOtherAreBounded)
{
    struct Case {
        const char *pair;
        int segments;
        long most;  // faces the inside tests of one boolean look at, at most
    };
    const Case cases[] = {{"torus_cube", 16, 300}, {"torus_cube", 32, 1100}, {"sphere_cylinder", 16, 380},
                          {"sphere_cylinder", 32, 1280}};
    for (const Case &c : cases) {
        const auto [ta, tb] = fixtures::FixturePair(c.pair, c.segments);
        std::unique_ptr<GmGeom> a = fixtures::PublicSolid(ta);
        std::unique_ptr<GmGeom> b = fixtures::PublicSolid(tb);
        for (GmBoolOp op : {GmBoolOp::Union, GmBoolOp::Intersection, GmBoolOp::Difference}) {
            const std::string what =
                std::string(c.pair) + " at " + std::to_string(c.segments) + ", operation " + std::to_string(static_cast<int>(op));
            set_boolean_validation(true);
            const std::unique_ptr<GmGeom> first = boolean_evaluate(op, *a, *b);
            const long before = inside_test_face_visits();
            const std::unique_ptr<GmGeom> again = boolean_evaluate(op, *a, *b);
            const long visits = inside_test_face_visits() - before;
            EXPECT_EQ(again->faceCount(), first->faceCount()) << what;
            EXPECT_LE(visits, c.most) << what;
        }
    }
}
