// The viewer in a window: what a paint renders or only swaps, the
// refinement passes the timer runs, the Alt key, focus, closing, resizing,
// the event's lifetime and errors at the paint and event boundaries.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentViewers.h"
#include "engine/document/SgDocumentEvents.h"
#include "engine/engines/SgLispScript.h"
#include "engine/engines/lisp/LispCore.h"
#include "engine/engines/lisp/LispEvaluator.h"
#include "engine/engines/lisp/LispReader.h"
#include "engine/nodes/geometry/SgCube.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgBillboard.h"
#include "engine/nodes/properties/SgLightModel.h"
#include "engine/nodes/properties/SgMaterial.h"
#include "engine/nodes/properties/SgTransform.h"
#include "engine/handlers/SgEventHandler.h"
#include "engine/handlers/SgTool.h"
#include "engine/render/SgViewport.h"
#include "engine/viewer/SgEvent.h"
#include "engine/viewer/SgHandleEventAction.h"
#include "engine/viewer/SgViewer.h"
#include "platform/window/SgWindowMessages.h"
#include "tests/engine/viewer/WindowHarness.h"
#include "utilities/log/ReportMngr.h"
#include "utilities/log/Reporter.h"

namespace {

using namespace windowtest;

const Color kRed(1, 0, 0, 1);
const Vec2i kCentre(320, 240);

// Remembers what the events it sees carried; answers with a chosen value.
class ProbeHandler : public SgEventHandler {
public:
    // Each call records the message number (-1 when the action carries no event) and its Alt bit,
    // then runs the optional hook, and returns answer as the handler's result, which is 0 unless a
    // test sets it.
    int HandleFunc(SgHandleEventAction *action) override
    {
        SgEvent *event = action->GetEvent();
        messages.push_back(event ? event->m_nMessage : -1);
        alt.push_back(event && event->m_bAlt);
        if (onEvent)
            onEvent(action);
        return answer;
    }
    std::vector<int> messages;
    std::vector<bool> alt;
    // Runs after recording, so a hook that throws or requests a close still leaves the message in
    // the lists.
    std::function<void(SgHandleEventAction *)> onEvent;
    int answer = 0;
};

// Collects the reports that reach the log.
class CollectingReporter : public Reporter {
public:
    // Only the message text is kept; the other arguments are ignored.
    void send(int, const char *message, const char *, int) override { texts.push_back(message); }
    std::vector<std::string> texts;
};

TEST(SgGLWindowTest, FirstPaintRendersFullyAndSetsTheBackBufferFlag)
{
    WindowHarness h(640, 480);
    h.AddCube(kRed);
    const int before = h.RenderCount();
    // Redraw(false) renders at once: one render, the cube at the centre and the corner at (5, 5)
    // outside it.
    h.Viewer()->Redraw(false);
    EXPECT_EQ(h.RenderCount(), before + 1) << "an invalidation paints the whole window at once";
    EXPECT_TRUE(h.BackBuffer()) << "after a full render the back buffer holds the final frame";
    EXPECT_TRUE(IsRed(h.At(320, 240))) << "centre " << h.At(320, 240);
    EXPECT_FALSE(IsRed(h.At(5, 5))) << "corner " << h.At(5, 5);
}

// A document that shares asks its windows for the process's one context
// (no key); one that does not asks for a context of its own, the same for
// all its windows. A change of mind takes effect at the next paint.
TEST(SgGLWindowTest, TheWindowDrawsWithTheContextItsDocumentChooses)
{
    WindowHarness first(160, 120);
    WindowHarness second(160, 120);
    ASSERT_TRUE(first.Document()->Viewers().GetShareContext()) << "sharing is the default";
    struct Case {
        bool share;
        bool ownKey;
    };
    // The setting is switched off, on, then off again so both directions of the change are seen;
    // with sharing off the key is the document's own address, with sharing on it is null.
    const Case cases[] = {{false, true}, {true, false}, {false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.share);
        first.Document()->Viewers().SetShareContext(c.share);
        // The change applies at the next paint, so both windows paint before their keys are read.
        first.Paint();
        second.Paint();
        const void *key = first.Window().GetContextKey();
        EXPECT_EQ(key, c.ownKey ? static_cast<const void *>(first.Document()) : nullptr);
        EXPECT_EQ(first.Document()->Viewers().GetContextKey(), key);
        // The second harness has its own document whose setting is never changed, so its key stays
        // null in every case.
        EXPECT_EQ(second.Window().GetContextKey(), nullptr) << "the other document still shares";
        EXPECT_TRUE(first.BackBuffer()) << "the paint drew with the chosen context";
    }
}

TEST(SgGLWindowTest, ExposePolicyByAreaAndBackBufferFlag)
{
    struct Case {
        const char *name;
        bool backBuffer;
        SgRect exposed;
        bool renders;
        bool swaps;
    };
    // 640 x 480: 143 x 107 is 5 % of the window, 286 x 215 is 20 %.
    const Case cases[] = {
        {"5 % with the final frame in the back buffer only swaps", true, {0, 0, 143, 107}, false, true},
        {"20 % with the flag clear renders", false, {0, 0, 286, 215}, true, true},
        {"5 % with the flag clear renders rather than show a stale buffer", false, {0, 0, 143, 107}, true, true},
        {"an empty expose with the flag clear neither renders nor swaps", false, {0, 0, 0, 0}, false, false},
    };
    // Each case starts from a fresh window painted once, then forces the back buffer flag, so only
    // the expose's area and the flag decide what it does.
    for (const Case &c : cases) {
        WindowHarness h(640, 480);
        h.AddCube(kRed);
        h.Paint();
        h.GLWindow()->SetBackBuffer(c.backBuffer);
        const int renders = h.RenderCount();
        const int swaps = h.SwapCount();
        h.Expose(c.exposed.left, c.exposed.top, c.exposed.right, c.exposed.bottom);
        EXPECT_EQ(h.RenderCount() - renders, c.renders ? 1 : 0) << c.name;
        EXPECT_EQ(h.SwapCount() - swaps, c.swaps ? 1 : 0) << c.name;
        // Even the empty expose shows the scene, since the picture from the first paint is still
        // on screen.
        EXPECT_TRUE(IsRed(h.At(320, 240))) << c.name << ": the window shows the scene, centre " << h.At(320, 240);
    }
}

TEST(SgGLWindowTest, WhereASwapLeavesTheBackBufferUndefinedEveryExposeRenders)
{
    WindowHarness h(64, 64);
    h.AddCube(kRed);
    // With the swap leaving the back buffer undefined, the flag stays clear after the paint and
    // after the refinement, so no expose may just swap.
    h.Window().SetBackBufferKeptBySwap(false);
    h.Paint();
    EXPECT_FALSE(h.BackBuffer()) << "the swap took the final frame with it";
    int renders = h.RenderCount();
    h.Expose(0, 0, 4, 4);
    EXPECT_EQ(h.RenderCount(), renders + 1) << "a small expose renders instead of showing an undefined buffer";
    // 1000 ms is well past the refinement's end, which the timer reaches 340 ms after the paint.
    h.Advance(1000);
    EXPECT_EQ(h.Viewer()->GetCurrentPass(), 0) << "the refinement ran to its end";
    EXPECT_FALSE(h.BackBuffer()) << "its last swap leaves nothing to show again either";
    renders = h.RenderCount();
    h.Expose(0, 0, 4, 4);
    EXPECT_EQ(h.RenderCount(), renders + 1);
    EXPECT_TRUE(IsRed(h.At(32, 32)));
}

TEST(SgGLWindowTest, ExposeAfterAnotherWindowDrewThroughTheSameContextRendersAgain)
{
    WindowHarness first(64, 64);
    WindowHarness second(64, 64);
    first.AddCube(kRed);
    first.Paint();
    second.Paint();
    ASSERT_TRUE(first.BackBuffer());
    const int renders = first.RenderCount();
    // The second window has a context of its own: its frame leaves the
    // first one's kept picture alone.
    first.Expose(0, 0, 8, 8);
    EXPECT_EQ(first.RenderCount(), renders) << "another context's frame made this window draw again";
    // Windows sharing one context share its images: once another window
    // drew through this context, the kept frame is not this window's.
    first.Window().GetGLContext()->SetLastDrawer(&second.Window());
    first.Expose(0, 0, 8, 8);
    EXPECT_EQ(first.RenderCount(), renders + 1) << "the context last drew for the other window";
    EXPECT_TRUE(IsRed(first.At(32, 32)));
    // The render above made the first window the last drawer again, so this same small expose goes
    // back to a swap.
    first.Expose(0, 0, 8, 8);
    EXPECT_EQ(first.RenderCount(), renders + 1) << "now it is the window last rendered into: a swap does";
}

TEST(SgGLWindowTest, ActivationMakesTheViewerCurrentAndTellsTheOwner)
{
    WindowHarness h(64, 64);
    // The counter is static so the captureless callback can reach it; it is zeroed again after
    // SetActiveViewer(nullptr) so only the activations below are counted.
    static int changes = 0;
    changes = 0;
    h.Document()->GetEvents().SetViewerChangedCallback([](SgDocument *) { ++changes; });
    h.Document()->Viewers().SetActiveViewer(nullptr);
    changes = 0;
    // A first argument of 0 is a deactivation and leaves no current viewer; 1 activates and makes
    // this viewer current, telling the owner once.
    h.Window().Send(SgWM::kActivate, 0, 0);
    EXPECT_EQ(h.Document()->Viewers().GetActiveViewer(), nullptr) << "a deactivation changes nothing";
    h.Window().Send(SgWM::kActivate, 1, 0);
    EXPECT_EQ(h.Document()->Viewers().GetActiveViewer(), h.Viewer());
    EXPECT_EQ(changes, 1);
    // The viewer is already current, so the non-client activation must not call the callback
    // again.
    h.Window().Send(SgWM::kNcActivate, 1, 0);
    EXPECT_EQ(changes, 1) << "already current: the owner hears nothing";
}

TEST(SgGLWindowTest, RefinementPassesFollowThePaintOnTheTimer)
{
    WindowHarness h(640, 480);
    h.AddCube(kRed);
    h.Paint();
    SgViewer *viewer = h.Viewer();
    // Timeline from the paint: pass 1 at 200 ms, then one pass every 20 ms up to pass 7 at 320 ms,
    // and at 340 ms the sequence ends with the current pass back at 0.
    ASSERT_EQ(viewer->GetPassCount(), 8);
    EXPECT_EQ(viewer->GetCurrentPass(), 0);
    h.Advance(199);
    EXPECT_EQ(viewer->GetCurrentPass(), 0) << "no refinement before 200 ms";
    h.Advance(1);
    EXPECT_EQ(viewer->GetCurrentPass(), 1) << "the first refinement pass at 200 ms";
    EXPECT_FALSE(h.BackBuffer()) << "a refinement in progress is not the final frame";
    for (int pass = 2; pass < 8; ++pass) {
        h.Advance(19);
        EXPECT_EQ(viewer->GetCurrentPass(), pass - 1) << "19 ms after pass " << pass - 1;
        h.Advance(1);
        EXPECT_EQ(viewer->GetCurrentPass(), pass) << "20 ms after pass " << pass - 1;
    }
    h.Advance(20);
    EXPECT_EQ(viewer->GetCurrentPass(), 0) << "after the last pass the sequence ends";
    EXPECT_TRUE(h.BackBuffer()) << "the last pass leaves the final frame in the back buffer";
    EXPECT_TRUE(viewer->HasFinalFrame());
    // The refinement timer's id is the window's own address.
    EXPECT_FALSE(h.Window().HasTimer(reinterpret_cast<std::uintptr_t>(&h.Window()))) << "no timer after the last pass";
    EXPECT_TRUE(IsRed(h.At(320, 240))) << "the refined picture still shows the cube: " << h.At(320, 240);
    const int renders = h.RenderCount();
    // 143 × 107 is 5 % of the window, and the flag is set after the last pass, so the expose swaps
    // instead of rendering.
    h.Expose(0, 0, 143, 107);
    EXPECT_EQ(h.RenderCount(), renders) << "a small expose after the final frame only swaps";
}

// A change made outside a paint and outside a tool (a script's field, a
// formula's setfield) shows without anyone asking for a redraw, and a run
// of changes costs one picture after it, whatever the kind of field.
TEST(SgGLWindowTest, ChangesToTheSceneAreShownByOnePaintAfterThem)
{
    WindowHarness h(640, 480);
    // As the window's canvas: paints asked for later wait for the loop.
    h.Window().SetPacedPaints(true);
    h.Viewport()->GetLightModel()->m_model.Set(0);
    auto *object = new SgObject(true, true);
    auto *transform = new SgTransform;
    auto *material = new SgMaterial;
    material->m_diffuseColor.SetVals(1, &kRed);
    object->AddPropertyNode(transform, false);
    object->AddPropertyNode(material, false);
    auto *cube = new SgCube;
    object->AddChild(cube);
    h.Document()->GetRoot()->AddChild(object);
    // The baseline is painted and refined to its end so that each change below must be seen to
    // clear the final frame.
    h.Paint();
    h.Advance(1000);
    ASSERT_TRUE(IsRed(h.At(320, 240))) << h.At(320, 240);
    ASSERT_TRUE(h.Viewer()->HasFinalFrame());

    const Color kBlue(0, 0, 1, 1);
    LispReset();
    LispSetGlobalValue(LispIntern("PLACE"), LispNodeValue(transform));
    struct Case {
        const char *what;
        std::function<void()> change;
        Vec2i red;
        Vec2i notRed;
    };
    // Each case makes a change, then names a pixel that must be red and one that must not;
    // projected points follow the cube as it moves.
    const Case cases[] = {
        {"a vector field of a transform",
         [&] { transform->m_translation.Set(Vec3(-1.5, 0, 0)); }, h.Project(Vec3(-1.5, 0, 1)), kCentre},
        {"a multiple-valued colour set and set back, and a vector field",
         [&] {
             // Blue then red within one run: only the last value may show, so the cube is red in
             // the one picture that follows.
             material->m_diffuseColor.SetVals(1, &kBlue);
             material->m_diffuseColor.SetVals(1, &kRed);
             transform->m_translation.Set(Vec3(0, 0, 0));
         },
         kCentre, h.Project(Vec3(-1.5, 0, 1))},
        {"a field set by LISP",
         [&] { LispEvalTopLevel(LispReadFromString("(setfield place \"translation\" (vec3 1.5 0 0))")); },
         h.Project(Vec3(1.5, 0, 1)), kCentre},
        {"a number field of a shape, many times",
         [&] {
             transform->m_translation.Set(Vec3(0, 0, 0));
             // The width ends at 20 × 0.1 = 2.0, so x = 0.8 lies on the cube and x = 1.3 beyond
             // it, while the 19 earlier values must cost no picture of their own.
             for (int k = 1; k <= 20; ++k)
                 cube->m_width.Set(0.1 * k);
         },
         h.Project(Vec3(0.8, 0, 0.5)), h.Project(Vec3(1.3, 0, 0.5))},
    };
    for (const Case &c : cases) {
        const int renders = h.RenderCount();
        c.change();
        // Nothing renders during the change itself; the picture on screen is marked as out of date
        // instead.
        EXPECT_EQ(h.RenderCount(), renders) << c.what << ": nothing is drawn while the changes come";
        EXPECT_FALSE(h.Viewer()->HasFinalFrame()) << c.what << ": the picture shown is out of date";
        h.Advance(1000);
        // Over the next second the refinement also runs to its end, yet the render count rises by
        // exactly one, so a run of changes costs a single picture.
        EXPECT_EQ(h.RenderCount(), renders + 1) << c.what << ": one picture after the changes";
        EXPECT_TRUE(h.Viewer()->HasFinalFrame()) << c.what << ": refined to its end, nothing more asked for";
        EXPECT_TRUE(IsRed(h.At(c.red[0], c.red[1]))) << c.what << " at " << c.red[0] << "," << c.red[1];
        EXPECT_FALSE(IsRed(h.At(c.notRed[0], c.notRed[1]))) << c.what << " at " << c.notRed[0] << "," << c.notRed[1];
    }
}

TEST(SgGLWindowTest, RefinementTickWhileAToolRunsStopsTheSequence)
{
    WindowHarness h(640, 480);
    h.AddCube(kRed);
    h.Paint();
    // At 200 ms pass 1 has run and the timer waits for the next 20 ms tick.
    h.Advance(200);
    ASSERT_EQ(h.Viewer()->GetCurrentPass(), 1);
    std::vector<std::pair<std::int64_t, bool>> told;
    // The listener stays subscribed while pictures is in scope and records each picture count with
    // whether it is final.
    const SgSubscription pictures =
        h.Viewer()->SubscribePictures([&](std::int64_t shown, bool final) { told.emplace_back(shown, final); });
    const std::int64_t shown = h.Viewer()->GetPictureCount();
    ASSERT_FALSE(h.Viewer()->IsPictureFinal()) << "a refinement pass is still to come";
    h.Viewer()->SetToolActive(true);
    // The tick that falls while a tool is active ends the sequence instead of refining: the pass
    // goes to 0 and the timer is killed.
    h.Advance(20);
    EXPECT_EQ(h.Viewer()->GetCurrentPass(), 0);
    EXPECT_FALSE(h.Window().HasTimer(reinterpret_cast<std::uintptr_t>(&h.Window()))) << "the timer is killed";
    // No pass follows: whoever waits for the view to settle hears that the
    // picture shown is the last (a script waited for a word that never came).
    EXPECT_TRUE(h.Viewer()->IsPictureFinal());
    // Exactly one notification: the picture count is unchanged and it is now reported final, so
    // listeners waiting for a settled view are not left waiting.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], std::make_pair(shown, true)) << "the same picture, now the last";
    h.Viewer()->SetToolActive(false);
    h.Advance(1000);
    // Ending the tool and waiting does not restart refinement; only a new paint does.
    EXPECT_EQ(h.Viewer()->GetCurrentPass(), 0) << "nothing restarts the sequence until the next paint";
}

TEST(SgGLWindowTest, AltPressMarksClicksUntilReleasedOrFocusIsLost)
{
    WindowHarness h(64, 64);
    auto *probe = new ProbeHandler;
    h.AddViewHandler(probe);
    h.Window().SetFocus();
    // The Alt press returns 1, so the window keeps the system key to itself.
    EXPECT_EQ(h.SysKeyDown(SgVK::kMenu), 1) << "system keys are the window's own";
    h.Down(Button::Left, {10, 10});
    h.Up(Button::Left, {10, 10});
    h.Window().KillFocus();
    h.Down(Button::Left, {10, 10});
    // The three recorded clicks are the down and up while Alt is held and the down after the focus
    // was lost.
    ASSERT_EQ(probe->alt.size(), 3u);
    EXPECT_TRUE(probe->alt[0]) << "a click while Alt is down carries the Alt bit";
    EXPECT_TRUE(probe->alt[1]);
    EXPECT_FALSE(probe->alt[2]) << "losing the focus clears the Alt state";
    // Alt is pressed again and released, then a move must arrive without the Alt bit.
    h.SysKeyDown(SgVK::kMenu);
    h.SysKeyUp(SgVK::kMenu);
    h.Move({11, 11});
    EXPECT_FALSE(probe->alt.back()) << "releasing Alt clears it";
}

TEST(SgGLWindowTest, DoubleClickArrivesAsDownUpDoubleClickUp)
{
    WindowHarness h(64, 64);
    auto *probe = new ProbeHandler;
    h.AddViewHandler(probe);
    h.DoubleClick(Button::Left, {5, 5});
    // The four message numbers are, in order, the down, up, double-click and up of the left
    // button, as the test's name lists them.
    EXPECT_EQ(probe->messages, (std::vector<int>{513, 514, 515, 514}));
}

TEST(SgGLWindowTest, WheelIsConsumedAndAButtonPressTakesTheFocus)
{
    WindowHarness h(64, 64);
    auto *probe = new ProbeHandler;
    h.AddViewHandler(probe);
    // The probe answers 0, yet the wheel reports handled.
    EXPECT_EQ(h.Wheel(1, {5, 5}), 1) << "a wheel message always reports handled";
    // With the probe's answer of 0 the move is left unhandled and goes on to the window.
    EXPECT_EQ(h.Move({6, 6}), 0) << "a move nobody handles goes on to the window";
    EXPECT_FALSE(h.Window().HasFocus());
    // The focus comes from the right button press itself, since nothing before it gave the window
    // the focus.
    h.Down(Button::Right, {5, 5});
    EXPECT_TRUE(h.Window().HasFocus()) << "a button press brings the focus to the viewer's window";
}

TEST(SgGLWindowTest, KeyThatAsksToCloseDestroysTheWindowAndLeavesNoCurrentViewer)
{
    WindowHarness h(64, 64);
    auto *probe = new ProbeHandler;
    // Only Escape asks to close; other keys pass through with the probe's answer of 0.
    probe->onEvent = [](SgHandleEventAction *action) {
        if (action->GetEvent()->m_nKey == SgVK::kEscape)
            action->RequestClose(true);
    };
    h.AddViewHandler(probe);
    SgDocument *document = h.Document();
    ASSERT_EQ(document->Viewers().GetActiveViewer(), h.Viewer());
    EXPECT_EQ(h.KeyDown('A'), 0);
    EXPECT_EQ(probe->messages.back(), SgWM::kKeyDown);
    // Requesting the close turns the result into 1, destroys the window and removes its viewer
    // from the document, leaving no active viewer.
    EXPECT_EQ(h.KeyDown(SgVK::kEscape), 1) << "the window hears the close result as handled";
    EXPECT_TRUE(h.Window().IsDestroyed());
    EXPECT_EQ(h.Viewer(), nullptr);
    EXPECT_EQ(document->Viewers().GetViewerCount(), 0) << "the viewer went with its window";
    EXPECT_EQ(document->Viewers().GetActiveViewer(), nullptr);
}

TEST(SgGLWindowTest, ResizeFollowsTheWindowAndAZeroHeightKeepsAFiniteProjection)
{
    WindowHarness h(640, 480);
    h.AddCube(kRed);
    h.Window().Resize(320, 200);
    EXPECT_EQ(h.Viewer()->GetWidth(), 320);
    EXPECT_EQ(h.Viewer()->GetHeight(), 200);
    EXPECT_EQ(h.Viewport()->GetWidth(), 320);
    EXPECT_TRUE(IsRed(h.At(160, 100))) << "the resized window is drawn again: " << h.At(160, 100);

    const int renders = h.RenderCount();
    // A height of 0 paints nothing, so the render count stays where it was.
    h.Window().Resize(320, 0);
    EXPECT_EQ(h.RenderCount(), renders) << "a window without height has nothing to paint";
    // The projection is rebuilt by hand in the offscreen context, so the matrix read back is the
    // zero-height viewport's; none of its 16 entries may be infinite or NaN.
    h.Window().GetOffscreenContext().MakeCurrent();
    h.Viewport()->UpdateModelProjViewMatrix();
    GLdouble projection[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    for (double value : projection)
        EXPECT_TRUE(std::isfinite(value)) << "projection of a zero-height viewport";
    // Back at 320 × 200 the resize draws again without an explicit paint, as the first half of
    // this test also shows.
    h.Window().Resize(320, 200);
    EXPECT_TRUE(IsRed(h.At(160, 100))) << "and back: " << h.At(160, 100);
}

TEST(SgGLWindowTest, EventStaysWithItsHandlerAcrossANestedPaint)
{
    WindowHarness h(64, 64);
    auto *probe = new ProbeHandler;
    int seenAfterRedraw = 0;
    // On the left button down only, the hook paints inside the event, then reads the action's
    // event again to see whether the nested paint replaced or cleared it.
    probe->onEvent = [&](SgHandleEventAction *action) {
        if (action->GetEvent()->m_nMessage != SgWM::kLButtonDown)
            return;
        // A tool's redraw paints at once, in the middle of the event.
        action->GetViewer()->Redraw(false);
        seenAfterRedraw = action->GetEvent() ? action->GetEvent()->m_nMessage : -1;
    };
    h.AddViewHandler(probe);
    const int renders = h.RenderCount();
    h.Down(Button::Left, {5, 5});
    EXPECT_EQ(h.RenderCount(), renders + 1) << "the nested paint rendered";
    EXPECT_EQ(seenAfterRedraw, static_cast<int>(SgWM::kLButtonDown)) << "the handler still holds its own event";
}

TEST(SgGLWindowTest, ErrorsAtThePaintAndEventBoundariesAreReportedAndTheWindowGoesOn)
{
    // The manager cannot forget a reporter: this one lives as long as the process.
    static CollectingReporter reporter;
    // Holding the registration in a static const registers the reporter once per process, even if
    // this test runs more than once; its texts are cleared for each run.
    static const int registered = ReportMngr::getInstance()->RegisterRepoter(&reporter, 0);
    ASSERT_GE(registered, 0);
    reporter.texts.clear();

    WindowHarness h(64, 64);
    h.AddCube(kRed);
    auto *probe = new ProbeHandler;
    // The handler throws on every mouse move, and the statistics listener throws during every
    // paint, so both boundaries see an exception.
    probe->onEvent = [](SgHandleEventAction *action) {
        if (action->GetEvent()->m_nMessage == SgWM::kMouseMove)
            throw std::runtime_error("a handler failed");
    };
    h.AddViewHandler(probe);
    SgSubscription failing = h.Viewer()->SubscribeStatistics([](int, const SgViewer::Statistics *, std::int64_t) {
        throw std::runtime_error("a statistics listener failed");
    });

    // The move returns 0 rather than letting the exception out of the window's event handling.
    EXPECT_EQ(h.Move({5, 5}), 0);
    h.Paint();
    EXPECT_TRUE(IsRed(h.At(32, 32))) << "the frame was drawn before the failure: " << h.At(32, 32);
    // The throwing listener is dropped so the following click runs without a paint failure.
    failing.Reset();
    EXPECT_EQ(h.Down(Button::Left, {5, 5}), 0) << "the window still handles events";
    bool sawEvent = false;
    bool sawPaint = false;
    // The reports must carry the text of each exception after the prefix of the boundary that
    // caught it, "event:" or "paint:".
    for (const std::string &text : reporter.texts) {
        sawEvent = sawEvent || text.find("event: a handler failed") != std::string::npos;
        sawPaint = sawPaint || text.find("paint: a statistics listener failed") != std::string::npos;
    }
    EXPECT_TRUE(sawEvent) << "the handler's error is logged";
    EXPECT_TRUE(sawPaint) << "the paint's error is logged";
}

// Red rows in a column of the window.
int RedRows(WindowHarness &h, int x, int height)
{
    // Counts the red pixels in column x over rows 0 to height - 1, giving the vertical extent of
    // what is drawn there.
    int rows = 0;
    for (int y = 0; y < height; ++y)
        rows += IsRed(h.At(x, y)) ? 1 : 0;
    return rows;
}

TEST(SgGLWindowTest, BillboardSizedInPixelsCoversThemWhateverTheWindowAndCamera)
{
    WindowHarness h(640, 480);
    h.Viewport()->GetLightModel()->m_model.Set(0);
    // { T, billboard, material, a flat unit square facing the camera }: the
    // billboard rewrites T.
    auto *object = new SgObject(false, false);
    auto *billboard = new SgBillboard;
    billboard->m_sizeType.Set(1);
    billboard->m_size.Set(100.0f);
    auto *material = new SgMaterial;
    material->m_diffuseColor.SetVals(1, &kRed);
    auto *square = new SgCube;
    // Width along x, depth along y, height along z (towards the camera).
    square->m_width.Set(1.0);
    square->m_depth.Set(1.0);
    // A height of 0.001 makes the cube a flat 1 × 1 square facing the camera.
    square->m_height.Set(0.001);
    object->AddChild(new SgTransform);
    object->AddChild(billboard);
    object->AddChild(material);
    object->AddChild(square);
    h.Document()->GetRoot()->AddChild(object);

    h.Paint();
    // Column 320 is the centre of the 640-wide window; the square's extent there must be 100 rows
    // within 2.
    EXPECT_NEAR(RedRows(h, 320, 480), 100, 2) << "one unit of the content covers 100 pixels";
    // The resize repaints by itself, and the square still measures 100 rows at the new centre
    // column 200.
    h.Window().Resize(400, 300);
    EXPECT_NEAR(RedRows(h, 200, 300), 100, 2) << "after the window shrank";
    // Moving the camera from z = 5 to z = 12 would shrink an ordinary object, but the billboard
    // keeps it at 100 pixels.
    h.Viewport()->GetCameraTransform()->m_translation.Set(Vec3(0, 0, 12));
    h.Paint();
    EXPECT_NEAR(RedRows(h, 200, 300), 100, 2) << "with the camera further away";
}

} // namespace
