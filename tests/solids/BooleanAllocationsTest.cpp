// A boolean of two small solids is mostly fixed costs, and allocations were
// a large part of them: the face-pair search built a tree of a vector per
// cell, the T-junction search gathered and sorted the nodes of every edge,
// and each cut face made fresh lists for its pieces. Counted here in the
// calling thread's allocations (operator new, replaced in this program) for
// each operation on sphere pairs of 16 and 32 segments; the results stay
// the same solids.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/PublicBooleans.h"
#include "bench/SolidFixtures.h"
#include "solids/GmBoolean.h"
#include "solids/GmMeshBuilder.h"
#include "tests/engine/memory/AllocationCount.h"

using namespace solvane;


#if !defined(__SANITIZE_ADDRESS__)
namespace {
// The allocations of a boolean made a second time (the first checks the
// operands, which a certificate spares after it, as the first of a
// benchmark's does); the two results must be the same solid.
long long AllocationsOfASecondBoolean(GmBoolOp op, const GmGeom &a, const GmGeom &b, const std::string &what)
{
    set_boolean_validation(true);
    std::unique_ptr<GmGeom> first = boolean_evaluate(op, a, b);
    const AllocationCount count;
    std::unique_ptr<GmGeom> again = boolean_evaluate(op, a, b);
    const long long made = count.Count();
    EXPECT_EQ(again->faceCount(), first->faceCount()) << what;
    EXPECT_DOUBLE_EQ(again->volume(), first->volume()) << what;
    EXPECT_GT(made, 0) << "the counting operator new is not the one in use";
    return made;
}
}  // namespace
#endif

TEST(BooleanAllocations, ASmallBooleanAllocatesAboutOncePerCutPiece)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer keeps its own allocator";
#else
    struct Case {
        int segments;
        long long most;  // allocations of one boolean at most
    };
    // 1,390 to 1,480 and 2,980 to 3,060 before; 1,020 to 1,110 and 2,050
    // to 2,130 later; 1,043 to 1,097 and 2,028 to 2,070 since the kept
    // faces made again and the lists of near faces are sized up front
    // (1,071 to 1,165 and 2,064 to 2,146 just before); 951 to 1,005 and
    // 1,826 to 1,868 since cut pieces keep their loops in one store.
    for (const Case c : {Case{16, 1050}, Case{32, 1940}}) {
        std::unique_ptr<GmGeom> a(geomFromMesh(uvSphereMesh(Vec3(0, 0, 0), 1.0, c.segments)));
        std::unique_ptr<GmGeom> b(geomFromMesh(uvSphereMesh(Vec3(0.4, 0.3, 0.2), 1.0, c.segments)));
        for (GmBoolOp op : {GmBoolOp::Union, GmBoolOp::Intersection, GmBoolOp::Difference}) {
            const std::string what = std::to_string(c.segments) + " segments, operation " +
                                     std::to_string(static_cast<int>(op));
            EXPECT_LE(AllocationsOfASecondBoolean(op, *a, *b, what), c.most) << what;
        }
    }
#endif
}

// The pairs of the comparison with other kernels at their smallest: there a
// boolean is its fixed costs. The check around the cut kept a hash map node
// per node it counted, a cut face made lists of ids for regions outside it,
// and merging a face's pieces back built maps and sets per group.
TEST(BooleanAllocations, SmallFixturePairsAllocateWithinTheirBounds)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer keeps its own allocator";
#else
    struct Case {
        const char *pair;
        long long most;  // allocations of one boolean at most
    };
    // The most of the three operations: before, 1,627 / 2,599 / 1,507 /
    // 1,843 / 18,838 / 3,658 (the unions); later, 1,608 / 1,913 / 956 /
    // 1,451 / 9,712 / 2,238; then 1,635 / 1,936 / 977 / 1,467 / 9,722 /
    // 2,250, and since the kept faces made again and the lists of near
    // faces are sized up front, 1,559 / 1,736 / 883 / 1,411 / 9,690 / 2,226;
    // since cut pieces keep their loops in one store (only the kept ones
    // get lists of their own), 1,414 / 1,581 / 824 / 1,321 / 8,821 / 1,993.
    const Case cases[] = {{"sphere", 1470},      {"sphere_cylinder", 1640}, {"torus_cube", 860},
                          {"cone_sphere", 1370}, {"sphere_turned", 9200},   {"cylinder_turned", 2070}};
    for (const Case &c : cases) {
        const auto [ta, tb] = fixtures::FixturePair(c.pair, 16);
        std::unique_ptr<GmGeom> a = fixtures::PublicSolid(ta);
        std::unique_ptr<GmGeom> b = fixtures::PublicSolid(tb);
        for (GmBoolOp op : {GmBoolOp::Union, GmBoolOp::Intersection, GmBoolOp::Difference}) {
            const std::string what = std::string(c.pair) + ", operation " + std::to_string(static_cast<int>(op));
            EXPECT_LE(AllocationsOfASecondBoolean(op, *a, *b, what), c.most) << what;
        }
    }
#endif
}

// The classification joins what lies on one side of the other operand.
// Whole faces (those nothing came near) are joined through their points; only
// the pieces of faces that met the other operand have their edges bucketed,
// so the edges classified follow the cut, not the operands' size: a few per
// cut piece, far fewer than the whole faces. (Every edge of every whole face
// was bucketed: three per whole face and more.)
TEST(BooleanClassification, BucketsTheEdgesOfCutPiecesOnly)
{
    struct Case {
        int segments;     // of the large sphere
        Vec3 toolCentre;  // a sphere of radius 0.25 and 16 segments
    };
    for (const Case c : {Case{64, Vec3(1, 0, 0)}, Case{128, Vec3(1, 0, 0)}, Case{128, Vec3(0.3, -0.2, 0.95)},
                         Case{256, Vec3(0, 0.9, 0.3)}}) {
        std::unique_ptr<GmGeom> large(geomFromMesh(uvSphereMesh(Vec3(0, 0, 0), 1.0, c.segments)));
        std::unique_ptr<GmGeom> tool(geomFromMesh(uvSphereMesh(c.toolCentre, 0.25, 16)));
        for (GmBoolOp op : {GmBoolOp::Union, GmBoolOp::Intersection, GmBoolOp::Difference}) {
            GmBooleanStats stats;
            std::unique_ptr<GmGeom> r = boolean_evaluate(op, *large, *tool, &stats);
            EXPECT_GT(r->volume(), 0.0);
            const size_t cutPieces = static_cast<size_t>(stats.piecesA + stats.piecesB - stats.wholeFaces);
            const std::string what = std::to_string(c.segments) + " segments, operation " +
                                     std::to_string(static_cast<int>(op)) + ": " +
                                     std::to_string(stats.classifiedEdges) + " edges classified, " +
                                     std::to_string(cutPieces) + " cut pieces, " +
                                     std::to_string(stats.wholeFaces) + " whole faces";
            EXPECT_GT(stats.classifiedEdges, 0u) << what;
            EXPECT_LE(stats.classifiedEdges, 6 * cutPieces) << what;
            EXPECT_LT(stats.classifiedEdges, static_cast<size_t>(stats.wholeFaces)) << what;
        }
    }
}
