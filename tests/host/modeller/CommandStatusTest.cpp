// What the modeller's status line says after a command: every menu entry is
// either disabled or, run, acts or says why it could not.
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocumentFiles.h"
#include "engine/nodes/geometry/SgSphere.h"
#include "engine/nodes/object/SgObject.h"
#include "facade/CommandRecord.h"
#include "facade/CommandStatus.h"
#include "facade/ButtonTable.h"
#include "facade/Creation.h"
#include "facade/DialogTable.h"
#include "facade/SceneFiles.h"
#include "facade/SelectionEditing.h"
#include "facade/Viewing.h"
#include "platform/SgPdfPrinter.h"
#include "tests/engine/document/DocumentFileTestSupport.h"
#include "tests/facade/FacadeTestSupport.h"

using namespace facadetest;
using namespace drevon;
using namespace drevon::cmd;

namespace {

// Stands in for the window that commands act on. It counts exits instead of ending the process and
// remembers which toolbars are shown. It prints only through a function a test supplies; without
// one, Print returns false.
class QuietWindow : public CommandWindow {
public:
    bool Print() override { return print && print(); }
    void Exit() override { ++exits; }
    void ShowToolbar(Toolbar toolbar, bool show) override { shown[toolbar] = show; }
    bool IsToolbarShown(Toolbar toolbar) const override { return shown[toolbar]; }
    void About() override {}
    int exits = 0;
    // The listed values mark toolbars as shown; any toolbar past them starts hidden.
    bool shown[kToolbarCount] = {true, true, true};
    // What printing does here: nothing, unless a test says.
    std::function<bool()> print;
};

// Keeps every message a command would show in a box.
class CountingNotifier : public Notifier {
public:
    // Records the text and returns DefaultAnswer for the buttons, so a command's question gets
    // that answer without anyone clicking. texts.size() is the number of boxes the commands would
    // have shown.
    int Message(const std::string &text, const std::string &, Buttons buttons, Icon) override
    {
        texts.push_back(text);
        return DefaultAnswer(buttons);
    }
    std::vector<std::string> texts;
};

class CommandStatusTest : public FacadeTest {
protected:
    void SetUp() override
    {
        FacadeTest::SetUp();
        // The notifier in place before is kept so that TearDown can put it back, and later tests
        // do not reach this fixture's member once it is gone.
        m_previous = SetNotifier(&m_notifier);
        m_facade->GetButtons().RegisterControlButtons(nullptr, nullptr, nullptr, nullptr);
        AddViewer();
        for (int i = 0; i < 2; ++i) {
            // Two objects with a sphere in each. The "2 objects" in later status texts, and the
            // "Sphere" that the New Scene test looks for, come from these.
            auto *object = new SgObject(true, true);
            object->AddChild(new SgSphere);
            m_facade->GetRoot()->AddChild(object);
        }
        // Marked saved after building, so the scene starts unmodified: New Scene clears it without
        // asking, and only a test's own edits count as changes.
        m_facade->GetFiles().MarkSaved();
    }
    void TearDown() override
    {
        SetNotifier(m_previous);
        FacadeTest::TearDown();
    }
    CountingNotifier m_notifier;
    Notifier *m_previous = nullptr;
    QuietWindow m_window;
};

} // namespace

TEST_F(CommandStatusTest, WhatCannotActOnNothingSelectedIsDisabledAndSaysWhatItNeeds)
{
    // Commands that act on the selection and so have nothing to work on here.
    const int cases[] = {kRoof,      kWrapAlongCurve, kScatter,   kConvertToMesh, kEditVertices,
                         kEditEdges, kEditFaces,      kExtrudeFaces, kInsetFaces, kCrease,
                         kUncrease,  kBridge,         kTransformTarget};
    // Selection state 1 is nothing selected, as the menu-entry test below also notes.
    m_facade->GetSelectionEditing().ChangeSelection(1);
    for (int id : cases) {
        const CommandRecord *record = FindCommand(id);
        ASSERT_NE(record, nullptr) << id;
        EXPECT_FALSE(IsCommandEnabled(id, *m_facade)) << record->label << " is enabled with nothing selected";
        // The scene's text before the command. A refusal must leave it byte for byte the same.
        const std::string before = m_facade->GetFiles().SaveToStringFix();
        const CommandReport report = RunCommandReported(id, *m_facade, m_window);
        EXPECT_TRUE(report.refused && !report.ran) << record->label;
        ASSERT_NE(record->needs, nullptr) << record->label << " cannot say what it needs";
        // The refusal reads as the label without its menu markup, a colon, then the record's own
        // needs text.
        EXPECT_EQ(report.text, PlainLabel(record->label) + ": " + record->needs);
        EXPECT_EQ(m_facade->GetFiles().SaveToStringFix(), before) << record->label;
    }
}

TEST_F(CommandStatusTest, EveryMenuEntryIsDisabledOrActsOrSaysWhyNot)
{
    // The chooser is given no answers, so every file request the entries make is cancelled and
    // nothing is written or opened.
    ScriptedChooser chooser;  // every file request is cancelled
    int count = 0;
    const CommandRecord *commands = GetCommands(count);
    // 0: everything selected, 1: nothing.
    for (int how : {0, 1}) {
        for (int i = 0; i < count; ++i) {
            const CommandRecord &record = commands[i];
            if (!record.menu)
                continue;
            // The selection is reset before each entry because the previous entry may have changed
            // it.
            m_facade->GetSelectionEditing().ChangeSelection(how);
            const std::string before = m_facade->GetFiles().SaveToStringFix();
            const bool enabled = IsCommandEnabled(record.id, *m_facade);
            const CommandReport report = RunCommandReported(record.id, *m_facade, m_window);
            const std::string name = std::string(record.label) + (how == 0 ? " (all selected)" : " (none selected)");
            // rfind from position 0 finds a match only at the start, so this checks that the text
            // begins with "Label: ".
            EXPECT_EQ(report.text.rfind(PlainLabel(record.label) + ": ", 0), 0u) << name << " said " << report.text;
            // The text must also be longer than the label plus ": ", so something follows the
            // colon.
            EXPECT_GT(report.text.size(), PlainLabel(record.label).size() + 2) << name << " said nothing";
            if (!enabled) {
                EXPECT_TRUE(report.refused && !report.ran) << name;
                continue;
            }
            EXPECT_TRUE(report.ran) << name << " is enabled and reached nothing";
            // Compares the scene text, which is independent of what the report claims.
            const bool textChanged = m_facade->GetFiles().SaveToStringFix() != before;
            // A command of the scene either changed it or says why not; one
            // that says it refused left the scene alone.
            if (record.undoStep) {
                EXPECT_TRUE(report.changed || report.refused) << name << " did nothing and said " << report.text;
            }
            if (report.refused) {
                EXPECT_FALSE(textChanged) << name << " refused but changed the scene";
            }
            // What changed the scene says what it did, not just that it ran.
            if (report.changed && record.undoStep) {
                EXPECT_NE(report.text, PlainLabel(record.label) + ": done") << name;
            }
            // Cleanup after each entry: the active tool is dropped, dialogs are closed and any
            // change is undone. The next entry then sees the same scene. Undo and Redo are not
            // undone in turn.
            m_facade->GetCreation().DeleteActiveTool();
            m_facade->GetDialogs().CloseAll();
            if (report.changed && record.id != kUndo && record.id != kRedo)
                m_facade->GetSelectionEditing().Undo(false);
        }
    }
    // The loop runs every menu entry twice, once per selection state, and the window was asked to
    // exit once in each pass; QuietWindow only counts, so the test carries on.
    EXPECT_EQ(m_window.exits, 2);
}

TEST_F(CommandStatusTest, ARefusalReachesTheStatusInsteadOfABox)
{
    // Nothing is recorded: playing says so.
    const CommandReport report = RunCommandReported(kPlay, *m_facade, m_window);
    EXPECT_TRUE(report.refused);
    EXPECT_EQ(report.text, "Play Animation: There is nothing to play: the scene has no animation");
    // The refusal went to the status text only; the notifier saw no message.
    EXPECT_TRUE(m_notifier.texts.empty()) << m_notifier.texts.front();
}

// File > Open says what came of it, whether a scene was read or not; the
// entry's help ("Open a scene, replacing this one") is no outcome.
TEST_F(CommandStatusTest, OpenSaysWhatCameOfItNotItsHelp)
{
    DocumentFileTest::TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string scene = (folder / "one box.kvrx").string();
    {
        // The scene is written inside its own block so the stream is closed and flushed before
        // Open reads the file.
        std::ofstream out(scene);
        out << "#VRML V1.0 ascii 102\nSeparator {\nNodeName\t\"ROOT\"\nObject {\nNodeName\t\"box\"\n"
               "Separator {\nCube {\n}\n}\n}\n}\n";
    }
    struct Case {
        const char *what;
        std::optional<std::string> chosen;
        std::string said;
    };
    // The cases run in order: the third one opens the file the second one already has open.
    const Case cases[] = {
        {"the chooser cancelled", std::nullopt, "Open: nothing opened"},
        {"a scene chosen", scene, "Open: one box.kvrx opened"},
        {"the same scene again", scene, "Open: one box.kvrx opened"},
    };
    for (const Case &c : cases) {
        // A new chooser for each case; Answer queues its reply, and nullopt is a cancelled
        // request.
        ScriptedChooser chooser;
        chooser.Answer(c.chosen);
        const CommandReport report = RunCommandReported(kOpen, *m_facade, m_window);
        EXPECT_EQ(report.text, c.said) << c.what;
        EXPECT_FALSE(report.refused) << c.what;
    }
    ASSERT_NE(m_facade->GetDocument(), nullptr);
    // After the cases, the document carries the name of the file opened last.
    EXPECT_EQ(m_facade->GetDocument()->Files().GetFileName(), scene);
}

// The commands that write a file, clear the scene or turn the view change
// nothing they can undo: each says what came of it (what was written, that
// nothing was when the chooser is cancelled, what failed and why), never its
// menu help.
TEST_F(CommandStatusTest, CommandsWithoutAnUndoStepSayWhatCameOfItNotTheirHelp)
{
    DocumentFileTest::TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    // A folder inside the temporary one that is never made, so writes into it fail.
    const std::string nowhere = (folder / "no such folder").string();
    // A write into a folder that is not there fails, and says so as the
    // writer tells it.
    const auto cannot = [&](const char *label, const std::string &name) {
        return std::string(label) + ": Cannot write " + nowhere + "/" + name + ": the folder " + nowhere +
               " does not exist";
    };
    struct Case {
        const char *what;
        int id;
        std::vector<std::optional<std::string>> chosen;
        // What the status line says.
        std::string said;
        // Done first: a change to offer for saving, or none.
        std::function<void()> prepare = {};
    };
    // change selects everything and deletes it, leaving an unsaved change. keep marks the scene
    // saved so New Scene clears it.
    const auto change = [this] {
        m_facade->GetSelectionEditing().ChangeSelection(0);
        m_facade->GetSelectionEditing().Edit(SelectionEditing::kDelete);
    };
    const auto keep = [this] { m_facade->GetFiles().MarkSaved(); };
    // Printing prints the view as the window does, on the printer a case
    // puts in place: one whose chooser the user cancels, or a PDF file's.
    struct CancelledPrinter : SgPrinter {
        bool BeginJob(const std::string &, SgPrintPage &) override { return false; }
        bool PrintImage(int, int, const std::vector<std::uint8_t> &) override { return false; }
        bool EndJob() override { return false; }
    };
    // Printing goes through the viewing's PrintView on whatever printer factory the current case
    // has set.
    m_window.print = [this] { return m_facade->GetViewing().PrintView(); };
    const auto printOn = [](std::function<std::unique_ptr<SgPrinter>()> printer) {
        return [printer] { SgSetPrinterFactory(printer); };
    };
    const auto pdf = [](std::string path) {
        return [path] { return std::make_unique<SgPdfPrinter>(path, 210, 297, 72); };
    };
    // Setting a null factory returns the one in place before; it is put back after the cases.
    const SgPrinterFactory printers = SgSetPrinterFactory(nullptr);
    // The cases run in order and build on each other. The first named Save gives the scene its
    // name, so the next Save asks no chooser. The first Perspective switches to parallel and the
    // second switches back. The two New Scene cases first make an unsaved change, then keep it.
    const Case cases[] = {
        {"untitled, the chooser cancelled", kSave, {std::nullopt}, "Save: nothing saved"},
        {"untitled, a name chosen", kSave, {(folder / "scene one.kvrx").string()}, "Save: scene one.kvrx saved"},
        {"saved again under its name", kSave, {}, "Save: scene one.kvrx saved"},
        {"the chooser cancelled", kSaveAs, {std::nullopt}, "Save As: nothing saved"},
        {"another name", kSaveAs, {(folder / "two.kvrx").string()}, "Save As: two.kvrx saved"},
        {"into a missing folder", kSaveAs, {nowhere + "/lost.kvrx"}, cannot("Save As", "lost.kvrx")},
        {"the chooser cancelled", kSaveLayout, {std::nullopt}, "Save Layout: nothing saved"},
        {"a layout name", kSaveLayout, {(folder / "plan.lay").string()}, "Save Layout: plan.lay saved"},
        {"into a missing folder", kSaveLayout, {nowhere + "/plan.lay"}, cannot("Save Layout", "plan.lay")},
        {"from below", kViewBottom, {}, "Bottom: looking from below"},
        {"from above", kViewTop, {}, "Top: looking from above"},
        {"from the left", kViewLeft, {}, "Left: looking from the left"},
        {"from the right", kViewRight, {}, "Right: looking from the right"},
        {"from behind", kViewBack, {}, "Back: looking from behind"},
        {"from the front", kViewFront, {}, "Front: looking from the front"},
        {"everything", kShowAll, {}, "Show All: whole scene framed"},
        {"a view to write, the chooser cancelled", kSaveAsBmp, {std::nullopt}, "Save As BMP: nothing saved"},
        {"to parallel", kPerspective, {}, "Perspective: parallel projection"},
        {"back to perspective", kPerspective, {}, "Perspective: perspective projection"},
        {"a picture named", kSaveAsBmp, {(folder / "view one.bmp").string()}, "Save As BMP: view one.bmp saved"},
        {"into a missing folder", kSaveAsBmp, {nowhere + "/view.bmp"},
         "Save As BMP: Cannot write the picture " + nowhere + "/view.bmp: the folder " + nowhere + " does not exist"},
        {"the selection", kShowSelection, {}, "Show Selection: 2 objects framed", [this] {
             // Selects everything first, so both sphere objects are framed.
             m_facade->GetSelectionEditing().ChangeSelection(0);
         }},
        {"the printer's chooser cancelled", kPrint, {}, "Print: nothing printed",
         printOn([] { return std::make_unique<CancelledPrinter>(); })},
        {"on a page", kPrint, {}, "Print: view printed", printOn(pdf((folder / "view.pdf").string()))},
        {"into a missing folder", kPrint, {}, "Print: Cannot print the view: cannot write " + nowhere + "/view.pdf: the folder " + nowhere + " does not exist",
         printOn(pdf(nowhere + "/view.pdf"))},
        {"no printer", kPrint, {}, "Print: Cannot print the view: there is no printer", printOn(nullptr)},
        {"changes kept (offer cancelled)", kNewScene, {}, "New Scene: nothing cleared", change},
        {"saved scene", kNewScene, {}, "New Scene: scene cleared", keep},
    };
    for (const Case &c : cases) {
        // Runs before the chooser is scripted, so a change made here is what New Scene offers to
        // save.
        if (c.prepare)
            c.prepare();
        ScriptedChooser chooser;
        for (const std::optional<std::string> &path : c.chosen)
            chooser.Answer(path);
        const CommandReport report = RunCommandReported(c.id, *m_facade, m_window);
        const std::string name = PlainLabel(FindCommand(c.id)->label) + ", " + c.what;
        EXPECT_EQ(report.text, c.said) << name;
        EXPECT_NE(report.text, PlainLabel(FindCommand(c.id)->label) + ": " + FindCommand(c.id)->tooltip) << name;
        // The chooser is asked exactly as often as the case scripted answers, so a case with none
        // must not open a chooser.
        EXPECT_EQ(chooser.Requests().size(), c.chosen.size()) << name;
    }
    SgSetPrinterFactory(printers);
    // What was said saved is there; the failed writes left nothing.
    EXPECT_EQ(folder.Entries(),
              (std::vector<std::string>{"plan.lay", "scene one.kvrx", "two.kvrx", "view one.bmp", "view.pdf"}));
}

// Commands that change the scene say what they did, not just "done": what
// went or came, and what a command made or added to.
TEST_F(CommandStatusTest, CommandsThatChangeTheSceneSayWhat)
{
    SgSeparator *root = m_facade->GetRoot();
    // SetUp appends the two sphere objects last, so the child two from the end is the first of
    // them.
    SgNode *ball = root->GetChild(root->GetNumChildren() - 2);
    ball->SetName("ball");
    // Clears the selection, then selects only the ball by its path from the root.
    auto selectBall = [&] {
        m_facade->GetSelectionEditing().ChangeSelection(1);
        SgPath path(*root);
        path.Append(ball);
        m_facade->GetDocument()->GetSelectionHandler()->Select(path, 0);
    };
    auto selectAll = [&] { m_facade->GetSelectionEditing().ChangeSelection(0); };
    struct Case {
        std::function<void()> select;
        bool copyFirst;
        int command;
        const char *said;
    };
    // Paste cases copy the selection first so there is something to paste. Each case is undone
    // afterwards, so every case starts from SetUp's scene.
    const Case cases[] = {
        {selectBall, false, kDelete, "Delete: ball deleted"},
        {selectAll, false, kDelete, "Delete: 2 objects deleted"},
        {selectBall, true, kPaste, "Paste: ball pasted"},
        {selectAll, true, kPaste, "Paste: 2 objects pasted"},
        {selectAll, true, kPasteLinked, "Paste Linked: 2 objects pasted"},
        {selectBall, false, kAddSmooth, "Add Smooth: added to ball"},
        {selectBall, false, kAddTwist, "Add Twist: added to ball"},
        {selectAll, false, kParticleEmitter, "Particle Emitter: 1 object made"},
        // The camera's body, the point it follows and its target.
        {selectAll, false, kCameraObject, "Camera Object: 3 objects made"},
        {selectAll, false, kScatter, "Scatter: Scatter made"},
        {selectBall, false, kCreateBone, "Create Bone: Bone made"},
    };
    for (const Case &c : cases) {
        c.select();
        if (c.copyFirst) {
            ASSERT_TRUE(RunCommand(kCopy, *m_facade, m_window));
        }
        const CommandReport report = RunCommandReported(c.command, *m_facade, m_window);
        EXPECT_TRUE(report.changed) << c.said;
        EXPECT_EQ(report.text, c.said);
        // Drops any tool the command left active, then undoes its change for the next case.
        m_facade->GetCreation().DeleteActiveTool();
        m_facade->GetSelectionEditing().Undo(false);
    }
}

TEST_F(CommandStatusTest, NewSceneOnUnsavedChangesAsksAndKeepsThemWhenTheAnswerIsNo)
{
    // Selection state 0 selects everything; deleting it leaves an unsaved change.
    m_facade->GetSelectionEditing().ChangeSelection(0);
    ASSERT_TRUE(RunCommand(kDelete, *m_facade, m_window));
    const std::string edited = m_facade->GetFiles().SaveToStringFix();
    ASSERT_TRUE(m_facade->GetFiles().IsModified());
    RunCommandReported(kNewScene, *m_facade, m_window);  // the counting notifier answers No
    // New Scene asked exactly one question.
    ASSERT_EQ(m_notifier.texts.size(), 1u);
    // The counting notifier's answer kept the edit, so the scene text is unchanged.
    EXPECT_EQ(m_facade->GetFiles().SaveToStringFix(), edited);
    // Once marked saved, New Scene must clear the scene without asking again.
    m_facade->GetFiles().MarkSaved();
    RunCommandReported(kNewScene, *m_facade, m_window);
    EXPECT_EQ(m_notifier.texts.size(), 1u) << "a saved scene is cleared unasked";
    EXPECT_EQ(m_facade->GetFiles().SaveToStringFix().find("Sphere"), std::string::npos) << "the scene was not cleared";
}

TEST_F(CommandStatusTest, ViewAndFrameEntriesActOnTheViewAndTheManipulators)
{
    EXPECT_TRUE(RunCommand(kFrameWorld, *m_facade, m_window));
    EXPECT_EQ(m_facade->GetCreation().GetTransformToolFrame(), 200);
    // The frame entries are checked exclusively: World is checked and Local is not.
    EXPECT_TRUE(IsCommandChecked(kFrameWorld, *m_facade, m_window));
    EXPECT_FALSE(IsCommandChecked(kFrameLocal, *m_facade, m_window));
    EXPECT_TRUE(RunCommand(kFrameScreen, *m_facade, m_window));
    EXPECT_EQ(m_facade->GetCreation().GetTransformToolFrame(), -1);
    // Snap to Surface starts off and is turned on by its entry.
    EXPECT_FALSE(IsCommandChecked(kSnapToSurface, *m_facade, m_window));
    EXPECT_TRUE(RunCommand(kSnapToSurface, *m_facade, m_window));
    EXPECT_TRUE(IsCommandChecked(kSnapToSurface, *m_facade, m_window));
    const int flip = m_facade->GetViewing().GetFlipIndex();
    EXPECT_TRUE(RunCommand(kFlipViewDirection, *m_facade, m_window));
    // The flip index cycles through three values, so from 2 it wraps to 0.
    EXPECT_EQ(m_facade->GetViewing().GetFlipIndex(), (flip + 1) % 3);
}
