// A mesh drawn from the batch it recorded keeps no normals of its own: the
// batch holds what drawing needs, and whoever asks the face set for normals
// gets them made again. A unit mesh drawn under its shape's scale leaves
// nothing behind that the next shape's result would take for its own.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/SgBooleanCache.h"
#include "engine/nodes/geometry/SgFaceSet.h"
#include "engine/nodes/geometry/SgSphere.h"
#include "tests/engine/render/RenderFrameFixture.h"

using rendertest::Pixel;
using rendertest::RenderFrameFixture;

namespace {

class RecordedMeshTest : public RenderFrameFixture {
protected:
    std::vector<Pixel> Picture()
    {
        std::vector<Pixel> picture;
        for (int y = 0; y < kSize; y += 2)
            for (int x = 0; x < kSize; x += 2)
                picture.push_back(At(x, y));
        return picture;
    }
};

} // namespace

TEST_F(RecordedMeshTest, AMeshDrawnFromItsBatchLetsGoOfItsNormalsUntilAsked)
{
    const SphereGrid grid = AddSphereGrid(2, 1.2, 0.5, 10);
    ASSERT_TRUE(Render());
    auto *mesh = dynamic_cast<SgFaceSet *>(grid.spheres.front()->GetResultCache());
    ASSERT_NE(mesh, nullptr);
    ASSERT_NE(mesh->GetDrawData(), nullptr) << "the mesh recorded its batch";
    EXPECT_FALSE(mesh->HasFaceNormals()) << "the face normals stayed";
    EXPECT_FALSE(mesh->HasVertexNormals()) << "the vertex normal sums stayed";
    const std::vector<Pixel> drawn = Picture();
    ASSERT_TRUE(Render());
    EXPECT_TRUE(Picture() == drawn) << "the batch draws what the faces drew";

    // Asked, the face set makes them again, as they were.
    EXPECT_NEAR(mesh->GetFaceNormal(0).Length(), 1.0, 1e-9);
    EXPECT_TRUE(mesh->HasVertexNormals());
    const int corner = mesh->m_indexes.GetValue(0);
    EXPECT_GT(mesh->GetVertexNormal(corner, mesh->m_surfID.GetValue(0)).Length(), 0.0f);
    ASSERT_TRUE(Render());
    EXPECT_TRUE(Picture() == drawn);
}

// Spheres of several radii side by side draw one unit mesh each under its
// scale; what that drawing reads of the state is read at the shape's own
// level, so each sphere's result records what its own build read and no
// more: the first as much as the last (a result that recorded what its
// neighbour's drawing read held a copy of every element read, kilobytes an
// object).
TEST_F(RecordedMeshTest, SpheresDrawnUnderTheirScalesRecordNoReadsOfTheirNeighbours)
{
    std::vector<SgSphere *> spheres;
    for (double radius : {0.2, 0.35, 0.5, 0.65}) {
        auto *sphere = new SgSphere;
        sphere->m_radius.Set(radius);
        sphere->m_segments.Set(9);
        m_scene->AddChild(sphere);
        spheres.push_back(sphere);
    }
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_TRUE(Render());
        const SgBooleanCache *first = spheres.front()->GetResultCacheObject();
        ASSERT_NE(first, nullptr);
        for (SgSphere *sphere : spheres) {
            ASSERT_NE(sphere->GetResultScale(), Vec3(1.0, 1.0, 1.0));
            ASSERT_NE(sphere->GetResultCacheObject(), nullptr);
            EXPECT_EQ(sphere->GetResultCacheObject()->GetRecordedCount(), first->GetRecordedCount())
                << "frame " << frame << ": the sphere of radius " << sphere->m_radius.Get();
        }
    }
}
