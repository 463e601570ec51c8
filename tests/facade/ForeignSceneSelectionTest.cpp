// Scenes of other programs' VRML 1.0 files opened as a window opens them and
// clicked with the mouse: the shape clicked is selected (as the object that
// holds it), and the selection is deleted, brought back, moved, saved and
// opened again. Each scene holds one red part (the node named Target, or
// the group it lies in) among blue ones, in the layouts other tools write.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/core/SgKeyPoint.h"
#include "engine/core/SgPathList.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocumentFiles.h"
#include "engine/document/SgDocumentViewers.h"
#include "engine/handlers/SgSelectionHandler.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/render/SgViewport.h"
#include "engine/viewer/SgViewer.h"
#include "platform/gl/OffscreenGLContext.h"
#include "platform/window/SgWindowMessages.h"
#include "facade/SceneFiles.h"
#include "facade/SelectionEditing.h"
#include "tests/facade/FacadeTestSupport.h"

using namespace facadetest;

namespace {

// A scene for the tests: a name that SCOPED_TRACE shows when a check fails, and the whole text of
// a VRML 1.0 file, which Write puts on disk as it stands.
struct ForeignScene {
    const char *name;
    const char *text;
};

// Each layout draws its red material only on the Target node or on the group that holds it, and
// blue everywhere else, so RedSpot finds the Target part and no other, and Holds can tell whether
// a click picked it.
const ForeignScene kScenes[] = {
    {"a mesh under one wrapper",
     "#VRML V1.0 ascii\n"
     "Separator {\n"
     "  Material { diffuseColor 0 0 1 }\n"
     "  Cube { width 1 height 1 depth 1 }\n"
     "  Translation { translation 3 0 0 }\n"
     "  Material { diffuseColor 1 0 0 }\n"
     "  Coordinate3 { point [ -1 -1 0, 1 -1 0, 1 1 0, -1 1 0 ] }\n"
     "  DEF Target IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] }\n"
     "}\n"},
    {"primitives under plain separators",
     "#VRML V1.0 ascii\n"
     "Separator {\n"
     "  Separator { Material { diffuseColor 0 0 1 } Translation { translation -2 0 0 } Sphere { } }\n"
     "  Separator { Material { diffuseColor 1 0 0 } Translation { translation 2 0 0 } DEF Target Cube { } }\n"
     "}\n"},
    {"DEF'd groups, one used twice",
     "#VRML V1.0 ascii\n"
     "Separator {\n"
     "  PerspectiveCamera { position 0 0 14 }\n"
     "  DirectionalLight { direction 0 0 -1 }\n"
     "  DEF Leg Separator { Material { diffuseColor 0 0 1 } Cylinder { radius 0.4 height 2 } }\n"
     "  Translation { translation 3 0 0 }\n"
     "  USE Leg\n"
     "  Translation { translation -6 0 0 }\n"
     "  DEF Target Separator { Material { diffuseColor 1 0 0 } Cone { } }\n"
     "}\n"},
    {"several top-level groups, no wrapper",
     "#VRML V1.0 ascii\n"
     "DEF Box Separator { Material { diffuseColor 0 0 1 } Translation { translation -2 0 0 } Cube { } }\n"
     "DEF Target Separator { Material { diffuseColor 1 0 0 } Translation { translation 2 0 0 } Sphere { } }\n"},
    {"shapes straight under the wrapper",
     "#VRML V1.0 ascii\n"
     "Separator {\n"
     "  Material { diffuseColor 1 0 0 }\n"
     "  DEF Target Cube { }\n"
     "  Translation { translation 3 0 0 }\n"
     "  Material { diffuseColor 0 0 1 }\n"
     "  Sphere { }\n"
     "}\n"},
    {"wrappers nested in wrappers",
     "#VRML V1.0 ascii\n"
     "Separator {\n"
     "  Info { string \"exported\" }\n"
     "  Separator {\n"
     "    Transform { scaleFactor 1 1 1 }\n"
     "    Separator { Material { diffuseColor 0 0 1 } Translation { translation 0 2 0 } Cube { } }\n"
     "    Separator { Material { diffuseColor 1 0 0 } Translation { translation 0 -2 0 } DEF Target Cube { } }\n"
     "  }\n"
     "}\n"},
    {"a state-passing group",
     "#VRML V1.0 ascii\n"
     "Separator {\n"
     "  Group { Material { diffuseColor 1 0 0 } DEF Target Sphere { } }\n"
     "  Translation { translation 3 0 0 }\n"
     "  Material { diffuseColor 0 0 1 }\n"
     "  Cube { }\n"
     "}\n"},
    {"one mesh alone",
     "#VRML V1.0 ascii\n"
     "Separator {\n"
     "  Material { diffuseColor 1 0 0 }\n"
     "  Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0, 0 0 1, 1 0 1, 1 1 1, 0 1 1 ] }\n"
     "  DEF Target IndexedFaceSet { coordIndex [ 0, 3, 2, 1, -1, 4, 5, 6, 7, -1, 0, 1, 5, 4, -1,\n"
     "                                            2, 3, 7, 6, -1, 1, 2, 6, 5, -1, 0, 4, 7, 3 ] }\n"
     "}\n"},
};

// p points at the four bytes of one pixel, red first. A pixel counts as red when red is above 60
// and more than twice the larger of green and blue: (200, 50, 30) passes because 200 > 100, (100,
// 60, 0) fails because 100 < 120, and pure blue fails at the first test.
bool IsRed(const unsigned char *p)
{
    return p[0] > 60 && p[0] > 2 * std::max(p[1], p[2]);
}

// Each test gets a viewer on the headless window and a folder of its own for the files it writes
// and saves.
class ForeignSceneSelectionTest : public FacadeTest {
protected:
    void SetUp() override
    {
        FacadeTest::SetUp();
        // The window must exist before anything else runs, because Send, Click and the pixel reads
        // all go through m_window.
        AddViewer();
        // The process id and the test's name go into the folder's name, so two runs at once, or
        // two tests, never write into the same folder.
        m_folder = std::filesystem::temp_directory_path() /
                   ("foreign_selection_" + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override
    {
        // The facade and the window go first, and only then the folder. Errors from the removal
        // are ignored, so a folder left behind never fails the test.
        FacadeTest::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    // The same index always gives the same path. Calling Write again with that index rewrites the
    // original text and returns the file to open, which the second test relies on to get its
    // baseline back.
    std::string Write(const ForeignScene &scene, int index)
    {
        const std::filesystem::path path = m_folder / ("scene" + std::to_string(index) + ".wrl");
        std::ofstream(path) << scene.text;
        return path.string();
    }
    void Send(unsigned message, unsigned buttons, int x, int y)
    {
        m_window->Send(message, buttons, SgWM::MakePoint(x, y));
    }
    // The move comes first, so the window has the pointer at the spot before the press. Then the
    // press carries the left-button bit and the release carries no buttons.
    void Click(int x, int y)
    {
        Send(SgWM::kMouseMove, 0, x, y);
        Send(SgWM::kLButtonDown, SgWM::kLeftButtonBit, x, y);
        Send(SgWM::kLButtonUp, 0, x, y);
    }
    // The red pixels the window shows, x from the left and y from the top,
    // with nothing selected (the move tool's X arrow is red).
    std::vector<std::pair<int, int>> RedPixels()
    {
        // The selection is cleared before drawing, because a selected object shows the move tool,
        // and the tool's red X arrow would add red pixels.
        Selection()->DeselectAll();
        Document()->Viewers().RedrawAllViewers(nullptr);
        // The paint message puts the frame just drawn into the front buffer, which is the buffer
        // ReadFrontPixels reads.
        m_window->Send(SgWM::kPaint, 0, 0);
        OffscreenGLContext &context = m_window->GetOffscreenContext();
        const std::vector<unsigned char> &image = context.ReadFrontPixels();
        std::vector<std::pair<int, int>> red;
        for (int row = 0; row < context.GetHeight(); ++row)
            for (int x = 0; x < context.GetWidth(); ++x) {
                // Each pixel takes four bytes, and the buffer's row 0 is the bottom of the
                // picture. With a height of 120, row 0 becomes y 119, which gives y counted from
                // the top as Click expects.
                const size_t at = (static_cast<size_t>(row) * context.GetWidth() + x) * 4;
                if (IsRed(&image[at]))
                    red.emplace_back(x, context.GetHeight() - 1 - row);
            }
        return red;
    }
    // The red pixel nearest the middle of the red ones.
    bool RedSpot(int &x, int &y)
    {
        // The mean of the red pixels may fall off the part, for example in a gap. The red pixel
        // nearest the mean is always red. For pixels at x 10, 12 and 20 on one row, the mean is
        // 14, and 12 wins with a squared distance of 4 against 16 and 36.
        const std::vector<std::pair<int, int>> red = RedPixels();
        if (red.empty())
            return false;
        double mx = 0;
        double my = 0;
        for (const auto &[px, py] : red) {
            mx += px;
            my += py;
        }
        mx /= static_cast<double>(red.size());
        my /= static_cast<double>(red.size());
        auto distance = [&](const std::pair<int, int> &p) {
            return (p.first - mx) * (p.first - mx) + (p.second - my) * (p.second - my);
        };
        const auto best = std::min_element(red.begin(), red.end(), [&](const auto &a, const auto &b) {
            return distance(a) < distance(b);
        });
        x = best->first;
        y = best->second;
        return true;
    }
    // Whether a node named `name` lies in the subtree (shapes' own inner
    // separators aside).
    static bool Holds(SgNode *node, const std::string &name)
    {
        // A null node holds nothing. Only groups are searched below, so a name inside a shape node
        // that is not a group is never found.
        if (!node)
            return false;
        if (node->GetName() == name)
            return true;
        if (!node->IsGroup())
            return false;
        auto *group = static_cast<SgGroup *>(node);
        for (SgNode *child : group->GetChildList())
            if (Holds(child, name))
                return true;
        return false;
    }
    SgObject *SelectedObject()
    {
        // The function gives null unless exactly one path is selected, and also when the path's
        // object is not an SgObject, since the dynamic_cast then fails.
        if (Selection()->GetSelCount() != 1)
            return nullptr;
        SgPath path = Selection()->GetPathList().GetAt(Selection()->GetPathList().GetFirst());
        return dynamic_cast<SgObject *>(path.GetObject(true));
    }
    // Clicks the red part; true when it is then selected alone.
    ::testing::AssertionResult ClickRed()
    {
        int x = 0;
        int y = 0;
        if (!RedSpot(x, y))
            return ::testing::AssertionFailure() << "no red part is shown";
        Click(x, y);
        SgObject *object = SelectedObject();
        if (!object)
            return ::testing::AssertionFailure()
                   << "a click at " << x << "," << y << " selects " << Selection()->GetSelCount() << " objects";
        if (!Holds(object, "Target"))
            return ::testing::AssertionFailure() << "the object selected does not hold the red part";
        return ::testing::AssertionSuccess();
    }

    std::filesystem::path m_folder;
};

TEST_F(ForeignSceneSelectionTest, AClickSelectsTheShapeClicked)
{
    int index = 0;
    for (const ForeignScene &scene : kScenes) {
        SCOPED_TRACE(scene.name);
        ASSERT_EQ(m_facade->GetFiles().OpenFile(Write(scene, index++).c_str(), true), SgDocumentFiles::kReadDone);
        EXPECT_TRUE(ClickRed());
        // A click on empty space leaves nothing selected.
        Click(1, 1);
        EXPECT_EQ(Selection()->GetSelCount(), 0);
    }
}

// What a person does next with the part clicked: deletes it (it leaves the
// picture), takes that back (it is drawn where it was), moves it, saves the
// scene and opens the file again (the part stands where it was moved, and a
// click still selects it).
TEST_F(ForeignSceneSelectionTest, TheSelectedPartIsDeletedBroughtBackMovedSavedAndOpenedAgain)
{
    int index = 0;
    for (const ForeignScene &scene : kScenes) {
        SCOPED_TRACE(scene.name);
        // The index grows only at the end of the loop, so the scene file and its saved copy share
        // one number within each pass.
        ASSERT_EQ(m_facade->GetFiles().OpenFile(Write(scene, index).c_str(), true), SgDocumentFiles::kReadDone);
        // The picture is taken before any edit. RedPixels clears the selection each time, so this
        // list can be compared exactly with the one taken after Undo.
        const std::vector<std::pair<int, int>> shown = RedPixels();
        ASSERT_TRUE(ClickRed());
        m_facade->GetSelectionEditing().OnDeleteSelection();
        EXPECT_TRUE(RedPixels().empty()) << "the deleted part is still drawn";
        m_facade->GetSelectionEditing().Undo(false);
        EXPECT_EQ(RedPixels(), shown) << "the part came back changed";

        ASSERT_TRUE(ClickRed());
        SgObject *object = SelectedObject();
        {
            // The move happens while step lives, and the braces end it before the scene is drawn
            // again.
            SgKeyPoint step(Document());
            ASSERT_TRUE(object->SetMove(object->GetMove() + Vec3(0.5, 0, 0)));
        }
        int x0 = 0;
        int y0 = 0;
        int x1 = 0;
        int y1 = 0;
        // x1 is the red spot after the part moved 0.5 along x.
        ASSERT_TRUE(RedSpot(x1, y1));
        EXPECT_NE(RedPixels(), shown) << "the part did not move";
        const std::string saved = (m_folder / ("saved" + std::to_string(index) + ".kvrx")).string();
        ASSERT_EQ(Document()->Files().Save(saved.c_str(), "kvrx"), 1);
        // Reopening the unedited file gives x0, the spot before the move, as the baseline that
        // both x1 and x2 must lie to the right of.
        ASSERT_EQ(m_facade->GetFiles().OpenFile(Write(scene, index).c_str(), true), SgDocumentFiles::kReadDone);
        ASSERT_TRUE(RedSpot(x0, y0));
        EXPECT_GT(x1, x0) << "the part did not move right";
        ASSERT_EQ(m_facade->GetFiles().OpenFile(saved.c_str(), true), SgDocumentFiles::kReadDone);
        int x2 = 0;
        int y2 = 0;
        ASSERT_TRUE(RedSpot(x2, y2));
        EXPECT_GT(x2, x0) << "the saved file does not show the part moved";
        EXPECT_TRUE(ClickRed()) << "in the saved file";
        ++index;
    }
}

// Put into objects, the parts draw exactly as the file's own groups do.
TEST_F(ForeignSceneSelectionTest, TheObjectsMadeDrawTheSceneAsTheFileDoes)
{
    int index = 0;
    for (const ForeignScene &scene : kScenes) {
        SCOPED_TRACE(scene.name);
        const std::string path = Write(scene, index++);
        // The first open, without making objects, gives the reference picture. The second open of
        // the same file makes objects and must match the reference pixel for pixel.
        Document()->Files().SetMakingObjectsOfForeignFiles(false);
        ASSERT_EQ(m_facade->GetFiles().OpenFile(path.c_str(), true), SgDocumentFiles::kReadDone);
        m_window->Send(SgWM::kPaint, 0, 0);
        // plain is a copy, so it keeps the first frame whatever the context does with its buffer
        // on the next read.
        const std::vector<unsigned char> plain = m_window->GetOffscreenContext().ReadFrontPixels();
        Document()->Files().SetMakingObjectsOfForeignFiles(true);
        ASSERT_EQ(m_facade->GetFiles().OpenFile(path.c_str(), true), SgDocumentFiles::kReadDone);
        m_window->Send(SgWM::kPaint, 0, 0);
        const std::vector<unsigned char> &objects = m_window->GetOffscreenContext().ReadFrontPixels();
        ASSERT_EQ(objects.size(), plain.size());
        int differing = 0;
        for (size_t i = 0; i < plain.size(); ++i)
            differing += std::abs(int(plain[i]) - int(objects[i])) > 2;
        EXPECT_EQ(differing, 0);
    }
}

} // namespace
