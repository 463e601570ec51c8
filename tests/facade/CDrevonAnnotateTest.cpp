// Rubber lines, annotations, the measure tape and the test links: wired once,
// kept up to date by the dataflow as their ends move.
#include <sstream>
#include <string>

#include "engine/actions/SgFindAction.h"
#include "engine/actions/SgScanAction.h"
#include "engine/core/SgSeparator.h"
#include "engine/nodes/geometry/SgPolyLine.h"
#include "engine/nodes/geometry/SgSphere.h"
#include "engine/nodes/geometry/SgText.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgMaterial.h"
#include "engine/nodes/properties/SgTransform.h"
#include "platform/window/SgWindowMessages.h"
#include "facade/Annotations.h"
#include "facade/SceneFiles.h"
#include "facade/SelectionEditing.h"
#include "tests/facade/FacadeTestSupport.h"
#include "engine/document/SgUndoHistory.h"

using namespace facadetest;

namespace {

// Fixture over FacadeTest whose helpers build balls under the scene root and read back line
// vertices, diffuse colours and label texts; each reader returns a sentinel instead of null, so a
// missing node fails an equality rather than crashing.
class AnnotateTest : public FacadeTest {
protected:
    // Each ball is added as the root's last child, so RootChildren grows by one per call; the
    // optional grey material is the baseline that later tests check stays unchanged.
    SgObject *AddBall(const char *name, const Vec3 &at, bool withMaterial = true)
    {
        auto *object = new SgObject(true, true);
        object->SetName(name);
        if (withMaterial) {
            auto *material = new SgMaterial;
            // Mid-grey (0.5, 0.5, 0.5, 1) is the value TestLinksNeedExactlyTwoObjects expects to
            // find again when a command refuses the selection.
            material->m_diffuseColor.SetValue(0, Color(0.5f, 0.5f, 0.5f, 1.0f));
            object->AddPropertyNode(material, false);
        }
        object->AddChild(new SgSphere);
        // This translation is what rubber lines, tapes and colour links read, so moving a ball
        // means assigning here.
        object->GetTransform(true)->m_translation = at;
        m_facade->GetRoot()->AddChild(object);
        return object;
    }
    // What a viewer's scan before each draw does: the sensors learn where
    // their objects are.
    void Scan()
    {
        // Lines built with sensors only move their ends during this scan, so the sensor test calls
        // it after every move.
        SgScanAction scan;
        scan.Apply(m_facade->GetRoot());
    }
    static SgPolyLine *LineOf(SgObject *object)
    {
        // The first SgPolyLine found under the object, or null when it has none.
        return dynamic_cast<SgPolyLine *>(FindNodeByClassID::Lookup(SgPolyLine::ClassID(), object));
    }
    static Vec3 Point(SgObject *lineObject, int i)
    {
        SgPolyLine *line = LineOf(lineObject);
        // The sentinel (-99, -99, -99) equals no vertex used in these tests.
        return line ? line->m_coordinates.GetValue(i, true) : Vec3(-99, -99, -99);
    }
    static Color Diffuse(SgObject *object)
    {
        auto *material = dynamic_cast<SgMaterial *>(object->FindFirstNode(SgMaterial::ClassID(), {}, nullptr, false));
        // The sentinel (-9, -9, -9, -9) cannot match any colour a test expects.
        return material ? material->m_diffuseColor.GetValue(0, true) : Color(-9, -9, -9, -9);
    }
    static std::string LabelText(SgNode *under)
    {
        auto *text = dynamic_cast<SgBText *>(FindNodeByClassID::Lookup(SgBText::ClassID(), under));
        // Tape tests parse this text with std::stod, so "<no label>" would throw and fail the
        // test.
        return text ? text->m_text.Get(true) : std::string("<no label>");
    }
    // Counting the root's direct children before and after a command shows how many top-level
    // nodes it added.
    int RootChildren() const { return m_facade->GetRoot()->GetNumChildren(); }
};

TEST_F(AnnotateTest, ARubberLineWithSensorsKeepsJoiningItsObjectsAfterEitherMoves)
{
    SgObject *a = AddBall("A", Vec3(0, 0, 0));
    SgObject *b = AddBall("B", Vec3(2, 0, 0));
    // The third argument, true here, builds the line with sensors, as the test name says.
    SgObject *line = m_facade->GetAnnotations().CreateRubberLine(a, b, true);
    ASSERT_NE(line, nullptr);
    // The line must be under the root for Scan to reach its sensors; before Scan its ends are not
    // checked.
    m_facade->GetRoot()->AddChild(line);
    Scan();
    EXPECT_EQ(Point(line, 0), Vec3(0, 0, 0));
    EXPECT_EQ(Point(line, 1), Vec3(2, 0, 0));
    b->GetTransform()->m_translation = Vec3(3, 1, 0);
    Scan();
    // Only B moved, so only vertex 1 changes, from (2,0,0) to (3,1,0).
    EXPECT_EQ(Point(line, 1), Vec3(3, 1, 0)) << "the second end followed B";
    a->GetTransform()->m_translation = Vec3(-1, 0, 2);
    Scan();
    EXPECT_EQ(Point(line, 0), Vec3(-1, 0, 2)) << "the first end followed A";
    EXPECT_EQ(Point(line, 1), Vec3(3, 1, 0));
}

TEST_F(AnnotateTest, ARubberLineWithoutSensorsFollowsTheTranslations)
{
    SgObject *a = AddBall("A", Vec3(0, 0, 0));
    SgObject *b = AddBall("B", Vec3(2, 0, 0));
    // The line is never added to the root, so this SgRef is what holds it.
    SgRef<SgObject> line = m_facade->GetAnnotations().CreateRubberLine(a, b, false);
    b->GetTransform()->m_translation = Vec3(0, 5, 0);
    // Without sensors the end follows B's translation at once, with no Scan.
    EXPECT_EQ(Point(line.get(), 1), Vec3(0, 5, 0)) << "no draw needed";
    // A null second end yields no line.
    EXPECT_EQ(m_facade->GetAnnotations().CreateRubberLine(a, nullptr, false), nullptr);
}

TEST_F(AnnotateTest, TestLinksDriveColours)
{
    SgObject *a = AddBall("A", Vec3(2, -1, 0.5));
    SgObject *b = AddBall("B", Vec3(0, 0, 0));
    // ChangeSelection(0) gives a two-object selection (see
    // AnAnnotationNeedsExactlyOneSelectedObject), so each mode below acts on the pair A and B.
    m_facade->GetSelectionEditing().ChangeSelection(0);
    m_facade->GetAnnotations().TestRubber(3);
    EXPECT_EQ(Diffuse(b), Color(1, 0, 1, 1)) << "B is magenta";
    m_facade->GetAnnotations().TestRubber(2);
    // Mode 2 copies A's translation into B's diffuse with alpha 1: (2, -1, 0.5) becomes (2, -1,
    // 0.5, 1), with no clamping.
    EXPECT_EQ(Diffuse(b), Color(2, -1, 0.5f, 1)) << "B's colour is A's position, outside 0 to 1 as it stands";
    a->GetTransform()->m_translation = Vec3(0.25, 0.5, 0.75);
    // The link is live: moving A to (0.25, 0.5, 0.75) recolours B without any scan.
    EXPECT_EQ(Diffuse(b), Color(0.25f, 0.5f, 0.75f, 1)) << "and follows it";
    m_facade->GetAnnotations().TestRubber(1);
    EXPECT_EQ(Diffuse(a), Diffuse(b)) << "A follows B";
    const int children = RootChildren();
    m_facade->GetAnnotations().TestRubber(0);
    // Mode 0 adds exactly one top-level node, the rubber line.
    EXPECT_EQ(RootChildren(), children + 1) << "a rubber line joins them";
}

TEST_F(AnnotateTest, TestLinksNeedExactlyTwoObjects)
{
    SgObject *a = AddBall("A", Vec3(0, 0, 0));
    const int children = RootChildren();
    // Each mode is tried with an empty selection (ChangeSelection(1)) and with everything
    // selected, which here is only A.
    for (int mode = 0; mode <= 3; ++mode) {
        m_facade->GetSelectionEditing().ChangeSelection(1);
        m_facade->GetAnnotations().TestRubber(mode);
        m_facade->GetSelectionEditing().ChangeSelection(0);
        m_facade->GetAnnotations().TestRubber(mode);
    }
    // A keeps the grey AddBall gave it, so no colour link ran.
    EXPECT_EQ(Diffuse(a), Color(0.5f, 0.5f, 0.5f, 1)) << "one object is no pair";
    EXPECT_EQ(RootChildren(), children) << "nothing was added";
}

TEST_F(AnnotateTest, AnAnnotationNeedsExactlyOneSelectedObject)
{
    AddBall("A", Vec3(0, 0, 0));
    SgObject *b = AddBall("B", Vec3(2, 0, 0));
    m_facade->GetSelectionEditing().ChangeSelection(0);
    const int children = RootChildren();
    // With both balls selected nothing is added.
    m_facade->GetAnnotations().OnAnnotation();
    EXPECT_EQ(RootChildren(), children) << "two selected objects are not annotated";
    m_facade->GetSelectionEditing().ChangeSelection(1);
    // With none selected nothing is added either.
    m_facade->GetAnnotations().OnAnnotation();
    EXPECT_EQ(RootChildren(), children);

    // Selecting only B gives the single-object selection the command needs.
    Selection()->Select(b, 0);
    ASSERT_EQ(Selection()->GetSelCount(), 1);
    m_facade->GetAnnotations().OnAnnotation();
    // The annotation adds two top-level nodes, the line first and the label after it.
    ASSERT_EQ(RootChildren(), children + 2) << "the line and the label";
    // The label is the later child, at index children + 1.
    EXPECT_EQ(LabelText(m_facade->GetRoot()->GetChild(children + 1)), "Annotation");
    m_facade->GetSelectionEditing().Undo(false);
    // A single undo removes both nodes.
    EXPECT_EQ(RootChildren(), children) << "an annotation is one step";
}

TEST_F(AnnotateTest, TheTapeLabelShowsTheDistanceOfItsTips)
{
    SgTransform *transforms[2] = {};
    SgObject *objects[4] = {};
    // Mode 0 fills transforms with the two tip transforms and objects with Tip1, Tip2, the band
    // and the label, in that order.
    SgObject *tape = m_facade->GetAnnotations().CreateMeasureTape(transforms, objects, 0);
    ASSERT_NE(tape, nullptr);
    ASSERT_NE(transforms[1], nullptr);
    EXPECT_EQ(objects[0]->GetName(), "Tip1");
    EXPECT_EQ(objects[1]->GetName(), "Tip2");
    EXPECT_EQ(objects[2]->GetName(), "RBand");
    EXPECT_EQ(std::stod(LabelText(objects[3])), 1.0);
    transforms[1]->m_translation = Vec3(3, 4, 0);
    // Moving tip 2 to (3, 4, 0) reads 5 while tip 1 stays at the origin: sqrt(9 + 16).
    EXPECT_EQ(std::stod(LabelText(objects[3])), 5.0) << "the label follows the tips";
    // The label sits at the middle of the band.
    EXPECT_EQ(objects[3]->GetTransform()->m_translation.Get(true), Vec3(1.5, 2, 0));
}

TEST_F(AnnotateTest, TheDimensionTapeLiftsItsLineAboveTheHigherTip)
{
    SgTransform *transforms[2] = {};
    SgObject *objects[4] = {};
    // Mode 1 builds the dimension variant of the same tape.
    SgObject *tape = m_facade->GetAnnotations().CreateMeasureTape(transforms, objects, 1);
    ASSERT_NE(tape, nullptr);
    transforms[0]->m_translation = Vec3(0, 0, 1);
    transforms[1]->m_translation = Vec3(2, 0, 0.25);
    // The two dashed marks are unselectable objects of the tape.
    std::vector<SgObject *> marks;
    // The marks are found by elimination among the tape's parts: unselectable, with a transform,
    // no polyline, and not the label.
    SgSeparator *parts = tape->GetGroupHolder(false);
    for (int i = 0; i < parts->GetNumChildren(); ++i)
        if (auto *object = dynamic_cast<SgObject *>(parts->GetChild(i)))
            if (object->m_selectMode.Get() == 0 && object->GetTransform() && !LineOf(object) && object != objects[3])
                marks.push_back(object);
    ASSERT_EQ(marks.size(), 2u);
    // Both marks sit at z 1.5, which for these tips is 0.5 above the higher tip's z of 1,
    // whichever tip is higher.
    EXPECT_EQ(marks[0]->GetTransform()->m_translation.Get(true), Vec3(0, 0, 1.5));
    EXPECT_EQ(marks[1]->GetTransform()->m_translation.Get(true), Vec3(2, 0, 1.5));
}

TEST_F(AnnotateTest, TapeTipsCannotBePickedWhileTheTapeIsStretched)
{
    AddViewer();
    PressButton(*m_facade, drevon::button::kMeasureTape);
    // Pressing the tape button reports state 1 for button 76.
    EXPECT_EQ(m_states.Last(76), 1);
    const int children = RootChildren();
    auto send = [this](unsigned message, unsigned buttons, int x, int y) {
        // Each message carries the mouse buttons held and the packed client point.
        m_window->Send(message, buttons, SgWM::MakePoint(x, y));
    };
    // The first click starts the tape, and moving to (120, 60) drags the second tip.
    send(SgWM::kLButtonDown, SgWM::kLeftButtonBit, 60, 60);
    send(SgWM::kLButtonUp, 0, 60, 60);
    send(SgWM::kMouseMove, 0, 120, 60);
    auto *tip1 = dynamic_cast<SgObject *>(FindNodeByName::Lookup("Tip1", m_facade->GetRoot()));
    auto *tip2 = dynamic_cast<SgObject *>(FindNodeByName::Lookup("Tip2", m_facade->GetRoot()));
    ASSERT_NE(tip1, nullptr);
    ASSERT_NE(tip2, nullptr);
    // While stretched, neither tip can be picked.
    EXPECT_FALSE(tip1->Selectable());
    EXPECT_FALSE(tip2->Selectable());
    const Vec3 first = tip1->GetTransform()->m_translation.Get(true);
    const Vec3 second = tip2->GetTransform()->m_translation.Get(true);
    EXPECT_GT((second - first).Length(), 0.1) << "the drag moved the second tip";
    // A second click finishes the tape.
    send(SgWM::kLButtonDown, SgWM::kLeftButtonBit, 120, 60);
    send(SgWM::kLButtonUp, 0, 120, 60);
    EXPECT_TRUE(tip1->Selectable()) << "after finishing the tips can be picked";
    EXPECT_TRUE(tip2->Selectable());
    // The first SgBText under the root is the tape's label, which shows the tip distance.
    EXPECT_NEAR(std::stod(LabelText(m_facade->GetRoot())), (second - first).Length(), 1e-5);
    EXPECT_EQ(RootChildren(), children + 1);
    // Undo removes the whole tape, adds back nothing, and clears button 76.
    m_facade->GetSelectionEditing().Undo(false);
    EXPECT_EQ(FindNodeByName::Lookup("Tip1", m_facade->GetRoot()), nullptr) << "the tape is one step";
    EXPECT_EQ(m_states.Last(76), 0) << "undo ends the tool and its button";
}

} // namespace

namespace {

// Written and read back, a tape still measures and a colour link still
// drives its colour.
TEST_F(AnnotateTest, ATapeReadBackStillMeasures)
{
    SgTransform *transforms[2] = {};
    SgObject *objects[4] = {};
    // A plain tape; tip 2 is then moved to (0, 2, 0) so the written file holds a length of 2.
    ASSERT_NE(m_facade->GetAnnotations().CreateMeasureTape(transforms, objects, 0), nullptr);
    transforms[1]->m_translation = Vec3(0, 2, 0);
    // The scene is written to text and read back; the text is printed with any failed assertion.
    const std::string text = m_facade->GetFiles().SaveToStringFix();
    std::istringstream in(text);
    m_facade->GetFiles().ReadFileStream(in, true, "tape.kvrx");
    // The tip is looked up by name in the scene that was read, not taken from the arrays filled
    // before writing.
    auto *tip2 = dynamic_cast<SgObject *>(FindNodeByName::Lookup("Tip2", m_facade->GetRoot()));
    ASSERT_NE(tip2, nullptr) << text;
    EXPECT_EQ(std::stod(LabelText(m_facade->GetRoot())), 2.0);
    // The read-back label still follows the tips, and tip 2 at (0, 0, 7) reads 7.
    tip2->GetTransform()->m_translation = Vec3(0, 0, 7);
    EXPECT_EQ(std::stod(LabelText(m_facade->GetRoot())), 7.0) << "the label still follows the tips";
}

TEST_F(AnnotateTest, AColourLinkSurvivesWriting)
{
    AddBall("A", Vec3(0.25, 0.5, 0.75));
    AddBall("B", Vec3(0, 0, 0));
    m_facade->GetSelectionEditing().ChangeSelection(0);
    // Mode 2 links B's colour to A's translation before the scene is written.
    m_facade->GetAnnotations().TestRubber(2);
    const std::string text = m_facade->GetFiles().SaveToStringFix();
    std::istringstream in(text);
    m_facade->GetFiles().ReadFileStream(in, true, "link.kvrx");
    // The balls are found again by name, since the read replaced what AddBall returned.
    auto *a = dynamic_cast<SgObject *>(FindNodeByName::Lookup("A", m_facade->GetRoot()));
    auto *b = dynamic_cast<SgObject *>(FindNodeByName::Lookup("B", m_facade->GetRoot()));
    ASSERT_NE(a, nullptr) << text;
    ASSERT_NE(b, nullptr) << text;
    // B read back carries A's (0.25, 0.5, 0.75) with alpha 1.
    EXPECT_EQ(Diffuse(b), Color(0.25f, 0.5f, 0.75f, 1)) << text;
    a->GetTransform()->m_translation = Vec3(0.5, 0, 1);
    // Moving A to (0.5, 0, 1) recolours B, so the link itself was read, not only the last colour.
    EXPECT_EQ(Diffuse(b), Color(0.5f, 0, 1, 1)) << "the link still drives B";
}

} // namespace

namespace {

// The commands that work on the selection leave the scene as it was when the
// selection is not theirs: none, one object where two are needed, three.
TEST_F(AnnotateTest, SelectionCommandsOnASelectionTheyCannotUseChangeNothing)
{
    // Three balls let each command see selections of size 0 to 3.
    SgObject *balls[3] = {AddBall("A", Vec3(0, 0, 0)), AddBall("B", Vec3(1, 0, 0)), AddBall("C", Vec3(2, 0, 0))};
    using Run = void (*)(drevon::CDrevon &);
    const struct {
        const char *name;
        Run run;
        // OnAnnotation refuses every size but 1, modes 0 to 3 every size but 2, and modes 4 and -1
        // every size.
        std::vector<int> refused;  // selection sizes the command leaves alone
    } commands[] = {
        {"OnAnnotation", [](drevon::CDrevon &f) { f.GetAnnotations().OnAnnotation(); }, {0, 2, 3}},
        {"TestRubber(0)", [](drevon::CDrevon &f) { f.GetAnnotations().TestRubber(0); }, {0, 1, 3}},
        {"TestRubber(1)", [](drevon::CDrevon &f) { f.GetAnnotations().TestRubber(1); }, {0, 1, 3}},
        {"TestRubber(2)", [](drevon::CDrevon &f) { f.GetAnnotations().TestRubber(2); }, {0, 1, 3}},
        {"TestRubber(3)", [](drevon::CDrevon &f) { f.GetAnnotations().TestRubber(3); }, {0, 1, 3}},
        {"TestRubber(4)", [](drevon::CDrevon &f) { f.GetAnnotations().TestRubber(4); }, {0, 1, 2, 3}},
        {"TestRubber(-1)", [](drevon::CDrevon &f) { f.GetAnnotations().TestRubber(-1); }, {0, 1, 2, 3}},
    };
    for (const auto &command : commands) {
        for (int size : command.refused) {
            // ChangeSelection(1) empties the selection, then the first `size` balls are selected.
            m_facade->GetSelectionEditing().ChangeSelection(1);
            for (int i = 0; i < size; ++i)
                Selection()->Select(balls[i], 0);
            ASSERT_EQ(Selection()->GetSelCount(), size);
            // The whole written scene is compared, so any added, removed or changed node shows up.
            const std::string before = m_facade->GetFiles().SaveToStringFix();
            // Whether undo steps exist is recorded before running, so an undo step added by a
            // refused command is caught when the stack was empty.
            const bool undoable = Document()->History().IsUndoStackNonEmpty();
            command.run(*m_facade);
            EXPECT_EQ(m_facade->GetFiles().SaveToStringFix(), before)
                << command.name << " with " << size << " selected";
            EXPECT_EQ(Document()->History().IsUndoStackNonEmpty(), undoable) << command.name << " with " << size;
        }
    }
}

} // namespace
