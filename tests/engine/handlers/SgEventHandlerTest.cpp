// The event-handler protocol: which message reaches which virtual, the user
// handler that sees every event, the handler's own document, and the tool's
// running state, planes, module-wide flag and random material.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/nodes/properties/SgMaterial.h"
#include "engine/handlers/SgEventHandler.h"
#include "engine/handlers/SgEventSource.h"
#include "engine/handlers/SgRubberTool.h"
#include "engine/handlers/SgTool.h"
#include "engine/handlers/SgUserHandler.h"
#include "platform/SgClock.h"
#include "utilities/math/Color.h"

namespace {

// Names the virtual that was called, and answers 7.
class RecordingHandler : public SgEventHandler {
public:
    // Holds the name given to the latest Note call; it stays empty when no virtual runs, which is
    // what the empty rows of the dispatch table expect.
    std::string called;

    // Every override goes through here, so the test can tell which virtual HandleFunc chose; the
    // fixed answer 7 lets it check that HandleFunc passes the virtual's return value on.
    int Note(const char *name)
    {
        called = name;
        return 7;
    }
    int OnLButtonDown(SgHandleEventAction *) override { return Note("LButtonDown"); }
    int OnRButtonDown(SgHandleEventAction *) override { return Note("RButtonDown"); }
    int OnLButtonUp(SgHandleEventAction *) override { return Note("LButtonUp"); }
    int OnRButtonUp(SgHandleEventAction *) override { return Note("RButtonUp"); }
    int OnLButtonDblClk(SgHandleEventAction *) override { return Note("LButtonDblClk"); }
    int OnMButtonDblClk(SgHandleEventAction *) override { return Note("MButtonDblClk"); }
    int OnRButtonDblClk(SgHandleEventAction *) override { return Note("RButtonDblClk"); }
    int OnMouseMove(SgHandleEventAction *) override { return Note("MouseMove"); }
    int OnKeyUp(SgHandleEventAction *) override { return Note("KeyUp"); }
    int OnKeyDown(SgHandleEventAction *) override { return Note("KeyDown"); }
    int OnTimer(SgHandleEventAction *) override { return Note("Timer"); }

protected:
    // The protected destructor means instances are made with new and released through SgRef, never
    // declared as locals or deleted directly.
    ~RecordingHandler() override = default;
};

// Stands in for the event action: the source below takes the message from it.
struct FakeEvent {
    // The only field the fake source reads.
    int message;
};
SgHandleEventAction *AsAction(FakeEvent &event)
{
    // The pointer is never a real action: it is handed to HandleFunc and reaches
    // FakeEventSource::ReadMessage, which casts it back to a FakeEvent.
    return reinterpret_cast<SgHandleEventAction *>(&event);
}

// Reads the fake events' messages and records the handlers that go away.
class FakeEventSource final : public SgEventSource {
public:
    int ReadMessage(SgHandleEventAction *action) const override
    {
        // Undoes the cast in AsAction, so this source can only read pointers that AsAction made.
        return reinterpret_cast<FakeEvent *>(action)->message;
    }
    // The override is const but still records, which is why gone is mutable.
    void HandlerGone(SgEventHandler *handler) const override { gone.push_back(handler); }

    // Handlers in the order they were reported gone; the second test compares this with the order
    // of creation.
    mutable std::vector<SgEventHandler *> gone;
};

// Installs a source (or none) for a scope; the start-up's comes back after.
class EventSourceScope {
public:
    // Takes the installed source before installing the new one so the destructor can put it back;
    // nullptr installs no source at all.
    explicit EventSourceScope(const SgEventSource *source) : m_previous(SgEventSource::Installed())
    {
        SgEventSource::Install(source);
    }
    // Scopes nest, so they unwind in reverse and each restores exactly what it found when it was
    // made.
    ~EventSourceScope() { SgEventSource::Install(m_previous); }
    // A copy would restore the previous source a second time.
    EventSourceScope(const EventSourceScope &) = delete;
    EventSourceScope &operator=(const EventSourceScope &) = delete;

private:
    const SgEventSource *m_previous;
};

TEST(SgEventHandlerTest, EachMessageReachesItsVirtualAndOthersReachNone)
{
    struct Case {
        int message;
        const char *called; // empty: no virtual is called
    };
    // Pairs each message with the virtual it must reach; the rows with an empty name, 0 among
    // them, must reach no virtual and answer 0.
    const Case cases[] = {
        {256, "KeyDown"},       {257, "KeyUp"},     {275, "Timer"},         {512, "MouseMove"},
        {513, "LButtonDown"},   {514, "LButtonUp"}, {515, "LButtonDblClk"}, {516, "RButtonDown"},
        {517, "RButtonUp"},     {518, "RButtonDblClk"}, {521, "MButtonDblClk"}, {519, ""},
        {520, ""},              {522, ""},          {0, ""},                {258, ""},
    };
    FakeEventSource source;
    EventSourceScope scope(&source);
    for (const Case &c : cases) {
        // A fresh handler for each case, so called cannot carry over from the previous message.
        SgRef<RecordingHandler> handler = new RecordingHandler;
        FakeEvent event{c.message};
        const int answer = handler->HandleFunc(AsAction(event));
        EXPECT_EQ(handler->called, c.called) << "message " << c.message;
        // The answer is 7 when a virtual ran, since Note returns 7, and 0 when none did.
        EXPECT_EQ(answer, *c.called ? 7 : 0) << "message " << c.message << " should answer what its virtual answers";
    }
}

// Without the viewer layer's event source no message reaches a handler, and
// a handler that goes away tells nobody; with one, each handler that goes
// away is told exactly once.
TEST(SgEventHandlerTest, WithoutAnEventSourceNothingIsHandled)
{
    // 0 and -1 are included beside messages that reach a virtual when a source is installed; with
    // no source, all must answer 0.
    const int messages[] = {256, 275, 512, 513, 515, 518, 521, 0, -1};
    FakeEventSource uninstalled;
    {
        // Installing the fake first and then nothing leaves no source for the handlers made
        // inside; if a released handler still reported to the fake, gone would fill and the check
        // after the block would fail.
        EventSourceScope installed(&uninstalled);
        EventSourceScope none(nullptr);
        for (int message : messages) {
            SgRef<RecordingHandler> handler = new RecordingHandler;
            FakeEvent event{message};
            EXPECT_EQ(handler->HandleFunc(AsAction(event)), 0) << "message " << message;
            EXPECT_EQ(handler->called, "") << "message " << message;
        }
    }
    // Checked after both scopes have closed, once every handler made inside has been released.
    EXPECT_TRUE(uninstalled.gone.empty()) << "handlers went away to a source that was not installed";

    FakeEventSource source;
    std::vector<SgEventHandler *> made;
    {
        EventSourceScope scope(&source);
        for (int count = 0; count < 3; ++count) {
            SgRef<RecordingHandler> handler = new RecordingHandler;
            // Raw pointers kept only to be compared later; they are never dereferenced after the
            // handlers go away.
            made.push_back(handler.get());
            // A null action must also answer 0.
            EXPECT_EQ(handler->HandleFunc(nullptr), 0) << "no action, no event";
        }
    }
    // Each SgRef goes out of scope at the end of its iteration while the source is installed, so
    // three reports arrive in the order the handlers were made, one each.
    EXPECT_EQ(source.gone, made) << "each handler that goes away is told once, in order";
}

// Increments the int behind data and returns the new count, so each HandleFunc answer shows how
// many times the callback has run so far.
int CountingCallback(SgHandleEventAction *, void *data)
{
    return ++*static_cast<int *>(data);
}

TEST(SgEventHandlerTest, UserHandlerSeesEveryEvent)
{
    FakeEventSource source;
    EventSourceScope scope(&source);
    SgRef<SgUserHandler> handler = new SgUserHandler;
    // 519 is one of the messages that reach no virtual in the dispatch test; a user handler must
    // still pass it to its callback.
    FakeEvent middle{519};
    EXPECT_EQ(handler->HandleFunc(AsAction(middle)), 0) << "without a callback nothing is handled";
    int calls = 0;
    // The counter's address goes in as the user data and comes back as data in every call.
    handler->SetUserFunc(&CountingCallback, &calls);
    EXPECT_EQ(handler->HandleFunc(AsAction(middle)), 1) << "the middle button should reach the callback";
    FakeEvent wheel{522};
    // The second call answers 2; 522, which also reaches no virtual, reaches the callback too.
    EXPECT_EQ(handler->HandleFunc(AsAction(wheel)), 2);
}

TEST(SgEventHandlerTest, HandlerKeepsItsOwnDocumentAndRecordsNoUndo)
{
    std::unique_ptr<SgDocument> first(SgDocument::Create());
    std::unique_ptr<SgDocument> second(SgDocument::Create());
    SgRef<SgUserHandler> handler(new SgUserHandler);
    // The document is set while the handler belongs to no graph.
    handler->SetDocumentHack(first.get());
    // The handler now sits in the second document's tree while holding the first document.
    second->GetRoot()->AddChild(handler.get());
    EXPECT_EQ(handler->GetDocumentHack(), first.get()) << "joining a graph should not change a handler's document";
    second->GetRoot()->DeleteChild(handler.get());
    EXPECT_EQ(handler->GetDocumentHack(), first.get()) << "leaving a graph should not clear it either";
    EXPECT_FALSE(handler->IsUndoEnabled());
    EXPECT_TRUE(handler->IsActive());
    EXPECT_FALSE(handler->IsPostponed());
}

// ---- Tools ------------------------------------------------------------------------------

class SgToolTest : public ::testing::Test {};

TEST_F(SgToolTest, StartAndFinishMoveBetweenIdleAndRunning)
{
    SgRef<SgTool> tool = new SgTool;
    EXPECT_FALSE(tool->IsStarted());
    // Null arguments are enough to enter the running state.
    tool->Start(nullptr, nullptr);
    EXPECT_TRUE(tool->IsStarted());

    const Plane moved(Vec3(1, 0, 0), 4.0);
    tool->SetPlane(moved);
    EXPECT_EQ(tool->GetPlane(), moved);
    // The base plane is the z = 0 plane with normal (0, 0, 1); SetPlane on a running tool changes
    // only the work plane.
    EXPECT_EQ(tool->GetBasePlane(), Plane(Vec3(0, 0, 1), 0.0)) << "a running tool keeps its base plane";
    tool->Start(nullptr, nullptr);
    EXPECT_EQ(tool->GetPlane(), moved) << "a second Start on a running tool should change nothing";

    tool->Finish(nullptr);
    EXPECT_FALSE(tool->IsStarted());
    // Finish puts the work plane back to the base plane, which here is still z = 0.
    EXPECT_EQ(tool->GetPlane(), tool->GetBasePlane()) << "Finish should reset the work plane";
    tool->SetPlane(moved);
    // Unlike a running tool, an idle one makes the new plane its base as well.
    EXPECT_EQ(tool->GetBasePlane(), moved) << "an idle tool takes a new plane as its base plane";
}

TEST_F(SgToolTest, RubberToolsWorkOnTheXYPlane)
{
    SgRef<SgRubberTool> tool = new SgRubberTool;
    // The tool is finished before the check so that the reset work plane is the one compared.
    tool->Finish(nullptr);
    EXPECT_EQ(tool->GetPlane(), Plane(Vec3(0, 0, 1), 0.0)) << "rubber tools work on the XY plane";
}

TEST_F(SgToolTest, WorkPlaneIntersectionAndViewAngle)
{
    SgRef<SgTool> tool = new SgTool;
    struct Case {
        const char *name;
        Vec3 start, end;
        Vec3 point;
        double angle;
    };
    // Each ray goes from start towards end and meets z = 0. Straight down from z = 5 to z = 3
    // meets it at (1, 2, 0) and points against the normal (0, 0, 1), giving 180 degrees; straight
    // up gives 0; a ray that never meets the plane gives the origin and 90.
    const Case cases[] = {
        {"straight down", {1, 2, 5}, {1, 2, 3}, {1, 2, 0}, 180.0},
        {"straight up", {1, 2, -5}, {1, 2, -3}, {1, 2, 0}, 0.0},
        {"parallel to the plane", {0, 0, 1}, {1, 0, 1}, {0, 0, 0}, 90.0},
    };
    for (const Case &c : cases) {
        const Vec3 p = tool->IntersectWorkPlane(c.start, c.end);
        EXPECT_NEAR((p - c.point).Length(), 0.0, 1e-12) << c.name;
        EXPECT_NEAR(tool->ViewAngle(c.start, c.end), c.angle, 1e-9) << c.name;
    }
    // A ray shorter than the limit is used as it is, not normalised.
    EXPECT_NEAR(tool->ViewAngle(Vec3(0, 0, 0), Vec3(0, 0, 5e-6)), std::acos(5e-6) * 180.0 / std::numbers::pi, 1e-9);
}

TEST_F(SgToolTest, RandomMaterialIsTheSameWithinOneSecond)
{
    // The virtual clock stands still, so both builds read the same time.
    SgVirtualClock clock(1700000000);
    // SetClock returns the clock it replaced, which is put back right after the two builds, before
    // any check runs.
    SgClock *previous = SetClock(&clock);
    SgRef<SgMaterial> a(SgTool::BuildRandomMaterial());
    SgRef<SgMaterial> b(SgTool::BuildRandomMaterial());
    SetClock(previous);
    const Color ca = a->m_diffuseColor[0];
    const Color cb = b->m_diffuseColor[0];
    EXPECT_EQ(ca.r, cb.r);
    EXPECT_EQ(ca.g, cb.g);
    EXPECT_EQ(ca.b, cb.b);
    // Alpha is fully opaque.
    EXPECT_EQ(ca.a, 1.0f);
    EXPECT_EQ(a->m_ambientColor[0].r, ca.r) << "the ambient colour copies the diffuse one";
    // Specular and shininess are fixed values, whatever the clock says.
    EXPECT_FLOAT_EQ(a->m_specularColor[0].r, 0.8f);
    EXPECT_FLOAT_EQ(a->m_shininess[0], 1.0f);
}

} // namespace
