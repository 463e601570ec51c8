// A cut face of a few corners that chains of cuts cross from side to side
// is arranged without the general graph: the results (faces, their loops
// point by point, volumes to the last bit) are those of the general graph,
// on generated pairs of different kinds, turns, sizes and places, and near
// touching ones whose cuts run along sides or through corners. How many
// faces take the direct way is pinned on a fixture where it can be counted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShapePairs.h"
#include "SolidTestUtil.h"
#include "solids/GmImprint.h"

using namespace solvane;
using namespace solvane::test;

namespace direct_arrangement_test {

using PairCase = ShapePair;

class DirectArrangement : public ::testing::TestWithParam<PairCase> {
protected:
    void TearDown() override { set_direct_arrangement(true); }
};

TEST_P(DirectArrangement, GivesTheResultsOfTheGeneralGraph)
{
    const PairCase &c = GetParam();
    const auto [A, B] = PlacedOperands(c);
    int compared = 0;
    for (GmBoolOp op : {GmBoolOp::Union, GmBoolOp::Intersection, GmBoolOp::Difference}) {
        set_direct_arrangement(false);
        const std::string general = ResultBits(RunBool(op, *A, *B));
        set_direct_arrangement(true);
        const long before = faces_arranged_directly();
        const std::string direct = ResultBits(RunBool(op, *A, *B));
        const long taken = faces_arranged_directly() - before;
        EXPECT_TRUE(general == direct) << c.name << " operation " << static_cast<int>(op) << " (" << taken
                                       << " faces arranged directly): the results differ (first 200 characters "
                                          "of each)\n"
                                       << general.substr(0, 200) << "\n"
                                       << direct.substr(0, 200);
        if (general.rfind("refused", 0) != 0) {
            ++compared;
            EXPECT_EQ(taken > 0, c.crossed) << c.name << " operation " << static_cast<int>(op) << ": " << taken
                                            << " faces arranged directly";
        }
    }
    // A pair every operation of which is refused would compare nothing.
    EXPECT_GT(compared, 0) << c.name;
}

const PairCase kPairs[] = {
    {"spheres_apart_a_little", UnitShape::Sphere, UnitShape::Sphere, 16, 16, 1.0, {0, 0, 1}, 0.0, {0.5, 0, 0}, {0, 0, 0}},
    {"sphere_and_its_copy_turned", UnitShape::Sphere, UnitShape::Sphere, 24, 24, 1.0, {0.2, 1, 0.3}, 0.37, {0.05, 0, 0},
     {0, 0, 0}},
    {"spheres_of_other_segments", UnitShape::Sphere, UnitShape::Sphere, 12, 40, 1.0, {1, 0, 1}, 0.9, {0.7, 0.3, 0.1},
     {0, 0, 0}},
    {"sphere_and_cylinder_through_it", UnitShape::Sphere, UnitShape::Cylinder, 40, 56, 1.0, {0, 1, 0}, 1.5708,
     {0.1, 0.2, 0.05}, {0, 0, 0}},
    {"cylinder_across_a_cylinder", UnitShape::Cylinder, UnitShape::Cylinder, 32, 20, 1.0, {1, 0, 0}, 1.5708, {0, 0, 0},
     {0, 0, 0}},
    {"cylinder_and_its_copy_turned_slanting", UnitShape::Cylinder, UnitShape::Cylinder, 48, 48, 1.0, {1, 2, 0.5}, 0.23,
     {0.01, 0, 0}, {0, 0, 0}},
    {"box_and_sphere_of_other_segments", UnitShape::Box, UnitShape::Sphere, 0, 36, 1.0, {1, 1, 0}, 0.6, {0.3, 0.2, 0.1},
     {0, 0, 0}},
    // The sphere's equator lies in the box's top: cuts along the sides of
    // the sphere's faces and through their corners.
    {"sphere_halved_by_a_box_face", UnitShape::Sphere, UnitShape::Box, 16, 0, 1.0, {0, 0, 1}, 0.0, {0, 0, -0.7},
     {0, 0, 0}},
    // A corner of the box at the sphere's surface.
    {"box_corner_on_a_sphere", UnitShape::Sphere, UnitShape::Box, 20, 0, 1.0, {0, 0, 1}, 0.0, {0.6 + 0.5, 0.5, 0.7},
     {0, 0, 0}},
    // The sphere's surface crosses the cylinder's octagonal cap in a chain
    // of a dozen cuts and more: the most a face arranged directly holds.
    {"fine_sphere_across_a_cylinder_cap", UnitShape::Cylinder, UnitShape::Sphere, 8, 80, 1.0, {0, 0, 1}, 0.3,
     {0.95, 0.02, 1.0}, {0, 0, 0}},
    {"sphere_and_copy_at_the_same_place", UnitShape::Sphere, UnitShape::Sphere, 16, 16, 1.0, {0, 0, 1}, 0.0, {0, 0, 0},
     {0, 0, 0}, false},
    {"sphere_and_copy_turned_by_a_hair", UnitShape::Sphere, UnitShape::Sphere, 16, 16, 1.0, {0, 0, 1}, 1e-7, {0, 0, 0},
     {0, 0, 0}, false},
    {"tiny_cylinders_far_out", UnitShape::Cylinder, UnitShape::Cylinder, 32, 40, 1e-3, {0, 1, 1}, 0.1, {0.02, 0.01, 0},
     {1000, -2000, 500}},
    {"huge_sphere_and_cylinder", UnitShape::Sphere, UnitShape::Cylinder, 32, 24, 1e4, {1, 0, 0}, 0.8, {0.3, -0.1, 0.2},
     {0, 0, 0}},
};

INSTANTIATE_TEST_SUITE_P(Pairs, DirectArrangement, ::testing::ValuesIn(kPairs),
                         [](const ::testing::TestParamInfo<PairCase> &info) { return std::string(info.param.name); });

// A box sunk halfway into the bottom of a sphere of eight segments: the
// box's top plane cuts every one of the sphere's faces it passes
// from side to side, each in a single cut, and each such face is arranged
// directly; the box's top, a quad holding a ring of cuts, is not.
// The band of the sphere the plane z = -0.3 passes: eight quads.
constexpr long kCrossedFaces = 8;

TEST(DirectArrangementCount, FacesCrossedByOneChainTakeTheDirectWay)
{
    auto sphere = FromMesh(uvSphereMesh({0, 0, 0}, 1.0, 8));
    auto box = FromMesh(boxMesh({-2, -2, -2}, {2, 2, -0.3}));
    for (GmBoolOp op : {GmBoolOp::Union, GmBoolOp::Intersection, GmBoolOp::Difference}) {
        set_direct_arrangement(false);
        const std::string general = ResultBits(RunBool(op, *sphere, *box));
        set_direct_arrangement(true);
        const long before = faces_arranged_directly();
        const std::string direct = ResultBits(RunBool(op, *sphere, *box));
        EXPECT_EQ(faces_arranged_directly() - before, kCrossedFaces) << "operation " << static_cast<int>(op);
        EXPECT_TRUE(general == direct) << "operation " << static_cast<int>(op);
    }
}

}  // namespace direct_arrangement_test
