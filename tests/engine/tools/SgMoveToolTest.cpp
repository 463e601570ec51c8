// The move tool that a click hangs into the selected object, driven through
// a headless window: the gizmo it builds, a drag along an arrow in numbers
// the camera gives, one undo step per drag, the hovered handle's highlight,
// and a drag whose object is deleted under it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/SgKeyPoint.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentFiles.h"
#include "engine/document/SgDocumentViewers.h"
#include "engine/document/SgDocumentEvents.h"
#include "engine/document/SgUndoHistory.h"
#include "engine/handlers/SgManipulator.h"
#include "engine/handlers/SgSelectionHandler.h"
#include "engine/handlers/SgTool.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgMaterial.h"
#include "engine/nodes/properties/SgTransform.h"
#include "engine/render/SgViewport.h"
#include "engine/tools/SgExamineViewHandler.h"
#include "engine/tools/SgScaleTool.h"
#include "engine/tools/SgTransformTool.h"
#include "engine/viewer/SgEvent.h"
#include "tests/engine/viewer/WindowHarness.h"

namespace {

using namespace windowtest;

const Color kRed(1, 0, 0, 1);

// A red cube of size 0.5 at the origin, seen by the default camera 5 units
// up the z axis; the document's selection handler with its default move tool.
class MoveToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_object = m_h.AddCube(kRed, 0.5);
        m_h.Paint();
    }

    SgSelectionHandler *Handler() { return m_h.Document()->GetSelectionHandler(); }
    // Every object of the scene selected and drawn; the stand-in that
    // carries them when there are more than the bound (null otherwise).
    SgObject *SelectAllAndDraw()
    {
        Handler()->SelectAll(m_h.Document()->GetRoot());
        m_h.Paint();
        return Handler()->GetStandIn();
    }
    // The same afresh, with the selection's manipulators those of the tool
    // class.
    SgObject *SelectAllWithTool(int toolClass)
    {
        Handler()->SetSelectionCB(&SgSelectionHandler::TransformTool, toolClass);
        Handler()->DeselectAll();
        return SelectAllAndDraw();
    }
    void Click(Vec2i at)
    {
        m_h.Down(Button::Left, at);
        m_h.Up(Button::Left, at);
    }
    SgManipulator *Manipulator()
    {
        return static_cast<SgManipulator *>(m_object->FindFirstNode(SgManipulator::ClassID(), {}, nullptr, true));
    }
    SgTransformTool *Tool()
    {
        SgManipulator *manipulator = Manipulator();
        return manipulator ? static_cast<SgTransformTool *>(static_cast<SgNode *>(manipulator->GetTool())) : nullptr;
    }
    Vec3 Translation() { return m_object->GetTransform(true)->m_translation.Get(true); }
    // World units per pixel along x in the plane z = 0.
    double UnitsPerPixel()
    {
        const Vec2i a = m_h.Project(Vec3(-2, 0, 0));
        const Vec2i b = m_h.Project(Vec3(2, 0, 0));
        return 4.0 / (b.x - a.x);
    }
    // Where a point of the gizmo's frame lands in the window: the gizmo
    // keeps its size on the screen, so its unit is not the scene's.
    Vec2i ProjectGizmo(const Vec3 &p)
    {
        const Vec3 g = Tool() ? Tool()->GizmoScale() : Vec3(1, 1, 1);
        return m_h.Project(Vec3(p[0] * g[0], p[1] * g[1], p[2] * g[2]));
    }
    // Selects the cube with a click at the window centre.
    void SelectCube()
    {
        Click(m_h.Project(Vec3(0, 0, 0)));
        m_h.Paint();
    }

    WindowHarness m_h{640, 480};
    SgObject *m_object = nullptr;
};

TEST_F(MoveToolTest, AClickHangsTheMoveToolWithItsThreeArrowsIntoTheObject)
{
    SelectCube();
    ASSERT_EQ(Handler()->GetSelCount(), 1);
    SgManipulator *manipulator = Manipulator();
    ASSERT_NE(manipulator, nullptr);
    // The manipulator follows the object's transform, so the gizmo moves with it.
    SgNode *transform = m_object->FindFirstNode(SgTransform::ClassID(), {}, nullptr, false);
    const int transformAt = m_object->IndexOf(transform);
    EXPECT_EQ(m_object->IndexOf(manipulator), transformAt + 1);
    SgTransformTool *tool = Tool();
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(tool->IsDerivedFrom(SgMoveTool::ClassID()));
    EXPECT_EQ(Handler()->GetCurentTool(), static_cast<SgTool *>(tool));
    ASSERT_NE(tool->GetGizmo(), nullptr);
    EXPECT_EQ(tool->GetGizmo()->GetName(), "TRANSFORMTOOL");
    EXPECT_EQ(manipulator->IndexOf(tool->GetGizmo()), manipulator->IndexOf(tool) + 1);
    const char *names[3] = {"MOVE_X", "MOVE_Y", "MOVE_Z"};
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(tool->GetHandle(i), nullptr);
        EXPECT_EQ(tool->GetHandle(i)->GetName(), names[i]);
        EXPECT_GE(tool->GetGizmo()->IndexOf(tool->GetHandle(i)), 0);
    }
    EXPECT_FALSE(m_h.Document()->History().IsUndoStackNonEmpty() && m_h.Document()->History().GetUndoCount() > 1)
        << "hanging the tool in records nothing of its own";
}

struct ArrowDrag {
    const char *name;
    int axis;
    Vec2i move;  // pixels
    int steps;
};

const ArrowDrag kArrowDrags[] = {
    {"XArrowFiftyRight", 0, {50, 0}, 5},
    {"XArrowThirtyLeftInOneStep", 0, {-30, 0}, 1},
    {"YArrowFortyUp", 1, {0, -40}, 4},
};

TEST_F(MoveToolTest, DraggingAnArrowMovesAlongItsAxisByTheDistanceUnderTheCursorAndUndoesInOneStep)
{
    for (const ArrowDrag &c : kArrowDrags) {
        SCOPED_TRACE(c.name);
        m_object->GetTransform(true)->m_translation.Set(Vec3(0, 0, 0));
        Handler()->DeselectAll();
        m_h.Paint();
        SelectCube();
        ASSERT_NE(Tool(), nullptr);
        m_h.Document()->History().ResetUndo();
        Vec3 mid(0, 0, 0);
        mid[c.axis] = 0.55;
        const Vec2i from = ProjectGizmo(mid);
        const Vec2i to(from.x + c.move.x, from.y + c.move.y);
        m_h.Down(Button::Left, from);
        EXPECT_EQ(Tool()->GetCurrentHandle(), c.axis);
        EXPECT_TRUE(m_h.HasCapture());
        EXPECT_TRUE(m_h.ToolActive());
        for (int s = 1; s <= c.steps; ++s)
            m_h.Move({from.x + c.move.x * s / c.steps, from.y + c.move.y * s / c.steps});
        m_h.Up(Button::Left, to);

        // In the plane z = 0 a pixel is the same length along x and y.
        const double expected = UnitsPerPixel() * (c.axis == 0 ? c.move.x : -c.move.y);
        const Vec3 t = Translation();
        EXPECT_NEAR(t[c.axis], expected, std::fabs(expected) * 0.03 + 1e-3);
        for (int other = 0; other < 3; ++other) {
            if (other != c.axis) {
                EXPECT_NEAR(t[other], 0.0, 1e-9);
            }
        }
        EXPECT_FALSE(m_h.HasCapture());
        EXPECT_FALSE(m_h.ToolActive());
        EXPECT_EQ(Handler()->GetSelCount(), 1) << "the drag keeps the selection";
        EXPECT_EQ(Tool()->GetCurrentHandle(), -1);

        m_h.Document()->History().Undo();
        EXPECT_NEAR(Translation()[c.axis], 0.0, 1e-12) << "one undo restores the translation";
        EXPECT_FALSE(m_h.Document()->History().IsUndoStackNonEmpty());
    }
}

// What the document's owner hears from a tool's field-edit reports.
struct FieldEdit {
    std::vector<double> values;
    int kind;
    std::vector<SgField *> fields;
    int index;
    int mode;
};
std::vector<FieldEdit> g_edits;
void RecordEdit(SgDocument *, const double *values, int count, int kind, int fieldCount, SgField *const *fields,
                int index, int mode)
{
    g_edits.push_back({values ? std::vector<double>(values, values + count) : std::vector<double>(), kind,
                       std::vector<SgField *>(fields, fields + fieldCount), index, mode});
}

struct ReportedDrag {
    const char *toolClass;
    Vec3 press;         // in the gizmo's frame
    const char *field;  // the transform field reported
    int valueCount;
    const char *done;   // what the status line says after the drag
};

const ReportedDrag kReportedDrags[] = {
    {"SgMoveTool", {0.55, 0, 0}, "translation", 3, "Moved cube"},
    {"SgScaleTool", {1.1, 0, 0}, "scaleFactor", 3, "Scaled cube"},
    {"SgTrackballTool", {0.7425, 0.7425, 0}, "rotation", 4, "Turned cube"},
};

TEST_F(MoveToolTest, ADragReportsItsFieldAtThePressAfterEveryStepAndOnceAtTheRelease)
{
    m_h.Document()->GetEvents().SetFieldEditCallback(&RecordEdit);
    SgTransform *transform = m_object->GetTransform(true);
    for (const ReportedDrag &c : kReportedDrags) {
        SCOPED_TRACE(c.toolClass);
        Handler()->DeselectAll();
        Handler()->SetSelectionCB(&SgSelectionHandler::TransformTool, SgNode::GetClassIDFromName(c.toolClass));
        g_edits.clear();
        SelectCube();
        ASSERT_NE(Tool(), nullptr);
        ASSERT_STREQ(Tool()->GetClassName(), c.toolClass);
        EXPECT_EQ(g_edits.size(), 1u) << "the new gizmo tells the value it edits";
        g_edits.clear();

        const Vec2i from = ProjectGizmo(c.press);
        constexpr int kSteps = 4;
        m_h.Down(Button::Left, from);
        ASSERT_GE(Tool()->GetCurrentHandle(), 0);
        for (int s = 1; s <= kSteps; ++s)
            m_h.Move({from.x + 10 * s, from.y - 5 * s});
        m_h.Up(Button::Left, {from.x + 10 * kSteps, from.y - 5 * kSteps});
        ASSERT_EQ(g_edits.size(), static_cast<size_t>(1 + kSteps + 1)) << "the press, every step, the release";
        SgField *field = transform->GetFieldAddressByName(c.field);
        for (const FieldEdit &edit : g_edits) {
            EXPECT_EQ(edit.kind, SgDocument::kEditFieldValue);
            ASSERT_EQ(edit.fields.size(), 1u);
            EXPECT_EQ(edit.fields[0], field);
            EXPECT_EQ(static_cast<int>(edit.values.size()), c.valueCount);
            EXPECT_EQ(edit.mode, 0);
        }
        // The last report carries the value the drag left.
        const std::vector<double> &last = g_edits.back().values;
        if (c.valueCount == 3) {
            const Vec3 v = std::string(c.field) == "translation" ? transform->m_translation.Get(true)
                                                                   : transform->m_scaleFactor.Get(true);
            EXPECT_NEAR((Vec3(last[0], last[1], last[2]) - v).Length(), 0.0, 1e-9);
        } else {
            const Rotation r = transform->m_rotation.Get(true);
            EXPECT_NEAR(last[3], r.GetAngle(), 1e-9);
            EXPECT_GT(std::fabs(last[3]), 0.01) << "the drag turned the object";
        }
        m_h.Document()->History().Undo();
        transform->m_translation.Set(Vec3(0, 0, 0));
        transform->m_scaleFactor.Set(Vec3(1, 1, 1));
        transform->m_rotation.Set(Rotation());
        m_h.Paint();
    }
    m_h.Document()->GetEvents().SetFieldEditCallback(nullptr);
}

// The texts the document's edit-done events told, while it stands.
struct ToldEdits {
    explicit ToldEdits(SgDocument *document)
        : token(document->GetEvents().Subscribe(SgDocumentEventKind::kEditDone,
                                    [this](const SgDocumentEvent &event) { texts.push_back(event.text); }))
    {
    }
    std::vector<std::string> texts;
    SgDocumentSubscription token;
};

// Where each object stands now.
std::vector<Vec3> TranslationsOf(const std::vector<SgObject *> &objects)
{
    std::vector<Vec3> translations;
    for (SgObject *object : objects)
        translations.push_back(object->GetTransform(true)->m_translation.Get(true));
    return translations;
}

// The status line hears what a drag did once it ends, and nothing of a
// click or a drag taken back with Escape.
TEST_F(MoveToolTest, ADragThatChangedTheObjectSaysWhatItDid)
{
    ToldEdits edits(m_h.Document());
    std::vector<std::string> &told = edits.texts;
    m_object->SetName("cube");
    for (const ReportedDrag &c : kReportedDrags) {
        SCOPED_TRACE(c.toolClass);
        Handler()->DeselectAll();
        Handler()->SetSelectionCB(&SgSelectionHandler::TransformTool, SgNode::GetClassIDFromName(c.toolClass));
        SelectCube();
        ASSERT_NE(Tool(), nullptr);
        const Vec2i from = ProjectGizmo(c.press);
        for (const char *end : {"click", "escape", "drag"}) {
            SCOPED_TRACE(end);
            told.clear();
            m_h.Down(Button::Left, from);
            ASSERT_GE(Tool()->GetCurrentHandle(), 0);
            const bool click = std::string(end) == "click";
            if (!click)
                m_h.Move({from.x + 40, from.y - 20});
            if (std::string(end) == "escape")
                m_h.KeyDown(SgTransformTool::kEscapeKey);
            m_h.Up(Button::Left, click ? from : Vec2i(from.x + 40, from.y - 20));
            if (std::string(end) == "drag")
                EXPECT_EQ(told, std::vector<std::string>{c.done});
            else
                EXPECT_TRUE(told.empty()) << told.front();
        }
        m_h.Document()->History().Undo();
        m_h.Paint();
    }
}

TEST_F(MoveToolTest, HoveringTheYArrowHighlightsItAndMovingOffRemovesIt)
{
    SelectCube();
    SgTransformTool *tool = Tool();
    ASSERT_NE(tool, nullptr);
    const Vec2i tip = ProjectGizmo(Vec3(0, 1.1, 0));
    const Pixel before = m_h.At(tip.x, tip.y);
    EXPECT_GT(before[1], 200) << "the Y arrow is green: " << before;
    m_h.Move(ProjectGizmo(Vec3(0, 0.8, 0)));
    EXPECT_EQ(tool->GetCurrentHandle(), 1);
    auto *handle = static_cast<SgGroup *>(tool->GetHandle(1));
    EXPECT_EQ(handle->GetChild(0), tool->GetHandleHighlight());
    m_h.Paint();
    const Pixel lit = m_h.At(tip.x, tip.y);
    EXPECT_GT(lit[0], 200) << lit;
    EXPECT_GT(lit[1], 200) << "yellow: " << lit;
    EXPECT_LT(lit[2], 60) << lit;

    m_h.Move({20, 20});
    EXPECT_EQ(tool->GetCurrentHandle(), -1);
    EXPECT_NE(handle->GetChild(0), tool->GetHandleHighlight());
    m_h.Paint();
    EXPECT_EQ(m_h.At(tip.x, tip.y), before);
}

TEST_F(MoveToolTest, TheGizmoKeepsItsSizeOnTheScreenWhateverTheObjectsScaleAndDistance)
{
    SelectCube();
    ASSERT_NE(Tool(), nullptr);
    const Vec2i centre = m_h.Project(Vec3(0, 0, 0));
    // The arrow's tip lies 1.1 gizmo units out, 80 pixels a unit.
    const double expected = SgTransformTool::kArmLength * SgTransformTool::kGizmoPixels;
    struct Case {
        const char *name;
        Vec3 scale;
        Vec3 translation;
    } cases[] = {
        {"AsPlaced", {1, 1, 1}, {0, 0, 0}},
        {"ScaledThreeTimes", {3, 3, 3}, {0, 0, 0}},
        {"FartherAway", {1, 1, 1}, {0, 0, -3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_object->GetTransform(true)->m_scaleFactor.Set(c.scale);
        m_object->GetTransform(true)->m_translation.Set(c.translation);
        m_h.Paint();
        const Vec3 g = Tool()->GizmoScale();
        const Vec3 tip = c.translation + Vec3(SgTransformTool::kArmLength * g[0] * c.scale[0], 0, 0);
        const Vec2i from = m_h.Project(c.translation);
        const Vec2i to = m_h.Project(tip);
        EXPECT_NEAR(to.x - from.x, expected, 2.0);
        EXPECT_NEAR(to.y, from.y, 1.0);
        (void)centre;
    }
}

TEST_F(MoveToolTest, ACtrlPressOnAnArrowStartsNoDrag)
{
    SelectCube();
    const Vec2i from = ProjectGizmo(Vec3(0.55, 0, 0));
    m_h.Down(Button::Left, from, SgEvent::kCtrlBit);
    m_h.Move({from.x + 40, from.y}, SgEvent::kCtrlBit);
    m_h.Up(Button::Left, {from.x + 40, from.y}, SgEvent::kCtrlBit);
    EXPECT_NEAR(Translation()[0], 0.0, 1e-12);
    EXPECT_FALSE(m_h.HasCapture());
}

TEST_F(MoveToolTest, DeletingTheObjectMidDragLeavesNoGrabCaptureOrFlag)
{
    SelectCube();
    const Vec2i from = ProjectGizmo(Vec3(0.55, 0, 0));
    m_h.Down(Button::Left, from);
    m_h.Move({from.x + 10, from.y});
    ASSERT_TRUE(m_h.HasCapture());
    SgPath path = Handler()->GetPathList().GetAt(Handler()->GetPathList().GetFirst());
    Handler()->Delete(path);
    EXPECT_EQ(Handler()->GetSelCount(), 0);
    m_h.Move({from.x + 20, from.y});
    m_h.Up(Button::Left, {from.x + 20, from.y});
    EXPECT_FALSE(m_h.HasCapture());
    EXPECT_FALSE(m_h.ToolActive());
    m_h.Paint();
    // The window still answers: a click on empty space is harmless.
    m_h.Down(Button::Left, {20, 20});
    m_h.Up(Button::Left, {20, 20});
    EXPECT_EQ(Handler()->GetSelCount(), 0);
}

TEST_F(MoveToolTest, AnObjectDeletedFromItsParentWhileSelectedOrDraggedLeavesNothingBehind)
{
    for (bool dragging : {true, false}) {
        SCOPED_TRACE(dragging ? "mid-drag" : "selected");
        SgObject *object = m_h.AddCube(kRed, 0.5);
        SgObject *previous = m_object;
        m_object = object;
        m_h.Paint();
        Handler()->DeselectAll();
        SelectCube();
        ASSERT_EQ(Handler()->GetSelCount(), 1);
        const Vec2i from = ProjectGizmo(Vec3(0.55, 0, 0));
        if (dragging) {
            m_h.Down(Button::Left, from);
            m_h.Move({from.x + 10, from.y});
            ASSERT_TRUE(m_h.HasCapture());
        }
        // Not through the handler: the scene's own deletion (an undo, a script).
        m_h.Document()->GetRoot()->DeleteChild(object);
        m_h.Move({from.x + 20, from.y});
        m_h.Up(Button::Left, {from.x + 20, from.y});
        EXPECT_FALSE(m_h.HasCapture());
        EXPECT_FALSE(m_h.ToolActive());
        m_h.Paint();
        // Hovering, clicking and deselecting afterwards touch nothing that is gone.
        m_h.Move(m_h.Project(Vec3(0, 0, 0)));
        m_h.Down(Button::Left, {20, 20});
        m_h.Up(Button::Left, {20, 20});
        EXPECT_EQ(Handler()->GetSelCount(), 0);
        m_object = previous;
    }
}

struct PivotCase {
    const char *name;
    int pivotMode;
    int centreSign;        // the center moves by this times R^-1 d
    bool translationMoves; // the translation moves by d
};

const PivotCase kPivotCases[] = {
    {"ModeOneMovesThePivotAndTheObjectFollows", 1, 1, true},
    {"ModeTwoMovesThePivotAgainstTheDrag", 2, -1, false},
};

TEST_F(MoveToolTest, InAPivotModeTheArrowsMoveTheTransformsCenterThroughTheObjectsTurn)
{
    // Turned a quarter about z: the object's x arrow points up the window.
    m_object->GetTransform(true)->m_rotation.Set(Rotation(Vec3(0, 0, 1), std::numbers::pi / 2));
    for (const PivotCase &c : kPivotCases) {
        SCOPED_TRACE(c.name);
        m_object->GetTransform(true)->m_translation.Set(Vec3(0, 0, 0));
        m_object->GetTransform(true)->m_center.Set(Vec3(0, 0, 0));
        m_h.Document()->Viewers().SetPivotMode(c.pivotMode);
        Handler()->DeselectAll();
        SelectCube();
        ASSERT_NE(Tool(), nullptr);
        const double g = Tool()->GizmoScale()[0];
        const Vec2i from = m_h.Project(Vec3(0, 0.55 * g, 0));
        m_h.Down(Button::Left, from);
        ASSERT_EQ(Tool()->GetCurrentHandle(), 0);
        for (int s = 1; s <= 4; ++s)
            m_h.Move({from.x, from.y - 10 * s});
        m_h.Up(Button::Left, {from.x, from.y - 40});
        const double d = UnitsPerPixel() * 40;
        const Vec3 centre = m_object->GetTransform(true)->m_center.Get(true);
        EXPECT_NEAR(centre[0], c.centreSign * d, d * 0.03) << "R^-1 of (0, d, 0)";
        EXPECT_NEAR(centre[1], 0.0, 1e-6);
        const Vec3 t = Translation();
        EXPECT_NEAR(t[1], c.translationMoves ? d : 0.0, d * 0.03);
        EXPECT_NEAR(t[0], 0.0, 1e-6);
        // The pivot marker stands at the moved center.
        auto *marker = static_cast<SgGroup *>(Tool()->GetGizmo()->FindFirstNodeCond(
            [](SgNode *n) { return n->GetName() == "PIVOT"; }));
        ASSERT_NE(marker, nullptr);
        auto *place = static_cast<SgTransform *>(marker->GetChild(0));
        EXPECT_NEAR((place->m_translation.Get(true) - centre).Length(), 0.0, 1e-12);
    }
    m_h.Document()->Viewers().SetPivotMode(0);
}

// A press on the object itself, away from every handle, drags with the
// handle this kind of tool last dragged: at first the move tool's plane
// normal to z and the trackball's z ring.
struct ObjectDrag {
    const char *name;
    const char *toolClass;
    int armFirst;       // an arrow dragged first (it becomes the remembered handle), -1 none
    int rememberedHandle;
    bool movesX, movesY;
    bool turnsAboutZ;
    double scale;       // the trackball's ball covers a small object: it is grown past it
};

const ObjectDrag kObjectDrags[] = {
    {"MoveToolAtFirstInItsXYPlane", "SgMoveTool", -1, 5, true, true, false, 1},
    {"MoveToolAfterTheXArrowAlongX", "SgMoveTool", 0, 0, true, false, false, 1},
    {"TrackballAtFirstAboutZ", "SgTrackballTool", -1, 2, false, false, true, 4},
};

TEST_F(MoveToolTest, APressOnTheObjectItselfDragsWithTheRememberedHandle)
{
    SgTransform *transform = m_object->GetTransform(true);
    for (const ObjectDrag &c : kObjectDrags) {
        SCOPED_TRACE(c.name);
        m_h.Document()->Viewers().SetActiveHandle(SgDocumentViewers::kMoveHandle, 5);
        m_h.Document()->Viewers().SetActiveHandle(SgDocumentViewers::kTrackballHandle, 2);
        transform->m_translation.Set(Vec3(0, 0, 0));
        transform->m_rotation.Set(Rotation());
        transform->m_scaleFactor.Set(Vec3(c.scale, c.scale, c.scale));
        Handler()->DeselectAll();
        Handler()->SetSelectionCB(&SgSelectionHandler::TransformTool, SgNode::GetClassIDFromName(c.toolClass));
        SelectCube();
        ASSERT_NE(Tool(), nullptr);
        if (c.armFirst >= 0) {
            Vec3 mid(0, 0, 0);
            mid[c.armFirst] = 0.55;
            const Vec2i from = ProjectGizmo(mid);
            m_h.Drag(Button::Left, from, {from.x + 20, from.y}, 2);
            transform->m_translation.Set(Vec3(0, 0, 0));
            m_h.Paint();
        }
        m_h.Document()->History().ResetUndo();
        // A corner of the cube's face, clear of the gizmo's handles.
        const Vec2i from = m_h.Project(Vec3(0.2, -0.2, 0.25) * c.scale);
        m_h.Down(Button::Left, from);
        EXPECT_EQ(Tool()->GetCurrentHandle(), c.rememberedHandle);
        for (int s = 1; s <= 3; ++s)
            m_h.Move({from.x + 10 * s, from.y - 10 * s});
        m_h.Up(Button::Left, {from.x + 30, from.y - 30});
        const Vec3 t = Translation();
        EXPECT_EQ(std::fabs(t.x) > 0.05, c.movesX) << t.x;
        EXPECT_EQ(std::fabs(t.y) > 0.05, c.movesY) << t.y;
        EXPECT_NEAR(t.z, 0.0, 1e-9);
        const Rotation r = transform->m_rotation.Get(true);
        EXPECT_EQ(std::fabs(r.GetAngle()) > 0.05, c.turnsAboutZ) << r.GetAngle();
        if (c.turnsAboutZ) {
            EXPECT_NEAR(std::fabs(r.GetAxis().z), 1.0, 1e-9);
        }
        EXPECT_EQ(Handler()->GetSelCount(), 1);
        EXPECT_FALSE(m_h.ToolActive());
        m_h.Document()->History().Undo();
        EXPECT_NEAR(Translation().Length(), 0.0, 1e-12) << "one undo step";
        transform->m_scaleFactor.Set(Vec3(1, 1, 1));
    }
    Handler()->SetSelectionCB(&SgSelectionHandler::TransformTool, SgMoveTool::ClassID());
}

TEST_F(MoveToolTest, AClickOnTheSelectedObjectWithoutMovingChangesNothing)
{
    SgTransform *transform = m_object->GetTransform(true);
    transform->m_translation.Set(Vec3(-3.0, 0, 0) + Vec3(3.0, 0, 0));
    SelectCube();
    ASSERT_NE(Tool(), nullptr);
    m_h.Document()->History().ResetUndo();
    const Vec3 before = Translation();
    // A corner of the cube's face, clear of the gizmo's handles; a still
    // click and one that jitters by a pixel.
    const Vec2i at = m_h.Project(Vec3(0.2, -0.2, 0.25));
    for (int jitter : {0, 1}) {
        SCOPED_TRACE(jitter);
        m_h.Down(Button::Left, at);
        if (jitter)
            m_h.Move({at.x + jitter, at.y});
        m_h.Up(Button::Left, at);
        EXPECT_TRUE(Translation() == before) << "the click moved the object to " << Translation().x;
        EXPECT_FALSE(m_h.Document()->History().IsUndoStackNonEmpty()) << "the click left an undo step";
        EXPECT_EQ(Handler()->GetSelCount(), 1);
    }
}

TEST_F(MoveToolTest, DragAndDropCarriesTheSelectedObjectOntoWhatLiesUnderTheCursorInOneUndoStep)
{
    EXPECT_FALSE(Handler()->ActivateDragAndDrop()) << "nothing selected";
    SgObject *target = m_h.AddCube(Color(0, 1, 0, 1), 0.5);
    target->GetTransform(true)->m_translation.Set(Vec3(1.5, 0, 0));
    m_h.Paint();
    SelectCube();
    m_h.Document()->History().ResetUndo();
    ASSERT_TRUE(Handler()->ActivateDragAndDrop());
    EXPECT_FALSE(m_h.HasCapture()) << "a drop grabs nothing";
    m_h.Move(m_h.Project(Vec3(1.5, 0.1, 0.25)));
    const Vec3 t = Translation();
    EXPECT_NEAR(t[0], 1.5, 0.03);
    EXPECT_NEAR(t[1], 0.1, 0.03);
    EXPECT_NEAR(t[2], 0.25, 0.03) << "on the target's front face";
    m_h.Up(Button::Left, m_h.Project(Vec3(1.5, 0.1, 0.25)));
    EXPECT_EQ(Handler()->GetSelCount(), 1) << "the drop is no click";
    EXPECT_FALSE(m_h.Document()->History().IsInKeyPoint());
    m_h.Document()->History().Undo();
    EXPECT_NEAR(Translation()[0], 0.0, 1e-12) << "one undo";

    // The trackball has no drop.
    Handler()->SetSelectionCB(&SgSelectionHandler::TransformTool, SgTrackballTool::ClassID());
    Handler()->DeselectAll();
    SelectCube();
    EXPECT_FALSE(Handler()->ActivateDragAndDrop());
}

bool HasManipulator(SgObject *object)
{
    return object->FindFirstNode(SgManipulator::ClassID(), {}, nullptr, true) != nullptr;
}

// A row of cubes at y = 0.5 from x = 0 (the fixture's, of size 0.5) to
// x = 1.9 (of size 0.1), more than the selection gives manipulators of their
// own: their box runs from x = -0.25 to 1.95, its centre is (0.85, 0.5, 0).
std::vector<SgObject *> AddRowPastTheBound(WindowHarness &h, SgObject *first)
{
    std::vector<SgObject *> objects{first};
    first->GetTransform(true)->m_translation.Set(Vec3(0, 0.5, 0));
    const int count = SgSelectionHandler::kMaxSelectionTools + 4;
    while (static_cast<int>(objects.size()) < count) {
        SgObject *cube = h.AddCube(kRed, 0.1);
        cube->GetTransform(true)->m_translation.Set(Vec3(0.1 * objects.size(), 0.5, 0));
        objects.push_back(cube);
    }
    return objects;
}

// A Ctrl-click on the point: it toggles the object there in or out of the selection.
void CtrlClick(WindowHarness &h, const Vec3 &point)
{
    const Vec2i at = h.Project(point);
    h.Down(Button::Left, at, SgEvent::kCtrlBit);
    h.Up(Button::Left, at, SgEvent::kCtrlBit);
}

// The tool a manipulator under `object` works with, or null.
SgTransformTool *ToolUnder(SgObject *object)
{
    auto *manipulator = static_cast<SgManipulator *>(object->FindFirstNode(SgManipulator::ClassID(), {}, nullptr, true));
    return manipulator ? static_cast<SgTransformTool *>(static_cast<SgNode *>(manipulator->GetTool())) : nullptr;
}

TEST_F(MoveToolTest, PastTheBoundOneStandInAtTheSelectionsCentreMovesEverySelectedObjectInOneUndoStep)
{
    const std::vector<SgObject *> objects = AddRowPastTheBound(m_h, m_object);
    const int count = static_cast<int>(objects.size());
    std::ostringstream written;
    m_h.Document()->Files().SaveStream(nullptr, &written, "kvrx");
    Handler()->SelectAll(m_h.Document()->GetRoot());
    m_h.Paint();
    ASSERT_EQ(Handler()->GetSelCount(), count);
    for (SgObject *object : objects)
        EXPECT_FALSE(HasManipulator(object)) << "a selected object kept a manipulator of its own";
    SgObject *standIn = Handler()->GetStandIn();
    ASSERT_NE(standIn, nullptr);
    const Vec3 centre = standIn->GetTransform(true)->m_translation.Get(true);
    EXPECT_NEAR(centre[0], 0.85, 1e-6);
    EXPECT_NEAR(centre[1], 0.5, 1e-6);
    SgTransformTool *tool = ToolUnder(standIn);
    ASSERT_TRUE(tool && tool->IsDerivedFrom(SgMoveTool::ClassID()));
    Handler()->SelectAll(m_h.Document()->GetRoot());
    EXPECT_EQ(Handler()->GetSelCount(), count) << "Select All took the stand-in too";
    std::ostringstream shown;
    m_h.Document()->Files().SaveStream(nullptr, &shown, "kvrx");
    EXPECT_EQ(shown.str(), written.str()) << "the stand-in is in the scene text";

    // A drag on the stand-in's X arrow, 50 pixels to the right.
    m_h.Document()->History().ResetUndo();
    ToldEdits edits(m_h.Document());
    const std::vector<std::string> &told = edits.texts;
    const std::vector<Vec3> before = TranslationsOf(objects);
    const Vec3 g = tool->GizmoScale();
    const Vec2i from = m_h.Project(centre + Vec3(0.55 * g[0], 0, 0));
    m_h.Down(Button::Left, from);
    ASSERT_EQ(tool->GetCurrentHandle(), 0) << "the press missed the stand-in's X arrow";
    for (int step = 1; step <= 5; ++step)
        m_h.Move({from.x + 10 * step, from.y});
    m_h.Up(Button::Left, {from.x + 50, from.y});
    const double expected = UnitsPerPixel() * 50;
    for (size_t i = 0; i < objects.size(); ++i) {
        const Vec3 moved = objects[i]->GetTransform(true)->m_translation.Get(true) - before[i];
        EXPECT_NEAR(moved[0], expected, expected * 0.03) << "object " << i;
        EXPECT_NEAR(moved[1], 0.0, 1e-9) << "object " << i;
    }
    EXPECT_EQ(Handler()->GetSelCount(), count) << "the drag keeps the selection";
    EXPECT_EQ(told, std::vector<std::string>{"Moved " + std::to_string(count) + " objects"});
    EXPECT_NEAR(standIn->GetTransform(true)->m_translation.Get(true)[0], centre[0] + expected, expected * 0.03)
        << "the stand-in stays at the selection's centre";
    m_h.Document()->History().Undo();
    EXPECT_FALSE(m_h.Document()->History().IsUndoStackNonEmpty()) << "the drag took more than one undo step";
    std::ostringstream undone;
    m_h.Document()->Files().SaveStream(nullptr, &undone, "kvrx");
    EXPECT_EQ(undone.str(), written.str()) << "one undo did not give the scene text back";
    EXPECT_TRUE(standIn->GetTransform(true)->m_translation.Get(true) == centre) << "the stand-in stayed behind";

    // Back within the bound, the objects get their own manipulators again.
    for (int i = 0; i < 4; ++i) {
        SgPath path;
        path.Append(m_h.Document()->GetRoot());
        path.Append(objects[i]);
        Handler()->Deselect(path, true);
    }
    EXPECT_EQ(Handler()->GetStandIn(), nullptr);
    EXPECT_EQ(standIn->GetFirstFather(), nullptr) << "the stand-in stayed in the scene";
    for (size_t i = 4; i < objects.size(); ++i)
        EXPECT_TRUE(HasManipulator(objects[i])) << "object " << i << " got no manipulator back";
}


// The stand-in takes the tool the selection uses: a quarter turn of its Z
// ring turns every selected object about the selection's centre; a drag of
// its square across z scales them all from there along x and y, and a drag
// of its X arm by the selection's width doubles them along x; each in one
// undo step.
TEST_F(MoveToolTest, PastTheBoundTheStandInTurnsAndScalesEverySelectedObjectAboutTheSelectionsCentre)
{
    const std::vector<SgObject *> objects = AddRowPastTheBound(m_h, m_object);
    const int count = static_cast<int>(objects.size());
    const Vec3 centre(0.85, 0.5, 0);
    enum Gesture { kQuarterTurnOfTheZRing, kZPlaneSquare160Right, kXArmByTheSelectionsWidth };
    const struct {
        const char *name;
        int toolClass;
        Gesture gesture;
        const char *verb;
        Vec3 scale;
    } cases[] = {
        {"trackball", SgTrackballTool::ClassID(), kQuarterTurnOfTheZRing, "Turned", {1, 1, 1}},
        {"scale square", SgScaleTool::ClassID(), kZPlaneSquare160Right, "Scaled", {2, 2, 1}},
        {"scale arm", SgScaleTool::ClassID(), kXArmByTheSelectionsWidth, "Scaled", {2, 1, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SgObject *standIn = SelectAllWithTool(c.toolClass);
        ASSERT_EQ(Handler()->GetSelCount(), count);
        ASSERT_NE(standIn, nullptr);
        SgTransformTool *tool = ToolUnder(standIn);
        ASSERT_TRUE(tool && tool->IsDerivedFrom(c.toolClass)) << "the stand-in does not use the chosen tool";
        std::ostringstream written;
        m_h.Document()->Files().SaveStream(nullptr, &written, "kvrx");
        m_h.Document()->History().ResetUndo();
        ToldEdits edits(m_h.Document());
        const std::vector<std::string> &told = edits.texts;
        const std::vector<Vec3> before = TranslationsOf(objects);

        if (c.gesture == kQuarterTurnOfTheZRing) {
            // From 45 degrees, where no other ring crosses the Z ring, to 135.
            const double r = SgTrackballTool::kRingRadius * tool->GizmoScale()[0];
            const double q = std::numbers::pi / 4;
            const auto onRing = [&](double a) { return m_h.Project(centre + Vec3(r * std::cos(a), r * std::sin(a), 0)); };
            m_h.Down(Button::Left, onRing(q));
            ASSERT_EQ(tool->GetCurrentHandle(), 2) << "the press missed the stand-in's Z ring";
            for (int step = 1; step <= 6; ++step)
                m_h.Move(onRing(q + std::numbers::pi / 2 * step / 6));
            m_h.Up(Button::Left, onRing(3 * q));
        } else if (c.gesture == kXArmByTheSelectionsWidth) {
            // The selection's box is 2.2 wide: the arm's tip dragged that far doubles it.
            const Vec3 tip = centre + Vec3(tool->GizmoScale()[0], 0, 0);
            const Vec2i from = m_h.Project(tip);
            const Vec2i to = m_h.Project(tip + Vec3(2.2, 0, 0));
            m_h.Down(Button::Left, from);
            ASSERT_EQ(tool->GetCurrentHandle(), 0) << "the press missed the stand-in's X arm";
            for (int step = 1; step <= 4; ++step)
                m_h.Move({from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4});
            m_h.Up(Button::Left, to);
        } else {
            const Vec2i from = m_h.Project(centre);
            m_h.Down(Button::Left, from);
            ASSERT_EQ(tool->GetCurrentHandle(), SgTransformTool::kPlaneX + 2) << "the press missed the square across z";
            for (int step = 1; step <= 4; ++step)
                m_h.Move({from.x + 40 * step, from.y});
            m_h.Up(Button::Left, {from.x + 160, from.y});
        }
        for (size_t i = 0; i < objects.size(); ++i) {
            SgTransform *transform = objects[i]->GetTransform(true);
            const Vec3 offset = before[i] - centre;
            const Vec3 at = transform->m_translation.Get(true);
            if (c.gesture == kQuarterTurnOfTheZRing) {
                // (dx, 0) about the centre goes to (0, dx); the x axis to y.
                const double tolerance = 0.03 * std::max(0.1, std::abs(offset[0]));
                EXPECT_NEAR(at[0], centre[0], tolerance) << "object " << i;
                EXPECT_NEAR(at[1], centre[1] + offset[0], tolerance) << "object " << i;
                const Vec3 x = transform->m_rotation.Get(true).Rotate(Vec3(1, 0, 0));
                EXPECT_NEAR(x[1], 1.0, 0.03) << "object " << i << " was not turned";
            } else {
                // Pixels give the arm's drag: its factor is near, not exact.
                const double tolerance = c.gesture == kXArmByTheSelectionsWidth ? 0.04 : 1e-6;
                EXPECT_NEAR(at[0], centre[0] + c.scale[0] * offset[0], tolerance * 2) << "object " << i;
                EXPECT_NEAR(at[1], centre[1], 1e-6) << "object " << i;
                const Vec3 scale = transform->m_scaleFactor.Get(true);
                for (int axis = 0; axis < 3; ++axis)
                    EXPECT_NEAR(scale[axis], c.scale[axis], tolerance) << "object " << i << " axis " << axis;
            }
        }
        EXPECT_EQ(told, std::vector<std::string>{std::string(c.verb) + " " + std::to_string(count) + " objects"});
        m_h.Document()->History().Undo();
        EXPECT_FALSE(m_h.Document()->History().IsUndoStackNonEmpty()) << "the drag took more than one undo step";
        std::ostringstream undone;
        m_h.Document()->Files().SaveStream(nullptr, &undone, "kvrx");
        EXPECT_EQ(undone.str(), written.str()) << "one undo did not give the scene text back";
    }
}


// Without undo recording, Escape mid-drag puts the press's snapshot back: on
// the stand-in that is every object it carries, whichever tool it shows.
TEST_F(MoveToolTest, PastTheBoundEscapeWithoutUndoRecordingPutsEveryCarriedObjectBack)
{
    const std::vector<SgObject *> objects = AddRowPastTheBound(m_h, m_object);
    const double ring = SgTrackballTool::kRingRadius * std::sqrt(0.5);
    const struct {
        const char *name;
        int toolClass;
        int handle;
        // Where the press lands, in the gizmo's frame about the centre.
        Vec3 press;
    } cases[] = {
        {"move arrow", SgMoveTool::ClassID(), 0, {0.55, 0, 0}},
        {"trackball ring", SgTrackballTool::ClassID(), 2, {ring, ring, 0}},
        {"scale square", SgScaleTool::ClassID(), SgTransformTool::kPlaneX + 2, {0, 0, 0}},
    };
    m_h.Document()->SetUndoRecording(false);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SgObject *standIn = SelectAllWithTool(c.toolClass);
        ASSERT_NE(standIn, nullptr);
        SgTransformTool *tool = ToolUnder(standIn);
        ASSERT_TRUE(tool && tool->IsDerivedFrom(c.toolClass));
        const Vec3 centre = standIn->GetTransform(true)->m_translation.Get(true);
        std::vector<Transform3> before;
        for (SgObject *object : objects)
            before.push_back(object->GetTransform(true)->GetMatrix());
        const Vec3 g = tool->GizmoScale();
        const Vec2i from = m_h.Project(centre + Vec3(c.press[0] * g[0], c.press[1] * g[1], c.press[2] * g[2]));
        m_h.Down(Button::Left, from);
        ASSERT_EQ(tool->GetCurrentHandle(), c.handle) << "the press missed the handle";
        for (int step = 1; step <= 4; ++step)
            m_h.Move({from.x + 10 * step, from.y});
        const auto countMoved = [&] {
            int moved = 0;
            for (size_t i = 0; i < objects.size(); ++i)
                moved += objects[i]->GetTransform(true)->GetMatrix().GetMatrix() == before[i].GetMatrix() ? 0 : 1;
            return moved;
        };
        ASSERT_EQ(countMoved(), static_cast<int>(objects.size())) << "the drag did not take the whole selection";
        EXPECT_NE(m_h.KeyDown(SgTransformTool::kEscapeKey), 0) << "the drag did not take Escape";
        m_h.KeyUp(SgTransformTool::kEscapeKey);
        m_h.Up(Button::Left, {from.x + 40, from.y});
        EXPECT_EQ(countMoved(), 0) << "objects were left where the drag had taken them";
        const Vec3 at = standIn->GetTransform(true)->m_translation.Get(true);
        EXPECT_TRUE(at == centre) << "the stand-in stayed behind";
    }
}

// The stand-in's place follows from the selection: when an undo or a redo
// moves the objects after the selection changed, the stand-in comes to the
// centre of what is selected now, not to where it stood before the step.
TEST_F(MoveToolTest, PastTheBoundUndoAndRedoLeaveTheStandInAtTheCentreOfTheSelectionAsItIsNow)
{
    const std::vector<SgObject *> objects = AddRowPastTheBound(m_h, m_object);
    SgObject *standIn = SelectAllAndDraw();
    ASSERT_NE(standIn, nullptr);
    SgTransformTool *tool = ToolUnder(standIn);
    ASSERT_NE(tool, nullptr);
    const auto standInAt = [&] { return standIn->GetTransform(true)->m_translation.Get(true); };
    const Vec3 centre(0.85, 0.5, 0);
    m_h.Document()->History().ResetUndo();
    const Vec2i from = m_h.Project(centre + Vec3(0.55 * tool->GizmoScale()[0], 0, 0));
    m_h.Down(Button::Left, from);
    ASSERT_EQ(tool->GetCurrentHandle(), 0) << "the press missed the stand-in's X arrow";
    m_h.Move({from.x + 25, from.y});
    m_h.Up(Button::Left, {from.x + 50, from.y});
    const double d = objects[0]->GetTransform(true)->m_translation.Get(true)[0];
    ASSERT_GT(d, 0.1) << "the drag moved nothing";
    m_h.Paint();

    // A Ctrl-click on the last cube (x = 1.9, size 0.1) leaves a box from
    // -0.25 to 1.85: its centre is 0.8.
    CtrlClick(m_h, Vec3(1.9 + d, 0.5, 0.05));
    ASSERT_EQ(Handler()->GetSelCount(), static_cast<int>(objects.size()) - 1) << "the Ctrl-click missed the last cube";
    ASSERT_EQ(Handler()->GetStandIn(), standIn);
    EXPECT_NEAR(standInAt()[0], 0.8 + d, 1e-6);

    const struct {
        const char *step;
        double x;
    } steps[] = {{"undo", 0.8}, {"redo", 0.8 + d}, {"undo again", 0.8}};
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        if (std::string(s.step) == "redo")
            m_h.Document()->History().Redo();
        else
            m_h.Document()->History().Undo();
        EXPECT_NEAR(standInAt()[0], s.x, 1e-6) << "the stand-in is not at the selection's centre";
        EXPECT_NEAR(standInAt()[1], centre[1], 1e-6);
    }
    EXPECT_FALSE(m_h.Document()->History().IsUndoStackNonEmpty()) << "re-centring the stand-in recorded an undo step";
}

// A dialog's Cancel takes back what the dialog moved; the stand-in then
// stands at the centre of what is selected now, as after an undo.
TEST_F(MoveToolTest, PastTheBoundADialogsTakeBackLeavesTheStandInAtTheCentreOfTheSelectionAsItIsNow)
{
    const std::vector<SgObject *> objects = AddRowPastTheBound(m_h, m_object);
    SgObject *standIn = SelectAllAndDraw();
    ASSERT_NE(standIn, nullptr);
    SgDocument *document = m_h.Document();
    const int dialog = document->History().NewUndoOrigin();
    {
        SgUndoOriginScope scope(document, dialog);
        SgKeyPoint step(document);
        for (SgObject *object : objects) {
            SgTransform *transform = object->GetTransform(true);
            transform->m_translation.Set(transform->m_translation.Get(true) + Vec3(1, 0, 0));
        }
    }
    m_h.Paint();
    CtrlClick(m_h, Vec3(2.9, 0.5, 0.05));
    ASSERT_EQ(Handler()->GetSelCount(), static_cast<int>(objects.size()) - 1) << "the Ctrl-click missed the last cube";
    document->History().TakeBackOrigin(dialog);
    EXPECT_DOUBLE_EQ(objects[0]->GetTransform(true)->m_translation.Get(true)[0], 0.0) << "the take-back moved nothing";
    EXPECT_NEAR(standIn->GetTransform(true)->m_translation.Get(true)[0], 0.8, 1e-6)
        << "the stand-in is not at the selection's centre";
}

} // namespace

namespace {

// The trackball chosen as the selection's tool.
class TrackballTest : public MoveToolTest {
protected:
    void SetUp() override
    {
        MoveToolTest::SetUp();
        Handler()->SetSelectionCB(&SgSelectionHandler::TransformTool, SgTrackballTool::ClassID());
        SelectCube();
    }
    Vec3 TurnedX() { return m_object->GetTransform(true)->m_rotation.Get(true).Rotate(Vec3(1, 0, 0)); }
};

TEST_F(TrackballTest, TenPeriodsTurnTheObjectByThreeQuartersOfARadianAboutZAndTenCommasTurnItBack)
{
    ASSERT_NE(Tool(), nullptr);
    EXPECT_TRUE(Tool()->IsDerivedFrom(SgTrackballTool::ClassID()));
    for (int i = 0; i < 10; ++i)
        m_h.KeyDown(SgTrackballTool::kPeriodKey);
    Vec3 x = TurnedX();
    EXPECT_NEAR(x[0], std::cos(0.75), 1e-9);
    EXPECT_NEAR(x[1], std::sin(0.75), 1e-9);
    EXPECT_NEAR(x[2], 0.0, 1e-9);
    for (int i = 0; i < 10; ++i)
        m_h.KeyDown(SgTrackballTool::kCommaKey);
    x = TurnedX();
    EXPECT_NEAR(x[0], 1.0, 1e-9);
    EXPECT_NEAR(x[1], 0.0, 1e-9);
    m_h.KeyDown('A');
    EXPECT_NEAR(TurnedX()[0], 1.0, 1e-9) << "other keys change nothing";
}

TEST_F(TrackballTest, TheBallTurnsFreelyAndTheOuterCircleTurnsAboutTheViewingDirection)
{
    ASSERT_NE(Tool(), nullptr);
    const double g = Tool()->GizmoScale()[0];
    EXPECT_EQ(Tool()->GetHandle(SgTrackballTool::kBall)->GetName(), "TRACK-BALL");

    // The ball, pressed between the rings and dragged right: the front of
    // the object follows the cursor, so its x axis swings away from the viewer.
    m_h.Document()->History().ResetUndo();
    const Vec2i onBall = m_h.Project(Vec3(0.4 * g, 0.4 * g, 0));
    m_h.Down(Button::Left, onBall);
    EXPECT_EQ(Tool()->GetCurrentHandle(), SgTrackballTool::kBall);
    for (int s = 1; s <= 4; ++s)
        m_h.Move({onBall.x + 10 * s, onBall.y});
    m_h.Up(Button::Left, {onBall.x + 40, onBall.y});
    Vec3 x = TurnedX();
    EXPECT_LT(x[2], -0.1) << x;
    EXPECT_GT(x[0], 0.5) << x;
    m_h.Document()->History().Undo();
    EXPECT_NEAR(TurnedX()[0], 1.0, 1e-9) << "one undo";

    // The outer circle, dragged a quarter round counter-clockwise: a
    // quarter turn about the viewing direction.
    const double r = SgTrackballTool::kOuterRadius * g;
    const Vec2i top = m_h.Project(Vec3(0, r, 0));
    m_h.Down(Button::Left, top);
    EXPECT_EQ(Tool()->GetCurrentHandle(), SgTrackballTool::kOuter);
    const int steps = 6;
    for (int s = 1; s <= steps; ++s) {
        const double a = std::numbers::pi / 2 + std::numbers::pi / 2 * s / steps;
        m_h.Move(m_h.Project(Vec3(r * std::cos(a), r * std::sin(a), 0)));
    }
    m_h.Up(Button::Left, m_h.Project(Vec3(-r, 0, 0)));
    x = TurnedX();
    EXPECT_NEAR(x[0], 0.0, 0.15) << x;
    EXPECT_NEAR(x[1], 1.0, 0.15) << x;
}

TEST_F(TrackballTest, DraggingTheZRingAQuarterRoundTurnsTheObjectAQuarterTurnInOneUndoStep)
{
    m_h.Document()->History().ResetUndo();
    const double r = SgTrackballTool::kRingRadius * Tool()->GizmoScale()[0];
    // From 45 degrees, where no other ring crosses the Z ring, to 135.
    const double q = std::numbers::pi / 4;
    const Vec2i from = m_h.Project(Vec3(r * std::cos(q), r * std::sin(q), 0));
    m_h.Down(Button::Left, from);
    ASSERT_EQ(Tool()->GetCurrentHandle(), 2);
    const int steps = 6;
    for (int s = 1; s <= steps; ++s) {
        const double a = q + std::numbers::pi / 2 * s / steps;
        m_h.Move(m_h.Project(Vec3(r * std::cos(a), r * std::sin(a), 0)));
    }
    m_h.Up(Button::Left, m_h.Project(Vec3(r * std::cos(3 * q), r * std::sin(3 * q), 0)));
    const Vec3 x = TurnedX();
    EXPECT_NEAR(x[0], 0.0, 0.03);
    EXPECT_NEAR(x[1], 1.0, 0.03);
    EXPECT_NEAR(x[2], 0.0, 1e-9);
    EXPECT_FALSE(m_h.HasCapture());
    m_h.Document()->History().Undo();
    EXPECT_NEAR(TurnedX()[0], 1.0, 1e-9);
}

} // namespace

namespace {

// The examine handler in front of the scene, as the host puts it, with left
// clicks over the scene left to the scene.
class ExamineAndSelectTest : public MoveToolTest {
protected:
    void SetUp() override
    {
        MoveToolTest::SetUp();
        auto *examine = new SgExamineViewHandler;
        examine->SetLeftClickToScene(true);
        m_h.AddViewHandler(examine);
        m_h.Paint();
    }
    // A fixed point of the scene away from the cube: it moves on the screen
    // only when the view turns.
    Vec2i Landmark() { return m_h.Project(Vec3(1.5, 1.0, 0)); }
};

struct Gesture {
    const char *name;
    bool selectFirst;
    Vec3 from;            // where the press lands, in the scene
    bool fromEmpty;       // or on empty space (a window corner)
    Vec2i move;           // pixels; zero for a click
    int selectedAfter;
    bool viewTurns;
    bool objectMoves;
};

// In this order: the gestures that turn the view come last, each from
// where the one before left it.
const Gesture kGestures[] = {
    // Points in the gizmo's frame (the cube's centre is the same in both).
    {"AClickOnTheCubeSelectsIt", false, {0, 0, 0}, false, {0, 0}, 1, false, false},
    {"AClickOnEmptySpaceDeselects", true, {}, true, {0, 0}, 0, false, false},
    {"ADragOnTheXArrowMovesTheCube", true, {0.55, 0, 0}, false, {50, 0}, 1, false, true},
    {"ADragOnEmptySpaceTurnsTheView", true, {}, true, {60, 10}, 1, true, false},
    {"ADragOnTheCubeTurnsTheViewAndSelectsNothing", false, {0, 0, 0}, false, {60, 10}, 0, true, false},
};

TEST_F(ExamineAndSelectTest, ALeftClickOverTheSceneSelectsAndADragElsewhereTurnsTheView)
{
    for (const Gesture &g : kGestures) {
        SCOPED_TRACE(g.name);
        Handler()->DeselectAll();
        m_object->GetTransform(true)->m_translation.Set(Vec3(0, 0, 0));
        m_h.Paint();
        if (g.selectFirst) {
            SelectCube();
            ASSERT_EQ(Handler()->GetSelCount(), 1);
        }
        const Vec2i landmark = Landmark();
        const Vec2i from = g.fromEmpty ? Vec2i(15, 15) : ProjectGizmo(g.from);
        const Vec2i to(from.x + g.move.x, from.y + g.move.y);
        m_h.Down(Button::Left, from);
        if (g.objectMoves) {
            ASSERT_NE(Tool(), nullptr);
            EXPECT_EQ(Tool()->GetCurrentHandle(), 0);
        }
        for (int s = 1; s <= 4; ++s)
            m_h.Move({from.x + g.move.x * s / 4, from.y + g.move.y * s / 4});
        m_h.Up(Button::Left, to);
        m_h.Paint();
        EXPECT_EQ(Handler()->GetSelCount(), g.selectedAfter);
        const Vec2i now = Landmark();
        EXPECT_EQ(now.x != landmark.x || now.y != landmark.y, g.viewTurns);
        EXPECT_EQ(Translation()[0] > 0.1, g.objectMoves) << Translation()[0];
        EXPECT_FALSE(m_h.HasCapture());
        EXPECT_FALSE(m_h.ToolActive());
    }
}

} // namespace

namespace {

// The move tool in the view frame: whatever the object's turn, its X arrow
// points right on the screen and drags along the view's x.
TEST_F(MoveToolTest, InTheViewFrameTheArrowsAreTheWindowsAxes)
{
    m_object->GetTransform(true)->m_rotation.Set(Rotation(Vec3(0, 0, 1), std::numbers::pi / 4));
    Handler()->SetTransformToolFrame(SgTransformTool::kViewFrame);
    SelectCube();
    ASSERT_NE(Tool(), nullptr);
    EXPECT_EQ(Tool()->GetMode(), SgTransformTool::kViewFrame);
    // The arrow's middle, 0.55 gizmo units right of the object's origin.
    const Vec2i centre = m_h.Project(Vec3(0, 0, 0));
    const int mid = static_cast<int>(std::lround(0.55 * SgTransformTool::kGizmoPixels));
    const Vec2i from(centre.x + mid, centre.y);
    m_h.Document()->History().ResetUndo();
    m_h.Down(Button::Left, from);
    EXPECT_EQ(Tool()->GetCurrentHandle(), 0);
    for (int s = 1; s <= 5; ++s)
        m_h.Move({from.x + 10 * s, from.y});
    m_h.Up(Button::Left, {from.x + 50, from.y});
    const Vec3 t = Translation();
    EXPECT_NEAR(t[0], UnitsPerPixel() * 50, UnitsPerPixel() * 50 * 0.03);
    EXPECT_NEAR(t[1], 0.0, 1e-6) << "along the view's x, not the object's turned x";
    EXPECT_NEAR(t[2], 0.0, 1e-6);
}

// An object whose pivot is not its frame's origin (a boolean's result or a
// curve centred on its points): the arrows meet at the pivot, where the
// pivot's ball is drawn and about which the object turns.
TEST_F(MoveToolTest, TheArrowsMeetAtThePivotNotAtTheFramesOrigin)
{
    const int frames[] = {0, SgTransformTool::kViewFrame};
    for (int frame : frames) {
        SCOPED_TRACE(frame);
        Handler()->DeselectAll();
        Handler()->SetTransformToolFrame(frame);
        // The cube stays at the origin: the translation makes up for the pivot.
        const Vec3 pivot(1.5, 0.5, 0);
        m_object->GetTransform(true)->m_center.Set(pivot);
        m_object->GetTransform(true)->m_translation.Set(pivot);
        m_h.Paint();
        SelectCube();
        ASSERT_NE(Tool(), nullptr);
        const Vec2i at = m_h.Project(pivot);
        const int mid = static_cast<int>(std::lround(0.55 * SgTransformTool::kGizmoPixels));
        for (int axis = 0; axis < 2; ++axis) {
            const Vec2i press = axis == 0 ? Vec2i(at.x + mid, at.y) : Vec2i(at.x, at.y - mid);
            m_h.Down(Button::Left, press);
            EXPECT_EQ(Tool()->GetCurrentHandle(), axis) << "no arrow at the pivot";
            m_h.Up(Button::Left, press);
        }
        EXPECT_NEAR((Translation() - pivot).Length(), 0.0, 1e-12) << "a press without a move moved it";
    }
    Handler()->SetTransformToolFrame(0);
}

} // namespace
