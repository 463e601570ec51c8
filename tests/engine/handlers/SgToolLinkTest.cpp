// Tools reach the viewer that drives them, and the event action they are
// called with, through one link that the viewer layer installs. Each call
// of the link is pinned twice: what it gives for an action applied by a
// viewer in a window, and the neutral answer (nothing done) for a null
// action or viewer, as a tool made outside any viewer has.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/SgPath.h"
#include "engine/core/SgRef.h"
#include "engine/handlers/SgEventHandler.h"
#include "engine/handlers/SgToolLink.h"
#include "engine/viewer/SgEvent.h"
#include "engine/viewer/SgHandleEventAction.h"
#include "engine/viewer/SgViewer.h"
#include "engine/render/SgViewport.h"
#include "engine/actions/SgPickedPoint.h"
#include "tests/engine/viewer/WindowHarness.h"
#include "utilities/math/Vec3.h"

namespace {

using windowtest::WindowHarness;

// What the calls are made with: an action carrying a Ctrl-click at (40, 30)
// on the harness's viewer, or nothing.
struct ToolLinkWorld {
    // The harness is set in both tests, so cases use it unguarded; only the action and the viewer
    // are null in the neutral run.
    WindowHarness *harness = nullptr;
    SgHandleEventAction *action = nullptr;
    SgViewer *viewer = nullptr;
};

// One call of the link, run once per test with a fresh world, and the text each run must give.
struct ToolLinkCase {
    const char *call;
    // Returns what the call gave, as text, for the failure message and the
    // comparison.
    std::function<std::string(ToolLinkWorld &)> run;
    // The expected text when the world holds the Ctrl-click action and the harness's viewer.
    std::string withViewer;
    // The expected text when both the action and the viewer are null.
    std::string withNothing;
};

// Results are compared as text so that a mismatch prints both values readably.
std::string Flag(bool value) { return value ? "true" : "false"; }

const std::vector<ToolLinkCase> &ToolLinkCases()
{
    // Built once and shared by both tests; each case's state lives in the world it is given, not
    // here.
    static const std::vector<ToolLinkCase> cases = {
        {"EventPoint",
         [](ToolLinkWorld &w) {
             // The outputs start at -1, so the neutral answer "false -1,-1" shows the call left
             // them untouched.
             int x = -1, y = -1;
             const bool got = SgToolLink::EventPoint(w.action, x, y);
             return Flag(got) + " " + std::to_string(x) + "," + std::to_string(y);
         },
         "true 40,30", "false -1,-1"},
        {"Viewer", [](ToolLinkWorld &w) { return Flag(SgToolLink::Viewer(w.action) == w.viewer && w.viewer); },
         "true", "false"},
        {"Viewer of nothing", [](ToolLinkWorld &w) { return Flag(SgToolLink::Viewer(w.action) == nullptr); },
         "false", "true"},
        {"ObjectRay",
         [](ToolLinkWorld &w) {
             // Both ends start equal, so "true true" needs a ray of some length written into them,
             // and "false false" shows a null action wrote nothing.
             Vec3 start(7, 7, 7), end(7, 7, 7);
             const bool got = SgToolLink::ObjectRay(w.action, 320, 240, SgPath(), start, end);
             return Flag(got) + " " + Flag(start != end);
         },
         "true true", "false false"},
        {"PickNearest, on an empty scene",
         [](ToolLinkWorld &w) {
             // The scene has nothing to hit, so both worlds give false; the neutral run pins only
             // that a null action is answered.
             SgPickedPoint hit;
             return Flag(SgToolLink::PickNearest(w.action, 2.0, nullptr, hit));
         },
         "false", "false"},
        {"WorldToObject, without a viewport",
         [](ToolLinkWorld &w) {
             // With no viewport on the action the conversion fails even with a viewer, and the
             // output stays (7, 7, 7).
             Vec3 local(7, 7, 7);
             const bool got = SgToolLink::WorldToObject(w.action, Vec3(1, 2, 3), SgPath(), local);
             return Flag(got) + " " + Flag(local == Vec3(7, 7, 7));
         },
         "false true", "false true"},
        {"WorldToObject, with the viewer's viewport",
         [](ToolLinkWorld &w) {
             // The viewport is set only when there is an action; with it and an empty path, the
             // world point (1, 2, 3) comes back unchanged as object coordinates.
             if (w.action)
                 w.action->m_pViewport = w.harness->Viewport();
             Vec3 local(7, 7, 7);
             const bool got = SgToolLink::WorldToObject(w.action, Vec3(1, 2, 3), SgPath(), local);
             return Flag(got) + " " + Flag(local == Vec3(1, 2, 3));
         },
         "true true", "false false"},
        {"CurrentPath",
         [](ToolLinkWorld &w) {
             SgPath path;
             return Flag(SgToolLink::CurrentPath(w.action, path));
         },
         "true", "false"},
        {"SetGrabbing and Grabbing",
         [](ToolLinkWorld &w) {
             // The handler is freed when the lambda returns, so the grab is cleared first to leave
             // the action holding no pointer to it.
             SgRef<SgEventHandler> handler = new SgEventHandler;
             SgToolLink::SetGrabbing(w.action, handler.get());
             const bool grabbed = SgToolLink::Grabbing(w.action) == handler.get();
             SgToolLink::SetGrabbing(w.action, nullptr);
             // With a null action, Grabbing gives null both times, which yields "false true".
             return Flag(grabbed) + " " + Flag(SgToolLink::Grabbing(w.action) == nullptr);
         },
         "true true", "false true"},
        {"SetCapture",
         [](ToolLinkWorld &w) {
             SgToolLink::SetCapture(w.viewer);
             return Flag(w.harness->HasCapture());
         },
         "true", "false"},
        {"ReleaseCapture",
         [](ToolLinkWorld &w) {
             // Capture is taken directly on the window first, so the release has something to
             // undo; with a null viewer it stays, giving "true".
             w.harness->GLWindow()->SetCapture();
             SgToolLink::ReleaseCapture(w.viewer);
             return Flag(w.harness->HasCapture());
         },
         "false", "true"},
        {"Document",
         [](ToolLinkWorld &w) { return Flag(SgToolLink::Document(w.viewer) == w.harness->Document()); },
         "true", "false"},
        {"CtrlDown", [](ToolLinkWorld &w) { return Flag(SgToolLink::CtrlDown(w.action)); }, "true", "false"},
        {"SetToolActive and IsToolActive",
         [](ToolLinkWorld &w) {
             // The flag is read through the link and from the viewer itself, then lowered; the
             // third flag checks that lowering reached the viewer.
             SgToolLink::SetToolActive(w.viewer, true);
             const bool raised = SgToolLink::IsToolActive(w.viewer);
             const bool seen = w.harness->Viewer()->IsToolActive();
             SgToolLink::SetToolActive(w.viewer, false);
             return Flag(raised) + " " + Flag(seen) + " " + Flag(w.harness->Viewer()->IsToolActive());
         },
         "true true false", "false false false"},
    };
    return cases;
}

} // namespace

TEST(SgToolLinkTest, EveryCallReachesTheViewerAndTheActionItIsGiven)
{
    for (const ToolLinkCase &test : ToolLinkCases()) {
        // A fresh harness, event and action per case keep a viewport, capture or active tool set
        // by one case from reaching the next.
        WindowHarness harness(320, 240);
        SgEvent event;
        event.m_x = 40;
        event.m_y = 30;
        event.m_bCtrl = true;
        SgHandleEventAction action;
        // The action holds only a pointer to the event, which lives on this iteration's stack
        // until after the case has run.
        action.m_pEvent = &event;
        action.m_pViewer = harness.Viewer();
        ToolLinkWorld world{&harness, &action, harness.Viewer()};
        EXPECT_EQ(test.run(world), test.withViewer) << test.call << " with a viewer's action";
    }
}

TEST(SgToolLinkTest, EveryCallIsANoOpWithoutAnActionOrAViewer)
{
    for (const ToolLinkCase &test : ToolLinkCases()) {
        WindowHarness harness(320, 240);
        // A harness is still made, because the cases read its capture, document and viewer even
        // when the action and viewer are null.
        ToolLinkWorld world{&harness, nullptr, nullptr};
        EXPECT_EQ(test.run(world), test.withNothing) << test.call << " without an action or a viewer";
    }
}
