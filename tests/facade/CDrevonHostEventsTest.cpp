// What the facade reports to its host besides buttons and creation tools:
// the current viewer's frames (kind 3) and clicks (any other kind).
#include "engine/core/SgSeparator.h"
#include "engine/handlers/SgManipulator.h"
#include "engine/handlers/SgSelectionHandler.h"
#include "engine/nodes/geometry/SgSphere.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/viewer/SgViewer.h"
#include "facade/Viewing.h"
#include "platform/window/SgWindowMessages.h"
#include "tests/facade/FacadeTestSupport.h"

using namespace facadetest;

namespace {

// g_calls is global and shared by every test here, so each test that counts with it sets it to
// zero before registering Click.
int g_calls = 0;
// Click ignores all its arguments and only counts. Tests read g_calls to learn how many registered
// listeners heard an event.
void Click(SgPath *, char *, unsigned long long, void *) { ++g_calls; }

// For kind 3, the host is attached as one more statistics listener of the current viewer. The
// viewer's own listener keeps working, and the host function pointer is never called.
TEST_F(FacadeTest, EventKindThreeFollowsTheCurrentViewersFramesBesideItsOtherListeners)
{
    SgViewer *viewer = AddViewer();
    int frames = 0;
    const SgSubscription earlier =
        viewer->SubscribeStatistics([&frames](int, const SgViewer::Statistics *, std::int64_t) { ++frames; });
    int host = 0;
    g_calls = 0;
    ASSERT_TRUE(m_facade->GetHostEvents().AddEventCallback(3, &Click, &host));
    // A second registration with the same function and data still reports success but adds no
    // listener, which is why the count below is 2 (earlier plus host) and not 3.
    ASSERT_TRUE(m_facade->GetHostEvents().AddEventCallback(3, &Click, &host));
    EXPECT_EQ(viewer->GetStatisticsListenerCount(), 2) << "the host follows the frames, once for one data";
    // A paint message makes the viewer report one frame to each of its statistics listeners.
    viewer->HandleMessage(static_cast<unsigned>(SgWM::kPaint), 0, 0);
    EXPECT_EQ(frames, 1) << "the host took the frames from the viewer's other listener";
    EXPECT_EQ(g_calls, 0) << "the function is not used for kind 3";
    EXPECT_EQ(Selection()->GetClickListenerCount(), 0) << "kind 3 reports no clicks";
}

TEST_F(FacadeTest, EventCallbacksRefuseWhatTheyCannotServe)
{
    // The capture collects diagnostic text written while it exists, so the refusal's message can
    // be checked.
    SgDiagCapture capture;
    int host = 0;
    EXPECT_FALSE(m_facade->GetHostEvents().AddEventCallback(3, &Click, &host)) << "no viewer";
    EXPECT_TRUE(capture.Contains("no viewer")) << capture.GetText();
    // A null function is refused for a click kind. The listener count below shows the refusal left
    // nothing registered.
    EXPECT_FALSE(m_facade->GetHostEvents().AddEventCallback(1, nullptr, &host)) << "no function";
    EXPECT_EQ(Selection()->GetClickListenerCount(), 0);
    ASSERT_TRUE(m_facade->GetHostEvents().AddEventCallback(1, &Click, &host));
    ASSERT_TRUE(m_facade->GetHostEvents().AddEventCallback(1, &Click, &host));
    EXPECT_EQ(Selection()->GetClickListenerCount(), 1) << "the same function and data listen once";
}

TEST_F(FacadeTest, ClickListenersAreHeardTogetherAndLeaveTheManipulatorAlone)
{
    g_calls = 0;
    int host = 0;
    ASSERT_TRUE(m_facade->GetHostEvents().AddEventCallback(1, &Click, &host));
    {
        SgSubscription second = m_facade->GetHostEvents().SubscribeClicks(&Click, nullptr);
        ASSERT_TRUE(second.IsActive());
        auto *object = new SgObject(true, true);
        object->SetName("clicked");
        object->AddChild(new SgSphere);
        m_facade->GetRoot()->AddChild(object);
        SgPath path(*m_facade->GetRoot());
        path.Append(object);
        // A selection nobody clicked is no click.
        Selection()->Select(path, 0);
        EXPECT_EQ(g_calls, 0) << "a selection a program made was heard as a click";
        Selection()->DeselectAll();
        // The user's click in the middle of the framed view.
        AddViewer();
        m_facade->GetViewing().Focus(false);
        // A button-down carrying the left-button bit followed by a button-up at the same centre
        // point makes one click.
        m_window->Send(SgWM::kLButtonDown, SgWM::kLeftButtonBit, SgWM::MakePoint(kWidth / 2, kHeight / 2));
        m_window->Send(SgWM::kLButtonUp, 0, SgWM::MakePoint(kWidth / 2, kHeight / 2));
        // Two calls are expected: one from the kind 1 registration and one from SubscribeClicks,
        // since both use Click.
        EXPECT_EQ(g_calls, 2) << "both listeners hear the click";
        // The object's subtree is searched for any node derived from SgManipulator; finding one
        // shows the click listeners did not stop the selection from attaching its manipulator.
        EXPECT_NE(object->FindFirstNodeCond([](SgNode *node) { return node->IsDerivedFrom(SgManipulator::ClassID()); }),
                  nullptr)
            << "listening to clicks took the selection's manipulator away";
    }
    EXPECT_EQ(Selection()->GetClickListenerCount(), 1) << "the dropped token took its listener off";
}

} // namespace
