// Two controls embedded in one process, as a host page with two views has
// them: what one does with the mouse or the keys leaves the other alone.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "control/FennixControl.h"
#include "dialogs/CAnimationDlg.h"
#include "engine/SgNodara.h"
#include "engine/document/SgAnimationMngr.h"
#include "engine/document/SgDocument.h"
#include "engine/nodes/geometry/SgExternalFile.h"
#include "engine/tools/SgCreateCylinderTool.h"
#include "facade/CDrevon.h"
#include "facade/Creation.h"
#include "platform/window/SgHeadlessWindow.h"
#include "platform/window/SgWindowMessages.h"
#include "solids/Solvane.h"
#include "tests/facade/FacadeTestSupport.h"

namespace {

struct EmbeddedControl {
    std::unique_ptr<SgHeadlessWindow> window = std::make_unique<SgHeadlessWindow>(160, 120);
    fennix::FennixControl control;
    std::vector<int> keys;
    drevon::HostSubscription keyToken;

    void Create()
    {
        ASSERT_TRUE(control.Create(window.get()));
        keyToken = control.GetFacade()->GetHostEvents().SubscribeKeys([this](int key) {
            keys.push_back(key);
            return true;
        });
        window->Send(SgWM::kPaint, 0, 0);
    }
    void Destroy()
    {
        keyToken.Reset();
        control.Destroy();
        window->DestroyWindow();
    }
    int Press(int key)
    {
        const int result = window->Send(SgWM::kKeyDown, key, 0);
        window->Send(SgWM::kKeyUp, key, 0);
        return result;
    }
};

class TwoControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SgNodara::Init();
        solvane::Solvane::Init();
        m_first.Create();
        m_second.Create();
    }
    void TearDown() override
    {
        m_second.Destroy();
        m_first.Destroy();
    }

    facadetest::ScriptedChooser m_chooser;
    EmbeddedControl m_first;
    EmbeddedControl m_second;
};

TEST_F(TwoControlsTest, AToolRunningInOneControlLeavesTheOthersKeysAndMouseFree)
{
    // A cylinder begun in the first view: its tool runs there between the
    // clicks that give the base and the height.
    drevon::Creation &creation = m_first.control.GetFacade()->GetCreation();
    ASSERT_TRUE(m_first.control.Call("OnCreateTool", {fennix::DispValue::Int(2)}).ok);
    m_first.window->Send(SgWM::kLButtonDown, SgWM::kLeftButtonBit, SgWM::MakePoint(50, 40));
    m_first.window->Send(SgWM::kLButtonUp, 0, SgWM::MakePoint(50, 40));
    auto *tool = dynamic_cast<SgCreateCylinderTool *>(creation.GetActiveTool());
    ASSERT_NE(tool, nullptr);
    ASSERT_TRUE(tool->IsStarted()) << "no tool runs in the first control";
    ASSERT_NE(m_first.window->Send(SgWM::kMouseMove, 0, SgWM::MakePoint(70, 60)), 0)
        << "the first control's tool should take its mouse moves";

    EXPECT_EQ(m_second.window->Send(SgWM::kMouseMove, 0, SgWM::MakePoint(30, 30)), 0)
        << "a plain move over the second control was taken as part of the first one's drag";
    m_second.Press(SgVK::kEscape);
    EXPECT_EQ(m_second.keys, std::vector<int>{SgVK::kEscape})
        << "Esc in the second control went to the first one's drag instead of its own keys";
    EXPECT_TRUE(m_first.keys.empty());
    EXPECT_TRUE(tool->IsStarted()) << "a key in the second control ended the first one's tool";

    // Esc in the first control is its tool's: it ends the creation there.
    m_first.Press(SgVK::kEscape);
    EXPECT_TRUE(m_first.keys.empty()) << "Esc reached the first facade while its own tool ran";
    EXPECT_EQ(tool->GetStage(), 0);
    m_first.Press(SgVK::kEscape);
    EXPECT_EQ(m_first.keys, std::vector<int>{SgVK::kEscape}) << "with the tool ended Esc is the first facade's";
}

TEST_F(TwoControlsTest, TheGizmoScaleOfOneControlIsItsOwn)
{
    drevon::Creation &first = m_first.control.GetFacade()->GetCreation();
    drevon::Creation &second = m_second.control.GetFacade()->GetCreation();
    first.RescaleManipulator(200);
    EXPECT_FLOAT_EQ(first.RescaleManipulator(0), 2.0f);
    EXPECT_FLOAT_EQ(second.RescaleManipulator(0), 1.0f) << "the second control's gizmos grew with the first's";
}

TEST_F(TwoControlsTest, EachDocumentsAnimationRunsFromItsOwnTime)
{
    CAnimationDlg first(m_first.control.GetFacade()->GetDocument());
    CAnimationDlg second(m_second.control.GetFacade()->GetDocument());
    first.OnInitDialog();
    second.OnInitDialog();
    second.OnResolutionSlider(CAnimationDlg::kResolutionMax);  // one frame a tick
    second.OnFrameEdit(6);
    // The first document's user moves its animation far on...
    first.OnFrameEdit(70);
    // ... and the second one's next tick goes on from where it stood.
    second.OnPlayPause();
    second.OnTimer();
    EXPECT_EQ(second.GetFrameNumber(), 7) << "the second document's playback jumped to the first one's time";
    EXPECT_EQ(first.GetFrameNumber(), 70);
    EXPECT_DOUBLE_EQ(m_first.control.GetFacade()->GetDocument()->GetAnimationMngr()->GetCurrentTime(), 70.0);
}

SgNode *ImportNothing(const char *, SgDocument *, double) { return nullptr; }

TEST_F(TwoControlsTest, AnotherControlLeavesTheImportersAHostRegistered)
{
    ASSERT_TRUE(SgExternalFile::AddFormat("xyz", &ImportNothing));
    const int count = SgExternalFile::GetFormatCount();
    const int xyz = SgExternalFile::ChooseFormat("part.xyz", "");
    const int scene = SgExternalFile::ChooseFormat("part.kvrx", "");
    EmbeddedControl third;
    third.Create();
    EXPECT_EQ(SgExternalFile::GetFormatCount(), count) << "a new control changed the importer table";
    EXPECT_EQ(SgExternalFile::ChooseFormat("part.xyz", ""), xyz) << "the host's importer went with a new control";
    EXPECT_EQ(SgExternalFile::ChooseFormat("part.unknown", ""), scene)
        << "a part of no known extension is no longer read as scene text";
    third.Destroy();
}

} // namespace
