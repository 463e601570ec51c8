// An edit in place asks points about B of the solid so far, most of whose
// faces it leaves where they are. A ray along +x from them passed the faces
// of everything in a row with them up to the solid's far end: on a long
// slab a chain drills step after step, the inside tests of each step grew
// with the steps before it. The rays go toward the side of the solid's box
// nearest to the points instead, and the answers stay those of a winding
// number about the whole solid wherever a point lies: inside, outside, in a
// cavity, on a face, an edge or a corner, or a hair off one.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "solids/GmBoolean.h"
#include "solids/GmFaceIndex.h"
#include "solids/GmImprint.h"
#include "solids/GmShellBuilder.h"
#include "solids/Solvane.h"
#include "tests/solids/SolidTestUtil.h"

using namespace solvane;
using solvane::test::Box;

namespace {

class InsideTestsTowardTheNearestSide : public ::testing::Test {
protected:
    void SetUp() override { Solvane::Init(); }
};

// The slab [-10, 10] x [-0.5, 0.5] x [-5, 5] hollowed by a row of cubes
// along x through its middle and by one small cube at each of `more`.
std::unique_ptr<GmGeom> HollowSlab(const std::vector<Vec3> &more)
{
    std::unique_ptr<GmGeom> geom = Box(Vec3(-10, -0.5, -5), Vec3(10, 0.5, 5));
    auto hollow = [&](const Vec3 &centre, double a) {
        GmBooleanResult r = boolean_request(GmBoolOp::Difference, *geom, *Box(centre - Vec3(a, a, a), centre + Vec3(a, a, a)));
        ASSERT_TRUE(r.ok) << r.message;
        geom = std::move(r.geom);
    };
    for (int k = 0; k < 27; ++k) {
        hollow(Vec3(-8.0 + 0.6 * k, 0.0, 0.0), 0.12);
    }
    for (const Vec3 &c : more) {
        hollow(c, 0.04);
    }
    return geom;
}

// The winding number of the solid's shells about p, face by face.
double BruteWinding(const GmGeom &geom, const Vec3 &p)
{
    std::vector<GmFaceRef *> refs;
    for (const GmSolid *s : geom.liveSolids()) {
        for (const GmShell *sh : s->shells) {
            refs.insert(refs.end(), sh->faces.begin(), sh->faces.end());
        }
    }
    return winding_number(refs, p);
}

// Points about `centre` within `r`: a grid, and the corners, the middles of
// the edges and the middles of the faces of the solid there, each also
// nudged a hair and a little off along every axis.
std::vector<Vec3> PointsAbout(const GmGeom &geom, const Vec3 &centre, double r)
{
    std::vector<Vec3> points;
    const double steps[] = {-1.0, -0.5, 0.0, 0.5, 1.0};
    for (double x : steps) {
        for (double y : steps) {
            for (double z : steps) {
                points.push_back(centre + Vec3(x, y, z) * r);
            }
        }
    }
    std::vector<Vec3> onSurface;
    const GmBox near{centre - Vec3(r, r, r), centre + Vec3(r, r, r)};
    for (const GmFace *f : geom.liveFaces()) {
        for (const GmLoop *l : f->loops) {
            Vec3 sum;
            for (const GmEdgeRef *u : l->uses) {
                onSurface.push_back(u->start()->position);
                onSurface.push_back((u->start()->position + u->end()->position) * 0.5);
                sum += u->start()->position;
            }
            onSurface.push_back(sum / static_cast<double>(l->uses.size()));
        }
    }
    for (const Vec3 &p : onSurface) {
        if (!near.overlaps(GmBox{p, p})) {
            continue;
        }
        points.push_back(p);
        for (double off : {1e-9, 1e-3}) {
            for (int axis = 0; axis < 3; ++axis) {
                for (double sign : {-1.0, 1.0}) {
                    Vec3 q = p;
                    q[axis] += sign * off;
                    points.push_back(q);
                }
            }
        }
    }
    return points;
}

struct Cluster {
    const char *where;
    Vec3 centre;
    double r;
};

// Near each side of the slab, so that each of the six ways a ray may run is
// taken; in the middle of the row of cubes; about B.
const Cluster kClusters[] = {
    {"by the -x end", Vec3(-9.85, 0.1, 0.3), 0.12},   {"by the +x end", Vec3(9.85, -0.1, -0.3), 0.12},
    {"under the top", Vec3(1.3, 0.38, 0.7), 0.12},    {"over the bottom", Vec3(-1.7, -0.38, -0.9), 0.12},
    {"by the +z side", Vec3(2.1, 0.05, 4.85), 0.12},  {"by the -z side", Vec3(-2.3, -0.05, -4.85), 0.12},
    {"in the row of cubes", Vec3(0.1, 0.0, 0.0), 0.4}, {"about B", Vec3(0.0, 0.5, 2.0), 0.5},
};

}  // namespace

// Every answer of a batch of points is the winding number's where it is
// plain, and the answer of the point asked alone (a ray along +x, then the
// solid angles) where the point lies on the surface.
TEST_F(InsideTestsTowardTheNearestSide, EveryAnswerIsTheWindingNumbers)
{
    std::vector<Vec3> small;
    for (const Cluster &c : kClusters) {
        if (c.r < 0.2) {
            small.push_back(c.centre);
        }
    }
    std::unique_ptr<GmGeom> a = HollowSlab(small);
    ASSERT_TRUE(a);
    std::unique_ptr<GmGeom> b(geomFromMesh(uvSphereMesh(Vec3(0, 0.5, 2), 0.4, 12)));
    GmImprint im(*a, *b);
    im.leaveFarFacesOfA(GmFaceBoxIndex::Of(*a));
    im.run();
    long plain = 0, onSurface = 0;
    for (const Cluster &c : kClusters) {
        const std::vector<Vec3> points = PointsAbout(*a, c.centre, c.r);
        std::vector<Vec3> asked;
        for (const Vec3 &p : points) {
            asked.push_back(p - im.origin());
        }
        const std::vector<uint8_t> in = im.insideEach(0, asked);
        ASSERT_EQ(in.size(), asked.size()) << c.where;
        for (size_t i = 0; i < points.size(); ++i) {
            const double w = BruteWinding(*a, points[i]);
            const std::string what = std::string(c.where) + ", point " + std::to_string(i) + " (" +
                                     std::to_string(points[i].x) + ", " + std::to_string(points[i].y) + ", " +
                                     std::to_string(points[i].z) + "), winding " + std::to_string(w);
            // The sum is plain where it is a whole number that a step off
            // the point along each axis keeps: on a face it tells nothing
            // (each fan triangle under the point adds a turn of either sign).
            bool clear = std::abs(w - std::round(w)) < 0.01;
            for (int axis = 0; axis < 3 && clear; ++axis) {
                for (double sign : {-1.0, 1.0}) {
                    Vec3 q = points[i];
                    q[axis] += sign * 1e-5;
                    clear = clear && std::round(BruteWinding(*a, q)) == std::round(w);
                }
            }
            if (clear) {
                ++plain;
                EXPECT_EQ(in[i] != 0, std::round(w) != 0.0) << what;
            } else {
                ++onSurface;
            }
            EXPECT_EQ(in[i] != 0, im.inside(0, asked[i])) << what;
        }
    }
    // Both kinds were asked, many of each.
    EXPECT_GT(plain, 1000);
    EXPECT_GT(onSurface, 500);
}

// Points in a row with the cubes, by the slab's end: a ray along +x from
// them met the box of every cube's faces, one toward the top meets none.
TEST_F(InsideTestsTowardTheNearestSide, RaysFromPointsInARowPassNoneOfTheFacesDownTheRow)
{
    std::unique_ptr<GmGeom> a = HollowSlab({});
    ASSERT_TRUE(a);
    std::unique_ptr<GmGeom> b(geomFromMesh(uvSphereMesh(Vec3(0, 0.5, 2), 0.4, 12)));
    GmImprint im(*a, *b);
    im.leaveFarFacesOfA(GmFaceBoxIndex::Of(*a));
    im.run();
    std::vector<Vec3> asked;
    std::vector<uint8_t> expected;
    for (double x : {-8.6, -8.5, -8.4}) {
        for (double y : {-0.08, 0.0, 0.08}) {
            for (double z : {-0.07, 0.03, 0.11}) {
                asked.push_back(Vec3(x, y, z) - im.origin());
                expected.push_back(1);
            }
        }
    }
    const long before = inside_test_left_face_visits();
    EXPECT_EQ(im.insideEach(0, asked), expected);
    const long visits = inside_test_left_face_visits() - before;
    // Along +x the rays met the boxes of the 54 faces across the row (two
    // of each of its 27 cubes).
    EXPECT_LE(visits, 8) << "faces left in place the rays passed";
}
