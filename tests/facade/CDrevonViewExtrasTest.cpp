// The facade's view extras, headless: full screen entered and left by
// closing its window, Escape taken by a running drag before the facade's
// keys, the highlight colour through a scripted colour chooser, a camera
// attached to the view, the test pop-up and the right-button pick handler.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/SgKeyPoint.h"
#include "engine/core/SgSeparator.h"
#include "engine/handlers/SgUserHandler.h"
#include "engine/viewer/SgEvent.h"
#include "engine/viewer/SgHandleEventAction.h"
#include "engine/handlers/SgSelectionHandler.h"
#include "engine/nodes/geometry/SgSphere.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgCamera.h"
#include "engine/nodes/properties/SgMaterial.h"
#include "engine/nodes/properties/SgTransform.h"
#include "engine/render/SgViewport.h"
#include "platform/SgChoosers.h"
#include "platform/window/SgWindowFactory.h"
#include "platform/window/SgWindowMessages.h"
#include "facade/SelectionEditing.h"
#include "facade/Viewing.h"
#include "tests/facade/FacadeTestSupport.h"
#include "engine/document/SgUndoHistory.h"
#include "engine/document/SgDocumentViewers.h"

using namespace facadetest;

namespace {

// Makes an object named name with one sphere as its only child and appends it as the root's last
// child; tests that then call ChangeSelection(0) rely on it being the only object they added.
SgObject *AddBall(SgSeparator *root, const char *name)
{
    auto *object = new SgObject(true, true);
    object->SetName(name);
    object->AddChild(new SgSphere);
    root->AddChild(object);
    return object;
}

// The viewer's window must really be an SgPlatformWindow: static_cast does no check, so any other
// window type here is undefined behaviour.
SgPlatformWindow *WindowOf(SgViewer *viewer)
{
    return static_cast<SgPlatformWindow *>(viewer->GetWindow());
}

// Installs a chooser for the test's length and puts the default back.
template <class Chooser, Chooser (*Set)(Chooser)> class Installed {
public:
    // Set takes the new chooser and returns one, but both ends discard that return value: the
    // destructor installs nullptr, not whatever was there before, so two nested Installed of the
    // same type leave the default in place once the inner one ends.
    explicit Installed(Chooser chooser) { Set(std::move(chooser)); }
    ~Installed() { Set(nullptr); }
};
using ColorAnswer = Installed<ColorChooser, &SetColorChooser>;
using PopupAnswer = Installed<PopupMenuChooser, &SetPopupMenuChooser>;

} // namespace

TEST_F(FacadeTest, ClosingTheFullScreenWindowGivesTheViewBack)
{
    SgViewer *first = AddViewer();
    SgSeparator *tree = first->GetViewport(0)->GetNodara();
    // Three rounds show full screen can be entered again after each close; only round 1 makes the
    // main view active first, so both orders of closing are covered.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // The 200 by 500 passed is not what this window gets: the client rect is expected to be
        // the headless screen size, while the viewer titled "Second view" in the next test keeps
        // its asked width of 300.
        SgViewer *full = m_facade->CreateWinViewer("FullScreen", 200, 500);
        ASSERT_NE(full, nullptr);
        EXPECT_TRUE(m_facade->GetViewing().IsFullScreen());
        EXPECT_EQ(m_facade->GetCurrentViewer(), full);
        const SgRect screen = WindowOf(full)->GetClientRect();
        EXPECT_EQ(screen.Width(), SgHeadlessWindowFactory::kScreenWidth);
        EXPECT_EQ(screen.Height(), SgHeadlessWindowFactory::kScreenHeight);
        // The view is turned in full screen; the main view shows it so after.
        full->GetViewport(0)->RotateScene(0.4, 0.0, false);
        // The turned matrix is read before closing so the main view's camera matrix can be
        // compared with it after the full-screen viewer is gone.
        const Mat4 turned = full->GetViewport(0)->GetGraphTransform1()->GetMatrix().GetMatrix();

        // The second time the main view is the current one when the
        // full-screen window closes (the user clicked it first).
        if (round == 1)
            Document()->Viewers().SetActiveViewer(first);
        // The window is destroyed directly, not through the facade, so the facade has to learn of
        // the close from the window itself.
        WindowOf(full)->DestroyWindow();
        EXPECT_FALSE(m_facade->GetViewing().IsFullScreen()) << "the closed window left the facade in full screen";
        EXPECT_EQ(Document()->Viewers().GetViewerCount(), 1);
        EXPECT_EQ(m_facade->GetCurrentViewer(), first);
        // The main view keeps the same scene tree pointer it had before full screen began.
        EXPECT_EQ(first->GetViewport(0)->GetNodara(), tree);
        EXPECT_TRUE(first->GetViewport(0)->GetGraphTransform1()->GetMatrix().GetMatrix() == turned);
    }
}

// A window for a view is shown only once a viewer draws the view into it,
// at the size it shows: its first picture is the view, never what the
// screen held before or a picture drawn for another size or scene.
TEST_F(FacadeTest, AViewsWindowIsShownOnceItShowsTheView)
{
    struct Shown {
        bool listened = false;
        SgSeparator *tree = nullptr;
        int width = 0;
    };
    struct ShowingFactory : SgWindowFactory {
        SgPlatformWindow *CreateTopLevelWindow(const std::string &title, int width, int height, bool full) override
        {
            return headless.CreateTopLevelWindow(title, width, height, full);
        }
        // The check runs at the moment of showing: a window no viewer owns yet, or whose viewer
        // has no viewport, is recorded with a null tree and width 0; if several viewers matched,
        // the last one's values are kept.
        void ShowTopLevelWindow(SgPlatformWindow *window) override
        {
            Shown seen;
            seen.listened = window->GetListener() != nullptr;
            for (int i = 0; i < document->Viewers().GetViewerCount(); ++i)
                if (document->Viewers().GetViewer(i)->GetWindow() == window && document->Viewers().GetViewer(i)->GetViewportCount() > 0) {
                    seen.tree = document->Viewers().GetViewer(i)->GetViewport(0)->GetNodara();
                    seen.width = document->Viewers().GetViewer(i)->GetWidth();
                }
            shown.push_back(seen);
        }
        SgHeadlessWindowFactory headless;
        SgDocument *document = nullptr;
        std::vector<Shown> shown;
    } factory;
    factory.document = Document();
    SgViewer *first = AddViewer();
    // The recording factory is installed only around the two creations, so nothing else the test
    // does reaches it.
    SetWindowFactory(&factory);
    SgViewer *full = m_facade->CreateWinViewer("FullScreen", 200, 500);
    SgViewer *second = m_facade->CreateWinViewer("Second view", 300, 200);
    SetWindowFactory(nullptr);
    ASSERT_NE(full, nullptr);
    ASSERT_NE(second, nullptr);
    // Entry 0 is the full-screen window: it shows the main view's tree at the headless screen
    // width; entry 1 is the second view at its asked width of 300.
    ASSERT_EQ(factory.shown.size(), 2u) << "each window is shown once";
    EXPECT_TRUE(factory.shown[0].listened) << "shown before a viewer listened to it";
    EXPECT_EQ(factory.shown[0].tree, first->GetViewport(0)->GetNodara()) << "shown before it showed the view";
    EXPECT_EQ(factory.shown[0].width, SgHeadlessWindowFactory::kScreenWidth);
    EXPECT_TRUE(factory.shown[1].listened);
    EXPECT_EQ(factory.shown[1].width, 300);
    // The facade's viewers go before the factory's windows.
    m_facade->DeleteViewer(second);
    m_facade->DeleteViewer(full);
}

TEST_F(FacadeTest, FullScreenWithoutAWindowLeavesTheMainViewInUse)
{
    // Every window request fails, so the full-screen viewer cannot be made at all.
    struct NoWindows : SgWindowFactory {
        SgPlatformWindow *CreateTopLevelWindow(const std::string &, int, int, bool) override { return nullptr; }
    } none;
    SgViewer *first = AddViewer();
    SetWindowFactory(&none);
    // The capture collects diagnostic text written while it lives, read back after the failed
    // creation.
    SgDiagCapture capture;
    EXPECT_EQ(m_facade->CreateWinViewer("FullScreen", 200, 500), nullptr);
    SetWindowFactory(nullptr);
    EXPECT_TRUE(capture.Contains("No window could be opened")) << capture.GetText();
    EXPECT_FALSE(m_facade->GetViewing().IsFullScreen()) << "full screen without a window would stay on for good";
    EXPECT_EQ(m_facade->GetCurrentViewer(), first);
}

TEST_F(FacadeTest, EscapeEndsAViewDragBeforeItReachesTheFacadesKeys)
{
    AddViewer();
    m_facade->GetViewing().OnRotateScene(1);
    m_window->Send(SgWM::kPaint, 0, 0);
    std::vector<int> keys;
    // The listener records each key and returns true; the recorded list is how the test tells
    // whether Escape got to the facade.
    const drevon::HostSubscription keyToken = m_facade->GetHostEvents().SubscribeKeys([&keys](int key) {
        keys.push_back(key);
        return true;
    });
    // A drag from a corner where no object lies.
    m_window->Send(SgWM::kLButtonDown, SgWM::kLeftButtonBit, SgWM::MakePoint(5, 5));
    m_window->Send(SgWM::kMouseMove, SgWM::kLeftButtonBit, SgWM::MakePoint(40, 8));
    ASSERT_TRUE(m_window->HasCapture()) << "no drag began";
    // A nonzero result is expected from Send: the Escape is taken by the running drag.
    EXPECT_NE(m_window->Send(SgWM::kKeyDown, SgVK::kEscape, 0), 0);
    EXPECT_TRUE(keys.empty()) << "Esc reached the facade's keys while a drag ran";
    EXPECT_FALSE(m_window->HasCapture()) << "the cancelled drag kept the mouse";
    m_window->Send(SgWM::kKeyUp, SgVK::kEscape, 0);
    // The button is released only after the cancel, so the third Escape comes with no drag running
    // and must be the one key recorded.
    m_window->Send(SgWM::kLButtonUp, 0, SgWM::MakePoint(60, 8));
    m_window->Send(SgWM::kKeyDown, SgVK::kEscape, 0);
    EXPECT_EQ(keys, std::vector<int>{SgVK::kEscape}) << "with nothing running Esc is the facade's";
}

TEST_F(FacadeTest, HighlightColourComesFromTheColourChooser)
{
    AddViewer();
    AddBall(m_facade->GetRoot(), "Ball");
    m_facade->GetSelectionEditing().ChangeSelection(0);
    ASSERT_EQ(Selection()->GetSelCount(), 1);
    SgMaterial *highlight = Selection()->GetHighlightMaterial();
    ASSERT_NE(highlight, nullptr);
    const Color before = highlight->m_diffuseColor.GetValues().front();

    std::vector<SgRgb8> asked;
    std::optional<SgRgb8> answer;
    // The chooser records the colour it is opened with and returns answer; an empty optional
    // stands for Cancel.
    ColorAnswer chooser([&](const SgRgb8 &initial) {
        asked.push_back(initial);
        return answer;
    });
    m_facade->GetSelectionEditing().OnChangeSelectionColor();  // cancelled
    ASSERT_EQ(asked.size(), 1u);
    // The chooser opens at the highlight colour scaled to 0..255 and rounded: a red of 0.5 gives
    // lround(127.5) = 128.
    EXPECT_EQ(asked[0].r, static_cast<int>(std::lround(before.r * 255))) << "the chooser starts elsewhere";
    EXPECT_TRUE(highlight->m_diffuseColor.GetValues().front() == before) << "Cancel changed the colour";

    // 51 / 255 = 0.2, so the chosen colour comes back as (0, 1, 0.2) with full alpha.
    answer = SgRgb8{0, 255, 51};
    m_facade->GetSelectionEditing().OnChangeSelectionColor();
    const Color after = Selection()->GetHighlightMaterial()->m_diffuseColor.GetValues().front();
    EXPECT_FLOAT_EQ(after.r, 0.0f);
    EXPECT_FLOAT_EQ(after.g, 1.0f);
    EXPECT_FLOAT_EQ(after.b, 0.2f);
    EXPECT_FLOAT_EQ(after.a, 1.0f);
    EXPECT_EQ(Selection()->GetSelCount(), 1) << "the selection was lost while its highlight was rebuilt";
}

TEST_F(FacadeTest, AttachCameraTakesTheSelectedObjectsCameraAndTransform)
{
    SgViewer *viewer = AddViewer();
    SgViewport *viewport = viewer->GetViewport(0);
    SgCamera *ownCamera = viewport->GetCamera();
    SgTransform *ownPlace = viewport->GetCameraTransform();

    // With nothing selected the call leaves the view's own camera in place.
    m_facade->GetViewing().AttachCameraToCurrView(); // nothing selected
    EXPECT_EQ(viewport->GetCamera(), ownCamera);

    SgObject *plain = AddBall(m_facade->GetRoot(), "Plain");
    m_facade->GetSelectionEditing().ChangeSelection(0);
    m_facade->GetViewing().AttachCameraToCurrView();
    EXPECT_NE(plain->GetTransform(false), nullptr) << "an object without a camera still gets its transform";
    EXPECT_EQ(viewport->GetCamera(), ownCamera);
    EXPECT_EQ(viewport->GetCameraTransform(), ownPlace);

    // After ChangeSelection(1), adding Holder with flag 0 leaves a count of one, so only Holder is
    // selected when the camera is attached.
    m_facade->GetSelectionEditing().ChangeSelection(1);
    SgObject *holder = AddBall(m_facade->GetRoot(), "Holder");
    auto *camera = new SgCamera;
    holder->AddChild(camera);
    Selection()->Select(holder, 0);
    ASSERT_EQ(Selection()->GetSelCount(), 1);
    m_facade->GetViewing().AttachCameraToCurrView();
    EXPECT_EQ(viewport->GetCamera(), camera);
    EXPECT_EQ(viewport->GetCameraTransform(), holder->GetTransform(false));
    // The attached camera reports IsOrbit as true.
    EXPECT_TRUE(camera->IsOrbit());

    // The object goes: the view still draws without touching freed nodes.
    Selection()->DeselectAll();
    m_facade->GetRoot()->DeleteChild(holder);
    m_window->Send(SgWM::kPaint, 0, 0);
}

TEST_F(FacadeTest, TestPopupOffersTwoCheckedItemsUnderTheNextNumber)
{
    std::vector<std::vector<SgPopupItem>> shown;
    std::vector<SgPlatformWindow *> over;
    int answerAt = 0;
    // The chooser records the items and parent window of each menu and answers the id at answerAt,
    // or 0 when answerAt is negative, which stands for a dismissed menu.
    PopupAnswer chooser([&](const std::vector<SgPopupItem> &items, SgPlatformWindow *window) {
        shown.push_back(items);
        over.push_back(window);
        return answerAt < 0 ? 0 : items[answerAt].id;
    });
    {
        SgDiagCapture capture;
        // Without a viewer no menu is shown and 0 comes back; the counter is not used, since the
        // first menu shown still carries 15.
        EXPECT_EQ(m_facade->GetViewing().TestPopup(), 0);
        EXPECT_TRUE(shown.empty()) << "a menu without a viewer to show it over";
        EXPECT_TRUE(capture.Contains("no viewer")) << capture.GetText();
    }
    AddViewer();
    // The first menu's two items both carry 15, and that id is returned; the dismissed second menu
    // carries 16, leaving the counter at 17.
    EXPECT_EQ(m_facade->GetViewing().TestPopup(), 15);
    answerAt = -1;
    EXPECT_EQ(m_facade->GetViewing().TestPopup(), 0);
    ASSERT_EQ(shown.size(), 2u);
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(shown[round].size(), 2u);
        for (const SgPopupItem &item : shown[round]) {
            EXPECT_EQ(item.id, 15 + round);
            EXPECT_EQ(item.label, "Appended " + std::to_string(15 + round));
            EXPECT_TRUE(item.checkable && item.checked);
        }
        EXPECT_EQ(over[round], m_window.get());
    }
    EXPECT_EQ(m_facade->GetViewing().GetPopupCounter(), 17);
}

// Counts the right releases that get past the handlers before it.
static int CountRightRelease(SgHandleEventAction *action, void *count)
{
    // A null action or an event of another kind is passed over; only mouse events whose message is
    // a right release add to the count, and the result is always 0.
    SgEvent *event = action ? action->GetEvent() : nullptr;
    if (event && event->m_nKind == SgEvent::kMouse && event->m_nMessage == static_cast<int>(SgWM::kRButtonUp))
        ++*static_cast<int *>(count);
    return 0;
}

TEST_F(FacadeTest, RightMouseMenuHandlerTakesTheRightRelease)
{
    AddViewer();
    AddBall(m_facade->GetRoot(), "Ball");
    m_window->Send(SgWM::kPaint, 0, 0);
    // The undo count is read before the handler is added, to show that adding it records no step.
    const int undoCount = Document()->History().GetUndoCount();
    const std::intptr_t middle = SgWM::MakePoint(kWidth / 2, kHeight / 2);
    m_facade->GetViewing().ActivateRightMouseMenu();
    SgSeparator *root = m_facade->GetRoot();
    ASSERT_GT(root->GetNumChildren(), 0);
    EXPECT_EQ(root->GetChild(root->GetNumChildren() - 1)->GetName(), "RightMouseMenu");
    EXPECT_EQ(Document()->History().GetUndoCount(), undoCount) << "adding the handler is no step to undo";
    int passed = 0;
    {
        // Recording is paused so the counting handler is not itself an undo step.
        SgUndoRecordingPause pause(Document());
        auto *after = new SgUserHandler;
        after->SetUserFunc(&CountRightRelease, &passed);
        // Appended after the menu handler, the counter sees only right releases the menu handler
        // lets go on.
        root->AddChild(after);
    }
    m_window->Send(SgWM::kRButtonUp, 0, middle);
    m_window->Send(SgWM::kRButtonUp, 0, SgWM::MakePoint(1, 1));  // over nothing
    EXPECT_EQ(passed, 0) << "a right release went past the handler";
    // Without it the releases get through.
    root->DeleteChild(root->GetChild(root->GetNumChildren() - 2));
    m_window->Send(SgWM::kRButtonUp, 0, middle);
    EXPECT_EQ(passed, 1);
}
