// The scene-file meshes: where an indexed face set takes its coordinates,
// the normals generated for it (from index lists that are not trusted), and
// the fields of the indexed face set, the line set and the point set.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tests/engine/EngineTestClasses.h"
#include "engine/core/SgAction.h"
#include "engine/core/SgElementClasses.h"
#include "engine/core/SgState.h"
#include "engine/core/SgRef.h"
#include "engine/nodes/geometry/SgIndexedFaceSet.h"
#include "engine/nodes/geometry/SgIndexedLineSet.h"
#include "engine/nodes/geometry/SgNormalGenerator.h"
#include "engine/nodes/geometry/SgPointSet.h"
#include "engine/nodes/properties/SgCoordinate3.h"
#include "platform/SgDiagHandler.h"
#include "platform/SgError.h"
#include "tests/engine/core/TestNodes.h"

namespace {

// Carries the coordinates in force.
class CoordinateStateAction : public SgAction {
    // Constructing the action calls InitState, so GetState has a state laid out from the class
    // tables filled in InitTables.
    SG_ACTION_HEADER(CoordinateStateAction)
    CoordinateStateAction() { InitState(); }
};
SG_ACTION_SOURCE(CoordinateStateAction, "CoordinateStateAction")
void CoordinateStateAction::InitTables(ClassTables &tables)
{
    // Every node class gets the default visit, so applying a coordinate node to this action lets
    // that node act; enabling PointElement gives the state the slot its points are left in for
    // GetCoordinates to read.
    tables.Visit(SgNode::ClassID(), VisitDefault);
    tables.Enable<PointElement>();
}

// Builds a coordinate node whose m_point field holds the given points in order. An empty vector
// gives a node with zero points, which the coordinate-source table uses as its "empty state" case.
SgRef<SgCoordinate3> MakeCoordinates(std::vector<Vec3> points)
{
    SgRef<SgCoordinate3> node = new SgCoordinate3;
    node->m_point.SetVals(static_cast<int>(points.size()), points.data());
    return node;
}

} // namespace

// Registers the shared test node classes and then this file's action; SetUpTestSuite calls it
// before any node or action of the suite is made.
void RegisterIndexedFaceSetTestClasses()
{
    InitTestClasses();
    CoordinateStateAction::InitClass();
}

namespace {

class IndexedFaceSetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterIndexedFaceSetTestClasses(); }

    // gtest makes a new fixture object for each test, so every test starts from a mesh with no
    // coordinates and no point cache.
    SgRef<SgIndexedFaceSet> m_mesh = new SgIndexedFaceSet;
};

// For each shape class the test checks four things: its name maps back to its own class ID, it
// derives from SgShape, its fields come in exactly the listed order and count, and each listed
// integer field starts at the given value, e.g. a point set's numPoints starts at -1.
TEST_F(IndexedFaceSetTest, FieldsAndDefaultsOfTheSceneFileShapes)
{
    struct Case {
        SgRef<SgShape> node;
        std::vector<std::string> fields;
        std::vector<std::pair<const char *, int>> intDefaults;
    };
    const Case cases[] = {
        {new SgIndexedFaceSet,
         {"coordIndex", "normalIndex", "materialIndex", "colorIndex", "textureCoordIndex", "coord", "texCoord",
          "solid", "convex"},
         {{"solid", 1}, {"convex", 1}}},
        {new SgIndexedLineSet,
         {"coordIndex", "colorPerVertex", "materialIndex", "normalIndex", "textureCoordIndex"},
         {{"colorPerVertex", 0}}},
        {new SgPointSet, {"startIndex", "numPoints"}, {{"startIndex", 0}, {"numPoints", -1}}},
    };
    for (const Case &c : cases) {
        const char *name = c.node->GetClassName();
        EXPECT_EQ(SgFieldMngr::GetClassIDFromName(name), c.node->GetClassID()) << name << " is not registered";
        EXPECT_TRUE(c.node->IsDerivedFrom(SgShape::ClassID())) << name;
        // ASSERT rather than EXPECT, so the name loop below never asks for a field index past the
        // node's fields when the counts differ.
        ASSERT_EQ(c.node->GetFieldsCount(), static_cast<int>(c.fields.size())) << name;
        for (size_t i = 0; i < c.fields.size(); ++i)
            EXPECT_EQ(c.node->GetFieldName(static_cast<int>(i)), c.fields[i]) << name;
        for (const auto &[field, value] : c.intDefaults) {
            // dynamic_cast gives null when the field is missing or is not an SgFInt, which
            // ASSERT_NE then reports instead of dereferencing.
            auto *f = dynamic_cast<SgFInt *>(c.node->GetFieldAddressByName(field));
            ASSERT_NE(f, nullptr) << name << "." << field;
            EXPECT_EQ(f->Get(), value) << name << "." << field;
        }
    }
}

// A table of where GetCoordinates finds its points. Coordinates in the state that hold at least
// one point win over the mesh's own coord field. An empty set in the state gives way to the own
// coord if there is one; otherwise the empty field itself is returned. With no state only the own
// coord counts, and with neither the result is null.
TEST_F(IndexedFaceSetTest, WhereTheCoordinatesComeFrom)
{
    SgRef<SgCoordinate3> before = MakeCoordinates({{1, 0, 0}, {2, 0, 0}});
    SgRef<SgCoordinate3> emptyBefore = MakeCoordinates({});
    SgRef<SgCoordinate3> own = MakeCoordinates({{3, 0, 0}});
    enum Source { kNone, kStatePoints, kEmptyState, kOwn };
    struct Case {
        const char *name;
        SgCoordinate3 *inState; // null: no coordinate node before the mesh
        bool ownCoord;
        // When false, a null state is passed to GetCoordinates, whatever the action holds.
        bool withState;
        Source expected;
    };
    const Case cases[] = {
        {"state points only", before.get(), false, true, kStatePoints},
        {"state points win over own", before.get(), true, true, kStatePoints},
        {"empty state, own coord", emptyBefore.get(), true, true, kOwn},
        {"nothing before, own coord", nullptr, true, true, kOwn},
        {"empty state, no coord", emptyBefore.get(), false, true, kEmptyState},
        {"no state, own coord", nullptr, true, false, kOwn},
        {"no state, no coord", nullptr, false, false, kNone},
    };
    for (const Case &c : cases) {
        // A new mesh for each case, so an own coord set in one case does not carry into the next.
        SgRef<SgIndexedFaceSet> mesh = new SgIndexedFaceSet;
        if (c.ownCoord)
            mesh->m_coord = NodePtr(own.get());
        CoordinateStateAction action;
        // Applying the coordinate node to the action is what puts its points into the action's
        // state. When inState is null the state is left without coordinates.
        if (c.inState)
            c.inState->DoAction(&action);
        // The result is compared by address below, so the found field must be the very m_point of
        // one of the three nodes, not a copy of it.
        SgVecField<Vec3, 7> *found = mesh->GetCoordinates(c.withState ? action.GetState() : nullptr);
        switch (c.expected) {
        case kNone:
            EXPECT_EQ(found, nullptr) << c.name;
            break;
        case kStatePoints:
            EXPECT_EQ(found, &before->m_point) << c.name;
            break;
        case kEmptyState:
            EXPECT_EQ(found, &emptyBefore->m_point) << c.name;
            break;
        case kOwn:
            EXPECT_EQ(found, &own->m_point) << c.name;
            break;
        }
    }
}

// GetDeformedPoints gives null with no coordinates and the own coordinates' points once coord is
// set. While a point cache is set it gives that cache's pointer instead.
TEST_F(IndexedFaceSetTest, DeformedPointsPreferThePointCache)
{
    EXPECT_EQ(m_mesh->GetDeformedPoints(nullptr), nullptr);
    SgRef<SgCoordinate3> own = MakeCoordinates({{3, 0, 0}});
    m_mesh->m_coord = NodePtr(own.get());
    ASSERT_NE(m_mesh->GetDeformedPoints(nullptr), nullptr);
    EXPECT_EQ(m_mesh->GetDeformedPoints(nullptr)[0], Vec3(3, 0, 0));
    Vec3 moved[] = {{9, 9, 9}};
    m_mesh->SetPointCache(moved);
    // Pointer equality: the cache array itself comes back, not the coordinate values.
    EXPECT_EQ(m_mesh->GetDeformedPoints(nullptr), moved);
    // Clears the cache so the mesh is not left pointing at the stack array after the test.
    m_mesh->SetPointCache(nullptr);
}

// Two triangles folded at a right angle along the edge from 0 to 1: the
// first lies in z = 0, the second in y = 0.
const std::vector<Vec3> kFold = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// The fixture keeps the index list, the points and the generator as members, because SetInput is
// given raw pointers into them and the generator is read after Generate returns.
class NormalGeneratorTest : public IndexedFaceSetTest {
protected:
    // Copies the inputs into the members before SetInput so the pointers stay valid. Each call
    // replaces m_generator, so a reference returned by an earlier call dangles after the next
    // call. GenerateVertexNormals also builds the face records that the tests read.
    SgNormalGenerator &Generate(const std::vector<int> &indexes, double crease = 0.0,
                                const std::vector<Vec3> &points = kFold)
    {
        m_indexes = indexes;
        m_points = points;
        m_generator = std::make_unique<SgNormalGenerator>(crease);
        m_generator->SetInput(static_cast<int>(m_indexes.size()), m_indexes.data(),
                              static_cast<int>(m_points.size()), m_points.data());
        m_generator->GenerateVertexNormals();
        return *m_generator;
    }

    // The input Generate was last given, made into shared corners by a
    // generator of its own.
    struct SharedCorners {
        // A generator separate from m_generator, so making shared corners leaves the fixture's
        // generator and its per-corner normals untouched.
        std::unique_ptr<SgNormalGenerator> generator;
        bool made = false;
        std::vector<int> point;
        std::vector<Vec3f> normal;
        std::vector<unsigned> triangles;
    };
    // Feeds the inputs of the last Generate call to a new generator with the given crease and
    // calls MakeSharedCorners on it. It has to follow Generate; before that, m_indexes and
    // m_points are empty.
    SharedCorners MakeShared(double crease) const
    {
        SharedCorners out;
        out.generator = std::make_unique<SgNormalGenerator>(crease);
        out.generator->SetInput(static_cast<int>(m_indexes.size()), m_indexes.data(),
                                static_cast<int>(m_points.size()), m_points.data());
        out.made = out.generator->MakeSharedCorners(out.point, out.normal, out.triangles);
        return out;
    }

    std::vector<int> m_indexes;
    std::vector<Vec3> m_points;
    std::unique_ptr<SgNormalGenerator> m_generator;
};

// Faces are the runs of entries between negative entries. Any negative ends a run, repeated
// separators add nothing, and the last run needs no separator. Runs of fewer than three entries
// are no face. firstIndex is the position of a face's first entry in the list. E.g. in
// {0,1,-1,0,1,2,-1,3,-1} the run 0,1 is too short, the run starting at entry 3 is the one face,
// and the lone 3 is too short again.
TEST_F(NormalGeneratorTest, RunsBetweenNegativeEntriesAreFaces)
{
    struct Case {
        const char *name;
        std::vector<int> indexes;
        int faces;
        std::vector<int> firsts;
    };
    const Case cases[] = {
        {"each ended by -1", {0, 1, 2, -1, 0, 3, 1, -1}, 2, {0, 4}},
        {"last without -1", {0, 1, 2, -1, 0, 3, 1}, 2, {0, 4}},
        {"two -1 in a row", {0, 1, 2, -1, -1, 0, 3, 1, -1}, 2, {0, 5}},
        {"runs of two are no face", {0, 1, -1, 0, 1, 2, -1, 3, -1}, 1, {3}},
        {"triangles ended by other negatives", {0, 1, 2, -2, 0, 3, 1, -7}, 2, {0, 4}},
        {"a triangle run of four entries", {0, 1, 2, -1, 0, 3, 1, 2, -1, 1, 2, 3, -1}, 3, {0, 4, 9}},
        {"only separators", {-1, -1}, 0, {}},
        {"empty list", {}, 0, {}},
    };
    for (const Case &c : cases) {
        SgNormalGenerator &g = Generate(c.indexes);
        ASSERT_EQ(g.GetFaceCount(), c.faces) << c.name;
        for (int f = 0; f < c.faces; ++f)
            EXPECT_EQ(g.GetFace(f).firstIndex, c.firsts[f]) << c.name << ", face " << f;
        // Short runs are skipped without being counted as dropped; the dropped count is kept for
        // faces naming missing coordinates.
        EXPECT_EQ(g.GetDroppedFaceCount(), 0) << c.name;
    }
}

// Face normals follow the winding. In kFold the run 0,1,2 goes counter-clockwise seen from +z, so
// its normal is (0,0,-1), and 0,3,1 gives (0,-1,0). The third face has four entries, repeating its
// first point, and must agree with the three-entry result.
TEST_F(NormalGeneratorTest, FaceNormalsFaceTheSideTheyRunClockwiseFrom)
{
    // Counter-clockwise seen from +z is clockwise seen from -z.
    SgNormalGenerator &g = Generate({0, 1, 2, -1, 0, 3, 1, -1, 0, 1, 2, 0, -1});
    ASSERT_EQ(g.GetFaceCount(), 3);
    EXPECT_EQ(g.GetFace(0).normal, Vec3f(0, 0, -1));
    EXPECT_EQ(g.GetFace(1).normal, Vec3f(0, -1, 0));
    EXPECT_EQ(g.GetFace(2).normal, Vec3f(0, 0, -1)) << "the general rule disagrees with the triangle rule";

    // Points 0,1,1 all lie on the x axis; a face without area gets (1,0,0) rather than a zero
    // normal.
    SgNormalGenerator &degenerate = Generate({0, 1, 1, -1});
    EXPECT_EQ(degenerate.GetFace(0).normal, Vec3f(1, 0, 0)) << "a face without area";
}

// At corner 0 of the first face the two kFold faces meet at 90 degrees. Below a 90-degree crease
// the corner keeps its own face's normal. At 100 degrees and above it is the unit mean of (0,0,-1)
// and (0,-1,0), which is (0,-h,-h) with h = sqrt(0.5). The 400 case shows that angles past 180 act
// as 180.
TEST_F(NormalGeneratorTest, CreaseAngleDecidesWhatIsSmoothedTogether)
{
    const float h = static_cast<float>(std::sqrt(0.5));
    struct Case {
        double crease;
        Vec3f atSharedCorner; // corner 0 of the first face
    };
    const Case cases[] = {
        {0.0, {0, 0, -1}}, {45.0, {0, 0, -1}}, {100.0, {0, -h, -h}}, {180.0, {0, -h, -h}}, {400.0, {0, -h, -h}}};
    for (const Case &c : cases) {
        SgNormalGenerator &g = Generate({0, 1, 2, -1, 0, 3, 1, -1}, c.crease);
        // Vertex normals are one per entry of the index list, separators included: 8 entries here.
        ASSERT_EQ(g.GetVertexNormalCount(), 8) << "one per entry of the index list";
        const Vec3f n = g.GetVertexNormal(0);
        EXPECT_NEAR(n.x, c.atSharedCorner.x, 1e-6) << "crease " << c.crease;
        EXPECT_NEAR(n.y, c.atSharedCorner.y, 1e-6) << "crease " << c.crease;
        EXPECT_NEAR(n.z, c.atSharedCorner.z, 1e-6) << "crease " << c.crease;
        EXPECT_EQ(g.GetVertexNormal(2), Vec3f(0, 0, -1)) << "corner 2 belongs to one face only";
        // Entry 3 is the -1 between the faces; its slot holds a zero vector.
        EXPECT_EQ(g.GetVertexNormal(3), Vec3f(0, 0, 0)) << "a separator has no normal";
    }
}

// Once the generator has taken an input, a second SetInput with another list has no effect. Even
// after both Generate calls, the single face and its normal still come from {0,1,2,-1}.
TEST_F(NormalGeneratorTest, InputIsTakenOnceOnly)
{
    SgNormalGenerator &g = Generate({0, 1, 2, -1});
    const std::vector<int> other = {0, 3, 1, -1, 0, 1, 2, -1};
    g.SetInput(static_cast<int>(other.size()), other.data(), 4, m_points.data());
    g.GenerateFaceNormals();
    g.GenerateVertexNormals();
    EXPECT_EQ(g.GetFaceCount(), 1);
    EXPECT_EQ(g.GetFace(0).normal, Vec3f(0, 0, -1));
}

// The second face names coordinate 7 of four points, so it is left out. The checks are one
// Geometry diagnostic naming the valid range 0..3, a dropped count of 1, and the kept faces
// renumbered so that face 1 starts at entry 8. The left-out face's entries, such as entry 5, keep
// a zero normal even at crease 180.
TEST_F(NormalGeneratorTest, FacesNamingMissingCoordinatesAreLeftOut)
{
    SgDiagCapture capture;
    SgNormalGenerator &g = Generate({0, 1, 2, -1, 0, 7, 1, -1, 3, 1, 0, -1}, 180.0);
    ASSERT_EQ(capture.Count("Geometry"), 1) << capture.GetText();
    EXPECT_TRUE(capture.Contains("outside 0..3")) << capture.GetText();
    ASSERT_EQ(g.GetFaceCount(), 2);
    EXPECT_EQ(g.GetDroppedFaceCount(), 1);
    EXPECT_EQ(g.GetFace(1).firstIndex, 8);
    EXPECT_EQ(g.GetVertexNormal(5), Vec3f(0, 0, 0)) << "a left-out face got a normal";
    // Face 2 and entry 12 are each one past the end, and the accessors throw SgInvalidArgument
    // instead of reading beyond them.
    EXPECT_THROW(g.GetFace(2), SgInvalidArgument);
    EXPECT_THROW(g.GetVertexNormal(12), SgInvalidArgument);
}

// Repeated getNormalGenerator calls give the same object. After an edit to coordIndex, or to the
// coordinate node's points, its next normals come from the new data.
TEST_F(NormalGeneratorTest, EditsGiveTheMeshAFreshGenerator)
{
    SgRef<SgCoordinate3> own = MakeCoordinates(kFold);
    m_mesh->m_coord = NodePtr(own.get());
    const int indexes[] = {0, 1, 2, -1};
    m_mesh->m_coordIndex.SetVals(4, indexes);

    // Gets the mesh's generator, feeds it the current index list and the own coordinates (no
    // state), regenerates and returns the first face's normal.
    auto generate = [&] {
        SgNormalGenerator *g = m_mesh->getNormalGenerator();
        SgVecField<Vec3, 7> *points = m_mesh->GetCoordinates(nullptr);
        g->SetInput(m_mesh->m_coordIndex.GetCount(), m_mesh->m_coordIndex.GetValues().data(), points->GetCount(),
                    points->GetValues().data());
        g->GenerateVertexNormals();
        return g->GetFace(0).normal;
    };
    EXPECT_EQ(generate(), Vec3f(0, 0, -1));
    EXPECT_EQ(m_mesh->getNormalGenerator(), m_mesh->getNormalGenerator()) << "the generator is not kept";

    // Reversing the winding to 0,2,1 flips the normal to +z.
    const int turned[] = {0, 2, 1, -1};
    m_mesh->m_coordIndex.SetVals(4, turned);
    EXPECT_EQ(generate(), Vec3f(0, 0, 1)) << "an edit of the index list kept the old normals";

    // Moving point 2 from (0,1,0) to (0,-1,0) mirrors the triangle 0,2,1, so its normal goes back
    // to -z.
    own->m_point.SetValue(2, Vec3(0, -1, 0));
    EXPECT_EQ(generate(), Vec3f(0, 0, -1)) << "an edit of the coordinate node kept the old normals";
}

// Shapes for the vertex-normal table: points and an index list.
struct MeshCase {
    // Used in failure messages to say which shape and size failed.
    std::string name;
    std::vector<Vec3> points;
    std::vector<int> indexes;
};

// A sphere of quads split into triangles, with every ring's own points, so
// that the pole triangles have no area (as a sphere mesh read from a file
// often has).
MeshCase UvSphere(int sides, int rings)
{
    // Makes rings+1 rows of `sides` points, with phi running from 0 to pi. Row 0 and row `rings`
    // each sit entirely on a pole, so the triangles touching them have no area. For example, 64 by
    // 32 gives 33*64 points and 32*64*2 triangles.
    MeshCase mesh{"sphere " + std::to_string(sides) + "x" + std::to_string(rings), {}, {}};
    for (int r = 0; r <= rings; ++r) {
        const double phi = 3.141592653589793 * r / rings;
        for (int s = 0; s < sides; ++s) {
            const double theta = 2.0 * 3.141592653589793 * s / sides;
            mesh.points.emplace_back(std::sin(phi) * std::cos(theta), std::sin(phi) * std::sin(theta), std::cos(phi));
        }
    }
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < sides; ++s) {
            // b wraps with % so that the last column joins the first; c and d are the same columns
            // one ring further. Each quad is split into the triangles a,c,d and a,d,b.
            const int a = r * sides + s, b = r * sides + (s + 1) % sides, c = a + sides, d = b + sides;
            mesh.indexes.insert(mesh.indexes.end(), {a, c, d, -1, a, d, b, -1});
        }
    }
    return mesh;
}

// Quads over a grid whose heights ripple with a period of three cells, so
// that neighbouring quads meet at steep and at shallow angles.
MeshCase RippledPatch(int across = 8, int down = 6)
{
    // Makes a grid of (across+1) by (down+1) points over the unit square, with heights of 0, 0.05
    // or 0.1 taken from (i+j) mod 3.
    MeshCase mesh{"rippled patch " + std::to_string(across) + "x" + std::to_string(down), {}, {}};
    for (int j = 0; j <= down; ++j)
        for (int i = 0; i <= across; ++i)
            mesh.points.emplace_back(i / double(across), j / double(down), 0.05 * ((i + j) % 3));
    for (int j = 0; j < down; ++j) {
        for (int i = 0; i < across; ++i) {
            // a is the point at column i of row j and b the point a row further, so a,b,b+1,a+1 is
            // one quad of four corners.
            const int a = j * (across + 1) + i, b = a + across + 1;
            mesh.indexes.insert(mesh.indexes.end(), {a, b, b + 1, a + 1, -1});
        }
    }
    return mesh;
}

// A closed cylinder: quads round the side, one polygon per cap.
MeshCase Cylinder(int sides)
{
    // Two points for each side: the even index at z = 0 and the odd index at z = 2. Each side quad
    // joins columns s and t, with t wrapping round to 0.
    MeshCase mesh{"cylinder " + std::to_string(sides), {}, {}};
    for (int s = 0; s < sides; ++s) {
        const double theta = 2.0 * 3.141592653589793 * s / sides;
        mesh.points.emplace_back(std::cos(theta), std::sin(theta), 0.0);
        mesh.points.emplace_back(std::cos(theta), std::sin(theta), 2.0);
    }
    for (int s = 0; s < sides; ++s) {
        const int t = (s + 1) % sides;
        mesh.indexes.insert(mesh.indexes.end(), {2 * s, 2 * s + 1, 2 * t + 1, 2 * t, -1});
    }
    // The bottom cap lists the even points in rising order and the top cap lists the odd points in
    // falling order, so the two caps wind opposite ways.
    for (int s = 0; s < sides; ++s)
        mesh.indexes.push_back(2 * s);
    mesh.indexes.push_back(-1);
    for (int s = sides - 1; s >= 0; --s)
        mesh.indexes.push_back(2 * s + 1);
    mesh.indexes.push_back(-1);
    return mesh;
}

// A cone whose apex is shared by many faces.
MeshCase Cone(int sides, double height)
{
    // Point 0 is the apex at the given height and points 1..sides lie on the base circle. Every
    // triangle starts at the apex, so point 0 belongs to `sides` faces. The height changes the
    // angle between neighbouring faces: 0.3 gives a flat cone, 30 a steep one.
    MeshCase mesh{"cone " + std::to_string(sides), {{0, 0, height}}, {}};
    for (int s = 0; s < sides; ++s) {
        const double theta = 2.0 * 3.141592653589793 * s / sides;
        mesh.points.emplace_back(std::cos(theta), std::sin(theta), 0.0);
    }
    for (int s = 0; s < sides; ++s)
        mesh.indexes.insert(mesh.indexes.end(), {0, 1 + (s + 1) % sides, 1 + s, -1});
    return mesh;
}

// Two triangles a cell over a grid whose heights jump from point to point
// (five times the spacing at most), as a scanned or generated terrain has:
// most points meet faces on both sides of a crease, and the faces within
// the crease angle of each other differ from corner to corner of a point.
MeshCase RoughGrid(int side)
{
    // side by side points spaced 0.01 apart, with heights from 0 up to just under 0.05 given by
    // the formula. Each cell a,b,c,d is split along its diagonal a–c into two triangles.
    MeshCase mesh{"rough grid " + std::to_string(side), {}, {}};
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i)
            mesh.points.emplace_back(0.01 * i, 0.01 * j, 0.05 * ((i * 7919 + j * 104729) % 1000) / 1000.0);
    for (int j = 0; j + 1 < side; ++j)
        for (int i = 0; i + 1 < side; ++i) {
            const int a = j * side + i, b = a + 1, c = a + side + 1, d = a + side;
            mesh.indexes.insert(mesh.indexes.end(), {a, b, c, -1, a, c, d, -1});
        }
    return mesh;
}

// Every corner's normal as defined: its face's normal plus those of the
// other faces around its coordinate (each counted once) whose normals are
// within the crease angle of its face's, made unit long; summed in double.
std::vector<Vec3> DefinedVertexNormals(const SgNormalGenerator &g, const std::vector<int> &indexes, double crease)
{
    // The crease is clamped to 0..180 degrees, so 400 acts as 180. Two faces are smoothed together
    // only when the dot product of their normals is strictly above the cosine of that angle. For
    // example, at crease 100 the limit is about -0.17, so the 90-degree kFold faces, whose dot
    // product is 0, are smoothed; at 45 they are not.
    const double angle = std::clamp(crease, 0.0, 180.0) * 3.141592653589793 / 180.0;
    const float limit = static_cast<float>(std::cos(angle));
    // around[v] lists the faces using coordinate v, in face order. While face f is walked, no
    // other face can be added, so checking the last entry adds f once even when its run passes v
    // twice.
    std::vector<std::vector<int>> around;
    for (int f = 0; f < g.GetFaceCount(); ++f) {
        const SgNormalGenerator::FaceRecord &face = g.GetFace(f);
        for (int k = face.firstIndex; k < face.firstIndex + face.count; ++k) {
            // Only entries inside kept face records are read, so v is never a separator or a
            // coordinate the generator left out.
            const size_t v = static_cast<size_t>(indexes[static_cast<size_t>(k)]);
            if (around.size() <= v)
                around.resize(v + 1);
            if (around[v].empty() || around[v].back() != f)
                around[v].push_back(f);
        }
    }
    // Entries outside any kept face stay zero, matching the zero normals the generator gives
    // separators and left-out faces.
    std::vector<Vec3> normals(indexes.size());
    for (int f = 0; f < g.GetFaceCount(); ++f) {
        const SgNormalGenerator::FaceRecord &face = g.GetFace(f);
        const Vec3f own = face.normal;
        for (int k = face.firstIndex; k < face.firstIndex + face.count; ++k) {
            // Starts from the face's own normal, then adds in double each other face around the
            // coordinate that lies within the crease. The own face is skipped by other != f, so it
            // counts once.
            Vec3 sum(own);
            for (int other : around[static_cast<size_t>(indexes[static_cast<size_t>(k)])]) {
                const Vec3f n = g.GetFace(other).normal;
                if (other != f && n.x * own.x + n.y * own.y + n.z * own.z > limit)
                    sum += Vec3(n);
            }
            const double length = sum.Length();
            // A zero sum, such as a triangle and its back twin at crease 180, is left as zero
            // rather than divided by zero.
            normals[static_cast<size_t>(k)] = length > 0.0 ? sum / length : sum;
        }
    }
    return normals;
}

// For each mesh and crease, every corner's generated normal must lie within 1e-5 of
// DefinedVertexNormals.
TEST_F(NormalGeneratorTest, VertexNormalsFollowTheirDefinitionOnATableOfShapes)
{
    // The last two are large enough for their corners to be shared out over
    // threads.
    std::vector<MeshCase> meshes = {UvSphere(64, 32), UvSphere(32, 16),  UvSphere(320, 40),      RippledPatch(),
                                    Cylinder(16),     Cone(40, 0.3),     Cone(40, 30.0),         UvSphere(320, 80),
                                    RippledPatch(160, 160)};
    MeshCase cube{"cube", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
                  {0, 1, 2, 3, -1, 4, 7, 6, 5, -1, 0, 4, 5, 1, -1, 1, 5, 6, 2, -1, 2, 6, 7, 3, -1, 3, 7, 4, 0, -1}};
    meshes.push_back(cube);
    // Runs that pass a corner twice, small and large; a triangle with its
    // back twin, whose normals sum to nothing; a run naming a missing
    // coordinate; a trailing run without a separator.
    meshes.push_back({"odd runs",
                      {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0.5}, {2, 1, 0}, {3, 0, 0}, {3, 1, 0.2}},
                      {0, 1, 2, 0, 3, -1, 1, 4, 5, 6, 7, 5, 4, 1, 2, 3, -1, 0, 2, 1, -1, 0, 1, 2, -1, 2, 9, 3, -1,
                       4, 6, 5}});
    // Creases near zero (0.05, 1) sit beside the wide ones; in this table only 180 smooths across
    // a right angle.
    const double creases[] = {0.0, 0.05, 1.0, 20.0, 30.0, 45.0, 60.0, 100.0, 180.0};
    for (const MeshCase &mesh : meshes) {
        for (double crease : creases) {
            // Swallows the Geometry diagnostic for the odd-runs run that names coordinate 9.
            SgDiagCapture quiet;
            SgNormalGenerator &g = Generate(mesh.indexes, crease, mesh.points);
            ASSERT_EQ(g.GetVertexNormalCount(), static_cast<int>(mesh.indexes.size())) << mesh.name;
            const std::vector<Vec3> defined = DefinedVertexNormals(g, mesh.indexes, crease);
            int wrong = 0;
            for (size_t k = 0; k < defined.size(); ++k) {
                const Vec3f n = g.GetVertexNormal(static_cast<int>(k));
                const double off = (Vec3(n) - defined[k]).Length();
                // ++wrong is only evaluated once the corner is off, so wrong counts every mismatch
                // while only the first three of a case get a message.
                if (off > 1e-5 && ++wrong <= 3)
                    ADD_FAILURE() << mesh.name << ", crease " << crease << ": corner " << k << " is (" << n.x
                                  << ", " << n.y << ", " << n.z << "), defined (" << defined[k].x << ", "
                                  << defined[k].y << ", " << defined[k].z << ")";
            }
            EXPECT_EQ(wrong, 0) << mesh.name << ", crease " << crease;
        }
    }
}

// A mesh of triangles made into shared corners: each corner's vertex lies
// at its point with the normal GenerateVertexNormals gives the corner, to
// the bit, and no two vertices hold the same point and normal.
TEST_F(NormalGeneratorTest, SharedCornersHoldEachCornersNormalOnce)
{
    // The apex of the widest cone has more faces around it than a word has bits.
    const MeshCase meshes[] = {UvSphere(64, 32), UvSphere(320, 40), Cone(40, 0.3), Cone(40, 30.0), Cone(100, 0.3),
                               {"fold", kFold, {0, 1, 2, -1, 0, 3, 1, -1}}, RoughGrid(7), RoughGrid(60)};
    // For each mesh and crease, the shared-corner arrays from a second generator must match the
    // per-corner normals of the first.
    for (const MeshCase &mesh : meshes) {
        for (double crease : {0.0, 0.05, 20.0, 30.0, 60.0, 100.0, 180.0}) {
            SgNormalGenerator &g = Generate(mesh.indexes, crease, mesh.points);
            // Called after Generate so that it reads the same m_indexes and m_points.
            const SharedCorners shared = MakeShared(crease);
            ASSERT_TRUE(shared.made) << mesh.name;
            const std::vector<int> &vertexPoint = shared.point;
            const std::vector<Vec3f> &vertexNormal = shared.normal;
            const std::vector<unsigned> &triangles = shared.triangles;
            ASSERT_EQ(vertexPoint.size(), vertexNormal.size());
            // Three vertices per triangle, one triangle per kept face.
            ASSERT_EQ(triangles.size(), 3 * static_cast<size_t>(g.GetFaceCount())) << mesh.name;
            // MakeSharedCorners must work without filling the per-corner normal array, so
            // VertexNormalsDone stays false on its generator.
            EXPECT_FALSE(shared.generator->VertexNormalsDone()) << mesh.name << ": a normal per corner was made";
            int wrong = 0;
            for (int f = 0; f < g.GetFaceCount(); ++f)
                for (int k = 0; k < 3; ++k) {
                    const int position = g.GetFace(f).firstIndex + k;
                    const unsigned vertex = triangles[3 * static_cast<size_t>(f) + static_cast<size_t>(k)];
                    ASSERT_LT(vertex, vertexPoint.size()) << mesh.name;
                    // A corner is wrong when its vertex names another point, or when its normal
                    // differs in any byte. memcmp compares bytes, so 0 and -0 count as different.
                    wrong += vertexPoint[vertex] != mesh.indexes[static_cast<size_t>(position)] ||
                             std::memcmp(&vertexNormal[vertex], &g.GetVertexNormal(position), sizeof(Vec3f)) != 0;
                }
            EXPECT_EQ(wrong, 0) << mesh.name << ", crease " << crease;
            // The set holds one key per distinct point and normal; its size equals the vertex
            // count only when no two vertices repeat.
            std::set<std::tuple<int, float, float, float>> distinct;
            for (size_t v = 0; v < vertexPoint.size(); ++v)
                distinct.insert({vertexPoint[v], vertexNormal[v].x, vertexNormal[v].y, vertexNormal[v].z});
            EXPECT_EQ(distinct.size(), vertexPoint.size()) << mesh.name << ", crease " << crease << ": a vertex twice";
        }
    }
    // Faces of four corners, and a triangle passing a point twice, are no
    // mesh of triangles to share.
    for (const std::vector<int> &indexes : {std::vector<int>{0, 1, 2, 3, -1}, std::vector<int>{0, 1, 1, -1, 0, 3, 1, -1}}) {
        SgNormalGenerator g(30.0);
        const std::vector<Vec3> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        g.SetInput(static_cast<int>(indexes.size()), indexes.data(), 4, square.data());
        std::vector<int> vertexPoint{7};
        std::vector<Vec3f> vertexNormal(2);
        std::vector<unsigned> triangles(3);
        EXPECT_FALSE(g.MakeSharedCorners(vertexPoint, vertexNormal, triangles));
        EXPECT_TRUE(vertexPoint.empty() && vertexNormal.empty() && triangles.empty());
    }
}

// A mesh of the table of pinned shared corners: `change` applied to every
// point of `mesh` (a scale, a flattening, a point made non-finite).
template <class Change>
MeshCase Changed(MeshCase mesh, std::string name, Change change)
{
    // Takes the mesh by value, so the source mesh is left as it was. change receives each point's
    // index and a reference to the point, in index order.
    mesh.name = std::move(name);
    for (size_t p = 0; p < mesh.points.size(); ++p)
        change(p, mesh.points[p]);
    return mesh;
}

// The shared corners a mesh of triangles is to have, from the normals
// GenerateVertexNormals gives its corners: coordinate by coordinate, each
// normal (to the bit) once, in the order of the first face that has it
// there.
void ExpectedSharedCorners(const SgNormalGenerator &g, const std::vector<int> &indexes, size_t coordinates,
                           std::vector<int> &vertexPoint, std::vector<Vec3f> &vertexNormal,
                           std::vector<unsigned> &triangles)
{
    // around[v] holds the corner ids 3*f+k of coordinate v, in face order. Only the first three
    // entries of each kept face are read, so every kept face is taken to be a triangle.
    std::vector<std::vector<int>> around(coordinates);
    for (int f = 0; f < g.GetFaceCount(); ++f)
        for (int k = 0; k < 3; ++k)
            around[static_cast<size_t>(indexes[static_cast<size_t>(g.GetFace(f).firstIndex + k)])].push_back(3 * f + k);
    triangles.assign(3 * static_cast<size_t>(g.GetFaceCount()), 0);
    // Coordinates are taken in rising order. Within each one, a vertex is made when a corner first
    // shows a new normal, and a later corner reuses the earlier vertex of the same coordinate
    // whose normal has the same bits. E.g. kFold at crease 0: coordinate 0 gets vertex 0 with
    // (0,0,-1) from corner 0 and vertex 1 with (0,-1,0) from corner 3.
    for (size_t v = 0; v < coordinates; ++v) {
        const size_t first = vertexPoint.size();
        for (int corner : around[v]) {
            const Vec3f &normal = g.GetVertexNormal(g.GetFace(corner / 3).firstIndex + corner % 3);
            // The search starts at `first`, so only the vertices of the current coordinate are
            // candidates.
            size_t vertex = first;
            while (vertex < vertexPoint.size() && std::memcmp(&vertexNormal[vertex], &normal, sizeof(Vec3f)) != 0)
                ++vertex;
            if (vertex == vertexPoint.size()) {
                vertexPoint.push_back(static_cast<int>(v));
                vertexNormal.push_back(normal);
            }
            triangles[static_cast<size_t>(corner)] = static_cast<unsigned>(vertex);
        }
    }
}

// FNV-1a over the bytes of an array.
template <class T>
void HashInto(std::uint64_t &hash, const T *data, size_t count)
{
    // One 64-bit FNV-1a step per byte: xor, then multiply by the FNV prime; the caller sets the
    // starting basis. Hashing raw bytes ties the result to the exact bits and layout of T.
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    for (size_t b = 0; b < count * sizeof(T); ++b)
        hash = (hash ^ bytes[b]) * 0x100000001b3ULL;
}

// The face normals and shared corners of a table of meshes of triangles,
// frozen as they were made when the pass was rewritten for speed: a faster
// pass must give the same bits (the face normals, the vertices' points and
// normals, their order and the triangles). Each vertex list is also the one
// the per-corner normals give, so a mismatch there names what differs.
TEST_F(NormalGeneratorTest, SharedCornersOfGeneratedMeshesKeepTheirBits)
{
    // Each of the six square faces is split into two triangles.
    MeshCase cube{"cube of triangles",
                  {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
                  {0, 2, 1, -1, 0, 3, 2, -1, 4, 5, 6, -1, 4, 6, 7, -1, 0, 1, 5, -1, 0, 5, 4, -1,
                   1, 2, 6, -1, 1, 6, 5, -1, 2, 3, 7, -1, 2, 7, 6, -1, 3, 0, 4, -1, 3, 4, 7, -1}};
    // Points repeated and in line: faces without area among faces with it.
    MeshCase degenerate{"faces without area",
                        {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 1, 0}, {1, 1, 0}, {1, 0, 1}, {0, 0, 0}},
                        {0, 1, 2, -1, 0, 3, 4, -1, 1, 3, 4, -1, 0, 1, 3, -1, 1, 5, 3, -1, 0, 6, 1, -1, 6, 5, 1, -1}};
    // The flat grid sets every height to 0. The huge and tiny grids scale every point by 1e160 and
    // 1e-160, so squares of their coordinates fall outside the range of double. The last grid
    // holds a NaN coordinate at point 7 and an infinite one at point 20.
    const MeshCase meshes[] = {
        RoughGrid(2),
        RoughGrid(13),
        RoughGrid(40),
        Changed(RoughGrid(17), "flat grid", [](size_t, Vec3 &p) { p.z = 0.0; }),
        Changed(RoughGrid(9), "huge grid", [](size_t, Vec3 &p) { p = p * 1e160; }),
        Changed(RoughGrid(9), "tiny grid", [](size_t, Vec3 &p) { p = p * 1e-160; }),
        Changed(RoughGrid(6), "grid with non-finite points",
                [](size_t k, Vec3 &p) {
                    if (k == 7)
                        p.z = std::nan("");
                    if (k == 20)
                        p.x = HUGE_VAL;
                }),
        {"fold", kFold, {0, 1, 2, -1, 0, 3, 1, -1}},
        cube,
        degenerate,
        UvSphere(24, 12),
        Cone(40, 30.0),
        Cone(100, 0.3),
        Cone(300, 2.0),
    };
    const double creases[] = {0.0, 30.0, 90.0, 180.0};
    // One figure a mesh and crease angle, in the order of the two tables.
    const std::uint64_t frozen[std::size(meshes)][std::size(creases)] = {
        {0x7e28f35cc9c1087aULL, 0x7e28f35cc9c1087aULL, 0x7e28f35cc9c1087aULL, 0x3dd39f56dc5fc81fULL},
        {0x9f15e3cc461677baULL, 0xb5d8a4e5eed87b73ULL, 0x280af9614a312716ULL, 0xb2949fcd8f5d1f8cULL},
        {0x888ac9b76d86de44ULL, 0x7e7b7c545a966e45ULL, 0xb803dccab68c4b4ULL, 0x82345d88d99a32a4ULL},
        {0x464c21c5dc3c72edULL, 0x88fdbb5752461f04ULL, 0x88fdbb5752461f04ULL, 0x88fdbb5752461f04ULL},
        {0xd1165ccc6fb24365ULL, 0xd1165ccc6fb24365ULL, 0xd1165ccc6fb24365ULL, 0xd1165ccc6fb24365ULL},
        {0xf3212a6f242bf538ULL, 0xf3212a6f242bf538ULL, 0xf3212a6f242bf538ULL, 0xf3212a6f242bf538ULL},
        {0xcdbd9886d67dbff5ULL, 0xaecb7d72b9bd381cULL, 0xaecb7d72b9bd381cULL, 0xdac543633ecc17bcULL},
        {0x9ef4df453b2a085ULL, 0x502100cc1d272985ULL, 0x502100cc1d272985ULL, 0x554d3cc67f5015ccULL},
        {0xf61dfc6554d230cbULL, 0x1b9b4665c19c7c11ULL, 0x1b9b4665c19c7c11ULL, 0x76b666ea68676905ULL},
        {0x5dbe867297de5152ULL, 0x98777e652e645698ULL, 0x98777e652e645698ULL, 0x8cf271a5e4c325d8ULL},
        {0x8c8786e788a188f6ULL, 0x8cb3062e79bcaeb4ULL, 0x7bb03a4f34801702ULL, 0x3e0cd923d3733c1cULL},
        {0xad4db8a6ecce3f25ULL, 0xc4920b64fde62483ULL, 0x1cc365cec1cc31bfULL, 0xc8cafc0a61d948dfULL},
        {0xae822e17eb670af1ULL, 0xe2e1e338769e865ULL, 0x1b0fbad91a389cebULL, 0x1b0fbad91a389cebULL},
        {0x5bab2b1c89e3f1cdULL, 0xb73eeb446da6669fULL, 0x809895e68285c487ULL, 0xc1210482acfa6bb2ULL},
    };
    for (size_t m = 0; m < std::size(meshes); ++m) {
        const MeshCase &mesh = meshes[m];
        for (size_t c = 0; c < std::size(creases); ++c) {
            // Generate fills m_indexes and m_points, which the next two steps read back.
            SgNormalGenerator &g = Generate(mesh.indexes, creases[c], mesh.points);
            std::vector<int> wantPoint;
            std::vector<Vec3f> wantNormal;
            std::vector<unsigned> wantTriangles;
            // The coordinate count passed is that of the whole point list, so coordinates no face
            // uses get no vertices.
            ExpectedSharedCorners(g, m_indexes, m_points.size(), wantPoint, wantNormal, wantTriangles);
            const SharedCorners shared = MakeShared(creases[c]);
            ASSERT_TRUE(shared.made) << mesh.name;
            const std::vector<int> &vertexPoint = shared.point;
            const std::vector<Vec3f> &vertexNormal = shared.normal;
            const std::vector<unsigned> &triangles = shared.triangles;
            const std::string what = mesh.name + ", crease " + std::to_string(creases[c]);
            // The arrays are checked against the per-corner result before the hash, so a mismatch
            // shows what differs rather than only a changed figure.
            EXPECT_EQ(vertexPoint, wantPoint) << what;
            ASSERT_EQ(vertexNormal.size(), wantNormal.size()) << what;
            EXPECT_EQ(std::memcmp(vertexNormal.data(), wantNormal.data(), vertexNormal.size() * sizeof(Vec3f)), 0)
                << what;
            EXPECT_EQ(triangles, wantTriangles) << what;
            // The 64-bit FNV-1a offset basis. The hash covers the face normals in face order and
            // then the three arrays, so any change of bit or order in any of them changes it.
            std::uint64_t hash = 0xcbf29ce484222325ULL;
            for (int f = 0; f < shared.generator->GetFaceCount(); ++f)
                HashInto(hash, &shared.generator->GetFace(f).normal, 1);
            HashInto(hash, vertexPoint.data(), vertexPoint.size());
            HashInto(hash, vertexNormal.data(), vertexNormal.size());
            HashInto(hash, triangles.data(), triangles.size());
            EXPECT_EQ(hash, frozen[m][c]) << what << ": 0x" << std::hex << hash;
        }
    }
}

// Fans of 1 to 70 triangles round a point, heights jumping from corner to
// corner, so that the pass meets every count of faces round a point, on
// both sides of the counts it treats apart (a few faces, a word of them);
// and a mesh of triangles with a left-out face of four corners, which is
// still a mesh of triangles to share. Each is compared, to the bit, with
// the shared corners the per-corner normals give.
TEST_F(NormalGeneratorTest, SharedCornersOfFansOfEveryValenceAreThoseOfTheCornersNormals)
{
    // Each fan has `faces` triangles round a centre point and faces+1 rim points. The angles step
    // by 2pi/(faces+1.5), so the rim stops short of a full turn and the fan never closes. Each fan
    // sits 3 units further along x than the last, with rim heights between -0.3 and 0.3.
    MeshCase fans{"fans of 1 to 70 faces", {}, {}};
    for (int faces = 1; faces <= 70; ++faces) {
        // The index the fan's centre is about to get, since it is pushed next.
        const int centre = static_cast<int>(fans.points.size());
        fans.points.emplace_back(3.0 * faces, 0.0, 0.0);
        for (int r = 0; r <= faces; ++r) {
            const double theta = 2.0 * 3.141592653589793 * r / (faces + 1.5);
            const double height = 0.6 * ((r * 7919 + faces * 104729) % 1000) / 1000.0 - 0.3;
            fans.points.emplace_back(3.0 * faces + std::cos(theta), std::sin(theta), height);
        }
        for (int r = 0; r < faces; ++r)
            fans.indexes.insert(fans.indexes.end(), {centre, centre + 1 + r, centre + 2 + r, -1});
    }
    // A four-corner run naming coordinate 99 is inserted after the first two triangles (8
    // entries). That run is left out as a face, so the kept faces are still all triangles; their
    // firstIndex values move on by 5.
    MeshCase leftOut = RoughGrid(5);
    leftOut.name = "grid with a left-out quad";
    leftOut.indexes.insert(leftOut.indexes.begin() + 8, {0, 1, 99, 5, -1});
    for (const MeshCase &mesh : {fans, leftOut}) {
        for (double crease : {0.0, 20.0, 45.0, 90.0, 180.0}) {
            // Swallows the diagnostic for the left-out run.
            SgDiagCapture quiet;
            SgNormalGenerator &g = Generate(mesh.indexes, crease, mesh.points);
            std::vector<int> wantPoint;
            std::vector<Vec3f> wantNormal;
            std::vector<unsigned> wantTriangles;
            ExpectedSharedCorners(g, m_indexes, m_points.size(), wantPoint, wantNormal, wantTriangles);
            const SharedCorners shared = MakeShared(crease);
            const std::string what = mesh.name + ", crease " + std::to_string(crease);
            ASSERT_TRUE(shared.made) << what;
            EXPECT_EQ(shared.point, wantPoint) << what;
            ASSERT_EQ(shared.normal.size(), wantNormal.size()) << what;
            EXPECT_EQ(std::memcmp(shared.normal.data(), wantNormal.data(), wantNormal.size() * sizeof(Vec3f)), 0)
                << what;
            EXPECT_EQ(shared.triangles, wantTriangles) << what;
        }
    }
}

// What a worker thread makes (one mesh, no threads of its own, nothing
// reported) is what the owner's thread makes, to the bit; the report of
// left-out faces comes with the owner's next call, once.
TEST_F(NormalGeneratorTest, PreparedNormalsAreTheGeneratedOnes)
{
    // This mesh has a run passing point 0 twice, a triangle and its back twin, a run naming
    // coordinate 9 of five points, and a run naming point 0 three times.
    MeshCase odd{"odd runs with a missing coordinate",
                 {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0.5}},
                 {0, 1, 2, 0, 3, -1, 0, 2, 1, -1, 2, 9, 3, -1, 1, 4, 2, -1, 0, 0, 0, -1}};
    const MeshCase meshes[] = {UvSphere(320, 80), RippledPatch(160, 160), RippledPatch(), odd};
    for (const MeshCase &mesh : meshes) {
        for (double crease : {0.0, 30.0, 180.0}) {
            // Both generators get the same input. One generates on this thread; the other is
            // prepared as a worker would prepare it, then generated.
            SgNormalGenerator generated(crease), prepared(crease);
            for (SgNormalGenerator *g : {&generated, &prepared})
                g->SetInput(static_cast<int>(mesh.indexes.size()), mesh.indexes.data(),
                            static_cast<int>(mesh.points.size()), mesh.points.data());
            {
                SgDiagCapture capture;
                // The owner's generation reports exactly once when faces were dropped, and not at
                // all otherwise.
                generated.GenerateVertexNormals();
                EXPECT_EQ(capture.Count("Geometry"), generated.GetDroppedFaceCount() > 0 ? 1 : 0) << mesh.name;
            }
            {
                SgDiagCapture capture;
                // Preparing must make the normals without a report. The two later
                // GenerateVertexNormals calls must between them report the left-out faces once,
                // matching the generated case.
                ASSERT_TRUE(prepared.PrepareVertexNormals()) << mesh.name;
                EXPECT_TRUE(prepared.VertexNormalsDone());
                EXPECT_EQ(capture.Count("Geometry"), 0) << mesh.name << ": a worker reported";
                prepared.GenerateVertexNormals();
                prepared.GenerateVertexNormals();
                EXPECT_EQ(capture.Count("Geometry"), generated.GetDroppedFaceCount() > 0 ? 1 : 0)
                    << mesh.name << ": the left-out faces were not reported once by the owner";
            }
            ASSERT_EQ(prepared.GetFaceCount(), generated.GetFaceCount()) << mesh.name;
            ASSERT_EQ(prepared.GetVertexNormalCount(), generated.GetVertexNormalCount()) << mesh.name;
            int differ = 0;
            // Face normals and per-corner normals are compared byte for byte, counting every
            // difference.
            for (int f = 0; f < generated.GetFaceCount(); ++f)
                differ += std::memcmp(&prepared.GetFace(f).normal, &generated.GetFace(f).normal, sizeof(Vec3f)) != 0;
            for (int k = 0; k < generated.GetVertexNormalCount(); ++k)
                differ += std::memcmp(&prepared.GetVertexNormal(k), &generated.GetVertexNormal(k), sizeof(Vec3f)) != 0;
            EXPECT_EQ(differ, 0) << mesh.name << ", crease " << crease;
        }
    }
}

// One generator is given new crease angles through SetCreaseAngle and smoothed again from the
// faces it already has. Each result must match the definition, and going back to 180 must give
// exactly the normal it gave first.
TEST_F(NormalGeneratorTest, ANewCreaseAngleSmoothsAgainFromTheSameFaces)
{
    const MeshCase patch = RippledPatch();
    SgNormalGenerator &g = Generate(patch.indexes, 180.0, patch.points);
    const Vec3f wide = g.GetVertexNormal(1);
    for (double crease : {0.0, 30.0, 180.0}) {
        g.SetCreaseAngle(crease);
        g.GenerateVertexNormals();
        const std::vector<Vec3> defined = DefinedVertexNormals(g, patch.indexes, crease);
        for (size_t k = 0; k < defined.size(); ++k)
            ASSERT_LT((Vec3(g.GetVertexNormal(static_cast<int>(k))) - defined[k]).Length(), 1e-5)
                << "crease " << crease << ", corner " << k;
    }
    EXPECT_EQ(g.GetVertexNormal(1), wide) << "the same angle gave other normals the second time";
}

TEST_F(IndexedFaceSetTest, PointSetRangeStaysInsideThePoints)
{
    // GetPointRange takes a negative numPoints as all points from startIndex on, and cuts a count
    // running past the end to what remains. A start at or past the end, a negative start, zero
    // points, or no points available give false and a count of 0. E.g. start 3 and num 10 of 5
    // give first 3 and count 2.
    struct Case {
        int start, num, available;
        bool any;
        int first, count;
    };
    const Case cases[] = {
        {0, -1, 5, true, 0, 5},  {2, -1, 5, true, 2, 3}, {1, 2, 5, true, 1, 2},   {3, 10, 5, true, 3, 2},
        {5, -1, 5, false, 5, 0}, {-2, 1, 5, false, -2, 0}, {0, 0, 5, false, 0, 0}, {0, -7, 5, true, 0, 5},
        {0, -1, 0, false, 0, 0},
    };
    for (const Case &c : cases) {
        SgRef<SgPointSet> points = new SgPointSet;
        points->m_startIndex = c.start;
        points->m_numPoints = c.num;
        // Preset to 99 so that an output left unwritten is caught; first is only checked when the
        // range has points.
        int first = 99, count = 99;
        EXPECT_EQ(points->GetPointRange(c.available, first, count), c.any)
            << "start " << c.start << " num " << c.num << " of " << c.available;
        EXPECT_EQ(count, c.count) << "start " << c.start << " num " << c.num << " of " << c.available;
        if (c.any) {
            EXPECT_EQ(first, c.first);
        }
    }
}

} // namespace
