// Select All, Delete and Undo on scenes of 1,000 and 10,000 objects: Undo
// takes the whole Delete back in one step, and the work each does over the
// scene, in node visits, grows with the objects it touches, not faster.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/core/SgAction.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocumentFiles.h"
#include "facade/CommandRecord.h"
#include "facade/SceneFiles.h"
#include "tests/facade/FacadeTestSupport.h"
#include "engine/document/SgUndoHistory.h"

using namespace facadetest;

namespace {

std::string SceneFileOfObjects(int count)
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("fennix-many-objects-" + std::to_string(count) + "-" +
                                                   std::to_string(::getpid()) + ".kvrx");
    std::ofstream out(path);
    out << "#VRML V1.0 ascii 102\nSeparator {\nNodeName\t\"ROOT\"\n";
    for (int i = 0; i < count; ++i)
        out << "Object {\nNodeName\t\"o" << i << "\"\nTransform {\n\ttranslation (" << i % 100 << "," << i / 100
            << ",0)\n}\nSphere {\n\tradius 0.3\n}\n}\n";
    out << "}\n";
    return path.string();
}

class ManyObjectsTest : public FacadeTest {
protected:
    // A scene of `count` objects read as the window reads a file, with
    // nothing to undo. Read by the document itself: the window's open also
    // frames the view, which measures the scene and leaves the boxes of a
    // small scene cached, so that the commands would be measured warm at
    // one size and cold at the other.
    void OpenObjects(int count)
    {
        const std::string file = SceneFileOfObjects(count);
        ASSERT_EQ(Document()->Files().OpenFile(file.c_str(), true), SgDocumentFiles::kReadDone);
        m_facade->GetFiles().MarkSaved();
        std::filesystem::remove(file);
        Document()->History().ResetUndo();
    }
    // What a menu entry, key or button of the command runs. Without a
    // window no button is set up: a command of the facade's buttons runs as
    // the control's dispatch runs it.
    void RunAsTheWindowDoes(int command, NoCommandWindow &window)
    {
        if (!drevon::RunCommand(command, *m_facade, window))
            drevon::RunFacadeCommand(command, *m_facade);
    }
};

} // namespace

TEST_F(ManyObjectsTest, SelectAllDeleteAndUndoDoWorkInProportionToTheObjects)
{
    AddViewer();
    // As the window's canvas: the commands' paints wait for the loop.
    m_window->SetPacedPaints(true);
    struct Step {
        const char *what;
        int command;
    };
    const Step steps[] = {
        {"Select All", drevon::cmd::kSelectAll},
        {"Delete", drevon::cmd::kDelete},
        {"Undo", drevon::cmd::kUndo},
    };
    // A few passes over each object's handful of nodes.
    constexpr uint64_t kVisitsPerObject = 32;
    std::vector<double> perObject;
    for (const int objects : {1000, 10000}) {
        OpenObjects(objects);
        const int children = m_facade->GetRoot()->GetNumChildren();
        ASSERT_GE(children, objects);
        NoCommandWindow window;
        for (const Step &step : steps) {
            SCOPED_TRACE(std::string(step.what) + " on " + std::to_string(objects) + " objects");
            const uint64_t before = SgAction::VisitsOnThisThread();
            RunAsTheWindowDoes(step.command, window);
            const uint64_t visits = SgAction::VisitsOnThisThread() - before;
            EXPECT_LE(visits, kVisitsPerObject * objects) << visits << " node visits";
            perObject.push_back(static_cast<double>(visits) / objects);
            if (step.command == drevon::cmd::kSelectAll) {
                EXPECT_EQ(Selection()->GetSelCount(), objects);
            } else if (step.command == drevon::cmd::kDelete) {
                EXPECT_LE(m_facade->GetRoot()->GetNumChildren(), children - objects + 1) << "objects left";
            }
        }
        // One step of Undo brings every object back.
        EXPECT_EQ(m_facade->GetRoot()->GetNumChildren(), children);
    }
    // Ten times the objects, about ten times the work: per object, the same
    // within a visit or two.
    const size_t count = std::size(steps);
    for (size_t i = 0; i < count; ++i)
        EXPECT_NEAR(perObject[count + i], perObject[i], 2.0) << steps[i].what << ": work per object grew with the scene";
}

TEST_F(ManyObjectsTest, DeleteOfEveryObjectIsOneStepToUndoAndOneToRedo)
{
    AddViewer();
    m_window->SetPacedPaints(true);
    struct Step {
        const char *what;
        int command;
        bool objectsThere;
    };
    // Taking thousands of objects out, and putting them back, goes in one
    // pass over the scene's list, not one pass each.
    constexpr uint64_t kListStepsPerObject = 8;
    const Step steps[] = {
        {"Delete", drevon::cmd::kDelete, false},
        {"Undo", drevon::cmd::kUndo, true},
        {"Redo", drevon::cmd::kRedo, false},
        {"Undo again", drevon::cmd::kUndo, true},
    };
    for (const int objects : {1000, 10000}) {
        OpenObjects(objects);
        SgDocument *document = Document();
        SgSeparator *root = m_facade->GetRoot();
        const std::vector<SgNode *> scene = root->GetChildList();
        NoCommandWindow window;
        ASSERT_TRUE(drevon::RunCommand(drevon::cmd::kSelectAll, *m_facade, window));
        for (const Step &step : steps) {
            SCOPED_TRACE(std::string(step.what) + " on " + std::to_string(objects) + " objects");
            const uint64_t before = SgGroup::ListStepsOnThisThread();
            RunAsTheWindowDoes(step.command, window);
            const uint64_t listSteps = SgGroup::ListStepsOnThisThread() - before;
            EXPECT_LE(listSteps, kListStepsPerObject * objects) << listSteps << " list entries looked at or moved";
            if (step.objectsThere) {
                // Every object back in its place, and nothing left to undo:
                // the whole Delete was one step.
                EXPECT_TRUE(root->GetChildList() == scene) << "the scene's children differ from before the Delete";
                EXPECT_FALSE(document->History().IsUndoStackNonEmpty());
                EXPECT_TRUE(document->History().IsRedoStackNonEmpty());
            } else {
                EXPECT_EQ(root->GetNumChildren(), static_cast<int>(scene.size()) - objects);
                EXPECT_TRUE(document->History().IsUndoStackNonEmpty());
                EXPECT_FALSE(document->History().IsRedoStackNonEmpty()) << "one Redo did not redo the whole Delete";
            }
        }
    }
}
