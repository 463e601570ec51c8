// Modelling on the selection: compound objects, extrusions, modifiers,
// wrapping, mesh conversion, sub-object editing, bones and skins; each one
// undo step, and each a no-op on a selection it cannot use.
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/actions/SgFindAction.h"
#include "utilities/math/GeomUtil.h"
#include "engine/core/SgPath.h"
#include "engine/core/SgSeparator.h"
#include "engine/nodes/character/SgCharAnim.h"
#include "engine/nodes/geometry/SgBoolean.h"
#include "engine/nodes/geometry/SgBox.h"
#include "engine/nodes/geometry/SgCube.h"
#include "engine/nodes/geometry/SgExtrude.h"
#include "engine/actions/SgBoundingBoxAction.h"
#include "engine/nodes/geometry/SgFaceSet.h"
#include "engine/nodes/geometry/SgCircle.h"
#include "engine/nodes/geometry/SgPlane.h"
#include "engine/nodes/geometry/SgPointSet.h"
#include "engine/nodes/geometry/SgPolyLine.h"
#include "engine/nodes/geometry/SgRevolve.h"
#include "engine/nodes/geometry/SgScatter.h"
#include "engine/nodes/geometry/SgSphere.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgTransform.h"
#include "engine/tools/SgEditSubObjectTool.h"
#include "solids/GmGeom.h"
#include "solids/SgGeomAction.h"
#include "solids/modifiers/SgBendModifier.h"
#include "solids/modifiers/SgFFDBoxModifier.h"
#include "solids/modifiers/SgMeltModifier.h"
#include "solids/modifiers/SgPathModifier.h"
#include "solids/modifiers/SgSimplifyModifier.h"
#include "solids/modifiers/SgSliceModifier.h"
#include "solids/modifiers/SgSmoothMeshModifier.h"
#include "solids/modifiers/SgTriangulateModifier.h"
#include "solids/modifiers/SgTwistModifier.h"
#include "solids/modifiers/SgWaveModifier.h"
#include "solids/surfaces/SgConform.h"
#include "facade/ButtonTable.h"
#include "facade/Creation.h"
#include "facade/Modelling.h"
#include "facade/SelectionEditing.h"
#include "tests/facade/FacadeTestSupport.h"
#include "engine/document/SgUndoHistory.h"
#include "engine/document/SgDocumentFiles.h"

using namespace facadetest;
using drevon::CDrevon;

namespace {

class ModellingTest : public FacadeTest {
protected:
    SgSeparator *Root() const { return m_facade->GetRoot(); }

    // Wraps a shape in a new object placed at `at` by its own transform and appends it as the last
    // child of the root. Objects() therefore lists objects in creation order, which is why later
    // tests read the newest object with back() or a fixed index. The root holds the object, and
    // the caller keeps only a plain pointer.
    SgObject *Add(SgNode *shape, const char *name, const Vec3 &at = Vec3())
    {
        auto *object = new SgObject(true, true);
        object->SetName(name);
        object->GetTransform(true)->m_translation.Set(at);
        object->AddChild(shape);
        Root()->AddChild(object);
        return object;
    }
    // A 2 by 2 by 2 box, so its volume is 8 and its half extent is 1 on each axis. The subtraction
    // test and the size test check against those numbers.
    SgObject *AddBox(const char *name = "box", const Vec3 &at = Vec3())
    {
        auto *box = new SgBox;
        box->m_width.Set(2.0);
        box->m_depth.Set(2.0);
        box->m_height.Set(2.0);
        return Add(box, name, at);
    }
    // Radius 0.8 gives a whole-sphere volume of 4/3·π·0.512 ≈ 2.14, well under the box's 8. A
    // converted sphere should span ±0.8 on each axis.
    SgObject *AddSphere(const char *name = "ball", const Vec3 &at = Vec3())
    {
        auto *sphere = new SgSphere;
        sphere->m_radius.Set(0.8);
        return Add(sphere, name, at);
    }
    // An open three-point profile whose x values are moved by `shift`. With shift 0 it spans x 0.5
    // to 1. With shift 2.0 it spans x 2.5 to 3, so two profiles made this way never overlap.
    SgObject *AddPolyline(const char *name = "line", double shift = 0.0)
    {
        auto *line = new SgPolyLine;
        const Vec3 points[] = {Vec3(0.5 + shift, 0, 0), Vec3(1 + shift, 0.5, 0), Vec3(0.6 + shift, 1, 0)};
        line->m_coordinates.SetVals(3, points);
        return Add(line, name);
    }
    // Replaces the selection with the given objects in list order. Several commands read that
    // order: operand order, plane before points, object before curve, skin before skeleton. Each
    // path is root then object, so only direct children of the root can be picked this way. An
    // empty list leaves nothing selected.
    void Select(std::initializer_list<SgObject *> objects)
    {
        Selection()->DeselectAll();
        for (SgObject *object : objects) {
            SgPath path;
            path.Append(Root());
            path.Append(object);
            Selection()->Select(path, 0);
        }
    }
    // The scene exactly as written, the names the writer gives shared
    // nodes included: an undone step kept for Redo must leave none behind.
    std::string SceneText()
    {
        std::ostringstream out;
        // Writes the whole document to the stream in the "kvrx" format with no file. Every
        // comparison in these tests is on this text, so any change the writer shows counts as a
        // change.
        Document()->Files().SaveStream(nullptr, &out, "kvrx");
        return out.str();
    }
    // The objects directly under the root, by class of their first content.
    std::vector<SgObject *> Objects() const
    {
        std::vector<SgObject *> objects;
        for (int i = 0; i < Root()->GetNumChildren(); ++i) {
            SgNode *child = Root()->GetChild(i);
            // A child counts only if it both reports itself an object and derives from SgObject,
            // so other kinds of root children are skipped. The order is the root's child order.
            if (child->IsObject() && child->IsDerivedFrom(SgObject::ClassID()))
                objects.push_back(static_cast<SgObject *>(child));
        }
        return objects;
    }
    // The first node of the object's content.
    SgNode *Content(SgObject *object) const
    {
        SgSeparator *inner = object->GetInnerGroup();
        // Returns null when the object has no inner group or the group is empty. Callers assert on
        // the result, or compare it, before using it.
        return inner && inner->GetNumChildren() > 0 ? inner->GetChild(0) : nullptr;
    }
    // No face of a single-loop mesh looks towards `inside`, by the mesh's
    // own rule of which way a loop faces (a face without area looks nowhere).
    static void ExpectOutwards(SgFaceSet *faces, const Vec3 &inside)
    {
        // Vertices and indexes are read as flat lists. Each face takes the next m_sizes[face]
        // indexes from the index list.
        const std::vector<Vec3> &points = faces->m_vertices.GetValues();
        const std::vector<int> &indexes = faces->m_indexes.GetValues();
        // Running offset into the flat index list; it assumes the face sizes add up to the length
        // of the index list.
        int corner = 0;
        for (int face = 0; face < faces->GetFaceCount(); ++face) {
            const int count = faces->m_sizes.GetValue(face);
            std::vector<double> loop;
            Vec3 centre;
            for (int k = 0; k < count; ++k) {
                const Vec3 &p = points[indexes[corner + k]];
                loop.insert(loop.end(), {p.x, p.y, p.z});
                // The centre is the mean of the face's corners. For a square with corners (±1, ±1,
                // 1), the centre is (0, 0, 1).
                centre += p * (1.0 / count);
            }
            corner += count;
            // The face normal dotted with (centre − inside) must be at least 0, so a face whose
            // normal points at `inside` fails. A zero normal gives exactly 0 and passes, which is
            // the face that looks nowhere.
            EXPECT_GE(ComputeFaceNormal(loop.data(), nullptr, count).Dot(centre - inside), 0.0) << "face " << face;
        }
    }
    // Runs the operation, checks it changed the scene, then one Undo brings
    // the scene back and one Redo makes the change again.
    void OneUndoStep(const std::function<void()> &operation, const char *what)
    {
        // Emptying the history first means the stack holds only this operation's steps. The
        // emptiness check after a single Undo can then prove the operation made exactly one step.
        Document()->History().ResetUndo();
        const std::string before = SceneText();
        operation();
        const std::string after = SceneText();
        // ASSERT in a void helper returns from the helper only. The calling test goes on running,
        // but the failure is already recorded.
        ASSERT_NE(after, before) << what << " changed nothing";
        // Once the operation returns, the history must not be left inside an open key point.
        EXPECT_FALSE(Document()->History().IsInKeyPoint()) << what;
        // The selection is cleared before Undo, so Undo runs with no selected paths into objects
        // it may take away.
        Selection()->DeselectAll();
        Document()->History().Undo();
        EXPECT_EQ(SceneText(), before) << what << ": one Undo takes it back";
        EXPECT_FALSE(Document()->History().IsUndoStackNonEmpty()) << what << ": more than one step";
        // Redo must give back byte-for-byte the same text, names of shared nodes included, and not
        // merely an equivalent scene.
        Document()->History().Redo();
        EXPECT_EQ(SceneText(), after) << what << ": one Redo does it again";
    }
};

// ---- Booleans ------------------------------------------------------------------------------------------

TEST_F(ModellingTest, SubtractMovesBothOperandsIntoOneBooleanObjectInSelectionOrder)
{
    SgObject *box = AddBox();
    SgObject *ball = AddSphere("ball", Vec3(0, 0, 1));
    Select({box, ball});
    // 111 is the difference entry in the commands list further down. Asserting that it is enabled
    // first makes a disabled entry fail here, before the press.
    ASSERT_TRUE(m_facade->GetSelectionEditing().MoreThanOneSelected(111));
    PressButton(*m_facade, 111);
    const std::vector<SgObject *> objects = Objects();
    // The box and the ball no longer sit under the root. Only the new compound remains there.
    ASSERT_EQ(objects.size(), 1u) << "the operands left the root for the compound";
    SgNode *content = Content(objects[0]);
    ASSERT_NE(content, nullptr);
    ASSERT_EQ(content->GetClassID(), SgBoolean::ClassID());
    auto *boolean = static_cast<SgBoolean *>(content);
    EXPECT_EQ(boolean->m_operation.Get(), SgBoolean::kDifferenceFromFirst);
    SgSeparator *operands = boolean->GetSeparator();
    ASSERT_EQ(operands->GetNumChildren(), 2);
    // The operands keep selection order. The box, picked first, is child 0, which is what
    // kDifferenceFromFirst subtracts from.
    EXPECT_EQ(operands->GetChild(0), box);
    EXPECT_EQ(operands->GetChild(1), ball);
    EXPECT_EQ(Selection()->GetSelCount(), 1) << "the compound is selected";
    // The box (8 units) lost a part of the ball.
    solvane::GmGeom *solid = SgGeomAction::EvaluateBoolean(boolean);
    ASSERT_NE(solid, nullptr);
    EXPECT_LT(solid->volume(), 8.0 - 0.1);
    EXPECT_GT(solid->volume(), 8.0 - 4.0 / 3.0 * 3.1416 * 0.8 * 0.8 * 0.8);
}

TEST_F(ModellingTest, ADifferencesPivotStandsAtTheResultNotBetweenItsOperands)
{
    // Apart, the second box takes nothing from the first: the result is the
    // first box, and the handles belong at its centre.
    SgObject *kept = AddBox("kept", Vec3(0, 0, 0));
    // The second box is centred at x = 6 and spans x 5 to 7, while the first spans x −1 to 1. The
    // two never touch.
    SgObject *apart = AddBox("apart", Vec3(6, 0, 0));
    Select({kept, apart});
    PressButton(*m_facade, 111);
    const std::vector<SgObject *> objects = Objects();
    ASSERT_EQ(objects.size(), 1u);
    SgTransform *transform = objects[0]->GetTransform();
    ASSERT_NE(transform, nullptr);
    // The pivot is the compound's centre mapped through its own transform. It must come out at (0,
    // 0, 0), the kept box's centre, and not at x = 3.
    const Vec3 pivot = transform->GetMatrix().TransformPoint(objects[0]->GetCenter());
    EXPECT_NEAR(pivot.x, 0.0, 1e-6) << "the pivot stands midway between the operands";
    EXPECT_NEAR(pivot.y, 0.0, 1e-6);
    EXPECT_NEAR(pivot.z, 0.0, 1e-6);
}

TEST_F(ModellingTest, EachBooleanButtonAndItsValueGiveTheSameOperationAsOneUndoStep)
{
    // Four operation codes, each tried once through Boolean(code) and once through the button
    // kUnion + code.
    for (int code = 0; code < 4; ++code) {
        for (int asButton = 0; asButton < 2; ++asButton) {
            // The scene is cleared for each pass, so Objects() holds only the new compound.
            Document()->ClearScene(false);
            SgObject *a = AddBox("a");
            SgObject *b = AddSphere("b", Vec3(0.5, 0, 0));
            Select({a, b});
            const int value = asButton ? drevon::button::kUnion + code : code;
            OneUndoStep([&] {
                if (asButton)
                    EXPECT_TRUE(PressButton(*m_facade, value));
                else
                    m_facade->GetModelling().Boolean(code);
            }, "boolean");
            ASSERT_EQ(Objects().size(), 1u);
            SgNode *content = Content(Objects()[0]);
            ASSERT_EQ(content->GetClassID(), SgBoolean::ClassID()) << value;
            // The stored operation equals the code on both routes. This ties the button block's
            // order to the order of the operation values.
            EXPECT_EQ(static_cast<SgBoolean *>(content)->m_operation.Get(), code) << value;
        }
    }
}

TEST_F(ModellingTest, ConformTakesAPlaneFirstAndPointsSecond)
{
    SgObject *plane = Add(new SgPlane, "plane");
    // The points object stands at x = 2, so the later check can see that it kept its own move
    // inside the compound.
    SgObject *points = Add(new SgPointSet, "points", Vec3(2, 0, 0));
    Select({points, plane});
    const std::string before = SceneText();
    // With points first and the plane second, the command must leave the saved text as it was.
    m_facade->GetModelling().Conform(0);
    EXPECT_EQ(SceneText(), before) << "points first: nothing";
    Select({plane, points});
    OneUndoStep([&] { m_facade->GetModelling().Conform(0); }, "conform");
    ASSERT_EQ(Objects().size(), 1u);
    SgNode *content = Content(Objects()[0]);
    ASSERT_EQ(content->GetClassID(), SgConform::ClassID());
    // The compound holds the plane as child 0 and the points as child 1, whatever order the
    // objects had under the root.
    EXPECT_EQ(static_cast<SgConform *>(content)->GetSeparator()->GetChild(0), plane);
    EXPECT_EQ(static_cast<SgConform *>(content)->GetSeparator()->GetChild(1), points);
    const Vec3 at = points->GetMove();
    EXPECT_NEAR(at.x, 2.0, 1e-9) << "the points stay where they stood";
    EXPECT_NEAR(at.y, 0.0, 1e-9);
}

TEST_F(ModellingTest, ScatterHoldsTheSourceThenTheTarget)
{
    SgObject *ball = AddSphere("ball");
    SgObject *box = AddBox("box", Vec3(4, 0, 0));
    Select({ball, box});
    // The ball, selected first, is the source. The box, selected second, is the target.
    OneUndoStep([&] { m_facade->GetModelling().Scatter(118); }, "scatter");
    ASSERT_EQ(Objects().size(), 1u);
    SgNode *content = Content(Objects()[0]);
    ASSERT_EQ(content->GetClassID(), SgScatter::ClassID());
    SgSeparator *held = static_cast<SgScatter *>(content)->GetSeparator();
    ASSERT_EQ(held->GetNumChildren(), 2);
    EXPECT_EQ(held->GetChild(0), ball);
    EXPECT_EQ(held->GetChild(1), box);
}

// ---- Extrusions ----------------------------------------------------------------------------------------

TEST_F(ModellingTest, OnePolylineRevolvesTwoExtrudeWithProfilesNumberedInOrder)
{
    SgObject *first = AddPolyline("first");
    Select({first});
    // UpdateExtrude(113) reports whether the entry is enabled for the current selection. One
    // polyline is enough to enable it.
    EXPECT_TRUE(m_facade->GetModelling().UpdateExtrude(113));
    // With one profile the press revolves it. The profile object stays, and the new solid is
    // appended after it.
    PressButton(*m_facade, 113);
    std::vector<SgObject *> objects = Objects();
    ASSERT_EQ(objects.size(), 2u) << "the profile stays, the solid is new";
    ASSERT_EQ(Content(objects[1])->GetClassID(), SgRevolve::ClassID());

    SgObject *second = AddPolyline("second", 2.0);
    Select({first, second});
    // With two profiles selected the same button extrudes instead, adding one object as the
    // fourth, at index 3.
    PressButton(*m_facade, 113);
    objects = Objects();
    ASSERT_EQ(objects.size(), 4u);
    SgNode *content = Content(objects[3]);
    ASSERT_EQ(content->GetClassID(), SgExtrude::ClassID());
    auto *extrude = static_cast<SgExtrude *>(content);
    // The slots hold the very content nodes of the profiles, in selection order, as shown by the
    // pointer equality.
    EXPECT_EQ(extrude->GetSlotNode(0), Content(first));
    EXPECT_EQ(extrude->GetSlotNode(1), Content(second));
    EXPECT_NE(Content(objects[3]), nullptr);
    EXPECT_EQ(Content(first)->GetClassID(), SgPolyLine::ClassID()) << "the profiles stay where they were";
}

TEST_F(ModellingTest, ACircleIsAProfileAndACappedExtrusionNeedsTwo)
{
    auto *curve = new SgCircle;
    curve->m_radius.Set(0.5);
    SgObject *circle = Add(curve, "circle", Vec3(2, 0, 0));
    Select({circle});
    // A circle counts as a profile, so the extrude entry must be enabled for it.
    ASSERT_TRUE(m_facade->GetModelling().UpdateExtrude(113)) << "a circle is offered as a profile";
    const size_t before = Objects().size();
    PressButton(*m_facade, 113);
    std::vector<SgObject *> objects = Objects();
    ASSERT_EQ(objects.size(), before + 1) << "the entry was enabled and did nothing";
    EXPECT_EQ(Content(objects.back())->GetClassID(), SgRevolve::ClassID());
    // What was made can be seen: it has a size, not an empty mesh.
    SgBoundingBoxAction measure;
    // The bounding-box action is applied to the new object. A missing or empty box would mean the
    // revolve produced no visible geometry.
    measure.Apply(objects.back());
    ASSERT_TRUE(measure.HasBox()) << "the revolved circle is an empty object";
    EXPECT_FALSE(SgBoundingBoxAction::IsEmptyBox(measure.m_Box));

    Select({circle});
    // The capture collects the diagnostics reported while it exists. The capped extrusion must
    // refuse one profile and say that it needs two closed curves.
    SgDiagCapture capture;
    m_facade->GetModelling().Extrude(drevon::Modelling::kCapped);
    EXPECT_EQ(Objects().size(), before + 1) << "a capped extrusion of one profile made an object";
    EXPECT_TRUE(capture.Contains("two closed curves")) << capture.GetText();
}

// A solid made from circles drawn away from the origin stands where they
// are, with a size: seen where the profile was drawn, not at the origin.
TEST_F(ModellingTest, ASolidFromCirclesStandsWhereTheFirstCircleIs)
{
    const struct {
        const char *name;
        drevon::Modelling::ExtrudeKind kind;
        int circles;
    } cases[] = {{"revolve", drevon::Modelling::kSweep, 1}, {"extrude", drevon::Modelling::kSweep, 2}, {"roof", drevon::Modelling::kRoof, 1}, {"offset", drevon::Modelling::kOffset, 1}};
    // The scene is not cleared between cases, so each case counts objects just before its own
    // command.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SgObject *> circles;
        for (int i = 0; i < c.circles; ++i) {
            auto *curve = new SgCircle;
            curve->m_radius.Set(0.5);
            // Circle i stands at (3, 2 − i, 1): the first at (3, 2, 1), the second at (3, 1, 1).
            circles.push_back(Add(curve, "circle", Vec3(3, 2 - i, 1)));
        }
        Selection()->DeselectAll();
        for (SgObject *circle : circles) {
            SgPath path;
            path.Append(Root());
            path.Append(circle);
            Selection()->Select(path, 0);
        }
        const size_t before = Objects().size();
        m_facade->GetModelling().Extrude(c.kind);
        std::vector<SgObject *> objects = Objects();
        ASSERT_EQ(objects.size(), before + 1) << "nothing was made";
        SgPath made;
        made.Append(Root());
        made.Append(objects.back());
        bool hasBox = false;
        // The box is computed along the root-to-object path, so the object's own transform is
        // included.
        const Range<Vec3f> box = SgBoundingBoxAction::CalcBoundingBox(made, &hasBox);
        ASSERT_TRUE(hasBox) << "what was made has no size";
        const Vec3f mid = (box.GetMin() + box.GetMax()) * 0.5f;
        // A tolerance of 0.6 is slightly more than the circle's radius of 0.5.
        EXPECT_NEAR(mid.x, 3.0, 0.6) << "the solid is not where the circle is";
        // Two circles: the second (the path) is taken in the first one's
        // frame, so only the first circle's place is pinned here.
        EXPECT_NEAR(mid.y, 2.0, c.circles == 1 ? 0.6 : 1.1) << "the solid is not where the circle is";
        EXPECT_NEAR(mid.z, 1.0, 0.6) << "the solid is not where the circle is";
    }
}

TEST_F(ModellingTest, ExtrusionIsOneUndoStepAndNeedsAProfile)
{
    SgObject *line = AddPolyline();
    Select({line});
    // OneUndoStep already checks that the extrusion changed the scene and that it took exactly one
    // step.
    OneUndoStep([&] { m_facade->GetModelling().Extrude(drevon::Modelling::kSweep); }, "extrude");
    SgObject *ball = AddSphere();
    Select({ball});
    // A sphere is not a profile, so the extrude entry is reported disabled.
    EXPECT_FALSE(m_facade->GetModelling().UpdateExtrude(113));
}

// Undoing a step that made a solid of profiles gives back the text the
// profiles had, names included: the undone solid kept for Redo still holds
// them, and that hold is no reason to name them in the scene.
TEST_F(ModellingTest, UndoOfASolidFromProfilesGivesTheTextBackWithItsNames)
{
    struct Case {
        const char *what;
        drevon::Modelling::ExtrudeKind kind;
        int profiles;
    };
    // The capped extrusion is given two polylines here, and it must still make something for the
    // check below to pass.
    const Case cases[] = {{"revolve", drevon::Modelling::kSweep, 1}, {"extrude", drevon::Modelling::kSweep, 2}, {"offset", drevon::Modelling::kOffset, 1}, {"capped extrusion", drevon::Modelling::kCapped, 2}};
    for (const Case &c : cases) {
        // Each case starts from an empty scene, so the text before the command holds only the
        // profiles.
        Document()->ClearScene(false);
        std::vector<SgObject *> lines;
        for (int i = 0; i < c.profiles; ++i)
            lines.push_back(AddPolyline(i == 0 ? "first" : "second", 2.0 * i));
        if (c.profiles == 1)
            Select({lines[0]});
        else
            Select({lines[0], lines[1]});
        Document()->History().ResetUndo();
        const std::string before = SceneText();
        m_facade->GetModelling().Extrude(c.kind);
        const std::string after = SceneText();
        ASSERT_NE(after, before) << c.what << " made nothing";
        // "DEF " in the text marks a node written once and referenced again. Its presence shows
        // the solid reuses a profile node rather than a copy.
        EXPECT_NE(after.find("DEF "), std::string::npos) << c.what << ": the solid shares its profile";
        Selection()->DeselectAll();
        Document()->History().Undo();
        // An exact match shows the profiles are written without the shared name once the solid is
        // undone.
        EXPECT_EQ(SceneText(), before) << c.what << ": Undo left a name behind";
        Document()->History().Redo();
        EXPECT_EQ(SceneText(), after) << c.what << ": Redo wrote other names";
    }
}

// ---- Modifiers -----------------------------------------------------------------------------------------

TEST_F(ModellingTest, EachModifierKindAddsItsClassOnceAndOtherValuesNothing)
{
    // The table is indexed by kind. Entry 0 fills the unused slot so kinds 1 to 9 index it
    // directly. The commands list below uses kinds 1, 6 and 8 for smooth, bend and slice, which
    // matches this order.
    const int classes[] = {0,
                           SgSmoothMeshModifier::ClassID(),
                           SgSimplifyModifier::ClassID(),
                           SgMeltModifier::ClassID(),
                           SgWaveModifier::ClassID(),
                           SgTwistModifier::ClassID(),
                           SgBendModifier::ClassID(),
                           SgFFDBoxModifier::ClassID(),
                           SgSliceModifier::ClassID(),
                           SgTriangulateModifier::ClassID()};
    for (int kind = 1; kind <= 9; ++kind) {
        Document()->ClearScene(false);
        SgObject *box = AddBox();
        Select({box});
        // After the undo check, Redo has put the modifier back. The selection is picked again
        // because OneUndoStep cleared it.
        OneUndoStep([&] { m_facade->GetModelling().OnAddModifier(kind); }, "modifier");
        Select({box});
        // Adding the same kind a second time must not add a second node of that class.
        m_facade->GetModelling().OnAddModifier(kind);
        SgFindAction find;
        FindNodeByClassID match(classes[kind]);
        find.m_pFunc = &match;
        // With first-only turned off, the action collects every match under the box, so a
        // duplicate would show up as a count of 2.
        find.m_bFirstOnly = false;
        find.Apply(box);
        EXPECT_EQ(find.m_Found.size(), 1u) << "kind " << kind << " twice";
    }
    // Values that name no kind, an address among them, change nothing.
    Document()->ClearScene(false);
    SgObject *box = AddBox();
    Select({box});
    // A live modifier that belongs to no scene. Its address is passed in as a value, narrowed to
    // int.
    SgRef<SgBendModifier> foreign(new SgBendModifier);
    const std::string before = SceneText();
    // The values are 0, −1, 10 (just past the last kind), the largest int, and the narrowed
    // address.
    for (long long value : {0LL, -1LL, 10LL, 0x7fffffffLL, static_cast<long long>(reinterpret_cast<intptr_t>(foreign.get()))})
        m_facade->GetModelling().OnAddModifier(static_cast<int>(value));
    EXPECT_EQ(SceneText(), before);
    // No father means the foreign modifier was never linked into the scene.
    EXPECT_EQ(foreign->GetFatherList().size(), 0u);
}

// ---- Wrapping ------------------------------------------------------------------------------------------

TEST_F(ModellingTest, WrapNeedsTheObjectFirstAndTheCurveSecond)
{
    SgObject *box = AddBox();
    SgObject *curve = AddPolyline();
    // With the curve first and the box second, wrapping must leave the text as it was.
    Select({curve, box});
    const std::string before = SceneText();
    m_facade->GetModelling().WrapAlongSpline(116);
    EXPECT_EQ(SceneText(), before) << "curve first: nothing";
    Select({box, curve});
    OneUndoStep([&] { m_facade->GetModelling().WrapAlongSpline(116); }, "wrap");
    // The path modifier lands on the box, which was selected first. Its curve field points at the
    // polyline's own content node.
    auto *modifier = static_cast<SgPathModifier *>(FindNodeByClassID::Lookup(SgPathModifier::ClassID(), box));
    ASSERT_NE(modifier, nullptr);
    EXPECT_EQ(modifier->m_pathCurve.Get(true).get(), Content(curve));
}

// ---- Meshes --------------------------------------------------------------------------------------------

TEST_F(ModellingTest, ConvertToMeshAddsAFaceSetObjectAndLeavesTheSource)
{
    // The box stands at (1, 2, 3), so the test can check that the new mesh object copies the
    // source's move.
    SgObject *box = AddBox("box", Vec3(1, 2, 3));
    Select({box});
    OneUndoStep([&] { m_facade->GetModelling().ConvertToMesh(127); }, "convert");
    std::vector<SgObject *> objects = Objects();
    ASSERT_EQ(objects.size(), 2u);
    // The source object is kept and still holds its box.
    EXPECT_EQ(Content(box)->GetClassID(), SgBox::ClassID());
    SgNode *mesh = Content(objects[1]);
    ASSERT_EQ(mesh->GetClassID(), SgFaceSet::ClassID());
    EXPECT_GE(static_cast<SgFaceSet *>(mesh)->GetFaceCount(), 6);
    EXPECT_EQ(objects[1]->GetMove(), Vec3(1, 2, 3)) << "the mesh stands where the box stands";
    // The point (0, 0, 1) lies within the ±1 extent that a converted box's mesh spans.
    ExpectOutwards(static_cast<SgFaceSet *>(mesh), Vec3(0, 0, 1));

    // A boolean's solid becomes a mesh too; a curve gives nothing.
    Document()->ClearScene(false);
    SgObject *a = AddBox("a");
    SgObject *b = AddSphere("b", Vec3(0, 0, 1));
    Select({a, b});
    PressButton(*m_facade, 111);
    SgObject *compound = Objects()[0];
    // The compound's solid is evaluated before the compound is selected and converted.
    SgGeomAction::EvaluateBoolean(Content(compound));
    Select({compound});
    m_facade->GetModelling().ConvertToMesh(127);
    ASSERT_EQ(Objects().size(), 2u);
    mesh = Content(Objects()[1]);
    ASSERT_EQ(mesh->GetClassID(), SgFaceSet::ClassID());
    // A box cut by a sphere needs more faces than the six of a plain box.
    EXPECT_GT(static_cast<SgFaceSet *>(mesh)->GetFaceCount(), 6);

    // A cube evaluates to a solid, so it converts too.
    auto *cube = new SgCube;
    SgObject *block = Add(cube, "block");
    Select({block});
    m_facade->GetModelling().ConvertToMesh(127);
    ASSERT_EQ(Objects().size(), 4u);
    mesh = Content(Objects()[3]);
    ASSERT_EQ(mesh->GetClassID(), SgFaceSet::ClassID());
    // Exactly six faces: each side of the cube becomes a single face.
    EXPECT_EQ(static_cast<SgFaceSet *>(mesh)->GetFaceCount(), 6);
    // Its faces look outwards, as the box's own mesh does.
    ExpectOutwards(static_cast<SgFaceSet *>(mesh), Vec3());

    SgObject *line = AddPolyline();
    Select({line});
    // A polyline yields no solid, so conversion must leave the text as it was.
    const std::string before = SceneText();
    m_facade->GetModelling().ConvertToMesh(127);
    EXPECT_EQ(SceneText(), before);
}

// A primitive that a unit mesh under a scale draws converts to a mesh at
// its own size, not the unit mesh's.
TEST_F(ModellingTest, ConvertToMeshKeepsThePrimitivesSize)
{
    struct Case {
        const char *what;
        bool box;
        Vec3 half;
    };
    // The half extents expected for each case: a box 2 wide gives ±1, and a sphere of radius 0.8
    // gives ±0.8, on every axis.
    const Case cases[] = {
        {"box", true, Vec3(1, 1, 1)},
        {"sphere", false, Vec3(0.8, 0.8, 0.8)},
    };
    for (const Case &c : cases) {
        Document()->ClearScene(false);
        SgObject *source = c.box ? AddBox() : AddSphere();
        Select({source});
        m_facade->GetModelling().ConvertToMesh(127);
        ASSERT_EQ(Objects().size(), 2u) << c.what;
        // dynamic_cast gives null for a content of another class, and the assertion below then
        // stops the case.
        auto *mesh = dynamic_cast<SgFaceSet *>(Content(Objects()[1]));
        ASSERT_NE(mesh, nullptr) << c.what;
        // This is the mesh's own box, without its object's transform.
        const Range<Vec3f> box = mesh->BoundingBox();
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(box.GetMax()[axis], c.half[axis], 1e-5) << c.what << ", axis " << axis;
            EXPECT_NEAR(box.GetMin()[axis], -c.half[axis], 1e-5) << c.what << ", axis " << axis;
        }
    }
}

// ---- Sub-objects ---------------------------------------------------------------------------------------

TEST_F(ModellingTest, SubObjectButtonsPickTheirModesAndTheFacesButtonTwoWays)
{
    SgObject *box = AddBox();
    Select({box});
    // The converted box's mesh, at index 1, is the shape all the sub-object modes edit.
    m_facade->GetModelling().ConvertToMesh(127);
    SgObject *mesh = Objects()[1];
    struct Case {
        int button;
        int mode;
    } cases[] = {{124, 0}, {125, 1}, {126, 3}, {0, 0}, {0, 1}, {0, 3}};
    for (const Case &c : cases) {
        // OnSelect ends any running tool, so each case starts its own tool and does not reuse the
        // one before.
        m_facade->GetCreation().OnSelect();
        Select({mesh});
        // A button of the table, or (0) the mode given to the family.
        if (c.button != 0)
            EXPECT_TRUE(PressButton(*m_facade, c.button));
        else
            m_facade->GetModelling().EditSubObjects(c.mode);
        auto *tool = dynamic_cast<SgEditSubObjectTool *>(m_facade->GetCreation().GetActiveTool());
        ASSERT_NE(tool, nullptr) << c.button;
        EXPECT_EQ(tool->m_iMode, c.mode) << c.button;
        EXPECT_TRUE(m_facade->GetModelling().IsEditingSubObjects());
    }
    // Another mode while editing: a new tool on the same shape.
    SgEventHandler *faces = m_facade->GetCreation().GetActiveTool();
    PressButton(*m_facade, 124);
    auto *vertices = dynamic_cast<SgEditSubObjectTool *>(m_facade->GetCreation().GetActiveTool());
    ASSERT_NE(vertices, nullptr);
    // Changing the mode replaces the running tool with a new object but keeps the edited shape.
    EXPECT_NE(vertices, faces);
    EXPECT_EQ(vertices->GetEditedShape(), Content(mesh));
    EXPECT_EQ(vertices->m_iMode, 0);
    // The same mode again keeps the running tool.
    PressButton(*m_facade, 124);
    // Pressing the running mode's button again keeps the same tool object.
    EXPECT_EQ(m_facade->GetCreation().GetActiveTool(), vertices);
    EXPECT_EQ(m_facade->GetButtons().GetButtonState(124), 1) << "the vertices button shows the mode";
    EXPECT_EQ(m_facade->GetButtons().GetButtonState(126), 0);
    m_facade->GetCreation().OnSelect();
    // Going back to selection ends sub-object editing, and the mode buttons return to state 0.
    EXPECT_FALSE(m_facade->GetModelling().IsEditingSubObjects());
    EXPECT_EQ(m_facade->GetButtons().GetButtonState(124), 0) << "editing ended: no mode shows";
}

// ---- Characters ----------------------------------------------------------------------------------------

TEST_F(ModellingTest, BoneSkinAndBackToSkin)
{
    // The scene starts empty, so the bone's object is the only one under the root.
    m_facade->GetModelling().CreateBone();
    ASSERT_EQ(Objects().size(), 1u);
    SgObject *bone = Objects()[0];
    EXPECT_STREQ(Content(bone)->GetClassName(), "SgBone");

    SgObject *box = AddBox();
    Select({box});
    m_facade->GetModelling().ConvertToMesh(127);
    // The bone is at index 0 and the box at index 1. The box's mesh, at index 2, is the skin.
    SgObject *skin = Objects()[2];
    // The skeleton comes second.
    Select({bone, skin});
    const std::string before = SceneText();
    // With the skeleton picked first, skinning must leave the text as it was.
    m_facade->GetModelling().SkinSkeleton(0);
    EXPECT_EQ(SceneText(), before);
    Select({skin, bone});
    OneUndoStep([&] { m_facade->GetModelling().SkinSkeleton(0); }, "skin");
    // The skinning adds a character-animation node under the skin, and its skeleton field points
    // at the bone's object.
    auto *anim = static_cast<SgCharAnim *>(FindNodeByClassID::Lookup(SgCharAnim::ClassID(), skin));
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->m_skeleton.Get(true).get(), bone);
    Select({skin});
    m_facade->GetModelling().BackToSkin(0);
    // BackToSkin clears the skeleton field on the same node that was found before.
    EXPECT_EQ(anim->m_skeleton.Get(true).get(), nullptr);
}

// ---- Selections the commands cannot use ------------------------------------------------------------------

// Every modelling command on an empty selection and on selections of the
// wrong kind, count or order: the scene text and the undo list stay as they
// were.
TEST_F(ModellingTest, CommandsOnASelectionTheyCannotUseChangeNothing)
{
    SgObject *box = AddBox();
    SgObject *ball = AddSphere("ball", Vec3(3, 0, 0));
    SgObject *line = AddPolyline();
    struct Command {
        const char *name;
        std::function<void()> run;
    };
    // Each command runs through the facade held by the fixture.
    CDrevon &f = *m_facade;
    const std::vector<Command> commands = {
        {"union", [&] { PressButton(f, 109); }},
        {"intersection", [&] { PressButton(f, 110); }},
        {"difference", [&] { PressButton(f, 111); }},
        {"difference from the last", [&] { PressButton(f, 112); }},
        {"conform", [&] { f.GetModelling().Conform(0); }},
        {"scatter", [&] { f.GetModelling().Scatter(118); }},
        {"wrap", [&] { f.GetModelling().WrapAlongSpline(116); }},
        {"revolve or extrude", [&] { PressButton(f, 113); }},
        {"roof", [&] { PressButton(f, 114); }},
        {"offset", [&] { f.GetModelling().Extrude(drevon::Modelling::kOffset); }},
        {"capped extrusion", [&] { f.GetModelling().Extrude(drevon::Modelling::kCapped); }},
        {"smooth", [&] { f.GetModelling().OnAddModifier(1); }},
        {"bend", [&] { f.GetModelling().OnAddModifier(6); }},
        {"slice", [&] { f.GetModelling().OnAddModifier(8); }},
        {"convert to mesh", [&] { f.GetModelling().ConvertToMesh(127); }},
        {"vertices", [&] { PressButton(f, 124); }},
        {"edges", [&] { PressButton(f, 125); }},
        {"faces", [&] { PressButton(f, 126); }},
        {"bridge", [&] { f.GetModelling().BridgeSubObject(130); }},
        {"crease", [&] { PressButton(f, 128); }},
        {"uncrease", [&] { PressButton(f, 129); }},
        {"extrude faces", [&] { PressButton(f, 131); }},
        {"inset faces", [&] { PressButton(f, 132); }},
        {"skin", [&] { f.GetModelling().SkinSkeleton(0); }},
        {"back to skin", [&] { f.GetModelling().BackToSkin(0); }},
    };
    struct Picked {
        const char *name;
        std::vector<SgObject *> objects;
        // Commands that are listed here are skipped for this selection.
        std::vector<const char *> excused;  // commands this selection suits
    };
    const std::vector<Picked> selections = {
        {"nothing", {}, {}},
        // One solid: too few for compounds, no profile, no curve; modifiers
        // and conversion suit it (so are left out here).
        {"one box", {box}, {"smooth", "bend", "slice", "convert to mesh"}},
        // Three objects: more than any command but a boolean takes.
        {"three objects", {box, ball, line}, {"union", "intersection", "difference", "difference from the last",
                                             "revolve or extrude", "roof", "capped extrusion", "offset"}},
        // A curve then a solid: the wrong order for wrapping, no mesh to
        // skin, no skeleton.
        {"curve then box", {line, box}, {"union", "intersection", "difference", "difference from the last",
                                        "scatter", "revolve or extrude", "roof", "capped extrusion", "offset"}},
    };
    for (const Picked &selection : selections) {
        for (const Command &command : commands) {
            bool excused = false;
            // Names are compared as whole strings, so each excused name must match a command's
            // name exactly.
            for (const char *name : selection.excused)
                excused = excused || std::string(name) == command.name;
            if (excused)
                continue;
            // Going back to selection first ends any sub-object editing left by the previous pair.
            // The IsEditingSubObjects check then reflects only this command.
            m_facade->GetCreation().OnSelect();
            // The selection is emptied first, and the objects are then added in the listed order,
            // so an empty list tests an empty selection.
            Select({});
            for (SgObject *object : selection.objects) {
                SgPath path;
                path.Append(Root());
                path.Append(object);
                Selection()->Select(path, 0);
            }
            // The history is emptied before each pair, so any undo step found afterwards was
            // recorded by this one command.
            Document()->History().ResetUndo();
            const std::string before = SceneText();
            command.run();
            EXPECT_EQ(SceneText(), before) << command.name << " on " << selection.name;
            EXPECT_FALSE(Document()->History().IsUndoStackNonEmpty()) << command.name << " on " << selection.name;
            EXPECT_FALSE(m_facade->GetModelling().IsEditingSubObjects()) << command.name << " on " << selection.name;
        }
    }
}

} // namespace
