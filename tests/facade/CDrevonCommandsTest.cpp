// Playback, selection and undo, tools and manipulators, views.
#include <cmath>

#include "engine/actions/SgFindAction.h"
#include "engine/core/SgSeparator.h"
#include "engine/handlers/SgManipulator.h"
#include "engine/handlers/SgTool.h"
#include "engine/document/SgAnimationMngr.h"
#include "engine/handlers/SgSelectionHandler.h"
#include "engine/nodes/geometry/SgSphere.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgBillboard.h"
#include "engine/nodes/properties/SgCamera.h"
#include "engine/nodes/properties/SgDrawStyle.h"
#include "engine/nodes/properties/SgMaterial.h"
#include "engine/nodes/properties/SgTransform.h"
#include "engine/render/SgViewport.h"
#include "engine/tools/SgCreateCylinderTool.h"
#include "engine/tools/SgExamineViewHandler.h"
#include "engine/tools/SgTransformTool.h"
#include "platform/window/SgWindowMessages.h"
#include "facade/Creation.h"
#include "facade/Playback.h"
#include "facade/SelectionEditing.h"
#include "facade/Shortcuts.h"
#include "facade/Viewing.h"
#include "tests/facade/FacadeTestSupport.h"
#include "engine/document/SgDocumentViewers.h"

using namespace facadetest;
using drevon::CDrevon;

namespace {

// Builds an object carrying one sphere, names it, and appends it as the last child of root; the
// object is returned so a test can select it, look inside it or count its children later.
SgObject *AddSphere(SgSeparator *root, const char *name)
{
    auto *object = new SgObject(true, true);
    object->SetName(name);
    object->AddChild(new SgSphere);
    root->AddChild(object);
    return object;
}

// A scene with one recorded track, so that playing has something to move.
void GiveTrack(drevon::CDrevon &facade)
{
    SgObject *ball = AddSphere(facade.GetRoot(), "Animated");
    CScenario &scenario = facade.GetDocument()->GetAnimationMngr()->GetScenario();
    SgTransform *transform = ball->GetTransform(true);
    // Records the translation as it stands at time 0.0, before it is changed, so that the two
    // records made here hold different values and playback has a real change to move through.
    scenario.AddRecordItem(&transform->m_translation, 0.0, true);
    transform->m_translation = Vec3(1, 0, 0);
    // The second record, at time 1.0, holds (1, 0, 0). Without this differing key the scene would
    // count as having nothing to animate.
    scenario.AddRecordItem(&transform->m_translation, 1.0, true);
}

// Both turn every vector alike.
bool SameRotation(const Rotation &a, const Rotation &b)
{
    // Compares what the rotations do rather than how they are stored: each is applied to the three
    // unit axes, and the results must agree within 1e-9. Two rotations written differently but
    // turning every vector alike therefore compare equal.
    const Vec3 probes[] = {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)};
    for (const Vec3 &p : probes)
        if ((a.Rotate(p) - b.Rotate(p)).Length() > 1e-9)
            return false;
    return true;
}

} // namespace

// ---- Playback --------------------------------------------------------------------------

TEST_F(FacadeTest, HundredPlaybackTicksBringFrameZeroBack)
{
    // Each RunDue must run exactly one due timer, the playback's. After 100 ticks from frame 0,
    // the current frame is expected to be back at 0, so playback wraps within those ticks instead
    // of running on or stopping.
    AddViewer();
    GiveTrack(*m_facade);
    m_facade->GetPlayback().Play(123);
    ASSERT_TRUE(m_facade->GetPlayback().IsPlaying());
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(GetHeadlessTimerService().RunDue(), 1);
    EXPECT_EQ(m_facade->GetPlayback().GetCurrentFrame(), 0.0);
}

// Play acts as a toggle. The first call starts playback, and 37 ticks from frame 0 reach frame 37.
// The second call stops it, and no timer is due afterwards. The third call resumes from 37, so one
// more tick gives 38 rather than a restart at 0.
TEST_F(FacadeTest, PlaybackStoppedAt37ResumesAt37)
{
    AddViewer();
    GiveTrack(*m_facade);
    m_facade->GetPlayback().Play(0);
    for (int i = 0; i < 37; ++i)
        GetHeadlessTimerService().RunDue();
    m_facade->GetPlayback().Play(0);
    EXPECT_FALSE(m_facade->GetPlayback().IsPlaying());
    EXPECT_EQ(GetHeadlessTimerService().RunDue(), 0) << "a stopped playback still ticks";
    EXPECT_EQ(m_facade->GetPlayback().GetCurrentFrame(), 37.0);
    m_facade->GetPlayback().Play(0);
    GetHeadlessTimerService().RunDue();
    EXPECT_EQ(m_facade->GetPlayback().GetCurrentFrame(), 38.0);
}

// The running count is read while playing, so destroying the facade must lower it by exactly one.
// RunDue returning 0 afterwards shows that no playback tick is left pointing into the destroyed
// facade.
TEST_F(FacadeTest, PlaybackTimerDiesWithTheFacade)
{
    AddViewer();
    GiveTrack(*m_facade);
    m_facade->GetPlayback().Play(0);
    const int running = GetHeadlessTimerService().GetRunningCount();
    m_facade.reset();
    EXPECT_EQ(GetHeadlessTimerService().GetRunningCount(), running - 1);
    // A tick after the facade went would run on freed memory.
    EXPECT_EQ(GetHeadlessTimerService().RunDue(), 0);
}

// With no viewer added, Play refuses to start and reports a message containing "needs a view".
// SgDiagCapture collects that message so it can be checked.
TEST_F(FacadeTest, PlayWithoutAViewerSaysSoAndStartsNothing)
{
    SgDiagCapture capture;
    m_facade->GetPlayback().Play(0);
    EXPECT_FALSE(m_facade->GetPlayback().IsPlaying());
    EXPECT_TRUE(capture.Contains("needs a view")) << capture.GetText();
}

// The scene holds a sphere but no recorded track. Play must leave the timer count unchanged and
// report "nothing to play" instead of running a timer for a still scene.
TEST_F(FacadeTest, PlayWithNothingToAnimateSaysSoAndStartsNothing)
{
    AddViewer();
    AddSphere(m_facade->GetRoot(), "Still");
    const int running = GetHeadlessTimerService().GetRunningCount();
    SgDiagCapture capture;
    m_facade->GetPlayback().Play(0);
    EXPECT_FALSE(m_facade->GetPlayback().IsPlaying());
    EXPECT_EQ(GetHeadlessTimerService().GetRunningCount(), running) << "a timer runs for a still scene";
    EXPECT_TRUE(capture.Contains("nothing to play")) << capture.GetText();
}

// SetAnimationRecord returns 0 in both failing cases: when no object has the given name, and when
// the named object has no field of that name.
TEST_F(FacadeTest, AnimationRecordOfAnUnknownFieldRecordsNothing)
{
    AddSphere(m_facade->GetRoot(), "Ball");
    EXPECT_EQ(m_facade->GetPlayback().SetAnimationRecord("Nobody", "translation", 1.0, nullptr), 0);
    EXPECT_EQ(m_facade->GetPlayback().SetAnimationRecord("Ball", "nothing", 1.0, nullptr), 0);
}

// ---- Selection, clipboard, undo ----------------------------------------------------------

TEST_F(FacadeTest, UndoStatesBeforeAndAfterAChange)
{
    // With an empty history, both undo and redo are disabled. Adding a sphere is expected to make
    // an undo step. Undoing it enables redo, and redoing it empties the redo side again.
    EXPECT_FALSE(drevon::IsRecordEnabled(*drevon::FindCommand(drevon::cmd::kUndo), *m_facade));
    EXPECT_FALSE(drevon::IsRecordEnabled(*drevon::FindCommand(drevon::cmd::kRedo), *m_facade));
    AddSphere(m_facade->GetRoot(), "Ball");
    EXPECT_TRUE(drevon::IsRecordEnabled(*drevon::FindCommand(drevon::cmd::kUndo), *m_facade));
    EXPECT_TRUE(PressButton(*m_facade, drevon::button::kUndo));
    EXPECT_TRUE(drevon::IsRecordEnabled(*drevon::FindCommand(drevon::cmd::kRedo), *m_facade));
    EXPECT_TRUE(PressButton(*m_facade, drevon::button::kRedo));
    EXPECT_FALSE(drevon::IsRecordEnabled(*drevon::FindCommand(drevon::cmd::kRedo), *m_facade));
}

// Starts with two objects and nothing selected. OnClone(true) still sets the copy buffer's deep
// mode, but with nothing copied the paste command stays disabled. ChangeSelection(0) leaves more
// than one object selected. After a shallow clone, pasting adds one root child per selected object
// (two here). ChangeSelection(1) then leaves the selection empty.
TEST_F(FacadeTest, SelectionCommandsCountAndCopy)
{
    AddSphere(m_facade->GetRoot(), "A");
    AddSphere(m_facade->GetRoot(), "B");
    EXPECT_FALSE(m_facade->GetSelectionEditing().NonemptySelection(101));
    EXPECT_FALSE(drevon::IsRecordEnabled(*drevon::FindCommand(drevon::cmd::kNextSibling), *m_facade));
    m_facade->GetSelectionEditing().OnClone(true);
    EXPECT_TRUE(Document()->GetCopyBuffer()->GetCopyMode()) << "the deep flag is set even with nothing selected";
    EXPECT_FALSE(m_facade->GetSelectionEditing().UpdateClonePaste(104));
    m_facade->GetSelectionEditing().ChangeSelection(0);
    EXPECT_TRUE(m_facade->GetSelectionEditing().MoreThanOneSelected(100));
    m_facade->GetSelectionEditing().OnClone(false);
    EXPECT_TRUE(m_facade->GetSelectionEditing().UpdateClonePaste(104));
    const int before = m_facade->GetRoot()->GetNumChildren();
    m_facade->GetSelectionEditing().OnPasteClone();
    EXPECT_EQ(m_facade->GetRoot()->GetNumChildren(), before + 2);
    m_facade->GetSelectionEditing().ChangeSelection(1);
    EXPECT_FALSE(m_facade->GetSelectionEditing().NonemptySelection(101));
}

// Pressing button 102 removes the selected object from the root. Pressing 98 brings it back, so
// the child count returns to its starting value.
TEST_F(FacadeTest, DeleteRemovesTheSelectedObjects)
{
    AddSphere(m_facade->GetRoot(), "A");
    const int before = m_facade->GetRoot()->GetNumChildren();
    m_facade->GetSelectionEditing().ChangeSelection(0);
    PressButton(*m_facade, 102);
    EXPECT_EQ(m_facade->GetRoot()->GetNumChildren(), before - 1);
    PressButton(*m_facade, 98);
    EXPECT_EQ(m_facade->GetRoot()->GetNumChildren(), before);
}

// AttachToGroup returns 0 whenever either the object or the group is null, whichever side is
// missing.
TEST_F(FacadeTest, AttachToGroupNeedsBothObjects)
{
    SgObject *object = AddSphere(m_facade->GetRoot(), "A");
    EXPECT_EQ(m_facade->GetSelectionEditing().AttachToGroup(nullptr, object, false), 0);
    EXPECT_EQ(m_facade->GetSelectionEditing().AttachToGroup(object, nullptr, false), 0);
}

// ---- Tools and manipulators ----------------------------------------------------------------

TEST_F(FacadeTest, RescaleManipulatorMultipliesTheScale)
{
    // The argument is a percentage applied to the current scale; 0 and negative values leave it
    // unchanged. Worked example: 110 applied twice gives 1.0 × 1.1 × 1.1 = 1.21.
    EXPECT_FLOAT_EQ(m_facade->GetCreation().RescaleManipulator(0), 1.0f);
    EXPECT_FLOAT_EQ(m_facade->GetCreation().RescaleManipulator(-5), 1.0f);
    m_facade->GetCreation().RescaleManipulator(110);
    EXPECT_NEAR(m_facade->GetCreation().RescaleManipulator(110), 1.21f, 1e-6);
}

// Each case first sets the mode with from, then applies argument. kNextPivotMode from 2 wraps to
// 0, and -1 from 0 steps to 1. The out-of-range 7 leaves 1 as it is, while 2 and 0 set those modes
// directly. State 38 must always mirror the viewers' pivot mode.
TEST_F(FacadeTest, TransformToolModeCyclesAndShowsItself)
{
    const struct {
        int from, argument, expected;
    } cases[] = {{2, drevon::Creation::kNextPivotMode, 0}, {0, -1, 1}, {1, 7, 1}, {0, 2, 2}, {2, 0, 0}};
    for (const auto &c : cases) {
        m_facade->GetCreation().TogleTransformToolMode(c.from);
        m_facade->GetCreation().TogleTransformToolMode(c.argument);
        EXPECT_EQ(Document()->Viewers().GetPivotMode(), c.expected) << "from " << c.from << " with " << c.argument;
        EXPECT_EQ(m_states.Last(38), c.expected);
    }
}

// Switching to the handle box keeps the single selection, sets kind 0, and puts 0 on state 35 and
// 1 on state 30. The constraint kind has no button, so adding it clears state 30.
// RestoreManipulator must leave a kind that no command offers unchanged.
TEST_F(FacadeTest, ManipulatorButtonsFollowTheKind)
{
    AddSphere(m_facade->GetRoot(), "A");
    m_facade->GetSelectionEditing().ChangeSelection(0);
    EXPECT_TRUE(PressButton(*m_facade, drevon::button::kHandleBox));
    EXPECT_EQ(m_facade->GetCreation().GetManipulatorKind(), 0);
    EXPECT_EQ(m_states.Last(35), 0);
    EXPECT_EQ(m_states.Last(30), 1);
    EXPECT_EQ(Selection()->GetSelCount(), 1) << "the selection survives the switch";
    // The constraint has no button: its kind shows on none, and leaves the
    // handle box's off.
    m_facade->GetCreation().AddSelectionManip(drevon::Creation::kConstraint);
    EXPECT_EQ(m_facade->GetCreation().GetManipulatorKind(), drevon::Creation::kConstraint);
    EXPECT_EQ(m_states.Last(30), 0);
    // Shown again, a manipulator no command offers is left as it is.
    m_facade->GetCreation().RestoreManipulator();
    EXPECT_EQ(m_facade->GetCreation().GetManipulatorKind(), drevon::Creation::kConstraint);
}

// A frame choice made while nothing is selected is still stored: after RestoreManipulator the
// transform tool frame reads 200.
TEST_F(FacadeTest, FrameChoiceIsStoredWithAnEmptySelection)
{
    m_facade->GetCreation().SetFrameChoice(3);
    m_facade->GetCreation().RestoreManipulator();
    EXPECT_EQ(m_facade->GetCreation().GetTransformToolFrame(), 200);
}

// The sphere button starts a cylinder-creation tool whose kind is the sphere class and checks
// state 1, without adding an undo step. An unknown button (249) returns false and leaves the tool
// in place. Deleting the tool clears state 1 and the creation button, adds no undo step either,
// and returns navigation to mode 1.
TEST_F(FacadeTest, CreationToolIsTheActiveToolAndGoesWithItsButton)
{
    AddViewer();
    EXPECT_TRUE(PressButton(*m_facade, drevon::button::kSphere));
    auto *tool = dynamic_cast<SgCreateCylinderTool *>(m_facade->GetCreation().GetActiveTool());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->GetKind(), SgSphere::ClassID());
    EXPECT_EQ(m_states.Last(1), 1);
    EXPECT_FALSE(m_facade->GetSelectionEditing().CanUndo(false)) << "starting a tool made an undo step";
    EXPECT_FALSE(PressButton(*m_facade, 249)) << "a button of no record";
    EXPECT_EQ(m_facade->GetCreation().GetActiveTool(), tool);
    m_facade->GetCreation().DeleteActiveTool();
    EXPECT_EQ(m_facade->GetCreation().GetActiveTool(), nullptr);
    EXPECT_EQ(m_states.Last(1), 0);
    EXPECT_EQ(m_facade->GetCreation().GetCreationButton(), 0);
    EXPECT_FALSE(m_facade->GetSelectionEditing().CanUndo(false)) << "dropping a tool made an undo step";
    EXPECT_EQ(m_facade->GetViewing().GetNavigationMode(), 1) << "dropping a tool goes back to turning the scene";
}

// Two presses show and then hide the grid; state 74 follows each press. Counting root children
// named "Grid" proves that the second press reused the first grid instead of adding another.
TEST_F(FacadeTest, GridButtonTogglesOneGrid)
{
    m_facade->GetCreation().OnCreateGrid(74);
    EXPECT_EQ(m_states.Last(74), 1);
    m_facade->GetCreation().OnCreateGrid(74);
    EXPECT_EQ(m_states.Last(74), 0);
    int grids = 0;
    for (int i = 0; i < m_facade->GetRoot()->GetNumChildren(); ++i)
        grids += m_facade->GetRoot()->GetChild(i)->GetName() == "Grid";
    EXPECT_EQ(grids, 1);
}

// ---- Views ------------------------------------------------------------------------------------

TEST_F(FacadeTest, PerspectiveTwiceRestoresTheProjection)
{
    // The perspective button flips the camera's projection, and kToggleProjection flips it back.
    // Any other argument, such as 5, leaves the projection unchanged.
    AddViewer();
    SgCamera *camera = m_facade->GetCurrentViewer()->GetViewport(0)->GetCamera();
    const int before = camera->m_perspective.Get();
    EXPECT_TRUE(PressButton(*m_facade, drevon::button::kPerspective));
    EXPECT_NE(camera->m_perspective.Get(), before);
    m_facade->GetViewing().ViewPerspective(drevon::Viewing::kToggleProjection);
    EXPECT_EQ(camera->m_perspective.Get(), before);
    m_facade->GetViewing().ViewPerspective(5);
    EXPECT_EQ(camera->m_perspective.Get(), before);
}

// FlipViewDir(0) sets a known starting direction. Three steps with -1 must bring both the flip
// index and the camera rotation back to it, so the flips cycle within three steps.
TEST_F(FacadeTest, FlipViewDirThreeTimesReturnsToTheFirstDirection)
{
    AddViewer();
    SgTransform *camera = m_facade->GetCurrentViewer()->GetViewport(0)->GetCameraTransform();
    m_facade->GetViewing().FlipViewDir(0);
    const Rotation first = camera->m_rotation.Get();
    for (int i = 0; i < 3; ++i)
        m_facade->GetViewing().FlipViewDir(-1);
    EXPECT_EQ(m_facade->GetViewing().GetFlipIndex(), 0);
    const Rotation again = camera->m_rotation.Get();
    EXPECT_TRUE(SameRotation(first, again)) << "the view direction differs after three flips";
}

// Looking from below first ensures that the front button really changes the camera. The front view
// must match both a second Look(kFront) and a quarter turn (π/2) about the x axis.
TEST_F(FacadeTest, StandardViewsSetTheCameraAndFrameTheScene)
{
    AddViewer();
    AddSphere(m_facade->GetRoot(), "A");
    SgViewport *viewport = m_facade->GetCurrentViewer()->GetViewport(0);
    m_facade->GetViewing().Look(drevon::Viewing::kBottom);
    EXPECT_TRUE(PressButton(*m_facade, drevon::button::kViewFront));
    const Rotation front = viewport->GetCameraTransform()->m_rotation.Get();
    m_facade->GetViewing().Look(drevon::Viewing::kFront);
    EXPECT_TRUE(SameRotation(front, viewport->GetCameraTransform()->m_rotation.Get()));
    EXPECT_TRUE(SameRotation(front, Rotation(Vec3(1, 0, 0), 3.14159265358979323846 / 2)));
}

// After selecting style 3, ToggleStyle(9) leaves 3 unchanged, because 3 is outside the cycle, but
// still causes exactly one redraw. From the styles in the cycle, 9 steps 2 → 6, 6 → 4 and 4 → 2.
TEST_F(FacadeTest, StyleCyclesOnlyThroughItsThreeStyles)
{
    AddViewer();
    SgDrawStyle *style = m_facade->GetCurrentViewer()->GetViewport(0)->GetDrawStyle();
    m_facade->GetViewing().ToggleStyle(3);
    const int redraws = m_facade->GetRedrawCount();
    m_facade->GetViewing().ToggleStyle(9);
    EXPECT_EQ(style->m_style.Get(), 3);
    EXPECT_EQ(m_facade->GetRedrawCount(), redraws + 1);
    const int cycle[][2] = {{2, 6}, {6, 4}, {4, 2}};
    for (const auto &step : cycle) {
        m_facade->GetViewing().ToggleStyle(step[0]);
        m_facade->GetViewing().ToggleStyle(9);
        EXPECT_EQ(style->m_style.Get(), step[1]);
    }
}

// A grey of 0.3 matches none of the known colours, so ToggleFilledWire(0) falls back to white, and
// both red and green read 1.
TEST_F(FacadeTest, FilledWireFromAnUnknownColourGoesToWhite)
{
    AddViewer();
    SgMaterial *material = m_facade->GetCurrentViewer()->GetViewport(0)->GetMaterial();
    ASSERT_NE(material, nullptr);
    const Color odd(0.3, 0.3, 0.3, 1);
    material->m_diffuseColor.SetVals(1, &odd);
    m_facade->GetViewing().ToggleFilledWire(0);
    const Color now = material->m_diffuseColor[0];
    EXPECT_EQ(now.r, 1.0f);
    EXPECT_EQ(now.g, 1.0f);
}

// White and black override the shapes' own materials; the shapes' own
// colours (the first entry) override nothing.
TEST_F(FacadeTest, OverrideColourOverridesOnlyWithWhiteOrBlack)
{
    // Cases run in order on one material, each starting from the previous state. 2 and 3 override
    // and 1 does not. Repeated 0 from there gives true, true, false, which fits two overriding
    // colours followed by the shapes' own colours.
    AddViewer();
    SgMaterial *material = m_facade->GetCurrentViewer()->GetViewport(0)->GetMaterial();
    ASSERT_NE(material, nullptr);
    const struct {
        int which;
        bool overriding;
    } cases[] = {{2, true}, {3, true}, {1, false}, {0, true}, {0, true}, {0, false}};
    for (const auto &c : cases) {
        m_facade->GetViewing().ToggleFilledWire(c.which);
        EXPECT_EQ(material->IsOveride(), c.overriding) << c.which << " to " << material->m_diffuseColor[0].r;
    }
}

// Buttons 50–53 set navigation modes 1, 3, 2 and 4, and each checks its own button. The final
// check that 50 reads 0 shows that only the latest navigation button stays checked.
TEST_F(FacadeTest, NavigationButtonsSetTheViewingToolsMode)
{
    AddViewer();
    const struct {
        int button, mode;
    } cases[] = {{50, 1}, {51, 3}, {52, 2}, {53, 4}};
    for (const auto &c : cases) {
        EXPECT_TRUE(PressButton(*m_facade, c.button));
        EXPECT_EQ(m_facade->GetViewing().GetNavigationMode(), c.mode) << c.button;
        EXPECT_EQ(m_states.Last(c.button), 1);
    }
    EXPECT_EQ(m_states.Last(50), 0) << "the earlier navigation button stays checked";
}

// With no viewer, SetCameraLocation returns false. The capture keeps the refusal's message out of
// the test output.
TEST_F(FacadeTest, CameraLocationWithoutAViewerIsRefused)
{
    SgDiagCapture capture;
    EXPECT_FALSE(m_facade->GetViewing().SetCameraLocation(1, 2, 3, nullptr));
}

// Switches between buttons 35, 31 and 36, returning to 35 in between. The search collects every
// manipulator node under the object (m_bFirstOnly false), so exactly one must remain after each
// switch.
TEST_F(FacadeTest, SwitchingManipulatorsLeavesOneOnTheObject)
{
    AddViewer();
    SgObject *object = AddSphere(m_facade->GetRoot(), "A");
    m_facade->GetSelectionEditing().ChangeSelection(0);
    const int kinds[] = {35, 31, 35, 36, 35};
    for (int button : kinds) {
        EXPECT_TRUE(PressButton(*m_facade, button));
        FindNodeByClassID manipulators(SgManipulator::ClassID());
        SgFindAction find(&manipulators);
        find.m_bFirstOnly = false;
        find.Apply(object);
        EXPECT_EQ(find.m_Found.size(), 1u) << "after button " << button;
    }
}

// GimbalConnect fails while nothing is selected and succeeds once both objects are selected.
// Connecting a second time must reuse A's billboard: only one billboard child exists, with
// rotation type 4.
TEST_F(FacadeTest, GimbalConnectTurnsTheFirstObjectWithTheSecondAndReusesItsBillboard)
{
    SgObject *a = AddSphere(m_facade->GetRoot(), "A");
    EXPECT_FALSE(m_facade->GetCreation().GimbalConnect()) << "nothing selected";
    AddSphere(m_facade->GetRoot(), "B");
    m_facade->GetSelectionEditing().ChangeSelection(0);
    ASSERT_TRUE(m_facade->GetCreation().GimbalConnect());
    ASSERT_TRUE(m_facade->GetCreation().GimbalConnect());
    std::vector<SgBillboard *> own;
    for (int i = 0; i < a->GetNumChildren(); ++i)
        if (auto *billboard = dynamic_cast<SgBillboard *>(a->GetChild(i)))
            own.push_back(billboard);
    ASSERT_EQ(own.size(), 1u) << "a second connection made a second billboard";
    EXPECT_EQ(own[0]->m_rotationType.Get(), 4);
}

TEST_F(FacadeTest, KeysReachTheFacadeOnlyWhenNoDragOrToolRuns)
{
    AddViewer();
    std::vector<int> keys;
    // The listener records each key it receives and returns true, marking the key as handled.
    const drevon::HostSubscription keyToken = m_facade->GetHostEvents().SubscribeKeys([&keys](int key) {
        keys.push_back(key);
        return true;
    });
    constexpr int kEscape = 27;
    // Through the viewer: a key press in the window reaches the facade.
    m_window->Send(SgWM::kKeyDown, kEscape, 0);
    EXPECT_EQ(keys, std::vector<int>{kEscape}) << "with nothing running Esc is the facade's";
    // A drag or rubber band holds the mouse: the key is left to it.
    EXPECT_FALSE(m_facade->GetShortcuts().OnKeyDown(kEscape, true));
    m_facade->GetCurrentViewer()->SetToolActive(true);
    EXPECT_FALSE(m_facade->GetShortcuts().OnKeyDown(kEscape, false));
    m_facade->GetCurrentViewer()->SetToolActive(false);
    EXPECT_EQ(keys.size(), 1u) << "Esc reached the facade while something ran";
    EXPECT_TRUE(m_facade->GetShortcuts().OnKeyDown(kEscape, false));
    EXPECT_EQ(keys.size(), 2u);
}
