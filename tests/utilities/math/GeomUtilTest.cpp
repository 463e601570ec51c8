/*
 * Checks the geometry helpers against hand-worked coordinates. They build planes from points or
 * from a normal and a point, and meet lines with planes, spheres and each other. Closest points
 * are found with and without a distance limit, and points are tested on lines. The polygon helpers
 * give projection axes, face normals, signed projected areas and sharp corners. NearVec compares
 * two vectors by the length of their difference, by default within 1e-12, and its failure message
 * shows both values. Table-driven tests loop over Case arrays and add the case name to each
 * failure.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <vector>

#include "utilities/math/GeomUtil.h"
#include "utilities/math/PolyVec.h"

namespace {

::testing::AssertionResult NearVec(const Vec3 &actual, const Vec3 &expected, double tolerance = 1e-12)
{
    // The whole difference vector is measured, not each component on its own, so a tolerance of
    // 1e-12 bounds the Euclidean distance.
    if ((actual - expected).Length() <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    std::ostringstream text;
    text << "got " << actual << ", expected " << expected;
    return ::testing::AssertionFailure() << text.str();
}

} // namespace

TEST(GeomPlane, ThreePointsGiveUnitNormalAndDistance)
{
    // Counter-clockwise seen from +z gives the +z normal.
    Plane p(Vec3(0, 0, 2), Vec3(1, 0, 2), Vec3(0, 1, 2));
    // Here p3 - p2 = (-1,1,0) and p1 - p2 = (-1,0,0); their cross product is (0,0,1). Its dot
    // product with any of the points is 2, the distance, and z = 3 lies on the side the normal
    // points to.
    EXPECT_TRUE(NearVec(p.GetNormal(), Vec3(0, 0, 1))) << "(p3 - p2) x (p1 - p2)";
    EXPECT_DOUBLE_EQ(p.GetDistance(), 2.0);
    EXPECT_TRUE(p.IsInHalfSpace(Vec3(5, 5, 3)));
    EXPECT_FALSE(p.IsInHalfSpace(Vec3(5, 5, 1)));

    // Three collinear points give a zero cross product, and the normal stays zero instead of being
    // divided by its zero length.
    Plane collinear(Vec3(0, 0, 0), Vec3(1, 1, 1), Vec3(2, 2, 2));
    EXPECT_EQ(collinear.GetNormal(), Vec3(0, 0, 0)) << "no division by a zero length";

    // The normal-and-point form keeps (0,0,2) unscaled, so the distance is (0,0,2)·(1,1,3) = 6,
    // not 3.
    Plane unnormalised(Vec3(0, 0, 2), Vec3(1, 1, 3));
    EXPECT_EQ(unnormalised.GetNormal(), Vec3(0, 0, 2));
    EXPECT_EQ(unnormalised.GetDistance(), 6.0);
}

TEST(GeomLine, MeetsPlaneUnlessParallel)
{
    Plane ground(Vec3(0, 0, 1), Vec3(0, 0, 0));
    Vec3 hit;
    // The line runs from z = 5 down through z = 4 and meets z = 0 at (1,2,0), past its second
    // point.
    ASSERT_TRUE(Intersect(Line(Vec3(1, 2, 5), Vec3(1, 2, 4)), ground, hit));
    EXPECT_TRUE(NearVec(hit, Vec3(1, 2, 0))) << "the infinite line, beyond the end point";
    hit = Vec3(9, 9, 9);
    // This line stays at z = 1, parallel to the plane: the call fails, and hit keeps the 9s set
    // just before it.
    EXPECT_FALSE(Intersect(Line(Vec3(0, 0, 1), Vec3(5, 3, 1)), ground, hit));
    EXPECT_EQ(hit, Vec3(9, 9, 9));
}

TEST(GeomLine, ClosestPointsOfSkewAndParallelLines)
{
    Vec3 a;
    Vec3 b;
    // These are the x axis and a line along y at x = 3, z = 2; the closest points are (3,0,0) and
    // (3,0,2), 2 apart.
    ASSERT_TRUE(ClosestPoints(Line(Vec3(0, 0, 0), Vec3(1, 0, 0)), Line(Vec3(3, -1, 2), Vec3(3, 1, 2)), a, b));
    EXPECT_TRUE(NearVec(a, Vec3(3, 0, 0)));
    EXPECT_TRUE(NearVec(b, Vec3(3, 0, 2)));

    // For parallel lines the call fails but still fills a with b's start, (4,1,0), projected onto
    // the first line, and b with that start.
    EXPECT_FALSE(ClosestPoints(Line(Vec3(0, 0, 0), Vec3(1, 0, 0)), Line(Vec3(4, 1, 0), Vec3(6, 1, 0)), a, b));
    EXPECT_TRUE(NearVec(a, Vec3(4, 0, 0))) << "start of b projected onto a";
    EXPECT_EQ(b, Vec3(4, 1, 0));
}

TEST(GeomLine, ClosestPointsWithinALimit)
{
    struct Case {
        const char *name;
        Vec3 p0, p1, p2, p3;
        // This is compared with the squared distance: the skew pair is 2 apart, 4 squared, so 4.5
        // passes and 3.5 fails. The crossing pair at limit 0 shows the comparison includes
        // equality.
        double limit2;
        int result;
    };
    const Case cases[] = {
        {"skew, near enough", {0, 0, 0}, {1, 0, 0}, {3, -1, 2}, {3, 1, 2}, 4.5, 1},
        {"skew, too far", {0, 0, 0}, {1, 0, 0}, {3, -1, 2}, {3, 1, 2}, 3.5, 0},
        {"parallel", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 1, 0}, 1e17, 0},
        {"crossing", {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, 0.0, 1},
    };
    for (const Case &c : cases) {
        Vec3 a;
        Vec3 b;
        EXPECT_EQ(ClosestPointsWithin(c.p0, c.p1, c.p2, c.p3, c.limit2, a, b), c.result) << c.name;
        if (c.result == 1) {
            // A point lies on a line when its offset from the line's start has a zero cross
            // product with the line's direction.
            EXPECT_NEAR((a - c.p0).Cross(c.p1 - c.p0).Length(), 0.0, 1e-12) << c.name << ": a on the first line";
            EXPECT_NEAR((b - c.p2).Cross(c.p3 - c.p2).Length(), 0.0, 1e-12) << c.name << ": b on the second";
            // The segment from a to b must be perpendicular to both directions, which makes it the
            // shortest one.
            EXPECT_NEAR((b - a).Dot(c.p1 - c.p0), 0.0, 1e-12) << c.name << ": a-b across both lines";
            EXPECT_NEAR((b - a).Dot(c.p3 - c.p2), 0.0, 1e-12) << c.name;
        }
    }
}

TEST(GeomLine, CoplanarLinesCrossInTheirLargestPlane)
{
    struct Case {
        const char *name;
        Vec3 a, b, c, d;
        int result;
        Vec3 point;
    };
    // Each crossing lies in a different coordinate plane, e.g. the diagonals of the square
    // (0,0)-(2,2) in z = 5 meet at (1,1,5).
    const Case cases[] = {
        {"xy plane", {0, 0, 5}, {2, 2, 5}, {0, 2, 5}, {2, 0, 5}, 1, {1, 1, 5}},
        {"xz plane", {0, 3, 0}, {4, 3, 0}, {1, 3, -1}, {1, 3, 1}, 1, {1, 3, 0}},
        {"yz plane", {7, 0, 0}, {7, 2, 2}, {7, 0, 2}, {7, 2, 0}, 1, {7, 1, 1}},
        {"parallel", {0, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 3, 0}, 0, {}},
        {"within tolerance of parallel", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1.0000001, 0}, 0, {}},
    };
    for (const Case &c : cases) {
        Vec3 out;
        EXPECT_EQ(IntersectLines(c.a, c.b, c.c, c.d, out, 1e-6), c.result) << c.name;
        if (c.result == 1) {
            EXPECT_TRUE(NearVec(out, c.point)) << c.name;
        }
    }
}

TEST(GeomLine, SphereHitsComeFarthestFirst)
{
    Vec3 first;
    Vec3 second;
    // The line runs along +x from x = -5. The sphere of radius 2 at the origin is met at x = 2 and
    // x = -2, and the hit farther from the start, (2,0,0), comes first.
    ASSERT_TRUE(IntersectSphere(Line(Vec3(-5, 0, 0), Vec3(-4, 0, 0)), Vec3(0, 0, 0), 2.0, first, second));
    EXPECT_TRUE(NearVec(first, Vec3(2, 0, 0)));
    EXPECT_TRUE(NearVec(second, Vec3(-2, 0, 0)));
    // At y = 3 the line passes outside the radius of 2.
    EXPECT_FALSE(IntersectSphere(Line(Vec3(-5, 3, 0), Vec3(5, 3, 0)), Vec3(0, 0, 0), 2.0, first, second));
    EXPECT_FALSE(IntersectSphere(Line(Vec3(1, 0, 0), Vec3(1, 0, 0)), Vec3(0, 0, 0), 2.0, first, second))
        << "a line without direction";
}

TEST(GeomLine, PointOnLine)
{
    Line line(Vec3(0, 0, 0), Vec3(1, 1, 0));
    // The line is infinite, and a point 5e-8 off it still counts while 2e-7 does not; the
    // tolerance lies between the two.
    EXPECT_TRUE(IsPointOnLine(line, Vec3(5, 5, 0))) << "beyond the end point";
    EXPECT_TRUE(IsPointOnLine(line, Vec3(5, 5, 5e-8)));
    EXPECT_FALSE(IsPointOnLine(line, Vec3(5, 5, 2e-7)));
    EXPECT_TRUE(IsPointOnLine(Line(Vec3(1, 1, 1), Vec3(1, 1, 1)), Vec3(1, 1, 1)));
}

TEST(GeomPolygon, ProjectionAxesFollowTheDominantComponent)
{
    struct Case {
        Vec3 normal;
        int u, v, w;
    };
    // w is the axis of the largest absolute component, and u, v follow it cyclically. Ties go to
    // the later axis: (1,1,0) gives w = 1, while (1,0,1) and (1,1,1) give w = 2.
    const Case cases[] = {
        {{3, 1, -2}, 1, 2, 0}, {{0.1, -5, 2}, 2, 0, 1}, {{0, 0, -1}, 0, 1, 2},
        {{1, 1, 0}, 2, 0, 1},  {{1, 0, 1}, 0, 1, 2},    {{1, 1, 1}, 0, 1, 2},
    };
    for (const Case &c : cases) {
        // Starting at -1 makes an output left unset fail the check.
        int u = -1;
        int v = -1;
        int w = -1;
        GetProjectionAxes(c.normal, u, v, w);
        EXPECT_EQ(w, DominantAxis(c.normal));
        EXPECT_TRUE(u == c.u && v == c.v && w == c.w)
            << c.normal << " gave (" << u << ", " << v << ", " << w << ")";
    }
}

TEST(GeomPolygon, FaceNormalOfEveryLoopSize)
{
    struct Case {
        const char *name;
        std::vector<Vec3> points;
        Vec3 normal;
    };
    // By these cases the normal points to +z for a clockwise loop in the xy plane and to -z for a
    // counter-clockwise one. Two points fall back to (0,0,1), and collinear points give an
    // unnormalised zero.
    const Case cases[] = {
        {"two points", {{0, 0, 0}, {1, 0, 0}}, {0, 0, 1}},
        {"clockwise triangle", {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {0, 0, 1}},
        {"counter-clockwise square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 0, -1}},
        {"collinear, unnormalised", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, {0, 0, 0}},
        {"concave pentagon", {{0, 0, 0}, {0, 2, 0}, {1, 1, 0}, {2, 2, 0}, {2, 0, 0}}, {0, 0, 1}},
        {"hexagon in xz", {{0, 0, 0}, {1, 0, 0}, {2, 0, 1}, {1, 0, 2}, {0, 0, 2}, {-1, 0, 1}}, {0, 1, 0}},
        // The last vertex of greatest y lies mid-edge: the edge sum decides.
        {"flat extreme corner", {{2, 2, 0}, {2, 0, 0}, {0, 0, 0}, {0, 2, 0}, {1, 2, 0}}, {0, 0, 1}},
    };
    for (const Case &c : cases) {
        std::vector<double> flat;
        std::vector<int> reversed;
        for (const Vec3 &p : c.points) {
            // The points are flattened into x, y, z triples, the layout ComputeFaceNormal reads.
            flat.insert(flat.end(), {p.x, p.y, p.z});
        }
        int n = int(c.points.size());
        for (int i = n - 1; i >= 0; --i) {
            reversed.push_back(i);
        }
        // A null index list visits the points in stored order; the reversed list visits them
        // backwards and must flip the normal.
        EXPECT_TRUE(NearVec(ComputeFaceNormal(flat.data(), nullptr, n), c.normal)) << c.name;
        // Two-point and degenerate loops are skipped here because their results (the +z fallback
        // and zero) do not change sign when reversed.
        if (n >= 3 && c.normal.Length2() > 0) {
            EXPECT_TRUE(NearVec(ComputeFaceNormal(flat.data(), reversed.data(), n), -c.normal))
                << c.name << ", visited backwards";
        }
        PolyVec polyline(c.points.data(), n, true);
        EXPECT_TRUE(NearVec(polyline.GetNormal(), c.normal)) << c.name << ", as a polyline";
    }
}

TEST(GeomPolygon, ProjectedAreaIsSignedByOrientation)
{
    const Vec3 square[] = {{0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {2, 0, 0}};
    // Projected along z (axis 2), the side-2 square has area 4. The call returns twice the signed
    // area, positive for this clockwise order and negative when reversed.
    EXPECT_DOUBLE_EQ(ProjectedPolygonArea(square, 4, 2), 8.0) << "clockwise seen from z: twice the area";
    const Vec3 reversed[] = {{2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 0}};
    EXPECT_DOUBLE_EQ(ProjectedPolygonArea(reversed, 4, 2), -8.0);
    // Along x the square lies edge-on, and its projection has no area.
    EXPECT_DOUBLE_EQ(ProjectedPolygonArea(square, 4, 0), 0.0) << "edge-on along x";
    EXPECT_EQ(ProjectedPolygonArea(square, 0, 2), 0.0);
}

// A regular polygon turns by the same angle at every corner: a turn of
// exactly the limit is no corner at any of them, whatever the polygon's
// size or where it starts (the rounding of its points must not decide),
// and a turn a little past the limit is a corner at all of them.
TEST(GeomPolygon, ATurnOfExactlyTheLimitIsNoCornerAnywhere)
{
    struct Case {
        int sides;
        double limit;  // the polygon's own turn, 360 / sides
    };
    const Case cases[] = {{12, 30.0}, {4, 90.0}, {6, 60.0}, {36, 10.0}};
    for (const Case &c : cases) {
        for (double radius : {0.8, 1.0, 0.37, 2.5, 1234.5}) {
            for (double start : {0.0, 0.1, 1.0}) {
                std::vector<Vec3> ring;
                for (int k = 0; k < c.sides; ++k) {
                    const double angle = start + 2.0 * std::numbers::pi * k / c.sides;
                    ring.emplace_back(radius * std::cos(angle), radius * std::sin(angle), 0.0);
                }
                std::vector<int> corners;
                EXPECT_EQ(FindSharpCorners(ring.data(), c.sides, true, c.limit, corners), 0)
                    << c.sides << " sides of radius " << radius << " from " << start;
                // The limit is lowered by a relative 1e-6, e.g. 30 becomes 29.99997, just under
                // each corner's 30 degree turn.
                EXPECT_EQ(FindSharpCorners(ring.data(), c.sides, true, c.limit * (1.0 - 1e-6), corners), c.sides)
                    << c.sides << " sides of radius " << radius << " from " << start << ", limit just below the turn";
            }
        }
    }
}

TEST(GeomPolygon, SharpCornersInVisitingOrder)
{
    const Vec3 square[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    struct Case {
        const char *name;
        bool closed;
        double angle;
        std::vector<int> corners;
    };
    // The unit square turns 90 degrees at each vertex. Closed, every vertex is a corner, listed
    // from vertex 1 with vertex 0 last. Open, the end vertices 0 and 3 are not corners.
    const Case cases[] = {
        {"closed", true, 45, {1, 2, 3, 0}},
        {"open", false, 45, {1, 2}},
        {"turns below the angle", true, 95, {}},
    };
    for (const Case &c : cases) {
        std::vector<int> corners;
        EXPECT_EQ(FindSharpCorners(square, 4, c.closed, c.angle, corners), int(c.corners.size())) << c.name;
        EXPECT_EQ(corners, c.corners) << c.name;
    }
    const Vec3 straight[] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {3, 0, 0}};
    std::vector<int> corners;
    // A zero-length edge has no direction (dot 0): both its ends count, and no NaN appears.
    EXPECT_EQ(FindSharpCorners(straight, 4, false, 10, corners), 2);
    EXPECT_EQ(corners, (std::vector<int>{1, 2}));
    // With a single point there is no turn, so nothing is found.
    EXPECT_EQ(FindSharpCorners(square, 1, true, 45, corners), 0);
}
