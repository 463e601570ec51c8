/*
 * Tests the base dialog's closing protocol, its remembered values and two small helpers against
 * test doubles. OpenDialogs stands in for the owner: it records each DialogClosed report and
 * erases the dialog's id from its table of open dialogs. ViewDouble records the end codes the
 * window is given. The fixture's Open follows the facade's order (construct, set owner, set view,
 * Opened, then enter the id), so one closing report is expected to leave the table empty again.
 */
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialogs/CCadDlg.h"
#include "engine/SgNodara.h"
#include "engine/document/SgDocument.h"
#include "platform/SgDiagHandler.h"
#include "tests/engine/viewer/WindowHarness.h"

namespace {

// The facade's side of the closing, as a test double: counts the reports and
// keeps a table of open dialogs by id, and what the dialogs remember.
struct OpenDialogs final : CDialogOwner {
    // Ids of the dialogs entered by Open; DialogClosed erases every entry equal to the closing
    // dialog's id, so two entries of one id both go.
    std::vector<unsigned> open;
    // Addresses rather than ids, so a test can check which object reported and count one report
    // per closing.
    std::vector<const void *> reported;
    std::map<std::string, std::string> memory;

    void DialogClosed(CCadDlg &dialog) override
    {
        reported.push_back(&dialog);
        std::erase(open, dialog.GetID());
    }
    std::string GetDialogMemory(const std::string &name) const override
    {
        const auto found = memory.find(name);
        // A name never stored reads as an empty string; find is used so that the read adds no
        // entry to the map.
        return found == memory.end() ? std::string() : found->second;
    }
    void SetDialogMemory(const std::string &name, const std::string &value) override { memory[name] = value; }
};

// Records what the window was told.
struct ViewDouble : CCadDlg::View {
    std::vector<int> codes;
    void EndDialog(int code) override { codes.push_back(code); }
};

class CCadDlgTest : public testing::Test {
protected:
    void SetUp() override
    {
        SgNodara::Init();
    }

    // Opens a dialog as the facade does: made, shown, entered in the table.
    std::unique_ptr<CCadDlg> Open(unsigned id)
    {
        // The document is a fixture member, so it outlives every dialog a test body makes.
        auto dialog = std::make_unique<CCadDlg>(&document, id);
        dialog->SetOwner(&dialogs);
        dialog->SetView(&view);
        dialog->Opened();
        dialogs.open.push_back(id);
        return dialog;
    }

    SgDocument document;
    OpenDialogs dialogs;
    ViewDouble view;
};

TEST_F(CCadDlgTest, EachClosingPathReportsOnceAndEndsTheWindow)
{
    struct Path {
        const char *name;
        void (*close)(CCadDlg &);
        int code;
    };
    const Path paths[] = {
        {"OK", [](CCadDlg &d) { d.OnOK(); }, CCadDlg::kIdOK},
        {"Cancel", [](CCadDlg &d) { d.OnCancel(); }, CCadDlg::kIdCancel},
        // The close box: OnClose, then the default close processing's OnCancel.
        {"close box", [](CCadDlg &d) { d.OnClose(); d.OnCancel(); }, CCadDlg::kIdCancel},
    };
    for (const Path &path : paths) {
        // The doubles are shared across the loop, so each path starts from empty records.
        dialogs.reported.clear();
        view.codes.clear();
        auto dialog = Open(2021);
        path.close(*dialog);
        // Exactly one report, and it came from this dialog.
        EXPECT_EQ(dialogs.reported, std::vector<const void *>{dialog.get()}) << path.name;
        EXPECT_TRUE(dialogs.open.empty()) << path.name;
        // Asserted rather than expected so that front() is never read from an empty vector.
        ASSERT_FALSE(view.codes.empty()) << path.name;
        EXPECT_EQ(view.codes.front(), path.code) << path.name;
    }
}

TEST_F(CCadDlgTest, AClosedDialogCanBeOpenedAgainAndReportsItsNextClosing)
{
    auto first = Open(2021);
    first->OnClose();
    first->OnCancel();
    ASSERT_EQ(dialogs.reported.size(), 1u);
    // The first dialog is destroyed before a second opens with the same id, so the table must show
    // the id once.
    first.reset();
    auto second = Open(2021);
    EXPECT_EQ(dialogs.open, std::vector<unsigned>{2021});
    second->OnOK();
    EXPECT_EQ(dialogs.reported.size(), 2u);
    EXPECT_TRUE(dialogs.open.empty());
    // The same object shown again reports again.
    second->Opened();
    // Opened on the same object again arms another report, making three in all.
    second->OnCancel();
    EXPECT_EQ(dialogs.reported.size(), 3u);
}

// What a dialog remembers is its owner's, so the next dialog the owner keeps
// finds it; a dialog without an owner keeps its own, and two owners (two
// controls in one process) never see each other's.
TEST_F(CCadDlgTest, WhatADialogRemembersIsItsOwnersAndALooseOneKeepsItsOwn)
{
    auto first = Open(2000);
    first->SetMemory("folder", "/textures");
    auto second = Open(2001);
    EXPECT_EQ(second->GetMemory("folder"), "/textures") << "a dialog of the same owner did not find it";
    EXPECT_EQ(second->GetMemory("type"), "") << "a name never set should read empty";

    OpenDialogs other;
    // Same document, another owner: each owner's memory map stays separate.
    CCadDlg elsewhere(&document, 2002);
    elsewhere.SetOwner(&other);
    EXPECT_EQ(elsewhere.GetMemory("folder"), "") << "another owner's dialog saw this owner's memory";
    elsewhere.SetMemory("folder", "/other");
    EXPECT_EQ(first->GetMemory("folder"), "/textures") << "another owner's dialog changed this owner's memory";

    // No SetOwner here; at() below throws if "folder" is absent, so it also checks the owner's
    // entry still exists.
    CCadDlg loose(&document, 2003);
    loose.SetMemory("folder", "/loose");
    EXPECT_EQ(loose.GetMemory("folder"), "/loose");
    EXPECT_EQ(dialogs.memory.at("folder"), "/textures") << "a dialog without an owner reached one";
    EXPECT_EQ(other.memory.at("folder"), "/other");
}

TEST_F(CCadDlgTest, WithoutAnOwnerOrViewClosingDoesNothingElse)
{
    SgDocument bare;
    // A document without a viewer and no owner or view: closing must still mark the dialog closed.
    CCadDlg dialog(&bare, 7);
    dialog.Opened();
    dialog.OnOK();
    EXPECT_FALSE(dialog.IsOpen());
    // A null document is accepted as well.
    CCadDlg orphan(nullptr, 8);
    orphan.Opened();
    orphan.OnCancel();
    // Neither dialog was given the fixture's owner, so it must have no reports.
    EXPECT_TRUE(dialogs.reported.empty());
}

TEST_F(CCadDlgTest, ProcessEnterIsOffUntilSet)
{
    CCadDlg dialog(&document, 1);
    EXPECT_FALSE(dialog.GetProcessEnter());
    dialog.SetProcessEnter(true);
    EXPECT_TRUE(dialog.GetProcessEnter());
}

TEST_F(CCadDlgTest, InitSpinCtrlKeepsEverythingButShowingForAHiddenSpin)
{
    CCadDlg::SpinSetup spin;
    spin.position = 9;
    // Worked values: a low of -5.7 becomes -5 (truncated toward zero), a high of 100000 is clamped
    // to 32767, position 9 is reset to 0, and false leaves the spin hidden.
    CCadDlg::InitSpinCtrl(spin, 1012, -5.7, 100000.0, false);
    EXPECT_EQ(spin.buddyId, 1012u);
    EXPECT_EQ(spin.low, -5);
    EXPECT_EQ(spin.high, 32767);
    EXPECT_EQ(spin.position, 0);
    EXPECT_FALSE(spin.shown);
}

TEST(CCadDlgViewerTest, TheViewerIsTheDocumentsFirstReadAtEachCall)
{
    windowtest::WindowHarness h(64, 48);
    CCadDlg dialog(h.Document(), 3);
    EXPECT_EQ(dialog.GetViewer(), h.Viewer());
    EXPECT_EQ(dialog.GetViewerAtConstruction(), h.Viewer());

    // The capture is made before the viewerless dialog, so the "no viewer" message from GetViewer
    // is recorded.
    SgDiagCapture capture;
    SgDocument bare;
    CCadDlg lonely(&bare, 4);
    EXPECT_EQ(lonely.GetViewer(), nullptr);
    EXPECT_TRUE(capture.Contains("no viewer"));
}

} // namespace
