// Escape in the middle of a gesture, through a headless window: a view
// drag, a drag of a selected object's handle and a rubber band each take
// the key, give the mouse back and let the button's release go by; an
// object drag puts the object back and leaves no undo step. With no gesture
// under way the key is left to others.
#include <gtest/gtest.h>

#include <functional>

#include "engine/document/SgDocument.h"
#include "engine/document/SgUndoHistory.h"
#include "engine/handlers/SgManipulator.h"
#include "engine/handlers/SgSelectionHandler.h"
#include "engine/handlers/SgTool.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgTransform.h"
#include "engine/render/SgViewport.h"
#include "engine/tools/SgExamineViewHandler.h"
#include "engine/tools/SgSelectByFenceTool.h"
#include "engine/tools/SgTransformTool.h"
#include "engine/viewer/SgViewer.h"
#include "platform/window/SgWindowMessages.h"
#include "tests/engine/viewer/WindowHarness.h"

namespace {

using namespace windowtest;

const Color kRed(1, 0, 0, 1);
constexpr int kEscape = SgVK::kEscape;

// Each test starts from one red cube of size 0.5, painted once so that projections into the 640 by
// 480 window match what is on screen.
class EscapeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_object = m_h.AddCube(kRed, 0.5);
        m_h.Paint();
    }

    SgSelectionHandler *Handler() { return m_h.Document()->GetSelectionHandler(); }
    // Finds the first manipulator under the cube, which exists only while the cube is selected,
    // and returns null otherwise; the tool is reached through SgNode because the manipulator hands
    // it back under another type.
    SgTransformTool *Tool()
    {
        auto *manipulator =
            static_cast<SgManipulator *>(m_object->FindFirstNode(SgManipulator::ClassID(), {}, nullptr, true));
        return manipulator ? static_cast<SgTransformTool *>(static_cast<SgNode *>(manipulator->GetTool())) : nullptr;
    }
    // Handle positions are given in the gizmo's own units, so each axis is scaled by the tool's
    // gizmo scale before projecting; for example, a press at (0.55, 0, 0) with a scale of 2 lands
    // on the screen point of (1.1, 0, 0). With no tool, the scale is one.
    Vec2i ProjectGizmo(const Vec3 &p)
    {
        const Vec3 g = Tool() ? Tool()->GizmoScale() : Vec3(1, 1, 1);
        return m_h.Project(Vec3(p[0] * g[0], p[1] * g[1], p[2] * g[2]));
    }
    SgTransform *Transform() { return m_object->GetTransform(true); }
    // This matrix changes when a view drag turns the scene, so comparing it before and after shows
    // whether moves still turned the view.
    Mat4 SceneTurn() { return m_h.Viewport()->GetGraphTransform1()->GetMatrix().GetMatrix(); }

    WindowHarness m_h{640, 480};
    SgObject *m_object = nullptr;
};

// A drag of a handle of each transform tool, cancelled half way.
struct HandleDrag {
    const char *toolClass;
    // These points sit on one handle of the named tool, so the press grabs that handle rather than
    // the object or empty space.
    Vec3 press;  // in the gizmo's frame
};
const HandleDrag kHandleDrags[] = {
    {"SgMoveTool", {0.55, 0, 0}},
    {"SgScaleTool", {1.1, 0, 0}},
    {"SgTrackballTool", {0.7425, 0.7425, 0}},
};

TEST_F(EscapeTest, EscapeDuringAHandleDragPutsTheObjectBackAndLeavesNoUndoStep)
{
    SgTransform *transform = Transform();
    for (const HandleDrag &c : kHandleDrags) {
        SCOPED_TRACE(c.toolClass);
        Handler()->DeselectAll();
        // Selecting with this callback makes the next click on the cube hang the named transform
        // tool into it.
        Handler()->SetSelectionCB(&SgSelectionHandler::TransformTool, SgNode::GetClassIDFromName(c.toolClass));
        m_h.Down(Button::Left, m_h.Project(Vec3(0, 0, 0)));
        m_h.Up(Button::Left, m_h.Project(Vec3(0, 0, 0)));
        m_h.Paint();
        ASSERT_NE(Tool(), nullptr);
        ASSERT_STREQ(Tool()->GetClassName(), c.toolClass);
        // Clearing the history here means only the drag itself could leave an undo step, not the
        // selecting click.
        m_h.Document()->History().ResetUndo();
        const Mat4 before = transform->GetMatrix().GetMatrix();

        const Vec2i from = ProjectGizmo(c.press);
        // Four moves of 12 and -6 pixels carry the pointer 48 right and 24 up from the handle, far
        // enough that the transform must change.
        m_h.Down(Button::Left, from);
        ASSERT_GE(Tool()->GetCurrentHandle(), 0) << "the press missed the handle";
        for (int s = 1; s <= 4; ++s)
            m_h.Move({from.x + 12 * s, from.y - 6 * s});
        ASSERT_FALSE(transform->GetMatrix().GetMatrix() == before) << "the drag moved nothing";

        // A non-zero result means some handler took the key; zero means it went on to others.
        EXPECT_NE(m_h.KeyDown(kEscape), 0) << "the drag did not take Escape";
        m_h.KeyUp(kEscape);
        EXPECT_TRUE(transform->GetMatrix().GetMatrix() == before) << "the object was not put back";
        EXPECT_FALSE(m_h.HasCapture());
        EXPECT_FALSE(m_h.ToolActive());
        EXPECT_FALSE(m_h.Document()->History().IsUndoStackNonEmpty()) << "a cancelled drag left an undo step";
        EXPECT_FALSE(m_h.Document()->History().IsInKeyPoint());

        // The button is still down: further moves and the release change nothing.
        m_h.Move({from.x + 80, from.y - 40});
        // The release after Escape must neither end a drag nor record an undo step.
        m_h.Up(Button::Left, {from.x + 80, from.y - 40});
        EXPECT_TRUE(transform->GetMatrix().GetMatrix() == before) << "moves after Escape still dragged";
        EXPECT_FALSE(m_h.Document()->History().IsUndoStackNonEmpty());
        // The tool is armed again, so the next press on a handle can start a new drag.
        EXPECT_EQ(Tool()->GetDragState(), SgTransformTool::kArmed) << "the tool is ready for the next drag";
    }
}

TEST_F(EscapeTest, EscapeDuringAViewDragEndsItWhereItIs)
{
    auto *handler = new SgExamineViewHandler;
    m_h.AddViewHandler(handler);
    const Vec2i from(100, 100);
    m_h.Down(Button::Left, from);
    m_h.Move({140, 100});
    ASSERT_TRUE(m_h.HasCapture());
    // This matrix is taken after the first move, so the test checks that Escape keeps the turn
    // reached so far rather than undoing it.
    const Mat4 turned = SceneTurn();

    EXPECT_NE(m_h.KeyDown(kEscape), 0);
    EXPECT_FALSE(m_h.HasCapture()) << "the cancelled drag kept the mouse";
    EXPECT_EQ(handler->GetMode(), SgExamineViewHandler::kNone);
    m_h.Move({200, 130});
    EXPECT_TRUE(SceneTurn() == turned) << "moves after Escape still turned the view";
    m_h.Up(Button::Left, {200, 130});
    EXPECT_TRUE(SceneTurn() == turned);

    // The next drag turns the view again.
    m_h.Drag(Button::Left, {100, 100}, {140, 100}, 2);
    // A fresh press and drag after the cancelled one must turn the view again.
    EXPECT_FALSE(SceneTurn() == turned);
    EXPECT_FALSE(m_h.HasCapture());
}

TEST_F(EscapeTest, EscapeDuringARubberBandSelectsNothing)
{
    auto *fence = new SgSelectByFenceTool(m_h.Document());
    m_h.AddViewHandler(fence);
    // The band runs from (-1, 1) to (1, -1), so it encloses the cube; without Escape, the release
    // would select it.
    const Vec2i a = m_h.Project(Vec3(-1, 1, 0));
    const Vec2i b = m_h.Project(Vec3(1, -1, 0));
    m_h.Down(Button::Left, a);
    m_h.Move(b);
    ASSERT_TRUE(fence->InGesture());

    EXPECT_NE(m_h.KeyDown(kEscape), 0);
    EXPECT_FALSE(fence->InGesture());
    EXPECT_FALSE(m_h.HasCapture());
    EXPECT_FALSE(m_h.Viewer()->HasRubberBand()) << "the band stayed on the screen";
    m_h.Up(Button::Left, b);
    EXPECT_EQ(Handler()->GetSelCount(), 0) << "the release after Escape selected";
}

// The cases run in turn on one fixture, with nothing removed between them, so each later case
// still has the earlier handlers installed.
TEST_F(EscapeTest, WithoutAGestureEscapeIsLeftToOthers)
{
    const struct {
        const char *name;
        std::function<void()> install;
    } cases[] = {
        {"view handler", [this] { m_h.AddViewHandler(new SgExamineViewHandler); }},
        {"fence tool", [this] { m_h.AddViewHandler(new SgSelectByFenceTool(m_h.Document())); }},
        {"move tool armed", [this] {
             // A click at the cube's centre selects it and leaves its tool armed with no drag
             // under way.
             m_h.Down(Button::Left, m_h.Project(Vec3(0, 0, 0)));
             m_h.Up(Button::Left, m_h.Project(Vec3(0, 0, 0)));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.install();
        EXPECT_EQ(m_h.KeyDown(kEscape), 0);
        m_h.KeyUp(kEscape);
    }
}

} // namespace
