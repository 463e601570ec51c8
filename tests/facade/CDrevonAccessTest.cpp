// Fields, nodes and layers as a host reaches them: by name and in text.
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "engine/core/SgPath.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentEvents.h"
#include "engine/document/SgDocumentLayers.h"
#include "engine/document/SgUndoHistory.h"
#include "engine/handlers/SgSelectionHandler.h"
#include "engine/nodes/geometry/SgSphere.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgMaterial.h"
#include "engine/nodes/properties/SgTransform.h"
#include "platform/controls/SgVectorFieldModel.h"
#include "facade/FieldEditing.h"
#include "facade/SceneAccess.h"
#include "tests/facade/FacadeTestSupport.h"

using namespace facadetest;
using drevon::CDrevon;

namespace {

// Builds named balls under the facade's root and selects them the way a host would, through a path
// from the root.
class AccessTest : public FacadeTest {
protected:
    // The sphere is named after the object with "Shape" added, so "Ball" gives "BallShape", the
    // name the lookups by name use. The tests reach the sphere through the object's inner group.
    SgObject *AddBall(const char *name, double radius = 1.0)
    {
        auto *object = new SgObject(true, true);
        object->SetName(name);
        auto *sphere = new SgSphere;
        sphere->SetName((std::string(name) + "Shape").c_str());
        sphere->m_radius.Set(radius);
        object->AddChild(sphere);
        m_facade->GetRoot()->AddChild(object);
        return object;
    }
    void Select(SgObject *object)
    {
        // The path runs from the root to the object. Two calls add to the selection rather than
        // replace it: FindNode with Selection later still returns the first ball.
        SgPath path;
        path.Append(m_facade->GetRoot());
        path.Append(object);
        Selection()->Select(path, 0);
    }
};

// "Sphere" yields the sphere class, while a name that already has the prefix yields null. Null,
// unknown and 300-character names also give null. The new node has no parent, and the SgRef frees
// it when the test ends.
TEST_F(AccessTest, CreateNodePutsTheClassPrefixInFrontOnce)
{
    SgRef<SgNode> sphere(drevon::SceneAccess::CreateNode("Sphere"));
    ASSERT_NE(sphere.get(), nullptr);
    EXPECT_EQ(sphere->GetClassID(), SgSphere::ClassID());
    EXPECT_EQ(sphere->GetFatherList().size(), 0u) << "not put anywhere";
    EXPECT_EQ(drevon::SceneAccess::CreateNode("SgSphere"), nullptr);
    EXPECT_EQ(drevon::SceneAccess::CreateNode("NoSuchClass"), nullptr);
    EXPECT_EQ(drevon::SceneAccess::CreateNode(nullptr), nullptr);
    EXPECT_EQ(drevon::SceneAccess::CreateNode(std::string(300, 'A').c_str()), nullptr);
}

// InsertNode(parent, child, mode, reference) answers 1 when the child is placed and 0 when it is
// refused. It refuses a node inserted into itself, a node inserted into its own child, a parent
// that cannot hold children such as a sphere, and a null child. Refused calls leave the child
// counts unchanged.
TEST_F(AccessTest, InsertNodeRefusesCyclesAndParentsWithoutChildren)
{
    SgObject *ball = AddBall("Ball");
    SgRef<SgSeparator> outer(new SgSeparator);
    SgRef<SgSeparator> inner(new SgSeparator);
    ASSERT_EQ(m_facade->GetSceneAccess().InsertNode(outer.get(), inner.get(), 0, nullptr), 1);
    EXPECT_EQ(m_facade->GetSceneAccess().InsertNode(inner.get(), outer.get(), 0, nullptr), 0) << "outer would hold itself";
    EXPECT_EQ(m_facade->GetSceneAccess().InsertNode(outer.get(), outer.get(), 0, nullptr), 0);
    EXPECT_EQ(outer->GetNumChildren(), 1);
    EXPECT_EQ(inner->GetNumChildren(), 0);
    SgRef<SgNode> leaf(new SgSphere);
    SgRef<SgNode> other(new SgSphere);
    EXPECT_EQ(m_facade->GetSceneAccess().InsertNode(leaf.get(), other.get(), 0, nullptr), 0) << "a sphere holds no children";
    EXPECT_EQ(m_facade->GetSceneAccess().InsertNode(outer.get(), nullptr, 0, nullptr), 0);

    // Modes: 1 after the reference, others before it; null parent: the root.
    SgRef<SgNode> a(new SgSphere), b(new SgSphere);
    // Trace: outer holds [inner]; a with mode 1 goes after inner, giving [inner, a]; b with mode 0
    // goes before inner, giving [b, inner, a].
    ASSERT_EQ(m_facade->GetSceneAccess().InsertNode(outer.get(), a.get(), 1, inner.get()), 1);
    ASSERT_EQ(m_facade->GetSceneAccess().InsertNode(outer.get(), b.get(), 0, inner.get()), 1);
    EXPECT_EQ(outer->GetChild(0), b.get());
    EXPECT_EQ(outer->GetChild(1), inner.get());
    EXPECT_EQ(outer->GetChild(2), a.get());
    // A null parent means the document's root, which becomes outer's first parent.
    ASSERT_EQ(m_facade->GetSceneAccess().InsertNode(nullptr, outer.get(), 1, nullptr), 1);
    EXPECT_EQ(outer->GetFatherList().front(), m_facade->GetRoot());
    // A property node given to an object joins its properties.
    auto *material = new SgMaterial;
    // The material lands among the ball's property nodes, where FindPropertyNode finds it.
    ASSERT_EQ(m_facade->GetSceneAccess().InsertNode(ball, material, 1, nullptr), 1);
    EXPECT_EQ(ball->FindPropertyNode(SgMaterial::ClassID()), material);
}

// A node as the root limits the search to that node's subtree. Document searches the whole
// document. Selection returns the first selected object whatever the name. SelectionWalk returns
// the following selected objects one per call, then null once they are used up. Reserved values 3
// to 9, -1 and a pointer cast to the enum all give null.
TEST_F(AccessTest, FindNodeRootsAreValuesOfTheirOwn)
{
    SgObject *first = AddBall("First");
    SgObject *second = AddBall("Second");
    EXPECT_EQ(m_facade->GetSceneAccess().FindNode("Second", static_cast<SgNode *>(nullptr)), second);
    EXPECT_EQ(m_facade->GetSceneAccess().FindNode("SecondShape", second), second->GetInnerGroup()->GetChild(0));
    EXPECT_EQ(m_facade->GetSceneAccess().FindNode("First", second), nullptr) << "only below the root given";
    EXPECT_EQ(m_facade->GetSceneAccess().FindNode("Second", drevon::SceneAccess::NodeRoot::Document), second);

    EXPECT_EQ(m_facade->GetSceneAccess().FindNode("x", drevon::SceneAccess::NodeRoot::Selection), nullptr) << "nothing selected";
    Select(first);
    Select(second);
    // The name is not used here: the first selected object comes back. The walk on the next line
    // goes on from it to the second object.
    EXPECT_EQ(m_facade->GetSceneAccess().FindNode("anything", drevon::SceneAccess::NodeRoot::Selection), first);
    EXPECT_EQ(m_facade->GetSceneAccess().FindNode(nullptr, drevon::SceneAccess::NodeRoot::SelectionWalk), second);
    EXPECT_EQ(m_facade->GetSceneAccess().FindNode(nullptr, drevon::SceneAccess::NodeRoot::SelectionWalk), nullptr) << "the walk ended";
    EXPECT_EQ(m_facade->GetSceneAccess().FindNode(nullptr, drevon::SceneAccess::NodeRoot::SelectionWalk), nullptr);
    for (int reserved = 3; reserved <= 9; ++reserved)
        EXPECT_EQ(m_facade->GetSceneAccess().FindNode("First", static_cast<drevon::SceneAccess::NodeRoot>(reserved)), nullptr) << reserved;
    // A value that is no root is refused, never read as an address.
    EXPECT_EQ(m_facade->GetSceneAccess().FindNode("First", static_cast<drevon::SceneAccess::NodeRoot>(reinterpret_cast<intptr_t>(first))),
              nullptr);
    EXPECT_EQ(m_facade->GetSceneAccess().FindNode("First", static_cast<drevon::SceneAccess::NodeRoot>(-1)), nullptr);
}

TEST_F(AccessTest, FieldsAreReadAndWrittenAsTextAndBadTextChangesNothing)
{
    SgObject *ball = AddBall("Ball", 1.5);
    SgNode *sphere = ball->GetInnerGroup()->GetChild(0);
    // An empty string stands for both a null node and an unknown field, so emptiness alone does
    // not say which failed.
    EXPECT_EQ(drevon::SceneAccess::GetFieldStr(nullptr, "x"), "");
    EXPECT_EQ(drevon::SceneAccess::GetFieldStr(sphere, "nothing"), "");
    EXPECT_EQ(drevon::SceneAccess::GetFieldStr(sphere, "radius"), "1.5");
    // The lookup by node name matches field names in any case, so "RADIUS" finds radius.
    EXPECT_EQ(m_facade->GetSceneAccess().GetFieldValue("BallShape", "RADIUS"), "1.5") << "field names in any case";
    EXPECT_EQ(m_facade->GetSceneAccess().GetFieldDouble("BallShape", "radius"), 1.5);
    EXPECT_EQ(m_facade->GetSceneAccess().GetFieldValue("Nobody", "radius"), "");

    // The rows run in order, and radius is the value expected after each call, so a refused call
    // must leave the previous value. "2.25" is taken. "wide", an empty string, "3.5 and more" with
    // trailing words, an unknown field, a null node and null text are all refused, so radius stays
    // 2.25. Surrounding spaces are accepted. "Radius" is taken and sets 0.5.
    struct Case {
        SgNode *node;
        const char *field;
        const char *text;
        int result;
        double radius;  // afterwards
    } cases[] = {
        {sphere, "radius", "2.25", 1, 2.25},
        {sphere, "radius", "wide", 0, 2.25},
        {sphere, "radius", "", 0, 2.25},
        {sphere, "radius", "3.5 and more", 0, 2.25},
        {sphere, "radius", " 2.25 ", 1, 2.25},
        {sphere, "nothing", "3", 0, 2.25},
        {nullptr, "radius", "3", 0, 2.25},
        {sphere, "radius", nullptr, 0, 2.25},
        {sphere, "Radius", "0.5", 1, 0.5},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(m_facade->GetSceneAccess().SetFieldValue(c.node, c.field, c.text), c.result) << (c.text ? c.text : "(null)");
        EXPECT_EQ(static_cast<SgSphere *>(sphere)->m_radius.Get(), c.radius) << (c.text ? c.text : "(null)");
    }
    // The overload that finds the node by name follows the same rules: an unclosed vector and an
    // unknown node are refused, so radius stays 0.75.
    EXPECT_EQ(m_facade->GetSceneAccess().SetFieldValue("BallShape", "radius", "0.75"), 1);
    EXPECT_EQ(m_facade->GetSceneAccess().SetFieldValue("BallShape", "radius", "(1,2"), 0);
    EXPECT_EQ(m_facade->GetSceneAccess().SetFieldValue("Nobody", "radius", "1"), 0);
    EXPECT_EQ(static_cast<SgSphere *>(sphere)->m_radius.Get(), 0.75);
    // A vector field takes its parenthesised text.
    EXPECT_EQ(m_facade->GetSceneAccess().SetFieldValue(ball->GetTransform(), "translation", "(1,2,3)"), 1);
    EXPECT_EQ(ball->GetMove(), Vec3(1, 2, 3));
    // "name" renames, "Name" is a field name like any other.
    EXPECT_EQ(m_facade->GetSceneAccess().SetFieldValue(sphere, "name", "Renamed"), 1);
    EXPECT_EQ(sphere->GetName(), "Renamed");
    m_facade->GetSceneAccess().SetFieldValue(sphere, "Name", "Other");
    EXPECT_EQ(sphere->GetName(), "Renamed");
}

TEST_F(AccessTest, LayerRequestsCheckTheLayerIndex)
{
    // EnsureLayersNode plus two added layers makes a count of 3, so one layer already stands at
    // index 0.
    Document()->Layers().EnsureLayersNode();
    Document()->Layers().AddLayer(CLayer{0, "Walls"});
    Document()->Layers().AddLayer(CLayer{0, "Roof"});
    ASSERT_EQ(Document()->Layers().GetLayerCount(), 3);
    const int one = 1;
    // Index 5 is past the end and -1 is below 0; both are refused for flags and for names, and
    // every layer's flags stay 0.
    EXPECT_EQ(m_facade->GetSceneAccess().SetLayerValue(5, drevon::SceneAccess::kLayerFlags, &one), 0);
    EXPECT_EQ(m_facade->GetSceneAccess().SetLayerValue(-1, drevon::SceneAccess::kLayerFlags, &one), 0);
    EXPECT_EQ(m_facade->GetSceneAccess().SetLayerValue(5, drevon::SceneAccess::kLayerName, "X"), 0);
    for (int layer = 0; layer < 3; ++layer)
        EXPECT_EQ(Document()->Layers().GetLayerFlags(layer), 0);
    EXPECT_EQ(m_facade->GetSceneAccess().SetLayerValue(1, drevon::SceneAccess::kLayerFlags, &one), 1);
    EXPECT_EQ(m_facade->GetSceneAccess().GetLayerValue(1, drevon::SceneAccess::kLayerFlags, nullptr) & 1, 1);

    char name[32];
    // The buffer is filled with 'x' first, so EXPECT_STREQ passes only if the copy wrote its own
    // terminator.
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(m_facade->GetSceneAccess().GetLayerValue(0, drevon::SceneAccess::kLayerName, name), 1);
    EXPECT_STREQ(name, Document()->Layers().GetLayerName(0).c_str());
    char small[4];
    // Room for 4 characters holds three letters plus the terminator: "Walls" becomes "Wal".
    EXPECT_EQ(m_facade->GetSceneAccess().GetLayerValue(1, drevon::SceneAccess::kLayerName, small, sizeof small), 1);
    EXPECT_STREQ(small, "Wal") << "cut to the room given";
    EXPECT_EQ(m_facade->GetSceneAccess().GetLayerValue(7, drevon::SceneAccess::kLayerName, name), 0);

    // Adding answers the new layer's index, 3, the fourth layer. Reading the current layer returns
    // its index, 2, whatever index is passed. Setting index 9 is refused and leaves the current
    // layer at 2.
    EXPECT_EQ(m_facade->GetSceneAccess().SetLayerValue(0, drevon::SceneAccess::kLayerAdd, "Floor"), 3);
    EXPECT_EQ(m_facade->GetSceneAccess().SetLayerValue(2, drevon::SceneAccess::kLayerCurrent, nullptr), 1);
    EXPECT_EQ(m_facade->GetSceneAccess().GetLayerValue(0, drevon::SceneAccess::kLayerCurrent, nullptr), 2);
    EXPECT_EQ(m_facade->GetSceneAccess().SetLayerValue(9, drevon::SceneAccess::kLayerCurrent, nullptr), 0);
    EXPECT_EQ(Document()->Layers().GetCurrentLayer(), 2);
    EXPECT_EQ(m_facade->GetSceneAccess().SetLayerValue(0, 77, nullptr), 1) << "other requests answer 1";
}

TEST_F(AccessTest, PlugToMakesTheInputFollowAndBoundingBoxesComeAsSixFloats)
{
    SgObject *a = AddBall("A", 1.0);
    SgObject *b = AddBall("B", 1.0);
    // After plugging, a value set on a's translation shows up in b's translation when read with
    // Get(true).
    ASSERT_TRUE(drevon::SceneAccess::PlugTo(a->GetTransform(), "translation", b->GetTransform(), "translation"));
    a->GetTransform()->m_translation.Set(Vec3(4, 0, 0));
    EXPECT_EQ(b->GetTransform()->m_translation.Get(true), Vec3(4, 0, 0));
    EXPECT_FALSE(drevon::SceneAccess::PlugTo(a->GetTransform(), "nothing", b->GetTransform(), "translation"));

    // The box is read as minimum x, y, z then maximum x, y, z. Ball a is centred at x = 4 with
    // radius 1, so x runs from 3 to 5 and the maximum y is 1.
    float box[6] = {};
    EXPECT_EQ(m_facade->GetSceneAccess().GetBoundingBox(a, box), 1);
    EXPECT_NEAR(box[0], 3.0f, 1e-4);
    EXPECT_NEAR(box[3], 5.0f, 1e-4);
    EXPECT_NEAR(box[4], 1.0f, 1e-4);
    EXPECT_EQ(m_facade->GetSceneAccess().GetBoundingBox(nullptr, box), 0);
}

} // namespace

// ---- The vector editor ------------------------------------------------------------------------------

namespace {

// row must be 0 to 7, the length of the buffer GetVector fills.
double Row(SgVectorFieldModel *editor, int row)
{
    double values[8] = {};
    editor->GetVector(values);
    return values[row];
}

// Without an editor, a reported edit leaves GetEditor null. Once an editor exists, the same report
// shows the values in its rows. Undo brings the translation back to (0,0,0), so the report only
// displays values and never writes the field; only TakeNumbers writes them.
TEST_F(AccessTest, ATranslationEditShowsInTheEditorAndTheEditorWritesItBack)
{
    SgObject *ball = AddBall("Ball");
    SgTransform *transform = ball->GetTransform();
    SgField *translation = transform->GetFieldAddressByName("translation");
    // Without an editor a reported edit changes nothing and costs nothing.
    const double moved[3] = {1, 2, 3};
    Document()->GetEvents().ReportFieldEdit(moved, 3, SgDocument::kEditFieldValue, 1, &translation, 0, 200);
    EXPECT_EQ(m_facade->GetFieldEditing().GetEditor(), nullptr);

    const char *names[] = {"X", "Y", "Z", "Angle", "P4", "P5"};
    SgVectorFieldModel *editor = m_facade->GetFieldEditing().CreateEditor(6, names);
    ASSERT_NE(editor, nullptr);
    // A tool in the world frame reports the new value: the editor shows it.
    Document()->GetEvents().ReportFieldEdit(moved, 3, SgDocument::kEditFieldValue, 1, &translation, 0, 200);
    EXPECT_EQ(Row(editor, 0), 1.0);
    EXPECT_EQ(Row(editor, 2), 3.0);
    // The user types new numbers: they become the translation, one undo step.
    const double typed[3] = {5, 6, 7};
    m_facade->GetFieldEditing().SetVector(typed, 3, 0);
    // The history is cleared between SetVector and TakeNumbers, so the single Undo below steps
    // back exactly what TakeNumbers wrote.
    Document()->History().ResetUndo();
    m_facade->GetFieldEditing().TakeNumbers();
    EXPECT_EQ(transform->m_translation.Get(true), Vec3(5, 6, 7));
    Document()->History().Undo();
    EXPECT_EQ(transform->m_translation.Get(true), Vec3(0, 0, 0));

    // A turned object in its own frame: the numbers shown are the field's
    // and the numbers typed become it, never an offset along the turned axes.
    transform->m_rotation.Set(Rotation(Vec3(0, 0, 1), 3.14159265358979323846 / 2));
    // The report passes no values and only names the field. After the quarter turn, typing (1.5,
    // 0, 0) sets the translation to that exact vector, and row 0 then reads 1.5.
    Document()->GetEvents().ReportFieldEdit(nullptr, 3, SgDocument::kEditFieldValue, 1, &translation, 0, 0);
    const double placed[3] = {1.5, 0, 0};
    m_facade->GetFieldEditing().SetVector(placed, 3, 0);
    m_facade->GetFieldEditing().TakeNumbers();
    EXPECT_EQ(transform->m_translation.Get(true), Vec3(1.5, 0, 0));
    EXPECT_EQ(Row(editor, 0), 1.5);
}

TEST_F(AccessTest, TheStripInTheObjectsFrameMovesItsPivotToTheTypedPoint)
{
    // A move tool in the object's own frame shows where the pivot stands
    // in the world; X = 1.5 puts it at x = 1.5, whatever the object's turn.
    SgObject *ball = AddBall("Ball");
    // With the object at (2, 3, 0) and turned 0.7 about z, typing X = 1.5 while keeping Y = 3 must
    // give a translation of (1.5, 3, 0) to within 1e-9.
    SgTransform *transform = ball->GetTransform();
    transform->m_translation.Set(Vec3(2, 3, 0));
    transform->m_rotation.Set(Rotation(Vec3(0, 0, 1), 0.7));
    Select(ball);
    SgField *translation = transform->GetFieldAddressByName("translation");
    const char *names[] = {"X", "Y", "Z", "Angle"};
    m_facade->GetFieldEditing().CreateEditor(4, names);
    const double shown[3] = {2, 3, 0};
    Document()->GetEvents().ReportFieldEdit(shown, 3, SgDocument::kEditFieldValue, 1, &translation, 0, 0);
    const double typed[3] = {1.5, 3, 0};
    m_facade->GetFieldEditing().SetVector(typed, 3, 0);
    m_facade->GetFieldEditing().TakeNumbers();
    const Vec3 now = transform->m_translation.Get(true);
    EXPECT_NEAR(now.x, 1.5, 1e-9);
    EXPECT_NEAR(now.y, 3.0, 1e-9);
    EXPECT_NEAR(now.z, 0.0, 1e-9);
}

TEST_F(AccessTest, TheStripMovesTheWholeSelectionThroughItsStandIn)
{
    // More objects selected than get manipulators of their own: the strip
    // shows the stand-in's place, and a typed X moves every selected object
    // by the same distance, in one undo step.
    std::vector<SgObject *> balls;
    // Ball i starts at (i, 1, 0). Typing the centre's x plus 1.5 moves ball i to x = i + 1.5 with
    // y still 1. A single Undo must empty the stack and put every ball back.
    for (int i = 0; i < SgSelectionHandler::kMaxSelectionTools + 4; ++i) {
        balls.push_back(AddBall("Ball"));
        balls.back()->GetTransform()->m_translation.Set(Vec3(i, 1, 0));
    }
    SgSelectionHandler *selection = Document()->GetSelectionHandler();
    selection->SelectAll(m_facade->GetRoot());
    SgObject *standIn = selection->GetStandIn();
    ASSERT_NE(standIn, nullptr);
    SgField *translation = standIn->GetTransform(true)->GetFieldAddressByName("translation");
    const char *names[] = {"X", "Y", "Z", "Angle"};
    m_facade->GetFieldEditing().CreateEditor(4, names);
    const Vec3 centre = standIn->GetTransform(true)->m_translation.Get(true);
    const double shown[3] = {centre.x, centre.y, centre.z};
    Document()->GetEvents().ReportFieldEdit(shown, 3, SgDocument::kEditFieldValue, 1, &translation, 0, 0);
    const double typed[3] = {centre.x + 1.5, centre.y, centre.z};
    m_facade->GetFieldEditing().SetVector(typed, 3, 0);
    Document()->History().ResetUndo();
    m_facade->GetFieldEditing().TakeNumbers();
    for (size_t i = 0; i < balls.size(); ++i) {
        const Vec3 now = balls[i]->GetTransform()->m_translation.Get(true);
        EXPECT_NEAR(now.x, i + 1.5, 1e-9) << "ball " << i;
        EXPECT_NEAR(now.y, 1.0, 1e-9) << "ball " << i;
    }
    Document()->History().Undo();
    EXPECT_FALSE(Document()->History().IsUndoStackNonEmpty()) << "more than one undo step";
    for (size_t i = 0; i < balls.size(); ++i)
        EXPECT_EQ(balls[i]->GetTransform()->m_translation.Get(true), Vec3(i, 1, 0)) << "ball " << i;
}

// For the quarter turn, ball 0 (offset -9.5) ends at (9.5, -8.5), and each ball's x axis ends up
// pointing along y. For the scale of 2, ball 0 ends at x = -9.5 and ball 19 at x = 28.5. Each case
// is undone before the next one, so the scale case starts from the original row.
TEST_F(AccessTest, TheStripTurnsAndScalesTheWholeSelectionThroughItsStandIn)
{
    // Balls at x = 0 .. 19, y = 1: their centre is (9.5, 1, 0). A quarter
    // turn about z typed for the stand-in turns the row upright about it; a
    // scale of 2 along x doubles the row's length and each ball's width.
    const struct {
        const char *name;
        const char *field;
        double typed[4];
    } cases[] = {
        {"rotation", "rotation", {0, 0, 1, std::numbers::pi / 2}},
        {"scaleFactor", "scaleFactor", {2, 1, 1, 0}},
    };
    std::vector<SgObject *> balls;
    for (int i = 0; i < SgSelectionHandler::kMaxSelectionTools + 4; ++i) {
        balls.push_back(AddBall("Ball"));
        balls.back()->GetTransform()->m_translation.Set(Vec3(i, 1, 0));
    }
    const Vec3 centre(9.5, 1, 0);
    SgSelectionHandler *selection = Document()->GetSelectionHandler();
    selection->SelectAll(m_facade->GetRoot());
    SgObject *standIn = selection->GetStandIn();
    ASSERT_NE(standIn, nullptr);
    const char *names[] = {"X", "Y", "Z", "Angle"};
    m_facade->GetFieldEditing().CreateEditor(4, names);
    for (const auto &c : cases) {
        SgField *field = standIn->GetTransform(true)->GetFieldAddressByName(c.field);
        const double shown[4] = {0, 0, 1, 0};
        // The same shown numbers are reported for both fields, with a count of 3; only the typed
        // numbers, all four of them, decide the result.
        Document()->GetEvents().ReportFieldEdit(shown, 3, SgDocument::kEditFieldValue, 1, &field, 0, 0);
        m_facade->GetFieldEditing().SetVector(c.typed, 4, 0);
        Document()->History().ResetUndo();
        m_facade->GetFieldEditing().TakeNumbers();
        for (size_t i = 0; i < balls.size(); ++i) {
            SgTransform *transform = balls[i]->GetTransform();
            const Vec3 now = transform->m_translation.Get(true);
            const double offset = i - centre.x;
            if (std::string(c.field) == "rotation") {
                EXPECT_NEAR(now.x, centre.x, 1e-9) << c.name << " ball " << i;
                EXPECT_NEAR(now.y, centre.y + offset, 1e-9) << c.name << " ball " << i;
                EXPECT_NEAR(transform->m_rotation.Get(true).Rotate(Vec3(1, 0, 0)).y, 1.0, 1e-9) << c.name;
            } else {
                EXPECT_NEAR(now.x, centre.x + 2 * offset, 1e-9) << c.name << " ball " << i;
                EXPECT_NEAR(now.y, centre.y, 1e-9) << c.name << " ball " << i;
                EXPECT_NEAR(transform->m_scaleFactor.Get(true).x, 2.0, 1e-9) << c.name;
            }
        }
        Document()->History().Undo();
        EXPECT_FALSE(Document()->History().IsUndoStackNonEmpty()) << c.name << ": more than one undo step";
        for (size_t i = 0; i < balls.size(); ++i) {
            EXPECT_EQ(balls[i]->GetTransform()->m_translation.Get(true), Vec3(i, 1, 0)) << c.name << " ball " << i;
            EXPECT_EQ(balls[i]->GetTransform()->m_scaleFactor.Get(true), Vec3(1, 1, 1)) << c.name << " ball " << i;
        }
    }
}

TEST_F(AccessTest, AViewOfTheEditorHearsOfEachChangeTheFacadeMakes)
{
    SgObject *ball = AddBall("Ball");
    SgField *translation = ball->GetTransform()->GetFieldAddressByName("translation");
    const char *names[] = {"X", "Y", "Z", "Angle"};
    m_facade->GetFieldEditing().CreateEditor(4, names);
    int heard = 0;
    // Each change the facade makes calls the subscriber once: a reported edit, SetVector and
    // TakeNumbers bring the count to 1, 2 and 3. After token.Reset a further report leaves it at
    // 3.
    drevon::HostSubscription token = m_facade->GetFieldEditing().SubscribeChanged([&heard] { ++heard; });
    const double moved[3] = {1, 2, 3};
    // A tool's step, the host's numbers, the user's numbers taken: each is heard once.
    Document()->GetEvents().ReportFieldEdit(moved, 3, SgDocument::kEditFieldValue, 1, &translation, 0, 200);
    EXPECT_EQ(heard, 1);
    m_facade->GetFieldEditing().SetVector(moved, 3, 0);
    EXPECT_EQ(heard, 2);
    m_facade->GetFieldEditing().TakeNumbers();
    EXPECT_EQ(heard, 3);
    // Once the view is gone nothing is called.
    token.Reset();
    Document()->GetEvents().ReportFieldEdit(moved, 3, SgDocument::kEditFieldValue, 1, &translation, 0, 200);
    EXPECT_EQ(heard, 3);
}

// The strip names each number by what it is: a shape's own fields by their
// names while a tool sizes them ("Height", not "X"), a vector's parts by
// axis again once a vector is edited.
TEST_F(AccessTest, TheEditorNamesARowByTheFieldItShows)
{
    SgObject *ball = AddBall("Ball", 1.0);
    auto *sphere = static_cast<SgSphere *>(ball->GetInnerGroup()->GetChild(0));
    SgField *translation = ball->GetTransform()->GetFieldAddressByName("translation");
    const char *names[] = {"X", "Y", "Z", "Angle", "P4", "P5"};
    SgVectorFieldModel *editor = m_facade->GetFieldEditing().CreateEditor(6, names);
    struct Case {
        const char *what;
        std::vector<SgField *> fields;
        int values;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"one number", {sphere->GetFieldAddressByName("radius")}, 1, {"Radius"}},
        {"two numbers", {sphere->GetFieldAddressByName("radius"), sphere->GetFieldAddressByName("complexity")}, 2,
         {"Radius", "Complexity"}},
        {"a vector", {translation}, 3, {"X", "Y", "Z"}},
    };
    for (const Case &c : cases) {
        const double values[3] = {1, 2, 3};
        // A case with several fields, or with a single value, is reported as double fields;
        // otherwise it is a field value. Traced: radius alone (1 value) and radius with complexity
        // (2 fields) are double fields, and translation (3 values, 1 field) is a field value. So
        // the rows read "Radius", then "Radius" and "Complexity", then the axis names again.
        const int kind = c.fields.size() > 1 || c.values == 1 ? SgDocument::kEditDoubleFields : SgDocument::kEditFieldValue;
        std::vector<SgField *> fields = c.fields;
        Document()->GetEvents().ReportFieldEdit(values, c.values, kind, static_cast<int>(fields.size()), fields.data(), 0, 0);
        for (size_t row = 0; row < c.rows.size(); ++row)
            EXPECT_EQ(editor->GetRow(static_cast<int>(row))->name, c.rows[row]) << c.what << ", row " << row;
    }
}

TEST_F(AccessTest, NumbersOfOtherNodesAreWrittenInTheirOwnTypeAndNamedInTheEditor)
{
    SgObject *ball = AddBall("Ball", 1.0);
    auto *sphere = static_cast<SgSphere *>(ball->GetInnerGroup()->GetChild(0));
    SgField *fields[2] = {sphere->GetFieldAddressByName("radius"), sphere->GetFieldAddressByName("complexity")};
    const char *names[] = {"X", "Y", "Z", "Angle", "P4", "P5"};
    SgVectorFieldModel *editor = m_facade->GetFieldEditing().CreateEditor(6, names);
    // The two fields are shown starting at row 4, so rows 4 and 5 take their names and row 4 shows
    // the radius, 1. SetVector with offset 4 writes those two rows; complexity is an integer
    // field, so 3.6 becomes 4.
    m_facade->GetFieldEditing().ShowFields(nullptr, 0, 4, 2, fields, 0);
    EXPECT_EQ(Row(editor, 4), 1.0);
    EXPECT_EQ(editor->GetRow(4)->name, "Radius");
    EXPECT_EQ(editor->GetRow(5)->name, "Complexity");
    const double typed[2] = {2.5, 3.6};
    m_facade->GetFieldEditing().SetVector(typed, 2, 4);
    m_facade->GetFieldEditing().TakeNumbers();
    EXPECT_EQ(sphere->m_radius.Get(), 2.5);
    EXPECT_EQ(sphere->m_complexity.Get(), 4) << "an integer field takes the number rounded";
    // The node may go while the editor still names it.
    m_facade->GetSceneAccess().RemoveChild(m_facade->GetRoot(), ball);
    m_facade->GetFieldEditing().TakeNumbers();
}

} // namespace
