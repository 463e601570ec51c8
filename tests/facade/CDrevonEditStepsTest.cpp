// The everyday edits on a selection: copy and paste leave the source as it
// was, and every command is one undo step that gives the scene text back
// exactly and is redone as one.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/SgKeyPoint.h"
#include "engine/core/SgSeparator.h"
#include "engine/nodes/geometry/SgCube.h"
#include "engine/document/SgDocumentFiles.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgTransform.h"
#include "facade/CommandRecord.h"
#include "facade/Annotations.h"
#include "facade/Modelling.h"
#include "facade/SceneAccess.h"
#include "facade/SceneFiles.h"
#include "facade/SelectionEditing.h"
#include "tests/facade/FacadeTestSupport.h"
#include "engine/document/SgUndoHistory.h"

using namespace facadetest;

namespace {

class EditStepsTest : public FacadeTest {
protected:
    void SetUp() override
    {
        FacadeTest::SetUp();
        ASSERT_EQ(m_facade->GetFiles().OpenFile(FENNIX_TEST_DATA "/sample_scene.kvrx", true),
                  SgDocumentFiles::kReadDone);
        Document()->History().ResetUndo();
    }

    std::string Text() { return m_facade->GetFiles().SaveToStringFix(); }

    SgObject *Named(const char *name) { return AsSgObject(Document()->FindNode(name)); }

    void SelectNamed(const char *name)
    {
        SgObject *object = Named(name);
        ASSERT_NE(object, nullptr) << name;
        SgPath path(*m_facade->GetRoot());
        path.Append(object);
        Selection()->Select(path, 0);
    }

    // The block an object is written as: from its name line to the next
    // object's start.
    static std::string ObjectBlock(const std::string &text, const std::string &name)
    {
        const size_t at = text.find("NodeName\t\"" + name + "\"");
        if (at == std::string::npos)
            return std::string();
        const size_t end = text.find("Object {", at);
        return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    }

    int UndoSteps()
    {
        int steps = 0;
        while (Document()->History().IsUndoStackNonEmpty() && steps < 100) {
            m_facade->GetSelectionEditing().Undo(false);
            ++steps;
        }
        return steps;
    }
};

TEST_F(EditStepsTest, PasteLeavesTheSourceAsItWasAndTheCopyMovesAlone)
{
    const std::string before = Text();
    const std::string boxBlock = ObjectBlock(before, "box");
    ASSERT_FALSE(boxBlock.empty());
    SgObject *box = Named("box");
    const int children = m_facade->GetRoot()->GetNumChildren();

    SelectNamed("box");
    PressButton(*m_facade, 103);
    PressButton(*m_facade, 104);

    ASSERT_EQ(m_facade->GetRoot()->GetNumChildren(), children + 1) << "one copy should be pasted";
    auto *copy = AsSgObject(m_facade->GetRoot()->GetChildList().back());
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, box);
    EXPECT_EQ(box->GetName(), "box") << "the source keeps its name";
    EXPECT_FALSE(copy->IsClone()) << "a paste is an independent copy";
    EXPECT_EQ(ObjectBlock(Text(), "box"), boxBlock) << "the source keeps its text byte for byte";
    ASSERT_EQ(Selection()->GetSelCount(), 1) << "the copy is what is selected after the paste";
    EXPECT_EQ(AsSgObject(Selection()->GetPathList().GetAt(Selection()->GetPathList().GetFirst()).GetObject(true)), copy);

    const Vec3 sourcePlace = box->GetMove();
    copy->SetMove(Vec3(7, 7, 7));
    EXPECT_EQ(box->GetMove(), sourcePlace) << "moving the copy moved the source";

    EXPECT_EQ(UndoSteps(), 2) << "the paste and the move are one step each";
    EXPECT_EQ(Text(), before) << "undoing the paste gives the scene text back exactly";
}

// A linked paste is its own command: an instance that shows the source
// itself, which keeps its name, place and text (it only gains the name the
// text shares it under); one Undo gives the scene text back exactly.
TEST_F(EditStepsTest, PasteLinkedShowsTheSourceWithoutTouchingIt)
{
    const drevon::CommandRecord *record = drevon::FindCommand(drevon::cmd::kPasteLinked);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->menu, "Edit");
    EXPECT_STREQ(record->label, "Paste Lin&ked");
    EXPECT_FALSE(drevon::IsCommandEnabled(drevon::cmd::kPasteLinked, *m_facade)) << "nothing was copied";

    const std::string before = Text();
    const std::string boxBlock = ObjectBlock(before, "box");
    ASSERT_FALSE(boxBlock.empty());
    SgObject *box = Named("box");
    const Vec3 sourcePlace = box->GetMove();
    const int at = m_facade->GetRoot()->IndexOf(box);
    const int children = m_facade->GetRoot()->GetNumChildren();

    SelectNamed("box");
    PressButton(*m_facade, 103);
    ASSERT_TRUE(drevon::IsCommandEnabled(drevon::cmd::kPasteLinked, *m_facade));
    NoCommandWindow window;
    ASSERT_TRUE(drevon::RunCommand(drevon::cmd::kPasteLinked, *m_facade, window));

    ASSERT_EQ(m_facade->GetRoot()->GetNumChildren(), children + 1) << "one instance should be pasted";
    auto *instance = AsSgObject(m_facade->GetRoot()->GetChildList().back());
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(instance->IsClone());
    EXPECT_EQ(box->GetName(), "box") << "the source keeps its name";
    EXPECT_EQ(box->GetMove(), sourcePlace) << "the source keeps its place";
    EXPECT_EQ(m_facade->GetRoot()->IndexOf(box), at);
    const std::string linked = ObjectBlock(Text(), "box");
    EXPECT_NE(linked.find(boxBlock), std::string::npos) << "the source's own text changed:\n" << linked;
    ASSERT_EQ(Selection()->GetSelCount(), 1) << "the instance is what is selected after the paste";

    instance->SetMove(Vec3(0, 5, 0));
    EXPECT_EQ(box->GetMove(), sourcePlace) << "moving the instance moved the source";

    EXPECT_EQ(UndoSteps(), 2) << "the paste and the move are one step each";
    EXPECT_EQ(Text(), before) << "undoing the linked paste gives the scene text back exactly";
}

TEST_F(EditStepsTest, SelectionCommandsAreOneUndoStepThatGivesTheTextBack)
{
    struct Case {
        const char *what;
        int button;
        std::vector<const char *> selected; // empty: every object
        std::function<void(drevon::CDrevon &)> run;
    };
    using F = drevon::CDrevon;
    const Case cases[] = {
        {"delete", 102, {}, [](F &f) { PressButton(f, 102); }},
        {"group", 100, {}, [](F &f) { PressButton(f, 100); }},
        {"ungroup of a group", 101, {}, [](F &f) { PressButton(f, 101); }},
        {"paste", 104, {}, [](F &f) { PressButton(f, 104); }},
        {"difference", 110, {"box", "twin box"}, [](F &f) { PressButton(f, 110); }},
        {"rubber line", drevon::button::kRubberLine, {"box", "twin box"},
         [](F &f) { f.GetAnnotations().OnRubberLineButton(0); }},
        {"annotation", drevon::button::kAnnotation, {"box"}, [](F &f) { f.GetAnnotations().OnAnnotationButton(0); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Selection()->DeselectAll();
        if (c.selected.empty())
            Selection()->SelectAll(m_facade->GetRoot());
        for (const char *name : c.selected)
            SelectNamed(name);
        if (c.button == 101) {
            // A group to take apart, made and then forgotten by the history.
            PressButton(*m_facade, 100);
            Document()->History().ResetUndo();
        }
        if (c.button == 104)
            PressButton(*m_facade, 103);
        const std::string before = Text();
        ASSERT_GT(Selection()->GetSelCount(), 0);
        c.run(*m_facade);
        const std::string after = Text();
        ASSERT_NE(after, before) << "the command changed nothing";
        m_facade->GetSelectionEditing().Undo(false);
        EXPECT_EQ(Text(), before) << "one undo step gives the text back";
        EXPECT_FALSE(Document()->History().IsUndoStackNonEmpty()) << "the command left more than one step";
        m_facade->GetSelectionEditing().Undo(true);
        EXPECT_EQ(Text(), after) << "one redo makes the command again";
        m_facade->GetSelectionEditing().Undo(false);
        Document()->History().ResetUndo();
    }
}

// A user's session of edits of different kinds, one after another: undone
// step by step, each Undo gives the text the scene had before that step;
// redone, each Redo the text after it; a new edit after some undos drops
// what could have been redone, and undoing everything gives the opening.
TEST_F(EditStepsTest, ASessionOfMixedEditsIsUndoneAndRedoneStepByStep)
{
    struct Step {
        const char *what;
        std::vector<const char *> selected; // empty: every object
        std::function<void(drevon::CDrevon &)> run;
    };
    using F = drevon::CDrevon;
    const Step steps[] = {
        {"copy and paste of the ring", {"ring"}, [](F &f) { PressButton(f, 103); PressButton(f, 104); }},
        {"a field typed in", {}, [](F &f) { f.GetSceneAccess().SetFieldValue("ring", "hide", "1"); }},
        {"difference", {"box", "twin box"}, [](F &f) { PressButton(f, 110); }},
        {"annotation", {"ring"}, [](F &f) { f.GetAnnotations().OnAnnotationButton(0); }},
        {"group of everything", {}, [](F &f) { PressButton(f, 100); }},
        {"ungroup", {}, [](F &f) { PressButton(f, 101); }},
        {"delete of everything", {}, [](F &f) { PressButton(f, 102); }},
    };
    std::vector<std::string> texts{Text()};
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        Selection()->DeselectAll();
        if (step.selected.empty())
            Selection()->SelectAll(m_facade->GetRoot());
        for (const char *name : step.selected)
            SelectNamed(name);
        {
            SgKeyPoint keyPoint(Document());
            step.run(*m_facade);
        }
        texts.push_back(Text());
        ASSERT_NE(texts.back(), texts[texts.size() - 2]) << "the step changed nothing";
    }
    const int count = static_cast<int>(std::size(steps));
    for (int k = count; k > 0; --k) {
        SCOPED_TRACE(std::string("undo of ") + steps[k - 1].what);
        ASSERT_TRUE(Document()->History().IsUndoStackNonEmpty());
        m_facade->GetSelectionEditing().Undo(false);
        EXPECT_EQ(Text(), texts[k - 1]);
    }
    EXPECT_FALSE(Document()->History().IsUndoStackNonEmpty()) << "more steps than edits";
    for (int k = 1; k <= count; ++k) {
        SCOPED_TRACE(std::string("redo of ") + steps[k - 1].what);
        ASSERT_TRUE(Document()->History().IsRedoStackNonEmpty());
        m_facade->GetSelectionEditing().Undo(true);
        EXPECT_EQ(Text(), texts[k]);
    }
    EXPECT_FALSE(Document()->History().IsRedoStackNonEmpty());
    // Back to before the group, then another edit there.
    for (int k = count; k > 4; --k)
        m_facade->GetSelectionEditing().Undo(false);
    ASSERT_EQ(Text(), texts[4]);
    Selection()->DeselectAll();
    SelectNamed("ring");
    {
        SgKeyPoint keyPoint(Document());
        PressButton(*m_facade, 102);
    }
    EXPECT_FALSE(Document()->History().IsRedoStackNonEmpty()) << "a new edit kept the undone ones for redo";
    EXPECT_EQ(UndoSteps(), 5) << "four steps before the new edit and the new edit";
    EXPECT_EQ(Text(), texts[0]) << "undoing everything gives the opening text";
}

// Selecting shows the manipulators; an object written without a Transform
// is written so still while it is selected and after.
TEST_F(EditStepsTest, SelectingAnObjectWithoutATransformLeavesItsTextAlone)
{
    auto *bare = new SgObject(false, false);
    bare->SetName("bare");
    bare->AddChild(new SgCube);
    m_facade->GetRoot()->AddChild(bare);
    ASSERT_EQ(bare->GetTransform(false), nullptr);
    const std::string before = Text();
    SelectNamed("bare");
    EXPECT_EQ(ObjectBlock(Text(), "bare"), ObjectBlock(before, "bare"));
    Selection()->DeselectAll();
    EXPECT_EQ(Text(), before);
    // Moved, it has a transform to write.
    SelectNamed("bare");
    bare->SetMove(Vec3(1, 0, 0));
    EXPECT_NE(ObjectBlock(Text(), "bare").find("translation (1,0,0)"), std::string::npos) << Text();
}

TEST_F(EditStepsTest, RedoPutsARemovedObjectBackAtItsPlace)
{
    // The sibling before the new object leaves while the command still runs,
    // as a creation tool standing last does.
    auto *tool = new SgSeparator;
    m_facade->GetRoot()->AddChild(tool);
    Document()->History().ResetUndo();
    auto *made = new SgObject(true, true);
    made->SetName("made");
    m_facade->GetRoot()->AddChild(made);
    {
        SgUndoRecordingPause pause(Document());
        m_facade->GetRoot()->DeleteChild(tool);
    }
    const int at = m_facade->GetRoot()->IndexOf(made);
    const std::string after = Text();
    m_facade->GetSelectionEditing().Undo(false);
    m_facade->GetSelectionEditing().Undo(true);
    EXPECT_EQ(m_facade->GetRoot()->IndexOf(made), at);
    EXPECT_EQ(Text(), after);
}

} // namespace

namespace {

TEST_F(EditStepsTest, AFailedSaveAsKeepsTheOldNameAndTheChanges)
{
    ScriptedChooser chooser;
    const std::string name = Document()->Files().GetFileName();
    ASSERT_FALSE(name.empty());
    SelectNamed("box");
    PressButton(*m_facade, 102);
    ASSERT_TRUE(m_facade->GetFiles().IsModified());
    chooser.Answer(std::string("/proc/fennix-cannot-write-here.kvrx"));
    {
        SgDiagCapture capture;
        PressButton(*m_facade, drevon::button::kSaveAs);
        EXPECT_TRUE(capture.Contains("Cannot")) << capture.GetText();
    }
    EXPECT_EQ(Document()->Files().GetFileName(), name) << "the document took the name it could not be written under";
    EXPECT_TRUE(m_facade->GetFiles().IsModified()) << "the changes look saved";
}

} // namespace

// A host marks where each of its steps starts (UndoOp 0 or 1) and then edits
// through the scene access: every mark begins a step of its own, also when
// two steps set the same field, so that one Undo takes back exactly one
// marked step.
TEST_F(EditStepsTest, EveryHostKeyPointStartsAStepOfItsOwn)
{
    struct Edit {
        const char *node;
        const char *field;
        const char *text;
    };
    // Fields of several nodes, the same field again and again among them,
    // values of distinct sizes.
    std::vector<Edit> edits;
    const char *nodes[] = {"ring", "box", "twin box"};
    for (int k = 0; k < 12; ++k) {
        static const char *values[] = {"1", "0"};
        edits.push_back({nodes[k % 3], "hide", values[(k / 3) % 2]});
    }
    edits.push_back({"ring", "layer", "3"});
    edits.push_back({"ring", "layer", "1"});
    for (int mark = drevon::SelectionEditing::kStartKeyPoint; mark <= drevon::SelectionEditing::kStartKeyPointAlso;
         ++mark) {
        SCOPED_TRACE("mark " + std::to_string(mark));
        Document()->History().ResetUndo();
        std::vector<std::string> texts{Text()};
        for (const Edit &edit : edits) {
            m_facade->GetSelectionEditing().UndoOp(mark);
            ASSERT_EQ(m_facade->GetSceneAccess().SetFieldValue(edit.node, edit.field, edit.text), 1)
                << edit.node << " " << edit.field;
            if (Text() != texts.back())
                texts.push_back(Text());
        }
        const int steps = static_cast<int>(texts.size()) - 1;
        ASSERT_GT(steps, 6) << "the edits should change the scene most times";
        for (int k = steps; k > 0; --k) {
            SCOPED_TRACE("undo back to text " + std::to_string(k - 1));
            ASSERT_TRUE(Document()->History().IsUndoStackNonEmpty()) << "fewer steps than marks";
            m_facade->GetSelectionEditing().Undo(false);
            ASSERT_EQ(Text(), texts[k - 1]);
        }
        for (int k = 1; k <= steps; ++k) {
            SCOPED_TRACE("redo to text " + std::to_string(k));
            ASSERT_TRUE(Document()->History().IsRedoStackNonEmpty());
            m_facade->GetSelectionEditing().Undo(true);
            ASSERT_EQ(Text(), texts[k]);
        }
        // Back to the start for the next mark.
        while (Document()->History().IsUndoStackNonEmpty())
            m_facade->GetSelectionEditing().Undo(false);
        ASSERT_EQ(Text(), texts[0]);
    }
}
