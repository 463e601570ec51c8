// The dialogs' windows against the command records, without a display: a
// dialog is its record and its window, and neither comes without the other.
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "control/wx/SgWxDialogFactory.h"
#include "views/dialogs/SgWxDialogWindows.h"
#include "facade/CDrevon.h"
#include "facade/CommandRecord.h"
#include "facade/DialogTable.h"
#include "solids/Solvane.h"

namespace {

TEST(DialogWindowsTest, EveryDialogRecordHasOneWindowAndEveryWindowARecord)
{
    const std::vector<int> windows = SgWxDialogWindow::Buttons();
    const SgWxDialogFactory factory(nullptr);
    std::set<int> recorded;
    int count = 0;
    const drevon::CommandRecord *records = drevon::GetCommands(count);
    for (int k = 0; k < count; ++k) {
        const drevon::CommandRecord &record = records[k];
        const int button = drevon::OpeningButton(record);
        if (button == 0)
            continue;
        const std::string name = std::string(record.label ? record.label : "?") + " (" + std::to_string(button) + ")";
        EXPECT_TRUE(recorded.insert(button).second) << name << ": a second record opens it";
        EXPECT_EQ(std::count(windows.begin(), windows.end(), button), 1) << name << ": windows registered";
        EXPECT_TRUE(factory.CanMake(button)) << name;
        if (record.opens.secondButton != 0) {
            EXPECT_TRUE(factory.CanMake(record.opens.secondButton)) << name << ", by its second button";
            EXPECT_EQ(std::count(windows.begin(), windows.end(), record.opens.secondButton), 0)
                << name << ": its second button shows the first one's window";
        }
    }
    for (int button : windows)
        EXPECT_EQ(recorded.count(button), 1u) << "the window registered for " << button << " has no dialog record";
    EXPECT_GE(recorded.size(), 13u);
    // Numbers no record opens have no window.
    for (int button : {0, int(drevon::kUnofferedDialog), int(drevon::kLastToolStateButton)})
        EXPECT_FALSE(factory.CanMake(button)) << button;
}

// A registration lives as long as its object: a library that goes (a
// module let go of) takes its windows with it instead of leaving makers
// that point into code no longer mapped.
TEST(DialogWindowsTest, ARegistrationGoesWithItsObject)
{
    constexpr int kSpare = 9999;
    const SgWxDialogWindow::Maker maker = [](const SgWxDialogContext &) {
        return std::unique_ptr<drevon::DialogInstance>();
    };
    const size_t before = SgWxDialogWindow::Buttons().size();
    {
        const SgWxDialogWindow spare{kSpare, maker};
        EXPECT_EQ(SgWxDialogWindow::Find(kSpare), maker);
        EXPECT_EQ(SgWxDialogWindow::Buttons().size(), before + 1);
    }
    EXPECT_EQ(SgWxDialogWindow::Find(kSpare), nullptr);
    EXPECT_EQ(SgWxDialogWindow::Buttons().size(), before);
}

// A window that makes its own logic and reads what the dialog remembers as it
// is made (the texture browser's folder) is made with the dialog's owner from
// the request, the facade's table, beside the document.
struct OwningMakerCall {
    int calls = 0;
    SgDocument *document = nullptr;
    CDialogOwner *owner = nullptr;
};
OwningMakerCall g_owningMakerCall;

SgWxCadDialog *RecordOwningMaker(wxWindow *, SgDocument *document, CDialogOwner *owner)
{
    ++g_owningMakerCall.calls;
    g_owningMakerCall.document = document;
    g_owningMakerCall.owner = owner;
    return nullptr;  // no window without a display
}

TEST(DialogWindowsTest, AWindowThatMakesItsLogicIsGivenTheDialogsOwner)
{
    solvane::Solvane::Init();
    drevon::CDrevon facade;
    SgDocument *document = facade.CreateDocument();
    ASSERT_NE(document, nullptr);
    drevon::DialogRequest request;
    request.button = drevon::kTextureDialog;
    request.owner = &facade.GetDialogs();
    g_owningMakerCall = {};
    std::unique_ptr<drevon::DialogInstance> instance =
        SgWxDialogWindow::WxOwning(&RecordOwningMaker, SgWxDialogContext{facade, document, request, nullptr});
    ASSERT_NE(instance, nullptr);
    EXPECT_FALSE(instance->Create()) << "a maker that made no window should fail the creation";
    EXPECT_EQ(g_owningMakerCall.calls, 1);
    EXPECT_EQ(g_owningMakerCall.document, document) << "the maker was not given the facade's document";
    EXPECT_EQ(g_owningMakerCall.owner, &facade.GetDialogs()) << "the maker was not given the dialog's owner";
}

} // namespace
