// The viewport's view: framing, projected boxes, background images; the
// billboard placement that runs before each frame; the dirty rectangle of
// the scene manager.
#include "tests/engine/viewer/ViewerFixture.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "engine/core/SgPath.h"
#include "engine/core/SgPathList.h"
#include "engine/actions/SgScanAction.h"
#include "engine/actions/SgScanCache.h"
#include "engine/viewer/BmpUtils.h"
#include "engine/viewer/SgSceneManager.h"
#include "engine/render/GLPerspective.h"
#include "engine/render/SgWinAlignedRenderAction.h"
#include "engine/nodes/properties/SgBillboard.h"
#include "engine/nodes/properties/SgCamera.h"
#include "engine/nodes/properties/SgInfo.h"
#include "engine/nodes/properties/SgTransform.h"

namespace {

using namespace viewertest;

using ViewportTest = ViewerFixtureT<64, 64>;

// Focus(nullptr, 1.0) frames the whole scene. The height angle is in degrees, so degrees * pi /
// 360 gives the half-angle in radians. At 45 degrees, 0.5 / tan(22.5) is about 1.207, which puts
// the camera near z = 1.707 on the axis.
TEST_F(ViewportTest, FocusOnAUnitCubeMovesTheCameraToFrameIt)
{
    AddCube(Color(1, 0, 0, 1), 1.0);
    Viewport()->Focus(nullptr, 1.0);
    const double halfAngle = Viewport()->GetCamera()->m_heightAngle.Get(true) * std::numbers::pi / 360.0;
    const Vec3 camera = Viewport()->GetCameraTransform()->m_translation.Get(true);
    // The front face (z = 0.5) ends up 0.5 / tan(half angle) before the camera.
    EXPECT_NEAR(camera[2] - 0.5, 0.5 / std::tan(halfAngle), 1e-4);
    EXPECT_NEAR(camera[0], 0.0, 1e-6);
    EXPECT_NEAR(camera[1], 0.0, 1e-6);
}

TEST_F(ViewportTest, FocusOnAnEmptySceneChangesNothing)
{
    const Vec3 before = Viewport()->GetCameraTransform()->m_translation.Get(true);
    Viewport()->Focus(nullptr, 1.0);
    const Vec3 after = Viewport()->GetCameraTransform()->m_translation.Get(true);
    // Only z is compared, and exactly: framing nothing must not recompute the camera at all.
    EXPECT_EQ(before[2], after[2]);
}

// The projection matrix GL holds after the viewport's perspective and after
// GLU's, from the same matrix before, for one set of arguments: the same
// bits, NaN included, or the pictures would move.
::testing::AssertionResult SameProjection(double angle, double aspect, double nearDistance, double farDistance)
{
    GLfloat ours[16];
    GLfloat glu[16];
    glMatrixMode(GL_PROJECTION);
    for (int pass = 0; pass < 2; ++pass) {
        // A matrix that is not the identity, so that a product shows.
        glLoadIdentity();
        glTranslated(0.25, -0.5, 2.0);
        // The negative z scale also flips the sign of terms the perspective multiplies, so a
        // product taken in the wrong order shows.
        glScaled(1.5, 0.75, -2.0);
        if (pass == 0)
            GLMultPerspective(angle, aspect, nearDistance, farDistance);
        else
            gluPerspective(angle, aspect, nearDistance, farDistance);
        glGetFloatv(GL_PROJECTION_MATRIX, pass == 0 ? ours : glu);
    }
    // Leaves the projection as identity and the mode as modelview, the state the fixture's later
    // drawing expects.
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    if (std::memcmp(ours, glu, sizeof ours) == 0)
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << "angle " << angle << " aspect " << aspect << " near "
                                                 << nearDistance << " far " << farDistance << ":";
    for (int i = 0; i < 16; ++i)
        if (std::memcmp(&ours[i], &glu[i], sizeof ours[i]) != 0)
            failure << " [" << i << "] " << ours[i] << " against " << glu[i];
    return failure;
}

TEST_F(ViewportTest, ThePerspectiveIsGLUsToTheBit)
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double angle, aspect, nearDistance, farDistance;
    } kCases[] = {
        {45, 640.0 / 480.0, 0.2, 1000},   // the default view
        {45, 1, 1, 1},                    // no depth: left as it was
        {0, 1, 0.1, 10},                  // no angle: left as it was
        {45, 0, 0.1, 10},                 // no aspect: left as it was
        {360, 1, 0.1, 10},                // a whole turn: a sine of rounding error
        {180, 1, 0.1, 10},                // half a turn: a cotangent of rounding error
        {179.999, 1e-6, 1e-9, 1e9},       // nearly flat, thin, deep
        {1e-6, 1e6, 10, 10.000001},       // nearly parallel, wide, shallow
        {-30, -2, 5, 1},                  // everything reversed
        {45, 1, -1, 1},                   // a near plane behind the eye
        {1e300, 1, 0.1, 10},              // an angle beyond any turn
        {45, 1, 1e-300, 1e300},           // depths that overflow the product
        {kInf, 1, 0.1, 10}, {kNaN, 1, 0.1, 10}, {45, kInf, 0.1, 10}, {45, kNaN, 0.1, 10},
        {45, 1, kInf, 10},  {45, 1, 0.1, kInf}, {45, 1, kNaN, 10},  {45, 1, 0.1, kNaN},
    };
    for (const auto &c : kCases)
        EXPECT_TRUE(SameProjection(c.angle, c.aspect, c.nearDistance, c.farDistance));

    // Views as scenes make them: any angle, window shape and depth range.
    std::mt19937 random(20261214);
    std::uniform_real_distribution<double> angle(0.001, 179.999);
    std::uniform_real_distribution<double> logAspect(-4.0, 4.0);
    std::uniform_real_distribution<double> logNear(-6.0, 3.0);
    // Aspect ranges from 10^-4 to 10^4 and near from 10^-6 to 10^3. Far is near plus 10^-6 to
    // 10^7, so it always lies beyond near.
    std::uniform_real_distribution<double> logDepth(-6.0, 7.0);
    for (int i = 0; i < 2000; ++i) {
        const double nearDistance = std::pow(10.0, logNear(random));
        const double farDistance = nearDistance + std::pow(10.0, logDepth(random));
        // ASSERT ends the test at the first mismatch and prints the case index, rather than
        // reporting up to 2000 failures.
        ASSERT_TRUE(SameProjection(angle(random), std::pow(10.0, logAspect(random)), nearDistance, farDistance))
            << "case " << i;
    }
}

TEST_F(ViewportTest, ProjectingABoxLeavesTheCallersMatrices)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glScaled(2, 2, 2);
    // An unusual current mode, so a call that assumed modelview or projection was current and did
    // not restore it shows up. The projection matrix can be read in any mode.
    glMatrixMode(GL_TEXTURE);
    double before[16];
    glGetDoublev(GL_PROJECTION_MATRIX, before);
    const Range<Vec3f> window = Viewport()->Project3dBoxToWin(Range<Vec3f>(Vec3f(-1, -1, -1), Vec3f(1, 1, 1)));
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_TEXTURE);
    double after[16];
    glGetDoublev(GL_PROJECTION_MATRIX, after);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(before[i], after[i]) << "projection element " << i;
    // Restores the mode the fixture draws in, before the checks on the projected window.
    glMatrixMode(GL_MODELVIEW);
    // A box centred on the view axis projects around the window's centre.
    EXPECT_NEAR((window.GetMin()[0] + window.GetMax()[0]) / 2, kWidth / 2.0, 0.5);
    EXPECT_NEAR((window.GetMin()[1] + window.GetMax()[1]) / 2, kHeight / 2.0, 0.5);
    EXPECT_LT(window.GetMin()[2], window.GetMax()[2]);
}

TEST_F(ViewportTest, BackgroundImageIsReadOncePerNameInAnyCase)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "fennix_viewport_bg";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "sky.bmp";
    BmpImage image;
    image.header.width = 1;
    image.header.height = 1;
    image.pixels = {10, 20, 30, 0};
    {
        std::ofstream out(file, std::ios::binary);
        WriteBmp(image, out);
    }
    SgViewport *viewport = Viewport();
    viewport->SetBGImage(file.string());
    ASSERT_NE(viewport->GetBGImageData(), nullptr);
    EXPECT_EQ(viewport->GetBGSize().GetMax().x, 1);
    // The file is deleted before the upper-case call, so that call can succeed only by matching
    // the stored name in another case, not by reading the file again.
    std::filesystem::remove(file);
    std::string upper = file.string();
    // Replaces the last 7 characters, "sky.bmp", so only the file name's case changes.
    upper.replace(upper.size() - 7, 7, "SKY.BMP");
    viewport->SetBGImage(upper);
    EXPECT_EQ(viewport->GetBGImage(), file.string()) << "another letter case names the same image";
    viewport->SetBGImage((folder / "missing.bmp").string());
    EXPECT_EQ(viewport->GetBGImage(), file.string()) << "a failed read keeps the image";
    EXPECT_NE(viewport->GetBGImageData(), nullptr);
    // An empty name clears the image data.
    viewport->SetBGImage("");
    EXPECT_EQ(viewport->GetBGImageData(), nullptr);
    std::filesystem::remove_all(folder);
}

// An object whose transform a billboard rewrites: { T, billboard, cube }.
class BillboardTest : public ViewportTest {
protected:
    // The transform comes first among the object's children, before the billboard that rewrites
    // it, and the cube is what it moves.
    void SetUp() override
    {
        ViewportTest::SetUp();
        m_object = new SgObject(false, false);
        m_transform = new SgTransform;
        m_billboard = new SgBillboard;
        m_object->AddChild(m_transform);
        m_object->AddChild(m_billboard);
        m_object->AddChild(new SgCube);
        Root()->AddChild(m_object);
    }

    // The scan runs before the window-aligned action because the action reads the flags the scan
    // caches. Clearing them after the scan, as the last billboard test does, makes the action
    // leave the transform alone.
    void Place()
    {
        SgScanAction scan;
        scan.Apply(Viewport()->GetNodara());
        SgWinAlignedRenderAction action(Viewport());
        // An ASSERT in a void helper returns only from Place, not from the test that called it.
        ASSERT_TRUE(action.Apply(Viewport()->GetNodara()));
    }

    SgObject *m_object = nullptr;
    SgTransform *m_transform = nullptr;
    SgBillboard *m_billboard = nullptr;
};

TEST_F(BillboardTest, NoTypesLeaveTheTransformAlone)
{
    // All billboard types are left at their defaults, so both the set translation and the unit
    // scale must come back untouched.
    m_transform->m_translation.Set(Vec3(1, 2, 3));
    Place();
    EXPECT_EQ(m_transform->m_translation.Get(true)[0], 1.0);
    EXPECT_EQ(m_transform->m_scaleFactor.Get(true)[0], 1.0);
}

TEST_F(BillboardTest, SizeInPixelsFollowsTheCameraDistance)
{
    // Size type 1 gives the size in pixels. At depth 5 the 64 rows cover about 4.142 units, 15.45
    // pixels a unit, so 100 pixels give a scale near 6.47.
    m_billboard->m_sizeType.Set(1);
    m_billboard->m_size.Set(100.0f);
    Place();
    // At depth 5 the window's 64 rows cover 2 tan(22.5 deg) 5 units.
    const double visible = 2.0 * std::tan(std::numbers::pi / 8.0) * 5.0;
    const double near = m_transform->m_scaleFactor.Get(true)[0];
    EXPECT_NEAR(near, 100.0 / (kHeight / visible), 1e-3);
    // The camera moves from z = 5 to z = 10, doubling the depth; the scale must double too.
    Viewport()->GetCameraTransform()->m_translation.Set(Vec3(0, 0, 10));
    Place();
    EXPECT_NEAR(m_transform->m_scaleFactor.Get(true)[0], 2.0 * near, 1e-3) << "twice as far, twice as large";
}

TEST_F(BillboardTest, ScaleIsHeldAtItsBounds)
{
    m_billboard->m_sizeType.Set(1);
    // 1e9 pixels must be held at the largest relative scale, and 0 pixels, below, at the smallest.
    m_billboard->m_size.Set(1e9f);
    Place();
    EXPECT_NEAR(m_transform->m_scaleFactor.Get(true)[0], SgWinAlignedRenderAction::kMaxRelativeScale, 1e-6);
    m_billboard->m_size.Set(0.0f);
    Place();
    EXPECT_NEAR(m_transform->m_scaleFactor.Get(true)[0], SgWinAlignedRenderAction::kMinRelativeScale, 1e-12);
}

TEST_F(BillboardTest, PositionAtTheWindowCentreSitsOnTheViewAxis)
{
    // Position type 1 takes x and y in window pixels; the window centre lands on the view axis, 3
    // units before the camera.
    m_billboard->m_positionType.Set(1);
    m_billboard->m_x.Set(kWidth / 2.0f);
    m_billboard->m_y.Set(kHeight / 2.0f);
    m_billboard->m_z.Set(3.0f);
    Place();
    const Vec3 t = m_transform->m_translation.Get(true);
    EXPECT_NEAR(t[0], 0.0, 1e-6);
    EXPECT_NEAR(t[1], 0.0, 1e-6);
    EXPECT_NEAR(t[2], 2.0, 1e-6) << "3 units before the camera at z = 5";
}

TEST_F(BillboardTest, ScreenAlignedContentTurnsWithTheCamera)
{
    m_billboard->m_rotationType.Set(1);
    Viewport()->GetCameraTransform()->m_rotation.Set(Rotation(Vec3(0, 1, 0), 0.5));
    Place();
    const Rotation r = m_transform->m_rotation.Get(true);
    // Angle times the axis's y is compared, so an axis pointing down with the angle negated passes
    // too.
    EXPECT_NEAR(r.GetAngle() * r.GetAxis()[1], 0.5, 1e-6);
}

TEST_F(BillboardTest, SeparatorWithoutBillboardFlagHidesIt)
{
    m_billboard->m_sizeType.Set(1);
    m_billboard->m_size.Set(100.0f);
    SgScanAction scan;
    scan.Apply(Viewport()->GetNodara());
    // Clears the object's flags after the scan, which would otherwise set them again; the action
    // then skips the object and the scale stays 1.
    SgScanCache::SetFlags(m_object, 0);
    SgWinAlignedRenderAction action(Viewport());
    action.Apply(Viewport()->GetNodara());
    EXPECT_EQ(m_transform->m_scaleFactor.Get(true)[0], 1.0);
}

TEST_F(ViewportTest, DirtyRectangleSpansTheChangedObjects)
{
    // Cubes of size 0.5 at (-1.5, -1.5) and (1.5, 1.5), so the rectangle must reach past the
    // quarter lines, 16 and 48 in a 64-pixel window.
    SgObject *left = AddCube(Color(1, 0, 0, 1), 0.5);
    left->GetTransform(true)->m_translation.Set(Vec3(-1.5, -1.5, 0));
    SgObject *right = AddCube(Color(1, 0, 0, 1), 0.5);
    right->GetTransform(true)->m_translation.Set(Vec3(1.5, 1.5, 0));
    SgSceneManager manager;
    EXPECT_TRUE(manager.IsEmpty());
    SgPathList changed;
    // Each changed path runs from the root to the object, as Update expects.
    for (SgObject *object : {left, right}) {
        SgPath path;
        path.Append(Root());
        path.Append(object);
        changed.Add(path);
    }
    ASSERT_TRUE(manager.Update(changed, m_viewer));
    EXPECT_LT(manager.GetMinX(), kWidth / 4);
    EXPECT_LT(manager.GetMinY(), kHeight / 4);
    EXPECT_GT(manager.GetMaxX(), 3 * kWidth / 4);
    EXPECT_GT(manager.GetMaxY(), 3 * kHeight / 4);

    SgSceneManager untouched;
    auto *note = new SgInfo;
    Root()->AddChild(note);
    SgPathList noGeometry;
    SgPath path;
    path.Append(Root());
    path.Append(note);
    noGeometry.Add(path);
    // A path ending at a node with no geometry makes Update return false and leaves the new
    // manager empty.
    EXPECT_FALSE(untouched.Update(noGeometry, m_viewer));
    EXPECT_TRUE(untouched.IsEmpty()) << "a node without geometry leaves the rectangle as it was";
}

} // namespace
