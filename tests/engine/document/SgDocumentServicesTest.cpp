// The smaller services a document owns, each on its own: the selection it
// is given a handler for, the viewers that show it and the interpreter of
// its formulas.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentEvents.h"
#include "engine/document/SgDocumentFormulas.h"
#include "engine/document/SgDocumentSelection.h"
#include "engine/document/SgDocumentViewTrees.h"
#include "engine/document/SgDocumentViewers.h"
#include "engine/document/SgViewerDriver.h"
#include "engine/handlers/SgSelectionHandler.h"
#include "engine/nodes/properties/SgTransform.h"
#include "engine/viewer/SgViewer.h"
#include "platform/SgError.h"

namespace {

// With no handler there is no selection list; DeselectAll must not fail, and listing a null field
// adds nothing.
TEST(SgDocumentSelectionTest, WithoutAHandlerNothingIsSelected)
{
    SgDocumentSelection selection;
    EXPECT_EQ(selection.GetSelectionList(), nullptr);
    selection.DeselectAll();
    selection.AddToSelectedFieldsList(nullptr, 3);
    EXPECT_TRUE(selection.GetSelectedFields().empty()) << "a null field was listed";
}

TEST(SgDocumentSelectionTest, TheHandlerGivenHoldsTheSelectedPaths)
{
    SgRef<SgSelectionHandler> handler = new SgSelectionHandler;
    SgDocumentSelection selection;
    selection.SetHandler(handler.get());
    EXPECT_EQ(selection.GetSelectionList(), &handler->GetPathList());
    // Giving null detaches the handler and returns the selection to the no-handler state.
    selection.SetHandler(nullptr);
    EXPECT_EQ(selection.GetSelectionList(), nullptr);
}

TEST(SgDocumentSelectionTest, ASelectedFieldKeepsItsNodeWhileListed)
{
    SgRef<SgTransform> node = new SgTransform;
    // A snapshot of the count before listing. Listing takes one reference and clearing gives it
    // back, so the count returns to exactly this value.
    const int held = node->GetRefCount();
    SgDocumentSelection selection;
    selection.AddToSelectedFieldsList(&node->m_translation, 2);
    ASSERT_EQ(selection.GetSelectedFields().size(), 1u);
    EXPECT_EQ(selection.GetSelectedFields().front().field, &node->m_translation);
    EXPECT_EQ(selection.GetSelectedFields().front().value, 2);
    EXPECT_EQ(node->GetRefCount(), held + 1) << "the listed field's node is not kept";
    selection.ClearSelectedFields();
    EXPECT_EQ(node->GetRefCount(), held);
}

// Creation order decides the active viewer, and a change of active viewer is announced through a
// kViewerChanged event that carries the new viewer.
TEST(SgDocumentViewersTest, TheActiveViewerFollowsTheListAndIsHeard)
{
    std::unique_ptr<SgDocument> document(SgDocument::Create());
    ASSERT_NE(document, nullptr);
    SgDocumentViewers &viewers = document->Viewers();
    std::vector<SgViewer *> heard;
    SgDocumentSubscription token = document->GetEvents().Subscribe(
        SgDocumentEventKind::kViewerChanged, [&heard](const SgDocumentEvent &event) { heard.push_back(event.viewer); });

    // With no viewers listed, index 0 is out of range and throws rather than returning null.
    EXPECT_THROW(viewers.GetViewer(0), SgInvalidArgument);
    // No window and no scene are given; each viewer is owned by the test, not by the list.
    std::unique_ptr<SgViewer> first(viewers.CreateDefaultViewer(nullptr, nullptr));
    std::unique_ptr<SgViewer> second(viewers.CreateDefaultViewer(nullptr, nullptr));
    ASSERT_EQ(viewers.GetViewerCount(), 2);
    EXPECT_EQ(viewers.GetActiveViewer(), first.get()) << "the first viewer listed is not the active one";
    EXPECT_FALSE(viewers.AddViewer(first.get())) << "a viewer was listed twice";
    EXPECT_EQ(viewers.GetViewer(1), second.get());

    viewers.SetActiveViewer(second.get());
    // Choosing the viewer that is already active a second time must not raise a second event.
    viewers.SetActiveViewer(second.get());
    ASSERT_EQ(heard.size(), 1u) << "choosing the active viewer again was heard again";
    EXPECT_EQ(heard.back(), second.get());

    // Destroying the viewer through its unique_ptr removes it from the list. Since it was active,
    // the remaining viewer becomes active and the change is heard.
    second.reset();
    EXPECT_EQ(viewers.GetViewerCount(), 1);
    EXPECT_EQ(viewers.GetActiveViewer(), first.get()) << "the active viewer went and none took its place";
    ASSERT_EQ(heard.size(), 2u) << "the new active viewer was not heard";
    EXPECT_EQ(heard.back(), first.get());
    first.reset();
    EXPECT_EQ(viewers.GetActiveViewer(), nullptr);
}

TEST(SgDocumentViewersTest, HandlesAndTheContextKeyAreTheDocumentsOwn)
{
    std::unique_ptr<SgDocument> document(SgDocument::Create());
    ASSERT_NE(document, nullptr);
    SgDocumentViewers &viewers = document->Viewers();
    // The defaults for these kinds are 5, 2 and 6, as the document test's table of all six kinds
    // also expects.
    EXPECT_EQ(viewers.GetActiveHandle(SgDocumentViewers::kMoveHandle), 5);
    EXPECT_EQ(viewers.GetActiveHandle(SgDocumentViewers::kTrackballHandle), 2);
    EXPECT_EQ(viewers.GetActiveHandle(SgDocumentViewers::kScaleHandle), 6);
    // Below zero, exactly kHandleKinds, and above it: each write is ignored and each read answers
    // -1.
    for (int kind : {-1, SgDocumentViewers::kHandleKinds, 9}) {
        viewers.SetActiveHandle(kind, 7);
        EXPECT_EQ(viewers.GetActiveHandle(kind), -1) << "handle slot " << kind;
    }
    viewers.SetActiveHandle(SgDocumentViewers::kSpareHandle, 8);
    EXPECT_EQ(viewers.GetActiveHandle(SgDocumentViewers::kSpareHandle), 8);

    // Null means the shared context; once sharing is turned off, the document itself is the key.
    EXPECT_EQ(viewers.GetContextKey(), nullptr) << "a document shares the process's context by default";
    viewers.SetShareContext(false);
    EXPECT_EQ(viewers.GetContextKey(), document.get()) << "a document's own context is not keyed by it";
}

// Without the viewer layer's driver a document has no viewers: what needs
// none works, making one is refused with a clear error and lists nothing.
class SgDocumentViewersWithoutDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The driver the engine installed is saved so TearDown can put it back. The document is
        // made after null is installed, so it never sees a driver.
        m_installed = SgViewerDriver::Installed();
        ASSERT_NE(m_installed, nullptr) << "the engine's start-up installed no viewer driver";
        SgViewerDriver::Install(nullptr);
        m_document.reset(SgDocument::Create());
        ASSERT_NE(m_document, nullptr);
    }
    void TearDown() override
    {
        // The document goes before the saved driver is reinstalled, so it is destroyed under the
        // same no-driver state it was made in.
        m_document.reset();
        SgViewerDriver::Install(m_installed);
    }

    const SgViewerDriver *m_installed = nullptr;
    std::unique_ptr<SgDocument> m_document;
};

TEST_F(SgDocumentViewersWithoutDriverTest, AnEmptyListNeedsNoDriverAndMakingAViewerThrows)
{
    SgDocumentViewers &viewers = m_document->Viewers();
    struct Case {
        const char *operation;
        std::function<void()> call;
        bool throws;
    };
    // Every operation that only walks an empty list must work without a driver, while both ways of
    // making a viewer throw SgStateError. After each one, no viewer is listed or active.
    const Case cases[] = {
        {"RedrawAllViewers", [&] { viewers.RedrawAllViewers(nullptr); }, false},
        {"UpdateSceneManagers", [&] { viewers.UpdateSceneManagers(m_document->GetRoot()); }, false},
        {"UpdateSceneManager", [&] { m_document->UpdateSceneManager(m_document->GetRoot()); }, false},
        {"ReplaceViewTree", [&] { viewers.ReplaceViewTree(new SgSeparator, nullptr, 0); }, false},
        {"SgViewerTreesToWrite all",
         [&] { EXPECT_TRUE(SgViewerTreesToWrite(viewers, m_document->GetLayoutRoot(), true).empty()); }, false},
        {"SgViewerTreesToWrite active",
         [&] { EXPECT_TRUE(SgViewerTreesToWrite(viewers, m_document->GetLayoutRoot(), false).empty()); }, false},
        {"DetachViewers", [&] { viewers.DetachViewers(); }, false},
        {"CreateDefaultViewer windowless", [&] { viewers.CreateDefaultViewer(nullptr, nullptr); }, true},
        {"CreateDefaultViewer of a scene", [&] { viewers.CreateDefaultViewer(nullptr, m_document->GetRoot()); },
         true},
    };
    for (const Case &c : cases) {
        if (c.throws)
            EXPECT_THROW(c.call(), SgStateError) << c.operation << " without a driver";
        else
            EXPECT_NO_THROW(c.call()) << c.operation << " on an empty list asked for a driver";
        EXPECT_EQ(viewers.GetViewerCount(), 0) << c.operation << " listed a viewer";
        EXPECT_EQ(viewers.GetActiveViewer(), nullptr) << c.operation << " left an active viewer";
    }
}

TEST(SgDocumentFormulasTest, EachDocumentHasAnInterpreterOfItsOwn)
{
    std::unique_ptr<SgDocument> first(SgDocument::Create());
    std::unique_ptr<SgDocument> second(SgDocument::Create());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const auto &context = first->Formulas().GetLispContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(first->Formulas().GetLispContext(), context) << "a second call made another interpreter";
    EXPECT_NE(second->Formulas().GetLispContext(), context) << "two documents share one interpreter";
    // Built directly rather than through Create, and it still gets an interpreter of its own.
    SgDocument bare;
    EXPECT_NE(bare.Formulas().GetLispContext(), nullptr) << "a bare document has no interpreter";
}

} // namespace
