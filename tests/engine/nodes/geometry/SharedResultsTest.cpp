// Equal procedural shapes share one result, and a result is built without a
// change notice per face.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/SgElementClasses.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgSharedShapes.h"
#include "engine/nodes/geometry/SgFaceSet.h"
#include "engine/nodes/geometry/SgBox.h"
#include "engine/nodes/geometry/SgCylinder.h"
#include "engine/nodes/geometry/SgSphere.h"
#include "tests/engine/nodes/geometry/ExtrusionTestSupport.h"

namespace {

class SharedResultsTest : public ::testing::Test {
protected:
    void SetUp() override { InitExtrusionTests(); }
};

SgRef<SgSphere> MakeSphere(double radius)
{
    SgRef<SgSphere> sphere = new SgSphere;
    sphere->m_radius.Set(radius);
    return sphere;
}

double FarthestVertex(SgFaceSet &mesh)
{
    double farthest = 0.0;
    for (int v = 0; v < mesh.GetVertexCount(); ++v)
        farthest = std::max(farthest, mesh.m_vertices.GetValue(v).Length());
    return farthest;
}

// Counts the change notices a face set receives.
class CountingFaceSet : public SgFaceSet {
public:
    void OnChange(SgField *field) override
    {
        ++m_changes;
        SgFaceSet::OnChange(field);
    }
    int m_changes = 0;

protected:
    ~CountingFaceSet() override = default;
};

} // namespace

TEST_F(SharedResultsTest, EqualSpheresDrawFromOneMesh)
{
    SgRef<SgSphere> first = MakeSphere(0.3);
    SgRef<SgSphere> second = MakeSphere(0.3);
    SgFaceSet *a = BuildMesh(first.get());
    SgFaceSet *b = BuildMesh(second.get());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b) << "two spheres of one radius built two meshes";
    EXPECT_TRUE(a->IsShared());
    EXPECT_GT(a->GetFaceCount(), 0);
}

TEST_F(SharedResultsTest, EqualPrimitivesShareAndOthersDoNot)
{
    struct Case {
        const char *what;
        SgRef<SgGeometricShape> (*make)(double size);
    };
    const Case cases[] = {
        {"box", [](double size) -> SgRef<SgGeometricShape> {
             SgRef<SgBox> box = new SgBox;
             box->m_width.Set(size);
             return box.get();
         }},
        {"cylinder", [](double size) -> SgRef<SgGeometricShape> {
             SgRef<SgCylinder> cylinder = new SgCylinder;
             cylinder->m_radius.Set(size);
             return cylinder.get();
         }},
    };
    for (const Case &c : cases) {
        SgRef<SgGeometricShape> first = c.make(0.7);
        SgRef<SgGeometricShape> second = c.make(0.7);
        SgRef<SgGeometricShape> other = c.make(0.8);
        SgFaceSet *a = BuildMesh(first.get());
        ASSERT_NE(a, nullptr) << c.what;
        EXPECT_EQ(BuildMesh(second.get()), a) << c.what << ": equal shapes built two meshes";
        EXPECT_NE(BuildMesh(other.get()), a) << c.what << ": a shape of another size drew the same mesh";
    }
}

TEST_F(SharedResultsTest, ChangingOneSphereGivesItItsOwnMesh)
{
    struct Case {
        const char *what;
        void (*change)(SgSphere &);
        double farthest; // of the changed sphere's mesh
    };
    const Case cases[] = {
        {"radius", [](SgSphere &s) { s.m_radius.Set(0.5); }, 0.5},
        {"segments", [](SgSphere &s) { s.m_segments.Set(12); }, 0.3},
        {"heightRatio", [](SgSphere &s) { s.m_heightRatio.Set(0.5); }, 0.3},
    };
    for (const Case &c : cases) {
        SgRef<SgSphere> kept = MakeSphere(0.3);
        SgRef<SgSphere> changed = MakeSphere(0.3);
        SgFaceSet *before = BuildMesh(kept.get());
        ASSERT_EQ(BuildMesh(changed.get()), before) << c.what;
        const int faces = before->GetFaceCount();
        c.change(*changed);
        SgFaceSet *own = BuildMesh(changed.get());
        ASSERT_NE(own, nullptr) << c.what;
        EXPECT_NE(own, before) << c.what << ": the changed sphere still draws the shared mesh";
        EXPECT_NEAR(FarthestVertex(*own), c.farthest, 1e-9) << c.what;
        // The other sphere keeps the mesh it had, untouched.
        EXPECT_EQ(kept->GetResultCache(), before) << c.what;
        EXPECT_EQ(before->GetFaceCount(), faces) << c.what;
        EXPECT_NEAR(FarthestVertex(*before), 0.3, 1e-9) << c.what;
    }
}

TEST_F(SharedResultsTest, CreaseAngleInForceIsPartOfTheKey)
{
    SgRef<SgSphere> plain = MakeSphere(0.3);
    SgRef<SgSphere> creased = MakeSphere(0.3);
    SgFaceSet *a = BuildMesh(plain.get());
    SgFaceSet *b = BuildMesh(creased.get(), [](SgAction *action) {
        CreaseAngleElement::Set(action->GetState(), nullptr, 5.0f);
    });
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b) << "a mesh built under another crease angle was shared";
}

TEST_F(SharedResultsTest, SharedMeshGoesWithItsLastUser)
{
    // A radius no other test uses: nothing else holds this mesh.
    const size_t before = SgSharedShapes::GetCount();
    SgRef<SgSphere> first = MakeSphere(0.123);
    SgRef<SgSphere> second = MakeSphere(0.123);
    SgRef<SgFaceSet> mesh = BuildMesh(first.get());
    ASSERT_EQ(BuildMesh(second.get()), mesh.get());
    EXPECT_EQ(SgSharedShapes::GetCount(), before + 1);
    first.reset();
    EXPECT_TRUE(mesh->IsShared()) << "the mesh left the table while a sphere still uses it";
    second.reset();
    EXPECT_EQ(mesh->GetRefCount(), 1) << "only the test holds the mesh now";
    mesh.reset();
    EXPECT_EQ(SgSharedShapes::GetCount(), before);
    // A new sphere of that radius builds afresh and shares again.
    SgRef<SgSphere> third = MakeSphere(0.123);
    EXPECT_NE(BuildMesh(third.get()), nullptr);
    EXPECT_EQ(SgSharedShapes::GetCount(), before + 1);
}

TEST_F(SharedResultsTest, EditedSharedMeshLeavesTheTable)
{
    SgRef<SgSphere> first = MakeSphere(0.777);
    SgRef<SgFaceSet> mesh = BuildMesh(first.get());
    ASSERT_TRUE(mesh->IsShared());
    mesh->InsertFace3(0, 1, 2, 0);
    EXPECT_FALSE(mesh->IsShared());
    SgRef<SgSphere> second = MakeSphere(0.777);
    EXPECT_NE(BuildMesh(second.get()), mesh.get()) << "a new sphere found the edited mesh under its key";
}

TEST_F(SharedResultsTest, FacesAppendedInABuildSendOneNotice)
{
    SgRef<CountingFaceSet> mesh = new CountingFaceSet;
    const Vec3 corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (const Vec3 &p : corners)
        mesh->m_vertices.AddVal1(p);
    const int baseline = mesh->m_changes;
    {
        SgFaceSet::BuildScope build(*mesh);
        for (int i = 0; i < 100; ++i) {
            mesh->InsertFace3(0, 1, 2, 1);
            mesh->InsertFace1(0, 1, 2, 3, 1, 0, false);
        }
        EXPECT_EQ(mesh->m_changes, baseline) << "faces appended in a build sent notices";
    }
    EXPECT_EQ(mesh->m_changes, baseline + 1) << "the build's end sends one notice";
    EXPECT_EQ(mesh->GetFaceCount(), 200);
    // The derived data follows the faces the build appended.
    mesh->EvaluateFaceNormals(false);
    EXPECT_NEAR(mesh->GetFaceNormal(199).Length(), 1.0, 1e-12);
    // Outside a build every append is an edit of its own.
    mesh->InsertFace3(0, 1, 2, 1);
    EXPECT_GT(mesh->m_changes, baseline + 1);
}

TEST_F(SharedResultsTest, SphereBuildSendsNoNoticePerFace)
{
    SgRef<SgSphere> sphere = MakeSphere(0.5);
    sphere->m_segments.Set(7); // a mesh no other test shares
    SgRef<CountingFaceSet> mesh = new CountingFaceSet;
    {
        SgFaceSet::BuildScope build(*mesh);
        sphere->DoExtrude(mesh.get(), nullptr);
        EXPECT_EQ(mesh->m_changes, 0) << "the sphere's build notified per face";
    }
    EXPECT_GT(mesh->GetFaceCount(), 20);
    EXPECT_EQ(mesh->m_changes, 1);
}

TEST_F(SharedResultsTest, DrawDataGoesWithAnyChangeOfTheMesh)
{
    struct Case {
        const char *what;
        void (*change)(SgFaceSet &);
    };
    const Case cases[] = {
        {"a face inserted", [](SgFaceSet &m) { m.InsertFace3(0, 1, 2, 0); }},
        {"a vertex moved", [](SgFaceSet &m) { m.m_vertices.SetValue(0, Vec3(5, 5, 5)); }},
        {"texture coordinates set", [](SgFaceSet &m) { m.m_texCoord.SetValue(0, Vec2f(1, 1)); }},
        {"a face appended quietly", [](SgFaceSet &m) {
             m.m_loopCount.AddVal1(1);
             m.m_sizes.AddVal1(3);
             m.m_surfID.AddVal1(0);
             for (int i : {0, 1, 2})
                 m.m_indexes.AddVal1(i);
         }},
    };
    for (const Case &c : cases) {
        SgRef<SgSphere> sphere = MakeSphere(0.25);
        sphere->m_segments.Set(5); // a mesh of this test's own
        SgRef<SgFaceSet> mesh = BuildMesh(sphere.get());
        ASSERT_NE(mesh.get(), nullptr);
        mesh->SetDrawData(std::make_unique<SgFaceSet::DrawData>(*mesh));
        ASSERT_NE(mesh->GetDrawData(), nullptr) << c.what;
        c.change(*mesh);
        EXPECT_EQ(mesh->GetDrawData(), nullptr) << c.what << ": the drawing of the former mesh stayed";
    }
}
