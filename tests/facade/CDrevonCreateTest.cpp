// The facade's creation commands: primitives and curves made with mouse
// messages sent to the viewer's window, undone step by step; the grid, the
// camera object, particles and the generic node calls.
#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "engine/actions/SgBoundingBoxAction.h"
#include "engine/actions/SgFindAction.h"
#include "engine/core/SgKeyPoint.h"
#include "engine/document/SgDocumentFiles.h"
#include "engine/core/SgSeparator.h"
#include "engine/nodes/geometry/SgPolyLine.h"
#include "engine/nodes/geometry/SgSphere.h"
#include "engine/nodes/helpers/SgGrid.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgCamera.h"
#include "engine/nodes/properties/SgMaterial.h"
#include "engine/nodes/properties/SgTransform.h"
#include "engine/render/SgViewport.h"
#include "engine/viewer/SgViewer.h"
#include "engine/tools/SgCreateCylinderTool.h"
#include "engine/tools/SgCreatePolyLineTool.h"
#include "engine/tools/SgEditPolyLineTool.h"
#include "platform/controls/SgVectorFieldModel.h"
#include "platform/window/SgPaintPacer.h"
#include "platform/window/SgWindowMessages.h"
#include "facade/ButtonTable.h"
#include "facade/CommandRecord.h"
#include "facade/FieldEditing.h"
#include "facade/Creation.h"
#include "facade/SceneAccess.h"
#include "facade/SceneFiles.h"
#include "facade/SelectionEditing.h"
#include "facade/Viewing.h"
#include "tests/facade/FacadeTestSupport.h"
#include "engine/document/SgUndoHistory.h"

using namespace facadetest;

namespace {

// Mouse messages as the window system sends them to the viewer's window.
class CreateTest : public FacadeTest {
protected:
    void SetUp() override
    {
        FacadeTest::SetUp();
        AddViewer();
    }
    void Send(unsigned message, unsigned buttons, int x, int y)
    {
        m_window->Send(message, buttons, SgWM::MakePoint(x, y));
    }
    void Click(int x, int y)
    {
        Send(SgWM::kMouseMove, 0, x, y);
        Send(SgWM::kLButtonDown, SgWM::kLeftButtonBit, x, y);
        Send(SgWM::kLButtonUp, 0, x, y);
    }
    // A double click ends a curve.
    void DoubleClick(int x, int y)
    {
        Click(x, y);
        Send(SgWM::kLButtonDblClk, SgWM::kLeftButtonBit, x, y);
        Send(SgWM::kLButtonUp, 0, x, y);
    }
    // Objects directly under the scene root (the tools aside).
    std::vector<SgObject *> RootObjects() const
    {
        std::vector<SgObject *> objects;
        SgSeparator *root = m_facade->GetRoot();
        for (int i = 0; i < root->GetNumChildren(); ++i)
            if (auto *object = dynamic_cast<SgObject *>(root->GetChild(i)))
                objects.push_back(object);
        return objects;
    }
    static SgNode *Find(SgNode *under, int classId)
    {
        FindNodeByClassID find(classId);
        SgFindAction action(&find);
        action.Apply(under);
        return action.m_Found.empty() ? nullptr : action.m_Found.front();
    }
    static int Count(SgNode *under, int classId)
    {
        FindNodeByClassID find(classId);
        SgFindAction action(&find);
        action.m_bFirstOnly = false;
        action.Apply(under);
        return static_cast<int>(action.m_Found.size());
    }
};

struct Primitive {
    int button;
    const char *className;
    int stages;  // clicks after the first
};
void PrintTo(const Primitive &p, std::ostream *out)
{
    *out << p.className;
}

class PrimitiveTest : public CreateTest, public ::testing::WithParamInterface<Primitive> {};

TEST_P(PrimitiveTest, IsMadeWithTheMouseAndUndoneInOneStep)
{
    const Primitive &p = GetParam();
    const size_t before = RootObjects().size();
    const int classId = SgFieldMngr::GetClassIDFromName(p.className);
    ASSERT_GT(classId, 0) << p.className;
    PressButton(*m_facade, p.button);
    ASSERT_NE(dynamic_cast<SgCreateCylinderTool *>(m_facade->GetCreation().GetActiveTool()), nullptr) << p.className;
    EXPECT_EQ(m_facade->GetCreation().GetCreationButton(), p.button);
    EXPECT_EQ(m_states.Last(p.button), 1) << "the button shows the tool running";
    // Off the centre: a first click on the origin counts as no creation.
    Click(70, 50);
    for (int stage = 1; stage <= p.stages; ++stage) {
        // From where the stage starts: a height is measured from there.
        Send(SgWM::kMouseMove, 0, 70 + 12 * (stage - 1), 50 - 9 * (stage - 1));
        Send(SgWM::kMouseMove, 0, 70 + 12 * stage, 50 - 9 * stage);
        Click(70 + 12 * stage, 50 - 9 * stage);
    }
    const std::vector<SgObject *> after = RootObjects();
    ASSERT_EQ(after.size(), before + 1) << p.className;
    EXPECT_EQ(Count(m_facade->GetRoot(), classId), 1) << p.className;
    m_facade->GetSelectionEditing().Undo(false);
    EXPECT_EQ(RootObjects().size(), before) << p.className << " was not undone in one step";
    m_facade->GetSelectionEditing().Undo(true);
    EXPECT_EQ(RootObjects().size(), before + 1) << p.className << " did not come back";
}

INSTANTIATE_TEST_SUITE_P(Buttons, PrimitiveTest,
                         ::testing::Values(Primitive{1, "SgSphere", 1}, Primitive{2, "SgBox", 2},
                                           Primitive{3, "SgCylinder", 2}, Primitive{4, "SgCone", 2},
                                           Primitive{5, "SgNGon", 2}, Primitive{6, "SgNStar", 2},
                                           Primitive{7, "SgCircle", 1}, Primitive{8, "SgArc", 2},
                                           Primitive{9, "SgHelix", 2}, Primitive{10, "SgTorus", 2},
                                           Primitive{11, "SgTorusKnot", 2}, Primitive{15, "SgPlane", 1},
                                           Primitive{20, "SgGeoSphere", 1}),
                         [](const ::testing::TestParamInfo<Primitive> &info) { return std::string(info.param.className); });

// A shape being dragged out lives in the scene only while the view draws. A
// paint the drag did not ask for (the window system's expose, a redraw asked
// by the window's own layout, a size that comes and goes), or the drag's own
// paint put off until the move was handled, showed the scene without it, and
// that bare picture was then told as the last one: a script waiting for the
// drag's picture waited in vain. Every such paint shows the shape as the drag
// left it, and the last picture told is final.
TEST_P(PrimitiveTest, EveryPaintWhileTheShapeIsDraggedShowsIt)
{
    const Primitive &p = GetParam();
    struct Paint {
        const char *what;
        std::function<void()> make;
    };
    const Paint kPaints[] = {
        {"an expose", [this] { m_window->Expose(m_window->GetClientRect()); }},
        {"a redraw the window asks for", [this] { m_facade->GetCurrentViewer()->Redraw(false); }},
        {"a size that comes and goes",
         [this] {
             m_window->Resize(kWidth + 24, kHeight + 16);
             m_window->Resize(kWidth, kHeight);
         }},
        // A toolkit may put off the paint a move asks for until the move
        // has been handled (a window it holds back from drawing).
        {"the drag's own paint, put off",
         [this] {
             m_window->SetPacedPaints(true);
             {
                 const SgPlatformWindow::PaintsDeferred later;
                 Send(SgWM::kMouseMove, 0, 90, 70);
                 Send(SgWM::kMouseMove, 0, 100, 78);
             }
             m_clock.Advance(SgPaintPacer::kMinIntervalMs);
             m_window->RunTimers();
             m_window->SetPacedPaints(false);
         }},
    };
    SgViewer *viewer = m_facade->GetCurrentViewer();
    ASSERT_NE(viewer, nullptr);
    // As the X server of the window tests swaps: the back buffer is not
    // kept, so an expose draws the scene again.
    m_window->SetBackBufferKeptBySwap(false);
    std::vector<std::pair<std::int64_t, bool>> told;
    const SgSubscription pictures =
        viewer->SubscribePictures([&](std::int64_t shown, bool final) { told.emplace_back(shown, final); });
    auto picture = [this] { return m_window->GetOffscreenContext().ReadFrontPixels(); };
    auto differing = [](const std::vector<unsigned char> &a, const std::vector<unsigned char> &b) {
        std::size_t count = 0;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
            count += a[i] != b[i];
        return count;
    };
    // A shape whose mesh follows its size on screen (the torus knot) is not
    // drawn the same twice: the picture kept is the dragged one when it is
    // far nearer to it than to the scene without the shape.
    auto keeps = [&](const std::vector<unsigned char> &dragged, const std::vector<unsigned char> &bare) {
        return 4 * differing(picture(), dragged) < differing(dragged, bare);
    };
    for (const Paint &paint : kPaints) {
        SCOPED_TRACE(std::string(p.className) + ", " + paint.what);
        PressButton(*m_facade, p.button);
        Click(70, 50);
        const std::vector<unsigned char> bare = picture();
        Send(SgWM::kMouseMove, 0, 82, 60);
        Send(SgWM::kMouseMove, 0, 100, 78);
        const std::vector<unsigned char> dragged = picture();
        ASSERT_GT(differing(dragged, bare), 0u) << "the drag shows no shape to keep";
        const std::int64_t shown = viewer->GetPictureCount();
        paint.make();
        ASSERT_GT(viewer->GetPictureCount(), shown) << "the paint drew nothing";
        EXPECT_TRUE(keeps(dragged, bare)) << "the picture lost the shape being dragged";
        m_clock.Advance(1000);
        m_window->RunTimers();
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(told.back(), std::make_pair(viewer->GetPictureCount(), true))
            << "the picture shown was not told as the last one";
        EXPECT_TRUE(keeps(dragged, bare)) << "the picture told final lost the shape being dragged";
        m_window->Send(SgWM::kKeyDown, SgVK::kEscape, 0);
        m_window->Send(SgWM::kKeyUp, SgVK::kEscape, 0);
        m_facade->GetCreation().DeleteActiveTool();
    }
}

struct Curve {
    int button;
    const char *className;
};
void PrintTo(const Curve &c, std::ostream *out)
{
    *out << c.button << " " << c.className;
}

class CurveTest : public CreateTest, public ::testing::WithParamInterface<Curve> {};

TEST_P(CurveTest, IsDrawnWithTheMouseAndUndone)
{
    const Curve &c = GetParam();
    const size_t before = RootObjects().size();
    PressButton(*m_facade, c.button);
    ASSERT_NE(m_facade->GetCreation().GetActiveTool(), nullptr) << c.className;
    EXPECT_EQ(m_states.Last(c.button), 1);
    Click(60, 60);
    Send(SgWM::kMouseMove, 0, 100, 60);
    Click(100, 60);
    Send(SgWM::kMouseMove, 0, 100, 30);
    DoubleClick(100, 30);
    const std::vector<SgObject *> after = RootObjects();
    ASSERT_EQ(after.size(), before + 1) << c.className;
    EXPECT_EQ(m_facade->GetCreation().GetCreationButton(), c.button) << "the tool stays for the next curve";
    // Clicks beside every object put the points on the ground plane, apart.
    SgNode *made = FindNodeByClassID::Lookup(SgFieldMngr::GetClassIDFromName(c.className), after.back());
    if (auto *curve = dynamic_cast<SgPolyLine *>(made)) {
        ASSERT_GE(curve->m_coordinates.GetCount(), 3) << c.className;
        const Vec3 a = curve->m_coordinates.GetValue(0);
        const Vec3 b = curve->m_coordinates.GetValue(1);
        EXPECT_GT((b - a).Length(), 0.1) << c.className << ": the clicks gave one point";
        EXPECT_NEAR(a.z, b.z, 1e-9) << c.className;
    }
    // The pivot is where the points are: on the ground plane, not above it
    // by the padding a box of one point gets.
    const SgTransform *transform = after.back()->GetTransform(false);
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform->m_translation.Get(true).z, 0.0) << c.className;
    EXPECT_EQ(transform->m_center.Get(true).z, 0.0) << c.className;
    EXPECT_EQ(Count(m_facade->GetRoot(), SgFieldMngr::GetClassIDFromName(c.className)), 1) << c.className;
    m_facade->GetSelectionEditing().Undo(false);
    EXPECT_EQ(RootObjects().size(), before) << c.className;
}

INSTANTIATE_TEST_SUITE_P(Buttons, CurveTest,
                         ::testing::Values(Curve{12, "SgPolyLine"}, Curve{13, "SgPolygon"}, Curve{14, "SgBezierSpline"},
                                           Curve{17, "SgBSpline"}, Curve{18, "SgBSpline"}, Curve{19, "SgBezierSpline"}),
                         [](const ::testing::TestParamInfo<Curve> &info) {
                             return std::to_string(info.param.button);
                         });

// A new object's number follows the objects of its kind the scene holds:
// a creation dropped half way or undone leaves no gap, and a name the scene
// already holds (read from a file) is never given twice.
TEST_F(CreateTest, NewObjectsAreNumberedAfterWhatTheSceneHolds)
{
    const struct {
        int button;
        const char *prefix;
        int stages;  // clicks after the first; a curve ends with a double click
        bool curve;
    } kinds[] = {{7, "SgCircle", 1, false}, {2, "SgBox", 2, false}, {12, "SgPolyLine", 1, true},
                 {13, "SgPolygon", 1, true}};
    const auto names = [this]() {
        std::set<std::string> out;
        for (SgObject *object : RootObjects())
            out.insert(object->GetName());
        return out;
    };
    for (const auto &k : kinds) {
        m_facade->GetCreation().ClearScene();
        const auto draw = [&](int x) {
            Click(x, 50);
            for (int stage = 1; stage <= k.stages; ++stage) {
                // The first move of a stage is where it starts from.
                Send(SgWM::kMouseMove, 0, x + 12 * (stage - 1), 50 - 9 * (stage - 1));
                Send(SgWM::kMouseMove, 0, x + 12 * stage, 50 - 9 * stage);
                Click(x + 12 * stage, 50 - 9 * stage);
            }
            if (k.curve) {
                Send(SgWM::kMouseMove, 0, x + 30, 20);
                DoubleClick(x + 30, 20);
            }
        };
        const std::string first = std::string(k.prefix) + "1";
        const std::string second = std::string(k.prefix) + "2";
        PressButton(*m_facade, k.button);
        Click(70, 50);
        ASSERT_TRUE(m_facade->GetCreation().DropCreationUnderWay()) << k.prefix << ": no creation was under way";
        draw(70);
        EXPECT_EQ(names(), std::set<std::string>{first}) << k.prefix << " after a dropped creation";
        draw(40);
        m_facade->GetSelectionEditing().Undo(false);
        PressButton(*m_facade, k.button);
        draw(40);
        EXPECT_EQ(names(), (std::set<std::string>{first, second})) << k.prefix << " after an undone creation";
        // A name the scene holds already, as a file read in would bring it.
        Document()->FindNode(first.c_str())->SetName((std::string(k.prefix) + "7").c_str());
        draw(100);
        EXPECT_EQ(names(), (std::set<std::string>{second, std::string(k.prefix) + "7", std::string(k.prefix) + "8"}))
            << k.prefix << " after a name the scene holds";
        m_facade->GetCreation().DeleteActiveTool();
    }
}

// Objects made by several tools, with tools changed and stray creations
// dropped between them, come back where each was made: after undoing every
// step and redoing every step the scene text is the one before the undos.
TEST_F(CreateTest, UndoAllThenRedoAllGivesTheSameSceneText)
{
    enum class Step { Circle, Box, Polyline, StrayThenEscape, StrayThenOtherTool, PolylineTool, CircleTool, BoxTool };
    const auto circle = [this](int x) {
        Click(x, 50);
        Send(SgWM::kMouseMove, 0, x + 12, 41);
        Click(x + 12, 41);
    };
    const auto run = [&](Step step, int x) {
        switch (step) {
        case Step::CircleTool: PressButton(*m_facade, 7); break;
        case Step::BoxTool: PressButton(*m_facade, 2); break;
        case Step::PolylineTool: PressButton(*m_facade, 12); break;
        case Step::Circle: circle(x); break;
        case Step::Box:
            circle(x);
            // The height is measured from the first move of its stage.
            Send(SgWM::kMouseMove, 0, x + 12, 41);
            Send(SgWM::kMouseMove, 0, x + 24, 32);
            Click(x + 24, 32);
            break;
        case Step::Polyline:
            Click(x, 60);
            Send(SgWM::kMouseMove, 0, x + 20, 60);
            Click(x + 20, 60);
            Send(SgWM::kMouseMove, 0, x + 20, 30);
            DoubleClick(x + 20, 30);
            break;
        case Step::StrayThenEscape:
            Click(x, 100);
            m_window->Send(SgWM::kKeyDown, SgVK::kEscape, 0);
            m_window->Send(SgWM::kKeyUp, SgVK::kEscape, 0);
            break;
        case Step::StrayThenOtherTool:
            Click(x, 100);
            PressButton(*m_facade, 7);
            break;
        }
    };
    const struct {
        Step step;
        int x;
    } session[] = {
        {Step::CircleTool, 0},   {Step::Circle, 20},          {Step::StrayThenEscape, 90}, {Step::Circle, 40},
        {Step::PolylineTool, 0}, {Step::Polyline, 30},        {Step::BoxTool, 0},          {Step::Box, 60},
        {Step::Box, 100},        {Step::StrayThenOtherTool, 120}, {Step::Circle, 80},      {Step::PolylineTool, 0},
        {Step::Polyline, 90},    {Step::CircleTool, 0},       {Step::Circle, 110},
    };
    for (const auto &s : session)
        run(s.step, s.x);
    m_facade->GetCreation().DeleteActiveTool();
    const std::string made = m_facade->GetFiles().SaveToStringFix();
    ASSERT_EQ(RootObjects().size(), 8u) << made;
    int steps = 0;
    for (; Document()->History().IsUndoStackNonEmpty() && steps < 100; ++steps)
        m_facade->GetSelectionEditing().Undo(false);
    ASSERT_EQ(RootObjects().size(), 0u);
    while (Document()->History().IsRedoStackNonEmpty())
        m_facade->GetSelectionEditing().Undo(true);
    EXPECT_EQ(m_facade->GetFiles().SaveToStringFix(), made) << "after " << steps << " undos and as many redos";
}

// The strip names a field's row in words, spelt as the menus spell them:
// the N-gon's "filetRadius" is its "Fillet radius" (Create > Fillet Polyline).
TEST_F(CreateTest, TheStripNamesFieldsInTheMenusWords)
{
    const struct {
        const char *className;
        const char *field;
        const char *label;
    } cases[] = {
        {"SgNGon", "filetRadius", "Fillet radius"},
        {"SgNGon", "completeFiletSides", "Complete fillet sides"},
        {"SgCone", "bottomRadius", "Bottom radius"},
        {"SgNGon", "radius", "Radius"},
    };
    const char *const names[] = {"X", "Y", "Z", "Angle"};
    drevon::FieldEditing &editing = m_facade->GetFieldEditing();
    SgVectorFieldModel *editor = editing.CreateEditor(4, names);
    ASSERT_NE(editor, nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        SgRef<SgFieldMngr> node(SgFieldMngr::Create(SgFieldMngr::GetClassIDFromName(c.className)));
        ASSERT_TRUE(node);
        SgField *fields[] = {node->GetFieldAddressByName(c.field)};
        ASSERT_NE(fields[0], nullptr);
        editing.ShowFields(nullptr, 0, 0, 1, fields, 0);
        EXPECT_EQ(editor->GetRow(0)->name, c.label);
    }
}

// Seen at a slant, as a window shows a new scene: a sphere or a circle made
// anywhere on the ground stands exactly on it (z = 0, not a rounding's
// -8.9e-16 that a strip shows as "-0.000").
TEST_F(CreateTest, ShapesMadeOnTheGroundStandExactlyOnIt)
{
    // The view a window opening a scene shows, turned a little about the
    // vertical as a drag turns it.
    ASSERT_EQ(m_facade->GetFiles().OpenFile(FENNIX_TEST_DATA "/three_yellow_boxes_in_a_row.kvrx", true),
              SgDocumentFiles::kReadDone);
    SgViewport *viewport = m_facade->GetCurrentViewer()->GetViewport(0);
    viewport->RotateScene(0.0, -65.0 * M_PI / 180.0, false);
    viewport->Focus(nullptr, 1.1);
    viewport->RotateScene(0.3, 0.0, false);
    const struct {
        int button;
        const char *className;
    } shapes[] = {{1, "SgSphere"}, {7, "SgCircle"}};
    int made = 0;
    for (const auto &shape : shapes) {
        for (int x = 3; x < kWidth - 10; x += 13) {
            for (int y = 3; y < kHeight - 7; y += 11) {
                SCOPED_TRACE(std::string(shape.className) + " from " + std::to_string(x) + "," + std::to_string(y));
                const size_t before = RootObjects().size();
                PressButton(*m_facade, shape.button);
                Click(x, y);
                Send(SgWM::kMouseMove, 0, x + 5, y + 3);
                Click(x + 9, y + 6);
                const std::vector<SgObject *> after = RootObjects();
                if (after.size() != before + 1)
                    continue;
                ++made;
                const Vec3 place = after.back()->GetTransform()->m_translation.Get(true);
                EXPECT_EQ(place.z, 0.0) << "the new object stands at z = " << place.z;
                EXPECT_FALSE(std::signbit(place.z)) << "the new object stands at z = -0";
                m_facade->GetSelectionEditing().Undo(false);
            }
        }
    }
    EXPECT_GT(made, 100) << "too few clicks met the ground";
}

// A creation's numbers name the strip's rows after its fields ("Radius");
// once its tool is let go of, or what it made is no longer selected, a
// strip with nothing to edit has its own names back, not a finished tool's.
TEST_F(CreateTest, AStripWithNothingToEditKeepsNoFinishedToolsNames)
{
    const char *const names[] = {"X", "Y", "Z", "Angle"};
    SgVectorFieldModel *editor = m_facade->GetFieldEditing().CreateEditor(4, names);
    ASSERT_NE(editor, nullptr);
    const struct {
        const char *what;
        int button;
        std::function<void(drevon::CDrevon &)> end;
    } cases[] = {
        {"an N-gon made, then nothing selected", 5,
         [this](drevon::CDrevon &f) {
             Click(94, 32);
             Send(SgWM::kMouseMove, 0, 100, 28);
             Click(100, 28);
             f.GetDocument()->GetSelectionHandler()->DeselectAll();
         }},
        {"a sphere's tool let go of", 1, [](drevon::CDrevon &f) { f.GetCreation().DeleteActiveTool(); }},
        {"a cone's tool let go of", 4, [](drevon::CDrevon &f) { f.GetCreation().DeleteActiveTool(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PressButton(*m_facade, c.button);
        Click(70, 50);
        Send(SgWM::kMouseMove, 0, 82, 41);
        Send(SgWM::kMouseMove, 0, 94, 32);
        ASSERT_NE(editor->GetRow(0)->name, "X") << "the creation named no row";
        c.end(*m_facade);
        EXPECT_FALSE(editor->IsEnabled());
        for (int row = 0; row < 4; ++row)
            EXPECT_EQ(editor->GetRow(row)->name, names[row]) << "row " << row;
    }
}

// A creation command is its record, its descriptor and the node: each shape
// record's tool makes its own descriptor's class through its stages, and the
// button the record names shows it running, so no second table may disagree.
TEST_F(CreateTest, EveryCreationRecordStartsTheToolItsDescriptorNames)
{
    int count = 0;
    const drevon::CommandRecord *records = drevon::GetCommands(count);
    int shapes = 0;
    for (const drevon::CommandRecord &record : std::span(records, static_cast<std::size_t>(count))) {
        if (!record.creates || record.creates->tool != drevon::CreationDescriptor::Tool::Shape)
            continue;
        SCOPED_TRACE(record.label ? record.label : "a record without a label");
        ASSERT_NE(record.creates->classId, nullptr);
        const int classId = record.creates->classId();
        ASSERT_GT(classId, 0) << "the class is not registered";
        ASSERT_NE(record.button, drevon::kNoButton);
        EXPECT_EQ(drevon::FindCreationButton(record.button), &record) << "two creation records share a button";
        drevon::RunFacadeRecord(record, *m_facade);
        auto *tool = dynamic_cast<SgCreateCylinderTool *>(m_facade->GetCreation().GetActiveTool());
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->GetKind(), classId);
        const int *codes = tool->GetStageCodes();
        for (int stage = 0; stage < 3; ++stage) {
            EXPECT_EQ(codes[stage], record.creates->stages[stage]) << "stage " << stage;
            if (codes[stage] == SgCreateCylinderTool::kEnd)
                break;
        }
        EXPECT_EQ(m_facade->GetCreation().GetCreationButton(), record.button);
        EXPECT_EQ(m_states.Last(record.button), 1) << "the record's button shows the tool running";
        ++shapes;
    }
    EXPECT_GE(shapes, 14) << "the primitives and the prism";
    EXPECT_FALSE(PressButton(*m_facade, -3));
    EXPECT_EQ(drevon::FindButtonCommand(drevon::button::kFilletPolyline, "OnCreateTool"), nullptr)
        << "a script's creation tool reaches the fillet polyline";
    EXPECT_EQ(m_facade->GetCreation().GetCreationButton(), drevon::button::kPrism)
        << "a number of no creation a host reaches changed the running tool";
}

// The workspace's active tool is heard by any number of listeners, each
// until its token goes: a creation tool going in, and its ending with the
// button that showed it running. Viewing and modelling follow it the same
// way, so neither needs the creation family.
TEST_F(CreateTest, TheActiveToolIsHeardByEachListenerUntilItsTokenGoes)
{
    using Change = drevon::ActiveTool::Change;
    AddViewer();
    drevon::ActiveTool &tool = m_facade->GetWorkspace().Tool();
    std::vector<std::pair<Change, int>> first, second;
    SgSubscription firstToken = tool.Subscribe([&](Change change, int button) { first.emplace_back(change, button); });
    SgSubscription secondToken = tool.Subscribe([&](Change change, int button) { second.emplace_back(change, button); });

    ASSERT_TRUE(PressButton(*m_facade, drevon::button::kBox));
    ASSERT_NE(tool.Get(), nullptr);
    EXPECT_EQ(tool.Get(), m_facade->GetCreation().GetActiveTool());
    EXPECT_EQ(tool.GetCreationButton(), drevon::button::kBox);
    m_facade->GetCreation().DeleteActiveTool();
    // Starting a tool ends the one before (here none) first.
    const std::vector<std::pair<Change, int>> heard = {{Change::Ending, 0},
                                                       {Change::Ended, 0},
                                                       {Change::Installed, drevon::button::kBox},
                                                       {Change::Ending, drevon::button::kBox},
                                                       {Change::Ended, drevon::button::kBox}};
    EXPECT_EQ(first, heard);
    EXPECT_EQ(second, heard);
    EXPECT_EQ(m_states.Last(drevon::button::kBox), 0) << "the creation button went off with its tool";
    EXPECT_EQ(m_facade->GetViewing().GetNavigationMode(), 1) << "the mouse turns the scene again";

    firstToken.Reset();
    first.clear();
    second.clear();
    ASSERT_TRUE(PressButton(*m_facade, drevon::button::kSelectByFence));
    m_facade->GetCreation().DeleteActiveTool();
    EXPECT_TRUE(first.empty()) << "a listener whose token went still heard the tool";
    EXPECT_EQ(second, (std::vector<std::pair<Change, int>>{
                          {Change::Ending, 0}, {Change::Ended, 0}, {Change::Installed, 0}, {Change::Ending, 0}, {Change::Ended, 0}}))
        << "the fence shows on no creation button";
}

TEST_F(CreateTest, FilletPolylineStartsOnlyFromThePolylineCommand)
{
    EXPECT_EQ(drevon::FindButtonCommand(16, "OnCreateTool"), nullptr) << "16 is no button of the primitive tools";
    EXPECT_EQ(m_facade->GetCreation().GetActiveTool(), nullptr);
    EXPECT_EQ(m_states.Last(16), -100) << "nothing was checked";

    m_facade->GetCreation().ToggleSnapAngle();
    PressButton(*m_facade, 16);
    auto *tool = dynamic_cast<SgCreatePolyLineTool *>(m_facade->GetCreation().GetActiveTool());
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(tool->m_bSnapAngle) << "the facade's snap option reaches the tool";
    EXPECT_EQ(m_states.Last(16), 1);
    EXPECT_EQ(m_states.Last(121), 1);
    Click(60, 60);
    Send(SgWM::kMouseMove, 0, 100, 60);
    Click(100, 60);
    Send(SgWM::kMouseMove, 0, 100, 30);
    DoubleClick(100, 30);
    EXPECT_NE(Find(m_facade->GetRoot(), SgFieldMngr::GetClassIDFromName("SgFiletPolyLine")), nullptr);
}

// Every curve command makes its tool armed for clicks on the ground plane,
// with the facade's snap options, and puts it into the scene.
TEST_F(CreateTest, TheCurveCommandsArmTheirToolsOnTheGroundPlane)
{
    struct Case {
        int button;
        const char *toolClass;
        const char *curveClass;
        bool secondOption;
    };
    const Case cases[] = {
        {12, "SgCreatePolyLineTool", "SgPolyLine", false},   {13, "SgCreatePolygonTool", "SgPolyLine", false},
        {14, "SgCreateBezierTool", "SgBezierSpline", false}, {16, "SgCreatePolyLineTool", "SgFiletPolyLine", false},
        {17, "SgCreatePolyLineTool", "SgBSpline", false},    {18, "SgCreatePolyLineTool", "SgBSpline", true},
        {19, "SgCreateBezierTool", "SgBezierSpline", false},
    };
    const Plane ground(Vec3(0, 0, 1), 0.0);
    // The two options differ, so that a swap shows.
    m_facade->GetCreation().ToggleSnapAngle();
    ASSERT_TRUE(m_facade->GetCreation().GetSnapAngle());
    ASSERT_FALSE(m_facade->GetCreation().GetSnapSurface());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        PressButton(*m_facade, c.button);
        auto *tool = dynamic_cast<SgCreatePolyLineTool *>(m_facade->GetCreation().GetActiveTool());
        ASSERT_NE(tool, nullptr);
        EXPECT_STREQ(tool->GetClassName(), c.toolClass);
        EXPECT_EQ(tool->GetNodeClass(), SgFieldMngr::GetClassIDFromName(c.curveClass));
        EXPECT_EQ(tool->GetCubicSpline(), c.secondOption);
        EXPECT_TRUE(tool->GetStartFlag());
        EXPECT_EQ(tool->GetPlane(), ground);
        EXPECT_EQ(tool->GetWorkingPlane(), ground);
        EXPECT_TRUE(tool->m_bSnapAngle);
        EXPECT_FALSE(tool->m_bSnapToObjects);
        EXPECT_EQ(m_states.Last(c.button), 1);
        EXPECT_EQ(m_states.Last(121), 1);
        // Snapping to surfaces is a command of the window's menu: its check
        // mark reads the option, and no button of the table shows it.
        EXPECT_FALSE(m_facade->GetCreation().GetSnapSurface());
        EXPECT_GE(m_facade->GetRoot()->IndexOf(tool), 0) << "the tool is not in the scene";
    }
}

// A working plane the tool marks as chosen is kept; any other becomes the
// ground plane. The plane points go on now is the ground plane either way.
TEST_F(CreateTest, ArmingACurveToolKeepsAChosenWorkingPlane)
{
    const Plane ground(Vec3(0, 0, 1), 0.0);
    const Plane wall(Vec3(0, 1, 0), 2.0);
    struct Case {
        bool chosen;
        Plane expected;
    };
    const Case cases[] = {{true, wall}, {false, ground}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chosen);
        SgRef<SgCreatePolyLineTool> tool(new SgCreatePolyLineTool);
        tool->SetWorkingPlane(wall, c.chosen);
        tool->SetPlane(wall);
        m_facade->GetCreation().ArmCurveTool(*tool);
        EXPECT_EQ(tool->GetWorkingPlane(), c.expected);
        EXPECT_EQ(tool->IsWorkingPlaneChosen(), c.chosen);
        EXPECT_EQ(tool->GetPlane(), ground);
        EXPECT_TRUE(tool->GetStartFlag());
    }
}

TEST_F(CreateTest, APrismStandsOnTheCurveItIsStartedOn)
{
    auto *curveObject = new SgObject(true, true);
    auto *curve = new SgPolyLine;
    const Vec3 points[] = {Vec3(-1, -1, 0), Vec3(1, -1, 0), Vec3(1, 1, 0), Vec3(-1, 1, 0)};
    curve->m_coordinates.SetVals(4, points);
    curve->m_closed = 1;
    curveObject->AddChild(curve);
    m_facade->GetRoot()->AddChild(curveObject);
    m_facade->GetViewing().Focus(false);
    PressButton(*m_facade, 21);
    ASSERT_NE(m_facade->GetCreation().GetActiveTool(), nullptr);
    // Somewhere on the curve's edge: the first picking click that hits it starts the prism.
    const int prismClass = SgFieldMngr::GetClassIDFromName("SgPrizm");
    for (int x = 0; x < kWidth && !Find(m_facade->GetRoot(), prismClass); x += 2)
        Click(x, kHeight / 2);
    ASSERT_NE(Find(m_facade->GetRoot(), prismClass), nullptr) << "no click found the curve";
}

// New Scene is not undone (it asks before unsaved changes go): Undo after it
// brings no node of the cleared scene back, one by one or otherwise.
TEST_F(CreateTest, UndoAfterANewSceneBringsNothingBack)
{
    {
        SgKeyPoint step(Document());
        auto *ball = new SgObject(true, true);
        ball->SetName("Ball");
        ball->AddChild(new SgSphere);
        m_facade->GetRoot()->AddChild(ball);
    }
    m_facade->GetCreation().ClearScene();
    const int cleared = m_facade->GetRoot()->GetNumChildren();
    for (int i = 0; i < 4; ++i)
        Document()->History().Undo();
    EXPECT_EQ(m_facade->GetRoot()->GetNumChildren(), cleared) << "Undo brought part of the cleared scene back";
    EXPECT_EQ(FindNodeByName::Lookup("Ball", m_facade->GetRoot()), nullptr);
}

TEST_F(CreateTest, TheGridIsMadeOnceAndToggled)
{
    m_facade->GetCreation().OnCreateGrid(74);
    SgSeparator *root = m_facade->GetRoot();
    auto *grid = dynamic_cast<SgObject *>(FindNodeByName::Lookup("Grid", root));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->m_hide.Get(), 0) << "the first press shows it";
    EXPECT_EQ(grid->m_selectMode.Get(), 0);
    EXPECT_EQ(m_states.Last(74), 1);
    m_facade->GetCreation().OnCreateGrid(74);
    EXPECT_EQ(grid->m_hide.Get(), 1);
    EXPECT_EQ(m_states.Last(74), 0);
    EXPECT_EQ(Count(root, SgGrid::ClassID()), 1) << "a second press made a second grid";
}

TEST_F(CreateTest, AGridTheSceneAlreadyHoldsIsTheOneToggled)
{
    auto *own = new SgGrid;
    own->SetName("Grid");
    own->m_hide = 1;
    m_facade->GetRoot()->AddChild(own);
    m_facade->GetCreation().OnCreateGrid(74);
    EXPECT_EQ(Count(m_facade->GetRoot(), SgGrid::ClassID()), 1);
    EXPECT_EQ(own->m_hide.Get(), 0);
}

TEST_F(CreateTest, CreateNodeNamesTheClassWithoutItsPrefix)
{
    SgRef<SgNode> sphere = drevon::SceneAccess::CreateNode("Sphere");
    ASSERT_TRUE(sphere);
    EXPECT_EQ(sphere->GetClassID(), SgSphere::ClassID());
    EXPECT_EQ(sphere->GetRefCount(), 1) << "the node is inserted nowhere: only this test holds it";
    EXPECT_EQ(drevon::SceneAccess::CreateNode("SgSphere"), nullptr) << "the prefix twice names no class";
    EXPECT_EQ(drevon::SceneAccess::CreateNode("NoSuchThing"), nullptr);
    EXPECT_EQ(drevon::SceneAccess::CreateNode(nullptr), nullptr);
    SgDiagCapture capture;
    EXPECT_EQ(drevon::SceneAccess::CreateNode(std::string(300, 'x').c_str()), nullptr);
    EXPECT_EQ(capture.Count(), 1) << "a name too long is refused with a message";
}

TEST_F(CreateTest, InsertNodeRefusesCyclesAndLeafParents)
{
    SgSeparator *root = m_facade->GetRoot();
    auto *outer = new SgObject(true, true);
    auto *inner = new SgObject(true, true);
    outer->AddChild(inner);
    root->AddChild(outer);
    SgDiagCapture capture;
    EXPECT_EQ(m_facade->GetSceneAccess().InsertNode(inner, outer, 0, nullptr), 0) << "outer would hold itself";
    EXPECT_EQ(m_facade->GetSceneAccess().InsertNode(outer, outer, 0, nullptr), 0);
    SgRef<SgSphere> leaf = new SgSphere;
    SgRef<SgSphere> child = new SgSphere;
    EXPECT_EQ(m_facade->GetSceneAccess().InsertNode(leaf.get(), child.get(), 0, nullptr), 0) << "a sphere holds no children";
    EXPECT_EQ(m_facade->GetSceneAccess().InsertNode(nullptr, nullptr, 0, nullptr), 0);
    EXPECT_GE(capture.Count(), 3);

    // Property nodes go into objects as such; others before or after the reference.
    auto *material = new SgMaterial;
    EXPECT_EQ(m_facade->GetSceneAccess().InsertNode(inner, material, 0, nullptr), 1);
    EXPECT_EQ(inner->FindFirstNode(SgMaterial::ClassID(), {}, nullptr, false), material);
    auto *first = new SgObject(true, true);
    auto *after = new SgObject(true, true);
    EXPECT_EQ(m_facade->GetSceneAccess().InsertNode(nullptr, first, 0, nullptr), 1);
    EXPECT_EQ(root->GetChild(0), first) << "before no reference: in front";
    EXPECT_EQ(m_facade->GetSceneAccess().InsertNode(nullptr, after, 1, first), 1);
    EXPECT_EQ(root->GetChild(1), after);
    EXPECT_EQ(m_facade->GetSceneAccess().RemoveChild(root, after), 1);
    EXPECT_NE(root->GetChild(1), after);
}

TEST_F(CreateTest, ParticlesMakeOneEffectorEachAndRotationTwice)
{
    const char *expected[] = {"SgEmitter",  "SgAttractor", "SgDeflector", "SgPointAttractor", "SgWind",
                              "SgFriction", "SgRotation",  "SgRotation",  "SgDestructor"};
    for (int kind = 1; kind <= 9; ++kind) {
        const size_t before = RootObjects().size();
        m_facade->GetCreation().Particles(kind);
        const std::vector<SgObject *> after = RootObjects();
        ASSERT_EQ(after.size(), before + 1) << kind;
        EXPECT_NE(Find(after.back(), SgFieldMngr::GetClassIDFromName(expected[kind - 1])), nullptr) << kind;
    }
    const size_t count = RootObjects().size();
    m_facade->GetCreation().Particles(0);
    m_facade->GetCreation().Particles(10);
    m_facade->GetCreation().Particles(-7);
    EXPECT_EQ(RootObjects().size(), count);
    m_facade->GetSelectionEditing().Undo(false);
    EXPECT_EQ(RootObjects().size(), count - 1) << "each effector is one step";
}

TEST_F(CreateTest, TheCameraObjectLooksAtATargetItIsJoinedTo)
{
    const size_t before = RootObjects().size();
    m_facade->GetCreation().OnCreateObject(1);
    const std::vector<SgObject *> after = RootObjects();
    ASSERT_EQ(after.size(), before + 3) << "target, line and body";
    SgObject *body = after.back();
    EXPECT_NE(body->FindFirstNode(SgCamera::ClassID(), {}, nullptr, true), nullptr);
    EXPECT_EQ(Count(m_facade->GetRoot(), SgFieldMngr::GetClassIDFromName("SgTransformSensor")), 2);
    m_facade->GetSelectionEditing().Undo(false);
    EXPECT_EQ(RootObjects().size(), before) << "the camera object is one step";
}

TEST_F(CreateTest, AnObjectKindWithoutAClassDoesNothingAndSaysSo)
{
    const int children = m_facade->GetRoot()->GetNumChildren();
    for (int kind : {0, 2, 9, -1}) {
        SgDiagCapture capture;
        m_facade->GetCreation().OnCreateObject(kind);
        EXPECT_EQ(m_facade->GetRoot()->GetNumChildren(), children) << kind;
        EXPECT_TRUE(capture.Contains("can be created")) << kind << ": " << capture.GetText();
    }
}

TEST_F(CreateTest, TheCurveEditorBecomesTheActiveTool)
{
    m_facade->GetCreation().ToggleSnapSurface();
    m_facade->GetCreation().OnEditPolyline(119);
    auto *tool = dynamic_cast<SgEditPolyLineTool *>(m_facade->GetCreation().GetActiveTool());
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(tool->m_bSnapToObjects);
    m_facade->GetCreation().DeleteActiveTool();
    EXPECT_EQ(Count(m_facade->GetRoot(), SgEditPolyLineTool::ClassID()), 0);
}

// Every shape a creation command makes, dragged along one axis of the
// ground plane only (the view looks straight down on it): a base without an
// area (a plane or a box of no depth) makes nothing, as clicks without a
// drag between them make nothing; what is made has an extent across the
// ground both ways, so that it can be seen and picked.
TEST_F(CreateTest, DragsAlongOneAxisMakeNothingThatHasNoArea)
{
    struct Axis {
        const char *name;
        int dx;
        int dy;
    };
    static constexpr Axis kAxes[] = {{"sideways", 12, 0}, {"up the view", 0, -9}};
    // The shapes whose base is a rectangle the drag spans: one axis gives it
    // no area. The others are sized by a radius, which one axis gives.
    const std::set<std::string> kRectangles = {"SgBox", "SgPlane"};
    int count = 0;
    const drevon::CommandRecord *records = drevon::GetCommands(count);
    int tried = 0;
    for (const drevon::CommandRecord &record : std::span(records, static_cast<std::size_t>(count))) {
        if (!record.creates || record.creates->tool != drevon::CreationDescriptor::Tool::Shape)
            continue;
        const auto &stages = record.creates->stages;
        if (std::find(stages.begin(), stages.end(), SgCreateCylinderTool::kExtent) == stages.end())
            continue;
        const std::string className = SgFieldMngr::ClassName(record.creates->classId() - SgFieldMngr::GetBase());
        int clicks = 0;
        while (clicks < static_cast<int>(stages.size()) && stages[clicks] != SgCreateCylinderTool::kEnd)
            ++clicks;
        for (const Axis &axis : kAxes) {
            SCOPED_TRACE(className + " dragged " + axis.name);
            const size_t before = RootObjects().size();
            drevon::RunFacadeRecord(record, *m_facade);
            ASSERT_NE(dynamic_cast<SgCreateCylinderTool *>(m_facade->GetCreation().GetActiveTool()), nullptr);
            Click(70, 50);
            int x = 70;
            int y = 50;
            for (int stage = 1; stage <= clicks; ++stage) {
                // A height is dragged up the view whatever the base's axis:
                // a solid of no height is never made.
                const bool height = stages[stage - 1] == SgCreateCylinderTool::kHeight;
                const int dx = height ? 0 : axis.dx;
                const int dy = height ? -9 : axis.dy;
                Send(SgWM::kMouseMove, 0, x, y);
                Send(SgWM::kMouseMove, 0, x + dx / 2, y + dy / 2);
                x += dx;
                y += dy;
                Send(SgWM::kMouseMove, 0, x, y);
                Click(x, y);
            }
            const std::vector<SgObject *> after = RootObjects();
            if (kRectangles.count(className)) {
                EXPECT_EQ(after.size(), before) << "a base without an area made an object";
            } else {
                ASSERT_EQ(after.size(), before + 1) << "a drag along one axis made nothing";
            }
            if (after.size() == before + 1) {
                SgBoundingBoxAction measure;
                measure.m_bTrueExtent = true;
                measure.Apply(after.back());
                ASSERT_TRUE(measure.HasBox()) << "the made object has no box";
                const Vec3f size = measure.m_Box.GetMax() - measure.m_Box.GetMin();
                EXPECT_GT(size[0], 1e-6) << "the made object has no width";
                EXPECT_GT(size[1], 1e-6) << "the made object has no depth";
                m_facade->GetSelectionEditing().Undo(false);
            }
            EXPECT_EQ(RootObjects().size(), before);
            ++tried;
        }
    }
    EXPECT_GE(tried, 2 * 12) << "every primitive both ways";
}

TEST_F(CreateTest, EveryCreationEntryOfTheTableRuns)
{
    // Through the command ids, as the window's menus choose them.
    m_facade->GetButtons().RegisterControlButtons(nullptr, nullptr, nullptr, nullptr);
    for (int id : {32980, 32981, 32982, 32983, 32984, 32985, 32778, 32986, 32987, 32995}) {
        EXPECT_TRUE(m_facade->GetButtons().ApplyUpdate(id)) << id;
        EXPECT_TRUE(m_facade->GetButtons().ApplyButton(id)) << id;
    }
    EXPECT_FALSE(m_facade->GetButtons().ApplyUpdate(32996)) << "an annotation needs one selected object";
    EXPECT_FALSE(m_facade->GetButtons().ApplyUpdate(32997)) << "a rubber line needs two";
}

} // namespace

namespace {

// Seen from the front, a scene standing on the ground puts the eye on the
// ground, where a base is dragged out: every point the pointer gives is the
// eye's own, and a drag gives a box, a sphere or a cylinder no size. The
// status line says why nothing grows, once per creation, and the clicks
// make nothing.
TEST_F(CreateTest, ADragThatGivesNoSizeSaysWhyOnTheStatusLine)
{
    auto *ball = new SgObject(true, true);
    ball->AddChild(new SgSphere);
    m_facade->GetRoot()->AddChild(ball);
    std::vector<std::string> told;
    const drevon::HostSubscription token =
        m_facade->GetHostEvents().SubscribeEditDone([&told](const std::string &text) { told.push_back(text); });
    const struct {
        const char *name;
        int button;
    } kTools[] = {{"box", drevon::button::kBox}, {"sphere", drevon::button::kSphere}, {"cylinder", drevon::button::kCylinder}};
    m_facade->GetViewing().Look(drevon::Viewing::kFront);
    for (const auto &tool : kTools) {
        SCOPED_TRACE(tool.name);
        told.clear();
        const size_t before = RootObjects().size();
        PressButton(*m_facade, tool.button);
        Click(70, 50);
        for (int step = 1; step <= 4; ++step)
            Send(SgWM::kMouseMove, 0, 70 + 10 * step, 50 - 5 * step);
        Click(110, 30);
        m_window->Send(SgWM::kKeyDown, SgVK::kEscape, 0);
        m_window->Send(SgWM::kKeyUp, SgVK::kEscape, 0);
        EXPECT_EQ(RootObjects().size(), before) << "an object of no size was made";
        ASSERT_EQ(told.size(), 1u) << "nothing said why the drag gave the shape no size (or it was said at every move)";
        EXPECT_NE(told.front().find("edge on"), std::string::npos) << told.front();
        m_facade->GetCreation().DeleteActiveTool();
    }
}

} // namespace
