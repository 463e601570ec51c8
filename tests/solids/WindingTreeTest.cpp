// Inside or outside where a ray cannot tell: points a few tolerances off a
// surface that another nearly meets (a faceted sphere and its turned copy)
// are answered as the winding number answers them, while the solid angles
// summed face by face stay a small share of every face for every point.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "SolidTestUtil.h"
#include "solids/GmImprint.h"
#include "solids/GmWindingTree.h"
#include "solids/Solvane.h"

using namespace solvane;
using namespace solvane::test;

namespace {

// The mesh turned by `angle` about a unit axis through the origin.
GmMesh TurnedMesh(GmMesh m, const Vec3 &axis, double angle)
{
    const Vec3 u = axis / axis.Length();
    const double c = std::cos(angle), s = std::sin(angle);
    for (Vec3 &p : m.points) {
        p = p * c + u.Cross(p) * s + u * (u.Dot(p) * (1.0 - c));
    }
    return m;
}

// A UV sphere stretched along its axes: an ellipsoid of convex facets.
GmMesh Ellipsoid(const Vec3 &centre, const Vec3 &radii, int segments)
{
    GmMesh m = uvSphereMesh(Vec3(0, 0, 0), 1.0, segments);
    const double rows[3][3] = {{radii.x, 0, 0}, {0, radii.y, 0}, {0, 0, radii.z}};
    transformMesh(m, Mat3(rows), centre);
    return m;
}

// The exact solid angle of a triangle about p, as a full sum takes it.
double ExactTriangleSolidAngle(const Vec3 &p, const Vec3 &a0, const Vec3 &b0, const Vec3 &c0)
{
    const Vec3 a = a0 - p, b = b0 - p, c = c0 - p;
    const double la = a.Length(), lb = b.Length(), lc = c.Length();
    const double num = a.Dot(b.Cross(c));
    const double den = la * lb * lc + a.Dot(b) * lc + b.Dot(c) * la + c.Dot(a) * lb;
    return 2.0 * std::atan2(num, den);
}

}  // namespace

// The tree's sum, near faces one by one and far groups by their area
// vectors, lands within its slack of the full sum's whole number of turns
// about points inside, outside, near and far from closed meshes of distinct
// sizes and shapes, and sums far fewer faces one by one than the full sum.
TEST(WindingTree, SumLandsOnTheWholeNumberOfTurnsAndSumsFewFacesExactly)
{
    struct Case {
        const char *what;
        GmMesh mesh;
    };
    const Case cases[] = {
        {"a sphere of 64 segments", uvSphereMesh(Vec3(0.1, -0.2, 0.3), 1.0, 64)},
        {"a sphere of 200 segments, radius 7", uvSphereMesh(Vec3(3, 1, -2), 7.0, 200)},
        {"an ellipsoid of 96 segments, 0.4 x 1.3 x 2.5", Ellipsoid(Vec3(0, 0, -1), Vec3(0.4, 1.3, 2.5), 96)},
    };
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (const Case &c : cases) {
        // Triangles as fans of the polygons.
        std::vector<std::array<Vec3, 3>> triangles;
        std::vector<GmWindingTree::Face> faces;
        Vec3 lo = c.mesh.points.front(), hi = lo;
        for (const auto &poly : c.mesh.polygons) {
            for (size_t i = 1; i + 1 < poly.size(); ++i) {
                const std::array<Vec3, 3> t{c.mesh.points[static_cast<size_t>(poly[0])],
                                            c.mesh.points[static_cast<size_t>(poly[i])],
                                            c.mesh.points[static_cast<size_t>(poly[i + 1])]};
                GmWindingTree::Face f;
                f.area = (t[1] - t[0]).Cross(t[2] - t[0]) * 0.5;
                f.centre = (t[0] + t[1] + t[2]) / 3.0;
                for (const Vec3 &q : t) {
                    f.reach = std::max(f.reach, (q - f.centre).Length());
                    for (int k = 0; k < 3; ++k) {
                        lo[k] = std::min(lo[k], q[k]);
                        hi[k] = std::max(hi[k], q[k]);
                    }
                }
                triangles.push_back(t);
                faces.push_back(f);
            }
        }
        const GmWindingTree tree(faces);
        ASSERT_EQ(tree.faceCount(), triangles.size()) << c.what;
        const Vec3 centre = (lo + hi) * 0.5, half = (hi - lo) * 0.5;
        size_t summed = 0, asked = 0;
        for (int k = 0; k < 300; ++k) {
            // Inside and around the box, up to twice as far as its size.
            const Vec3 p = centre + Vec3(half.x * unit(random), half.y * unit(random), half.z * unit(random)) *
                                        (k % 3 == 0 ? 2.0 : 1.1);
            double exact = 0.0;
            for (const auto &t : triangles) {
                exact += ExactTriangleSolidAngle(p, t[0], t[1], t[2]);
            }
            exact /= 4.0 * M_PI;
            const double turns = tree.winding(
                p, [&](size_t face, double &total) {
                    const auto &t = triangles[face];
                    total += ExactTriangleSolidAngle(p, t[0], t[1], t[2]);
                },
                summed);
            ++asked;
            EXPECT_NEAR(turns, std::round(exact), GmWindingTree::kWholeTurnSlack)
                << c.what << " about " << p.x << ", " << p.y << ", " << p.z << ": the full sum gives " << exact;
        }
        EXPECT_LT(summed * 4, asked * triangles.size())
            << c.what << ": " << summed << " faces summed one by one for " << asked << " points of "
            << triangles.size() << " faces";
    }
    // No face: no turn.
    const GmWindingTree empty{std::vector<GmWindingTree::Face>()};
    size_t none = 0;
    EXPECT_EQ(empty.winding(Vec3(0, 0, 0), [](size_t, double &) {}, none), 0.0);
    EXPECT_EQ(none, 0u);
}

// A faceted sphere (or ellipsoid) and its copy turned by a small angle: the
// imprint is asked about points a few tolerances inside and outside the
// copy's faces, where no ray can tell. Each answer is the winding number's
// (the shapes are convex: a point off a face inwards is inside), and the
// faces summed one by one stay under a tenth of every face for every point
// (it was every face for every point).
TEST(WindingTree, AnImprintTellsPointsNearASurfaceWithoutSummingEveryFace)
{
    struct Case {
        const char *what;
        GmMesh a;
        Vec3 axis;
        double angle;
        double scale;  // of the imprint's tolerance
    };
    const Case cases[] = {
        {"sphere of 48 segments turned 0.1 about x", uvSphereMesh(Vec3(0, 0, 0), 1.0, 48), Vec3(1, 0, 0), 0.1, 1.0},
        {"sphere of 96 segments turned 0.05 about a slanted axis", uvSphereMesh(Vec3(0, 0, 0), 1.0, 96),
         Vec3(0.6, 0.48, 0.64), 0.05, 8.0},
        {"sphere of 72 segments, radius 3, turned 0.2 about z, coarser", uvSphereMesh(Vec3(0.5, 0, 0), 3.0, 72),
         Vec3(0, 0, 1), 0.2, 64.0},
        {"ellipsoid of 80 segments turned 0.1 about x", Ellipsoid(Vec3(0, 0.1, 0), Vec3(0.5, 0.8, 1.6), 80),
         Vec3(1, 0, 0), 0.1, 1.0},
    };
    Solvane::Init();
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (const Case &c : cases) {
        const GmMesh turned = TurnedMesh(c.a, c.axis, c.angle);
        auto A = FromMesh(c.a);
        auto B = FromMesh(turned);
        GmImprint im(*A, *B, c.scale);
        im.run();
        const double tol = im.tolerance();
        std::vector<Vec3> points;
        std::vector<uint8_t> truth;
        for (int k = 0; k < 400; ++k) {
            const auto &poly = turned.polygons[static_cast<size_t>(k * 7919) % turned.polygons.size()];
            const Vec3 &p0 = turned.points[static_cast<size_t>(poly[0])];
            const Vec3 &p1 = turned.points[static_cast<size_t>(poly[1])];
            const Vec3 &p2 = turned.points[static_cast<size_t>(poly[2])];
            Vec3 normal = (p1 - p0).Cross(p2 - p0);
            normal /= normal.Length();
            // Inside the first triangle of the polygon, away from its edges.
            double u = 0.1 + 0.8 * unit(random), v = 0.1 + 0.8 * unit(random);
            if (u + v > 0.9) {
                u = 0.9 - u;
                v = 0.9 - v;
                u = std::max(u, 0.05);
                v = std::max(v, 0.05);
            }
            const double off = (k % 2 ? 1.0 : -1.0) * (2.0 + 8.0 * unit(random)) * tol;
            points.push_back(p0 + (p1 - p0) * u + (p2 - p0) * v + normal * off - im.origin());
            truth.push_back(off < 0.0 ? 1 : 0);
        }
        const size_t faces = im.faces(1).size() + im.wholeFaces(1).size();
        const size_t before = im.solidAnglesSummed();
        const std::vector<uint8_t> in = im.insideEach(1, points);
        const size_t summed = im.solidAnglesSummed() - before;
        ASSERT_EQ(in.size(), points.size()) << c.what;
        int wrong = 0;
        for (size_t k = 0; k < points.size(); ++k) {
            if (in[k] != truth[k] && ++wrong <= 5) {
                ADD_FAILURE() << c.what << ": the point " << k << " off its face by "
                              << (truth[k] ? "-" : "+") << " was told " << (in[k] ? "inside" : "outside");
            }
        }
        EXPECT_EQ(wrong, 0) << c.what;
        EXPECT_LT(summed * 10, points.size() * faces)
            << c.what << ": " << summed << " faces summed one by one for " << points.size() << " points of "
            << faces << " faces";
    }
}
