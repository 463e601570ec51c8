// Stencil shadows: the shadow frame darkens the floor under an object, and
// the library's failures (no stencil bits, a light inside an object's
// sphere, null records) are reported and drawn through, never fatal.
#include "tests/engine/render/RenderFrameFixture.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/nodes/geometry/SgCone.h"
#include "engine/nodes/geometry/SgCylinder.h"
#include "engine/nodes/geometry/SgPolyLine.h"
#include "engine/nodes/groups/SgLOD.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgDrawStyle.h"
#include "engine/nodes/properties/SgLight.h"
#include "engine/nodes/properties/SgLightModel.h"
#include "engine/render/RtsShadows.h"
#include "engine/render/SgShadowCache.h"
#include "engine/render/SgShadowCasterAction.h"
#include "platform/SgDiagHandler.h"

namespace {

using namespace rendertest;

int Brightness(const Pixel &p)
{
    return p[0] + p[1] + p[2];
}

std::string Text(const Pixel &p)
{
    return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) + ")";
}

int g_draws = 0;
void CountDraw(GLenum, void *)
{
    ++g_draws;
}
void DrawNothing(void *) {}

// A 20 x 20 floor at z = -7 seen from above (orthographic), lit by the
// enabled lights; counts the draws that add a light (blending on).
int g_additiveDraws = 0;
void LookAtTheFloor()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-10, 10, -10, 10, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
void DrawFloorQuad()
{
    const GLfloat white[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, white);
    glBegin(GL_QUADS);
    glNormal3f(0, 0, 1);
    glVertex3f(-10, -10, -7);
    glVertex3f(10, -10, -7);
    glVertex3f(10, 10, -7);
    glVertex3f(-10, 10, -7);
    glEnd();
}
void DrawFloor(GLenum, void *)
{
    if (glIsEnabled(GL_BLEND))
        ++g_additiveDraws;
    LookAtTheFloor();
    DrawFloorQuad();
}
// A 2 x 2 square around the point the data names, at z = 0.
void DrawSquare(void *data)
{
    const float *c = static_cast<const float *>(data);
    glBegin(GL_QUADS);
    glNormal3f(0, 0, 1);
    glVertex3f(c[0] - 1, c[1] - 1, 0);
    glVertex3f(c[0] + 1, c[1] - 1, 0);
    glVertex3f(c[0] + 1, c[1] + 1, 0);
    glVertex3f(c[0] - 1, c[1] + 1, 0);
    glEnd();
}

// The same square as 400 small ones apart: an outline too long for a volume,
// which is projected from the light as a raster instead.
void DrawScatteredSquare(void *data)
{
    const float *c = static_cast<const float *>(data);
    glBegin(GL_QUADS);
    glNormal3f(0, 0, 1);
    for (int i = 0; i < 400; ++i) {
        const float x = c[0] - 1 + 0.1f * float(i % 20), y = c[1] - 1 + 0.1f * float(i / 20);
        glVertex3f(x, y, 0);
        glVertex3f(x + 0.09f, y, 0);
        glVertex3f(x + 0.09f, y + 0.09f, 0);
        glVertex3f(x, y + 0.09f, 0);
    }
    glEnd();
}

// The floor as the scene, or as the receivers of a scene that only looks at
// it; counting the scene's draws.
int g_sceneDraws = 0;
void DrawFloorCounted(GLenum light, void *data)
{
    ++g_sceneDraws;
    DrawFloor(light, data);
}
void LookAtTheFloorCounted(GLenum, void *)
{
    ++g_sceneDraws;
    LookAtTheFloor();
}
void DrawFloorAsReceiver(void *)
{
    DrawFloorQuad();
}

// A cleared frame with depth testing and the two shadow lights dimmed, so
// that one light's share of a pixel can be told from both.
void StartFrameWithTwoDimLights()
{
    const GLfloat dim[4] = {0.3f, 0.3f, 0.3f, 1.0f};
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    for (GLenum light : {GL_LIGHT0, GL_LIGHT1}) {
        glLightfv(light, GL_DIFFUSE, dim);
        glLightfv(light, GL_SPECULAR, dim);
        glEnable(light);
    }
}

// The floor, two dim lights almost in one place 40 above the squares, and
// casters that both lights shadow (the first, unless others are named, one
// at (-5, -5)); freed with it. Made after StartFrameWithTwoDimLights, with
// the lights placed in the floor's frame.
struct TwoLightsAndCasters {
    static constexpr float kCentre[3] = {-5, -5, 0};
    RtsScene *scene = nullptr;
    RtsLight *light0 = nullptr;
    RtsLight *light1 = nullptr;
    std::vector<RtsObject *> objects;

    TwoLightsAndCasters(void (*drawScene)(GLenum, void *), void (*drawCaster)(void *),
                        std::vector<const float *> centres = {kCentre}, unsigned stencilMask = ~0u)
    {
        const float eye[3] = {0, 0, 50}, position0[3] = {0, 0, 40}, position1[3] = {1, 0, 40};
        scene = rtsCreateScene(eye, stencilMask, drawScene, nullptr);
        light0 = rtsCreateLight(GL_LIGHT0, position0, 500.0f);
        light1 = rtsCreateLight(GL_LIGHT1, position1, 500.0f);
        EXPECT_TRUE(rtsAddLightToScene(scene, light0) && rtsAddLightToScene(scene, light1));
        for (const float *centre : centres) {
            objects.push_back(rtsCreateObject(centre, 1.5f, drawCaster, const_cast<float *>(centre), 100));
            EXPECT_TRUE(rtsAddObjectToLight(light0, objects.back()) && rtsAddObjectToLight(light1, objects.back()));
        }
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        const GLfloat p0[4] = {0, 0, 40, 1}, p1[4] = {1, 0, 40, 1};
        glLightfv(GL_LIGHT0, GL_POSITION, p0);
        glLightfv(GL_LIGHT1, GL_POSITION, p1);
    }
    TwoLightsAndCasters(const TwoLightsAndCasters &) = delete;
    TwoLightsAndCasters &operator=(const TwoLightsAndCasters &) = delete;
    ~TwoLightsAndCasters()
    {
        for (RtsObject *object : objects)
            rtsFreeObject(object);
        rtsFreeLight(light0);
        rtsFreeLight(light1);
        rtsFreeScene(scene);
        for (GLenum light : {GL_LIGHT0, GL_LIGHT1})
            glDisable(light);
    }
};

class ShadowFrameTest : public RenderFrameFixture {
protected:
    // The caster's shadow centre: (-5, -5) seen from (0, 0, 40) falls on
    // the floor (z = -7) at 47/40 of that.
    static constexpr int kUnderTheCaster = int((-5.0 * 47.0 / 40.0 + 10.0) * kSize / 20.0);

    // The floor there with neither light: what a pixel in both shadows shows.
    int UnlitFloorUnderTheCaster()
    {
        StartFrameWithTwoDimLights();
        glDisable(GL_LIGHT0);
        glDisable(GL_LIGHT1);
        glEnable(GL_LIGHTING);
        DrawFloor(0, nullptr);
        glDisable(GL_LIGHTING);
        return Brightness(At(kUnderTheCaster, kUnderTheCaster));
    }
};

// The state each pass draws the receivers with, as far as a software GL
// builds a pipeline for it: texturing on or off, and the depth offset.
struct ReceiverState {
    bool textured;
    bool offset;
    float factor;
    float units;
    bool operator==(const ReceiverState &o) const
    {
        return textured == o.textured && offset == o.offset && factor == o.factor && units == o.units;
    }
};
std::vector<ReceiverState> g_receiverStates;
void DrawFloorAsReceiverNoted(void *data)
{
    ReceiverState state{glIsEnabled(GL_TEXTURE_2D) == GL_TRUE, glIsEnabled(GL_POLYGON_OFFSET_FILL) == GL_TRUE, 0, 0};
    glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &state.factor);
    glGetFloatv(GL_POLYGON_OFFSET_UNITS, &state.units);
    g_receiverStates.push_back(state);
    DrawFloorAsReceiver(data);
}

} // namespace

TEST_F(ShadowFrameTest, FloorUnderTheObjectIsDarkerThanLitFloor)
{
    m_scene->AddChild(ColouredCube(Color(0.8, 0.8, 0.8, 1)));
    SgDiagCapture capture;
    SgGLRenderAction action(&m_viewport);
    ASSERT_TRUE(action.RenderShadowed(m_view.get())) << capture.GetText();
    // Light 0 stands high at (-10, 8, 40): the cube's shadow falls on the
    // floor towards +x, -y.
    const Pixel shadowed = At(51, 15);
    const Pixel lit = At(13, 51);
    EXPECT_LT(Brightness(shadowed) + 60, Brightness(lit))
        << "shadowed (" << shadowed[0] << ", " << shadowed[1] << ", " << shadowed[2] << "), lit (" << lit[0] << ", "
        << lit[1] << ", " << lit[2] << ")";

    // The same frame without the cube: the floor there is lit.
    m_scene->Clear();
    SgGLRenderAction plain(&m_viewport);
    ASSERT_TRUE(plain.RenderShadowed(m_view.get()));
    EXPECT_GT(Brightness(At(51, 15)), Brightness(shadowed) + 60);
}

// The caster's lit faces keep their light in the shadow frame: its top face,
// turned to both of the frame's lights, is as bright as in a plain frame lit
// by point lights of the same places and colours. (A face taken for a back
// face under two-sided lighting gets only the ambient part and turns almost
// black.)
TEST_F(ShadowFrameTest, LitFaceOfTheCasterIsAsBrightAsInThePlainFrame)
{
    struct Case {
        const char *what;
        Color colour;
    };
    const Case cases[] = {
        {"grey cube", Color(0.8f, 0.8f, 0.8f, 1)},
        {"yellow cube", Color(0.9f, 0.8f, 0.1f, 1)},
    };
    for (const Case &c : cases) {
        m_scene->Clear();
        m_scene->AddChild(new SgLightModel);
        const struct {
            Vec3 location;
            Color colour;
        } lights[] = {{Vec3(-10, 8, 40), Color(0.75f, 0.5f, 0.5f, 1)}, {Vec3(40, -7, 7), Color(0.5f, 0.75f, 0.5f, 1)}};
        for (const auto &l : lights) {
            auto *light = new SgPointLight;
            light->m_location = l.location;
            light->m_color = l.colour;
            m_scene->AddChild(light);
        }
        m_scene->AddChild(ColouredCube(c.colour));

        ASSERT_TRUE(Render()) << c.what;
        const Pixel plain = Centre();
        SgDiagCapture capture;
        SgGLRenderAction action(&m_viewport);
        ASSERT_TRUE(action.RenderShadowed(m_view.get())) << c.what << ": " << capture.GetText();
        const Pixel shadowFrame = Centre();
        EXPECT_GT(Brightness(plain), 150) << c.what << ": the plain frame lights the top face " << Text(plain);
        EXPECT_TRUE(Near(shadowFrame, plain, 24)) << c.what << ": top face in the shadow frame " << Text(shadowFrame)
                                                  << ", in the plain frame " << Text(plain);
    }
}

// Shapes drawn without lighting show their colour once: the pass that adds
// the second light leaves them as the first pass drew them.
TEST_F(ShadowFrameTest, UnlitShapesAreNotAddedAgainByTheFurtherLight)
{
    auto *unlit = new SgLightModel;
    unlit->m_model.Set(0);
    m_scene->AddChild(unlit);
    m_scene->AddChild(ColouredCube(Color(0.4f, 0.4f, 0.4f, 1)));
    SgDiagCapture capture;
    SgGLRenderAction action(&m_viewport);
    ASSERT_TRUE(action.RenderShadowed(m_view.get())) << capture.GetText();
    EXPECT_TRUE(Near(Centre(), Pixel{102, 102, 102}, 8)) << "unlit top face " << Text(Centre());
}

TEST_F(ShadowFrameTest, LibraryFailuresAreReportedAndDrawnThrough)
{
    SgDiagCapture capture;
    const float eye[3] = {0, 0, 5};
    const float at[3] = {0, 0, 10};
    const float centre[3] = {0, 0, 0};

    // No usable stencil bits: one lit drawing and one warning.
    RtsScene *scene = rtsCreateScene(eye, 0u, &CountDraw, nullptr);
    RtsLight *light = rtsCreateLight(GL_LIGHT0, at, 500.0f);
    RtsObject *object = rtsCreateObject(centre, 1.0f, &DrawNothing, nullptr, 100);
    ASSERT_TRUE(scene && light && object);
    ASSERT_TRUE(rtsAddLightToScene(scene, light));
    ASSERT_TRUE(rtsAddLightToScene(scene, light)) << "a light already present is left as it is";
    ASSERT_TRUE(rtsAddObjectToLight(light, object));
    g_draws = 0;
    EXPECT_TRUE(rtsRenderScene(scene, true));
    EXPECT_EQ(g_draws, 1);
    EXPECT_EQ(rtsUsableStencilBits(scene), 0u);
    EXPECT_TRUE(capture.Contains("No stencil bits available")) << capture.GetText();
    EXPECT_TRUE(rtsRenderScene(scene, true));
    EXPECT_EQ(capture.Count("libRTS"), 1) << "one warning per scene";

    // A light inside the object's sphere: the capture is clamped and said so.
    RtsObject *big = rtsCreateObject(centre, 20.0f, &DrawNothing, nullptr, 100);
    ASSERT_TRUE(rtsAddObjectToLight(light, big));
    EXPECT_TRUE(rtsRenderScene(scene, true));
    EXPECT_TRUE(capture.Contains("Clamping FOV to 164 degrees")) << capture.GetText();

    // Records freed in any order leave the others' lists consistent (a light
    // re-added to a scene is found in both lists); null records are refused.
    RtsScene *other = rtsCreateScene(eye, ~0u, &CountDraw, nullptr);
    rtsAddLightToScene(other, light);
    RtsLight *stray = rtsCreateLight(GL_LIGHT1, at, 1.0f);
    ASSERT_TRUE(rtsAddLightToScene(other, stray));
    rtsFreeScene(scene); // unlinks itself from the light
    EXPECT_TRUE(rtsAddLightToScene(other, light)) << "still consistent";
    rtsFreeObject(big);
    rtsFreeObject(object);
    rtsFreeLight(light);
    rtsFreeLight(stray);
    rtsFreeScene(other);
    EXPECT_FALSE(rtsAddLightToScene(nullptr, nullptr));
}

// A further light is added once, however many objects it shadows: with more
// objects than stencil bits the objects are marked in batches, and the open
// floor must not get the light once per batch.
TEST_F(ShadowFrameTest, FurtherLightIsAddedOnceWhateverTheNumberOfObjects)
{
    struct Case {
        const char *what;
        unsigned stencilMask;
        int objects;
    };
    const Case cases[] = {
        {"one object, every bit", ~0u, 1},
        {"three objects, every bit", ~0u, 3},
        {"three objects, two bits", 0x3u, 3},
        {"five objects, three bits", 0x7u, 5},
    };
    const float centres[5][3] = {{-5, -5, 0}, {5, -5, 0}, {-5, 5, 0}, {5, 5, 0}, {0, -6, 0}};
    int openFloor = -1;
    for (const Case &c : cases) {
        SgDiagCapture capture;
        StartFrameWithTwoDimLights();
        TwoLightsAndCasters frame(&DrawFloor, &DrawSquare, {centres, centres + c.objects}, c.stencilMask);
        g_additiveDraws = 0;
        EXPECT_TRUE(rtsRenderScene(frame.scene, true)) << c.what << ": " << capture.GetText();
        EXPECT_EQ(g_additiveDraws, 1) << c.what << ": the second light is added once";
        EXPECT_EQ(rtsVolumeCount(frame.scene), 2 * c.objects) << c.what;
        // Open floor between the objects, and the floor under the first one.
        const int open = Brightness(At(kSize / 2, kSize / 2));
        const int under = Brightness(At(kUnderTheCaster, kUnderTheCaster));
        if (openFloor < 0)
            openFloor = open;
        EXPECT_NEAR(open, openFloor, 9) << c.what << ": open floor as bright as with one object";
        EXPECT_LT(under + 100, open) << c.what << ": the floor under an object is in both lights' shadows";
    }
}

// The volumes end just beyond the scene's reach: a floor inside the reach is
// shadowed as with volumes that run far away, and one outside it (a reach
// that wrongly leaves it out) gets no shadow, which shows where they end. So
// does a caster projected as a raster, whether the receivers are named (the
// scene is then drawn once, and only they again) or the whole scene takes
// their place.
TEST_F(ShadowFrameTest, VolumesEndJustBeyondTheReachOfTheScene)
{
    const float floorMin[3] = {-10, -10, -7.5f}, floorMax[3] = {10, 10, 1};
    const float aboveMin[3] = {-10, -10, -3}, aboveMax[3] = {10, 10, 1};
    struct Reach {
        const char *what;
        const float *min;
        const float *max;
        bool shadowed;
    } reaches[] = {
        {"no reach", nullptr, nullptr, true},
        {"a reach that holds the floor", floorMin, floorMax, true},
        {"a reach that ends above the floor", aboveMin, aboveMax, false},
    };
    struct Caster {
        const char *what;
        void (*draw)(void *);
        bool receivers;
    } casters[] = {
        {"a square", &DrawSquare, false},
        {"a scatter of squares", &DrawScatteredSquare, false},
        {"a scatter of squares over named receivers", &DrawScatteredSquare, true},
        {"a square over named receivers", &DrawSquare, true},
    };
    const int unlit = UnlitFloorUnderTheCaster();
    int openFloor = -1;
    for (const Caster &caster : casters)
    for (const Reach &c : reaches) {
        const std::string what = std::string(caster.what) + ", " + c.what;
        SgDiagCapture capture;
        StartFrameWithTwoDimLights();
        TwoLightsAndCasters frame(caster.receivers ? &LookAtTheFloorCounted : &DrawFloorCounted, caster.draw);
        rtsSetSceneReach(frame.scene, c.min, c.max);
        if (caster.receivers)
            rtsSetSceneReceivers(frame.scene, &DrawFloorAsReceiver);
        g_sceneDraws = 0;
        EXPECT_TRUE(rtsRenderScene(frame.scene, true)) << what << ": " << capture.GetText();
        if (caster.receivers) {
            EXPECT_EQ(g_sceneDraws, 1) << what << ": the passes after the first draw the receivers alone";
        }
        EXPECT_EQ(rtsVolumeCount(frame.scene), 2) << what;
        const int open = Brightness(At(kSize / 2, kSize / 2));
        const int under = Brightness(At(kUnderTheCaster, kUnderTheCaster));
        // Both lights stand almost in one place: under the square both
        // shadows fall, and neither light is left there.
        if (c.shadowed)
            EXPECT_NEAR(under, unlit, 9) << what;
        else
            EXPECT_NEAR(under, open, 9) << what;
        // Lit by both lights, the open floor is as bright whoever draws it.
        if (openFloor < 0)
            openFloor = open;
        EXPECT_NEAR(open, openFloor, 9) << what;
    }
}

// Two lights whose shadows are each one raster: where both fall, the
// receivers are drawn with the state of a pass before (the projection's), so
// that the frame's receivers need two pipelines, not a third for that pass
// alone (building one costs a software GL more than the pass draws). What a
// pixel in both shadows shows is still the floor with neither light.
TEST_F(ShadowFrameTest, WhereTwoRasterShadowsMeetTheReceiversNeedNoThirdState)
{
    const int unlit = UnlitFloorUnderTheCaster();
    SgDiagCapture capture;
    StartFrameWithTwoDimLights();
    TwoLightsAndCasters frame(&LookAtTheFloorCounted, &DrawScatteredSquare);
    rtsSetSceneReceivers(frame.scene, &DrawFloorAsReceiverNoted);
    g_receiverStates.clear();
    EXPECT_TRUE(rtsRenderScene(frame.scene, true)) << capture.GetText();
    // Lit by both; each light taken away; neither where both shadows fall.
    EXPECT_EQ(g_receiverStates.size(), 4u);
    std::vector<ReceiverState> distinct;
    for (const ReceiverState &state : g_receiverStates)
        if (std::find(distinct.begin(), distinct.end(), state) == distinct.end())
            distinct.push_back(state);
    EXPECT_EQ(distinct.size(), 2u);
    EXPECT_NEAR(Brightness(At(kUnderTheCaster, kUnderTheCaster)), unlit, 9);
}

// A steady shadow frame walks the scene no more often than a plain frame,
// the measuring of its box and the finding of the eye's place: the shadows
// fall on the backdrop alone, so the passes that take a light away or add
// the other draw only the backdrop. (They drew the whole scene, twice more
// than a plain frame.)
TEST_F(ShadowFrameTest, ASteadyShadowFrameWalksTheSceneOnceMoreThanAPlainFrame)
{
    m_scene->AddChild(ColouredCube(Color(0.8f, 0.8f, 0.8f, 1)));
    auto passes = [&](bool shadows) {
        const uint64_t before = SgAction::OutermostApplyCount();
        SgGLRenderAction action(&m_viewport);
        EXPECT_TRUE(shadows ? action.RenderShadowed(m_view.get()) : Render(action));
        return SgAction::OutermostApplyCount() - before;
    };
    passes(true);  // captures the silhouettes
    const uint64_t plain = passes(false);
    const uint64_t shadowed = passes(true);
    EXPECT_EQ(m_viewport.GetShadowCache().LastCaptureCount(), 0);
    EXPECT_LE(shadowed, plain + 2) << "passes of a plain frame: " << plain;
    EXPECT_LT(Brightness(At(51, 15)) + 60, Brightness(At(13, 51))) << "the shadow is still drawn";
}

// The silhouettes of a scene that did not change are kept from frame to
// frame; a change below the root, or a moved scene, captures them again.
TEST_F(ShadowFrameTest, SilhouettesAreKeptWhileTheSceneIsUnchanged)
{
    SgSeparator *cube = ColouredCube(Color(0.8, 0.8, 0.8, 1));
    m_scene->AddChild(cube);
    auto frame = [&] {
        SgGLRenderAction action(&m_viewport);
        EXPECT_TRUE(action.RenderShadowed(m_view.get()));
        return m_viewport.GetShadowCache().LastCaptureCount();
    };
    EXPECT_EQ(frame(), 2) << "first frame: one silhouette per light";
    const Pixel shadowed = At(51, 15);
    EXPECT_EQ(frame(), 0) << "unchanged scene";
    EXPECT_EQ(frame(), 0) << "unchanged scene";
    EXPECT_TRUE(Near(At(51, 15), shadowed, 4)) << "the kept silhouettes shadow the floor as before";

    auto *material = static_cast<SgMaterial *>(cube->GetChild(0));
    const Color red(0.8f, 0.1f, 0.1f, 1);
    material->m_diffuseColor.SetVals(1, &red);
    EXPECT_EQ(frame(), 2) << "a field changed below the root";
    auto *move = new SgTransform;
    move->m_translation.Set(Vec3(1, 0, 0));
    cube->AddChildBefore(move, material);
    EXPECT_EQ(frame(), 2) << "the cube moved";
    EXPECT_EQ(frame(), 0);
}

// Shadows switched on after plain frames of a large mesh: the capture draws
// the scene into feedback, where the display lists the plain frames compiled
// are not called (the GL crashed replaying such a list there); the mesh's
// shadow falls as in a first frame with shadows.
TEST_F(ShadowFrameTest, ShadowsAfterPlainFramesOfALargeMeshCaptureIt)
{
    auto *sphere = new SgSphere;
    sphere->m_radius.Set(1.5);
    sphere->m_segments.Set(200);
    m_scene->AddChild(sphere);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Render());
    SgDiagCapture capture;
    SgGLRenderAction action(&m_viewport);
    ASSERT_TRUE(action.RenderShadowed(m_view.get())) << capture.GetText();
    EXPECT_EQ(m_viewport.GetShadowCache().LastCaptureCount(), 2);
    EXPECT_LT(Brightness(At(51, 15)) + 60, Brightness(At(13, 51)))
        << "shadowed " << Text(At(51, 15)) << ", lit " << Text(At(13, 51));
}

// The pass that adds the further light compiles display lists of its own
// (the ordinary ones turn blending off for opaque materials): while they are
// made and replayed the picture stays the one drawn without lists, and a
// change below the root reaches it.
TEST_F(ShadowFrameTest, ThePictureStandsWhileThePassListsAreCompiledAndReplayed)
{
    SgSeparator *cube = ColouredCube(Color(0.9f, 0.8f, 0.1f, 1));
    m_scene->AddChild(cube);
    auto frame = [&] {
        SgGLRenderAction action(&m_viewport);
        EXPECT_TRUE(action.RenderShadowed(m_view.get()));
        return std::make_pair(Centre(), At(51, 15));
    };
    const auto first = frame();
    for (int i = 2; i <= 4; ++i) {
        const auto again = frame();
        EXPECT_TRUE(Near(again.first, first.first, 4))
            << "frame " << i << ": top face " << Text(again.first) << ", first " << Text(first.first);
        EXPECT_TRUE(Near(again.second, first.second, 4))
            << "frame " << i << ": shadow " << Text(again.second) << ", first " << Text(first.second);
    }
    auto *material = static_cast<SgMaterial *>(cube->GetChild(0));
    const Color blue(0.1f, 0.1f, 0.9f, 1);
    material->m_diffuseColor.SetVals(1, &blue);
    const auto changed = frame();
    EXPECT_GT(changed.first[2], first.first[2] + 40) << "the top face turned blue: " << Text(changed.first);
}

// A capture too large for the feedback buffer draws the scene into a raster
// instead (the GL here offers framebuffer objects): the shadow falls as it
// does from a capture that fits, without a word.
TEST_F(ShadowFrameTest, ACaptureTooLargeForFeedbackIsDrawnIntoARaster)
{
    struct Case {
        const char *what;
        SgSeparator *(*make)();
    } cases[] = {
        {"a cube", [] { return ColouredCube(Color(0.8f, 0.8f, 0.8f, 1)); }},
        {"a sphere", [] {
             auto *place = new SgSeparator;
             auto *sphere = new SgSphere;
             sphere->m_radius.Set(1.5);
             place->AddChild(sphere);
             return place;
         }},
    };
    for (const Case &c : cases) {
        m_scene->Clear();
        m_scene->AddChild(c.make());
        SgDiagCapture capture;
        auto frame = [&] {
            SgGLRenderAction action(&m_viewport);
            EXPECT_TRUE(action.RenderShadowed(m_view.get())) << capture.GetText();
            return std::make_pair(Brightness(At(51, 15)), Brightness(At(13, 51)));
        };
        const auto fits = frame();
        m_scene->AddChild(new SgSeparator);  // a change: captured again
        const size_t previous = rtsSetFeedbackLimit(64);
        const auto rastered = frame();
        rtsSetFeedbackLimit(previous);
        EXPECT_EQ(capture.Count("libRTS"), 0) << c.what << ": " << capture.GetText();
        EXPECT_LT(rastered.first + 60, rastered.second) << c.what << ": the floor under it is in its shadow";
        EXPECT_NEAR(rastered.first, fits.first, 12) << c.what << ": as dark as from a capture that fits";
        EXPECT_NEAR(rastered.second, fits.second, 12) << c.what;
    }
}

// Shadows that cannot be made (a capture too large for its buffer, and no
// raster to draw it into) leave the frame drawn lit, without shadows: the
// frame succeeds with one message, and the next frame of the same scene does
// not tell it again.
TEST_F(ShadowFrameTest, FailedCaptureDrawsTheSceneLitWithOneMessage)
{
    // A sphere cut flat: the cut's face is split by the tessellator, whose
    // triangles are not gathered on the processor, so the capture draws it
    // through feedback.
    SgSeparator *ball = ColouredCube(Color(0.9f, 0.8f, 0.1f, 1));
    ball->DeleteChild(ball->GetChild(1));
    auto *sphere = new SgSphere;
    sphere->m_radius.Set(1.2);
    sphere->m_heightRatio.Set(0.75);
    ball->AddChild(sphere);
    m_scene->AddChild(ball);
    const size_t previous = rtsSetFeedbackLimit(64);
    const bool rasters = rtsSetRasterCapture(false);
    SgDiagCapture capture;
    {
        SgGLRenderAction action(&m_viewport);
        EXPECT_TRUE(action.RenderShadowed(m_view.get())) << capture.GetText();
    }
    const Pixel top = Centre();
    EXPECT_GT(top[0], top[2] + 60) << "the yellow cube is drawn lit " << Text(top);
    EXPECT_EQ(capture.Count("libRTS"), 1) << capture.GetText();
    EXPECT_TRUE(capture.Contains("captureLightView: out of memory")) << capture.GetText();
    {
        SgGLRenderAction action(&m_viewport);
        EXPECT_TRUE(action.RenderShadowed(m_view.get()));
    }
    EXPECT_EQ(capture.Count("libRTS"), 1) << "told once for an unchanged scene: " << capture.GetText();
    rtsSetFeedbackLimit(previous);
    rtsSetRasterCapture(rasters);
}

// A ground wider than the backdrop has the walls moved out past its edges:
// seen from high above, the ground just beyond x = 10 shows, not a wall
// standing through it.
TEST_F(ShadowFrameTest, WallsMoveOutOfAWideGround)
{
    m_viewport.GetCameraTransform()->m_translation.Set(Vec3(0, 0, 40));
    auto *ground = ColouredCube(Color(0.1f, 0.9f, 0.1f, 1));
    auto *cube = static_cast<SgCube *>(ground->GetChild(1));
    cube->m_width.Set(30.0);
    cube->m_depth.Set(30.0);
    cube->m_height.Set(0.2);
    m_scene->AddChild(ground);
    SgDiagCapture capture;
    SgGLRenderAction action(&m_viewport);
    ASSERT_TRUE(action.RenderShadowed(m_view.get())) << capture.GetText();
    // World (11.5, 0, 0.1), 40 units below the eye, with a 45 degree view.
    const int x = kSize / 2 + int(11.5 / (39.9 * std::tan(M_PI / 8)) * (kSize / 2));
    const Pixel beyond = At(x, kSize / 2);
    EXPECT_GT(beyond[1], beyond[0] + 40) << "the green ground at x = 11.5, not a wall: " << Text(beyond);
}

// The backdrop keeps out of the scene: a cube below the floor's place is
// seen, not hidden under the floor.
TEST_F(ShadowFrameTest, BackdropMovesOutOfTheSceneBelowIt)
{
    auto *below = new SgSeparator;
    auto *move = new SgTransform;
    move->m_translation.Set(Vec3(0, 0, -10));
    below->AddChild(move);
    below->AddChild(ColouredCube(Color(0.9f, 0.1f, 0.1f, 1)));
    m_scene->AddChild(below);
    SgDiagCapture capture;
    SgGLRenderAction action(&m_viewport);
    ASSERT_TRUE(action.RenderShadowed(m_view.get())) << capture.GetText();
    const Pixel top = Centre();
    EXPECT_GT(top[0], top[1] + 50) << "the red cube below z = -7, not the floor: " << Text(top);
}

// An eye below the floor looks through the floor's underside at the scene.
TEST_F(ShadowFrameTest, AnEyeBelowTheFloorSeesTheScene)
{
    m_viewport.GetCameraTransform()->m_translation.Set(Vec3(0, 0, -20));
    m_viewport.GetCameraTransform()->m_rotation.Set(Rotation(Vec3(1, 0, 0), M_PI));
    // Unlit, so that the face turned away from the lights shows its colour.
    auto *unlit = new SgLightModel;
    unlit->m_model.Set(0);
    m_scene->AddChild(unlit);
    m_scene->AddChild(ColouredCube(Color(0.9f, 0.1f, 0.1f, 1)));
    SgDiagCapture capture;
    SgGLRenderAction action(&m_viewport);
    ASSERT_TRUE(action.RenderShadowed(m_view.get())) << capture.GetText();
    const Pixel seen = Centre();
    EXPECT_GT(seen[0], seen[1] + 30) << "the red cube's underside, not the floor's: " << Text(seen);
}

// A chain of groups each holding the one before twice makes a few nodes
// stand for millions of visits: the frame's first pass that meets the bound
// stops, says so once, and the shadow frame goes no further, as a plain
// frame does; it once captured and drew every light's pass to the bound.
// (The chain ends in a line, which casts no shadow and keeps the work of a
// frame that runs on small.)
TEST_F(ShadowFrameTest, DoublingChainStopsAtTheBoundOfOnePass)
{
    SgRef<SgSeparator> level(new SgSeparator);
    auto *line = new SgPolyLine;
    const Vec3 ends[2] = {Vec3(-1, 0, 0), Vec3(1, 0, 0)};
    line->m_coordinates.SetVals(2, ends);
    level->AddChild(line);
    for (int i = 0; i < 20; ++i) {
        SgRef<SgSeparator> next(new SgSeparator);
        next->AddChild(level.get());
        next->AddChild(level.get());
        level = next;
    }
    m_scene->AddChild(ColouredCube(Color(0.8f, 0.8f, 0.8f, 1)));
    m_scene->AddChild(level.get());

    struct Frame {
        bool ok;
        uint64_t passes;
        int stops;
    };
    auto frame = [&](bool shadows) {
        SgDiagCapture capture;
        const uint64_t before = SgAction::OutermostApplyCount();
        SgGLRenderAction action(&m_viewport);
        // As a picture is drawn for a file: without display lists, every
        // pass walks the whole graph.
        action.SetCacheDisabled(true);
        const bool ok = shadows ? action.RenderShadowed(m_view.get()) : Render(action);
        const std::string text = capture.GetText();
        int stops = 0;
        for (size_t at = text.find("stopped after"); at != std::string::npos; at = text.find("stopped after", at + 1))
            ++stops;
        return Frame{ok, SgAction::OutermostApplyCount() - before, stops};
    };
    const Frame plain = frame(false);
    const Frame shadowed = frame(true);
    EXPECT_FALSE(plain.ok);
    EXPECT_FALSE(shadowed.ok) << "the shadow frame stopped too";
    EXPECT_LE(shadowed.stops, 1);
    // Measuring the scene's box, and gathering the casters' triangles (which
    // ends at the first shape it does not gather, the chain's first line),
    // are the passes a shadow frame adds before it draws.
    EXPECT_LE(shadowed.passes, plain.passes + 2) << "passes of a plain frame: " << plain.passes;
}

// A ground plate under a small ball, framed whole from above: the plate is
// lit as the frame's two lights light a face turned up to them, whatever its
// size. The lights stood at fixed places inside a large plate's sphere, so
// its corners, where the lighting is worked out, faced them almost edge on
// and the whole plate went dark (a 200 wide plate nearly black), and each
// capture was clamped with warnings; they now stand off as far as the
// backdrop reaches, in the same directions.
TEST_F(ShadowFrameTest, LargePlateIsLitLikeASmallOne)
{
    // The light a face turned up gets from far lights in the directions of
    // (-10, 8, 40) and (40, -7, 7): grey 0.8, ambient 0.2 x 0.2.
    const double up0 = 40.0 / std::sqrt(10.0 * 10 + 8 * 8 + 40 * 40);
    const double up1 = 7.0 / std::sqrt(40.0 * 40 + 7 * 7 + 7 * 7);
    const auto channel = [&](double d0, double d1) { return int(255 * (0.04 + 0.8 * (d0 * up0 + d1 * up1)) + 0.5); };
    const Pixel expected{channel(0.75, 0.5), channel(0.5, 0.75), channel(0.5, 0.5)};
    struct Case {
        double width;
        double depth;
    };
    const Case cases[] = {{6, 6}, {20, 14}, {60, 60}, {200, 200}, {200, 40}, {1000, 1000}, {5000, 300}};
    for (const Case &c : cases) {
        const std::string what = "plate " + std::to_string(int(c.width)) + " x " + std::to_string(int(c.depth));
        m_scene->Clear();
        auto *plate = ColouredCube(Color(0.8f, 0.8f, 0.8f, 1));
        auto *cube = static_cast<SgCube *>(plate->GetChild(1));
        cube->m_width.Set(c.width);
        cube->m_depth.Set(c.depth);
        cube->m_height.Set(0.2);
        m_scene->AddChild(plate);
        auto *ball = new SgSeparator;
        auto *lift = new SgTransform;
        lift->m_translation.Set(Vec3(0, 0, 1.2));
        auto *sphere = new SgSphere;
        sphere->m_radius.Set(0.5);
        ball->AddChild(lift);
        ball->AddChild(sphere);
        m_scene->AddChild(ball);
        m_viewport.Focus(nullptr, 1.1);

        SgDiagCapture capture;
        SgGLRenderAction action(&m_viewport);
        ASSERT_TRUE(action.RenderShadowed(m_view.get())) << what << ": " << capture.GetText();
        EXPECT_EQ(capture.Count("libRTS"), 0) << what << ": " << capture.GetText();
        EXPECT_FALSE(capture.Contains("Clamping")) << what << ": " << capture.GetText();
        // Probes on the plate, clear of the ball, towards its corners.
        const double reach = 0.4 * std::min(1.0, c.depth / c.width);
        for (const auto &[dx, dy] : {std::pair{-1, -1}, {1, -1}, {-1, 1}, {1, 1}}) {
            const int x = kSize / 2 + int(dx * 0.4 * kSize / 2), y = kSize / 2 + int(dy * reach * kSize / 2);
            const Pixel seen = At(x, y);
            EXPECT_TRUE(Near(seen, expected, 24))
                << what << " at (" << x << ", " << y << "): " << Text(seen) << ", a face turned up " << Text(expected);
        }
    }
}

namespace {

// Every pixel of the fixture's back image.
std::vector<unsigned char> WholeFrame()
{
    glFinish();
    std::vector<unsigned char> pixels(size_t(64) * 64 * 4);
    glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// How many pixels of two frames differ by more than `tolerance` in a colour.
int PixelsApart(const std::vector<unsigned char> &a, const std::vector<unsigned char> &b, int tolerance)
{
    int apart = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(a[i + c]) - int(b[i + c])) > tolerance) {
                ++apart;
                break;
            }
    return apart;
}

SgSeparator *Placed(SgSeparator *shape, const Vec3 &at, const Rotation &turn = Rotation(),
                    const Vec3 &scale = Vec3(1, 1, 1))
{
    auto *move = new SgTransform;
    move->m_translation.Set(at);
    move->m_rotation.Set(turn);
    move->m_scaleFactor.Set(scale);
    shape->AddChildBefore(move, shape->GetChild(0));
    return shape;
}

} // namespace

// Cubes cast their shadows from triangles gathered on the processor and
// projected into each light's view: no capture draws the scene in GL
// feedback mode (whose drawing the software GL compiles anew in every
// process, more work than the whole frame), every cube drawn gives its
// twelve triangles to each light and no other does, and the picture is the
// one a capture through feedback gives.
TEST_F(ShadowFrameTest, CubesCastFromTrianglesProjectedWithoutFeedback)
{
    struct Case {
        const char *what;
        int drawnCubes;
        void (*build)(SgSeparator &scene);
    } cases[] = {
        {"one cube", 1, [](SgSeparator &scene) { scene.AddChild(ColouredCube(Color(0.8f, 0.8f, 0.8f, 1))); }},
        {"cubes of distinct sizes, turned, scaled and nested", 5,
         [](SgSeparator &scene) {
             scene.AddChild(Placed(ColouredCube(Color(0.8f, 0.2f, 0.2f, 1), 0.3), Vec3(-1.5, 1, 0.5)));
             scene.AddChild(Placed(ColouredCube(Color(0.2f, 0.8f, 0.2f, 1), 1.1), Vec3(1, 1, 0),
                                   Rotation(Vec3(0, 0, 1), 0.6), Vec3(1, 0.5, 2)));
             auto *outer = Placed(ColouredCube(Color(0.2f, 0.2f, 0.8f, 1), 0.7), Vec3(0, -1, 0),
                                  Rotation(Vec3(1, 1, 0), 0.9));
             outer->AddChild(Placed(ColouredCube(Color(0.8f, 0.8f, 0.2f, 1), 0.4), Vec3(0.8, 0, 0.6),
                                    Rotation(Vec3(0, 1, 0), 0.3), Vec3(2, 1, 1)));
             scene.AddChild(outer);
             scene.AddChild(Placed(ColouredCube(Color(0.5f, 0.5f, 0.5f, 1), 1e-3), Vec3(-1, -1.5, 1)));
         }},
        {"a hidden object and a see-through cube are not drawn, so cast nothing", 1,
         [](SgSeparator &scene) {
             scene.AddChild(ColouredCube(Color(0.8f, 0.8f, 0.8f, 1), 1.0));
             auto *hidden = new SgObject(false, false);
             hidden->m_hide.Set(1);
             hidden->AddChild(Placed(ColouredCube(Color(0.8f, 0.8f, 0.8f, 1)), Vec3(1.5, 0, 0)));
             scene.AddChild(hidden);
             scene.AddChild(Placed(ColouredCube(Color(0.2f, 0.2f, 0.9f, 0.5f)), Vec3(-1.5, 0, 0)));
         }},
    };
    for (const Case &c : cases) {
        m_scene->Clear();
        c.build(*m_scene);
        SgDiagCapture capture;
        const SgShadowCache &cache = m_viewport.GetShadowCache();
        {
            SgGLRenderAction action(&m_viewport);
            ASSERT_TRUE(action.RenderShadowed(m_view.get())) << c.what << ": " << capture.GetText();
        }
        EXPECT_EQ(cache.LastCaptureCount(), 2) << c.what;
        EXPECT_EQ(cache.LastFeedbackCaptureCount(), 0) << c.what;
        EXPECT_EQ(cache.LastProjectedTriangleCount(), size_t(2 * 12 * c.drawnCubes)) << c.what;
        const std::vector<unsigned char> projected = WholeFrame();

        m_scene->AddChild(new SgSeparator); // a change: captured again
        const bool previous = rtsSetTriangleCapture(false);
        {
            SgGLRenderAction action(&m_viewport);
            EXPECT_TRUE(action.RenderShadowed(m_view.get())) << c.what;
        }
        rtsSetTriangleCapture(previous);
        EXPECT_EQ(cache.LastFeedbackCaptureCount(), 2) << c.what;
        EXPECT_EQ(cache.LastProjectedTriangleCount(), 0u) << c.what;
        EXPECT_LE(PixelsApart(projected, WholeFrame(), 8), 2) << c.what << ": as through feedback";
        EXPECT_EQ(capture.Count("libRTS"), 0) << c.what << ": " << capture.GetText();
    }
}

// A scene of more triangles than the largest feedback buffer holds is not
// gathered on the processor (its corners and the outline's tables would
// take hundreds of megabytes for a few thousand spheres): the capture goes
// through feedback, which takes it into a raster, and the shadow falls as
// from the projected triangles. Within the limit the triangles are
// projected; the gathering keeps no corners once past it.
TEST_F(ShadowFrameTest, AGatheringPastTheFeedbackLimitGivesWayToTheRaster)
{
    // Thirty triangles a capture: two cubes fit, three do not.
    const size_t previous = rtsSetFeedbackLimit(8 * 30);
    EXPECT_EQ(rtsGatheredTriangleLimit(), 30u);
    struct Case {
        int cubes;
        bool projected;
    } cases[] = {{1, true}, {2, true}, {3, false}, {7, false}};
    std::vector<unsigned char> reference;
    for (const Case &c : cases) {
        m_scene->Clear();
        for (int i = 0; i < c.cubes; ++i)
            m_scene->AddChild(Placed(ColouredCube(Color(0.8f, 0.8f, 0.8f, 1), 0.4 + 0.1 * i),
                                     Vec3(-1.5 + 0.5 * i, 0.3 * i, 0.2 * i)));
        SgShadowCasterAction gathering;
        gathering.SetTriangleLimit(rtsGatheredTriangleLimit());
        ASSERT_TRUE(gathering.Apply(m_view.get()));
        EXPECT_EQ(gathering.IsOverLimit(), !c.projected) << c.cubes << " cubes";
        EXPECT_EQ(gathering.IsComplete(), c.projected) << c.cubes << " cubes";
        EXPECT_EQ(gathering.TriangleCount(), c.projected ? size_t(12 * c.cubes) : 0u) << c.cubes << " cubes";
        if (!c.projected) {
            EXPECT_EQ(gathering.Corners().capacity(), 0u) << c.cubes << " cubes: the corners are let go";
        }

        SgDiagCapture capture;
        const SgShadowCache &cache = m_viewport.GetShadowCache();
        {
            SgGLRenderAction action(&m_viewport);
            ASSERT_TRUE(action.RenderShadowed(m_view.get())) << c.cubes << ": " << capture.GetText();
        }
        EXPECT_EQ(cache.LastCaptureCount(), 2) << c.cubes << " cubes";
        EXPECT_EQ(cache.LastProjectedTriangleCount(), c.projected ? size_t(2 * 12 * c.cubes) : 0u) << c.cubes;
        // Past the limit the first light's capture finds the feedback
        // buffer too small; the second light's goes straight to the raster.
        EXPECT_EQ(cache.LastFeedbackCaptureCount(), c.projected ? 0 : 1) << c.cubes << " cubes";
        EXPECT_EQ(capture.Count("libRTS"), 0) << c.cubes << " cubes: " << capture.GetText();
        if (c.cubes != 3)
            continue;
        // The same three cubes within a larger limit: projected, and drawn
        // as from the raster.
        const std::vector<unsigned char> rastered = WholeFrame();
        rtsSetFeedbackLimit(8 * 36);
        m_scene->AddChild(new SgSeparator); // a change: captured again
        {
            SgGLRenderAction action(&m_viewport);
            ASSERT_TRUE(action.RenderShadowed(m_view.get()));
        }
        EXPECT_EQ(cache.LastProjectedTriangleCount(), size_t(2 * 12 * 3));
        EXPECT_LE(PixelsApart(rastered, WholeFrame(), 8), 40) << "three cubes, raster against projection";
        rtsSetFeedbackLimit(8 * 30);
    }
    rtsSetFeedbackLimit(previous);
}

namespace {

// The triangles the render action gives GL for the scene, drawn as the
// shadow frame's capture draws it (without lists, in feedback mode, where
// no triangle of a mesh small in the view is left out), culling nothing.
size_t FeedbackTriangles(SgNode *view, SgViewport &viewport)
{
    std::vector<GLfloat> buffer(size_t(1) << 22);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_2D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    {
        SgGLRenderAction action(&viewport);
        action.SetCacheDisabled(true);
        glDisable(GL_CULL_FACE);
        action.Apply(view);
    }
    const GLint used = glRenderMode(GL_RENDER);
    size_t triangles = 0;
    for (GLint i = 0; i < used;) {
        const int token = int(buffer[size_t(i++)]);
        if (token == GL_POLYGON_TOKEN) {
            const int n = int(buffer[size_t(i++)]);
            triangles += size_t(n - 2);
            i += 2 * n;
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            i += 1;
        } else if (token == GL_POINT_TOKEN) {
            i += 2;
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            i += 4;
        } else {
            return 0; // nothing else is drawn here
        }
    }
    return used < 0 ? 0 : triangles;
}

SgSeparator *Round(SgNode *shape, const Color &colour)
{
    auto *separator = new SgSeparator;
    auto *material = new SgMaterial;
    material->m_diffuseColor.SetVals(1, &colour);
    separator->AddChild(material);
    separator->AddChild(shape);
    return separator;
}

SgNode *MakeSphere(double radius, int segments = 0)
{
    auto *sphere = new SgSphere;
    sphere->m_radius.Set(radius);
    if (segments > 0)
        sphere->m_segments.Set(segments);
    return sphere;
}

SgNode *MakeCone(double radius, double height, int slices = 0, int capSegments = 0)
{
    auto *cone = new SgCone;
    cone->m_bottomRadius.Set(radius);
    cone->m_height.Set(height);
    if (slices > 0)
        cone->m_slices.Set(slices);
    if (capSegments > 0)
        cone->m_capSegments.Set(capSegments);
    return cone;
}

SgNode *MakeCylinder(double radius, double height, int slices = 0, int capSegments = 0)
{
    auto *cylinder = new SgCylinder;
    cylinder->m_radius.Set(radius);
    cylinder->m_height.Set(height);
    if (slices > 0)
        cylinder->m_slices.Set(slices);
    if (capSegments > 0)
        cylinder->m_capSegments.Set(capSegments);
    return cylinder;
}

} // namespace

// Spheres, cones and cylinders (each part: a sphere's rings and poles, a
// cone's sides and base, a cylinder's sides and caps) of distinct sizes and
// counts, turned, scaled and mirrored, cast from the triangles of the mesh
// they draw (a shared unit mesh under a scale), gathered on the processor:
// no capture draws in feedback mode, each light projects as many triangles
// as the render action gives GL for the scene, and the picture is the one
// a capture through feedback gives. A sphere far smaller than a pixel gives
// all its triangles too, as the feedback pass draws them all.
TEST_F(ShadowFrameTest, RoundShapesCastFromTheTrianglesOfTheMeshTheyDraw)
{
    const Color grey(0.8f, 0.8f, 0.8f, 1);
    struct Case {
        const char *what;
        void (*build)(SgSeparator &scene, const Color &grey);
    } cases[] = {
        {"a sphere", [](SgSeparator &s, const Color &c) { s.AddChild(Round(MakeSphere(0.8), c)); }},
        {"a sphere of 7 segments, scaled unevenly and mirrored",
         [](SgSeparator &s, const Color &c) {
             s.AddChild(Placed(Round(MakeSphere(0.5, 7), c), Vec3(0.2, 0, 0), Rotation(Vec3(1, 1, 0), 0.7),
                               Vec3(-1.5, 0.8, 1)));
         }},
        {"a sphere far smaller than a pixel", [](SgSeparator &s, const Color &c) { s.AddChild(Round(MakeSphere(1e-3), c)); }},
        {"a cone", [](SgSeparator &s, const Color &c) { s.AddChild(Round(MakeCone(0.6, 1.2), c)); }},
        {"a flat cone of 5 slices and 3 rings in its base, turned",
         [](SgSeparator &s, const Color &c) {
             s.AddChild(Placed(Round(MakeCone(1.1, 0.2, 5, 3), c), Vec3(0, 0.3, 0), Rotation(Vec3(0, 1, 0), 1.2)));
         }},
        {"a cylinder", [](SgSeparator &s, const Color &c) { s.AddChild(Round(MakeCylinder(0.4, 1.0), c)); }},
        {"a thin cylinder of 64 slices and 2 rings in each cap, mirrored",
         [](SgSeparator &s, const Color &c) {
             s.AddChild(Placed(Round(MakeCylinder(0.9, 0.05, 64, 2), c), Vec3(0, 0, 0.5), Rotation(Vec3(1, 0, 0), 0.4),
                               Vec3(1, 1, -2)));
         }},
        {"cubes, spheres, cones and cylinders of distinct sizes, equal ones sharing a mesh",
         [](SgSeparator &s, const Color &c) {
             s.AddChild(Placed(ColouredCube(c, 0.4), Vec3(-1.2, -1.2, 0), Rotation(Vec3(0, 0, 1), 0.3)));
             s.AddChild(Placed(Round(MakeSphere(0.3), c), Vec3(1.2, -1.2, 0)));
             s.AddChild(Placed(Round(MakeSphere(0.45), c), Vec3(-1.2, 1.2, 0), Rotation(), Vec3(1, -1, 1)));
             s.AddChild(Placed(Round(MakeSphere(0.45), c), Vec3(0, 1.3, 0.2)));
             s.AddChild(Placed(Round(MakeCone(0.3, 0.9, 12), c), Vec3(1.2, 1.2, 0), Rotation(Vec3(1, 0, 0), 2.0)));
             s.AddChild(Placed(Round(MakeCone(0.2, 0.4, 12), c), Vec3(0, -1.3, 0.3)));
             s.AddChild(Placed(Round(MakeCylinder(0.25, 0.7, 9), c), Vec3(0, 0, 0), Rotation(Vec3(0, 1, 1), 0.9),
                               Vec3(-2, 1, 1)));
             s.AddChild(Placed(Round(MakeCylinder(0.1, 0.3, 9), c), Vec3(0.6, 0.5, -0.2)));
         }},
    };
    for (const Case &c : cases) {
        m_scene->Clear();
        c.build(*m_scene, grey);
        const size_t drawn = FeedbackTriangles(m_view.get(), m_viewport);
        ASSERT_GT(drawn, 0u) << c.what;
        SgDiagCapture capture;
        const SgShadowCache &cache = m_viewport.GetShadowCache();
        {
            SgGLRenderAction action(&m_viewport);
            ASSERT_TRUE(action.RenderShadowed(m_view.get())) << c.what << ": " << capture.GetText();
        }
        EXPECT_EQ(cache.LastCaptureCount(), 2) << c.what;
        EXPECT_EQ(cache.LastFeedbackCaptureCount(), 0) << c.what;
        EXPECT_EQ(cache.LastProjectedTriangleCount(), 2 * drawn) << c.what;
        const std::vector<unsigned char> projected = WholeFrame();

        m_scene->AddChild(new SgSeparator); // a change: captured again
        const bool previous = rtsSetTriangleCapture(false);
        {
            SgGLRenderAction action(&m_viewport);
            EXPECT_TRUE(action.RenderShadowed(m_view.get())) << c.what;
        }
        rtsSetTriangleCapture(previous);
        EXPECT_EQ(cache.LastFeedbackCaptureCount(), 2) << c.what;
        EXPECT_LE(PixelsApart(projected, WholeFrame(), 8), 2) << c.what << ": as through feedback";
        EXPECT_EQ(capture.Count("libRTS"), 0) << c.what << ": " << capture.GetText();
    }
}

// A scene holding what the gathering does not draw as the render action
// does (a face the tessellator splits, as a cut sphere's flat cap; an open
// shape, whose triangles turning one way do not cover its outline; faces
// drawn as lines; a level of detail chosen by the view) is captured through
// feedback, as before, and stops the gathering at that node.
TEST_F(ShadowFrameTest, ScenesTheGatheringDoesNotKnowAreCapturedThroughFeedback)
{
    struct Case {
        const char *what;
        SgNode *(*make)();
    } cases[] = {
        {"a sphere cut flat", [] {
             auto *sphere = new SgSphere;
             sphere->m_radius.Set(1.5);
             sphere->m_heightRatio.Set(0.6);
             return static_cast<SgNode *>(sphere);
         }},
        {"a cone without its base", [] {
             auto *cone = static_cast<SgCone *>(MakeCone(0.8, 1.0));
             cone->m_cap0.Set(0);
             return static_cast<SgNode *>(cone);
         }},
        {"a cylinder without its sides", [] {
             auto *cylinder = static_cast<SgCylinder *>(MakeCylinder(0.8, 1.0));
             cylinder->m_mainPart.Set(0);
             return static_cast<SgNode *>(cylinder);
         }},
        {"a cube drawn as lines", [] {
             SgSeparator *lines = ColouredCube(Color(0.8f, 0.8f, 0.8f, 1));
             auto *style = new SgDrawStyle;
             style->m_style.Set(2);
             lines->AddChildBefore(style, lines->GetChild(0));
             return static_cast<SgNode *>(lines);
         }},
        {"a level of detail", [] {
             auto *detail = new SgLOD;
             detail->AddChild(ColouredCube(Color(0.8f, 0.8f, 0.8f, 1)));
             return static_cast<SgNode *>(detail);
         }},
    };
    for (const Case &c : cases) {
        m_scene->Clear();
        m_scene->AddChild(ColouredCube(Color(0.8f, 0.8f, 0.8f, 1), 0.5));
        m_scene->AddChild(c.make());
        SgGLRenderAction action(&m_viewport);
        ASSERT_TRUE(action.RenderShadowed(m_view.get())) << c.what;
        const SgShadowCache &cache = m_viewport.GetShadowCache();
        EXPECT_EQ(cache.LastCaptureCount(), 2) << c.what;
        EXPECT_EQ(cache.LastFeedbackCaptureCount(), 2) << c.what;
        EXPECT_EQ(cache.LastProjectedTriangleCount(), 0u) << c.what;
    }
}
