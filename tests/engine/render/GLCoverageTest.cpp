// Leaving out the triangles that fall between pixel centres: which are left
// out for a given mapping, when none may be, and that GL draws the same
// pixels and depths from what is kept as from the whole mesh.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <ostream>
#include <random>
#include <vector>

#include "engine/render/GLCoverage.h"
#include "engine/render/GLVertexArray.h"
#include "platform/gl/OffscreenGLContext.h"
#include "platform/glentry/GLEntryPoints.h"
#include "tests/engine/render/DriverDrawLog.h"

namespace {

constexpr int kWidth = 10;
constexpr int kHeight = 10;
constexpr GLfloat kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// glOrtho(0, 10, 0, 10, -1, 1): a point's x and y are its window position.
constexpr GLfloat kWindowOrtho[16] = {2.0f / kWidth, 0, 0, 0, 0, 2.0f / kHeight, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
constexpr GLint kViewport[4] = {0, 0, kWidth, kHeight};
// Enough triangles for any box of the window to be worth framing.
constexpr std::size_t kMany = 1000000;

struct TriangleCase {
    const char *name;
    Vec3f corners[3];
    bool kept;
};
void PrintTo(const TriangleCase &c, std::ostream *out)
{
    *out << c.name;
}

class TriangleCoverageTest : public ::testing::TestWithParam<TriangleCase> {};

// Pixel centres lie at half pixels: (1.5, 1.5), (2.5, 1.5) and so on.
TEST_P(TriangleCoverageTest, IsLeftOutOnlyWhenNoPixelCentreIsWithinItsReach)
{
    const TriangleCase &c = GetParam();
    GLCoverage view(kIdentity, kWindowOrtho, kViewport);
    Vec3f low = c.corners[0], high = c.corners[0];
    for (const Vec3f &p : c.corners)
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = std::min(low[axis], p[axis]);
            high[axis] = std::max(high[axis], p[axis]);
        }
    ASSERT_TRUE(view.Frame(low, high, kMany));
    const GLuint triangle[3] = {0, 1, 2};
    std::vector<GLCoverage::WindowPoint> window;
    std::vector<GLuint> kept;
    GLuint lowest = 0, highest = 0;
    view.Keep(c.corners, 3, triangle, 3, window, kept, lowest, highest);
    EXPECT_EQ(kept.size(), c.kept ? 3u : 0u);
    if (c.kept) {
        EXPECT_EQ(lowest, 0u);
        EXPECT_EQ(highest, 2u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Triangles, TriangleCoverageTest,
    ::testing::Values(
        TriangleCase{"BetweenFourCentres", {{1.6f, 1.6f, 0}, {2.4f, 1.6f, 0}, {2.0f, 2.4f, 0}}, false},
        TriangleCase{"AroundACentre", {{1.2f, 1.2f, 0}, {1.8f, 1.2f, 0}, {1.5f, 1.8f, 0}}, true},
        TriangleCase{"CornerOnACentre", {{1.5f, 1.5f, 0}, {1.9f, 1.6f, 0}, {1.7f, 1.9f, 0}}, true},
        TriangleCase{"NearerACentreThanRoundingCanTell", {{1.52f, 1.55f, 0}, {2.4f, 1.6f, 0}, {2.0f, 2.4f, 0}}, true},
        // Its rectangle holds a centre the triangle itself misses, by more
        // than the corners can be off: left out, whichever way it winds.
        TriangleCase{"MissesTheCentreItsRectangleHolds", {{1.0f, 1.0f, 0}, {1.6f, 1.0f, 0}, {1.0f, 1.6f, 0}}, false},
        TriangleCase{"ClockwiseMissesTheCentreItsRectangleHolds", {{1.0f, 1.0f, 0}, {1.0f, 1.6f, 0}, {1.6f, 1.0f, 0}}, false},
        TriangleCase{"ClockwiseAroundACentre", {{1.2f, 1.2f, 0}, {1.5f, 1.8f, 0}, {1.8f, 1.2f, 0}}, true},
        // Its side passes a centre closer than the corners can be off.
        TriangleCase{"SideNearerACentreThanRoundingCanTell", {{1.0f, 1.0f, 0}, {1.97f, 1.0f, 0}, {1.0f, 1.97f, 0}}, true},
        // A diagonal sliver whose rectangle holds four centres and which
        // passes two of them at an eighth of a pixel.
        TriangleCase{"DiagonalSliverPastFourCentres", {{1.0f, 1.25f, 0}, {2.9f, 3.05f, 0}, {2.9f, 3.1f, 0}}, false},
        // No side has a sure direction: kept.
        TriangleCase{"FlatAcrossACentre", {{1.0f, 1.0f, 0}, {2.0f, 2.0f, 0}, {1.25f, 1.25f, 0}}, true},
        // Over more centres than are tested one by one: kept.
        TriangleCase{"LargeMissingNone", {{0.2f, 0.2f, 0}, {8.8f, 0.3f, 0}, {0.4f, 8.9f, 0}}, true},
        TriangleCase{"LongSliverBetweenTwoRows", {{0.0f, 1.3f, 0}, {9.0f, 1.3f, 0}, {9.0f, 1.4f, 0}}, false},
        TriangleCase{"LongSliverBetweenTwoColumns", {{1.6f, 0.0f, 0}, {1.7f, 0.0f, 0}, {1.65f, 9.0f, 0}}, false},
        TriangleCase{"LongSliverAcrossARow", {{0.0f, 1.45f, 0}, {9.0f, 1.45f, 0}, {9.0f, 1.56f, 0}}, true},
        TriangleCase{"PointOnACentre", {{2.5f, 2.5f, 0}, {2.5f, 2.5f, 0}, {2.5f, 2.5f, 0}}, true},
        TriangleCase{"PointBetweenCentres", {{2.7f, 2.7f, 0}, {2.7f, 2.7f, 0}, {2.7f, 2.7f, 0}}, false},
        TriangleCase{"OutsideTheViewportBetweenCentres", {{-3.4f, 12.6f, 0}, {-3.3f, 12.6f, 0}, {-3.35f, 12.7f, 0}}, false}),
    [](const ::testing::TestParamInfo<TriangleCase> &info) { return info.param.name; });

// How far a corner reaches follows the rasteriser's grid: a triangle a
// 30th of a pixel from a centre is kept where the grid is not known, and
// left out where corners move by a 512th at most.
TEST(TriangleCoverageTest, ReachFollowsTheRasterisersGrid)
{
    struct Case {
        const char *renderer;
        bool kept;
    };
    const Case cases[] = {{"llvmpipe (LLVM 15.0.6, 256 bits)", false}, {"softpipe", true}, {nullptr, true}};
    const Vec3f corners[3] = {{1.53f, 1.53f, 0}, {1.9f, 1.53f, 0}, {1.53f, 1.9f, 0}};
    const GLuint triangle[3] = {0, 1, 2};
    for (const Case &c : cases) {
        GLCoverage view(kIdentity, kWindowOrtho, kViewport, GLCoverage::Snapping(c.renderer));
        ASSERT_TRUE(view.Frame({1.53f, 1.53f, 0}, {1.9f, 1.9f, 0}, kMany));
        std::vector<GLCoverage::WindowPoint> window;
        std::vector<GLuint> kept;
        GLuint lowest = 0, highest = 0;
        view.Keep(corners, 3, triangle, 3, window, kept, lowest, highest);
        EXPECT_EQ(kept.size(), c.kept ? 3u : 0u) << (c.renderer ? c.renderer : "(none)");
    }
}

// A mesh whose whole box falls between pixel centres along one axis or
// both keeps nothing, and none of its points is mapped to find that out;
// a box reaching a centre maps them all and keeps what reaches one.
struct BoxCase {
    const char *name;
    Vec3f low;
    Vec3f high;
    bool mapped;
    std::size_t kept;
};
void PrintTo(const BoxCase &c, std::ostream *out)
{
    *out << c.name;
}

class BoxCoverageTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(BoxCoverageTest, MapsNoPointOfABoxBetweenPixelCentres)
{
    const BoxCase &c = GetParam();
    // Four corners of the box in its plane and two triangles across it, and
    // a point in its middle with a sliver to each corner.
    const Vec3f mid{(c.low.x + c.high.x) / 2, (c.low.y + c.high.y) / 2, 0};
    const Vec3f points[5] = {{c.low.x, c.low.y, 0}, {c.high.x, c.low.y, 0}, {c.high.x, c.high.y, 0},
                             {c.low.x, c.high.y, 0}, mid};
    const GLuint triangles[12] = {0, 1, 2, 0, 2, 3, 4, 4, 0, 4, 4, 2};
    GLCoverage view(kIdentity, kWindowOrtho, kViewport);
    ASSERT_TRUE(view.Frame(c.low, c.high, kMany));
    std::vector<GLCoverage::WindowPoint> window;
    std::vector<GLuint> kept{7, 7, 7};
    GLuint lowest = 0, highest = 0;
    view.Keep(points, 5, triangles, 12, window, kept, lowest, highest);
    EXPECT_EQ(window.size(), c.mapped ? 5u : 0u) << "points mapped";
    EXPECT_EQ(kept.size(), c.kept);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, BoxCoverageTest,
    ::testing::Values(BoxCase{"BetweenColumns", {1.6f, 0.2f, 0}, {2.4f, 4.8f, 0}, false, 0},
                      BoxCase{"BetweenRows", {0.2f, 3.6f, 0}, {4.8f, 4.4f, 0}, false, 0},
                      BoxCase{"BetweenBoth", {6.6f, 6.6f, 0}, {7.4f, 7.4f, 0}, false, 0},
                      BoxCase{"FlatBetweenColumns", {2.7f, 1.0f, 0}, {2.7f, 3.0f, 0}, false, 0},
                      BoxCase{"OutsideTheViewportBetweenColumns", {-3.4f, 12.2f, 0}, {-2.6f, 14.0f, 0}, false, 0},
                      BoxCase{"AroundOneCentre", {1.2f, 1.2f, 0}, {1.8f, 1.8f, 0}, true, 12},
                      // Of the two triangles across it, the one whose corner
                      // is on the centre.
                      BoxCase{"ACentreOnItsCorner", {1.5f, 1.2f, 0}, {2.4f, 1.5f, 0}, true, 3},
                      BoxCase{"OverManyCentres", {0.1f, 0.1f, 0}, {9.9f, 9.9f, 0}, true, 12}),
    [](const ::testing::TestParamInfo<BoxCase> &info) { return info.param.name; });

// A perspective projection with the eye at the origin looking down -z.
void Frustum(GLfloat out[16], double nearDistance, double farDistance)
{
    const double n = nearDistance, f = farDistance;
    const GLfloat m[16] = {GLfloat(n), 0, 0, 0, 0, GLfloat(n), 0, 0, 0, 0, GLfloat(-(f + n) / (f - n)), -1,
                           0, 0, GLfloat(-2 * f * n / (f - n)), 0};
    std::copy(m, m + 16, out);
}

// Where leaving out cannot be sure, or cannot pay, nothing is framed and
// every triangle is kept.
TEST(GLCoverageFrameTest, NothingIsLeftOutWhereItCannotBeSureOrPay)
{
    const GLuint triangle[3] = {0, 1, 2};
    std::vector<GLCoverage::WindowPoint> window;
    std::vector<GLuint> kept;
    GLuint lowest = 0, highest = 0;
    const Vec3f between[3] = {{1.6f, 1.6f, 0}, {2.4f, 1.6f, 0}, {2.0f, 2.4f, 0}};

    GLCoverage flat(kIdentity, kWindowOrtho, kViewport);
    EXPECT_FALSE(flat.Frame({1.6f, 1.6f, 0}, {2.4f, 2.4f, 0}, 0)) << "a box of more pixels than triangles";
    flat.Keep(between, 3, triangle, 3, window, kept, lowest, highest);
    EXPECT_EQ(kept.size(), 3u) << "with no box framed every triangle is kept";

    GLfloat perspective[16];
    Frustum(perspective, 1.0, 100.0);
    GLCoverage deep(kIdentity, perspective, kViewport);
    EXPECT_FALSE(deep.Frame({-0.1f, -0.1f, -5.0f}, {0.1f, 0.1f, 0.5f}, kMany)) << "a box reaching behind the eye";
    EXPECT_TRUE(deep.Frame({-0.01f, -0.01f, -5.1f}, {0.01f, 0.01f, -5.0f}, kMany)) << "a small box in front";

    // Far from the origin and moved back to it: the matrices' terms are
    // large and cancel, and single precision can no longer place a corner
    // within the margin.
    const GLfloat back[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1e6f, -1e6f, 0, 1};
    GLCoverage cancelling(back, kWindowOrtho, kViewport);
    EXPECT_FALSE(cancelling.Frame({1e6f + 1.0f, 1e6f + 1.0f, 0}, {1e6f + 3.0f, 1e6f + 3.0f, 0}, kMany));
}

// A unit sphere of rings and meridians, as an indexed batch: a few pixels
// across, most of its triangles fall between pixel centres.
GLVertexArray::IndexedBatch Sphere(int segments)
{
    GLVertexArray::IndexedBatch sphere;
    const double pi = std::numbers::pi;
    for (int ring = 0; ring <= segments; ++ring)
        for (int side = 0; side < segments; ++side) {
            const double up = pi * ring / segments, around = 2 * pi * side / segments;
            const Vec3f normal{float(std::sin(up) * std::cos(around)), float(std::cos(up)),
                               float(std::sin(up) * std::sin(around))};
            sphere.points.push_back(normal);
            sphere.normals.push_back(normal);
        }
    const auto at = [segments](int ring, int side) { return GLuint(ring * segments + side % segments); };
    for (int ring = 0; ring < segments; ++ring)
        for (int side = 0; side < segments; ++side)
            sphere.triangles.insert(sphere.triangles.end(), {at(ring, side), at(ring + 1, side), at(ring + 1, side + 1),
                                                             at(ring, side), at(ring + 1, side + 1), at(ring, side + 1)});
    return sphere;
}

struct ViewCase {
    const char *name;
    bool perspective;
    // A sub-pixel shift of the picture, as an anti-aliasing pass makes.
    double jitterX;
    double jitterY;
    GLint viewport[4];
    // The largest sphere's radius; the smallest is 0.05.
    float largest = 0.6f;
};
void PrintTo(const ViewCase &c, std::ostream *out)
{
    *out << c.name;
}

class CoverageDrawTest : public ::testing::TestWithParam<ViewCase> {
protected:
    static constexpr int kSize = 96;

    void SetUp() override { ASSERT_TRUE(m_context.MakeCurrent()); }

    // Colours and depths of the whole picture.
    std::vector<unsigned char> Picture()
    {
        glFinish();
        std::vector<unsigned char> picture(static_cast<size_t>(kSize) * kSize * 8);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
        glReadPixels(0, 0, kSize, kSize, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, picture.data() + picture.size() / 2);
        return picture;
    }

    OffscreenGLContext m_context{kSize, kSize};
};

// Spheres at random places, some across the near plane, the edges of the
// view or one another, lit from both sides as the renderer lights them:
// drawn with their uncovering triangles left out, the colour and depth of
// every pixel are those of the whole meshes drawn.
TEST_P(CoverageDrawTest, KeptTrianglesDrawTheSamePixelsAsTheWholeMesh)
{
    const ViewCase &c = GetParam();
    const GLVertexArray::IndexedBatch sphere = Sphere(24);
    std::mt19937 places(7);
    std::uniform_real_distribution<float> across(-12.0f, 12.0f), deep(-40.0f, -0.5f), size(0.05f, c.largest);
    struct Place {
        float x, y, z, radius;
    };
    std::vector<Place> spheres(300);
    for (Place &p : spheres)
        p = {across(places), across(places), c.perspective ? deep(places) : -5.0f, size(places)};

    glViewport(c.viewport[0], c.viewport[1], c.viewport[2], c.viewport[3]);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The jitter moves the picture by a fraction of a pixel of the viewport.
    glTranslated(2.0 * c.jitterX / c.viewport[2], 2.0 * c.jitterY / c.viewport[3], 0.0);
    if (c.perspective)
        glFrustum(-0.5, 0.5, -0.5, 0.5, 1.0, 60.0);
    else
        glOrtho(-13.0, 13.0, -13.0, 13.0, 1.0, 60.0);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    glEnable(GL_NORMALIZE);
    glClearColor(0.2f, 0.3f, 0.4f, 1.0f);

    GLVertexArray array(0);
    rendertest::DriverDrawLog log;
    ASSERT_TRUE(log.Watching()) << "the offscreen library's draws cannot be watched";
    int framed = 0;
    // The margin the renderer gives this driver: the finest it gives any.
    const double snapping = GLCoverage::Snapping(reinterpret_cast<const char *>(glGetString(GL_RENDERER)));
    const auto draw = [&](bool leaveOut) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (const Place &p : spheres) {
            glLoadIdentity();
            glTranslatef(p.x, p.y, p.z);
            glScalef(p.radius, p.radius, p.radius);
            std::optional<GLCoverage> view = leaveOut ? GLCoverage::Current(snapping) : std::nullopt;
            if (view && view->Frame({-1, -1, -1}, {1, 1, 1}, sphere.triangles.size() / 3)) {
                ++framed;
                array.applyGL(sphere, *view);
            } else {
                array.applyGL(sphere);
            }
        }
        return Picture();
    };
    const std::vector<unsigned char> whole = draw(false);
    const int wholeTriangles = log.Triangles();
    const std::vector<unsigned char> kept = draw(true);
    const int keptTriangles = log.Triangles() - wholeTriangles;

    int differing = 0;
    for (size_t i = 0; i < whole.size(); ++i)
        differing += whole[i] != kept[i] ? 1 : 0;
    EXPECT_EQ(differing, 0) << "bytes of colour and depth that differ";
    EXPECT_GT(framed, static_cast<int>(spheres.size()) / 2) << "most spheres are small on screen";
    EXPECT_LT(keptTriangles, wholeTriangles / 3) << "of " << wholeTriangles;
    int shown = 0;
    for (size_t i = 0; i < whole.size() / 2; i += 4)
        shown += whole[i] != 51 ? 1 : 0;
    EXPECT_GT(shown, 200) << "the spheres show";
}

// A crowd of spheres of distinct sizes, each a pixel or a few across under
// views of their own (and some a dozen pixels across): the grouped Keep
// keeps exactly the triangles that the triangle-by-triangle Keep keeps,
// maps each point of a mesh at most once however many of its groups the
// point lies in, and on meshes of many groups tests the boxes of far fewer
// groups than the meshes hold (neighbouring groups are passed over by a box
// around them, where every group's box was tested one by one). Spheres a
// dozen pixels across are partly looked at one by one.
TEST(GLCoverageGroupsTest, KeepTheSameTrianglesMappingEachPointOnce)
{
    struct Case {
        const char *name;
        int segments;
        bool perspective;
        float smallest;
        float largest;
        // The most boxes tested, as a share of the groups of the meshes
        // looked at: a coarse mesh's tiles or a sphere a dozen pixels across
        // are not small beside the pixel spacing, and tiles are then left
        // alone.
        double boxShare;
        // Whether most spheres framed are looked at group by group (else
        // most are large enough on screen beside their groups to be looked
        // at one by one).
        bool mostGrouped;
    };
    const Case cases[] = {
        {"coarse spheres, perspective", 12, true, 0.15f, 0.45f, 1.0, true},
        {"spheres of the renderer's size, perspective", 24, true, 0.15f, 0.45f, 0.7, true},
        {"fine spheres, perspective", 40, true, 0.15f, 0.45f, 0.6, true},
        {"spheres of the renderer's size, parallel", 24, false, 0.15f, 0.45f, 0.7, true},
        {"fine spheres, parallel", 40, false, 0.15f, 0.45f, 0.6, true},
        {"fine spheres a dozen pixels across", 40, true, 1.5f, 2.5f, 1.0, false},
    };
    constexpr GLint kView[4] = {0, 0, 640, 480};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GLVertexArray::IndexedBatch sphere = Sphere(c.segments);
        const std::size_t corners = sphere.triangles.size();
        const std::size_t count = sphere.points.size();
        const GLCoverage::Groups groups(sphere.points.data(), count, sphere.triangles.data(), corners);
        ASSERT_GT(groups.size(), 8u);
        GLfloat projection[16];
        if (c.perspective) {
            Frustum(projection, 1.0, 400.0);
            // A view about 2 units across at the near plane, 640 x 480.
            projection[0] = 1.0f;
            projection[5] = 640.0f / 480.0f;
        } else {
            std::copy(kIdentity, kIdentity + 16, projection);
            projection[0] = 2.0f / 230.0f;
            projection[5] = 2.0f / (230.0f * 480.0f / 640.0f);
            projection[10] = -2.0f / 399.0f;
            projection[14] = -401.0f / 399.0f;
        }
        std::mt19937 places(11);
        std::uniform_real_distribution<float> across(-0.4f, 0.4f), deep(80.0f, 160.0f), size(c.smallest, c.largest);
        std::size_t framed = 0, grouped = 0, groupsOfGrouped = 0, keptSum = 0;
        std::uint64_t mappedMost = 0, mappedAll = 0;
        const std::uint64_t testedBefore = GLCoverage::BoxesTestedOnThisThread();
        for (int i = 0; i < 400; ++i) {
            const float depth = deep(places);
            const float radius = size(places);
            // Each sphere stretched along one axis a little: shapes of
            // distinct sizes drawn from one unit mesh under a scale.
            const float stretch = 1.0f + 0.5f * float(i % 3);
            GLfloat modelview[16] = {radius, 0, 0, 0, 0, radius * stretch, 0, 0, 0, 0, radius, 0,
                                     across(places) * depth, across(places) * depth * 0.75f, -depth, 1};
            GLCoverage view(modelview, projection, kView, 1.0 / 64.0);
            if (!view.Frame({-1, -1, -1}, {1, 1, 1}, corners / 3))
                continue;
            ++framed;
            std::vector<GLCoverage::WindowPoint> window;
            std::vector<GLuint> one;
            GLuint lowOne = 0, highOne = 0, lowGrouped = 0, highGrouped = 0;
            view.Keep(sphere.points.data(), count, sphere.triangles.data(), corners, window, one, lowOne, highOne);
            const std::uint64_t keeps = GLCoverage::GroupedKeepsOnThisThread();
            const std::uint64_t mapped = GLCoverage::PointsMappedOnThisThread();
            std::vector<GLuint> byGroups;
            view.Keep(sphere.points.data(), count, sphere.triangles.data(), corners, groups, window, byGroups,
                      lowGrouped, highGrouped);
            if (GLCoverage::GroupedKeepsOnThisThread() != keeps) {
                ++grouped;
                groupsOfGrouped += groups.size();
            }
            const std::uint64_t mappedNow = GLCoverage::PointsMappedOnThisThread() - mapped;
            mappedMost = std::max(mappedMost, mappedNow);
            mappedAll += mappedNow;
            ASSERT_EQ(byGroups, one) << "sphere " << i;
            if (!one.empty()) {
                EXPECT_EQ(lowGrouped, lowOne);
                EXPECT_EQ(highGrouped, highOne);
            }
            keptSum += one.size();
        }
        ASSERT_GT(framed, 100u) << "most spheres are framed";
        if (c.mostGrouped)
            EXPECT_GE(double(grouped), 0.85 * double(framed)) << "spheres a few pixels across";
        else
            EXPECT_LE(double(grouped), 0.5 * double(framed)) << "spheres a dozen pixels across";
        EXPECT_GT(grouped, 0u);
        EXPECT_GT(keptSum, 0u) << "the spheres show";
        EXPECT_LE(mappedMost, count) << "points mapped by one Keep of a mesh of " << count;
        EXPECT_GT(mappedAll, 0u);
        const std::uint64_t tested = GLCoverage::BoxesTestedOnThisThread() - testedBefore;
        EXPECT_LE(double(tested), c.boxShare * double(groupsOfGrouped))
            << tested << " boxes tested for " << grouped << " spheres of " << groups.size() << " groups";
    }
}

// Spheres of distinct meshes drawn at given widths in pixels under a
// parallel view: a mesh a few pixels across is looked at group by group and
// maps fewer points than it has, one many pixels across beside its groups
// (most of whose boxes then hold a centre) is looked at one by one, testing
// no box and mapping each point once; either way the same triangles are
// kept. Groups made of another mesh are never used.
TEST(GLCoverageGroupsTest, GroupsAreLookedAtOnlyWhereMostFallBetweenCentres)
{
    struct Case {
        const char *name;
        int segments;
        // The mesh the groups are made of, where it is another.
        int groupedSegments;
        double pixels;
        bool grouped;
        // The most points mapped by the grouped Keep, as a share of the
        // mesh's.
        double pointShare;
    };
    const Case cases[] = {
        {"coarse sphere 2 pixels across", 12, 12, 2.0, true, 0.5},
        {"coarse sphere 8 pixels across", 12, 12, 8.0, false, 1.0},
        {"sphere of the renderer's size 2 pixels across", 24, 24, 2.0, true, 0.5},
        {"sphere of the renderer's size 4 pixels across", 24, 24, 4.0, true, 0.7},
        {"sphere of the renderer's size 20 pixels across", 24, 24, 20.0, false, 1.0},
        {"fine sphere 3 pixels across", 40, 40, 3.0, true, 0.5},
        {"fine sphere 6 pixels across", 40, 40, 6.0, true, 0.7},
        {"fine sphere 20 pixels across", 40, 40, 20.0, false, 1.0},
        {"fine sphere 40 pixels across", 40, 40, 40.0, false, 1.0},
        {"fine sphere with a coarse sphere's groups", 40, 12, 3.0, false, 1.0},
        {"coarse sphere with a fine sphere's groups", 12, 40, 2.0, false, 1.0},
    };
    constexpr GLint kView[4] = {0, 0, 640, 480};
    // glOrtho(0, 640, 0, 480, -1000, 1000): x and y are window positions.
    const GLfloat projection[16] = {2.0f / 640, 0, 0, 0, 0, 2.0f / 480, 0, 0, 0, 0, -1.0f / 1000, 0, -1, -1, 0, 1};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const GLVertexArray::IndexedBatch sphere = Sphere(c.segments);
        const GLVertexArray::IndexedBatch groupedSphere = Sphere(c.groupedSegments);
        const GLCoverage::Groups groups(groupedSphere.points.data(), groupedSphere.points.size(),
                                        groupedSphere.triangles.data(), groupedSphere.triangles.size());
        const std::size_t corners = sphere.triangles.size(), count = sphere.points.size();
        // A radius of half the width, off the pixel grid by a distinct
        // fraction each time.
        const float radius = float(c.pixels / 2);
        const GLfloat modelview[16] = {radius, 0, 0, 0, 0, radius, 0, 0, 0, 0, radius, 0,
                                       float(320.37 + c.pixels / 7), float(240.61 - c.pixels / 11), 0, 1};
        GLCoverage view(modelview, projection, kView, 1.0 / 64.0);
        ASSERT_TRUE(view.Frame({-1, -1, -1}, {1, 1, 1}, corners / 3));
        std::vector<GLCoverage::WindowPoint> window;
        std::vector<GLuint> one, byGroups;
        GLuint lowOne = 0, highOne = 0, lowGrouped = 0, highGrouped = 0;
        view.Keep(sphere.points.data(), count, sphere.triangles.data(), corners, window, one, lowOne, highOne);
        const std::uint64_t keeps = GLCoverage::GroupedKeepsOnThisThread();
        const std::uint64_t tested = GLCoverage::BoxesTestedOnThisThread();
        const std::uint64_t mapped = GLCoverage::PointsMappedOnThisThread();
        view.Keep(sphere.points.data(), count, sphere.triangles.data(), corners, groups, window, byGroups, lowGrouped,
                  highGrouped);
        const std::uint64_t testedNow = GLCoverage::BoxesTestedOnThisThread() - tested;
        const std::uint64_t mappedNow = GLCoverage::PointsMappedOnThisThread() - mapped;
        EXPECT_EQ(byGroups, one);
        EXPECT_FALSE(one.empty()) << "the sphere shows";
        EXPECT_EQ(lowGrouped, lowOne);
        EXPECT_EQ(highGrouped, highOne);
        EXPECT_EQ(GLCoverage::GroupedKeepsOnThisThread() - keeps, c.grouped ? 1u : 0u);
        if (c.grouped) {
            EXPECT_GT(testedNow, 0u);
            EXPECT_LE(testedNow, groups.size());
            EXPECT_LE(double(mappedNow), c.pointShare * double(count)) << "points mapped of " << count;
        } else {
            EXPECT_EQ(testedNow, 0u);
            EXPECT_EQ(mappedNow, count);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Views, CoverageDrawTest,
                         ::testing::Values(ViewCase{"Perspective", true, 0.0, 0.0, {0, 0, 96, 96}},
                                           ViewCase{"Orthographic", false, 0.0, 0.0, {0, 0, 96, 96}},
                                           ViewCase{"JitteredPerspective", true, 0.37, -0.29, {0, 0, 96, 96}},
                                           ViewCase{"OffsetViewport", true, 0.0, 0.0, {11, 7, 80, 70}},
                                           // Spheres of a pixel or less: their
                                           // triangles are a fraction of the
                                           // snapping margin across.
                                           ViewCase{"TinySpheres", true, 0.13, 0.41, {0, 0, 96, 96}, 0.2f}),
                         [](const ::testing::TestParamInfo<ViewCase> &info) { return info.param.name; });

// Renderers that rasterise on the processor leave triangles out; a
// graphics card's draws whole meshes from its lists.
TEST(GLCoverageRendererTest, OnlyRasterisersOnTheProcessorLeaveTrianglesOut)
{
    struct Case {
        const char *renderer;
        bool software;
    };
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Mesa X11 swrast", true},
        {"Software Rasterizer", true},
        {"Google SwiftShader", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-9-amd64)", false},
        {"", false},
        {nullptr, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GLCoverage::RasterisesInSoftware(c.renderer), c.software) << (c.renderer ? c.renderer : "(none)");
}

// Draws whose pixels GL makes otherwise, or that GL keeps for other views,
// get no mapping: everything is drawn.
TEST(GLCoverageCurrentTest, NoMappingWhereLeavingOutCouldChangeWhatGLDoes)
{
    OffscreenGLContext context(16, 16);
    ASSERT_TRUE(context.MakeCurrent());
    EXPECT_TRUE(GLCoverage::Current().has_value()) << "a plain draw";

    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    EXPECT_FALSE(GLCoverage::Current().has_value()) << "polygons drawn as lines";
    glPolygonMode(GL_BACK, GL_FILL);
    EXPECT_FALSE(GLCoverage::Current().has_value()) << "front faces drawn as lines";
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

    glEnable(GL_POLYGON_SMOOTH);
    EXPECT_FALSE(GLCoverage::Current().has_value()) << "smoothed polygons";
    glDisable(GL_POLYGON_SMOOTH);

    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    const bool whileCompiling = GLCoverage::Current().has_value();
    glEndList();
    glDeleteLists(list, 1);
    EXPECT_FALSE(whileCompiling) << "a display list being compiled";

    {
        // The shader functions by name: other sources of this test program
        // see GL's header without their declarations.
        const auto gl = [](const char *name) { return GLEntry::Target(name); };
        const auto createShader = reinterpret_cast<PFNGLCREATESHADERPROC>(gl("glCreateShader"));
        const auto shaderSource = reinterpret_cast<PFNGLSHADERSOURCEPROC>(gl("glShaderSource"));
        const auto compileShader = reinterpret_cast<PFNGLCOMPILESHADERPROC>(gl("glCompileShader"));
        const auto createProgram = reinterpret_cast<PFNGLCREATEPROGRAMPROC>(gl("glCreateProgram"));
        const auto attachShader = reinterpret_cast<PFNGLATTACHSHADERPROC>(gl("glAttachShader"));
        const auto linkProgram = reinterpret_cast<PFNGLLINKPROGRAMPROC>(gl("glLinkProgram"));
        const auto programStatus = reinterpret_cast<PFNGLGETPROGRAMIVPROC>(gl("glGetProgramiv"));
        const auto useProgram = reinterpret_cast<PFNGLUSEPROGRAMPROC>(gl("glUseProgram"));
        const GLuint shader = createShader(GL_VERTEX_SHADER);
        const char *source = "void main() { gl_Position = ftransform(); }";
        shaderSource(shader, 1, &source, nullptr);
        compileShader(shader);
        const GLuint program = createProgram();
        attachShader(program, shader);
        linkProgram(program);
        GLint linked = 0;
        programStatus(program, GL_LINK_STATUS, &linked);
        ASSERT_TRUE(linked) << "a vertex shader of the simplest kind";
        useProgram(program);
        EXPECT_FALSE(GLCoverage::Current().has_value()) << "a shader program";
        useProgram(0);
    }

    GLuint names[4];
    glSelectBuffer(4, names);
    glRenderMode(GL_SELECT);
    const bool whileSelecting = GLCoverage::Current().has_value();
    glRenderMode(GL_RENDER);
    EXPECT_FALSE(whileSelecting) << "selection";
    EXPECT_TRUE(GLCoverage::Current().has_value()) << "a plain draw again";
}

} // namespace
