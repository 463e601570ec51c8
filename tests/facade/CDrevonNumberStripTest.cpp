// The number strip edits what is selected: after every change of what that
// is (undo, redo, open, new, delete, a click elsewhere) it shows the
// selection's numbers or nothing, and a number typed is taken as the value
// it names, every digit of the others kept.
#include <functional>
#include <iomanip>
#include <numbers>
#include <string>
#include <vector>

#include "engine/core/SgPath.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocumentFiles.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgTransform.h"
#include "facade/CommandRecord.h"
#include "facade/Creation.h"
#include "facade/FieldEditing.h"
#include "facade/SceneFiles.h"
#include "facade/SelectionEditing.h"
#include "platform/controls/SgVectorFieldModel.h"
#include "tests/facade/FacadeTestSupport.h"
#include "engine/document/SgUndoHistory.h"

using namespace facadetest;

namespace {

class NumberStripTest : public FacadeTest {
public:
    void SetUp() override
    {
        FacadeTest::SetUp();
        static const char *const kNames[] = {"X", "Y", "Z", "Angle", "Value", "Value"};
        m_editor = m_facade->GetFieldEditing().CreateEditor(6, kNames);
        ASSERT_EQ(m_facade->GetFiles().OpenFile(FENNIX_TEST_DATA "/sample_scene.kvrx", true),
                  SgDocumentFiles::kReadDone);
        Document()->History().ResetUndo();
    }

    std::string Text() { return m_facade->GetFiles().SaveToStringFix(); }
    SgObject *Named(const char *name) { return AsSgObject(Document()->FindNode(name)); }
    Vec3 Place(const char *name) { return Named(name)->GetTransform()->m_translation.Get(true); }

    void Select(const char *name, int flag = 1)
    {
        SgPath path(*m_facade->GetRoot());
        path.Append(Named(name));
        Selection()->Select(path, flag);
    }

    // What a person does: a number typed into a row, then Enter (the
    // window's view hands the taken number on to the facade).
    void Type(int row, const char *text)
    {
        SgNumSpinModel *spin = m_editor->GetNumSpin(row);
        if (text)
            spin->SetText(text);
        spin->Step(0);
        m_facade->GetFieldEditing().TakeNumbers();
    }

    // The shown rows' texts, or "off" for a strip that takes nothing.
    std::string Shown() const
    {
        if (!m_editor->IsEnabled())
            return "off";
        std::string shown;
        for (int i = 0; i < m_editor->GetRowCount(); ++i)
            if (m_editor->GetRow(i)->shown)
                shown += (shown.empty() ? "" : " ") + m_editor->GetNumSpin(i)->GetText();
        return shown;
    }

protected:
    SgVectorFieldModel *m_editor = nullptr;
    NoCommandWindow m_window;
};

// Click the box (X -3), X = 2, Ctrl+Z (the box back at -3 and no longer
// selected), X = 5: nothing may move, least of all the box by 5 - 2.
TEST_F(NumberStripTest, AfterUndoANumberTypedMovesNothingUnselected)
{
    Select("box");
    EXPECT_EQ(Shown(), "-3.000 0.000 0.000");
    Type(0, "2");
    EXPECT_EQ(Place("box"), Vec3(2, 0, 0));
    m_facade->GetSelectionEditing().Undo(false);
    ASSERT_EQ(Place("box"), Vec3(-3, 0, 0));
    ASSERT_EQ(Selection()->GetSelCount(), 0);
    EXPECT_EQ(Shown(), "off") << "the strip still shows the numbers of an object no longer selected";
    const std::string undone = Text();
    Type(0, "5");
    EXPECT_EQ(Text(), undone) << "a number typed after the undo changed the scene";
    // Selected again, the box goes exactly where the number says.
    Select("box");
    EXPECT_EQ(Shown(), "-3.000 0.000 0.000");
    Type(0, "5");
    EXPECT_EQ(Place("box"), Vec3(5, 0, 0));
}

struct FollowCase {
    const char *what;
    // Selects and edits before the change.
    std::function<void(NumberStripTest &)> before;
    std::function<void(NumberStripTest &, drevon::CDrevon &, drevon::CommandWindow &)> change;
    // What the strip shows after it, and the object X = 7 moves then (null:
    // none; the scene text stays).
    const char *shown;
    const char *moved;
};

TEST_F(NumberStripTest, AfterEachChangeOfTheSelectionTheStripShowsItOrNothing)
{
    using F = drevon::CDrevon;
    using W = drevon::CommandWindow;
    using T = NumberStripTest;
    const FollowCase cases[] = {
        {"undo", [](T &t) {
             t.Select("box");
             t.Type(0, "2");
         },
         [](T &, F &f, W &) { f.GetSelectionEditing().Undo(false); }, "off", nullptr},
        {"redo", [](T &t) {
             t.Select("box");
             t.Type(0, "2");
         },
         [](T &t, F &f, W &) {
             f.GetSelectionEditing().Undo(false);
             t.Select("box");
             f.GetSelectionEditing().Undo(true);
         },
         "off", nullptr},
        {"delete", [](T &t) { t.Select("box"); },
         [](T &, F &f, W &) { f.GetSelectionEditing().Edit(drevon::SelectionEditing::kDelete); }, "off", nullptr},
        {"open", [](T &t) { t.Select("box"); },
         [](T &, F &f, W &) { f.GetFiles().OpenFile(FENNIX_TEST_DATA "/sample_scene.kvrx", true); }, "off", nullptr},
        {"new scene", [](T &t) { t.Select("box"); },
         [](T &, F &f, W &w) { drevon::RunCommand(drevon::cmd::kNewScene, f, w); }, "off", nullptr},
        {"a click on empty space", [](T &t) { t.Select("box"); },
         [](T &, F &f, W &) { f.GetDocument()->GetSelectionHandler()->Select(SgPath(), 1); }, "off", nullptr},
        {"a click on another object", [](T &t) { t.Select("box"); },
         [](T &t, F &, W &) { t.Select("twin box"); }, "3.000 0.000 0.000", "twin box"},
        {"the later of two taken out of the selection",
         [](T &t) {
             t.Select("box");
             t.Select("twin box", 0);
         },
         [](T &t, F &f, W &) {
             SgPath twin(*f.GetRoot());
             twin.Append(t.Named("twin box"));
             f.GetDocument()->GetSelectionHandler()->Deselect(twin, true);
         },
         "-3.000 0.000 0.000", "box"},
    };
    for (const FollowCase &c : cases) {
        ASSERT_EQ(m_facade->GetFiles().OpenFile(FENNIX_TEST_DATA "/sample_scene.kvrx", true),
                  SgDocumentFiles::kReadDone);
        Document()->History().ResetUndo();
        c.before(*this);
        c.change(*this, *m_facade, m_window);
        EXPECT_EQ(Shown(), c.shown) << c.what;
        const std::string text = Text();
        const Vec3 start = c.moved && Named(c.moved) ? Place(c.moved) : Vec3();
        Type(0, "7");
        if (!c.moved) {
            EXPECT_EQ(Text(), text) << c.what << ": X = 7 changed the scene";
            continue;
        }
        ASSERT_NE(Named(c.moved), nullptr) << c.what;
        EXPECT_EQ(Place(c.moved), Vec3(7, start.y, start.z)) << c.what;
        for (const char *other : {"box", "twin box"})
            if (std::string(other) != c.moved && Named(other)) {
                EXPECT_NE(Place(other).x, 7.0) << c.what << ": " << other << " moved too";
            }
    }
}

// A box at (-3.14159265, 0.27182818, 0): Z = 1 moves it to exactly
// (-3.14159265, 0.27182818, 1), not to the three decimals the strip shows;
// Enter on a row as it stands changes nothing and makes no undo step.
TEST_F(NumberStripTest, ANumberTypedKeepsEveryDigitOfTheOthers)
{
    const Vec3 start(-3.14159265, 0.27182818, 0);
    Named("box")->GetTransform()->m_translation.Set(start);
    Document()->History().ResetUndo();
    Select("box");
    EXPECT_EQ(Shown(), "-3.142 0.272 0.000");
    Document()->History().ResetUndo();
    const std::string text = Text();
    for (int row = 0; row < 3; ++row) {
        Type(row, nullptr);
        EXPECT_EQ(Text(), text) << "Enter on row " << row << " as it stands";
        EXPECT_FALSE(Document()->History().IsUndoStackNonEmpty()) << "Enter on row " << row << " made an undo step";
    }
    Type(2, "1");
    EXPECT_EQ(Place("box"), Vec3(start.x, start.y, 1.0));
    Type(0, "-2.718281828459");
    EXPECT_EQ(Place("box"), Vec3(-2.718281828459, start.y, 1.0));
}

} // namespace

namespace {

// Whatever manipulator shows them, the strip's numbers are the field's
// values, and a number typed is the value the field takes: the box turned
// by 30 degrees, Angle = 45 turns it to 45, not to 30 + 45; its scale of 1,
// X = 2 makes it 2, not 1 plus 2 carried through its turn.
TEST_F(NumberStripTest, ANumberTypedForATurnOrAScaleIsTheValueItTakes)
{
    using drevon::Creation;
    struct Case {
        const char *what;
        Creation::Manipulator manipulator;
        const char *shown;
        int row;
        const char *typed;
        std::function<void(SgTransform &)> check;
    };
    const Case cases[] = {
        {"trackball", Creation::kTrackball, "0.000 1.000 0.000 30.000", 3, "45",
         [](SgTransform &t) {
             EXPECT_NEAR(t.m_rotation.Get(true).GetAngle(), std::numbers::pi / 4, 1e-12);
             EXPECT_NEAR(t.m_rotation.Get(true).GetAxis().y, 1.0, 1e-12);
         }},
        {"scale", Creation::kScale, "1.000 1.000 1.000", 0, "2",
         [](SgTransform &t) { EXPECT_EQ(t.m_scaleFactor.Get(true), Vec3(2, 1, 1)); }},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(m_facade->GetFiles().OpenFile(FENNIX_TEST_DATA "/sample_scene.kvrx", true),
                  SgDocumentFiles::kReadDone);
        m_facade->GetCreation().AddSelectionManip(c.manipulator);
        Select("box");
        EXPECT_EQ(Shown(), c.shown) << c.what;
        Type(c.row, c.typed);
        SCOPED_TRACE(c.what);
        c.check(*Named("box")->GetTransform());
        // The same number taken again changes nothing more.
        const std::string text = Text();
        Type(c.row, c.typed);
        EXPECT_EQ(Text(), text) << c.what << ": the number taken a second time changed the scene";
    }
}

} // namespace

namespace {

// Three objects selected (the box last, whose numbers the strip shows): a
// number typed is the value every selected object takes in that row, each
// keeping its own numbers in the rows left as they stood, and one undo step
// takes all of it back.
TEST_F(NumberStripTest, ANumberTypedWithSeveralSelectedIsTakenByEach)
{
    using drevon::Creation;
    struct Case {
        const char *what;
        Creation::Manipulator manipulator;
        const char *shown;
        int row;
        const char *typed;
        // The box, the twin box and the ring afterwards.
        std::function<void(SgTransform &box, SgTransform &twin, SgTransform &ring)> check;
    };
    const Case cases[] = {
        {"move", Creation::kMoveArrows, "-3.000 0.000 0.000", 0, "4",
         [](SgTransform &box, SgTransform &twin, SgTransform &ring) {
             EXPECT_EQ(box.m_translation.Get(true), Vec3(4, 0, 0));
             EXPECT_EQ(twin.m_translation.Get(true), Vec3(4, 0, 0));
             EXPECT_EQ(ring.m_translation.Get(true), Vec3(4, 0, -4));
         }},
        {"move in height", Creation::kMoveArrows, "-3.000 0.000 0.000", 2, "1.5",
         [](SgTransform &box, SgTransform &twin, SgTransform &ring) {
             EXPECT_EQ(box.m_translation.Get(true), Vec3(-3, 0, 1.5));
             EXPECT_EQ(twin.m_translation.Get(true), Vec3(3, 0, 1.5));
             EXPECT_EQ(ring.m_translation.Get(true), Vec3(0, 0, 1.5));
         }},
        {"scale", Creation::kScale, "1.000 1.000 1.000", 1, "2",
         [](SgTransform &box, SgTransform &twin, SgTransform &ring) {
             EXPECT_EQ(box.m_scaleFactor.Get(true), Vec3(1, 2, 1));
             EXPECT_EQ(twin.m_scaleFactor.Get(true), Vec3(0.5, 2, 0.5));
             EXPECT_EQ(ring.m_scaleFactor.Get(true), Vec3(1, 2, 1));
         }},
        {"turn", Creation::kTrackball, "0.000 1.000 0.000 30.000", 3, "45",
         [](SgTransform &box, SgTransform &twin, SgTransform &ring) {
             for (SgTransform *t : {&box, &twin, &ring})
                 EXPECT_NEAR(t->m_rotation.Get(true).GetAngle(), std::numbers::pi / 4, 1e-12);
             EXPECT_NEAR(box.m_rotation.Get(true).GetAxis().y, 1.0, 1e-12);
             EXPECT_NEAR(twin.m_rotation.Get(true).GetAxis().y, 1.0, 1e-12);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(m_facade->GetFiles().OpenFile(FENNIX_TEST_DATA "/sample_scene.kvrx", true),
                  SgDocumentFiles::kReadDone);
        Document()->History().ResetUndo();
        m_facade->GetCreation().AddSelectionManip(c.manipulator);
        Select("ring");
        Select("twin box", 0);
        Select("box", 0);
        ASSERT_EQ(Selection()->GetSelCount(), 3);
        EXPECT_EQ(Shown(), c.shown);
        const std::string before = Text();
        Type(c.row, c.typed);
        c.check(*Named("box")->GetTransform(), *Named("twin box")->GetTransform(), *Named("ring")->GetTransform());
        EXPECT_EQ(Selection()->GetSelCount(), 3) << "the selection changed";
        m_facade->GetSelectionEditing().Undo(false);
        EXPECT_EQ(Text(), before) << "one undo did not take the typed number back from every object";
    }
}

} // namespace

namespace {

// A number typed for where an object stands is the value saved: the strip
// shows the object's place, and the typed number is not added to it as a
// difference (0.83 typed over 0.1 came out 0.8299999999999998).
TEST_F(NumberStripTest, APlaceTypedIsSavedAsTyped)
{
    const Vec3 starts[] = {Vec3(-3, 0, 0), Vec3(0.1, 0.2, 0.3), Vec3(900.3, -7.77, 1e-9),
                           Vec3(-3.14159265, 0.27182818, 0)};
    const char *const typed[] = {"0.83", "0.1", "-2.718281828459", "1e-7", "999.123456789", "0.3", "-0.7", "0"};
    for (const Vec3 &start : starts)
        for (int row = 0; row < 3; ++row)
            for (const char *text : typed) {
                SCOPED_TRACE(std::string(text) + " typed in row " + std::to_string(row));
                Selection()->DeselectAll();
                Named("box")->GetTransform()->m_translation.Set(start);
                Select("box");
                Type(row, text);
                Vec3 expected = start;
                expected[row] = std::stod(text);
                const Vec3 place = Place("box");
                EXPECT_EQ(place, expected) << std::setprecision(17) << "(" << place.x << ", " << place.y << ", "
                                           << place.z << ")";
            }
}

// What the strip told the status line: the texts of the edit-done notices.
class NumberStripRefusalTest : public NumberStripTest {
public:
    void SetUp() override
    {
        NumberStripTest::SetUp();
        m_told = m_facade->GetHostEvents().SubscribeEditDone([this](const std::string &text) { m_status.push_back(text); });
    }

protected:
    std::vector<std::string> m_status;
    drevon::HostSubscription m_told;
};

// A text that is no number, typed into any row of the strip: the status
// line says why it was refused, the row shows the object's value again, and
// the scene is as it was. A number beyond the strip's range is taken as the
// nearer end, and the status line says so.
TEST_F(NumberStripRefusalTest, ARefusedNumberIsSaidOnTheStatusLineAndTheRowShowsTheValue)
{
    struct Case {
        const char *typed;
        // The row's text afterwards; null: the object's value as before.
        const char *clampedTo;
    };
    const Case kCases[] = {{"abc", nullptr},  {"nan", nullptr},  {"inf", nullptr},           {"-inf", nullptr},
                           {"1,5", nullptr},  {"0x10", nullptr}, {"2 3", nullptr},           {"1e39", "1000.000"},
                           {"-5000", "-1000.000"}};
    const struct {
        const char *name;
        int row;
    } kRows[] = {{"X", 0}, {"Y", 1}, {"Z", 2}};
    m_facade->GetCreation().AddSelectionManip(drevon::Creation::kMoveArrows);
    Select("box");
    const std::string shown = Shown();
    ASSERT_EQ(shown, "-3.000 0.000 0.000");
    const std::string before = Text();
    for (const auto &row : kRows)
        for (const Case &c : kCases) {
            SCOPED_TRACE(std::string(row.name) + " typed " + c.typed);
            m_status.clear();
            Type(row.row, c.typed);
            ASSERT_EQ(m_status.size(), 1u) << "what became of the text was not said once on the status line";
            const std::string &told = m_status.front();
            EXPECT_NE(told.find(row.name), std::string::npos) << "the message does not name the row: " << told;
            EXPECT_NE(told.find(c.typed), std::string::npos) << "the message does not name what was typed: " << told;
            EXPECT_NE(told.find("number"), std::string::npos) << "the message does not say what is wanted: " << told;
            if (!c.clampedTo) {
                EXPECT_EQ(Shown(), shown) << "the row does not show the object's value again";
                EXPECT_EQ(Text(), before) << "a refused text changed the scene";
                continue;
            }
            EXPECT_EQ(m_editor->GetNumSpin(row.row)->GetText(), c.clampedTo);
            EXPECT_NE(told.find(c.clampedTo), std::string::npos) << "the message does not say what was taken: " << told;
            m_facade->GetSelectionEditing().Undo(false);
            ASSERT_EQ(Text(), before) << "one undo did not take the clamped number back";
            Select("box");
            ASSERT_EQ(Shown(), shown);
        }
}

// An angle typed with several objects selected, one of whose rotations a
// connection drives: the others turn, the driven one keeps its rotation, and
// the status line names it and says why, whether the strip shows its
// numbers or another's.
TEST_F(NumberStripRefusalTest, AnAngleASelectedObjectCannotTakeIsSaid)
{
    const struct {
        const char *what;
        const char *first;
        const char *last;
    } kOrders[] = {{"the driven one chosen last", "box", "twin box"}, {"the driven one chosen first", "twin box", "box"}};
    for (const auto &order : kOrders) {
        SCOPED_TRACE(order.what);
        ASSERT_EQ(m_facade->GetFiles().OpenFile(FENNIX_TEST_DATA "/sample_scene.kvrx", true),
                  SgDocumentFiles::kReadDone);
        m_facade->GetCreation().AddSelectionManip(drevon::Creation::kTrackball);
        SgTransform *ring = Named("ring")->GetTransform();
        SgTransform *twin = Named("twin box")->GetTransform();
        ASSERT_TRUE(ring->m_rotation.AsOutput().Connect(twin->m_rotation.AsInput()));
        const Rotation driven = twin->m_rotation.Get(true);
        Select(order.first);
        Select(order.last, 0);
        ASSERT_EQ(Selection()->GetSelCount(), 2);
        m_status.clear();
        Type(3, "45");
        EXPECT_NEAR(Named("box")->GetTransform()->m_rotation.Get(true).GetAngle(), std::numbers::pi / 4, 1e-12);
        EXPECT_TRUE(twin->m_rotation.Get(true) == driven) << "a driven rotation changed";
        ASSERT_EQ(m_status.size(), 1u) << "nothing said why the twin box kept its rotation";
        EXPECT_NE(m_status.front().find("twin box"), std::string::npos) << m_status.front();
        EXPECT_NE(m_status.front().find("connection"), std::string::npos) << m_status.front();
    }
}

} // namespace
