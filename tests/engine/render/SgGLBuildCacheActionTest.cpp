#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/nodes/object/SgObject.h"
#include "engine/render/SgGLBuildCacheAction.h"
#include "engine/render/SgGLRenderCache.h"
#include "engine/nodes/geometry/SgFaceSet.h"
#include "engine/nodes/geometry/SgPolygon.h"
#include "engine/nodes/geometry/SgSphere.h"
#include "tests/engine/render/DriverDrawLog.h"
#include "tests/engine/render/RenderFrameFixture.h"

using rendertest::DriverDrawLog;
using rendertest::Near;
using rendertest::Pixel;
using rendertest::RenderFrameFixture;

namespace {

constexpr Pixel kRed{255, 0, 0};
constexpr Pixel kGreen{0, 255, 0};
constexpr Pixel kBlue = rendertest::kBackground;

GLuint ListOf(SgSeparator *separator)
{
    SgGLRenderCache *cache = SgGLBuildCacheAction::GetRenderCache(separator, false);
    return cache && cache->IsValid() ? cache->GetListID() : 0;
}

class DisplayListTest : public RenderFrameFixture {};

TEST_F(DisplayListTest, AListIsCompiledWhenTheSeparatorIsMetAgainUnchangedAndCalledInLaterFrames)
{
    SgSeparator *cube = ColouredCube(Color(1, 0, 0));
    m_scene->AddChild(cube);
    ASSERT_TRUE(Render());
    EXPECT_EQ(ListOf(cube), 0u) << "the first frame draws the new separator without a list";
    EXPECT_TRUE(Near(Centre(), kRed));
    ASSERT_TRUE(Render());
    const GLuint list = ListOf(cube);
    ASSERT_NE(list, 0u) << "the second frame compiles the separator";
    EXPECT_TRUE(glIsList(list));
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(Render());
        EXPECT_EQ(ListOf(cube), list) << "frame " << frame << " calls the same list";
        EXPECT_TRUE(Near(Centre(), kRed)) << "frame " << frame;
    }
}

// A list compiled for one separator is built outside the frame's pass: its
// visit bound must follow that separator's scene. A group of more objects
// than the least bound allows (65,536 visits) got no list and failed every
// frame after the first.
TEST_F(DisplayListTest, ASeparatorOfManyObjectsGetsItsList)
{
    auto *many = new SgSeparator;
    m_scene->AddChild(many);
    many->AddChild(ColouredCube(Color(1, 0, 0)));
    // Each object is a separator holding a transform: 2 visits apiece.
    constexpr int kObjects = 40000;
    for (int i = 0; i < kObjects; ++i) {
        auto *object = new SgSeparator;
        object->AddChild(new SgTransform);
        many->AddChild(object);
    }
    ASSERT_TRUE(Render());
    ASSERT_TRUE(Render()) << "the frame that compiles the lists failed";
    EXPECT_NE(ListOf(many), 0u) << "the large separator got no list";
    EXPECT_TRUE(Near(Centre(), kRed));
    ASSERT_TRUE(Render());
    EXPECT_TRUE(Near(Centre(), kRed));
}

TEST_F(DisplayListTest, AChangeInsideTheSeparatorIsDrawnInTheNextFrame)
{
    SgSeparator *cube = ColouredCube(Color(1, 0, 0));
    m_scene->AddChild(cube);
    ASSERT_TRUE(Render());
    ASSERT_TRUE(Render());
    ASSERT_NE(ListOf(cube), 0u);
    auto *material = static_cast<SgMaterial *>(cube->GetChild(0));
    const Color green(0, 1, 0);
    material->m_diffuseColor.SetVals(1, &green);
    ASSERT_TRUE(Render());
    EXPECT_TRUE(Near(Centre(), kGreen)) << "the list compiled with red is not called again";
    ASSERT_TRUE(Render());
    EXPECT_TRUE(Near(Centre(), kGreen));
    EXPECT_NE(ListOf(cube), 0u) << "a new list replaces it once the separator stays unchanged";
}

TEST_F(DisplayListTest, AListBuiltUnderAnotherMaterialIsBypassedNotRecompiled)
{
    // One separator drawn twice, under two materials, that its polygon reads.
    SgRef<SgSeparator> shared = new SgSeparator;
    auto *square = new SgPolygon;
    const Vec3 corners[4] = {{-0.8, -0.8, 0}, {-0.8, 0.8, 0}, {0.8, 0.8, 0}, {0.8, -0.8, 0}};
    square->AddLoop(4, corners);
    shared->AddChild(square);
    auto material = [](const Color &colour) {
        auto *node = new SgMaterial;
        node->m_diffuseColor.SetVals(1, &colour);
        return node;
    };
    auto shift = [](double x) {
        auto *node = new SgTransform;
        node->m_translation.Set(Vec3(x, 0, 0));
        return node;
    };
    m_scene->AddChild(material(Color(1, 0, 0)));
    m_scene->AddChild(shift(-1.0));
    m_scene->AddChild(shared.get());
    m_scene->AddChild(material(Color(0, 1, 0)));
    m_scene->AddChild(shift(2.0));
    m_scene->AddChild(shared.get());
    ASSERT_TRUE(Render());
    const GLuint list = ListOf(shared.get());
    ASSERT_NE(list, 0u);
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_TRUE(Render());
        EXPECT_TRUE(Near(At(kSize / 2 - 13, kSize / 2), kRed)) << "frame " << frame << ": first use";
        EXPECT_TRUE(Near(At(kSize / 2 + 13, kSize / 2), kGreen)) << "frame " << frame << ": second use";
        EXPECT_EQ(ListOf(shared.get()), list) << "frame " << frame << ": the list stays the one compiled first";
    }
}

TEST_F(DisplayListTest, NestedSeparatorsGetTheirOwnListsAndHiddenObjectsNone)
{
    auto *outer = new SgSeparator;
    SgSeparator *inner = ColouredCube(Color(1, 0, 0));
    outer->AddChild(inner);
    m_scene->AddChild(outer);
    auto *hidden = new SgObject;
    hidden->AddChild(ColouredCube(Color(0, 1, 0), 3.0));
    hidden->m_hide.Set(1);
    m_scene->AddChild(hidden);
    ASSERT_TRUE(Render());
    ASSERT_TRUE(Render());
    EXPECT_NE(ListOf(inner), 0u);
    EXPECT_NE(ListOf(outer), 0u);
    EXPECT_NE(ListOf(inner), ListOf(outer));
    EXPECT_EQ(SgGLBuildCacheAction::GetRenderCache(hidden, false), nullptr) << "a hidden object is never compiled";
    EXPECT_TRUE(Near(Centre(), kRed));
}

TEST_F(DisplayListTest, PassesWithCachingDisabledNeitherBuildNorCallLists)
{
    SgSeparator *cube = ColouredCube(Color(1, 0, 0));
    m_scene->AddChild(cube);
    SgGLRenderAction printing(&m_viewport);
    printing.SetCacheDisabled(true);
    ASSERT_TRUE(Render(printing));
    EXPECT_EQ(SgGLBuildCacheAction::GetRenderCache(cube, false), nullptr);
    EXPECT_TRUE(Near(Centre(), kRed));
}

TEST_F(DisplayListTest, ListsOfAContextThatIsNotCurrentAreNotCalled)
{
    SgSeparator *cube = ColouredCube(Color(1, 0, 0));
    m_scene->AddChild(cube);
    ASSERT_TRUE(Render());
    ASSERT_TRUE(Render());
    ASSERT_NE(ListOf(cube), 0u);
    OffscreenGLContext other(kSize, kSize);
    ASSERT_TRUE(other.MakeCurrent());
    ASSERT_TRUE(Render());
    EXPECT_TRUE(Near(Centre(), kRed)) << "drawn in the other context too";
    EXPECT_TRUE(glIsList(ListOf(cube))) << "with a list of its own";
    ASSERT_TRUE(m_context.MakeCurrent());
}

// A view's context that went took its lists with it: a list compiled there
// is forgotten, never kept waiting for a context that will not come back
// (a script opening and closing views kept every one of them).
TEST_F(DisplayListTest, ListsOfAContextThatWentAreForgotten)
{
    SgSeparator *cube = ColouredCube(Color(1, 0, 0));
    m_scene->AddChild(cube);
    const std::size_t waiting = SgGLRenderCache::GetOrphanedListCount();
    for (int view = 0; view < 3; ++view) {
        {
            OffscreenGLContext passing(kSize, kSize);
            ASSERT_TRUE(passing.MakeCurrent());
            ASSERT_TRUE(Render());
            ASSERT_TRUE(Render());
            ASSERT_NE(ListOf(cube), 0u) << "view " << view;
        }
        ASSERT_TRUE(m_context.MakeCurrent());
        ASSERT_TRUE(Render());
        ASSERT_TRUE(Render());
        EXPECT_TRUE(Near(Centre(), kRed)) << "view " << view;
        EXPECT_LE(SgGLRenderCache::GetOrphanedListCount(), waiting) << "view " << view << ": its list waits on";
    }
}

} // namespace

TEST_F(DisplayListTest, ClearingASeparatorsCachesKeepsItInTheListsAboveIt)
{
    SgSeparator *cube = ColouredCube(Color(1, 0, 0));
    auto *outer = new SgSeparator;
    outer->AddChild(cube);
    m_scene->AddChild(outer);
    ASSERT_TRUE(Render());
    ASSERT_TRUE(Render());
    ASSERT_NE(ListOf(outer), 0u);
    cube->ClearAllCaches();
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_TRUE(Render());
        EXPECT_TRUE(Near(Centre(), kRed)) << "frame " << frame << ": the cube is still drawn through the outer list";
    }
}

TEST_F(DisplayListTest, AChildUnlinkedFromACompiledSeparatorIsNoLongerDrawn)
{
    SgSeparator *cube = ColouredCube(Color(1, 0, 0));
    auto *outer = new SgSeparator;
    outer->AddChild(cube);
    m_scene->AddChild(outer);
    ASSERT_TRUE(Render());
    ASSERT_TRUE(Render());
    ASSERT_NE(ListOf(outer), 0u);
    ASSERT_TRUE(Near(Centre(), kRed));
    // The unlinked entry's reference goes on with the caller.
    SgRef<SgSeparator> kept(cube);
    SgFieldMngr::Release(cube);
    ASSERT_EQ(outer->RemoveChild(cube), 1);
    EXPECT_EQ(ListOf(outer), 0u) << "the list that drew the child is dropped";
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_TRUE(Render());
        EXPECT_TRUE(Near(Centre(), kBlue)) << "frame " << frame << ": the unlinked cube is not drawn";
    }
}

// A grid of equal spheres, each an object of its own under a yellow
// material: the spheres share one mesh. Coarse spheres, a few pixels
// across, that span more pixels than they have triangles: their objects
// are drawn whole and get lists.
class EqualObjectsListTest : public RenderFrameFixture {
protected:
    static constexpr int kSide = 6;
    static constexpr int kObjects = kSide * kSide;

    void SetUp() override
    {
        RenderFrameFixture::SetUp();
        const SphereGrid grid = AddSphereGrid(kSide, 0.6, m_radius, m_segments);
        m_places = grid.places;
        m_spheres = grid.spheres;
    }

    std::vector<Pixel> Picture()
    {
        std::vector<Pixel> picture;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                picture.push_back(At(x, y));
        return picture;
    }
    // Pixels of `picture` that differ from `want` at all: a list draws
    // exactly the pixels that drawing the mesh itself draws.
    static int Differing(const std::vector<Pixel> &picture, const std::vector<Pixel> &want)
    {
        int differing = 0;
        for (size_t i = 0; i < picture.size(); ++i)
            differing += picture[i] == want[i] ? 0 : 1;
        return differing;
    }

    std::vector<SgSeparator *> m_places;
    std::vector<SgSphere *> m_spheres;
    int m_segments = 4;
    double m_radius = 0.2;
};

// The lists of many objects that show one shared mesh hold its corners
// once, in a list of the mesh's own that each object's list calls under
// its own transform: the window's memory does not grow by a mesh per object.
TEST_F(EqualObjectsListTest, ListsOfEqualObjectsHoldTheSharedMeshOnce)
{
    DriverDrawLog log;
    ASSERT_TRUE(log.Watching()) << "the offscreen library's draws cannot be watched";
    ASSERT_TRUE(Render());
    EXPECT_EQ(log.ListsCompiled(), 1) << "a new scene's first frame compiles the shared mesh's list alone";
    const int meshCorners = log.Corners() - log.ListCorners();
    EXPECT_GT(meshCorners, 0) << "the first sphere is drawn from its faces";
    const int listCorners = log.ListCorners();
    EXPECT_GE(listCorners, meshCorners) << "the mesh's list holds the mesh";
    EXPECT_LT(listCorners, 2 * meshCorners) << "once, and every other sphere calls it";
    const std::vector<Pixel> drawn = Picture();
    ASSERT_GT(kSize * kSize - Differing(drawn, std::vector<Pixel>(drawn.size(), rendertest::kBackground)), kObjects)
        << "the spheres show";

    ASSERT_TRUE(Render()) << "the frame that compiles the objects' lists failed";
    for (SgSeparator *place : m_places)
        ASSERT_NE(ListOf(place), 0u) << "each object has its list";
    const int compiled = log.ListsCompiled();
    EXPECT_GT(compiled, kObjects) << "a list per object beside the mesh's";
    EXPECT_EQ(log.ListCorners(), listCorners) << "the objects' lists hold calls of the mesh's list, not its corners";
    EXPECT_EQ(Differing(Picture(), drawn), 0) << "the frame drawn through the lists shows what the first showed";
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_TRUE(Render());
        EXPECT_EQ(Differing(Picture(), drawn), 0) << "frame " << frame;
    }
    EXPECT_EQ(log.ListsCompiled(), compiled) << "later frames compile nothing";
}

// The mesh's list goes with its recorded batch (a change of the shared mesh
// drops it): the objects' lists that call it are compiled again rather than
// called with a hole where the mesh was. An object whose sphere changes
// shape gets its own mesh and shows it; one whose sphere changes size keeps
// drawing the shared mesh, larger.
TEST_F(EqualObjectsListTest, ObjectListsFollowTheSharedMeshAndLeaveItWhenTheirSphereChanges)
{
    ASSERT_TRUE(Render());
    const std::vector<Pixel> drawn = Picture();
    ASSERT_TRUE(Render());
    auto *mesh = dynamic_cast<SgFaceSet *>(m_spheres.front()->GetResultCache());
    ASSERT_NE(mesh, nullptr);
    ASSERT_NE(mesh->GetDrawData(), nullptr);
    mesh->SetDrawData(nullptr);
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(Render());
        EXPECT_EQ(Differing(Picture(), drawn), 0) << "frame " << frame << " after the mesh's list went";
    }

    m_spheres.back()->m_radius.Set(0.28);
    ASSERT_TRUE(Render());
    ASSERT_TRUE(Render());
    EXPECT_EQ(m_spheres.back()->GetResultCache(), mesh) << "the larger sphere draws the shared mesh";
    const std::vector<Pixel> grown = Picture();
    const int changed = Differing(grown, drawn);
    EXPECT_GT(changed, 0) << "the larger sphere shows";
    EXPECT_LT(changed, kSize * kSize / kObjects) << "and nothing else changed";
    ASSERT_TRUE(Render());
    EXPECT_EQ(Differing(Picture(), grown), 0);

    m_spheres.back()->m_segments.Set(m_segments + 3);
    ASSERT_TRUE(Render());
    ASSERT_TRUE(Render());
    EXPECT_NE(m_spheres.back()->GetResultCache(), mesh) << "the reshaped sphere has a mesh of its own";
    EXPECT_EQ(m_spheres.front()->GetResultCache(), mesh) << "the others still share theirs";
    const std::vector<Pixel> reshaped = Picture();
    const int moved = Differing(reshaped, grown);
    EXPECT_GT(moved, 0) << "the reshaped sphere shows";
    EXPECT_LT(moved, kSize * kSize / kObjects) << "and nothing else changed";
    ASSERT_TRUE(Render());
    EXPECT_EQ(Differing(Picture(), reshaped), 0);
}

// Spheres of the default tessellation, a few pixels across: their objects
// draw only the triangles that can colour a pixel in this view, so they get
// no lists, which would draw every triangle in every later view. Seen from
// close by, the same objects are drawn whole and get their lists.
class SmallObjectsListTest : public EqualObjectsListTest {
protected:
    void SetUp() override
    {
        m_segments = 32;
        m_radius = 0.1;
        EqualObjectsListTest::SetUp();
    }
};

TEST_F(SmallObjectsListTest, ObjectsSmallOnScreenGetNoListsUntilTheyAreSeenClose)
{
    DriverDrawLog log;
    ASSERT_TRUE(log.Watching()) << "the offscreen library's draws cannot be watched";
    ASSERT_TRUE(Render());
    const std::vector<Pixel> drawn = Picture();
    std::vector<int> kept;
    for (int frame = 0; frame < 3; ++frame) {
        const int before = log.Triangles();
        ASSERT_TRUE(Render());
        kept.push_back(log.Triangles() - before);
        for (SgSeparator *place : m_places)
            ASSERT_EQ(ListOf(place), 0u) << "frame " << frame << ": an object drawn for this view has no list";
        EXPECT_EQ(ListOf(m_scene.get()), 0u) << "nor has the separator around them";
        EXPECT_EQ(Differing(Picture(), drawn), 0) << "frame " << frame;
    }

    int mesh = 0;
    for (unsigned short corners : static_cast<SgFaceSet *>(m_spheres.front()->GetResultCache())->m_sizes.GetValues())
        mesh += corners - 2;
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_LT(kept[static_cast<size_t>(frame)], kObjects * mesh / 4)
            << "frame " << frame << ": each of " << kObjects << " spheres of " << mesh << " triangles";

    // A sphere across the view: each sphere spans thousands of pixels.
    m_camera->m_heightAngle.Set(2.0 * std::atan(0.1 / 5.0) * 180.0 / std::numbers::pi);
    ASSERT_TRUE(Render());
    ASSERT_TRUE(Render());
    for (SgSeparator *place : m_places)
        ASSERT_NE(ListOf(place), 0u) << "an object drawn whole gets its list";
}
