// The facade's keyboard shortcuts as key messages reach the viewer's window:
// which keys act, which are left alone, and that the handler never keeps
// an event.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/SgSeparator.h"
#include "engine/handlers/SgTool.h"
#include "engine/nodes/geometry/SgSphere.h"
#include "engine/document/SgAnimationMngr.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgTransform.h"
#include "engine/tools/SgCreateCylinderTool.h"
#include "engine/tools/SgTransformTool.h"
#include "engine/viewer/SgEvent.h"
#include "engine/viewer/SgHandleEventAction.h"
#include "platform/window/SgKeyState.h"
#include "platform/window/SgWindowMessages.h"
#include "facade/ButtonTable.h"
#include "facade/Creation.h"
#include "facade/Playback.h"
#include "facade/SelectionEditing.h"
#include "facade/Shortcuts.h"
#include "facade/Viewing.h"
#include "tests/facade/FacadeTestSupport.h"
#include "engine/document/SgDocumentViewers.h"

using namespace facadetest;

namespace {

// Each test starts with one viewer, a ball with a sphere under the root, and a two-key animation.
// The global key state is cleared before and after each test, so a key left down cannot make a
// later press look modified.
class KeysTest : public FacadeTest {
protected:
    void SetUp() override
    {
        FacadeTest::SetUp();
        SgKeyState::ReleaseAll();
        AddViewer();
        // The value returned for 0 is kept as m_scale, the base that the key 187 and key 189 cases
        // multiply from.
        m_scale = m_facade->GetCreation().RescaleManipulator(0);
        m_ball = new SgObject(true, true);
        m_ball->SetName("Ball");
        m_ball->AddChild(new SgSphere);
        m_facade->GetRoot()->AddChild(m_ball);
        // Something to play, so that the playing keys start and stop it.
        CScenario &scenario = Document()->GetAnimationMngr()->GetScenario();
        SgTransform *transform = m_ball->GetTransform(true);
        // Translation is recorded at time 0, then changed to (1,0,0) and recorded at time 1, so
        // the scenario has two differing keys to play between.
        scenario.AddRecordItem(&transform->m_translation, 0.0, true);
        transform->m_translation = Vec3(1, 0, 0);
        scenario.AddRecordItem(&transform->m_translation, 1.0, true);
    }
    void TearDown() override
    {
        SgKeyState::ReleaseAll();
        FacadeTest::TearDown();
    }
    // A press and its release, as the window system sends them.
    int Press(int key)
    {
        // The key is marked down in SgKeyState around the key-down message, because the handler
        // may read the held state. It is released before the key-up is sent. The key-down result
        // is returned; the tests expect 0, meaning the event was not kept.
        SgKeyState::SetDown(key, true);
        const int result = m_window->Send(SgWM::kKeyDown, static_cast<std::uintptr_t>(key), 0);
        SgKeyState::SetDown(key, false);
        m_window->Send(SgWM::kKeyUp, static_cast<std::uintptr_t>(key), 0);
        return result;
    }
    // The handler's own answer for a key press.
    int Handle(int message, int key)
    {
        // Handle skips the window and calls Shortcuts::KeyEvent directly on a hand-built event and
        // action, so no key state is set unless a test sets it.
        SgEvent event;
        event.SetKey(message, key);
        SgHandleEventAction action;
        action.m_pEvent = &event;
        action.m_pViewer = m_facade->GetCurrentViewer();
        // m_lastClose is cleared first, so after the call it tells only whether this key asked its
        // window to close; Press never updates it.
        m_lastClose = false;
        const int result = drevon::Shortcuts::KeyEvent(&action, &m_facade->GetShortcuts());
        m_lastClose = action.IsCloseRequested();
        return result;
    }
    bool BallExists() const
    {
        // Only direct children of the root are searched, by pointer identity, so a deleted or
        // moved ball reads as absent.
        SgSeparator *root = m_facade->GetRoot();
        for (int i = 0; i < root->GetNumChildren(); ++i)
            if (root->GetChild(i) == m_ball)
                return true;
        return false;
    }

    SgObject *m_ball = nullptr;
    float m_scale = 1.0f;
    bool m_lastClose = false;
};

// Escape is the key a user presses to cancel: it never opens a window.
// B opens full screen; B or Escape leaves it.
TEST_F(KeysTest, BOpensFullScreenAndEscOrBLeavesItTheHandlerKeepingNeither)
{
    // The baseline lets each step check that full screen adds exactly one viewer and leaving
    // removes it.
    const int viewers = Document()->Viewers().GetViewerCount();
    EXPECT_EQ(Handle(SgWM::kKeyDown, 27), 0);
    EXPECT_FALSE(m_facade->GetViewing().IsFullScreen()) << "Esc opened full screen";
    EXPECT_EQ(Document()->Viewers().GetViewerCount(), viewers);
    // Each round enters with 66 and leaves with the traced key, first 27 and then 66.
    for (const int leave : {27, 66}) {
        SCOPED_TRACE(leave);
        EXPECT_EQ(Handle(SgWM::kKeyDown, 66), 0);
        EXPECT_TRUE(m_facade->GetViewing().IsFullScreen());
        EXPECT_EQ(Document()->Viewers().GetViewerCount(), viewers + 1) << "a full-screen viewer opened";
        EXPECT_FALSE(m_lastClose);
        EXPECT_EQ(Handle(SgWM::kKeyDown, leave), 0);
        EXPECT_FALSE(m_facade->GetViewing().IsFullScreen());
        EXPECT_TRUE(m_lastClose) << "the full-screen window is asked to close";
        // Leaving only asks the window to close. The test deletes the full-screen viewer itself,
        // so the next round starts from the main view with the baseline count.
        m_facade->DeleteViewer(m_facade->GetCurrentViewer());
    }
}

TEST_F(KeysTest, BAfterTheFullScreenWindowClosedBehindTheMainViewOpensItAgain)
{
    SgViewer *first = m_facade->GetCurrentViewer();
    ASSERT_EQ(Handle(SgWM::kKeyDown, 66), 0);
    SgViewer *full = m_facade->GetCurrentViewer();
    ASSERT_NE(full, first);
    // The user clicked the main view, then closed the full-screen window:
    // the current viewer did not change, so no event told the facade.
    Document()->Viewers().SetActiveViewer(first);
    // Deleting the full-screen viewer while the main one is active must still end full-screen
    // mode, as IsFullScreen shows.
    m_facade->DeleteViewer(full);
    EXPECT_FALSE(m_facade->GetViewing().IsFullScreen());
    // In the main view, Esc is not in full screen, so it must neither open full screen nor request
    // a close.
    EXPECT_EQ(Handle(SgWM::kKeyDown, 27), 0);
    EXPECT_FALSE(m_lastClose) << "Esc in the main view asked the main window to close";
    EXPECT_FALSE(m_facade->GetViewing().IsFullScreen());
    EXPECT_EQ(Handle(SgWM::kKeyDown, 66), 0);
    EXPECT_FALSE(m_lastClose) << "B in the main view asked the main window to close";
    EXPECT_TRUE(m_facade->GetViewing().IsFullScreen()) << "B goes to full screen again";
}

TEST_F(KeysTest, EscInTheMainViewWhileFullScreenClosesTheFullScreenWindowNotTheMainOne)
{
    SgViewer *first = m_facade->GetCurrentViewer();
    // Unlike Handle, Press goes through the window, so the key reaches the current viewer's
    // window.
    Press(66);
    SgViewer *full = m_facade->GetCurrentViewer();
    ASSERT_NE(full, first);
    // The user went back to the main window with the full-screen one still open.
    Document()->Viewers().SetActiveViewer(first);
    Press(27);
    EXPECT_FALSE(m_facade->GetViewing().IsFullScreen());
    bool mainShown = false, fullShown = false;
    // Every viewer of the document is scanned, to see which of the two views remain after Esc.
    for (int i = 0; i < Document()->Viewers().GetViewerCount(); ++i) {
        mainShown = mainShown || Document()->Viewers().GetViewer(i) == first;
        fullShown = fullShown || Document()->Viewers().GetViewer(i) == full;
    }
    EXPECT_TRUE(mainShown) << "Esc closed the main view";
    EXPECT_FALSE(fullShown) << "the full-screen view stayed";
    EXPECT_EQ(m_facade->GetCurrentViewer(), first);
}

TEST_F(KeysTest, AskingForFullScreenAgainKeepsTheOneFullScreenView)
{
    SgViewer *first = m_facade->GetCurrentViewer();
    const int viewers = Document()->Viewers().GetViewerCount();
    SgViewer *full = m_facade->GetViewing().OpenFullScreen("FullScreen", 200, 500);
    ASSERT_NE(full, nullptr);
    // A second request returns the viewer already open rather than making another, and the count
    // check confirms it.
    EXPECT_EQ(m_facade->GetViewing().OpenFullScreen("FullScreen", 200, 500), full);
    EXPECT_EQ(Document()->Viewers().GetViewerCount(), viewers + 1) << "a second full-screen window opened";
    m_facade->DeleteViewer(full);
    EXPECT_FALSE(m_facade->GetViewing().IsFullScreen());
    EXPECT_EQ(m_facade->GetCurrentViewer(), first) << "closing full screen gives the main view back";
}

TEST_F(KeysTest, BAndEscThroughTheWindowOpenAndCloseTheFullScreenWindow)
{
    Press(66);
    ASSERT_TRUE(m_facade->GetViewing().IsFullScreen());
    Press(66);
    EXPECT_FALSE(m_facade->GetViewing().IsFullScreen());
    Press(27);
    EXPECT_FALSE(m_facade->GetViewing().IsFullScreen()) << "Esc opened full screen";
    Press(66);
    EXPECT_TRUE(m_facade->GetViewing().IsFullScreen());
    Press(27);
    EXPECT_FALSE(m_facade->GetViewing().IsFullScreen());
}

// A tool armed and idle (nothing drawn yet) is let go of by Escape, as Q
// would: the selection is back, and no full-screen window opens.
TEST_F(KeysTest, EscLetsGoOfAnArmedToolInsteadOfGoingFullScreen)
{
    const struct {
        const char *name;
        void (*arm)(drevon::CDrevon &);
    } tools[] = {
        {"circle", [](drevon::CDrevon &f) { PressButton(f, 7); }},
        {"N-gon", [](drevon::CDrevon &f) { PressButton(f, 5); }},
        {"polyline", [](drevon::CDrevon &f) { PressButton(f, 12); }},
        {"polygon", [](drevon::CDrevon &f) { PressButton(f, 13); }},
        {"fence", [](drevon::CDrevon &f) { f.GetCreation().OnSelectByFence(); }},
    };
    const int viewers = Document()->Viewers().GetViewerCount();
    // The kind is saved so each Escape can be checked to restore the manipulator the tool
    // replaced.
    const int kind = m_facade->GetCreation().GetManipulatorKind();
    for (const auto &tool : tools) {
        SCOPED_TRACE(tool.name);
        // Each tool is armed from the state the previous round's Escape left behind.
        tool.arm(*m_facade);
        ASSERT_NE(m_facade->GetCreation().GetActiveTool(), nullptr);
        EXPECT_EQ(Press(27), 0);
        EXPECT_EQ(m_facade->GetCreation().GetActiveTool(), nullptr) << "the tool stayed armed";
        EXPECT_EQ(m_facade->GetCreation().GetCreationButton(), 0);
        EXPECT_EQ(m_facade->GetCreation().GetManipulatorKind(), kind);
        EXPECT_FALSE(m_facade->GetViewing().IsFullScreen());
        EXPECT_EQ(Document()->Viewers().GetViewerCount(), viewers);
        EXPECT_TRUE(BallExists());
    }
}

TEST_F(KeysTest, EachShortcutRunsItsCommand)
{
    using F = drevon::CDrevon;
    // Each key is paired with a check run after its press. Order matters: the key 189 check
    // assumes key 187 already scaled once, so with a base of 1.0 the scale becomes 1.1 and then
    // 0.99. Key 250 assumes key 113 started playback. The scales are compared exactly.
    const std::vector<std::pair<int, std::function<bool(F &)>>> cases = {
        {'E', [](F &f) { return f.GetCreation().GetManipulatorKind() == 1; }},
        {'R', [](F &f) { return f.GetCreation().GetManipulatorKind() == 6; }},
        {'W', [](F &f) { return f.GetCreation().GetManipulatorKind() == 5; }},
        {116, [](F &f) { return f.GetCreation().GetManipulatorKind() == 0; }},
        {187, [this](F &f) { return f.GetCreation().RescaleManipulator(0) == m_scale * 1.1f; }},
        {189, [this](F &f) { return f.GetCreation().RescaleManipulator(0) == m_scale * 1.1f * 0.9f; }},
        {115, [](F &f) { return f.GetViewing().GetNavigationMode() == 1 && f.GetButtons().GetButtonState(50) == 1; }},
        {113, [](F &f) { return f.GetPlayback().IsPlaying(); }},
        {250, [](F &f) { return !f.GetPlayback().IsPlaying(); }},
    };
    // Every shortcut is pressed through the window, and none may keep the event.
    for (const auto &[key, done] : cases) {
        EXPECT_EQ(Press(key), 0) << key;
        EXPECT_TRUE(done(*m_facade)) << "key " << key;
    }
}

TEST_F(KeysTest, RedrawingKeysAndPanes)
{
    std::vector<int> panes;
    // The token keeps the dockable subscription alive for the test; panes records each value the
    // host is sent, in order.
    const drevon::HostSubscription paneToken = m_facade->GetHostEvents().SubscribeDockable([&panes](int how) { panes.push_back(how); });
    // Each of these keys must raise the redraw count above its value before the press.
    for (int key : {int('A'), int('F'), 118}) {
        const int redraws = m_facade->GetRedrawCount();
        Press(key);
        EXPECT_GT(m_facade->GetRedrawCount(), redraws) << key;
    }
    Press('H');
    Press('S');
    // H then S must send -1 and then 1, in that order and nothing else.
    EXPECT_EQ(panes, (std::vector<int>{-1, 1}));
}

TEST_F(KeysTest, DeleteDeletesTheSelectionUnlessAMenuRunsIt)
{
    // The later Delete removes the ball, so this selection change takes the ball in.
    m_facade->GetSelectionEditing().ChangeSelection(0);
    // With no window given, key 46 is left to the menus even in the main view, so the shortcut
    // does not delete.
    m_facade->GetShortcuts().SetMenuKeys({46});
    Press(46);
    EXPECT_TRUE(BallExists()) << "the menu's Delete runs it, not the shortcut as well";
    m_facade->GetShortcuts().SetMenuKeys({});
    Press(46);
    EXPECT_FALSE(BallExists());
    // Deleting the ball is undone in a single step.
    m_facade->GetSelectionEditing().Undo(false);
    EXPECT_TRUE(BallExists()) << "one undo brings it back";
}

// The host's menus run their keys in the window that has the menus; in a
// window without them (the full-screen view) the shortcuts still run them.
TEST_F(KeysTest, MenuKeysAreLeftToTheMenusOnlyInTheWindowWithTheMenus)
{
    // These menu keys are bound to the main window only, so the full-screen window below still
    // runs them as shortcuts.
    m_facade->GetShortcuts().SetMenuKeys({'Q', 46}, m_window.get());
    m_facade->GetSelectionEditing().ChangeSelection(0);
    Press(46);
    EXPECT_TRUE(BallExists()) << "the menu's Delete runs it, not the shortcut as well";
    // A tool is armed so that whether Q ran can be read from GetActiveTool.
    PressButton(*m_facade, 7);
    Press('Q');
    EXPECT_NE(m_facade->GetCreation().GetActiveTool(), nullptr) << "Q ran in the window whose menu runs it";

    SgViewer *full = m_facade->GetViewing().OpenFullScreen("FullScreen", 200, 500);
    ASSERT_NE(full, nullptr);
    // Press sends only to m_window, so the press and release are repeated here on the full-screen
    // viewer's own window, with the same key-state steps.
    auto *window = static_cast<SgPlatformWindow *>(full->GetWindow());
    SgKeyState::SetDown('Q', true);
    window->Send(SgWM::kKeyDown, 'Q', 0);
    SgKeyState::SetDown('Q', false);
    window->Send(SgWM::kKeyUp, 'Q', 0);
    EXPECT_EQ(m_facade->GetCreation().GetActiveTool(), nullptr) << "Q in the full-screen view did nothing";
    // Menu keys are cleared before the full-screen viewer goes, leaving no window bound to them.
    m_facade->GetShortcuts().SetMenuKeys({}, nullptr);
    m_facade->DeleteViewer(full);
}

TEST_F(KeysTest, QEndsTheRunningToolAndArrowsWalkTheTree)
{
    PressButton(*m_facade, 1);
    ASSERT_NE(m_facade->GetCreation().GetActiveTool(), nullptr);
    Press('Q');
    EXPECT_EQ(m_facade->GetCreation().GetActiveTool(), nullptr);
    m_facade->GetSelectionEditing().ChangeSelection(0);
    // Down then Up must return to a selection of the same size; only the count is compared.
    const int selected = Selection()->GetSelCount();
    Press(40);  // Down: first child
    Press(38);  // Up: parent again
    EXPECT_EQ(Selection()->GetSelCount(), selected);
}

TEST_F(KeysTest, ReleasesModifiedKeysAndOtherKeysDoNothing)
{
    // Baselines for the kind and the redraw count: none of the handled keys below may change them
    // or open full screen.
    const int kind = m_facade->GetCreation().GetManipulatorKind();
    const int redraws = m_facade->GetRedrawCount();
    // Key-up messages for keys that act on a press must do nothing.
    EXPECT_EQ(Handle(SgWM::kKeyUp, 'E'), 0);
    EXPECT_EQ(Handle(SgWM::kKeyUp, 27), 0);
    EXPECT_FALSE(m_facade->GetViewing().IsFullScreen()) << "a release is no press";
    // With Control held, E must not change the manipulator kind; with SgVK::kMenu held, R must not
    // either.
    SgKeyState::SetDown(SgVK::kControl, true);
    EXPECT_EQ(Handle(SgWM::kKeyDown, 'E'), 0);
    SgKeyState::SetDown(SgVK::kControl, false);
    SgKeyState::SetDown(SgVK::kMenu, true);
    EXPECT_EQ(Handle(SgWM::kKeyDown, 'R'), 0);
    SgKeyState::SetDown(SgVK::kMenu, false);
    // The list includes 0, a negative value and a large value, so out-of-range keys must also be
    // answered with 0 and no action.
    for (int key : {112, int('Z'), 26, 251, 0, -5, 100000})
        EXPECT_EQ(Handle(SgWM::kKeyDown, key), 0) << key;
    EXPECT_EQ(m_facade->GetCreation().GetManipulatorKind(), kind);
    EXPECT_EQ(m_facade->GetRedrawCount(), redraws);
    EXPECT_FALSE(m_facade->GetViewing().IsFullScreen());
}

// Escape during a creation drops what is drawn and nothing more: the tool
// stays armed for the next one, and no full-screen window opens.
TEST_F(KeysTest, ACreationUnderWayKeepsEscToItself)
{
    const struct {
        const char *name;
        void (*arm)(drevon::CDrevon &);
        // clicks is how many clicks start each tool's object: one for the sphere, two for the
        // others.
        int clicks;
    } tools[] = {
        {"sphere", [](drevon::CDrevon &f) { PressButton(f, 1); }, 1},
        {"N-gon", [](drevon::CDrevon &f) { PressButton(f, 5); }, 2},
        {"polyline", [](drevon::CDrevon &f) { PressButton(f, 12); }, 2},
    };
    for (const auto &t : tools) {
        SCOPED_TRACE(t.name);
        t.arm(*m_facade);
        SgEventHandler *tool = m_facade->GetCreation().GetActiveTool();
        ASSERT_NE(tool, nullptr);
        const int children = m_facade->GetRoot()->GetNumChildren();
        for (int i = 0; i < t.clicks; ++i) {
            // Click i lands at (50 + 10i, 40), for example (60, 40) for the second. A move comes
            // first so the tool sees the pointer there.
            m_window->Send(SgWM::kMouseMove, 0, SgWM::MakePoint(50 + 10 * i, 40));
            m_window->Send(SgWM::kLButtonDown, SgWM::kLeftButtonBit, SgWM::MakePoint(50 + 10 * i, 40));
            m_window->Send(SgWM::kLButtonUp, 0, SgWM::MakePoint(50 + 10 * i, 40));
        }
        // A final move to (90, 60) leaves the object under way, with the tool started.
        m_window->Send(SgWM::kMouseMove, 0, SgWM::MakePoint(90, 60));
        ASSERT_TRUE(static_cast<SgTool *>(tool)->IsStarted());
        Press(27);
        EXPECT_FALSE(m_facade->GetViewing().IsFullScreen()) << "Esc dropped the creation instead";
        EXPECT_FALSE(static_cast<SgTool *>(tool)->IsStarted());
        EXPECT_EQ(m_facade->GetRoot()->GetNumChildren(), children) << "the object under way stayed";
        EXPECT_EQ(m_facade->GetCreation().GetActiveTool(), tool) << "one Esc let go of the tool as well";
        Press(27);
        EXPECT_EQ(m_facade->GetCreation().GetActiveTool(), nullptr) << "the second Esc kept the tool";
    }
}

} // namespace
