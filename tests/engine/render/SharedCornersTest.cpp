// A mesh of triangles read from a file reaches GL with each point and
// normal once: the driver reads a vertex per point (two or more where faces
// meet at a crease), not one for every triangle that meets the point, and
// the normals it was made from are not kept beside it. The pixels are those
// of the face-by-face batch that draws every other mesh.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/nodes/geometry/SgIndexedFaceSet.h"
#include "engine/nodes/properties/SgCoordinate3.h"
#include "engine/nodes/properties/SgLight.h"
#include "engine/nodes/properties/SgLightModel.h"
#include "engine/nodes/properties/SgTextureCoordinate2.h"
#include "engine/nodes/geometry/SgNormalGenerator.h"
#include "engine/render/GLVertexArray.h"
#include "platform/SgHeap.h"
#include "tests/engine/memory/AllocationCount.h"
#include "tests/engine/render/DriverDrawLog.h"
#include "tests/engine/render/RenderFrameFixture.h"

using rendertest::DriverDrawLog;
using rendertest::Pixel;
using rendertest::RenderFrameFixture;

namespace sharedcorners {

// A height field of `columns` x `rows` cells over the square -1.4..1.4, two
// triangles a cell, heights from `height`.
struct Surface {
    const char *name;
    int columns;
    int rows;
    std::function<double(double, double)> height;
    // Vertices the driver may read at most, in points of the grid: a smooth
    // surface shares each point's corners; a ridge has two normals along it.
    double mostVerticesPerPoint;
};

void PrintTo(const Surface &s, std::ostream *out)
{
    *out << s.name;
}

struct Built {
    SgSeparator *separator;
    SgIndexedFaceSet *mesh;
    int points;
    int triangles;
};

Built Build(const Surface &s)
{
    auto *separator = new SgSeparator;
    auto *coordinates = new SgCoordinate3;
    std::vector<Vec3> points;
    for (int j = 0; j <= s.rows; ++j)
        for (int i = 0; i <= s.columns; ++i) {
            const double x = -1.4 + 2.8 * i / s.columns;
            const double y = -1.4 + 2.8 * j / s.rows;
            points.emplace_back(x, y, s.height(x, y));
        }
    coordinates->m_point.SetVals(static_cast<int>(points.size()), points.data());
    std::vector<int> index;
    for (int j = 0; j < s.rows; ++j)
        for (int i = 0; i < s.columns; ++i) {
            const int a = j * (s.columns + 1) + i;
            const int b = a + 1, c = a + s.columns + 2, d = a + s.columns + 1;
            index.insert(index.end(), {a, b, c, -1, a, c, d, -1});
        }
    auto *mesh = new SgIndexedFaceSet;
    mesh->m_coordIndex.SetVals(static_cast<int>(index.size()), index.data());
    separator->AddChild(coordinates);
    separator->AddChild(mesh);
    return {separator, mesh, static_cast<int>(points.size()), 2 * s.columns * s.rows};
}

class SharedCornersTest : public RenderFrameFixture, public ::testing::WithParamInterface<Surface> {
protected:
    // A white light from above and to the side, so that the normals show.
    void Light()
    {
        m_scene->AddChild(new SgLightModel);
        auto *light = new SgDirLight;
        light->m_direction = Vec3(0.4, -0.3, -1.0);
        m_scene->AddChild(light);
        auto *material = new SgMaterial;
        const Color grey(0.8f, 0.8f, 0.8f, 1.0f);
        material->m_diffuseColor.SetVals(1, &grey);
        m_scene->AddChild(material);
    }
    std::vector<unsigned char> Picture()
    {
        glFinish();
        std::vector<unsigned char> pixels(static_cast<size_t>(kSize) * kSize * 4);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
};

} // namespace sharedcorners

using sharedcorners::SharedCornersTest;
using sharedcorners::Surface;

TEST_P(SharedCornersTest, TheDriverReadsEachPointAndNormalOnceAndTheNormalsAreNotKept)
{
    Light();
    const sharedcorners::Built built = sharedcorners::Build(GetParam());
    m_scene->AddChild(built.separator);
    SgGLRenderAction action(&m_viewport);
    action.SetCacheDisabled(true);
    DriverDrawLog log;
    ASSERT_TRUE(log.Watching()) << "the offscreen library's draws cannot be watched";
    ASSERT_TRUE(Render(action));

    const int corners = 3 * built.triangles;
    EXPECT_EQ(log.Corners(), corners) << "every corner drawn once";
    EXPECT_EQ(log.Triangles(), built.triangles);
    EXPECT_LE(log.MostUnflushed(), GLVertexArray::FLUSH_CORNERS);
    // Each piece of the draw names the vertices its own triangles use: a
    // grid's piece reaches a row of points beyond the ones it shares.
    const int pieces = (corners + GLVertexArray::DRAW_PIECE - 1) / GLVertexArray::DRAW_PIECE;
    const double most = GetParam().mostVerticesPerPoint * built.points + pieces * 2 * (GetParam().columns + 1);
    EXPECT_LE(log.Vertices(), most) << "the driver read " << log.Vertices() << " vertices for " << built.points
                                    << " points and " << corners << " corners";
    SgNormalGenerator *normals = built.mesh->FindNormalGenerator();
    ASSERT_NE(normals, nullptr);
    EXPECT_EQ(normals->GetVertexNormalCount(), 0) << "the corners' normals are held once, in what GL draws";
    EXPECT_EQ(normals->GetFaceCount(), built.triangles) << "the face normals stay for picking";
}

// The corners' normals are made straight into the vertices GL reads: no
// normal is held per corner on the way (a mesh of triangles names four
// index entries a triangle, so such an array alone would take 16 bytes a
// corner), and the faces around each point are listed once. What the draw
// asks for is GL's arrays (a point and a normal a vertex, an index a
// corner) and a few words a corner and a point beside them.
TEST_P(SharedCornersTest, TheNormalsAreMadeIntoTheVerticesWithoutANormalPerCorner)
{
    Light();
    // The bytes a frame asks for beyond the first frame of the same scene
    // (which sets up what every frame shares).
    auto frameBytes = [this] {
        {
            SgGLRenderAction warm(&m_viewport);
            warm.SetCacheDisabled(true);
            EXPECT_TRUE(Render(warm));
        }
        SgGLRenderAction action(&m_viewport);
        action.SetCacheDisabled(true);
        const AllocationCount allocations;
        EXPECT_TRUE(Render(action));
        return allocations.BytesAsked();
    };
    // The frame's own: the same draw of two triangles.
    const sharedcorners::Built small = sharedcorners::Build({"Small", 1, 1, GetParam().height, 1.0});
    m_scene->AddChild(small.separator);
    const long long own = frameBytes();
    m_scene->DeleteChild(small.separator);

    const sharedcorners::Built built = sharedcorners::Build(GetParam());
    m_scene->AddChild(built.separator);
    const long long bytes = frameBytes() - own;
    const long long corners = 3LL * built.triangles;
    const double vertices = GetParam().mostVerticesPerPoint * built.points;
    // GL's arrays (a point and a normal a vertex, a 16-bit index a corner),
    // then 8 bytes a corner (the corners around each point, the indices as
    // made), 24 a vertex (its point's number, the room it was made in) and
    // 4 a point (where its corners start).
    const double most = 24.0 * vertices + 2.0 * corners + 8.0 * corners + 24.0 * vertices + 4.0 * built.points;
    EXPECT_LE(bytes, most) << "the draw of " << corners << " corners and " << built.points << " points asked for "
                           << bytes << " bytes";
}

// The same mesh with texture coordinates of its own (and no texture on,
// so that they change no pixel) is drawn face by face through the batch:
// both pictures are the same.
TEST_P(SharedCornersTest, ThePixelsAreThoseOfTheFaceByFaceBatch)
{
    Light();
    const sharedcorners::Built shared = sharedcorners::Build(GetParam());
    m_scene->AddChild(shared.separator);
    std::vector<unsigned char> sharedPicture;
    {
        SgGLRenderAction action(&m_viewport);
        action.SetCacheDisabled(true);
        DriverDrawLog log;
        ASSERT_TRUE(Render(action));
        sharedPicture = Picture();
        ASSERT_LT(log.Vertices(), log.Corners()) << "the first picture shares corners";
    }
    m_scene->DeleteChild(shared.separator);

    const sharedcorners::Built batched = sharedcorners::Build(GetParam());
    auto *coords = new SgTextureCoordinate2;
    const Vec2f uv(0.5f, 0.5f);
    coords->m_point.SetVals(1, &uv);
    batched.mesh->m_texCoord.Set(NodePtr(coords));
    m_scene->AddChild(batched.separator);
    SgGLRenderAction action(&m_viewport);
    action.SetCacheDisabled(true);
    DriverDrawLog log;
    ASSERT_TRUE(Render(action));
    const std::vector<unsigned char> batchPicture = Picture();
    ASSERT_EQ(log.Vertices(), log.Corners()) << "the second picture is drawn face by face";

    int background = 0;
    for (size_t at = 0; at < batchPicture.size(); at += 4) {
        const int x = static_cast<int>(at / 4) % kSize, y = static_cast<int>(at / 4) / kSize;
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(sharedPicture[at + c], batchPicture[at + c]) << "pixel " << x << "," << y << " channel " << c;
        background += batchPicture[at + 2] == 255 && batchPicture[at] == 0 ? 1 : 0;
    }
    EXPECT_LT(background, kSize * kSize * 3 / 4) << "the mesh fills a good part of the view";
}

INSTANTIATE_TEST_SUITE_P(
    Surfaces, SharedCornersTest,
    ::testing::Values(Surface{"Flat", 60, 40, [](double, double) { return 0.0; }, 1.0},
                      Surface{"Ridge", 41, 37, [](double x, double) { return 0.5 - std::fabs(x) * 0.5; }, 1.2},
                      Surface{"Waves", 73, 29, [](double x, double y) { return 0.1 * std::sin(4 * x) * std::cos(3 * y); },
                              1.0},
                      Surface{"Rough", 50, 50,
                              [](double x, double y) {
                                  return 0.05 * ((static_cast<int>((x + 2) * 1000) * 7919 +
                                                  static_cast<int>((y + 2) * 1000) * 104729) % 1000) / 1000.0;
                              },
                              6.0}),
    [](const ::testing::TestParamInfo<Surface> &info) { return std::string(info.param.name); });

// The working lists of a large mesh's draw that are written whole (a
// record per face, the corners around each point, the triangles' indices,
// the vertices as made and as GL takes them) are mapped in as they are
// made, not faulted in page by page (each fault costs tens of microseconds
// on a virtual machine); a small mesh's lists, below the block size, are
// left alone.
TEST_F(RenderFrameFixture, TheLargeListsOfAMeshDrawAreMappedInAtOnce)
{
    {
        std::vector<char> probe(2 * kSgHeapFilledBlockBytes);
        if (!MapInBlockToFill(probe.data(), probe.size()))
            GTEST_SKIP() << "pages cannot be mapped in on request here";
    }
    const auto rough = [](double x, double y) {
        return 0.05 * ((static_cast<int>((x + 2) * 1000) * 7919 + static_cast<int>((y + 2) * 1000) * 104729) % 1000) /
               1000.0;
    };
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Sides below, around and above the block size of each list.
    for (const int side : {20, 150, 260, 330}) {
        const sharedcorners::Built built = sharedcorners::Build({"Grid", side, side + 3, rough, 6.0});
        m_scene->AddChild(built.separator);
        SgGLRenderAction action(&m_viewport);
        action.SetCacheDisabled(true);
        const size_t before = MappedInBlockBytes();
        ASSERT_TRUE(Render(action)) << side;
        const size_t mapped = MappedInBlockBytes() - before;
        const size_t corners = 3 * static_cast<size_t>(built.triangles);
        // Blocks of at least the size, less the pages they share at their ends.
        size_t least = 0;
        for (const size_t bytes : {built.triangles * sizeof(SgNormalGenerator::FaceRecord), corners * sizeof(int),
                                   corners * sizeof(unsigned)})
            if (bytes >= kSgHeapFilledBlockBytes + 2 * page)
                least += bytes - 2 * page;
        EXPECT_GE(mapped, least) << "side " << side;
        // No more than those and the vertices, at most one a corner: their
        // points and normals for GL, and as made, a point's number and a
        // normal each, first in room for a vertex a point, then in room
        // grown to no more than a vertex a corner.
        const size_t vertexBytes = sizeof(int) + sizeof(Vec3f);
        const size_t most = built.triangles * sizeof(SgNormalGenerator::FaceRecord) + 2 * corners * sizeof(int) +
                            2 * corners * sizeof(Vec3f) + (static_cast<size_t>(built.points) + corners) * vertexBytes;
        EXPECT_LE(mapped, most) << "side " << side;
        if (side == 20) {
            EXPECT_EQ(mapped, 0u) << "a small mesh's lists are left to fault";
        }
        m_scene->DeleteChild(built.separator);
    }
}
