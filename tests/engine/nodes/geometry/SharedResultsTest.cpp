// Equal procedural shapes share one result, primitives of any size the
// unit mesh of their shape under a scale, and a result is built without a
// change notice per face.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/SgAction.h"
#include "engine/core/SgElementClasses.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgScratchStream.h"
#include "engine/core/SgSharedShapes.h"
#include "engine/nodes/geometry/SgFaceSet.h"
#include "engine/nodes/geometry/SgBox.h"
#include "engine/nodes/geometry/SgCone.h"
#include "engine/nodes/geometry/SgCylinder.h"
#include "engine/nodes/geometry/SgGeoSphere.h"
#include "engine/nodes/geometry/SgPlane.h"
#include "engine/nodes/geometry/SgSphere.h"
#include "engine/nodes/geometry/SgTorus.h"
#include "tests/engine/nodes/geometry/ExtrusionTestSupport.h"

namespace {

class SharedResultsTest : public ::testing::Test {
protected:
    // Each test begins with `InitExtrusionTests` run, so the build helpers used below
    // (`BuildResult`, `BuildMesh`) work from the same starting state in every test.
    void SetUp() override { InitExtrusionTests(); }
};

// Sets only the radius and leaves every other field at its default, so two spheres made here share
// a key unless a test changes a further field.
SgRef<SgSphere> MakeSphere(double radius)
{
    SgRef<SgSphere> sphere = new SgSphere;
    sphere->m_radius.Set(radius);
    return sphere;
}

// Returns the largest distance of any vertex from the origin, or 0 for a mesh with no vertices.
// The tests use it to tell a unit mesh (about 1.0) from a mesh at a shape's own size (for example
// 0.3).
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
    // Counts each notice before passing it on to the base class, so the face set still does its
    // own change handling and the count only observes.
    void OnChange(SgField *field) override
    {
        ++m_changes;
        SgFaceSet::OnChange(field);
    }
    // Starts at 0, but tests compare against a baseline taken after setup, because adding vertices
    // also sends notices.
    int m_changes = 0;

protected:
    // A protected destructor keeps the class off the stack and out of direct `delete`, so it is
    // only made with `new` and held through `SgRef`, as the tests do.
    ~CountingFaceSet() override = default;
};

} // namespace

// Spheres with equal fields must get back the same face set pointer, and that mesh must report
// that it sits in the shared table.
TEST_F(SharedResultsTest, EqualSpheresDrawFromOneMesh)
{
    SgRef<SgSphere> first = MakeSphere(0.3);
    SgRef<SgSphere> second = MakeSphere(0.3);
    SgFaceSet *a = BuildResult(first.get());
    SgFaceSet *b = BuildResult(second.get());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b) << "two spheres of one radius built two meshes";
    EXPECT_TRUE(a->IsShared());
    EXPECT_GT(a->GetFaceCount(), 0);
}

TEST_F(SharedResultsTest, SpheresOfTwoRadiiDrawFromOneUnitMesh)
{
    SgRef<SgSphere> small = MakeSphere(0.3);
    SgRef<SgSphere> large = MakeSphere(2.5);
    SgFaceSet *a = BuildResult(small.get());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(BuildResult(large.get()), a) << "spheres of two radii built two meshes";
    // The shared mesh has radius 1, and each sphere carries its radius as a per-axis scale on it.
    EXPECT_NEAR(FarthestVertex(*a), 1.0, 1e-12) << "the shared mesh is not the unit sphere";
    EXPECT_EQ(small->GetResultScale(), Vec3(0.3, 0.3, 0.3));
    EXPECT_EQ(large->GetResultScale(), Vec3(2.5, 2.5, 2.5));
    // Each still measures its own size.
    EXPECT_NEAR(FarthestVertex(*BuildMesh(small.get())), 0.3, 1e-12);
    EXPECT_NEAR(FarthestVertex(*BuildMesh(large.get())), 2.5, 1e-12);
    EXPECT_NEAR(large->BoundingBox().GetMax().x, 2.5f, 1e-6f);
}

namespace {

// A primitive of one shape at two sizes, and one of another shape (other
// counts), with the scale each size puts on the unit mesh.
struct PrimitiveCase {
    // A label for failure messages.
    const char *what;
    // Builds the primitive at a given size, with any dependent dimension derived from that size.
    std::function<SgRef<SgGeometricShape>(double size)> make;
    // The scale `GetResultScale` is expected to report for that size.
    std::function<Vec3(double size)> scale;
    // A primitive of the same class with a count field (or, for the torus, its second radius)
    // changed, which must key a different mesh.
    std::function<SgRef<SgGeometricShape>()> otherShape;
};

// Runs the setter on the concrete type, so each case can reach fields that `SgGeometricShape`
// lacks, then hands the node back as the base type for the table of cases.
template <class T>
SgRef<SgGeometricShape> Made(const std::function<void(T &)> &set)
{
    SgRef<T> shape = new T;
    set(*shape);
    return shape.get();
}

std::vector<PrimitiveCase> PrimitiveCases()
{
    // The order matters: `AConeOfANewSizeAddsNoMesh` picks the cone by its index, 2. In each case,
    // the dimensions that are not the size are tied to it, so every size has the same proportions
    // and can draw one unit mesh.
    return {
        {"sphere", [](double r) { return Made<SgSphere>([r](SgSphere &s) { s.m_radius.Set(r); }); },
         [](double r) { return Vec3(r, r, r); },
         [] { return Made<SgSphere>([](SgSphere &s) { s.m_segments.Set(11); }); }},
        {"cylinder",
         [](double r) {
             return Made<SgCylinder>([r](SgCylinder &c) {
                 c.m_radius.Set(r);
                 // Height is three times the radius. At 0.7 this gives radius 0.7 and height 2.1,
                 // which the case expects as scale (0.7, 0.7, 2.1).
                 c.m_height.Set(3 * r);
             });
         },
         [](double r) { return Vec3(r, r, 3 * r); },
         [] { return Made<SgCylinder>([](SgCylinder &c) { c.m_slices.Set(7); }); }},
        {"cone",
         [](double r) {
             return Made<SgCone>([r](SgCone &c) {
                 c.m_bottomRadius.Set(r);
                 // Height is 0.5 plus the radius. At 1.9 this gives height 2.4, expected as scale
                 // (1.9, 1.9, 2.4).
                 c.m_height.Set(0.5 + r);
             });
         },
         [](double r) { return Vec3(r, r, 0.5 + r); },
         [] { return Made<SgCone>([](SgCone &c) { c.m_capSegments.Set(3); }); }},
        {"box",
         [](double w) {
             return Made<SgBox>([w](SgBox &b) {
                 b.m_width.Set(w);
                 // Depth is twice the width. The case expects scale (w, w, 1.0), so at 0.7 it
                 // expects (0.7, 0.7, 1.0).
                 b.m_depth.Set(2 * w);
             });
         },
         [](double w) { return Vec3(w, w, 1.0); },
         [] { return Made<SgBox>([](SgBox &b) { b.m_widthSegs.Set(3); }); }},
        {"plane",
         [](double w) {
             return Made<SgPlane>([w](SgPlane &p) {
                 p.m_width.Set(w);
                 // Height is the width plus 1. At 0.7 the expected scale is (0.7, 1.7, 1.0).
                 p.m_height.Set(w + 1);
             });
         },
         [](double w) { return Vec3(w, w + 1, 1.0); },
         [] { return Made<SgPlane>([](SgPlane &p) { p.m_widthSegs.Set(2); }); }},
        {"torus",
         [](double r) {
             return Made<SgTorus>([r](SgTorus &t) {
                 t.m_radius1.Set(r);
                 // The tube radius stays a quarter of the main radius, so the proportions never
                 // change and the expected scale is uniform: (r, r, r).
                 t.m_radius2.Set(r / 4);
             });
         },
         [](double r) { return Vec3(r, r, r); },
         [] { return Made<SgTorus>([](SgTorus &t) { t.m_radius2.Set(0.5); }); }},
        {"geodesic sphere", [](double r) { return Made<SgGeoSphere>([r](SgGeoSphere &g) { g.m_radius.Set(r); }); },
         [](double r) { return Vec3(r, r, r); },
         [] { return Made<SgGeoSphere>([](SgGeoSphere &g) { g.m_segments.Set(2); }); }},
    };
}

} // namespace

TEST_F(SharedResultsTest, PrimitivesOfAnySizeShareTheUnitMeshOfTheirShape)
{
    for (const PrimitiveCase &c : PrimitiveCases()) {
        // Two shapes of equal size, one larger, and one with other counts. The first three must
        // all return the first result, and the last must not.
        SgRef<SgGeometricShape> first = c.make(0.7);
        SgRef<SgGeometricShape> second = c.make(0.7);
        SgRef<SgGeometricShape> larger = c.make(1.9);
        SgRef<SgGeometricShape> other = c.otherShape();
        SgFaceSet *a = BuildResult(first.get());
        ASSERT_NE(a, nullptr) << c.what;
        EXPECT_EQ(BuildResult(second.get()), a) << c.what << ": equal shapes built two meshes";
        EXPECT_EQ(BuildResult(larger.get()), a) << c.what << ": a shape of another size built a mesh of its own";
        // This guards against a key that ignores counts, which would hand one mesh to shapes of
        // different topology.
        EXPECT_NE(BuildResult(other.get()), a) << c.what << ": a shape of other counts drew the same mesh";
        EXPECT_EQ(first->GetResultScale(), c.scale(0.7)) << c.what;
        EXPECT_EQ(larger->GetResultScale(), c.scale(1.9)) << c.what;
    }
}

// Each shape's key is the text of its fields: a scene of thousands of
// primitives of sizes of their own keys them all through the few text
// streams a thread keeps, not one stream made per shape.
TEST_F(SharedResultsTest, PrimitivesOfDistinctSizesAreKeyedWithoutAStreamEach)
{
    // Each case first builds its size-1 shape, so the unit mesh already exists. The loop then only
    // looks up keys.
    for (const PrimitiveCase &c : PrimitiveCases()) {
        SgRef<SgGeometricShape> first = c.make(1.0);
        SgFaceSet *mesh = BuildResult(first.get());
        ASSERT_NE(mesh, nullptr) << c.what;
        const std::size_t before = SgScratchStream::Made();
        // The sizes run from 0.5137 to 3.24 in steps of 0.0137, so each of the 200 keys differs
        // from the others. At most one scratch stream may be made across all of them.
        for (int i = 1; i <= 200; ++i) {
            SgRef<SgGeometricShape> shape = c.make(0.5 + 0.0137 * i);
            ASSERT_EQ(BuildResult(shape.get()), mesh) << c.what << " of size " << 0.5 + 0.0137 * i;
        }
        EXPECT_LE(SgScratchStream::Made() - before, 1u) << c.what << ": text streams made for 200 keys";
    }
}

// A crowd of primitives is keyed once per object, in its first frame:
// their numbers join the keys as bytes, none is formatted as text.
TEST_F(SharedResultsTest, PrimitivesOfDistinctSizesAreKeyedWithoutFormattingTheirFields)
{
    // Same setup as the stream test, but this one counts fields formatted as text, which must not
    // grow at all.
    for (const PrimitiveCase &c : PrimitiveCases()) {
        SgRef<SgGeometricShape> first = c.make(1.0);
        SgFaceSet *mesh = BuildResult(first.get());
        ASSERT_NE(mesh, nullptr) << c.what;
        const std::size_t before = SgGeometricShape::FieldsKeyedAsText();
        // Sizes from 0.5291 to 1.955: fifty distinct sizes, each of which must still find the
        // size-1 mesh.
        for (int i = 1; i <= 50; ++i) {
            SgRef<SgGeometricShape> shape = c.make(0.5 + 0.0291 * i);
            ASSERT_EQ(BuildResult(shape.get()), mesh) << c.what << " of size " << 0.5 + 0.0291 * i;
        }
        EXPECT_EQ(SgGeometricShape::FieldsKeyedAsText() - before, 0u)
            << c.what << ": field values formatted as text for 50 keys";
    }
}

TEST_F(SharedResultsTest, AConeOfANewSizeAddsNoMesh)
{
    // Index 2 of `PrimitiveCases` is the cone.
    SgRef<SgGeometricShape> first = PrimitiveCases()[2].make(1.0);
    SgFaceSet *mesh = BuildResult(first.get());
    ASSERT_NE(mesh, nullptr);
    const size_t before = SgSharedShapes::GetCount();
    // Sizes spanning five orders of magnitude (0.01 to 1200) must all map to the one existing
    // entry, so the table size stays at its earlier count.
    for (double size : {0.01, 0.37, 4.5, 1200.0}) {
        SgRef<SgGeometricShape> cone = PrimitiveCases()[2].make(size);
        EXPECT_EQ(BuildResult(cone.get()), mesh) << "a cone of size " << size;
        EXPECT_EQ(SgSharedShapes::GetCount(), before) << "a cone of size " << size << " added a mesh";
    }
}

TEST_F(SharedResultsTest, TheMeshAtItsSizeIsTheShapeBuiltAtThatSize)
{
    // Sizes that make every axis differ, caps whose texture coordinates are
    // places in the profile's plane, and parts left out.
    struct Case {
        const char *what;
        std::function<SgRef<SgGeometricShape>()> make;
    };
    const Case cases[] = {
        {"sphere", [] { return Made<SgSphere>([](SgSphere &s) { s.m_radius.Set(2.5); }); }},
        {"cut sphere", [] {
             return Made<SgSphere>([](SgSphere &s) {
                 s.m_radius.Set(0.3);
                 s.m_heightRatio.Set(0.6);
             });
         }},
        {"cylinder", [] {
             return Made<SgCylinder>([](SgCylinder &c) {
                 c.m_radius.Set(0.4);
                 c.m_height.Set(3.0);
                 c.m_capSegments.Set(2);
             });
         }},
        {"cylinder standing on its base without a top", [] {
             return Made<SgCylinder>([](SgCylinder &c) {
                 c.m_radius.Set(7.0);
                 c.m_height.Set(0.25);
                 c.m_zeroBase.Set(1);
                 c.m_cap1.Set(0);
             });
         }},
        {"cone", [] {
             return Made<SgCone>([](SgCone &c) {
                 c.m_bottomRadius.Set(1.5);
                 c.m_height.Set(0.2);
             });
         }},
        {"box", [] {
             return Made<SgBox>([](SgBox &b) {
                 b.m_width.Set(2.0);
                 b.m_depth.Set(0.5);
                 b.m_height.Set(4.0);
                 b.m_widthSegs.Set(2);
                 b.m_depthSegs.Set(3);
             });
         }},
        {"plane", [] {
             return Made<SgPlane>([](SgPlane &p) {
                 p.m_width.Set(3.0);
                 p.m_height.Set(0.5);
             });
         }},
        {"torus", [] {
             return Made<SgTorus>([](SgTorus &t) {
                 t.m_radius1.Set(2.0);
                 t.m_radius2.Set(0.3);
             });
         }},
        {"geodesic sphere", [] { return Made<SgGeoSphere>([](SgGeoSphere &g) { g.m_radius.Set(0.01); }); }},
    };
    for (const Case &c : cases) {
        SgRef<SgGeometricShape> shape = c.make();
        ASSERT_NE(BuildResult(shape.get()), nullptr) << c.what;
        // A shape left at scale 1 would not be drawn through a unit mesh, and the comparison below
        // would then test nothing about scaling.
        ASSERT_NE(shape->GetResultScale(), Vec3(1.0, 1.0, 1.0)) << c.what << ": no unit mesh stands for it";
        // `GetSizedResult` gives the shared unit mesh carried to this shape's size. It is compared
        // with a mesh built directly at that size.
        SgRef<SgShape> sized = shape->GetSizedResult();
        auto *got = dynamic_cast<SgFaceSet *>(sized.get());
        ASSERT_NE(got, nullptr) << c.what;
        SgRef<SgFaceSet> built = new SgFaceSet;
        {
            // The direct build runs inside a `BuildScope`, so it appends faces the same quiet way
            // the shared build does.
            SgFaceSet::BuildScope quiet(*built);
            // The geodesic sphere builds through `BuildMesh`. Every other case here is cast to
            // `SgExtrude` and built with `DoExtrude`, so any case added to this table must be one
            // of the two.
            if (auto *geodesic = dynamic_cast<SgGeoSphere *>(shape.get()))
                geodesic->BuildMesh(built.get());
            else
                static_cast<SgExtrude *>(shape.get())->DoExtrude(built.get(), nullptr);
        }
        // Topology must match exactly: vertex count, indexes, face sizes, surface ids and
        // duplication. Only positions and texture coordinates get a tolerance.
        ASSERT_EQ(got->GetVertexCount(), built->GetVertexCount()) << c.what;
        EXPECT_EQ(got->m_indexes.GetValues(), built->m_indexes.GetValues()) << c.what;
        EXPECT_EQ(got->m_sizes.GetValues(), built->m_sizes.GetValues()) << c.what;
        EXPECT_EQ(got->m_surfID.GetValues(), built->m_surfID.GetValues()) << c.what;
        EXPECT_EQ(got->m_vertexDuplication.GetValues(), built->m_vertexDuplication.GetValues()) << c.what;
        // The tolerance is relative to the mesh's size. For radius 2.5 it allows 2.5e-12, and for
        // the 0.01 geodesic sphere it allows 1e-14.
        const double size = FarthestVertex(*built);
        double worst = 0.0;
        for (int v = 0; v < built->GetVertexCount(); ++v)
            worst = std::max(worst, (got->m_vertices.GetValue(v) - built->m_vertices.GetValue(v)).Length());
        EXPECT_LE(worst, 1e-12 * size) << c.what << ": the points moved by more than rounding";
        const std::vector<Vec2f> &uv = got->m_texCoord.GetValues();
        const std::vector<Vec2f> &want = built->m_texCoord.GetValues();
        ASSERT_EQ(uv.size(), want.size()) << c.what;
        for (size_t i = 0; i < uv.size(); ++i) {
            // The slack is 1e-6 at least, and grows with the larger coordinate. Cap coordinates
            // taken from the profile plane can exceed 1, for example with the radius-7 cylinder.
            const float slack = 1e-6f * std::max({1.0f, std::fabs(want[i].x), std::fabs(want[i].y)});
            ASSERT_NEAR(uv[i].x, want[i].x, slack) << c.what << ": texture coordinate " << i;
            ASSERT_NEAR(uv[i].y, want[i].y, slack) << c.what << ": texture coordinate " << i;
        }
    }
}

TEST_F(SharedResultsTest, SizesAUnitMeshCannotCarryKeepAMeshOfTheirOwn)
{
    struct Case {
        const char *what;
        double radius;
        double farthest; // of the mesh the sphere keeps
    };
    // Large enough that a unit mesh scaled up would lose precision in single-precision normals, so
    // the sphere must keep a mesh built at its own size.
    const double huge = 1e7;
    const Case cases[] = {
        {"radius 0", 0.0, 0.0},
        {"a radius too small for single precision's normals", 1e-7, 1e-7},
        {"a radius too large for them", huge, huge},
    };
    // For each size, the scale stays (1, 1, 1) and the kept mesh is already at that size. Radius 0
    // gives a mesh whose farthest vertex is 0.
    for (const Case &c : cases) {
        SgRef<SgSphere> sphere = MakeSphere(c.radius);
        SgFaceSet *mesh = BuildResult(sphere.get());
        ASSERT_NE(mesh, nullptr) << c.what;
        EXPECT_EQ(sphere->GetResultScale(), Vec3(1.0, 1.0, 1.0)) << c.what;
        // The tolerance is 1e-9, or relative to the size once it exceeds 1: for radius 1e7 it is
        // 0.01.
        EXPECT_NEAR(FarthestVertex(*mesh), c.farthest, 1e-9 * std::max(1.0, c.farthest)) << c.what;
    }
    // A circle of negative radius starts on the other side: the cylinder
    // keeps the mesh it always had.
    SgRef<SgCylinder> inverted = new SgCylinder;
    // With scale (1, 1, 1) the negative radius is not folded into a positive scale; the cylinder's
    // own mesh is kept.
    inverted->m_radius.Set(-0.5);
    ASSERT_NE(BuildResult(inverted.get()), nullptr);
    EXPECT_EQ(inverted->GetResultScale(), Vec3(1.0, 1.0, 1.0));
}

TEST_F(SharedResultsTest, TexturedPrimitivesKeepTheirMeshAtTheirSize)
{
    SgRef<SgCylinder> cylinder = new SgCylinder;
    cylinder->m_radius.Set(0.45);
    // Enables texturing on the action's state before the build, through the callback `BuildResult`
    // accepts.
    const auto textured = [](SgAction *action) { TextureEnableElement::Set(action->GetState(), nullptr, 1); };
    SgFaceSet *own = BuildResult(cylinder.get(), textured);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(cylinder->GetResultScale(), Vec3(1.0, 1.0, 1.0)) << "a texture read a unit mesh's coordinates";
    // A rim vertex at radius 0.45 and half-height 0.5 lies hypot(0.45, 0.5) ≈ 0.673 from the
    // origin, which shows that this mesh is at the cylinder's size, not the unit size.
    EXPECT_NEAR(FarthestVertex(*own), std::hypot(0.45, 0.5), 1e-9);
    // Untextured again, it shares the unit mesh.
    BuildResult(cylinder.get());
    // Rebuilt without texturing, the same node switches back to the unit mesh with scale (0.45,
    // 0.45, 1.0).
    EXPECT_EQ(cylinder->GetResultScale(), Vec3(0.45, 0.45, 1.0));
    // A unit mesh built where no texture applied is built again at size
    // once one does.
    SgRef<SgCylinder> later = new SgCylinder;
    later->m_radius.Set(0.45);
    ASSERT_NE(BuildResult(later.get()), nullptr);
    // This cylinder starts on the unit mesh, so the textured build that follows must notice this
    // and rebuild at size.
    EXPECT_NE(later->GetResultScale(), Vec3(1.0, 1.0, 1.0));
    BuildResult(later.get(), textured);
    EXPECT_EQ(later->GetResultScale(), Vec3(1.0, 1.0, 1.0));
}

TEST_F(SharedResultsTest, ChangingOneSphereGivesItItsOwnMesh)
{
    struct Case {
        const char *what;
        void (*change)(SgSphere &);
        bool ownMesh;
        double farthest; // of the changed sphere at its size
    };
    const Case cases[] = {
        {"radius", [](SgSphere &s) { s.m_radius.Set(0.5); }, false, 0.5},
        {"segments", [](SgSphere &s) { s.m_segments.Set(12); }, true, 0.3},
        {"heightRatio", [](SgSphere &s) { s.m_heightRatio.Set(0.5); }, true, 0.3},
    };
    for (const Case &c : cases) {
        SgRef<SgSphere> kept = MakeSphere(0.3);
        SgRef<SgSphere> changed = MakeSphere(0.3);
        SgFaceSet *before = BuildResult(kept.get());
        ASSERT_EQ(BuildResult(changed.get()), before) << c.what;
        // The face count is recorded so that the rebuild of the changed sphere can be shown to
        // have left the shared mesh unaltered.
        const int faces = before->GetFaceCount();
        c.change(*changed);
        SgFaceSet *now = BuildResult(changed.get());
        ASSERT_NE(now, nullptr) << c.what;
        // Only the radius is carried by the scale. Segments and height ratio change the mesh
        // itself, so those spheres must leave the shared entry.
        if (c.ownMesh)
            EXPECT_NE(now, before) << c.what << ": the changed sphere still draws the shared mesh";
        else
            EXPECT_EQ(now, before) << c.what << ": a new size of the same shape built a mesh";
        // Every case, shared or not, must measure at the changed sphere's own size when its mesh
        // is built.
        EXPECT_NEAR(FarthestVertex(*BuildMesh(changed.get())), c.farthest, 1e-9) << c.what;
        // The other sphere keeps the mesh it had, untouched.
        EXPECT_EQ(kept->GetResultCache(), before) << c.what;
        EXPECT_EQ(before->GetFaceCount(), faces) << c.what;
        EXPECT_NEAR(FarthestVertex(*BuildMesh(kept.get())), 0.3, 1e-9) << c.what;
    }
}

TEST_F(SharedResultsTest, CreaseAngleInForceIsPartOfTheKey)
{
    SgRef<SgSphere> plain = MakeSphere(0.3);
    SgRef<SgSphere> creased = MakeSphere(0.3);
    SgFaceSet *a = BuildResult(plain.get());
    // The crease angle in force on the state goes into the key, so two otherwise equal spheres
    // built under different angles get different meshes.
    SgFaceSet *b = BuildResult(creased.get(), [](SgAction *action) {
        CreaseAngleElement::Set(action->GetState(), nullptr, 5.0f);
    });
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b) << "a mesh built under another crease angle was shared";
}

TEST_F(SharedResultsTest, SharedMeshGoesWithItsLastUser)
{
    // A count no other test uses: nothing else holds this mesh.
    const size_t before = SgSharedShapes::GetCount();
    SgRef<SgSphere> first = MakeSphere(0.123);
    SgRef<SgSphere> second = MakeSphere(0.456);
    // Nine segments, with radii no other test uses, give this test a key of its own, so the table
    // counts below are not disturbed by other tests.
    first->m_segments.Set(9);
    second->m_segments.Set(9);
    // The test holds its own reference, so the mesh outlives both spheres and the moment its table
    // entry goes can be watched.
    SgRef<SgFaceSet> mesh = BuildResult(first.get());
    ASSERT_EQ(BuildResult(second.get()), mesh.get());
    EXPECT_EQ(SgSharedShapes::GetCount(), before + 1);
    first.reset();
    EXPECT_TRUE(mesh->IsShared()) << "the mesh left the table while a sphere still uses it";
    second.reset();
    // Both spheres are gone and the count is 1, so the table entry holds no count of its own.
    EXPECT_EQ(mesh->GetRefCount(), 1) << "only the test holds the mesh now";
    mesh.reset();
    // Dropping that last reference removes the entry, bringing the table back to its earlier size.
    EXPECT_EQ(SgSharedShapes::GetCount(), before);
    // A new sphere of that shape builds afresh and shares again.
    SgRef<SgSphere> third = MakeSphere(0.123);
    third->m_segments.Set(9);
    EXPECT_NE(BuildResult(third.get()), nullptr);
    EXPECT_EQ(SgSharedShapes::GetCount(), before + 1);
}

TEST_F(SharedResultsTest, EditedSharedMeshLeavesTheTable)
{
    SgRef<SgSphere> first = MakeSphere(0.777);
    SgRef<SgFaceSet> mesh = BuildResult(first.get());
    ASSERT_TRUE(mesh->IsShared());
    // An edit through `InsertFace3` takes the mesh out of the table. The mesh object itself still
    // exists, held by `mesh`.
    mesh->InsertFace3(0, 1, 2, 0);
    EXPECT_FALSE(mesh->IsShared());
    SgRef<SgSphere> second = MakeSphere(0.777);
    EXPECT_NE(BuildResult(second.get()), mesh.get()) << "a new sphere found the edited mesh under its key";
}

TEST_F(SharedResultsTest, AnEditedFaceSetGetsItsOwn)
{
    // Two spheres of different radii draw one unit mesh; the mesh edited in
    // place is the edited one's own from then on, and spheres of any size
    // built later get a unit mesh of their own, not the edited one.
    SgRef<SgSphere> small = MakeSphere(0.2);
    SgRef<SgSphere> large = MakeSphere(3.0);
    // Thirteen segments give this test its own key. Radii 0.2 and 3.0 still share one unit mesh.
    small->m_segments.Set(13);
    large->m_segments.Set(13);
    SgRef<SgFaceSet> mesh = BuildResult(small.get());
    ASSERT_EQ(BuildResult(large.get()), mesh.get());
    const size_t before = SgSharedShapes::GetCount();
    // Moving one vertex is enough to unshare the mesh: the table shrinks by exactly one.
    mesh->m_vertices.SetValue(0, Vec3(0.0, 0.0, 5.0));
    EXPECT_FALSE(mesh->IsShared());
    EXPECT_EQ(SgSharedShapes::GetCount(), before - 1);
    SgRef<SgSphere> later = MakeSphere(1.5);
    later->m_segments.Set(13);
    SgFaceSet *fresh = BuildResult(later.get());
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, mesh.get()) << "a later sphere drew the edited mesh";
    // The later sphere of radius 1.5 gets a fresh unit mesh (radius 1), not the edited one with
    // its vertex at z = 5. This restores the table count.
    EXPECT_NEAR(FarthestVertex(*fresh), 1.0, 1e-12);
    EXPECT_EQ(SgSharedShapes::GetCount(), before);
}

TEST_F(SharedResultsTest, FacesAppendedInABuildSendOneNotice)
{
    SgRef<CountingFaceSet> mesh = new CountingFaceSet;
    const Vec3 corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // These vertex additions send their own notices before the baseline is taken, so they do not
    // count against the build.
    for (const Vec3 &p : corners)
        mesh->m_vertices.AddVal1(p);
    const int baseline = mesh->m_changes;
    {
        // While this scope is alive, appended faces send no notice. Leaving the scope sends
        // exactly one.
        SgFaceSet::BuildScope build(*mesh);
        for (int i = 0; i < 100; ++i) {
            mesh->InsertFace3(0, 1, 2, 1);
            mesh->InsertFace1(0, 1, 2, 3, 1, 0, false);
        }
        EXPECT_EQ(mesh->m_changes, baseline) << "faces appended in a build sent notices";
    }
    EXPECT_EQ(mesh->m_changes, baseline + 1) << "the build's end sends one notice";
    // 100 iterations with two inserts each give 200 faces.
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
        // `DoExtrude` is called directly into the counting mesh, so any notice per face from the
        // sphere's own build would show in `m_changes`.
        sphere->DoExtrude(mesh.get(), nullptr);
        EXPECT_EQ(mesh->m_changes, 0) << "the sphere's build notified per face";
    }
    // More than 20 faces show that the build appended many faces while the count stayed at 0.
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
        // Five segments give this test a mesh of its own, so editing it affects no other test.
        sphere->m_segments.Set(5); // a mesh of this test's own
        SgRef<SgFaceSet> mesh = BuildResult(sphere.get());
        ASSERT_NE(mesh.get(), nullptr);
        // Draw data is attached to the mesh, then each kind of change must clear it, so a stale
        // drawing of the former geometry is never kept.
        mesh->SetDrawData(std::make_unique<SgFaceSet::DrawData>(*mesh));
        ASSERT_NE(mesh->GetDrawData(), nullptr) << c.what;
        c.change(*mesh);
        EXPECT_EQ(mesh->GetDrawData(), nullptr) << c.what << ": the drawing of the former mesh stayed";
    }
}
