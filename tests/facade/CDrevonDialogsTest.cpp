// The facade's table of open dialogs, with a factory of windowless dialogs:
// one instance per dialog, the same dialog twice refused and brought to the
// front, a dialog that fails to be made gives its slot back, sixteen at most,
// slots freed when a dialog reports its closing, and no dialog outlives the
// document.
#include <functional>
#include <map>

#include "dialogs/CCadDlg.h"
#include "engine/core/SgSeparator.h"
#include "engine/nodes/object/SgObject.h"
#include "platform/SgDiagHandler.h"
#include "facade/ButtonTable.h"
#include "facade/CommandRecord.h"
#include "facade/CommandStatus.h"
#include "facade/DialogFactory.h"
#include "facade/DialogTable.h"
#include "tests/facade/FacadeTestSupport.h"
#include "engine/document/SgUndoHistory.h"

namespace {

using drevon::CDrevon;
using drevon::DialogInstance;
using drevon::DialogRequest;

// What the test sees of the windows the factory made.
struct Windows {
    int made = 0;
    int shown = 0;
    int raised = 0;
    int destroyed = 0;
    int deleted = 0;
    // Runs at each raise (what the user saw by then).
    std::function<void()> onRaise;
};

class FakeView : public CCadDlg::View {
public:
    void EndDialog(int code) override { lastCode = code; }
    int lastCode = 0;
};

class FakeInstance : public DialogInstance {
public:
    FakeInstance(SgDocument *document, unsigned id, bool fails, Windows &windows)
        : m_dialog(document, id), m_fails(fails), m_windows(windows)
    {
        m_dialog.SetView(&m_view);
    }
    ~FakeInstance() override { ++m_windows.deleted; }
    CCadDlg *GetDialog() override { return &m_dialog; }
    bool Create() override
    {
        ++m_windows.made;
        return !m_fails;
    }
    void Show() override
    {
        ++m_windows.shown;
        m_dialog.Opened();
    }
    void Raise() override
    {
        ++m_windows.raised;
        if (m_windows.onRaise)
            m_windows.onRaise();
    }
    void DestroyWindow() override { ++m_windows.destroyed; }

    CCadDlg m_dialog;
    FakeView m_view;
    bool m_fails;
    Windows &m_windows;
};

class FakeFactory : public drevon::DialogFactory {
public:
    bool CanMake(int button) const override { return button != lacking; }
    std::unique_ptr<DialogInstance> Make(CDrevon &facade, const DialogRequest &request) override
    {
        lastRequest = request;
        unsigned id = request.dialogId;
        // Custom dialogs of different names count as different dialogs here,
        // so that the table can be filled.
        if (request.button == 95 && request.name)
            id = 5000 + static_cast<unsigned>(std::stoi(request.name));
        auto instance = std::make_unique<FakeInstance>(facade.GetDocument(), id, failing, windows);
        made[request.button] = instance.get();
        return instance;
    }
    FakeInstance *Made(int button) { return made[button]; }

    Windows windows;
    // The one dialog this host has no window for.
    int lacking = 81;
    bool failing = false;
    DialogRequest lastRequest;
    std::map<int, FakeInstance *> made;
};

class DialogTableTest : public facadetest::FacadeTest {
protected:
    void SetUp() override
    {
        FacadeTest::SetUp();
        m_facade->GetDialogs().SetFactory(&factory);
    }
    void TearDown() override
    {
        FacadeTest::TearDown();  // the facade goes first: it deletes its dialogs
    }
    void SelectOne()
    {
        auto *object = new SgObject;
        Document()->GetRoot()->AddChild(object);
        Selection()->Select(object, 0);
    }

    FakeFactory factory;
    SgDiagCapture messages;
};

} // namespace

TEST_F(DialogTableTest, OpensOnceAndASecondOpenRaisesItWithAMessage)
{
    ASSERT_EQ(m_facade->GetDialogs().Open(82), 1);
    EXPECT_TRUE(m_facade->GetDialogs().IsOpen(82));
    EXPECT_EQ(factory.windows.shown, 1);
    EXPECT_EQ(m_states.Last(82), 1);
    // The message box comes first, so that the dialog raised after it keeps
    // the focus.
    bool toldBeforeRaise = false;
    factory.windows.onRaise = [&] { toldBeforeRaise = messages.Contains("Cannot open the same dialog"); };
    EXPECT_EQ(m_facade->GetDialogs().Open(82), 0);
    EXPECT_TRUE(messages.Contains("Cannot open the same dialog"));
    EXPECT_EQ(factory.windows.raised, 1);
    EXPECT_TRUE(toldBeforeRaise);
    EXPECT_EQ(factory.windows.made, 1);
    EXPECT_EQ(m_facade->GetDialogs().GetOpenCount(), 1);
}

TEST_F(DialogTableTest, ClosingFreesTheSlotAndTheButtonAndTheNextOpeningReapsIt)
{
    ASSERT_EQ(m_facade->GetDialogs().Open(85), 1);
    FakeInstance *first = factory.Made(85);
    first->m_dialog.OnOK();  // its owner, the table, hears it
    EXPECT_FALSE(m_facade->GetDialogs().IsOpen(85));
    EXPECT_EQ(m_states.Last(85), 0);
    EXPECT_EQ(factory.windows.deleted, 0) << "the dialog's code still runs after its owner heard it";
    ASSERT_EQ(m_facade->GetDialogs().Open(85), 1);
    EXPECT_EQ(factory.windows.deleted, 1);
    EXPECT_TRUE(m_facade->GetDialogs().IsOpen(85));
}

// The facade's table owns what it opens: the factory is told so before the
// window is made, the dialog's closing reaches the table, and what a dialog
// remembers (the texture browser's folder) is the facade's, found by the
// next dialog it opens and by no other facade, whatever document it edits.
TEST_F(DialogTableTest, TheTableOwnsItsDialogsAndKeepsWhatTheyRemember)
{
    drevon::DialogTable &table = m_facade->GetDialogs();
    ASSERT_EQ(table.Open(85), 1);
    EXPECT_EQ(factory.lastRequest.owner, &table) << "the factory was not told who keeps the dialog";
    FakeInstance *first = factory.Made(85);
    EXPECT_EQ(first->m_dialog.GetOwner(), &table) << "the table did not make itself the dialog's owner";
    first->m_dialog.SetMemory("texture.directory", "/textures");
    EXPECT_EQ(table.GetDialogMemory("texture.directory"), "/textures");
    first->m_dialog.OnCancel();
    EXPECT_FALSE(table.IsOpen(85)) << "the closing did not reach the table";

    ASSERT_EQ(table.Open(82), 1);
    EXPECT_EQ(factory.Made(82)->m_dialog.GetMemory("texture.directory"), "/textures")
        << "the next dialog of the facade did not find what the last one remembered";

    drevon::CDrevon other;
    ASSERT_NE(other.CreateDocument(), nullptr);
    EXPECT_EQ(other.GetDialogs().GetDialogMemory("texture.directory"), "") << "another facade saw this one's memory";
    // A new document in the same facade: the facade's memory stays.
    ASSERT_NE(m_facade->CreateDocument(), nullptr);
    EXPECT_EQ(table.GetDialogMemory("texture.directory"), "/textures");
}

TEST_F(DialogTableTest, TheButtonThatOpenedItAnswers)
{
    ASSERT_EQ(m_facade->GetDialogs().Open(84), 1);
    EXPECT_TRUE(m_facade->GetDialogs().IsOpen(84));
    EXPECT_FALSE(m_facade->GetDialogs().IsOpen(93));
    EXPECT_EQ(m_facade->GetDialogs().Open(93), 0) << "the same dialog through its other button";
    EXPECT_FALSE(m_facade->GetDialogs().IsOpen(0));
}

TEST_F(DialogTableTest, TooFewSelectedObjectsOpenNothingAndNoFactoryOffersNothing)
{
    EXPECT_EQ(m_facade->GetDialogs().Open(80), 1);
    EXPECT_EQ(factory.windows.made, 0);
    EXPECT_FALSE(m_facade->GetDialogs().CanOpen(80));
    SelectOne();
    EXPECT_TRUE(m_facade->GetDialogs().CanOpen(80));
    EXPECT_FALSE(m_facade->GetDialogs().CanOpen(81)) << "a dialog this host lacks shows disabled";
    EXPECT_EQ(m_facade->GetDialogs().Open(81), 0);
    EXPECT_EQ(m_facade->GetDialogs().Open(80), 1);
    EXPECT_TRUE(m_facade->GetDialogs().IsOpen(80));
    m_facade->GetDialogs().SetFactory(nullptr);
    EXPECT_FALSE(m_facade->GetDialogs().CanOpen(82));
    EXPECT_EQ(m_facade->GetDialogs().Open(82), 0);
    EXPECT_EQ(m_facade->GetDialogs().Open(7), 0) << "no dialog button";
}

TEST_F(DialogTableTest, ADialogThatCannotBeMadeGivesItsSlotBack)
{
    factory.failing = true;
    EXPECT_EQ(m_facade->GetDialogs().Open(82), 0);
    EXPECT_TRUE(messages.Contains("Error creating Dialog"));
    EXPECT_FALSE(m_facade->GetDialogs().IsOpen(82));
    EXPECT_EQ(m_facade->GetDialogs().GetOpenCount(), 0);
    factory.failing = false;
    EXPECT_EQ(m_facade->GetDialogs().Open(82), 1) << "the failed opening left no slot behind";
}

TEST_F(DialogTableTest, SixteenDialogsAtMostThenARefusalWithAMessage)
{
    for (int i = 0; i < drevon::DialogTable::kSlots; ++i)
        ASSERT_EQ(m_facade->GetDialogs().Open(95, std::to_string(i).c_str()), 1) << i;
    messages.Clear();
    EXPECT_EQ(m_facade->GetDialogs().Open(95, "99"), 0);
    EXPECT_TRUE(messages.Contains("Too many dialogs")) << messages.GetText();
    EXPECT_EQ(m_facade->GetDialogs().GetOpenCount(), drevon::DialogTable::kSlots);
    EXPECT_EQ(factory.windows.made, drevon::DialogTable::kSlots) << "refused before anything was made";
}

TEST_F(DialogTableTest, CloseAllDestroysTheWindowsAndTheDocumentTakesTheRestWithIt)
{
    ASSERT_EQ(m_facade->GetDialogs().Open(82), 1);
    ASSERT_EQ(m_facade->GetDialogs().Open(87), 1);
    m_facade->GetDialogs().CloseAll();
    EXPECT_EQ(factory.windows.destroyed, 2);
    EXPECT_FALSE(m_facade->GetDialogs().IsOpen(82));
    EXPECT_EQ(m_states.Last(87), 0);
    ASSERT_EQ(m_facade->GetDialogs().Open(90), 1);
    EXPECT_EQ(factory.windows.deleted, 2) << "the next opening deletes the closed dialogs";
    m_facade->DeleteDocument();
    EXPECT_EQ(factory.windows.deleted, 3) << "no dialog outlives the document";
}

// A dialog whose window is closed with all the others (no OK, no Cancel)
// leaves what it did as the window's: nothing lost, and the undo levels,
// which spare an open dialog's records, hold again.
TEST_F(DialogTableTest, DialogsClosedTogetherLeaveTheirChangesAndTheUndoLevelsHoldAgain)
{
    auto *object = new SgObject;
    auto *other = new SgObject;
    Document()->GetRoot()->AddChild(object);
    Document()->GetRoot()->AddChild(other);
    Document()->SetUndoRecording(true);
    Document()->History().ResetUndo();
    Document()->History().SetUndoLevels(2);
    ASSERT_EQ(m_facade->GetDialogs().Open(82), 1);
    {
        CCadDlg::Acting acting(factory.Made(82)->m_dialog);
        object->SetMove(Vec3(1, 0, 0));
    }
    for (int step = 1; step <= 3; ++step)
        other->SetMove(Vec3(step, 0, 0));
    EXPECT_EQ(Document()->History().GetUndoCount(), 4) << "the open dialog's record and all after it are kept";
    m_facade->GetDialogs().CloseAll();
    EXPECT_EQ(object->GetMove(), Vec3(1, 0, 0)) << "the dialog's change stays";
    EXPECT_EQ(Document()->History().GetUndoCount(), 2);
    Document()->History().SetUndoLevels(SgUndoHistory::kDefaultUndoLevels);
}

TEST_F(DialogTableTest, AReplacedDocumentClosesTheDialogsOfTheOldOne)
{
    ASSERT_EQ(m_facade->GetDialogs().Open(82), 1);
    SgDocument *other = SgDocument::Create();
    m_facade->SetDocument(other);
    EXPECT_EQ(factory.windows.deleted, 1);
    EXPECT_EQ(m_facade->GetDialogs().GetOpenCount(), 0);
    m_facade->SetDocument(nullptr);
    SgDocument::Destroy(other);
}

TEST_F(DialogTableTest, TheCommandTableOpensDialogs)
{
    const int colour = 32820;
    m_facade->GetButtons().RegisterControlButtons(nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(m_facade->GetButtons().ApplyUpdate(colour)) << "nothing selected";
    SelectOne();
    EXPECT_TRUE(m_facade->GetButtons().ApplyUpdate(colour));
    EXPECT_TRUE(m_facade->GetButtons().ApplyButton(colour));
    EXPECT_TRUE(m_facade->GetDialogs().IsOpen(80));
}

// The numbers hosts and stored scripts open dialogs by, each with the command
// whose record holds it, the dialog's id in the table and how many objects it
// needs: none of them may change.
TEST_F(DialogTableTest, EachDialogButtonBelongsToTheRecordItAlwaysOpened)
{
    using namespace drevon::cmd;
    const struct {
        int button;
        int command;
        unsigned table;
        int selected;
    } dialogs[] = {
        {80, kMaterial, 2021, 1},     {81, kTexture, 2000, 1},       {82, kLight, 2022, 0},
        {83, kAlign, 2031, 1},        {84, kSceneTree, 3000, 0},     {93, kSceneTree, 3000, 0},
        {85, kAnimation, 2023, 0},    {87, kDisplay, 2039, 0},       {88, kFont, 2041, 1},
        {89, kTextAlongPath, 2040, 0}, {92, kTextAlongPath, 2040, 0}, {90, kLayers, 2046, 0},
        {91, kMovie, 2044, 0},        {94, kModelBuilder, 1000, 1},  {95, kCustomSpline, 2050, 0},
    };
    for (const auto &d : dialogs) {
        const drevon::CommandRecord *record = drevon::FindDialogCommand(d.button);
        ASSERT_NE(record, nullptr) << d.button;
        EXPECT_EQ(record->id, d.command) << d.button;
        EXPECT_EQ(record->opens.table, d.table) << d.button;
        EXPECT_EQ(record->opens.selected, d.selected) << d.button;
    }
    // The scene configuration's number opens nothing here, nor do the
    // buttons on either side of the dialogs' (96 and 97 are a new dialog's).
    for (int button : {0, 79, 86, 98})
        EXPECT_EQ(drevon::FindDialogCommand(button), nullptr) << button;
}

// Every record that opens a dialog opens it through the table, by each of its
// buttons, once as many objects as it needs are selected: a dialog's record
// is all the table needs of it.
TEST_F(DialogTableTest, EveryDialogRecordOpensThroughTheTable)
{
    factory.lacking = 0;
    int count = 0;
    const drevon::CommandRecord *records = drevon::GetCommands(count);
    int opened = 0;
    for (int k = 0; k < count; ++k) {
        const drevon::CommandRecord &record = records[k];
        if (record.opens.table == 0)
            continue;
        for (int button : {drevon::OpeningButton(record), record.opens.secondButton}) {
            if (button == 0)
                continue;
            Selection()->DeselectAll();
            if (record.opens.selected > 0) {
                EXPECT_FALSE(m_facade->GetDialogs().CanOpen(button)) << button;
                EXPECT_EQ(m_facade->GetDialogs().Open(button), 1) << button;
                EXPECT_FALSE(m_facade->GetDialogs().IsOpen(button)) << button << " opened with nothing selected";
                SelectOne();
            }
            EXPECT_TRUE(m_facade->GetDialogs().CanOpen(button)) << button;
            ASSERT_EQ(m_facade->GetDialogs().Open(button), 1) << button;
            EXPECT_TRUE(m_facade->GetDialogs().IsOpen(button)) << button;
            EXPECT_EQ(factory.lastRequest.button, button);
            EXPECT_EQ(factory.lastRequest.dialogId, record.opens.table) << button;
            m_facade->GetDialogs().CloseAll();
            ++opened;
        }
    }
    EXPECT_GE(opened, 15) << "every dialog button of the records";
}

// Window > Custom Spline... edits the spline of the selected object, named
// after it: with nothing selected it opens no dialog (one would stand for no
// spline, under a title of one) and says what it needs; with an object
// selected it opens.
TEST_F(DialogTableTest, CustomSplineFromTheMenuNeedsASelectedObject)
{
    facadetest::NoCommandWindow window;
    const drevon::CommandReport nothing = drevon::RunCommandReported(drevon::cmd::kCustomSpline, *m_facade, window);
    EXPECT_TRUE(nothing.refused) << nothing.text;
    EXPECT_FALSE(m_facade->GetDialogs().IsOpen(95)) << "a dialog opened for no spline";
    EXPECT_EQ(factory.windows.made, 0);
    EXPECT_NE(nothing.text.find("select"), std::string::npos) << nothing.text;
    auto *object = new SgObject;
    object->SetName("7");
    Document()->GetRoot()->AddChild(object);
    Selection()->Select(object, 0);
    const drevon::CommandReport opened = drevon::RunCommandReported(drevon::cmd::kCustomSpline, *m_facade, window);
    EXPECT_FALSE(opened.refused) << opened.text;
    EXPECT_TRUE(m_facade->GetDialogs().IsOpen(95));
}


namespace {

// The menu entries whose dialog works on the selection are disabled while
// nothing is selected, and enabled once something is.
TEST_F(DialogTableTest, EntriesThatActOnTheSelectionAreDisabledWithNothingSelected)
{
    factory.lacking = 0;
    const struct {
        const char *name;
        int command;
    } kEntries[] = {
        {"Edit > Font", drevon::cmd::kFont},
        {"Window > Parametric Model", drevon::cmd::kModelBuilder},
        {"Edit > Material", drevon::cmd::kMaterial},
        {"Edit > Texture", drevon::cmd::kTexture},
        {"Edit > Align", drevon::cmd::kAlign},
    };
    // As a menu asks: a window command through its own predicate, a facade
    // command through its record's.
    const auto enabled = [this](int command) {
        const drevon::CommandRecord *record = drevon::FindCommand(command);
        return record && (record->run ? drevon::IsCommandEnabled(command, *m_facade)
                                      : drevon::IsRecordEnabled(*record, *m_facade));
    };
    for (const auto &entry : kEntries) {
        SCOPED_TRACE(entry.name);
        Selection()->DeselectAll();
        EXPECT_FALSE(enabled(entry.command)) << "enabled with nothing selected";
        SelectOne();
        EXPECT_TRUE(enabled(entry.command)) << "disabled with an object selected";
    }
}

} // namespace
