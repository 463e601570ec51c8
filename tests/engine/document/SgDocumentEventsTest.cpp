// Several panels, dialogs and a control listen to one document at once: each
// hears every event of the kinds it subscribed to, with its own context, until
// its token goes.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentEvents.h"
#include "engine/document/SgDocumentSelection.h"
#include "engine/handlers/SgSelectionHandler.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgMaterial.h"
#include "platform/SgDiagHandler.h"

namespace {

// A listener's log: what it heard, tagged with the context it was given.
struct Heard {
    // One string per event heard, in the order heard.
    std::vector<std::string> events;
};

// Matches the callback form that takes a void pointer context: the context is cast back to the
// listener's Heard, and each event is logged as its kind's integer, with ":" and the node's name
// added for a scene change, or ":scene" when the event carries no node.
void Record(const SgDocumentEvent &event, void *context)
{
    auto &heard = *static_cast<Heard *>(context);
    std::string text = std::to_string(static_cast<int>(event.kind));
    if (event.kind == SgDocumentEventKind::kSceneChanged)
        text += event.node ? ":" + event.node->GetName() : std::string(":scene");
    heard.events.push_back(text);
}

class SgDocumentEventsTest : public ::testing::Test {
protected:
    // The document is created here and held by a unique_ptr with the default deleter, so each test
    // starts with an empty document.
    void SetUp() override
    {
        m_document.reset(SgDocument::Create());
        ASSERT_NE(m_document, nullptr);
    }
    // The root takes the new object; the pointer is returned so tests can select it or add
    // children to it.
    SgObject *AddObject(const char *name)
    {
        auto *object = new SgObject;
        object->SetName(name);
        m_document->GetRoot()->AddChild(object);
        return object;
    }
    // Counts the entries equal to the bare selection-change number; the comparison's bool adds 0
    // or 1 each time.
    int SelectionEvents(const Heard &heard) const
    {
        int count = 0;
        for (const std::string &event : heard.events)
            count += event == std::to_string(static_cast<int>(SgDocumentEventKind::kSelectionChanged));
        return count;
    }

    std::unique_ptr<SgDocument> m_document;
};

// Two listeners subscribe to the same kind with their own contexts; each must count exactly one
// event per real change of the selection.
TEST_F(SgDocumentEventsTest, EveryListenerHearsTheSelectionOncePerChange)
{
    SgObject *a = AddObject("a");
    SgObject *b = AddObject("b");
    Heard tree, dialog;
    SgDocumentSubscription treeToken = m_document->GetEvents().Subscribe(SgDocumentEventKind::kSelectionChanged, &Record, &tree);
    SgDocumentSubscription dialogToken =
        m_document->GetEvents().Subscribe(SgDocumentEventKind::kSelectionChanged, &Record, &dialog);
    SgSelectionHandler *handler = m_document->GetSelectionHandler();
    // Under kReplace a Select replaces the current selection instead of adding to it.
    handler->SetPolicy(SgSelectionHandler::kReplace);

    handler->Select(a, 1);
    EXPECT_EQ(SelectionEvents(tree), 1);
    EXPECT_EQ(SelectionEvents(dialog), 1);
    // Replacing a selection deselects and selects: one change for the listeners.
    handler->Select(b, 1);
    EXPECT_EQ(SelectionEvents(tree), 2);
    EXPECT_EQ(SelectionEvents(dialog), 2);
    // Selecting what is selected already changes nothing.
    handler->Select(b, 0);
    EXPECT_EQ(SelectionEvents(tree), 2);
    // Clearing a selection of one object is a change, so the count rises to 3; the next
    // DeselectAll finds nothing selected and must not add one.
    m_document->Selection().DeselectAll();
    EXPECT_EQ(SelectionEvents(tree), 3);
    m_document->Selection().DeselectAll();
    EXPECT_EQ(SelectionEvents(tree), 3) << "deselecting an empty selection is no change";
}

// A token unsubscribes when it is destroyed: the listener count is 2 while the inner token lives
// and 1 after its block.
TEST_F(SgDocumentEventsTest, ADroppedTokenHearsNoMore)
{
    SgObject *a = AddObject("a");
    Heard kept, dropped;
    SgDocumentSubscription keptToken = m_document->GetEvents().Subscribe(SgDocumentEventKind::kSelectionChanged, &Record, &kept);
    {
        SgDocumentSubscription droppedToken =
            m_document->GetEvents().Subscribe(SgDocumentEventKind::kSelectionChanged, &Record, &dropped);
        EXPECT_TRUE(droppedToken.IsActive());
        EXPECT_EQ(m_document->GetEvents().GetListenerCount(SgDocumentEventKind::kSelectionChanged), 2);
    }
    EXPECT_EQ(m_document->GetEvents().GetListenerCount(SgDocumentEventKind::kSelectionChanged), 1);
    m_document->GetSelectionHandler()->Select(a, 0);
    EXPECT_EQ(SelectionEvents(kept), 1);
    EXPECT_TRUE(dropped.events.empty());

    // A moved token keeps listening; the moved-from one unsubscribes nothing.
    SgDocumentSubscription moved = std::move(keptToken);
    // The moved-from token is reset on purpose: if that took the listener off, the DeselectAll
    // below would not lift kept's count from 1 to 2.
    keptToken.Reset();
    m_document->Selection().DeselectAll();
    EXPECT_EQ(SelectionEvents(kept), 2);
}

// The document is destroyed before the token; the token must then report inactive, and its Reset
// must be harmless.
TEST_F(SgDocumentEventsTest, ATokenMayOutliveItsDocument)
{
    Heard heard;
    SgDocumentSubscription token = m_document->GetEvents().Subscribe(SgDocumentEventKind::kSceneChanged, &Record, &heard);
    m_document.reset();
    EXPECT_FALSE(token.IsActive());
    token.Reset();
}

TEST_F(SgDocumentEventsTest, AListenerMayUnsubscribeAnotherWhileTheEventIsHeard)
{
    Heard second;
    // The token is declared before the lambda, which captures it by reference, so the lambda can
    // reset the subscription assigned to it afterwards.
    SgDocumentSubscription secondToken;
    int firstCalls = 0;
    SgDocumentSubscription first = m_document->GetEvents().Subscribe(SgDocumentEventKind::kToolStarted,
                                                         [&](const SgDocumentEvent &) {
                                                             ++firstCalls;
                                                             secondToken.Reset();
                                                         });
    secondToken = m_document->GetEvents().Subscribe(SgDocumentEventKind::kToolStarted, &Record, &second);
    // The test relies on the first subscriber being called before the second; its Reset must keep
    // the second from being called in this same round.
    m_document->GetEvents().NotifyTool(0, 0, nullptr);
    EXPECT_EQ(firstCalls, 1);
    EXPECT_TRUE(second.events.empty()) << "a listener taken off during the round is not called";
}

TEST_F(SgDocumentEventsTest, AFailingListenerIsReportedAndTheOthersStillHear)
{
    // SgDiagCapture gathers diagnostic text while it lives, so the failing listener's message can
    // be looked for afterwards.
    SgDiagCapture capture;
    Heard heard;
    SgDocumentSubscription failing = m_document->GetEvents().Subscribe(
        SgDocumentEventKind::kToolFinished, [](const SgDocumentEvent &) { throw std::runtime_error("panel gone"); });
    SgDocumentSubscription token = m_document->GetEvents().Subscribe(SgDocumentEventKind::kToolFinished, &Record, &heard);
    // The exception must not leave NotifyTool, and the listener after the failing one still gets
    // its single event.
    EXPECT_NO_THROW(m_document->GetEvents().NotifyTool(1, 0, nullptr));
    EXPECT_EQ(heard.events.size(), 1u);
    EXPECT_TRUE(capture.Contains("panel gone")) << capture.GetText();
}

// Adding a material under an object must name the material in the scene-change event, while
// ClearScene sends one without a node, logged as ":scene".
TEST_F(SgDocumentEventsTest, SceneChangesNameTheAddedNode)
{
    SgObject *a = AddObject("a");
    Heard heard;
    SgDocumentSubscription token = m_document->GetEvents().Subscribe(SgDocumentEventKind::kSceneChanged, &Record, &heard);
    auto *material = new SgMaterial;
    material->SetName("paint");
    a->AddChild(material);
    ASSERT_FALSE(heard.events.empty());
    EXPECT_EQ(heard.events.back(), std::to_string(static_cast<int>(SgDocumentEventKind::kSceneChanged)) + ":paint");
    m_document->ClearScene(true);
    EXPECT_EQ(heard.events.back(), std::to_string(static_cast<int>(SgDocumentEventKind::kSceneChanged)) + ":scene");
}

// The single callbacks of the owner are listeners among others: setting one
// neither silences the subscribers nor is silenced by them.
SgDocument *g_editedIn = nullptr;
// Plain function-pointer callbacks carry no context, so what OnFieldEdit hears is kept in globals.
int g_editValues = 0;
int g_started = 0;
// Keeps only the document and the number of values; the other arguments are ignored.
void OnFieldEdit(SgDocument *document, const double *, int valueCount, int, int, SgField *const *, int, int)
{
    g_editedIn = document;
    g_editValues = valueCount;
}

TEST_F(SgDocumentEventsTest, SingleCallbacksAndSubscribersHearTogether)
{
    // The globals are reset first so that nothing left from an earlier run changes the counts
    // checked below.
    g_editedIn = nullptr;
    g_editValues = 0;
    g_started = 0;
    Heard panel;
    SgDocumentSubscription edits = m_document->GetEvents().Subscribe(SgDocumentEventKind::kFieldEdited, &Record, &panel);
    SgDocumentSubscription starts = m_document->GetEvents().Subscribe(SgDocumentEventKind::kToolStarted, &Record, &panel);
    m_document->GetEvents().SetFieldEditCallback(&OnFieldEdit);
    // A lambda without captures converts to a function pointer; slot 0 is the one NotifyTool(0,
    // ...) reaches.
    m_document->GetEvents().SetToolNotify(0, [](SgDocument *, int, void *) { ++g_started; });

    const double values[3] = {1, 2, 3};
    // The edit report reaches both OnFieldEdit, with 3 values, and the panel; NotifyTool(0)
    // reaches both the slot and the panel, so the panel logs 2 events.
    m_document->GetEvents().ReportFieldEdit(values, 3, SgDocument::kEditFieldValue, 0, nullptr);
    m_document->GetEvents().NotifyTool(0, 0, nullptr);
    EXPECT_EQ(g_editedIn, m_document.get());
    EXPECT_EQ(g_editValues, 3);
    EXPECT_EQ(g_started, 1);
    EXPECT_EQ(panel.events.size(), 2u);

    // Setting the callback again replaces the callback, not the panel.
    m_document->GetEvents().SetFieldEditCallback(nullptr);
    // With the callback cleared, a report of 2 values leaves g_editValues at 3, while the panel
    // still logs it as its third event.
    m_document->GetEvents().ReportFieldEdit(values, 2, SgDocument::kEditFieldValue, 0, nullptr);
    EXPECT_EQ(g_editValues, 3);
    EXPECT_EQ(panel.events.size(), 3u);
    // The finish slot is a separate kind: the start listener does not hear it.
    m_document->GetEvents().NotifyTool(1, 0, nullptr);
    // NotifyTool(1) is the finish kind, which neither the start slot nor the panel subscribed to,
    // so both counts stay where they were.
    EXPECT_EQ(g_started, 1);
    EXPECT_EQ(panel.events.size(), 3u);
}

} // namespace
