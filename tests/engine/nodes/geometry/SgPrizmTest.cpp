// Prisms and their primitives: the spine they stand on, their caps, and
// boxes computed from the fields that agree with the meshes they build.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/nodes/geometry/SgBox.h"
#include "engine/nodes/geometry/SgCircle.h"
#include "engine/nodes/geometry/SgCone.h"
#include "engine/nodes/geometry/SgCylinder.h"
#include "engine/nodes/geometry/SgPolyLine.h"
#include "engine/nodes/geometry/SgPrizm.h"
#include "tests/engine/nodes/geometry/ExtrusionTestSupport.h"

namespace {

// Fixture whose SetUp runs InitExtrusionTests before every test, so each test in this group starts
// from the same extrusion support setup.
class PrizmTest : public ::testing::Test {
protected:
    void SetUp() override { InitExtrusionTests(); }
};

// Counts the mesh faces whose surface id is 0 and whose first loop has exactly the given number of
// corners. These tests treat surface 0 as a flat cap, so side faces are never counted. With 4 this
// counts quad cap cells; with 36 it counts the single cap polygons of a 36-slice cylinder.
int CountCaps(SgFaceSet &mesh, int corners)
{
    int count = 0;
    for (const MeshFace &face : ReadFaces(mesh))
        count += face.surface == 0 && int(face.loops[0].size()) == corners;
    return count;
}

// Builds the prism's mesh and checks, axis by axis, that the box the prism reports from its fields
// matches the built mesh's box to within 1e-5. The ASSERTs return from this helper only, so a
// failed build skips the comparison but the calling test carries on.
void ExpectBoxesAgree(SgPrizm &prizm, const std::string &what)
{
    SgFaceSet *mesh = BuildMesh(&prizm);
    ASSERT_NE(mesh, nullptr) << what;
    ASSERT_GT(mesh->GetVertexCount(), 0) << what;
    const Range<Vec3f> built = mesh->BoundingBox();
    const Range<Vec3f> told = prizm.BoundingBox();
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(told.GetMin()[i], built.GetMin()[i], 1e-5) << what << ", axis " << i;
        EXPECT_NEAR(told.GetMax()[i], built.GetMax()[i], 1e-5) << what << ", axis " << i;
    }
}

} // namespace

// A box with w by d segments should get a profile of 2 * (w + d) points and w * d cells in each of
// its two quad caps. Counts at or below zero act as 1.
TEST_F(PrizmTest, BoxProfileAndGridCapsFollowTheSegmentCounts)
{
    struct Case {
        int widthSegs;
        int depthSegs;
        int profilePoints;
        int cellsPerCap;
    };
    // Traced: 3 x 2 gives 2 * (3 + 2) = 10 profile points and 3 * 2 = 6 cells per cap. The case 0
    // x -2 builds like 1 x 1: 4 points and one cell.
    const Case cases[] = {{1, 1, 4, 1}, {3, 2, 10, 6}, {0, -2, 4, 1}};
    for (const Case &c : cases) {
        SgRef<SgBox> box = new SgBox;
        box->m_widthSegs.Set(c.widthSegs);
        box->m_depthSegs.Set(c.depthSegs);
        SgFaceSet *mesh = BuildMesh(box.get());
        ASSERT_NE(mesh, nullptr);
        // The profile is read after BuildMesh, from the extrusion's profile slot, and for a box it
        // must be a polyline.
        auto *profile = dynamic_cast<SgPolyLine *>(box->GetSlotNode(SgExtrude::kProfileSlot));
        ASSERT_NE(profile, nullptr);
        EXPECT_EQ(profile->m_coordinates.GetCount(), c.profilePoints)
            << c.widthSegs << " x " << c.depthSegs << " segments";
        EXPECT_EQ(CountCaps(*mesh, 4), 2 * c.cellsPerCap) << c.widthSegs << " x " << c.depthSegs << " segments";
        // One side face per profile point plus both caps; for 3 x 2 that is 10 + 2 * 6 = 22 faces.
        EXPECT_EQ(mesh->GetFaceCount(), c.profilePoints + 2 * c.cellsPerCap);
        // The origin is the box's centre at the default settings, so every face must point away
        // from it.
        EXPECT_TRUE(InwardFaces(*mesh, [](const Vec3 &) { return Vec3(0, 0, 0); }).empty())
            << "a box has its faces outwards";
    }
}

TEST_F(PrizmTest, ZeroBaseAndHeightMoveBothTheMeshAndTheBox)
{
    struct Case {
        const char *name;
        double height;
        int zeroBase;
        double low;
        double high;
    };
    // Centred, height 2 spans -1 to 1. With zeroBase the prism stands on z = 0 and reaches 2. A
    // height of -2 is expected to give the same 0 to 2. A height of 0 leaves a box of plus or
    // minus 0.00005 rather than a flat one.
    const Case cases[] = {
        {"centred", 2.0, 0, -1.0, 1.0},
        {"standing", 2.0, 1, 0.0, 2.0},
        {"negative height", -2.0, 1, 0.0, 2.0},
        {"no height", 0.0, 0, -0.00005, 0.00005},
    };
    for (const Case &c : cases) {
        SgRef<SgBox> box = new SgBox;
        SgRef<SgCylinder> cylinder = new SgCylinder;
        SgRef<SgCone> cone = new SgCone;
        // All three prism kinds get the same field values; the casts let one braced list hold
        // pointers of a single type.
        for (SgPrizm *prizm : {static_cast<SgPrizm *>(box.get()), static_cast<SgPrizm *>(cylinder.get()),
                               static_cast<SgPrizm *>(cone.get())}) {
            prizm->m_height.Set(c.height);
            prizm->m_zeroBase.Set(static_cast<unsigned short>(c.zeroBase));
            // Failure messages name both the class and the case.
            const std::string what = std::string(prizm->GetClassName()) + " " + c.name;
            ExpectBoxesAgree(*prizm, what);
            EXPECT_NEAR(prizm->BoundingBox().GetMin().z, c.low, 1e-6) << what;
            EXPECT_NEAR(prizm->BoundingBox().GetMax().z, c.high, 1e-6) << what;
        }
    }
}

TEST_F(PrizmTest, CylinderCapsAreRingsOrOnePolygon)
{
    struct Case {
        int capSegments;
        int triangles;
        int quads;
        int polygons;
    };
    // 36 slices: a fan of 36 triangles and 36 quads per further ring.
    const Case cases[] = {{0, 0, 0, 2}, {1, 72, 0, 0}, {3, 72, 144, 0}, {-1, 0, 0, 2}};
    // With 36 slices, capSegments 1 gives 36 triangles per cap, so 72 in all. Each further ring
    // adds 36 quads per cap, so 3 gives 2 * 2 * 36 = 144 quads. Both 0 and -1 close each cap with
    // one 36-corner polygon.
    for (const Case &c : cases) {
        SgRef<SgCylinder> cylinder = new SgCylinder;
        cylinder->m_capSegments.Set(c.capSegments);
        SgFaceSet *mesh = BuildMesh(cylinder.get());
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(CountCaps(*mesh, 3), c.triangles) << "capSegments " << c.capSegments;
        EXPECT_EQ(CountCaps(*mesh, 4), c.quads) << "capSegments " << c.capSegments;
        EXPECT_EQ(CountCaps(*mesh, 36), c.polygons) << "capSegments " << c.capSegments;
        // Whatever the cap layout, texture coordinates and vertex-duplication entries stay one per
        // vertex.
        EXPECT_EQ(mesh->m_texCoord.GetCount(), mesh->GetVertexCount()) << "capSegments " << c.capSegments;
        EXPECT_EQ(mesh->m_vertexDuplication.GetCount(), mesh->GetVertexCount());
        EXPECT_TRUE(InwardFaces(*mesh, [](const Vec3 &) { return Vec3(0, 0, 0); }).empty())
            << "capSegments " << c.capSegments;
    }
}

TEST_F(PrizmTest, CylinderRadiusReachesItsCircle)
{
    SgRef<SgCylinder> cylinder = new SgCylinder;
    // A first build at the default settings, so the changes below must cause a rebuild rather than
    // a first build.
    BuildMesh(cylinder.get());
    cylinder->m_radius.Set(2.0);
    cylinder->m_slices.Set(17); // a mesh no other test builds
    SgFaceSet *mesh = BuildMesh(cylinder.get());
    ASSERT_NE(mesh, nullptr);
    // The rebuilt mesh reaches x = 2, even though its profile circle stays at radius 1.
    EXPECT_FLOAT_EQ(mesh->BoundingBox().GetMax().x, 2.0f);
    auto *circle = dynamic_cast<SgCircle *>(cylinder->GetSlotNode(SgExtrude::kProfileSlot));
    ASSERT_NE(circle, nullptr);
    // The mesh built is the unit cylinder, which stands for every size.
    EXPECT_EQ(circle->m_radius.Get(), 1.0) << "the circle keeps the radius it was built with";
    // The slice count is carried into the circle's segment count.
    EXPECT_EQ(circle->m_segments.Get(), 17);
    // Two builds still leave one child in the separator, so a rebuild replaces the profile rather
    // than adding another.
    EXPECT_EQ(cylinder->GetSeparator()->GetChildsCount(), 1) << "a build left curves behind";
}

TEST_F(PrizmTest, ConeNarrowsToItsTopAndFacesOutwards)
{
    SgRef<SgCone> cone = new SgCone;
    // Scans the vertices: those above z = 0.49 form the top and those below -0.49 the base, and
    // each takes its widest radius in the xy plane.
    SgFaceSet *mesh = BuildMesh(cone.get());
    ASSERT_NE(mesh, nullptr);
    double topRadius = 0.0;
    double bottomRadius = 0.0;
    for (int v = 0; v < mesh->GetVertexCount(); ++v) {
        const Vec3 p = mesh->m_vertices.GetValue(v);
        const double r = std::hypot(p.x, p.y);
        if (p.z > 0.49)
            topRadius = std::max(topRadius, r);
        else if (p.z < -0.49)
            bottomRadius = std::max(bottomRadius, r);
    }
    EXPECT_NEAR(bottomRadius, 0.5, 1e-9);
    EXPECT_LT(topRadius, 0.001) << "the top is not shrunk";
    // The point (0, 0, -0.25) lies inside the cone, below its middle, so every face must point
    // away from it.
    EXPECT_TRUE(InwardFaces(*mesh, [](const Vec3 &) { return Vec3(0, 0, -0.25); }).empty());
}

TEST_F(PrizmTest, CountsAtOrBelowZeroAreClamped)
{
    SgRef<SgCylinder> cylinder = new SgCylinder;
    // A slice count of 0 and a segment count of -4 must both be clamped. Every resulting vertex is
    // checked to be finite, so no count reaches a division as zero.
    cylinder->m_slices.Set(0);
    cylinder->m_segments.Set(-4);
    SgFaceSet *mesh = BuildMesh(cylinder.get());
    ASSERT_NE(mesh, nullptr);
    EXPECT_GT(mesh->GetFaceCount(), 0) << "clamped counts still build a shape";
    for (int v = 0; v < mesh->GetVertexCount(); ++v) {
        const Vec3 p = mesh->m_vertices.GetValue(v);
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << "vertex " << v;
    }
}
