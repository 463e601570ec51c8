// The editing dialogs tell every view that shows their values when the
// values changed, each view while its token lives: a second view (a host's
// panel beside the dialog's window) hears them too, and a view that went
// hears nothing more.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "dialogs/CAnimationDlg.h"
#include "dialogs/CColorDlg.h"
#include "dialogs/CLightDlg.h"
#include "tests/dialogs/DialogStayHarness.h"

namespace {

struct ChangeCase {
    const char *name;
    std::function<std::unique_ptr<CCadDlg>(SgDocument &)> make;
    std::function<void(CCadDlg &)> change;
};

const ChangeCase kChangeCases[] = {
    {"Colour", [](SgDocument &d) { return std::make_unique<CColorDlg>(&d); },
     [](CCadDlg &dialog) { static_cast<CColorDlg &>(dialog).OnInitDialog(); }},
    {"Light", [](SgDocument &d) { return std::make_unique<CLightDlg>(&d); },
     [](CCadDlg &dialog) { static_cast<CLightDlg &>(dialog).SetAlpha(45); }},
    {"Animation", [](SgDocument &d) { return std::make_unique<CAnimationDlg>(&d); },
     [](CCadDlg &dialog) { static_cast<CAnimationDlg &>(dialog).OnInitDialog(); }},
};

TEST(DialogChangeListeners, EveryViewHearsUntilItsTokenGoes)
{
    for (const ChangeCase &c : kChangeCases) {
        SCOPED_TRACE(c.name);
        SampleSceneDocument scene;
        std::unique_ptr<CCadDlg> dialog = c.make(scene.document);
        int window = 0;
        int panel = 0;
        SgSubscription windowToken = dialog->SubscribeChanged([&window] { ++window; });
        SgSubscription panelToken = dialog->SubscribeChanged([&panel] { ++panel; });
        c.change(*dialog);
        EXPECT_GT(window, 0) << "the dialog's window heard no change";
        EXPECT_EQ(panel, window) << "a second view did not hear what the first heard";
        panelToken.Reset();
        const int heardBefore = window;
        c.change(*dialog);
        EXPECT_GT(window, heardBefore);
        EXPECT_EQ(panel, heardBefore) << "a view whose token went still heard the dialog";
    }
}

} // namespace
