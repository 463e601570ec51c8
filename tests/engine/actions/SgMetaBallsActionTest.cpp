// The metaball engine through the Boolean node: operands of every kind
// become fields, blend by the node's operation and come back as one closed,
// outward mesh; operands it cannot use are left out with a message and
// nothing is lost or freed twice.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "engine/actions/SgMetaBallsAction.h"
#include "engine/core/SgGroup.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/nodes/geometry/SgBoolean.h"
#include "engine/nodes/geometry/SgBox.h"
#include "engine/nodes/geometry/SgCircle.h"
#include "engine/nodes/geometry/SgCone.h"
#include "engine/nodes/geometry/SgCube.h"
#include "engine/nodes/geometry/SgCylinder.h"
#include "engine/nodes/geometry/SgExtrude.h"
#include "engine/nodes/geometry/SgFaceSet.h"
#include "engine/nodes/geometry/SgPointSet.h"
#include "engine/nodes/geometry/SgSphere.h"
#include "engine/nodes/geometry/SgTorus.h"
#include "engine/nodes/properties/SgCoordinate3.h"
#include "engine/nodes/properties/SgTransform.h"
#include "platform/SgDiagHandler.h"
#include "tests/engine/nodes/geometry/ExtrusionTestSupport.h"
#include "tests/engine/nodes/geometry/MeshCheck.h"

namespace {

class MetaBallsTest : public ::testing::Test {
protected:
    // Runs before each test. It also checks that the action table entry for the metaball engine is
    // SgMetaBallsAction, so a Boolean set to that engine is built by that action.
    void SetUp() override
    {
        InitExtrusionTests();
        ASSERT_TRUE(SgBoolean::IsEngineRegistered(SgBoolean::kMetaballEngine))
            << "the engine's library registers it at start-up";
        EXPECT_EQ(SgBoolean::s_iBoolAactions[SgBoolean::kMetaballEngine], SgMetaBallsAction::GetActionID());
    }

    // Operands go under the node's separator in the order given, which matters for the difference
    // operations. cellSize sets the lattice spacing: smaller values give finer meshes and more
    // cells.
    static SgRef<SgBoolean> Node(int operation, std::initializer_list<SgNode *> operands, double cellSize = 0.08)
    {
        SgRef<SgBoolean> node = new SgBoolean(operation);
        node->m_booleanEngine.Set(SgBoolean::kMetaballEngine);
        node->m_cellSize.Set(cellSize);
        for (SgNode *operand : operands)
            node->GetSeparator()->AddChild(operand);
        return node;
    }
};

SgSphere *Sphere(double r)
{
    auto *sphere = new SgSphere;
    sphere->m_radius.Set(r);
    return sphere;
}

SgTransform *Move(double x, double y, double z)
{
    auto *move = new SgTransform;
    move->m_translation.Set(Vec3(x, y, z));
    return move;
}

// A separator holding a move and a shape: one operand placed elsewhere.
SgSeparator *Placed(SgNode *shape, double x, double y, double z)
{
    auto *group = new SgSeparator;
    group->AddChild(Move(x, y, z));
    group->AddChild(shape);
    return group;
}

// Counts connected pieces with union-find over vertex indices. Each face joins all its vertices to
// its first one, and a vertex is counted as a root only if some face uses it, so stray vertices
// add no piece. Two separate spheres give 2.
int Components(SgFaceSet &mesh)
{
    const int count = mesh.GetVertexCount();
    std::vector<int> parent(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        parent[size_t(i)] = i;
    // Path compression: each vertex on the way is re-pointed at its root, so later lookups are
    // short.
    std::function<int(int)> find = [&](int v) { return parent[size_t(v)] == v ? v : parent[size_t(v)] = find(parent[size_t(v)]); };
    std::vector<bool> used(static_cast<size_t>(count));
    for (const MeshFace &face : ReadFaces(mesh)) {
        const std::vector<int> all = face.All();
        for (int v : all) {
            used[size_t(v)] = true;
            // Attaches v's root under the root of the face's first vertex.
            parent[size_t(find(v))] = find(all[0]);
        }
    }
    int pieces = 0;
    for (int v = 0; v < count; ++v)
        pieces += used[size_t(v)] && find(v) == v;
    return pieces;
}

// The ASSERTs here only leave this helper, not the calling test, which is why later tests check
// mesh for null before using it.
void ExpectSolid(SgFaceSet *mesh, const char *what)
{
    ASSERT_NE(mesh, nullptr) << what;
    ASSERT_GT(mesh->GetFaceCount(), 0) << what;
    const MeshCheck check = CheckMesh(*mesh);
    EXPECT_TRUE(check.IsSolid()) << what << ": " << check.Describe();
}

} // namespace

TEST_F(MetaBallsTest, TwoSpheresCloserThanTheirDiameterMergeIntoOneClosedMesh)
{
    // Unit spheres 1.5 apart, which is less than their 2.0 diameter, so the two fields merge into
    // one piece.
    SgRef<SgBoolean> node = Node(SgBoolean::kUnion, {Sphere(1.0), Placed(Sphere(1.0), 1.5, 0, 0)});
    SgFaceSet *mesh = BuildMesh(node.get());
    ExpectSolid(mesh, "union");
    EXPECT_EQ(Components(*mesh), 1);
    EXPECT_EQ(BuildMesh(node.get()), mesh) << "an unchanged node keeps its result";
    for (const MeshFace &face : ReadFaces(*mesh))
        ASSERT_EQ(face.surface, 1234);
    // A changed operand makes a new one (the old one is gone then).
    const float before = mesh->BoundingBox().GetMin().x;
    // Child 0 is the unplaced sphere because it was added first. Growing its radius from 1 to 1.5
    // moves the mesh's minimum x from about -1 to about -1.5.
    static_cast<SgSphere *>(node->GetSeparator()->GetChild(0))->m_radius.Set(1.5);
    SgFaceSet *grown = BuildMesh(node.get());
    ASSERT_NE(grown, nullptr);
    EXPECT_LT(grown->BoundingBox().GetMin().x, before - 0.3f);
    // Far apart they stay two.
    SgRef<SgBoolean> apart = Node(SgBoolean::kUnion, {Sphere(1.0), Placed(Sphere(1.0), 5, 0, 0)});
    SgFaceSet *two = BuildMesh(apart.get());
    ExpectSolid(two, "apart");
    EXPECT_EQ(Components(*two), 2);
}

TEST_F(MetaBallsTest, TheSameNodeGivesTheSameMeshEveryTime)
{
    SgRef<SgBoolean> node =
        Node(SgBoolean::kDifferenceFromFirst, {Sphere(1.0), Placed(Sphere(0.6), 0.9, 0.2, 0)}, 0.07);
    SgFaceSet *first = BuildMesh(node.get());
    ASSERT_NE(first, nullptr);
    ExpectSolid(first, "difference");
    const std::vector<Vec3> vertices = first->m_vertices.GetValues();
    const int faces = first->GetFaceCount();
    // Clearing the cache forces a full rebuild. Equal face counts and an exact vertex-by-vertex
    // match show the build is repeatable.
    node->ClearResultCache();
    SgFaceSet *second = BuildMesh(node.get());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetFaceCount(), faces);
    EXPECT_TRUE(second->m_vertices.GetValues() == vertices);
}

// One operand is drawn as its own blob, whatever the operation (as the solid
// engine draws a Boolean of one operand); none builds nothing.
TEST_F(MetaBallsTest, OneOperandBuildsItsBlobAndNoneBuildsNothing)
{
    SgRef<SgBoolean> none = Node(SgBoolean::kUnion, {});
    // A Boolean with no operands builds no mesh at all.
    EXPECT_EQ(BuildMesh(none.get()), nullptr);
    for (int operation : {SgBoolean::kUnion, SgBoolean::kIntersection, SgBoolean::kDifferenceFromFirst}) {
        SgRef<SgBoolean> one = Node(operation, {Sphere(1.0)});
        SgFaceSet *mesh = BuildMesh(one.get());
        ExpectSolid(mesh, "one operand");
        if (mesh) {
            // For every operation, the single unit sphere's mesh reaches about x = 1 (within 0.3).
            EXPECT_NEAR(mesh->BoundingBox().GetMax().x, 1.0f, 0.3f) << "operation " << operation;
        }
    }
}

TEST_F(MetaBallsTest, EveryKindOfOperandBecomesAField)
{
    auto *box = new SgBox;
    auto *cube = new SgCube;
    auto *cylinder = new SgCylinder;
    auto *cone = new SgCone;
    auto *torus = new SgTorus;
    struct Case {
        const char *name;
        SgNode *shape;
    };
    const Case cases[] = {{"box", box}, {"cube", cube}, {"cylinder", cylinder}, {"cone", cone}, {"torus", torus}};
    for (const Case &c : cases) {
        // Each default-sized shape is paired with a small sphere off at (3, 3, 3). The capture
        // starts before the build, and a count of 0 means no diagnostics at all.
        SgRef<SgBoolean> node = Node(SgBoolean::kUnion, {c.shape, Placed(Sphere(0.3), 3, 3, 3)}, 0.06);
        SgDiagCapture quiet;
        ExpectSolid(BuildMesh(node.get()), c.name);
        EXPECT_EQ(quiet.Count(), 0) << c.name;
    }
}

TEST_F(MetaBallsTest, ATubeFollowsItsPathAndAProfileWithoutRadiusIsLeftOut)
{
    SgRef<SgExtrude> tube = new SgExtrude;
    SgRef<SgCircle> circle = new SgCircle;
    circle->m_radius.Set(0.25);
    // A circle of radius 0.25 swept along (0,0,0), (2,0,0), (2,2,0). The sphere of radius 0.5 at
    // the far corner overlaps the tube's end, so the result is one piece.
    SgRef<SgPolyLine> path = MakePolyLine({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}, false);
    tube->SetPolyline(circle.get(), SgExtrude::kProfileSlot, true);
    tube->SetPolyline(path.get(), SgExtrude::kSpineSlot, true);
    SgRef<SgBoolean> node = Node(SgBoolean::kUnion, {tube.get(), Placed(Sphere(0.5), 2, 2, 0)}, 0.05);
    SgFaceSet *mesh = BuildMesh(node.get());
    ExpectSolid(mesh, "tube");
    EXPECT_EQ(Components(*mesh), 1);
    // Points along the path lie inside: the mesh reaches from one end to the other.
    const Range<Vec3f> box = mesh->BoundingBox();
    // The sphere spans x from 1.5 to 2.5, so a minimum below -0.1 can only come from the tube
    // around its start at the origin.
    EXPECT_LT(box.GetMin().x, -0.1f);
    EXPECT_GT(box.GetMax().y, 2.1f);

    SgRef<SgExtrude> square = new SgExtrude;
    square->SetPolyline(MakePolyLine(Square(0.3), true).get(), SgExtrude::kProfileSlot, true);
    square->SetPolyline(MakePolyLine({{0, 0, 0}, {0, 0, 1}}, false).get(), SgExtrude::kSpineSlot, true);
    // The square profile has no radius, so it is refused with one "Geometry" message. The two
    // spheres 0.6 apart still give a solid.
    SgRef<SgBoolean> refused = Node(SgBoolean::kUnion, {square.get(), Sphere(0.5), Placed(Sphere(0.5), 0.6, 0, 0)});
    SgDiagCapture capture;
    SgFaceSet *rest = BuildMesh(refused.get());
    EXPECT_EQ(capture.Count("Geometry"), 1) << "the square profile is refused with a message";
    ExpectSolid(rest, "the other operands");
}

TEST_F(MetaBallsTest, ASingularTransformLeavesItsOperandOutWithAMessage)
{
    SgRef<SgTransform> flat = new SgTransform;
    // A y scale of 0 makes the transform singular, so the sphere under it is left out.
    flat->m_scaleFactor.Set(Vec3(1.0, 0.0, 1.0));
    SgRef<SgSeparator> squashed = new SgSeparator;
    squashed->AddChild(flat.get());
    squashed->AddChild(Sphere(1.0));
    SgRef<SgBoolean> node = Node(SgBoolean::kUnion, {squashed.get(), Placed(Sphere(1.0), 4, 0, 0)});
    SgDiagCapture capture;
    SgFaceSet *mesh = BuildMesh(node.get());
    EXPECT_EQ(capture.Count("Geometry"), 1);
    ExpectSolid(mesh, "the other sphere");
    // The remaining unit sphere sits at x = 4, so its minimum is about 3. A minimum above 2.5
    // shows the squashed sphere added nothing.
    EXPECT_GT(mesh->BoundingBox().GetMin().x, 2.5f);
}

TEST_F(MetaBallsTest, OperandsOfNoneOrSeveralPrimitivesAndNestedNodes)
{
    // A move alone gives no primitive; a group of two spheres gives their
    // union as one operand; a nested node gives its blend.
    SgRef<SgGroup> pair = new SgGroup;
    pair->AddChild(Sphere(0.6));
    pair->AddChild(Placed(Sphere(0.6), 0.8, 0, 0));
    SgRef<SgBoolean> inner = Node(SgBoolean::kUnion, {Placed(Sphere(0.5), 0, 3, 0), Placed(Sphere(0.5), 0.6, 3, 0)});
    SgRef<SgBoolean> node = Node(SgBoolean::kUnion, {Move(0, 0, 0), pair.get(), inner.get()});
    SgFaceSet *mesh = BuildMesh(node.get());
    ExpectSolid(mesh, "union");
    // The 0.6 spheres 0.8 apart make one piece at y = 0. The nested node's two 0.5 spheres 0.6
    // apart at y = 3 make the other.
    EXPECT_EQ(Components(*mesh), 2);
    EXPECT_EQ(inner->GetResultCache(), nullptr) << "a nested node only gives its blend";
    // The nested spheres reach up to y = 3.5.
    EXPECT_GT(mesh->BoundingBox().GetMax().y, 3.3f);
}

TEST_F(MetaBallsTest, PointsAndMeshesBecomeBlobsWhereverTheyLie)
{
    // A point set without coordinates is refused with a message.
    SgRef<SgBoolean> bare = Node(SgBoolean::kUnion, {new SgPointSet, Sphere(0.5), Placed(Sphere(0.5), 3, 0, 0)});
    // The capture lives to the end of the test, but it is counted right after the first build, so
    // later builds do not affect this count.
    SgDiagCapture capture;
    BuildMesh(bare.get());
    EXPECT_EQ(capture.Count("Geometry"), 1);

    // Coordinates in force make blobs.
    SgRef<SgCoordinate3> coordinates = new SgCoordinate3;
    std::vector<Vec3> points;
    // Eight points 0.1 apart along x, from 0 to 0.7.
    for (int i = 0; i < 8; ++i)
        points.emplace_back(0.1 * i, 0.0, 0.0);
    coordinates->m_point.SetVals(int(points.size()), points.data());
    SgRef<SgSeparator> cloud = new SgSeparator;
    cloud->AddChild(coordinates.get());
    cloud->AddChild(new SgPointSet);
    SgRef<SgBoolean> blobs = Node(SgBoolean::kUnion, {cloud.get(), Placed(Sphere(0.3), 3, 0, 0)}, 0.03);
    // The sphere lies 110 cells from the blobs: within a bound of 200.
    blobs->m_maxCells.Set(200);
    ExpectSolid(BuildMesh(blobs.get()), "point blobs");

    // A mesh far beyond +/-10 keeps its vertices.
    SgRef<SgFaceSet> far = new SgFaceSet;
    // Six vertices from x = 50 to 50.5 with no faces. They are the operand's only geometry.
    for (int i = 0; i < 6; ++i)
        far->m_vertices.AddVal1(Vec3(50.0 + 0.1 * i, 0.0, 0.0));
    SgRef<SgBoolean> distant = Node(SgBoolean::kUnion, {far.get(), Placed(Sphere(0.3), 40, 0, 0)}, 0.03);
    distant->m_maxCells.Set(2000);
    SgFaceSet *mesh = BuildMesh(distant.get());
    ASSERT_NE(mesh, nullptr);
    const Range<Vec3f> box = mesh->BoundingBox();
    // Vertices beyond x = 50.3 show the far points were not moved or cut toward the origin.
    EXPECT_GT(box.GetMax().x, 50.3f) << "the blobs at x = 50 are in the mesh";
    ExpectSolid(mesh, "far mesh");
}

namespace {

SgBox *Slab(double width, double depth, double height)
{
    auto *box = new SgBox;
    box->m_width.Set(width);
    box->m_depth.Set(depth);
    box->m_height.Set(height);
    return box;
}

} // namespace

TEST_F(MetaBallsTest, EveryPartOfTheSurfaceIsFound)
{
    // Parts that no seed at a primitive's middle reaches: a cavity's outer
    // wall, the halves a slab cuts apart.
    struct Case {
        const char *what;
        std::function<SgRef<SgBoolean>()> make;
        int pieces;
    };
    const Case cases[] = {
        {"a sphere minus a concentric sphere: the outside and the cavity",
         [] { return Node(SgBoolean::kDifferenceFromFirst, {Sphere(1.0), Sphere(0.5)}); }, 2},
        {"a sphere minus a slab through its middle: two halves",
         [] { return Node(SgBoolean::kDifferenceFromFirst, {Sphere(1.0), Slab(3.0, 3.0, 0.3)}); }, 2},
        {"a sphere minus a slab, the slab first in a difference from the last",
         [] { return Node(SgBoolean::kDifferenceFromLast, {Slab(3.0, 0.3, 3.0), Sphere(1.0)}); }, 2},
    };
    // A new node is built per case from its lambda, and its piece count is checked only when a
    // mesh came back.
    for (const Case &c : cases) {
        SgRef<SgBoolean> node = c.make();
        SgFaceSet *mesh = BuildMesh(node.get());
        ExpectSolid(mesh, c.what);
        if (mesh) {
            EXPECT_EQ(Components(*mesh), c.pieces) << c.what;
        }
    }
}

TEST_F(MetaBallsTest, EveryPointGroupBecomesABlob)
{
    // 200 points far apart from each other: 200 blobs.
    SgRef<SgCoordinate3> coordinates = new SgCoordinate3;
    std::vector<Vec3> points;
    for (int i = 0; i < 200; ++i)
        points.emplace_back(double(i % 20), double(i / 20), 0.0);
    coordinates->m_point.SetVals(int(points.size()), points.data());
    SgRef<SgSeparator> cloud = new SgSeparator;
    cloud->AddChild(coordinates.get());
    cloud->AddChild(new SgPointSet);
    SgRef<SgBoolean> node = Node(SgBoolean::kUnion, {cloud.get(), Placed(Sphere(0.3), -5, 0, 0)}, 0.04);
    // At cell 0.04 the span from about x = -5.3 to 19 is some 600 cells, inside the bound of 1000.
    node->m_maxCells.Set(1000);
    SgFaceSet *mesh = BuildMesh(node.get());
    ExpectSolid(mesh, "points");
    if (mesh) {
        EXPECT_EQ(Components(*mesh), 201);
    }
}

TEST_F(MetaBallsTest, ASurfaceIsWalkedUntilItClosesOrSaysItIsIncomplete)
{
    // A unit sphere at cell 0.02 is 100 cells across: with a bound of 120
    // cells it closes, whichever point of it the lattice starts from.
    {
        // Each block has its own capture, so messages from one build are not counted in the other.
        SgDiagCapture capture;
        SgRef<SgBoolean> node = Node(SgBoolean::kUnion, {Sphere(1.0), Placed(Sphere(0.1), 0.5, 0, 0)}, 0.02);
        node->m_maxCells.Set(120);
        SgFaceSet *mesh = BuildMesh(node.get());
        ExpectSolid(mesh, "unit sphere at cell 0.02");
        EXPECT_EQ(capture.Count("Geometry"), 0) << capture.GetText();
    }
    // A bound smaller than the sphere: the surface stops there, and says
    // so once.
    {
        SgDiagCapture capture;
        SgRef<SgBoolean> node = Node(SgBoolean::kUnion, {Sphere(1.0), Placed(Sphere(0.1), 0.5, 0, 0)}, 0.05);
        // At cell 0.05 the unit sphere is 40 cells across, four times the bound of 10. The walk
        // must stop and give exactly one "Geometry" message saying it is incomplete.
        node->m_maxCells.Set(10);
        BuildMesh(node.get());
        EXPECT_TRUE(capture.Contains("incomplete")) << capture.GetText();
        EXPECT_EQ(capture.Count("Geometry"), 1) << capture.GetText();
    }
}

// Every other output takes a shape's sizes by magnitude; a blob of a shape
// with a negative size must be the blob of its magnitude, not a field turned
// inside out or a shape that vanishes.
TEST_F(MetaBallsTest, ANegativeSizeGivesTheBlobOfItsMagnitude)
{
    struct Case {
        const char *name;
        std::function<SgNode *(double sign)> make;
    };
    const Case cases[] = {
        {"cube width", [](double s) { auto *c = new SgCube; c->m_width.Set(s * 1.5); return c; }},
        {"cube height", [](double s) { auto *c = new SgCube; c->m_height.Set(s * 1.2); return c; }},
        {"cube depth", [](double s) { auto *c = new SgCube; c->m_depth.Set(s * 0.8); return c; }},
        {"box width", [](double s) { auto *b = new SgBox; b->m_width.Set(s * 1.4); return b; }},
        {"box depth", [](double s) { auto *b = new SgBox; b->m_depth.Set(s * 0.9); return b; }},
        {"box height", [](double s) { auto *b = new SgBox; b->m_height.Set(s * 1.1); return b; }},
        {"sphere radius", [](double s) { return Sphere(s * 0.7); }},
        {"cylinder radius", [](double s) { auto *c = new SgCylinder; c->m_radius.Set(s * 0.6); return c; }},
        {"cylinder height", [](double s) { auto *c = new SgCylinder; c->m_height.Set(s * 1.3); return c; }},
        {"cone radius", [](double s) { auto *c = new SgCone; c->m_bottomRadius.Set(s * 0.9); return c; }},
        {"cone height", [](double s) { auto *c = new SgCone; c->m_height.Set(s * 1.6); return c; }},
        {"torus radius1", [](double s) { auto *t = new SgTorus; t->m_radius1.Set(s * 1.0); return t; }},
        {"torus radius2", [](double s) { auto *t = new SgTorus; t->m_radius2.Set(s * 0.3); return t; }},
    };
    for (const Case &c : cases) {
        // Each case builds the same shape with its size at +1 and -1 times the value, on separate
        // nodes.
        SgRef<SgBoolean> positive = Node(SgBoolean::kUnion, {c.make(1.0)}, 0.07);
        SgRef<SgBoolean> negative = Node(SgBoolean::kUnion, {c.make(-1.0)}, 0.07);
        SgDiagCapture quiet;
        SgFaceSet *want = BuildMesh(positive.get());
        SgFaceSet *got = BuildMesh(negative.get());
        ExpectSolid(got, c.name);
        // When either mesh is missing, ExpectSolid has already reported it, so the comparison is
        // skipped.
        if (!want || !got)
            continue;
        EXPECT_EQ(got->GetFaceCount(), want->GetFaceCount()) << c.name;
        // The negative size must give the very same vertices as its magnitude, not just the same
        // face count.
        EXPECT_TRUE(got->m_vertices.GetValues() == want->m_vertices.GetValues()) << c.name;
    }
}
