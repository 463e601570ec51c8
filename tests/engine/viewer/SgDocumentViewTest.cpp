// The document and its viewers: the default viewer, the viewer list, and the
// "View" section that keeps each viewer's camera scene in the scene file.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentViewers.h"
#include "engine/document/SgDocumentFiles.h"
#include "engine/viewer/SgViewer.h"
#include "engine/render/SgViewport.h"
#include "engine/nodes/properties/SgBackground.h"
#include "engine/nodes/properties/SgCamera.h"
#include "engine/nodes/properties/SgLight.h"
#include "engine/nodes/properties/SgMaterial.h"
#include "engine/nodes/properties/SgTransform.h"
#include "platform/SgError.h"
#include "tests/engine/document/OwnedDocument.h"

namespace {


TEST(SgDocumentViewerTest, DefaultViewerShowsTheRootThroughItsCameraScene)
{
    // The default viewer is the document's only viewer, at index 0, and shows the document's root;
    // its single viewport wraps that root in a view separator that also holds a camera,
    // background, head light and two graph transforms, with the camera at z = 5 and the head
    // light's direction starting at x = 1.
    DocumentPtr document(SgDocument::Create());
    SgViewer *viewer = document->Viewers().CreateDefaultViewer(nullptr, nullptr);
    ASSERT_EQ(document->Viewers().GetViewerCount(), 1);
    EXPECT_EQ(document->Viewers().GetViewer(0), viewer);
    EXPECT_EQ(viewer->EnumViewer(), 0);
    EXPECT_EQ(viewer->GetDocument(), document.get());
    EXPECT_EQ(viewer->GetScene(), document->GetRoot());
    ASSERT_EQ(viewer->GetViewportCount(), 1);
    SgViewport *viewport = viewer->GetViewport(0);
    SgSeparator *view = viewport->GetNodara();
    ASSERT_NE(view, nullptr);
    // The root is looked up as the last child, so whatever the view puts before the scene can
    // change without breaking this check.
    EXPECT_EQ(view->GetChild(view->GetNumChildren() - 1), document->GetRoot()) << "the scene is the view's last child";
    EXPECT_NE(viewport->GetCamera(), nullptr);
    EXPECT_NE(viewport->GetBackground(), nullptr);
    EXPECT_NE(viewport->GetHeadLight(), nullptr);
    EXPECT_NE(viewport->GetGraphTransform1(), nullptr);
    EXPECT_NE(viewport->GetGraphTransform2(), nullptr);
    EXPECT_EQ(viewport->GetCameraTransform()->m_translation.Get(true)[2], 5.0);
    EXPECT_EQ(static_cast<SgDirLight *>(viewport->GetHeadLight())->m_direction.Get(true)[0], 1.0);
    // With one viewport, index 1 is out of range and must throw SgInvalidArgument rather than
    // return null.
    EXPECT_THROW(viewer->GetViewport(1), SgInvalidArgument);

    delete viewer;
    EXPECT_EQ(document->Viewers().GetViewerCount(), 0) << "a deleted viewer leaves the list";
}

TEST(SgDocumentViewerTest, ViewerOutlivesItsDocument)
{
    DocumentPtr document(SgDocument::Create());
    SgViewer *viewer = document->Viewers().CreateDefaultViewer(nullptr, nullptr);
    // Destroying the document while the viewer lives makes the viewer report no document and index
    // -1, so it no longer relies on the list it was in.
    document.reset();
    EXPECT_EQ(viewer->GetDocument(), nullptr);
    EXPECT_EQ(viewer->EnumViewer(), -1);
    delete viewer; // must not reach the document that is gone
}

TEST(SgDocumentViewerTest, ViewSectionKeepsTheCameraAndBackground)
{
    // Camera translation, background colour and a graph rotation are changed, written through a
    // save, then read into a fresh document, and each must come back.
    std::string text;
    {
        DocumentPtr document(SgDocument::Create());
        SgViewer *viewer = document->Viewers().CreateDefaultViewer(nullptr, nullptr);
        SgViewport *viewport = viewer->GetViewport(0);
        viewport->GetCameraTransform()->m_translation.Set(Vec3(1, 2, 30));
        viewport->GetBackground()->m_color1.Set(Color(0.25f, 0.5f, 0.75f, 1));
        viewport->GetGraphTransform1()->m_rotation.Set(Rotation(Vec3(0, 0, 1), 0.5));
        std::ostringstream out;
        // SaveStream reports 1 on success; the viewer is deleted only after the text is captured,
        // so the View section was written with it present.
        ASSERT_EQ(document->Files().SaveStream(nullptr, &out, "kvrx"), 1);
        text = out.str();
        delete viewer;
    }
    // The search for the root's name starts at the View header: the scene is written once before
    // it, so a match after it would mean the view wrote the scene a second time.
    const size_t view = text.find("\nView {\n");
    ASSERT_NE(view, std::string::npos);
    EXPECT_EQ(text.find("NodeName\t\"ROOT\"", view), std::string::npos) << "the scene is not written again";

    DocumentPtr document(SgDocument::Create());
    // The reading document gets its default viewer before the read, and the values read from the
    // View section are then looked for in that viewer's viewport 0.
    SgViewer *viewer = document->Viewers().CreateDefaultViewer(nullptr, nullptr);
    std::istringstream in(text);
    ASSERT_EQ(document->Files().ReadFileStream(in, "view.kvrx", true), SgDocumentFiles::kReadDone);
    SgViewport *viewport = viewer->GetViewport(0);
    const Vec3 camera = viewport->GetCameraTransform()->m_translation.Get(true);
    EXPECT_EQ(camera[2], 30.0);
    EXPECT_EQ(camera[0], 1.0);
    EXPECT_FLOAT_EQ(viewport->GetBackground()->m_color1.Get(true)[2], 0.75f);
    // The angle comes back through text, so it is compared within 1e-9 rather than exactly.
    EXPECT_NEAR(viewport->GetGraphTransform1()->m_rotation.Get(true).GetAngle(), 0.5, 1e-9);
    SgSeparator *tree = viewport->GetNodara();
    EXPECT_EQ(tree->GetChild(tree->GetNumChildren() - 1), document->GetRoot()) << "the read view shows the scene";
    EXPECT_NE(viewport->GetMaterial(), nullptr);
    delete viewer;
}

} // namespace
