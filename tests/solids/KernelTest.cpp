// The kernel's data model, builders, copy, transform and topology
// operations.
#include <gtest/gtest.h>

#include <functional>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "SolidTestUtil.h"
#include "solids/GmBoxBuilder.h"
#include "solids/GmError.h"
#include "solids/GmHeal.h"
#include "solids/GmImprint.h"
#include "solids/GmOctree.h"
#include "solids/GmPredicates.h"
#include "solids/GmRadialOrder.h"
#include "solids/GmShellBuilder.h"
#include "solids/GmTopology.h"
#include "solids/GmTriangulate.h"
#include "solids/Solvane.h"

using namespace solvane;
using namespace solvane::test;

namespace {

TEST(Kernel, InitIsIdempotent)
{
    Solvane::Init();
    Solvane::Init();
    EXPECT_TRUE(Solvane::IsInitialized());
}

TEST(Kernel, BoxOfSizes2x4x6)
{
    std::unique_ptr<GmGeom> g(makeBox(2, 4, 6));
    EXPECT_EQ(g->nodeCount(), 8);
    EXPECT_EQ(g->edgeCount(), 12);
    EXPECT_EQ(g->faceCount(), 6);
    std::set<std::tuple<double, double, double>> expected;
    for (int sx : {-1, 1}) {
        for (int sy : {-1, 1}) {
            for (int sz : {-1, 1}) {
                expected.insert({sx * 1.0, sy * 2.0, sz * 3.0});
            }
        }
    }
    std::set<std::tuple<double, double, double>> actual;
    for (GmNode *n : g->liveNodes()) {
        actual.insert({n->position.x, n->position.y, n->position.z});
    }
    EXPECT_EQ(actual, expected);
    std::vector<GmNode *> nodes = g->liveNodes();
    std::vector<GmNode *> top = loop_nodes(g->liveFaces()[0]->loops[0]);
    EXPECT_EQ(top, (std::vector<GmNode *>{nodes[0], nodes[1], nodes[2], nodes[3]}));
    EXPECT_EQ(g->solidCount(), 0);
    EXPECT_EQ(g->build_solids(0), 1);
    EXPECT_EQ(g->solidCount(), 1);
    EXPECT_NEAR(g->volume(), 48.0, 1e-12);
    EXPECT_NEAR(g->area(), 2 * (8 + 12 + 24), 1e-12);
    GmValidityReport r = check_validity(*g);
    EXPECT_TRUE(r.ok) << r.text();
    ASSERT_EQ(r.euler.size(), 1u);
    EXPECT_EQ(r.euler[0], 2);
}

TEST(Kernel, TwoSidedShellBuildingOfABoxGivesTwoShells)
{
    std::unique_ptr<GmGeom> g(makeBox(1, 1, 1));
    GmShellBuilder b(*g);
    std::vector<GmShell *> shells = b.buildTwoSided();
    ASSERT_EQ(shells.size(), 2u);
    EXPECT_NEAR(shells[0]->volume, -1.0, 1e-12);  // the front side: outside
    EXPECT_NEAR(shells[1]->volume, 1.0, 1e-12);
}

TEST(Kernel, MirrorKeepsTheVolume)
{
    std::unique_ptr<GmGeom> g(makeBox(2, 4, 6));
    g->build_solids(0);
    const double rows[3][3] = {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    g->transform(Mat3(rows));
    EXPECT_NEAR(g->volume(), 48.0, 1e-12);
    g->build_solids(0);
    EXPECT_EQ(g->solidCount(), 1);
    EXPECT_NEAR(g->volume(), 48.0, 1e-12);
    EXPECT_TRUE(check_validity(*g).ok) << check_validity(*g).text();
}

TEST(Kernel, TransformMovesAndScales)
{
    std::unique_ptr<GmGeom> g(makeBox(1, 1, 1));
    g->build_solids(0);
    const double rows[3][3] = {{2, 0, 0}, {0, 3, 0}, {0, 0, 4}};
    Vec3 t(10, 0, 0);
    g->transform(Mat3(rows), &t);
    EXPECT_NEAR(g->volume(), 24.0, 1e-12);
    // The tolerance follows the longest stretch (4): the box is widened by it.
    EXPECT_NEAR(g->tolerance(), 4 * GmGeom::kDefaultTolerance, 1e-18);
    EXPECT_NEAR(g->get_bbox().min.x, 9.0 - g->tolerance(), 1e-12);
}

TEST(Kernel, AddNodeTolerance)
{
    GmGeom g;
    GmNode *a = g.add_node({0, 0, 0});
    bool found = false;
    GmNode *b = g.add_node({1e-6, 0, 0}, true, &found);  // exactly the tolerance
    EXPECT_FALSE(found);
    EXPECT_NE(a, b);
    GmNode *c = g.add_node({0, 0.5e-6, 0}, true, &found);
    EXPECT_TRUE(found);
    EXPECT_EQ(c, a);
    GmNode *d = g.add_node({0, 0, 0}, true, &found, false);  // no lookup: always new
    EXPECT_NE(d, a);
}

TEST(Kernel, AddNodeIsNotQuadratic)
{
    GmGeom g;
    for (int i = 0; i < 50000; ++i) {
        g.add_node({i * 0.001, (i % 7) * 0.01, 0});
    }
    EXPECT_EQ(g.nodeCount(), 50000);
}

TEST(Kernel, AddEdgeSelfLoopAndShortEdges)
{
    GmGeom g;
    GmNode *a = g.add_node({0, 0, 0});
    GmEdge *self = g.add_edge(a, a);
    EXPECT_EQ(a->edges.size(), 1u);
    EXPECT_TRUE(self->isSelfLoop());
    GmNode *b = g.add_node({5e-7, 0, 0}, true, nullptr, false);
    EXPECT_EQ(g.add_edge(a, b, true, true, true), nullptr);
    GmEdge *e = g.add_edge(a, b, true, true, false);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(g.add_edge(a, b, true, true, true), e);  // the existing edge is returned
}

TEST(Kernel, FaceFromSequenceWithAGapHasTwoLoops)
{
    GmGeom g;
    GmNode *a = g.add_node({0, 0, 0});
    GmNode *b = g.add_node({1, 0, 0});
    GmNode *c = g.add_node({1, 1, 0});
    GmNode *d = g.add_node({0.5, 0.5, 0});
    g.add_edge(a, b);
    g.add_edge(b, c);
    g.add_edge(c, a);
    g.add_edge(d, d);
    GmFace *f = g.add_face({a, b, c, d});
    ASSERT_EQ(f->loops.size(), 2u);
    EXPECT_EQ(f->loops[0]->uses.size(), 3u);
    EXPECT_EQ(f->loops[1]->uses.size(), 1u);
    EXPECT_NEAR(f->normal.z, 1.0, 1e-12);
    EXPECT_NEAR(face_area(f), 0.5, 1e-12);
}

TEST(Kernel, DegenerateFaceKeepsAUnitNormal)
{
    GmGeom g;
    GmNode *a = g.add_node({0, 0, 0});
    GmNode *b = g.add_node({1, 0, 0});
    GmNode *c = g.add_node({2, 0, 0});
    GmFace *f = g.add_triangle(a, b, c);
    EXPECT_NEAR(f->normal.Length(), 1.0, 1e-12);
    EXPECT_EQ(face_area(f), 0.0);
    EXPECT_EQ(remove_degenerate_faces(g), 1);
    EXPECT_EQ(g.faceCount(), 0);
}

TEST(Kernel, SplitSquareOnItsDiagonal)
{
    std::unique_ptr<GmGeom> g(makeBox(1, 1, 1));
    g->build_solids(0);
    GmFace *top = g->liveFaces()[0];
    std::vector<GmNode *> n = loop_nodes(top->loops[0]);
    GmShell *shell = face_shell(top);
    ASSERT_NE(shell, nullptr);
    GmFace *f1 = nullptr, *f2 = nullptr;
    GmEdge *e = split_face(*g, top, n[0], n[2], &f1, &f2);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(top->removed);
    EXPECT_EQ(f1->ref_count, 3);
    EXPECT_EQ(f2->ref_count, 3);
    EXPECT_EQ(e->uses.size(), 2u);
    EXPECT_EQ(face_shell(f1), shell);
    EXPECT_EQ(face_shell(f2), shell);
    EXPECT_EQ(g->faceCount(), 7);
    EXPECT_NEAR(g->volume(), 1.0, 1e-12);
    GmValidityReport r = check_validity(*g);
    EXPECT_TRUE(r.ok) << r.text();
}

TEST(Kernel, SplitEdgeKeepsBothLoopsDirections)
{
    std::unique_ptr<GmGeom> g(makeBox(1, 1, 1));
    g->build_solids(0);
    GmEdge *e = g->liveEdges()[0];
    GmNode *m = g->add_node((e->node1->position + e->node2->position) * 0.5);
    auto [e1, e2] = split_edge(*g, e, m);
    EXPECT_TRUE(e->removed);
    EXPECT_EQ(e1->uses.size(), 2u);
    EXPECT_EQ(e2->uses.size(), 2u);
    EXPECT_EQ(e1->origin, e);
    GmValidityReport r = check_validity(*g);
    EXPECT_TRUE(r.ok) << r.text();
    EXPECT_NEAR(g->volume(), 1.0, 1e-12);
}

TEST(Kernel, CopyGivesAnEqualGeometryAndRenumbersGroups)
{
    std::unique_ptr<GmGeom> g(makeBox(2, 4, 6));
    g->build_solids(0);
    int k = 0;
    for (GmFace *f : g->liveFaces()) {
        f->setGroup(k++ % 2 == 0 ? 0 : 4000000);  // a group near the top of 22 bits
    }
    for (int round = 0; round < 50; ++round) {
        GmGeom copy(*g);
        EXPECT_EQ(copy.nodeCount(), 8);
        EXPECT_EQ(copy.faceCount(), 6);
        EXPECT_NEAR(copy.volume(), 48.0, 1e-12);
        for (GmFace *f : copy.liveFaces()) {
            EXPECT_LE(f->group(), 1u);  // dense per geometry, never overflowing
        }
    }
    GmGeom linked(*g, false);
    EXPECT_EQ(g->liveNodes()[0]->mate, linked.liveNodes()[0]);
}

TEST(Kernel, CopyOfASolidWithTwoShellsGivesTwoSolids)
{
    auto A = Box({0, 0, 0}, {1, 1, 1});
    auto B = Box({3, 0, 0}, {4, 1, 1});
    auto u = boolean_request(GmBoolOp::Union, *A, *B);
    ASSERT_TRUE(u.ok);
    u.geom->mergeSolids();
    ASSERT_EQ(u.geom->solidCount(), 1);
    GmGeom copy(*u.geom);
    EXPECT_EQ(copy.solidCount(), 2);
    EXPECT_NEAR(copy.volume(), 2.0, 1e-12);
}

TEST(Kernel, PointInFaceWithAHole)
{
    GmGeom g;
    auto sq = [&](double a, double b) {
        return std::vector<GmNode *>{g.add_node({a, a, 0}), g.add_node({b, a, 0}), g.add_node({b, b, 0}),
                                     g.add_node({a, b, 0})};
    };
    std::vector<GmNode *> outer = sq(0, 4);
    std::vector<GmNode *> hole = sq(1, 3);
    std::reverse(hole.begin(), hole.end());
    GmFace *f = g.add_face_loops({outer, hole});
    EXPECT_NEAR(face_area(f), 16.0 - 4.0, 1e-12);
    EXPECT_TRUE(point_in_face(f, {0.5, 0.5, 0}));
    EXPECT_FALSE(point_in_face(f, {2, 2, 0}));
    EXPECT_FALSE(point_in_face(f, {5, 2, 0}));
}

TEST(Kernel, RadialOrderAroundAnEdgeWithFourFaces)
{
    // Two boxes sharing an edge, glued: the edge has four uses.
    auto A = Box({0, 0, 0}, {1, 1, 1});
    auto B = Box({1, 1, 0}, {2, 2, 1});
    A->glue(B.get());
    GmEdge *shared = nullptr;
    for (GmEdge *e : A->liveEdges()) {
        if (e->uses.size() == 4) {
            shared = e;
        }
    }
    ASSERT_NE(shared, nullptr);
    sort_radial(shared);
    EXPECT_TRUE(shared->usesSorted);
    // Each use's neighbour on the back side belongs to the same box.
    for (GmEdgeRef *u : shared->uses) {
        int side = 0;
        GmEdgeRef *p = radial_neighbour(u, 1, &side);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(side, 1);
        double cu = u->loop->face->normal.Dot(Vec3(1, 1, 0));
        double cp = p->loop->face->normal.Dot(Vec3(1, 1, 0));
        EXPECT_EQ(cu > 0, cp > 0);  // both faces of the same box
    }
    EXPECT_EQ(A->solidCount(), 2);
    EXPECT_TRUE(check_validity(*A).ok) << check_validity(*A).text();
}

TEST(Kernel, DiamondAngle)
{
    // The last quadrant's formula, 3 - a/(b - a), gives 4 on the
    // positive first axis itself: the same direction as 0.
    EXPECT_DOUBLE_EQ(diamond_angle(1, 0), 4.0);
    EXPECT_DOUBLE_EQ(diamond_angle(1, 1e-9), 1e-9 / (1 + 1e-9));
    EXPECT_DOUBLE_EQ(diamond_angle(0, 1), 1.0);
    EXPECT_DOUBLE_EQ(diamond_angle(-1, 0), 2.0);
    EXPECT_DOUBLE_EQ(diamond_angle(0, -1), 3.0);
    EXPECT_DOUBLE_EQ(diamond_angle(1e-5, 1e-5), 0.0);
}

TEST(Kernel, OctreeRootFromTheSearchBoxAndNoDuplicates)
{
    std::vector<GmBox> boxes;
    for (int i = 0; i < 1000; ++i) {
        GmBox b;
        b.extend(Vec3(1000.0 + i, 1000.0, 1000.0));
        b.extend(Vec3(1001.5 + i, 1001.0, 1001.0));
        boxes.push_back(b);
    }
    GmBox root;
    root.extend(Vec3(900, 900, 900));
    root.extend(Vec3(2100, 1100, 1100));
    GmOctree tree(root, boxes);
    EXPECT_EQ(tree.setAside(), 0);
    GmBox q;
    q.extend(Vec3(1500.2, 1000.5, 1000.5));
    q.extend(Vec3(1500.3, 1000.6, 1000.6));
    std::vector<int> out;
    tree.query(q, out);
    EXPECT_EQ(out, (std::vector<int>{499, 500}));
    GmBox far;
    far.extend(Vec3(0, 0, 0));
    GmOctree small(far, boxes);
    EXPECT_EQ(small.setAside(), 1000);
}

GmBox WholeFaceBox(const GmImprint &im, const GmWholeFaces &whole, size_t face)
{
    GmBox box;
    for (size_t k = 0; k < whole.loopCount(face); ++k)
        for (const int *id = whole.loopBegin(face, k); id != whole.loopEnd(face, k); ++id)
            box.extend(im.point(*id));
    return box.widened(im.tolerance());
}

// The imprint looks for face pairs only where the operands' surfaces come
// near each other; every pair of faces whose boxes overlap must still be
// cut, whatever the sizes of the faces on either side.
TEST(Kernel, ImprintMeetsEveryFacePairWhoseBoxesOverlap)
{
    struct Case {
        const char *what;
        GmMesh a, b;
    };
    const Case cases[] = {
        {"fine spheres apart by a shift", uvSphereMesh({0, 0, 0}, 1.0, 64), uvSphereMesh({0.4, 0.3, 0.2}, 1.0, 64)},
        {"a box of six faces through a fine sphere", uvSphereMesh({0, 0, 0}, 1.0, 64),
         boxMesh(Vec3(0.2, -2, -0.5), Vec3(3, 2, 0.5))},
        {"a thin rod across a sphere", uvSphereMesh({0, 0, 0}, 1.0, 48),
         boxMesh(Vec3(-2, -0.05, -0.05), Vec3(2, 0.05, 0.05))},
        {"a box touching a sphere at a pole", boxMesh(Vec3(-1, -1, 1), Vec3(1, 1, 2)),
         uvSphereMesh({0, 0, 0}, 1.0, 32)},
        {"a small fine sphere on a coarse large one", uvSphereMesh({0, 0, 0}, 4.0, 16),
         uvSphereMesh({0, 0, 4.0}, 0.3, 64)},
    };
    for (const Case &c : cases) {
        auto A = FromMesh(c.a);
        auto B = FromMesh(c.b);
        GmImprint im(*A, *B);
        im.run();
        int overlapping = 0;
        for (const GmPolyFace &f : im.faces(0))
            for (const GmPolyFace &g : im.faces(1))
                overlapping += f.box.overlaps(g.box) ? 1 : 0;
        EXPECT_GT(overlapping, 0) << c.what;
        EXPECT_EQ(im.pairCount(), overlapping) << c.what;
        // A face set aside as whole is cut by nothing: its box, widened as
        // the pairs' are, overlaps no face of the other operand at all.
        for (int op = 0; op < 2; ++op) {
            std::vector<GmBox> others;
            for (const GmPolyFace &g : im.faces(1 - op))
                others.push_back(g.box);
            const GmWholeFaces &otherWhole = im.wholeFaces(1 - op);
            for (size_t k = 0; k < otherWhole.size(); ++k)
                others.push_back(WholeFaceBox(im, otherWhole, k));
            const GmWholeFaces &whole = im.wholeFaces(op);
            int met = 0;
            for (size_t k = 0; k < whole.size(); ++k) {
                const GmBox box = WholeFaceBox(im, whole, k);
                met += static_cast<int>(std::count_if(others.begin(), others.end(),
                                                      [&](const GmBox &g) { return g.overlaps(box); }));
            }
            EXPECT_EQ(met, 0) << c.what << ", whole faces of operand " << op;
        }
    }
}

// On a large pair only the faces near the other surface get a record of
// their own; the rest are carried whole, so the work follows the cut.
TEST(Kernel, ImprintKeepsRecordsOnlyNearTheOtherSurface)
{
    auto A = FromMesh(uvSphereMesh({0, 0, 0}, 1.0, 128));
    auto B = FromMesh(uvSphereMesh({1.6, 0.3, 0.2}, 1.0, 128));
    GmImprint im(*A, *B);
    im.run();
    for (int op = 0; op < 2; ++op) {
        const size_t records = im.faces(op).size(), whole = im.wholeFaces(op).size();
        EXPECT_EQ(records + whole, static_cast<size_t>((op == 0 ? A : B)->faceCount()));
        EXPECT_LT(records * 5, whole) << "operand " << op;
    }
}

// Inside or outside by a ray's crossings, where the ray can tell, is the
// winding number's answer, on faces with holes and on faces along the ray.
// (Points in a face's plane are left out: there the sum of solid angles
// itself cannot tell.)
TEST(Kernel, RayCrossingsAgreeWithTheWindingNumber)
{
    // Drilled along the ray: the box's faces across x have holes.
    GmMesh drill = cylinderMesh(Vec3(0, 0, -2), 0.5, 4, 24);
    for (Vec3 &p : drill.points)
        p = Vec3(p.z, p.x, p.y);  // a cyclic turn keeps the orientation
    GmBooleanResult drilled = RunBool(GmBoolOp::Difference, *Box(Vec3(-1, -1, -1), Vec3(1, 1, 1)), *FromMesh(drill));
    ASSERT_TRUE(drilled.ok) << drilled.message;
    struct Case {
        const char *what;
        const GmGeom *shape;
        std::unique_ptr<GmGeom> other;
    };
    auto sphere = FromMesh(uvSphereMesh({0, 0, 0}, 1.0, 24));
    auto box = Box(Vec3(-1, -1, -1), Vec3(1, 1, 1));
    Case cases[] = {
        {"a sphere, all faces whole", sphere.get(), Box(Vec3(5, 5, 5), Vec3(6, 6, 6))},
        {"a box, all faces whole", box.get(), Box(Vec3(5, 5, 5), Vec3(6, 6, 6))},
        {"a drilled box, faces with holes", drilled.geom.get(), Box(Vec3(5, 5, 5), Vec3(6, 6, 6))},
        {"a sphere, faces near a box are records", sphere.get(), Box(Vec3(0.5, -2, -2), Vec3(3, 2, 2))},
    };
    for (const Case &c : cases) {
        GmImprint im(const_cast<GmGeom &>(*c.shape), *c.other);
        im.run();
        int told = 0, asked = 0;
        for (int i = 0; i < 12; ++i)
            for (int j = 0; j < 12; ++j)
                for (int k = 0; k < 12; ++k) {
                    // Inside and outside, in and around the hole, in the
                    // rows of the sphere's nodes and the box's faces.
                    const Vec3 p = Vec3(-1.375 + i * 0.25, -1.375 + j * 0.25, -1.375 + k * 0.25) - im.origin();
                    const std::optional<int> ray = im.rayWinding(0, p);
                    ++asked;
                    if (!ray)
                        continue;
                    ++told;
                    EXPECT_EQ(*ray, std::lround(im.winding(0, p))) << c.what << " at " << i << " " << j << " " << k;
                }
        EXPECT_GT(told * 10, asked * 9) << c.what << ": the ray told too rarely";
    }
}

// A point whose ray along x runs through nodes of the other operand's
// surface (rows of nodes along x, as on two spheres alike) is asked of a
// ray along y before the solid angles of every face are summed: inside and
// outside come out as the winding number tells them, with no face's solid
// angle summed, for faces read whole, cut and left out as far triangles.
TEST(Kernel, APointWhoseRayRunsThroughNodesIsAskedOfAnotherRay)
{
    struct Case {
        const char *what;
        GmMesh a, b;
        bool dropFar;
    };
    const Case cases[] = {
        {"spheres alike, shifted along x", uvSphereMesh({0, 0, 0}, 1.0, 24), uvSphereMesh({0.9, 0, 0}, 1.0, 24), false},
        {"a small fine sphere beside a coarse one", uvSphereMesh({0, 0, 0}, 3.0, 10), uvSphereMesh({2.8, 0.2, 0}, 0.5, 40),
         false},
        {"spheres alike, far triangles left out", uvSphereMesh({0, 0, 0}, 1.0, 32), uvSphereMesh({1.2, 0, 0}, 1.0, 32),
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        GmMesh a = c.a, b = c.b;
        for (GmMesh *m : {&a, &b}) {
            if (!c.dropFar) {
                continue;
            }
            std::vector<std::vector<int>> triangles;
            for (const std::vector<int> &poly : m->polygons) {
                for (size_t i = 1; i + 1 < poly.size(); ++i) {
                    triangles.push_back({poly[0], poly[static_cast<int>(i)], poly[i + 1]});
                }
            }
            m->polygons = std::move(triangles);
        }
        auto A = FromMesh(a);
        auto B = FromMesh(b);
        GmImprint im(*A, *B);
        if (c.dropFar) {
            im.dropFarTriangles(0);
            im.dropFarTriangles(1);
        }
        im.run();
        for (int o = 0; o < 2; ++o) {
            if (c.dropFar) {
                EXPECT_GT(im.farTriangles(o).size(), 0u);
            }
            const GmMesh &mesh = o == 0 ? a : b;
            GmBox box;
            for (const Vec3 &v : mesh.points) {
                box.extend(v);
            }
            const double size = box.max.x - box.min.x;
            // Off the other's nodes by a tenth of its size along -x (inside,
            // where the node lies on the side facing +x) and by twice its
            // size (outside): each ray along x meets the node.
            std::vector<Vec3> points;
            std::vector<uint8_t> expected;
            const Vec3 centre = (box.min + box.max) * 0.5;
            for (size_t k = 0; k < mesh.points.size() && points.size() < 12; k += 3) {
                const Vec3 &v = mesh.points[k];
                // Off the plane y = 0 too: in it a ray along z runs along
                // the edges of a meridian, in a ring's plane one along y
                // along the ring's, and no ray along an axis tells.
                if (v.x - centre.x < 0.2 * size || std::abs(v.y - centre.y) < 0.05 * size) {
                    continue;
                }
                points.push_back(v - Vec3(0.1 * size, 0, 0) - im.origin());
                points.push_back(v - Vec3(2.0 * size, 0, 0) - im.origin());
            }
            ASSERT_GE(points.size(), 4u);
            for (const Vec3 &p : points) {
                ASSERT_FALSE(im.rayWinding(o, p)) << "the ray along x runs clear of the nodes";
                expected.push_back(std::abs(im.winding(o, p)) > 0.5);
            }
            const size_t before = im.solidAnglesSummed();
            EXPECT_EQ(im.insideEach(o, points), expected) << "operand " << o;
            EXPECT_EQ(im.solidAnglesSummed(), before) << "operand " << o;
            EXPECT_GT(std::count(expected.begin(), expected.end(), 1), 0);
            EXPECT_GT(std::count(expected.begin(), expected.end(), 0), 0);
        }
    }
}

// Many points asked at once (bucketed by where their rays run) get the
// answers each gets asked alone: points inside, outside and beyond the
// operand's box on every side, a few tolerances off its faces, and on them.
TEST(Kernel, InsideEachOfManyPointsAnswersAsEachPointAlone)
{
    auto sphere = FromMesh(uvSphereMesh({0, 0, 0}, 1.0, 40));
    auto turned = FromMesh(uvSphereMesh({0.3, -0.2, 0.1}, 0.8, 56));
    GmImprint im(*sphere, *turned);
    im.run();
    std::vector<Vec3> points;
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 9; ++j)
            for (int k = 0; k < 9; ++k)
                points.push_back(Vec3(-2.0 + i * 0.5, -2.0 + j * 0.5, -2.0 + k * 0.5) - im.origin());
    // On and just off the turned sphere's surface, where rays cannot tell.
    for (int k = 0; k < 200; ++k) {
        const double t = 0.031 * k, u = 0.017 * k;
        const Vec3 dir(std::cos(t) * std::sin(u + 0.2), std::sin(t) * std::sin(u + 0.2), std::cos(u + 0.2));
        const double off = (k % 3 - 1) * 4.0 * im.tolerance();
        points.push_back(Vec3(0.3, -0.2, 0.1) + dir * (0.8 + off) - im.origin());
    }
    for (int op = 0; op < 2; ++op) {
        const std::vector<uint8_t> together = im.insideEach(op, points);
        ASSERT_EQ(together.size(), points.size());
        for (size_t i = 0; i < points.size(); ++i)
            EXPECT_EQ(together[i] != 0, im.inside(op, points[i]))
                << "operand " << op << ", point " << i << " at " << points[i].x << ", " << points[i].y << ", "
                << points[i].z;
    }
}

// Fewer points than are bucketed (read in the order of their y) get the
// answers each gets asked alone too, whatever order they are given in:
// sets of distinct sizes, points sharing a y, a point given twice, and a
// point whose y is not a number among them.
TEST(Kernel, InsideEachOfFewPointsAnswersAsEachPointAlone)
{
    auto sphere = FromMesh(uvSphereMesh({0, 0, 0}, 1.0, 24));
    auto turned = FromMesh(uvSphereMesh({0.3, -0.2, 0.1}, 0.8, 20));
    GmImprint im(*sphere, *turned);
    im.run();
    std::vector<Vec3> pool;
    for (int k = 0; k < 63; ++k) {
        // Across both spheres, on a few rows of equal y, and some on the
        // turned sphere's surface where rays cannot tell.
        const double t = 0.29 * k, u = 0.11 * k;
        if (k % 4 == 3) {
            const Vec3 dir(std::cos(t) * std::sin(u + 0.2), std::sin(t) * std::sin(u + 0.2), std::cos(u + 0.2));
            pool.push_back(Vec3(0.3, -0.2, 0.1) + dir * 0.8 - im.origin());
        } else {
            pool.push_back(Vec3(1.4 * std::cos(t), -1.2 + 0.4 * (k % 7), 1.3 * std::sin(u)) - im.origin());
        }
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char *what;
        std::vector<Vec3> points;
    };
    std::vector<Case> cases = {{"none", {}}, {"one", {pool[5]}}, {"two of one y", {pool[0], pool[7]}}};
    cases.push_back({"seven", std::vector<Vec3>(pool.begin() + 10, pool.begin() + 17)});
    cases.push_back({"all, as made", pool});
    cases.push_back({"all, reversed", std::vector<Vec3>(pool.rbegin(), pool.rend())});
    std::vector<Vec3> twice(pool.begin(), pool.begin() + 20);
    twice.push_back(pool[3]);
    twice.insert(twice.begin() + 7, Vec3(0.1, nan, 0.2));
    cases.push_back({"one twice, one not a number", twice});
    // Sets that every face lies beside or behind (along the rays) or that
    // reach past every face, of distinct sizes: a face is passed over by all
    // of a set's box only where each point's own test passes it over.
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<Vec3> past, beside, across;
    for (size_t k = 0; k < 13; ++k) {
        past.push_back(pool[k] + Vec3(3.0, 0.0, 0.0));
        beside.push_back(pool[k] + Vec3(0.0, 0.0, -2.5 - 0.1 * k));
    }
    for (size_t k = 0; k < 5; ++k) {
        across.push_back(Vec3(-3.0 + 1.5 * k, 0.05 * k, -0.1) - im.origin());
    }
    cases.push_back({"all past the faces along the rays", past});
    cases.push_back({"all beside the faces", beside});
    cases.push_back({"a row across both", across});
    std::vector<Vec3> withInfinite = across;
    withInfinite.push_back(Vec3(-inf, 0.0, 0.0));
    withInfinite.push_back(Vec3(0.0, inf, 0.0));
    cases.push_back({"a row and points at infinity", withInfinite});
    for (const Case &c : cases) {
        for (int op = 0; op < 2; ++op) {
            const std::vector<uint8_t> together = im.insideEach(op, c.points);
            ASSERT_EQ(together.size(), c.points.size()) << c.what;
            for (size_t i = 0; i < c.points.size(); ++i) {
                EXPECT_EQ(together[i] != 0, im.inside(op, c.points[i]))
                    << c.what << ", operand " << op << ", point " << i;
            }
        }
    }
}

// A node halfway along a straight edge goes when a cut face holds it, from
// every face around it: here also from a face far from the cut, kept whole.
TEST(Kernel, HealedNodeGoesFromTheWholeFacesAroundIt)
{
    // A box 2 x 1 x 1 whose front and top faces share a node in the middle
    // of their common edge.
    GmMesh box;
    box.points = {Vec3(0, 0, 0), Vec3(2, 0, 0), Vec3(2, 1, 0), Vec3(0, 1, 0), Vec3(0, 0, 1),
                  Vec3(2, 0, 1), Vec3(2, 1, 1), Vec3(0, 1, 1), Vec3(1, 0, 1)};
    box.polygons = {{0, 3, 2, 1},    {0, 1, 5, 8, 4}, {4, 8, 5, 6, 7}, {1, 2, 6, 5},
                    {2, 3, 7, 6},    {3, 0, 4, 7}};
    auto A = FromMesh(box);
    // A fine sphere into the front face, well below the top face.
    auto B = FromMesh(uvSphereMesh({1, 0, 0.45}, 0.3, 48));
    for (GmBoolOp op : {GmBoolOp::Union, GmBoolOp::Difference}) {
        GmImprint im(*A, *B);
        im.run();
        ASSERT_GT(im.wholeFaces(0).size(), 0u) << "the top face lies far from the sphere";
        GmBooleanResult r = RunBool(op, *A, *B);
        EXPECT_GT(ClosedVolume(r), 0.0);
        if (!r.ok)
            continue;
        for (GmNode *n : r.geom->liveNodes())
            EXPECT_GT((n->position - Vec3(1, 0, 1)).Length(), 1e-6) << "the node on the edge stayed";
    }
}

// Boxes that span the search box in two directions (long faces, slabs) are
// not copied into every cell they touch level after level: the entries stay
// proportional to the boxes, and queries still find exactly the overlaps.
TEST(Kernel, OctreeEntriesStayProportionalToTheBoxes)
{
    struct Case {
        const char *what;
        std::function<GmBox(int)> box;
    } cases[] = {
        {"slabs across x and y",
         [](int i) {
             GmBox b;
             b.extend(Vec3(0, 0, i / 512.0));
             b.extend(Vec3(1, 1, (i + 1.5) / 512.0));
             return b;
         }},
        {"rods along z",
         [](int i) {
             GmBox b;
             b.extend(Vec3((i % 23) / 23.0, (i / 23) / 23.0, 0));
             b.extend(Vec3((i % 23 + 1.2) / 23.0, (i / 23 + 1.2) / 23.0, 1));
             return b;
         }},
        {"one box many times",
         [](int) {
             GmBox b;
             b.extend(Vec3(0.49, 0.49, 0.49));
             b.extend(Vec3(0.51, 0.51, 0.51));
             return b;
         }},
    };
    for (const Case &c : cases) {
        std::vector<GmBox> boxes;
        for (int i = 0; i < 512; ++i)
            boxes.push_back(c.box(i));
        GmBox root;
        root.extend(Vec3(0, 0, 0));
        root.extend(Vec3(1, 1, 1));
        GmOctree tree(root, boxes);
        EXPECT_LE(tree.entryCount(), 16 * boxes.size()) << c.what;
        for (int q = 0; q < 512; q += 37) {
            std::vector<int> found, expected;
            tree.query(boxes[size_t(q)], found);
            for (int i = 0; i < 512; ++i)
                if (boxes[size_t(i)].overlaps(boxes[size_t(q)]))
                    expected.push_back(i);
            EXPECT_EQ(found, expected) << c.what << ", query " << q;
        }
    }
}

// Points a few units in the last place off the line through (12, 12) and
// (24, 24): the sign of the orientation is the exact one (worked out in
// 128-bit integers), where plain floating point gets many of them wrong.
TEST(Kernel, OrientationSignIsExactNearACollinearTriple)
{
    const double ulp = std::ldexp(1.0, -53);
    const __int128 scale = static_cast<__int128>(1) << 53;
    int wrongPlain = 0;
    for (int i = 0; i < 64; ++i) {
        for (int j = 0; j < 64; ++j) {
            const double px = 0.5 + i * ulp, py = 0.5 + j * ulp;
            const __int128 ax = (scale / 2) + i, ay = (scale / 2) + j, b = 12 * scale, c = 24 * scale;
            const __int128 exact = (ax - c) * (b - c) - (ay - c) * (b - c);
            const int sign = exact > 0 ? 1 : exact < 0 ? -1 : 0;
            const double got = orient2d(px, py, 12, 12, 24, 24);
            ASSERT_EQ((got > 0) - (got < 0), sign) << "i " << i << ", j " << j;
            const double plain = (px - 24) * (12 - 24) - (py - 24) * (12 - 24);
            wrongPlain += ((plain > 0) - (plain < 0)) != sign;
        }
    }
    EXPECT_GT(wrongPlain, 0) << "the case no longer tells exact from plain arithmetic";
}

TEST(Kernel, TriangulateNonPlanarFaces)
{
    GmGeom g;
    GmNode *q[4] = {g.add_node({0, 0, 0}), g.add_node({1, 0, 0}), g.add_node({1, 1, 0.3}), g.add_node({0, 1, 0})};
    g.add_polygon(4, q);
    std::vector<GmNode *> hex;
    for (int i = 0; i < 6; ++i) {
        double a = i * M_PI / 3.0;
        hex.push_back(g.add_node({10 + std::cos(a), std::sin(a), (i % 2) * 0.2}));
    }
    GmFace *h = g.add_polygon(6, hex.data());
    h->attributes = 0x55;
    std::vector<GmNode *> pent;
    for (int i = 0; i < 5; ++i) {
        double a = i * 2 * M_PI / 5.0;
        pent.push_back(g.add_node({20 + std::cos(a), std::sin(a), 0}));
    }
    g.add_polygon(5, pent.data());
    GmTriangulateStats s = triangulate(g, 1e-3);
    EXPECT_EQ(s.split, 1);
    EXPECT_EQ(s.tessellated, 1);
    EXPECT_EQ(g.faceCount(), 2 + 4 + 1);
    int withAttr = 0;
    for (GmFace *f : g.liveFaces()) {
        withAttr += f->attributes == 0x55;
    }
    EXPECT_EQ(withAttr, 4);
    EXPECT_NE(find_edge(q[0], q[2]), nullptr);
}

TEST(Kernel, HealMergesSplitPiecesBack)
{
    std::unique_ptr<GmGeom> g(makeBox(1, 1, 1));
    g->build_solids(0);
    GmFace *top = g->liveFaces()[0];
    std::vector<GmNode *> n = loop_nodes(top->loops[0]);
    split_face(*g, top, n[0], n[2]);
    EXPECT_EQ(g->faceCount(), 7);
    heal(*g, 1);
    EXPECT_EQ(g->faceCount(), 6);
    EXPECT_NEAR(g->volume(), 1.0, 1e-12);
    EXPECT_TRUE(check_validity(*g).ok);
}

TEST(Kernel, ValidityCheckerFindsAnOpenShell)
{
    GmMesh m = boxMesh({0, 0, 0}, {1, 1, 1});
    m.polygons.pop_back();
    std::unique_ptr<GmGeom> g(geomFromMesh(m));
    GmValidityReport r = check_validity(*g);
    EXPECT_FALSE(r.ok);
}

TEST(Kernel, InternalErrorsAreExceptionsNotStops)
{
    GmGeom g;
    GmNode *a = g.add_node({0, 0, 0});
    GmNode *b = g.add_node({1, 0, 0});
    GmNode *c = g.add_node({0, 1, 0});
    GmFace *f = g.add_triangle(a, b, c);
    GmShell *other = g.new_shell();
    try {
        remove_shell(f, other);
        FAIL() << "no error";
    } catch (const GmInternalError &e) {
        EXPECT_EQ(std::string(e.what()), "Internal Error: GmFace::remove_shell : face doesn't contain this shell ");
    }
    EXPECT_THROW(g.add_node({NAN, 0, 0}), GmInternalError);
}

}  // namespace

namespace {

TEST(Kernel, RegistryPairsAndCleanUp)
{
    std::unique_ptr<GmGeom> a(makeBox(1, 1, 1));
    std::unique_ptr<GmGeom> b(makeBox(1, 1, 1));
    a->build_solids(0);
    GmNode *na = a->liveNodes()[0];
    GmNode *nb = b->liveNodes()[0];
    a->register_pair(na, *b, nb);
    EXPECT_EQ(na->mate, nb);
    EXPECT_EQ(nb->mate, na);
    EXPECT_EQ(a->registry().size(), 1u);
    EXPECT_EQ(b->registry().size(), 1u);
    GmNode *loose = a->add_node({5, 5, 5});
    a->register_self(loose);
    GmFace *free = b->liveFaces()[0];  // b has no solid: the face has no shell use
    b->register_self(free);
    a->clean_registry(true);
    EXPECT_TRUE(a->registry().empty());
    EXPECT_TRUE(loose->removed);       // no edges
    EXPECT_FALSE(na->removed);         // has edges: kept, mark cleared
    EXPECT_EQ(na->mark, 0);
    EXPECT_EQ(na->mate, nullptr);
    b->clean_registry(false);
    EXPECT_TRUE(free->removed);
    EXPECT_EQ(b->registry().size(), 2u);
}

}  // namespace

namespace {

TEST(Kernel, FlipEdgeOfTwoTriangles)
{
    GmGeom g;
    GmNode *a = g.add_node({0, 0, 0});
    GmNode *b = g.add_node({1, 0, 0});
    GmNode *c = g.add_node({1, 1, 0});
    GmNode *d = g.add_node({0, 1, 0});
    GmFace *f1 = g.add_triangle(a, b, c);
    GmFace *f2 = g.add_triangle(a, c, d);
    GmEdge *diag = find_edge(a, c);
    ASSERT_NE(diag, nullptr);
    GmFace *r = g.flip_edge(f1, f2, diag);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(find_edge(a, c), nullptr);
    EXPECT_NE(find_edge(b, d), nullptr);
    EXPECT_EQ(g.faceCount(), 2);
    for (GmFace *f : g.liveFaces()) {
        EXPECT_NEAR(f->normal.z, 1.0, 1e-12);  // orientation kept
        EXPECT_NEAR(face_area(f), 0.5, 1e-12);
    }
}

}  // namespace

// What the checker says of a shell that is not closed, or closed with a
// face turned the wrong way: the edges it names, how often each is run
// each way, and the shell's Euler characteristic.
TEST(Kernel, ValidityCheckerNamesTheEdgesOfAnOpenOrTurnedShell)
{
    struct Case {
        const char *name;
        bool dropFace;
        bool turnFace;
        int mode;
        std::vector<int> euler;
        std::vector<std::string> problems;
    };
    const std::string open = " times in a shell (open or inconsistently oriented)";
    const std::vector<std::string> openBox = {"edge 11 used 1+0" + open, "edge 15 used 1+0" + open,
                                              "edge 19 used 1+0" + open, "edge 23 used 1+0" + open,
                                              "shell Euler characteristic 1 is not 2 - 2g"};
    std::vector<std::string> turnedShell = {"edge 9 used 1+0" + open, "edge 10 used 1+0" + open,
                                            "edge 11 used 1+0" + open, "edge 12 used 1+0" + open,
                                            "shell Euler characteristic 1 is not 2 - 2g"};
    std::vector<std::string> turned = turnedShell;
    turned.push_back("solid 29 has signed volume 0.000000");
    turned.insert(turned.end(), turnedShell.begin(), turnedShell.end());
    const Case cases[] = {{"closed", false, false, 1, {2}, {}},
                          {"open", true, false, 1, {1}, openBox},
                          {"turned", false, true, 1, {1, 1}, turned},
                          {"open two-sided", true, false, 0, {1}, openBox}};
    for (const Case &c : cases) {
        GmMesh m = boxMesh({0, 0, 0}, {1, 1, 1});
        if (c.dropFace)
            m.polygons.pop_back();
        if (c.turnFace)
            std::reverse(m.polygons[0].begin(), m.polygons[0].end());
        std::unique_ptr<GmGeom> g(geomFromMesh(m, GmGeom::kToleranceOfItsSize, false));
        g->build_solids(c.mode);
        GmValidityReport r = check_validity(*g);
        EXPECT_EQ(r.ok, c.problems.empty()) << c.name;
        EXPECT_EQ(r.euler, c.euler) << c.name;
        EXPECT_EQ(r.problems, c.problems) << c.name << ": " << r.text();
    }
}

// The checker's sums are those of volume() and area() to the last bit: a
// boolean compares its result with its operands by them and does not walk
// the solids again. A cavity (a solid of two shells) and a result of two
// solids sum their shells in the same order.
TEST(Kernel, ValidityReportSumsTheVolumeAndAreaAsTheGeometryDoes)
{
    std::unique_ptr<GmGeom> outer(geomFromMesh(boxMesh({0, 0, 0}, {3, 3, 3})));
    std::unique_ptr<GmGeom> inner(geomFromMesh(boxMesh({1, 1, 1}, {2, 2, 2})));
    std::unique_ptr<GmGeom> far(geomFromMesh(uvSphereMesh(Vec3(7, 0, 0), 1.0, 24)));
    GmBooleanResult cavity = boolean_request(GmBoolOp::Difference, *outer, *inner);
    ASSERT_TRUE(cavity.ok) << cavity.message;
    GmBooleanResult apart = boolean_request(GmBoolOp::Union, *cavity.geom, *far);
    ASSERT_TRUE(apart.ok) << apart.message;
    struct Case {
        const char *name;
        GmGeom *geom;
        int shells;
    };
    const Case cases[] = {{"box", outer.get(), 1}, {"sphere", far.get(), 1}, {"cavity", cavity.geom.get(), 2},
                          {"cavity and sphere", apart.geom.get(), 3}};
    for (const Case &c : cases) {
        GmValidityReport r = check_validity(*c.geom);
        ASSERT_TRUE(r.ok) << c.name << ": " << r.text();
        EXPECT_EQ(r.shells, c.shells) << c.name;
        EXPECT_EQ(r.shellVolumeSum, c.geom->volume()) << c.name;
        EXPECT_EQ(r.faceArea, c.geom->area()) << c.name;
    }
}

namespace purge_known {

// A sheet of quads of distinct sizes, `columns` by `rows`: each face,
// edge and node a distinct element, in the order of their ids.
std::unique_ptr<GmGeom> Sheet(int columns, int rows)
{
    GmBox extent;
    extent.extend(Vec3(0, 0, 0));
    extent.extend(Vec3(columns * columns, rows * rows, 1));
    auto g = std::make_unique<GmGeom>(extent, 1e-9);
    std::vector<GmNode *> at;
    for (int j = 0; j <= rows; ++j) {
        for (int i = 0; i <= columns; ++i) {
            at.push_back(g->add_node(Vec3(i * (i + 1) / 2.0, j * (j + 1) / 2.0, 0.0), true, nullptr, false));
        }
    }
    auto node = [&](int i, int j) { return at[static_cast<size_t>(j * (columns + 1) + i)]; };
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            g->add_face_loops({{node(i, j), node(i + 1, j), node(i + 1, j + 1), node(i, j + 1)}});
        }
    }
    return g;
}

struct Removed {
    std::vector<GmNode *> nodes;
    std::vector<GmEdge *> edges;
    std::vector<GmFace *> faces;
};

// Removes the faces at `which` (places among the live faces) and the edges
// and nodes only they used, as an edit in place does.
Removed RemoveFaces(GmGeom &g, const std::vector<size_t> &which)
{
    Removed r;
    const std::vector<GmFace *> faces = g.liveFaces();
    std::vector<GmEdge *> edgesOfGone;
    for (size_t k : which) {
        GmFace *f = faces[k];
        for (const GmLoop *l : f->loops) {
            for (const GmEdgeRef *u : l->uses) {
                edgesOfGone.push_back(u->edge);
            }
        }
        g.remove_face(f);
        r.faces.push_back(f);
    }
    for (GmEdge *e : edgesOfGone) {
        if (!e->removed && e->uses.empty()) {
            g.remove_edge(e);
            r.edges.push_back(e);
            for (GmNode *n : {e->node1, e->node2}) {
                if (!n->removed && n->edges.empty()) {
                    g.remove_node(n);
                    r.nodes.push_back(n);
                }
            }
        }
    }
    return r;
}

template <typename T>
std::vector<uint32_t> Ids(const std::vector<T *> &v)
{
    std::vector<uint32_t> ids;
    for (const T *e : v) {
        ids.push_back(e->id);
    }
    return ids;
}

// What a whole purge then passes over: the list entries, removed or not.
long ListEntries(GmGeom &g)
{
    const long before = GmGeom::purgeLookCount();
    g.purge();
    return GmGeom::purgeLookCount() - before;
}

}  // namespace purge_known

// A purge told what was removed drops just that from the lists, seeking
// each by its id, and leaves them as a whole purge does; told less than
// was removed (or a live element), it purges whole. Faces taken from the
// start, the end and between, told in any order and more than once.
TEST(Kernel, PurgeOfWhatWasRemovedLeavesTheListsAsAWholePurge)
{
    using namespace purge_known;
    struct Case {
        const char *what;
        int columns, rows;
        std::vector<size_t> faces;  // places among the live faces
        bool shuffled;              // told in reverse, each twice
        int untold;                 // removed elements left out of what it is told (from the faces' end)
        bool liveTold;              // a live face told as removed too
        bool sought;                // found by id, not passed over
    };
    const Case cases[] = {
        {"nothing removed", 5, 4, {}, false, 0, false, true},
        {"one face inside", 7, 6, {17}, false, 0, false, true},
        {"the first and the last faces", 6, 9, {0, 53}, false, 0, false, true},
        {"a run of faces", 11, 3, {4, 5, 6, 7, 8, 9, 10, 11, 12}, false, 0, false, true},
        {"faces told backwards and twice", 9, 8, {70, 3, 41, 12, 66}, true, 0, false, true},
        {"every face", 3, 2, {0, 1, 2, 3, 4, 5}, false, 0, false, true},
        {"a face removed that it is not told of", 8, 5, {2, 9, 30}, false, 1, false, false},
        {"a live face told as removed", 4, 7, {1, 20}, false, 0, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<GmGeom> told = Sheet(c.columns, c.rows), whole = Sheet(c.columns, c.rows);
        Removed r = RemoveFaces(*told, c.faces);
        RemoveFaces(*whole, c.faces);
        if (c.shuffled) {
            std::reverse(r.faces.begin(), r.faces.end());
            r.faces.insert(r.faces.end(), r.faces.begin(), r.faces.end());
            std::reverse(r.edges.begin(), r.edges.end());
            r.nodes.insert(r.nodes.end(), r.nodes.begin(), r.nodes.end());
        }
        if (c.untold > 0) {
            r.faces.resize(r.faces.size() - static_cast<size_t>(c.untold));
        }
        GmFace *live = nullptr;
        if (c.liveTold) {
            live = told->liveFaces().back();
            r.faces.push_back(live);
        }
        const size_t toldCount = r.nodes.size() + r.edges.size() + r.faces.size();
        const long before = GmGeom::purgeLookCount();
        told->purge(r.nodes, r.edges, r.faces);
        const long looked = GmGeom::purgeLookCount() - before;
        whole->purge();
        EXPECT_EQ(Ids(told->liveNodes()), Ids(whole->liveNodes()));
        EXPECT_EQ(Ids(told->liveEdges()), Ids(whole->liveEdges()));
        EXPECT_EQ(Ids(told->liveFaces()), Ids(whole->liveFaces()));
        if (live) {
            EXPECT_FALSE(live->removed);
        }
        // No removed element is left in a list: a whole purge after it
        // passes over the live ones only.
        EXPECT_EQ(ListEntries(*told), told->nodeCount() + told->edgeCount() + told->faceCount());
        if (c.sought) {
            EXPECT_LE(looked, static_cast<long>(toldCount));
        } else {
            EXPECT_GE(looked, static_cast<long>(told->faceCount())) << "the faces were not purged whole";
        }
    }
}
