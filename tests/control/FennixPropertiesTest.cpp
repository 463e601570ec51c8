/*
 * Checks that control properties round-trip through the settings file: one control saves them, and
 * a fresh control loads them from the same per-test settings folder. The second test covers
 * rejected input. Malformed stored numbers leave the loaded defaults in place, and a value that
 * cannot be written makes the whole save fail.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "control/FennixControl.h"
#include "platform/Settings.h"
#include "platform/SgDiagHandler.h"
#include "facade/SceneFiles.h"
#include "tests/control/ControlTestSupport.h"

using namespace fennix;

namespace {

// Settings in a folder of the test's own.
class PropertiesTest : public controltest::ControlTest {
protected:
    controltest::ConfigHomeOfItsOwn m_home{"fennix-props"};
};

} // namespace

TEST_F(PropertiesTest, SavedPropertiesComeBackAndNameTheOpenScene)
{
    Create();
    // The file holds the control's own saved scene text, so OpenFile has a real scene to open.
    const std::string scene = (m_home.Folder() / "saved.kvrx").string();
    {
        std::ofstream out(scene);
        out << m_control.Call("SaveToString", {}).value.text;
    }
    // Opened the way a menu opens it: FileName does not know yet.
    m_control.GetFacade()->GetFiles().OpenFile(scene.c_str(), true);
    ASSERT_TRUE(m_control.Properties().fileName.empty());
    m_control.Properties().bgColor = 0xFFFFFF;
    m_control.Properties().toolBarConfig = 7;
    m_control.Properties().clientFrame = 3;
    ASSERT_TRUE(m_control.SaveProperties());

    // A fresh control shares nothing with the first one except the settings file.
    FennixControl other;
    other.LoadProperties();
    EXPECT_EQ(other.Properties().fileName, m_control.GetFacade()->GetCurrentFile())
        << "the scene a method opened is the one saved";
    EXPECT_FALSE(other.Properties().fileName.empty());
    EXPECT_EQ(other.Properties().bgColor, 0xFFFFFFu);
    EXPECT_EQ(other.Properties().toolBarConfig, 7);
    EXPECT_EQ(other.Properties().clientFrame, 3);
    EXPECT_EQ(other.Properties().cacheLoadedUrl, 1);
}

TEST_F(PropertiesTest, BadStoredNumbersKeepTheDefaultsAndALineBreakSavesNothing)
{
    ASSERT_TRUE(Settings::Set("FennixCtrl.BGColor", "white"));
    ASSERT_TRUE(Settings::Set("FennixCtrl.ClientFrame", "70000"));
    ASSERT_TRUE(Settings::Set("FennixCtrl.ToolBarConfig", "12abc"));
    FennixControl other;
    other.LoadProperties();
    // "white" is no number, 70000 does not fit ClientFrame, and "12abc" has trailing letters, so
    // each keeps its default.
    EXPECT_EQ(other.Properties().bgColor, 0xFFFFu);
    EXPECT_EQ(other.Properties().clientFrame, -1);
    EXPECT_EQ(other.Properties().toolBarConfig, 0);

    SgDiagCapture capture;
    other.Properties().cookies = "a\nb";
    other.Properties().bgColor = 5;
    EXPECT_FALSE(other.SaveProperties());
    // BGColor was set to 5 before the failed save, yet the stored text stays "white".
    EXPECT_EQ(Settings::Get("FennixCtrl.BGColor"), "white") << "nothing half-saved";
}
