// The T-junction search of a boolean's cut follows an edge through the
// cells it passes where reading every cell of its box would read many
// nodes: the results (faces, their loops point by point, volumes to the
// last bit) are those of the search over whole boxes, with either walk
// forced everywhere and as chosen, on generated pairs of different kinds,
// turns, sizes and places. As chosen, a cell crowded with nodes is read in
// a copy sorted along one axis, only where its nodes may reach the edge.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ShapePairs.h"
#include "SolidTestUtil.h"
#include "bench/PublicBooleans.h"
#include "bench/SolidFixtures.h"
#include "solids/GmImprint.h"

using namespace solvane;
using namespace solvane::test;

namespace {

using PairCase = ShapePair;

class CutNodeSearch : public ::testing::TestWithParam<PairCase> {
protected:
    void TearDown() override { set_cut_node_walk(GmCutNodeWalk::Chosen); }
};

TEST_P(CutNodeSearch, FollowingEdgesGivesTheResultsOfReadingWholeBoxes)
{
    const PairCase &c = GetParam();
    const auto [A, B] = PlacedOperands(c);
    int compared = 0;
    for (GmBoolOp op : {GmBoolOp::Union, GmBoolOp::Intersection, GmBoolOp::Difference}) {
        set_cut_node_walk(GmCutNodeWalk::WholeBoxes);
        const std::string plain = ResultBits(RunBool(op, *A, *B));
        for (GmCutNodeWalk walk : {GmCutNodeWalk::AlongEdges, GmCutNodeWalk::Chosen}) {
            set_cut_node_walk(walk);
            const std::string followed = ResultBits(RunBool(op, *A, *B));
            EXPECT_TRUE(plain == followed) << c.name << " operation " << static_cast<int>(op) << " walk "
                                           << static_cast<int>(walk)
                                           << ": the results differ (first 200 characters of each)\n"
                                           << plain.substr(0, 200) << "\n"
                                           << followed.substr(0, 200);
        }
        compared += plain.rfind("refused", 0) == 0 ? 0 : 1;
    }
    // A pair every operation of which is refused would compare nothing.
    EXPECT_GT(compared, 0) << c.name;
}

const PairCase kPairs[] = {
    {"cylinder_and_its_copy_turned_a_tenth", UnitShape::Cylinder, UnitShape::Cylinder, 64, 64, 1.0, {1, 0, 0}, 0.1, {0, 0, 0},
     {0, 0, 0}},
    {"cylinder_and_its_copy_turned_slanting", UnitShape::Cylinder, UnitShape::Cylinder, 48, 48, 1.0, {1, 2, 0.5}, 0.23,
     {0.01, 0, 0}, {0, 0, 0}},
    {"sphere_and_cylinder_through_it", UnitShape::Sphere, UnitShape::Cylinder, 40, 56, 1.0, {0, 1, 0}, 1.5708, {0.1, 0.2, 0.05},
     {0, 0, 0}},
    {"sphere_and_its_copy_turned", UnitShape::Sphere, UnitShape::Sphere, 24, 24, 1.0, {0.2, 1, 0.3}, 0.37, {0.05, 0, 0},
     {0, 0, 0}},
    {"box_and_sphere_of_other_segments", UnitShape::Box, UnitShape::Sphere, 0, 36, 1.0, {1, 1, 0}, 0.6, {0.3, 0.2, 0.1},
     {0, 0, 0}},
    {"tiny_cylinders_far_out", UnitShape::Cylinder, UnitShape::Cylinder, 32, 40, 1e-3, {0, 1, 1}, 0.1, {0.02, 0.01, 0},
     {1000, -2000, 500}},
    {"huge_sphere_and_cylinder", UnitShape::Sphere, UnitShape::Cylinder, 32, 24, 1e4, {1, 0, 0}, 0.8, {0.3, -0.1, 0.2},
     {0, 0, 0}},
    // Pairs whose surfaces lie close to one another: the first leaves cut
    // nodes on other pieces' edges (without the search its results differ).
    {"sphere_and_its_copy_turned_a_tenth_about_x", UnitShape::Sphere, UnitShape::Sphere, 64, 64, 1.0, {1, 0, 0}, 0.1,
     {0, 0, 0}, {0, 0, 0}},
    {"sphere_and_its_copy_turned_a_fifth_about_y", UnitShape::Sphere, UnitShape::Sphere, 48, 48, 1.0, {0, 1, 0}, 0.2,
     {0, 0, 0}, {0, 0, 0}},
    {"small_spheres_turned_far_out", UnitShape::Sphere, UnitShape::Sphere, 40, 40, 0.01, {1, 0.3, 0}, 0.1, {0, 0, 0},
     {50, -20, 10}},
    {"box_and_box_turned_about_a_diagonal", UnitShape::Box, UnitShape::Box, 0, 0, 2.0, {1, 1, 1}, 0.5236, {0.2, 0.1, 0.05},
     {-5, 3, 1}},
    // A cut running as a ring through a box mostly empty, on fine operands:
    // the grid's cells hold dozens of nodes, read sorted along an axis.
    {"fine_cylinder_and_sphere_off_its_axis_far_out", UnitShape::Cylinder, UnitShape::Sphere, 200, 120, 0.5, {1, 0, 0}, 0.3,
     {0.35, 0, 0.1}, {300, 40, -70}},
};

INSTANTIATE_TEST_SUITE_P(Boolean, CutNodeSearch, ::testing::ValuesIn(kPairs),
                         [](const ::testing::TestParamInfo<PairCase> &info) { return std::string(info.param.name); });

// Where a cut runs as a ring through a box mostly empty (a fine sphere and
// a cylinder through it), the grid's cells each hold dozens of cut nodes:
// an edge reads only those whose boxes may reach its own along the axis a
// crowded cell is sorted on, not every node of every cell it touches.
// Counted in boxes read per edge asked about, for each operation (every
// operation runs the same search).
TEST(CutNodeSearchCost, AnEdgeNearACrowdedCutReadsAFewBoxes)
{
    struct Case {
        const char *pair;
        int segments;
        double most;  // boxes read per edge at most
    };
    // 41 and 62 boxes an edge when every node of the cells was read; 15.6
    // and 8.9 since the crowded cells are read sorted.
    for (const Case c : {Case{"sphere_cylinder", 128, 20.0}, Case{"sphere_cylinder", 256, 12.0}}) {
        const auto [ta, tb] = fixtures::FixturePair(c.pair, c.segments);
        std::unique_ptr<GmGeom> a = fixtures::PublicSolid(ta);
        std::unique_ptr<GmGeom> b = fixtures::PublicSolid(tb);
        for (fixtures::PublicOp op : fixtures::kPublicOps) {
            const long asked = cut_node_edges_asked(), read = cut_node_boxes_read();
            fixtures::PublicBoolean(op, *a, *b);
            const long edges = cut_node_edges_asked() - asked, boxes = cut_node_boxes_read() - read;
            const std::string what = std::string(c.pair) + " " + std::to_string(c.segments) + " " +
                                     fixtures::PublicOpName(op) + ": " + std::to_string(boxes) + " boxes read for " +
                                     std::to_string(edges) + " edges";
            ASSERT_GT(edges, 0) << what;
            EXPECT_LE(static_cast<double>(boxes) / static_cast<double>(edges), c.most) << what;
        }
    }
}

}  // namespace

namespace {

// An edge near the cut is asked about from the piece on each side of it
// (a cut edge from two pieces of each operand); its cells are read once,
// a later asking taking the nodes the first found in its box. Counted over
// every operation of each fixture pair at two sizes: edges whose cells
// were read per edge asked about (0.38 to 0.44; 1 when every asking read
// its cells).
TEST(CutNodeSearchCost, AnEdgeAskedFromBothSidesIsSearchedOnce)
{
    for (const std::string &pair : fixtures::FixturePairs()) {
        for (int segments : {16, 48}) {
            const auto [ta, tb] = fixtures::FixturePair(pair, segments);
            std::unique_ptr<GmGeom> a = fixtures::PublicSolid(ta);
            std::unique_ptr<GmGeom> b = fixtures::PublicSolid(tb);
            for (fixtures::PublicOp op : fixtures::kPublicOps) {
                const long asked = cut_node_edges_asked(), searched = cut_node_edges_searched();
                fixtures::PublicBoolean(op, *a, *b);
                const long edges = cut_node_edges_asked() - asked, read = cut_node_edges_searched() - searched;
                const std::string what = pair + " " + std::to_string(segments) + " " +
                                         fixtures::PublicOpName(op) + ": " + std::to_string(read) +
                                         " edges searched of " + std::to_string(edges) + " asked about";
                ASSERT_GT(edges, 0) << what;
                EXPECT_LE(static_cast<double>(read), 0.5 * static_cast<double>(edges)) << what;
            }
        }
    }
}

}  // namespace
