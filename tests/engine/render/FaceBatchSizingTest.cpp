// A large mesh fills the render action's shared vertex array in one sizing:
// the batch is made big enough for what the shape emits before its first
// polygon, rather than grown (and copied) again and again as the polygons
// arrive. The picture stays whole: every cell of the grid is drawn.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/nodes/geometry/SgFaceSet.h"
#include "engine/nodes/geometry/SgIndexedFaceSet.h"
#include "engine/nodes/geometry/SgSphere.h"
#include "engine/nodes/properties/SgCoordinate3.h"
#include "engine/render/GLVertexArray.h"
#include "tests/engine/render/DriverDrawLog.h"
#include "tests/engine/render/RenderFrameFixture.h"

using rendertest::DriverDrawLog;
using rendertest::Near;
using rendertest::Pixel;
using rendertest::RenderFrameFixture;

namespace {

// Cells along a side of the grid: half of them quads, half two triangles,
// far more vertices than the array starts with.
constexpr int kCells = 120;
constexpr double kHalf = 1.5;
constexpr Pixel kGridColour{255, 255, 0};

Vec3 GridPoint(int i, int j)
{
    return {-kHalf + 2 * kHalf * i / kCells, -kHalf + 2 * kHalf * j / kCells, 0};
}

int GridIndex(int i, int j)
{
    return j * (kCells + 1) + i;
}

std::vector<Vec3> GridPoints()
{
    std::vector<Vec3> points;
    for (int j = 0; j <= kCells; ++j)
        for (int i = 0; i <= kCells; ++i)
            points.push_back(GridPoint(i, j));
    return points;
}

// Calls `quad` or `triangle` with the corner indexes of each polygon.
void ForEachGridPolygon(const std::function<void(int, int, int, int)> &quad,
                        const std::function<void(int, int, int)> &triangle)
{
    for (int j = 0; j < kCells; ++j) {
        for (int i = 0; i < kCells; ++i) {
            const int a = GridIndex(i, j), b = GridIndex(i + 1, j);
            const int c = GridIndex(i + 1, j + 1), d = GridIndex(i, j + 1);
            if ((i + j) % 2 == 0) {
                quad(a, b, c, d);
            } else {
                triangle(a, b, c);
                triangle(a, c, d);
            }
        }
    }
}

SgNode *IndexedGrid()
{
    auto *separator = new SgSeparator;
    auto *coordinates = new SgCoordinate3;
    const std::vector<Vec3> points = GridPoints();
    coordinates->m_point.SetVals(static_cast<int>(points.size()), points.data());
    std::vector<int> index;
    ForEachGridPolygon([&](int a, int b, int c, int d) { index.insert(index.end(), {a, b, c, d, -1}); },
                       [&](int a, int b, int c) { index.insert(index.end(), {a, b, c, -1}); });
    auto *mesh = new SgIndexedFaceSet;
    mesh->m_coordIndex.SetVals(static_cast<int>(index.size()), index.data());
    separator->AddChild(coordinates);
    separator->AddChild(mesh);
    return separator;
}

SgNode *FaceSetGrid()
{
    auto *faces = new SgFaceSet;
    const std::vector<Vec3> points = GridPoints();
    faces->m_vertices.SetVals(static_cast<int>(points.size()), points.data());
    ForEachGridPolygon([&](int a, int b, int c, int d) { faces->InsertFace(a, b, c, d, 0); },
                       [&](int a, int b, int c) { faces->InsertFace3(a, b, c, 0); });
    return faces;
}

struct SizingCase {
    const char *name;
    SgNode *(*make)();
};

void PrintTo(const SizingCase &c, std::ostream *out)
{
    *out << c.name;
}

class FaceBatchSizingTest : public RenderFrameFixture, public ::testing::WithParamInterface<SizingCase> {};

} // namespace

// A mesh larger than the batch holds is drawn a batch at a time: the room
// the render action keeps (and faults in) is bounded whatever the mesh, and
// it is sized once rather than grown polygon by polygon.
TEST_P(FaceBatchSizingTest, ALargeMeshIsBatchedInBoundedRoomWithoutRegrowingAndDrawnWhole)
{
    auto *material = new SgMaterial;
    const Color yellow(1, 1, 0, 1);
    material->m_diffuseColor.SetVals(1, &yellow);
    m_scene->AddChild(material);
    m_scene->AddChild(GetParam().make());

    SgGLRenderAction action(&m_viewport);
    action.SetCacheDisabled(true);
    DriverDrawLog log;
    ASSERT_TRUE(log.Watching()) << "the offscreen library's draws cannot be watched";
    ASSERT_TRUE(Render(action));
    const GLVertexArray *array = action.GetVertexArray();
    const int vertices = (kCells * kCells / 2) * 4 + (kCells * kCells / 2) * 6;
    ASSERT_GT(vertices, 2 * GLVertexArray::BATCH_VERTICES) << "the grid is several batches large";
    EXPECT_EQ(log.Corners(), vertices) << "every corner drawn once";
    EXPECT_LE(array->getCapacity(), GLVertexArray::BATCH_VERTICES + GLVertexArray::GROW_MARGIN)
        << "the batch is bounded, not as large as the mesh";
    EXPECT_LE(array->getGrowthCount(), 1) << "the batch is sized once for the shape";
    EXPECT_EQ(array->getBytesMoved(), 0u) << "nothing batched is copied into a grown array";

    // The grid covers the middle of the view: no cell is missing.
    for (int y = kSize / 4; y < 3 * kSize / 4; ++y)
        for (int x = kSize / 4; x < 3 * kSize / 4; ++x)
            ASSERT_TRUE(Near(At(x, y), kGridColour)) << "pixel " << x << "," << y;
    EXPECT_TRUE(Near(At(0, 0), rendertest::kBackground)) << "the grid stays inside its square";

    // A second frame reuses the room it has.
    const int growths = array->getGrowthCount();
    ASSERT_TRUE(Render(action));
    EXPECT_EQ(array->getGrowthCount(), growths);
}

// A software rasteriser keeps every triangle it is given until the frame is
// flushed: a mesh of hundreds of thousands of corners handed over in one
// draw made it hold (and fault in) tens of megabytes of bins before it drew
// a pixel, which cost the first picture of a large scene most of its drawing
// time and peak. The driver never holds more than FLUSH_CORNERS unflushed;
// the picture is whole and the same.
TEST_P(FaceBatchSizingTest, ALargeMeshReachesTheDriverInFlushedPieces)
{
    auto *material = new SgMaterial;
    const Color yellow(1, 1, 0, 1);
    material->m_diffuseColor.SetVals(1, &yellow);
    m_scene->AddChild(material);
    m_scene->AddChild(GetParam().make());

    SgGLRenderAction action(&m_viewport);
    action.SetCacheDisabled(true);
    DriverDrawLog log;
    ASSERT_TRUE(log.Watching()) << "the offscreen library's draws cannot be watched";
    ASSERT_TRUE(Render(action));
    const int vertices = (kCells * kCells / 2) * 4 + (kCells * kCells / 2) * 6;
    EXPECT_EQ(log.Corners(), vertices) << "every corner drawn once";
    EXPECT_LE(log.MostUnflushed(), GLVertexArray::FLUSH_CORNERS);
    EXPECT_GT(log.Flushes(), 0) << "a mesh larger than a flush's worth is flushed on the way";
    EXPECT_GT(vertices, GLVertexArray::FLUSH_CORNERS) << "the grid is more than a flush's worth";
    EXPECT_GT(vertices, 4 * GLVertexArray::DRAW_PIECE) << "the grid is several pieces large";

    for (int y = kSize / 4; y < 3 * kSize / 4; ++y)
        for (int x = kSize / 4; x < 3 * kSize / 4; ++x)
            ASSERT_TRUE(Near(At(x, y), kGridColour)) << "pixel " << x << "," << y;
    EXPECT_TRUE(Near(At(0, 0), rendertest::kBackground)) << "the grid stays inside its square";
}

// A grid of equal spheres, each an object of its own under a yellow material.
class EqualSpheresTest : public RenderFrameFixture {
protected:
    static constexpr int kSide = 8;
    static constexpr int kCount = kSide * kSide;

    void SetUp() override
    {
        RenderFrameFixture::SetUp();
        m_spheres = AddSphereGrid(kSide, 0.5, 0.15, 32).spheres;
    }

    std::vector<unsigned char> Picture()
    {
        glFinish();
        std::vector<unsigned char> pixels(static_cast<size_t>(kSize) * kSize * 4);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    int Shown()
    {
        int drawn = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                drawn += Near(At(x, y), rendertest::kBackground) ? 0 : 1;
        return drawn;
    }
    // The first frame, drawn without lists and watched by the log: every
    // sphere shares the first one's mesh, and its first draw recorded the
    // mesh's batch.
    void FirstFrame()
    {
        m_action.emplace(&m_viewport);
        m_action->SetCacheDisabled(true);
        m_log.emplace();
        ASSERT_TRUE(m_log->Watching()) << "the offscreen library's draws cannot be watched";
        ASSERT_TRUE(Render(*m_action));
        auto *mesh = dynamic_cast<SgFaceSet *>(m_spheres.front()->GetResultCache());
        ASSERT_NE(mesh, nullptr);
        for (SgSphere *sphere : m_spheres)
            ASSERT_EQ(sphere->GetResultCache(), mesh) << "equal spheres share one mesh";
        EXPECT_NE(mesh->GetDrawData(), nullptr) << "the first draw recorded the mesh's batch";
    }

    // Made once the fixture's context and view are set up.
    std::optional<SgGLRenderAction> m_action;
    std::optional<DriverDrawLog> m_log;
    std::vector<SgSphere *> m_spheres;
};

// Seen from close by, every sphere spans more pixels than it has triangles
// and replays the whole recorded mesh: the driver reads each of its distinct
// vertices once per sphere (a point of the mesh with a normal per face
// around it counts once for each), not once for every face that meets it,
// and is handed a flush's worth at a time rather than one object's (every
// flush makes the rasteriser's threads take their work and wait).
TEST_F(EqualSpheresTest, SeenCloseEachReplaysTheWholeRecordedMeshWithFewFlushes)
{
    // Half a sphere's spacing across the view: each sphere about 80 pixels.
    m_camera->m_heightAngle.Set(2.0 * std::atan(0.25 / 5.0) * 180.0 / std::numbers::pi);
    FirstFrame();
    // Every sphere drew all of its triangles, recorded or not; the first
    // sent each of its corners, the later ones each distinct vertex once.
    const int perSphere = m_log->Triangles() / kCount;
    EXPECT_EQ(m_log->Triangles(), perSphere * kCount);
    EXPECT_GT(perSphere, 900);
    EXPECT_GE(m_log->Vertices(), 2 * perSphere) << "the first sphere sends every corner";
    EXPECT_LE(m_log->MostUnflushed(), GLVertexArray::FLUSH_CORNERS);
    EXPECT_LE(m_log->Flushes(), m_log->Corners() / (GLVertexArray::FLUSH_CORNERS / 2) + 1)
        << "the objects were flushed one by one";
    EXPECT_GT(Shown(), 0) << "the spheres show";

    const int trianglesBefore = m_log->Triangles();
    const int verticesBefore = m_log->Vertices();
    ASSERT_TRUE(Render(*m_action));
    EXPECT_EQ(m_log->Triangles() - trianglesBefore, perSphere * kCount);
    const int vertices = (m_log->Vertices() - verticesBefore) / kCount;
    EXPECT_EQ(m_log->Vertices() - verticesBefore, vertices * kCount);
    EXPECT_GE(vertices, perSphere / 2) << "a closed mesh has at least half as many vertices as triangles";
    EXPECT_LT(vertices, perSphere * 3 / 5) << "corners that faces share reach the driver once";
}

// Seen from afar, each sphere is a few pixels across and two thousand
// triangles, most of which fall between pixel centres: the later spheres
// hand the driver only the triangles that can colour a pixel, and the
// picture is the same as when the first sphere's faces drew all of theirs.
TEST_F(EqualSpheresTest, SeenFromAfarEachDrawsOnlyTheTrianglesThatCanColourAPixel)
{
    FirstFrame();
    const std::vector<unsigned char> first = Picture();
    const int drawn = Shown();
    EXPECT_GT(drawn, kCount) << "the spheres show";
    EXPECT_LT(drawn, kSize * kSize / 2) << "with the background between them";

    const int whole = m_log->Triangles();
    ASSERT_TRUE(Render(*m_action));
    const int replayed = m_log->Triangles() - whole;
    EXPECT_TRUE(Picture() == first) << "the same pixels as the first frame";
    // Against the spheres seen close by, drawn whole.
    m_camera->m_heightAngle.Set(2.0 * std::atan(0.25 / 5.0) * 180.0 / std::numbers::pi);
    const int before = m_log->Triangles();
    ASSERT_TRUE(Render(*m_action));
    const int mesh = (m_log->Triangles() - before) / kCount;
    EXPECT_GT(mesh, 900);
    EXPECT_GT(replayed, 0);
    EXPECT_LT(replayed, kCount * mesh / 4) << "a sphere's mesh is " << mesh << " triangles";
}

// A replayed mesh reaches the rasteriser as the same triangles in the same
// order as the direct draw that recorded it: a sphere filling the view,
// turned so that its quads lie aslant, shows the same pixels both times.
TEST_F(RenderFrameFixture, AReplayedMeshShowsTheSamePixelsAsItsDirectDraw)
{
    auto *turn = new SgTransform;
    turn->m_rotation.Set(Rotation(Vec3(1, 2, 0.5), 0.7));
    turn->m_translation.Set(Vec3(0.13, -0.07, 0));
    m_scene->AddChild(turn);
    auto *sphere = new SgSphere;
    sphere->m_radius.Set(1.9);
    m_scene->AddChild(sphere);
    SgGLRenderAction action(&m_viewport);
    action.SetCacheDisabled(true);
    DriverDrawLog log;
    ASSERT_TRUE(log.Watching()) << "the offscreen library's draws cannot be watched";
    const auto frame = [&] {
        EXPECT_TRUE(Render(action));
        glFinish();
        std::vector<unsigned char> pixels(static_cast<size_t>(kSize) * kSize * 4);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    };
    const std::vector<unsigned char> direct = frame();
    const int directVertices = log.Vertices();
    const std::vector<unsigned char> replayed = frame();
    ASSERT_LT(log.Vertices() - directVertices, directVertices / 2) << "the second frame replays the indexed mesh";
    int differing = 0;
    for (size_t i = 0; i < direct.size(); ++i)
        differing += direct[i] != replayed[i] ? 1 : 0;
    EXPECT_EQ(differing, 0) << "bytes of the frame that differ";
    EXPECT_NE(At(kSize / 2, kSize / 2), rendertest::kBackground) << "the sphere shows";
}

// Faces the tessellator draws on their own (five corners here, every third
// cell) stand between the batched ones across many batches: each batch drawn
// in the middle of the shape leaves the client state the next tessellated
// face draws with as it found it, so no cell goes missing.
TEST_F(RenderFrameFixture, TessellatedFacesBetweenBatchesAreAllDrawn)
{
    auto *material = new SgMaterial;
    const Color yellow(1, 1, 0, 1);
    material->m_diffuseColor.SetVals(1, &yellow);
    m_scene->AddChild(material);
    std::vector<Vec3> points = GridPoints();
    std::vector<int> index;
    int pentagons = 0;
    ForEachGridPolygon(
        [&](int a, int b, int c, int d) {
            if (a % 3 == 0) {
                // A fifth corner halfway along the first side.
                const int middle = static_cast<int>(points.size());
                points.push_back((points[static_cast<size_t>(a)] + points[static_cast<size_t>(b)]) * 0.5);
                index.insert(index.end(), {a, middle, b, c, d, -1});
                ++pentagons;
            } else {
                index.insert(index.end(), {a, b, c, d, -1});
            }
        },
        [&](int a, int b, int c) { index.insert(index.end(), {a, b, c, -1}); });
    auto *coordinates = new SgCoordinate3;
    coordinates->m_point.SetVals(static_cast<int>(points.size()), points.data());
    auto *mesh = new SgIndexedFaceSet;
    mesh->m_coordIndex.SetVals(static_cast<int>(index.size()), index.data());
    m_scene->AddChild(coordinates);
    m_scene->AddChild(mesh);
    ASSERT_GT(pentagons, 1000);
    ASSERT_GT(static_cast<int>(index.size()), 2 * GLVertexArray::BATCH_VERTICES) << "the grid is several batches large";

    SgGLRenderAction action(&m_viewport);
    action.SetCacheDisabled(true);
    ASSERT_TRUE(Render(action));
    for (int y = kSize / 4; y < 3 * kSize / 4; ++y)
        for (int x = kSize / 4; x < 3 * kSize / 4; ++x)
            ASSERT_TRUE(Near(At(x, y), kGridColour)) << "pixel " << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Meshes, FaceBatchSizingTest,
                         ::testing::Values(SizingCase{"IndexedFaceSet", &IndexedGrid},
                                           SizingCase{"FaceSet", &FaceSetGrid}),
                         [](const ::testing::TestParamInfo<SizingCase> &info) { return info.param.name; });
