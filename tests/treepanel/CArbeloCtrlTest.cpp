/*
 * Tests the tree panel CArbeloCtrl by driving it against an in-memory tree view, StMemoryTree,
 * instead of a window. The fixture builds a document with three nodes under its root, attaches the
 * view and then the document to the panel, and builds the tree. Tests call the panel's handlers as
 * a window would: expansion, label editing, selection, double click, context menu. They then check
 * the tree's labels and item handles, the fields' written text, the undo history and the
 * selection. An item's children exist only after Open has expanded it, so tests open their way
 * down before looking for values. The last test checks the class pictures through ImageOfClass.
 */
#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/SgNodara.h"
#include "engine/core/SgKeyPoint.h"
#include "engine/core/SgPath.h"
#include "engine/core/SgSeparator.h"
#include "engine/core/SgShapeDescriptor.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentViewers.h"
#include "engine/document/SgDocumentEvents.h"
#include "engine/document/SgUndoHistory.h"
#include "engine/document/SgDocumentSelection.h"
#include "engine/handlers/SgSelectionHandler.h"
#include "engine/nodes/geometry/SgBoolean.h"
#include "engine/nodes/geometry/SgBox.h"
#include "engine/nodes/geometry/SgIndexedFaceSet.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgCoordinate3.h"
#include "engine/nodes/properties/SgInfo.h"
#include "engine/render/SgViewport.h"
#include "engine/viewer/SgViewer.h"
#include "platform/SgDiagHandler.h"
#include "treepanel/Arbelo.h"
#include "treepanel/CArbeloCtrl.h"
#include "treepanel/StClassImages.h"
#include "treepanel/StMemoryTree.h"
#include "treepanel/StTreeDlg.h"

namespace {

using arbelo::CArbeloCtrl;

// The field's text without blanks.
std::string Text(SgField &field)
{
    // Writes the field as a file would hold it and keeps every character but ' ', so "[10, 20,
    // 30]" compares as "[10,20,30]"; tabs or line breaks are kept.
    std::ostringstream out;
    field.WriteToStream(out);
    std::string text;
    for (char c : out.str())
        if (c != ' ')
            text += c;
    return text;
}

// Parses `text` into the field in the field's own file syntax, e.g. "[10, 20, 30]" for a list of
// values; what the read returns is not looked at.
void Set(SgField &field, const std::string &text)
{
    std::istringstream in(text);
    field.ReadFromStream(in, false);
}

// A document whose root holds an unnamed box, an unnamed object and a face
// set with three indices; the panel shows it in a tree kept in memory.
class CArbeloCtrlTest : public testing::Test {
protected:
    // The nodes join the root before InitTree, so the first build already has items for them, and
    // SetView comes before SetDocument and InitTree, so the panel has a view to fill when it
    // builds.
    void SetUp() override
    {
        arbelo::Arbelo::Init();
        SgSeparator *root = document.GetRoot();
        // The root takes each node as created; the fixture keeps plain pointers only to reach them
        // and never deletes them.
        box = new SgBox;
        root->AddChild(box);
        object = new SgObject;
        root->AddChild(object);
        faces = new SgIndexedFaceSet;
        // Set before the face set joins the root, so the first build already shows three values,
        // 10, 20 and 30, the labels that later tests expect.
        Set(faces->m_coordIndex, "[10, 20, 30]");
        root->AddChild(faces);
        panel.SetView(&tree);
        panel.SetDocument(&document);
        panel.InitTree();
    }
    void TearDown() override
    {
        // Several tests leave objects selected; the selection is cleared while the panel is still
        // attached, and the panel is detached before the fixture's members are destroyed.
        if (SgSelectionHandler *handler = document.GetSelectionHandler())
            handler->DeselectAll();
        panel.SetDocument(nullptr);
    }

    std::vector<std::string> Labels(StItem parent) const
    {
        // Texts of `parent`'s direct children in tree order; parent 0 lists the top level, as in
        // Top.
        std::vector<std::string> labels;
        for (StItem c = tree.GetFirstChild(parent); c; c = tree.GetNextSibling(c))
            labels.push_back(tree.GetText(c));
        return labels;
    }
    // The first child whose label starts so.
    StItem Child(StItem parent, const std::string &start) const
    {
        // rfind(start, 0) can match only at position 0, so this is a prefix test: "coord " picks
        // the node field's item and not "coordIndex - 10...". Returns 0 when no child matches.
        for (StItem c = tree.GetFirstChild(parent); c; c = tree.GetNextSibling(c))
            if (tree.GetText(c).rfind(start, 0) == 0)
                return c;
        return 0;
    }
    // The single top-level item, the one for the document's root.
    StItem Top() const { return tree.GetFirstChild(0); }
    StItem Open(StItem item)
    {
        // The panel builds the item's children when told it is expanding, and the test fails here
        // if the panel refuses; only then is the memory tree marked expanded. The item is returned
        // so that calls chain.
        EXPECT_TRUE(panel.OnItemExpanding(item, true));
        tree.Expand(item);
        return item;
    }
    // Opens the face set's item and then its coordIndex item, so the value items "[0] - 10", "[1]
    // - 20" and "[2] - 30" exist under the returned item.
    StItem CoordIndexItem() { return Open(Child(Open(Child(Top(), "IndexedFaceSet")), "coordIndex")); }

    // The comma operator runs SgNodara::Init before SgDocument::Create. Members are built in
    // declaration order when the fixture is constructed, before SetUp, and destroyed in reverse,
    // so the document is made before the tree and panel and is handed to SgDocument::Destroy after
    // both are gone.
    std::unique_ptr<SgDocument, void (*)(SgDocument *)> holder{(SgNodara::Init(), SgDocument::Create()),
                                                               &SgDocument::Destroy};
    // Declared after `holder`, so it binds to a document that already exists.
    SgDocument &document = *holder;
    StMemoryTree tree;
    CArbeloCtrl panel;
    // Set in SetUp; the root holds these nodes.
    SgBox *box = nullptr;
    SgObject *object = nullptr;
    SgIndexedFaceSet *faces = nullptr;
};

TEST_F(CArbeloCtrlTest, LabelsNodesByNameElseByClassWithoutItsPrefix)
{
    // The root's item is open; its children are built, their contents not.
    ASSERT_NE(Top(), 0u);
    StItem boxItem = Child(Top(), "Box");
    ASSERT_NE(boxItem, 0u) << "children: " << ::testing::PrintToString(Labels(Top()));
    EXPECT_NE(Child(Top(), "Object"), 0u);
    // HasChildren is true while GetFirstChild is still 0: the item promises contents it has not
    // built yet.
    EXPECT_TRUE(tree.HasChildren(boxItem));
    EXPECT_EQ(tree.GetFirstChild(boxItem), 0u) << "a node's contents wait for its expansion";

    // A node named like its class reads the same; a name shows as it is.
    box->SetName("SgBox");
    // Each rename is followed by RefreshTree before labels are read. A name equal to the class
    // name shows the class label, so "SgBox" still reads "Box"; "lamp" replaces "Object" entirely.
    panel.RefreshTree();
    EXPECT_NE(Child(Top(), "Box"), 0u);
    object->SetName("lamp");
    panel.RefreshTree();
    EXPECT_NE(Child(Top(), "lamp"), 0u);
    EXPECT_EQ(Child(Top(), "Object"), 0u);
}

TEST_F(CArbeloCtrlTest, FieldItemsShowTheFirstValueAndMarkMore)
{
    // The face set's field items are built by this Open; the label format is "<field> - <first
    // value>", with "..." when more values follow.
    StItem faceItem = Open(Child(Top(), "IndexedFaceSet"));
    StItem coordIndex = Child(faceItem, "coordIndex");
    ASSERT_NE(coordIndex, 0u) << ::testing::PrintToString(Labels(faceItem));
    EXPECT_EQ(tree.GetText(coordIndex), "coordIndex - 10...");
    EXPECT_TRUE(tree.HasChildren(coordIndex));
    StItem solid = Child(faceItem, "solid");
    ASSERT_NE(solid, 0u);
    // solid holds one value, so it has no "..." and no child items, and it shows the field picture
    // rather than the value picture.
    EXPECT_EQ(tree.GetText(solid), "solid - 1");
    EXPECT_FALSE(tree.HasChildren(solid));
    EXPECT_EQ(tree.GetImage(solid), arbelo::kImgField);

    Open(coordIndex);
    // Value items read "[index] - value" and carry the value picture.
    EXPECT_EQ(Labels(coordIndex), (std::vector<std::string>{"[0] - 10", "[1] - 20", "[2] - 30"}));
    EXPECT_EQ(tree.GetImage(tree.GetFirstChild(coordIndex)), arbelo::kImgValue);
}

TEST_F(CArbeloCtrlTest, AFieldOf250ValuesShows100ValueItems)
{
    // Builds "[0, 1, ..., 249]": each number is followed by ", " except the last (i == 249), which
    // is closed by "]".
    std::string text = "[";
    for (int i = 0; i < 250; ++i)
        text += std::to_string(i) + (i < 249 ? ", " : "]");
    Set(faces->m_coordIndex, text);
    // The field changed behind the panel's back, so the tree is rebuilt before the items are
    // opened again.
    panel.RefreshTree();
    StItem coordIndex = CoordIndexItem();
    const std::vector<std::string> labels = Labels(coordIndex);
    // Only the first 100 values get items, "[0] - 0" through "[99] - 99", though the field holds
    // 250.
    ASSERT_EQ(labels.size(), 100u);
    EXPECT_EQ(labels.front(), "[0] - 0");
    EXPECT_EQ(labels.back(), "[99] - 99");
}

TEST_F(CArbeloCtrlTest, TypingThreeValuesIntoValueItemZeroInsertsTwoAndRenumbers)
{
    // With recording on, each accepted edit adds steps to History(), so Undo below has something
    // to take back.
    document.SetUndoRecording(true);
    StItem coordIndex = CoordIndexItem();
    StItem first = tree.GetFirstChild(coordIndex);
    // The edit box starts with the value alone, "10", not the whole label "[0] - 10".
    EXPECT_EQ(panel.OnBeginLabelEdit(first), std::optional<std::string>("10"));
    // Three values typed into value 0 replace that one value: [10,20,30] becomes [1,2,3,20,30],
    // and the values after it are renumbered [3] and [4].
    EXPECT_TRUE(panel.OnEndLabelEdit(first, std::string("1, 2, 3")));
    EXPECT_EQ(Text(faces->m_coordIndex), "[1,2,3,20,30]");
    EXPECT_EQ(Labels(coordIndex),
              (std::vector<std::string>{"[0] - 1", "[1] - 2", "[2] - 3", "[3] - 20", "[4] - 30"}));

    // One undo step takes the whole edit back, and the tree follows.
    document.History().Undo();
    EXPECT_EQ(Text(faces->m_coordIndex), "[10,20,30]");
    // Undo changes the field but not the tree; SyncShown brings the items up to date and returns
    // true because it had something to change.
    EXPECT_TRUE(panel.SyncShown());
    EXPECT_EQ(Labels(coordIndex), (std::vector<std::string>{"[0] - 10", "[1] - 20", "[2] - 30"}));
}

TEST_F(CArbeloCtrlTest, EmptyingValueItemOneRemovesItAndRenumbers)
{
    StItem coordIndex = CoordIndexItem();
    StItem second = tree.GetNextSibling(tree.GetFirstChild(coordIndex));
    // An empty text removes the value at index 1: [10,20,30] becomes [10,30], and 30 moves from
    // "[2]" to "[1]".
    EXPECT_TRUE(panel.OnEndLabelEdit(second, std::string("")));
    EXPECT_EQ(Text(faces->m_coordIndex), "[10,30]");
    EXPECT_EQ(Labels(coordIndex), (std::vector<std::string>{"[0] - 10", "[1] - 30"}));
}

TEST_F(CArbeloCtrlTest, ACancelledEditChangesNothing)
{
    StItem coordIndex = CoordIndexItem();
    StItem second = tree.GetNextSibling(tree.GetFirstChild(coordIndex));
    // nullopt stands for a cancelled edit; the handler returns false and the field keeps all three
    // values.
    EXPECT_FALSE(panel.OnEndLabelEdit(second, std::nullopt));
    EXPECT_EQ(Text(faces->m_coordIndex), "[10,20,30]");
    EXPECT_EQ(Labels(coordIndex).size(), 3u);

    object->SetName("lamp");
    panel.RefreshTree();
    StItem lamp = Child(Top(), "lamp");
    // The same holds for a node's item: cancelling keeps both the name and the label.
    EXPECT_FALSE(panel.OnEndLabelEdit(lamp, std::nullopt));
    EXPECT_EQ(object->GetName(), "lamp");
    EXPECT_EQ(tree.GetText(lamp), "lamp");
}

TEST_F(CArbeloCtrlTest, RenamingANodeIsOneUndoStep)
{
    document.SetUndoRecording(true);
    StItem item = Child(Top(), "Object");
    // The node has no name yet, so the edit box is offered its class label "Object".
    EXPECT_EQ(panel.OnBeginLabelEdit(item), std::optional<std::string>("Object"));
    EXPECT_TRUE(panel.OnEndLabelEdit(item, std::string("lamp")));
    EXPECT_EQ(object->GetName(), "lamp");
    EXPECT_EQ(tree.GetText(item), "lamp");
    document.History().Undo();
    // After Undo the name is empty again and, once synced, the item shows the class label; Redo
    // returns the name in one step.
    EXPECT_EQ(object->GetName(), "");
    EXPECT_TRUE(panel.SyncShown());
    EXPECT_EQ(tree.GetText(item), "Object");
    document.History().Redo();
    EXPECT_EQ(object->GetName(), "lamp");
}

// A value typed in place that a file could not keep, or that the node turns
// back, leaves the field as it was, takes no undo step and tells the user
// why; the scene never holds what its saved text would lose.
TEST_F(CArbeloCtrlTest, AValueTheFieldCannotKeepIsRefusedAndTheUserToldWhy)
{
    // Constructed with kDifferenceFromFirst; the operation reads 2 after the Undo at the end, the
    // value this constructor gave.
    auto *boolean = new SgBoolean(SgBoolean::kDifferenceFromFirst);
    document.GetRoot()->AddChild(boolean);
    panel.RefreshTree();
    document.SetUndoRecording(true);
    // One refused edit per entry: the node's label, the field's name, the text typed, and the text
    // the user's message must contain. For "  nan " that is the value without its blanks.
    struct Case {
        const char *node;  // the item's label
        const char *field;
        const char *typed;
        const char *named; // what the message must hold
    };
    // Infinities, NaN, a float beyond float range, an int beyond int range, a fraction typed into
    // an integer field, and operations out of range or by name.
    const Case cases[] = {
        {"Box", "width", "inf", "inf"},
        {"Box", "width", "-inf", "-inf"},
        {"Box", "width", "nan", "nan"},
        {"Box", "width", "1e39", "1e39"},
        {"Box", "depth", "  nan ", "nan"},
        {"Box", "widthSegs", "0x80000000", "0x80000000"},
        {"Box", "widthSegs", "2.5", "2.5"},
        {"Boolean", "operation", "7", "7"},
        {"Boolean", "operation", "-1", "-1"},
        {"Boolean", "operation", "union", "union"},
        {"Boolean", "cellSize", "inf", "inf"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.node) + "." + c.field + " <- \"" + c.typed + "\"");
        // Each case opens the node's item again; opening an item already open only builds its
        // children once more.
        StItem nodeItem = Open(Child(Top(), c.node));
        StItem item = Child(nodeItem, c.field);
        ASSERT_NE(item, 0u) << ::testing::PrintToString(Labels(nodeItem));
        // Only "Box" and "Boolean" occur in the cases, so any other label means the boolean node.
        SgNode *node = c.node == std::string("Box") ? static_cast<SgNode *>(box) : boolean;
        SgField *field = node->GetFieldAddressByName(c.field);
        // The field's text, the item's label and the undo count are read before the edit so they
        // can be compared after it.
        const std::string before = Text(*field);
        const std::string label = tree.GetText(item);
        const int steps = document.History().GetUndoCount();
        // Gathers the diagnostics raised while it lives, which is this one iteration.
        SgDiagCapture capture;
        // The handler's return value is not checked; only the effects below are.
        panel.OnEndLabelEdit(item, std::string(c.typed));
        EXPECT_EQ(Text(*field), before);
        EXPECT_EQ(tree.GetText(item), label);
        EXPECT_EQ(document.History().GetUndoCount(), steps) << "a refused value took an undo step";
        bool told = false;
        // Told means at least one diagnostic meant for the user names both the field and the
        // value.
        for (const SgDiagnostic &d : capture.GetDiagnostics())
            told = told || (d.forUser && d.text.find(c.field) != std::string::npos &&
                            d.text.find(c.named) != std::string::npos);
        EXPECT_TRUE(told) << "the user was not told; reported:\n" << capture.GetText();
    }

    // Values the fields hold are taken as before, each one undo step.
    StItem width = Child(Open(Child(Top(), "Box")), "width");
    // A finite width is accepted; writing the field gives exactly "3".
    EXPECT_TRUE(panel.OnEndLabelEdit(width, std::string("3")));
    EXPECT_EQ(Text(box->m_width), "3");
    StItem operation = Child(Open(Child(Top(), "Boolean")), "operation");
    EXPECT_TRUE(panel.OnEndLabelEdit(operation, std::string("1")));
    EXPECT_EQ(boolean->m_operation.Get(), 1);
    // Two undo steps in reverse order: the first takes back the operation (1 back to 2), the
    // second the width (3 back to 1).
    document.History().Undo();
    EXPECT_EQ(boolean->m_operation.Get(), 2);
    document.History().Undo();
    EXPECT_EQ(Text(box->m_width), "1");
}

TEST_F(CArbeloCtrlTest, ALongValueIsCutVisiblyAndEditedWhole)
{
    auto *info = new SgInfo;
    // 10000 characters, far more than the label may show.
    const std::string longText(10000, 'x');
    info->m_data = longText;
    document.GetRoot()->AddChild(info);
    panel.RefreshTree();
    StItem data = Child(Open(Child(Top(), "Info")), "data");
    ASSERT_NE(data, 0u) << ::testing::PrintToString(Labels(Child(Top(), "Info")));
    const std::string label = tree.GetText(data);
    // The label stays under 4200 characters and says how many characters were left out; the edit
    // below still receives all 10000.
    EXPECT_LT(label.size(), 4200u);
    EXPECT_NE(label.find("more characters)"), std::string::npos);
    const std::optional<std::string> edit = panel.OnBeginLabelEdit(data);
    ASSERT_TRUE(edit);
    EXPECT_NE(edit->find(longText), std::string::npos) << "the edit box holds the whole value";
}

TEST_F(CArbeloCtrlTest, ItemsAndSelectionFollowEachOther)
{
    // A click on the object's item selects the object.
    StItem item = Child(Top(), "Object");
    // Selecting a node's item selects that node: one selected path, whose last node is the object.
    EXPECT_TRUE(panel.OnSelectItem(item));
    SgSelectionHandler *handler = document.GetSelectionHandler();
    ASSERT_EQ(handler->GetSelCount(), 1);
    EXPECT_EQ(handler->GetPathList().GetAt(handler->GetPathList().GetFirst()).GetNodes().back(), object);
    // A shape's item selects nothing.
    EXPECT_FALSE(panel.OnSelectItem(Child(Top(), "Box")));

    // An object selected elsewhere, deep in a group not opened yet: the
    // tree opens down to it and highlights it.
    handler->DeselectAll();
    // A named separator holding a named object, added after the tree was built and refreshed while
    // still closed.
    auto *outer = new SgSeparator;
    outer->SetName("outer");
    auto *inner = new SgObject;
    inner->SetName("inner");
    outer->AddChild(inner);
    document.GetRoot()->AddChild(outer);
    panel.RefreshTree();
    // Highlight(0) clears the highlight, so a highlight found afterwards can only come from the
    // selection below.
    tree.Highlight(0);
    SgPath path;
    path.CreateFromNode(inner);
    // Selecting through the handler, not through the tree, makes the panel open "outer" and
    // highlight "inner"; FindItem gives that same item.
    handler->Select(path, 0);
    ASSERT_NE(tree.GetHighlighted(), 0u);
    EXPECT_EQ(tree.GetText(tree.GetHighlighted()), "inner");
    EXPECT_EQ(panel.FindItem(inner), tree.GetHighlighted());
    // Nothing selected: nothing highlighted.
    handler->DeselectAll();
    // An empty selection leaves no item highlighted.
    EXPECT_EQ(tree.GetHighlighted(), 0u);
}

// The stand-in that carries a large selection's manipulator is no scene
// content: the tree shows the selected objects, not it.
TEST_F(CArbeloCtrlTest, TheTreeLeavesOutTheStandInOfALargeSelection)
{
    // The loop runs kMaxSelectionTools + 1 times, one object more than that constant, and
    // SelectAll then gives a non-null GetStandIn.
    for (int i = 0; i <= SgSelectionHandler::kMaxSelectionTools; ++i)
        document.GetRoot()->AddChild(new SgObject);
    SgSelectionHandler *handler = document.GetSelectionHandler();
    handler->SelectAll(document.GetRoot());
    ASSERT_NE(handler->GetStandIn(), nullptr);
    panel.RefreshTree();
    const std::vector<std::string> labels = Labels(Top());
    // Neither a label matching that node's name nor an item found for it.
    EXPECT_EQ(std::count(labels.begin(), labels.end(), handler->GetStandIn()->GetName()), 0);
    EXPECT_EQ(panel.FindItem(handler->GetStandIn()), 0u);
}

// The selection is told again (a manipulator added, a redraw) after the user
// moved from the object's item to one of its fields: the highlight stays on
// the field, where the next key or F2 acts, instead of jumping back.
TEST_F(CArbeloCtrlTest, ARepeatedSelectionLeavesTheHighlightInsideTheSelectedObject)
{
    // The object is selected from its item and highlighted, then the highlight moves to its first
    // field.
    StItem item = Child(Top(), "Object");
    ASSERT_TRUE(panel.OnSelectItem(item));
    tree.Highlight(item);
    StItem field = tree.GetFirstChild(Open(item));
    ASSERT_NE(field, 0u);
    tree.Highlight(field);
    // The selection is announced again without changing; the highlight must not go back to the
    // object's item.
    document.GetEvents().NotifySelectionChanged();
    EXPECT_EQ(tree.GetHighlighted(), field) << tree.GetText(tree.GetHighlighted());

    // Another object selected elsewhere still moves the highlight to it.
    auto *other = new SgObject;
    other->SetName("other");
    document.GetRoot()->AddChild(other);
    panel.RefreshTree();
    // The field is highlighted again after the refresh, so the move to "other" below comes from
    // the new selection alone.
    tree.Highlight(field);
    SgPath path;
    path.CreateFromNode(other);
    document.GetSelectionHandler()->DeselectAll();
    document.GetSelectionHandler()->Select(path, 0);
    ASSERT_NE(tree.GetHighlighted(), 0u);
    EXPECT_EQ(tree.GetText(tree.GetHighlighted()), "other");
}

// A selection adds a manipulator below the object; the tree shows such a
// change by adding (or removing) that node's item alone, so the object's
// other items, the row the user moved to and an edit box opened on it stay
// where they are (the object's items were all made again, between two keys).
TEST_F(CArbeloCtrlTest, ANodeAddedBelowAShownObjectKeepsTheOtherItemsAndTheHighlightedRow)
{
    // Collects item handles rather than labels, so the test can tell a kept item from one rebuilt
    // with the same text.
    const auto itemsBelow = [this](StItem parent) {
        std::vector<StItem> items;
        for (StItem c = tree.GetFirstChild(parent); c; c = tree.GetNextSibling(c))
            items.push_back(c);
        return items;
    };
    int scheduled = 0;
    // Counts full rebuilds the panel asks for; the count must stay 0, since the change should be
    // applied in place. The lambda captures `scheduled` by reference, so it is removed at the end.
    panel.SetRebuildScheduler([&] { ++scheduled; });
    const std::vector<StItem> top = itemsBelow(0);
    const StItem item = Child(Top(), "Object");
    Open(item);
    ASSERT_TRUE(panel.OnSelectItem(item));
    // Syncs once after the selection, so that `before` includes whatever the selection added below
    // the object.
    panel.SyncShown();
    const std::vector<StItem> before = itemsBelow(item);
    ASSERT_FALSE(before.empty());
    const StItem field = before.front();
    tree.Highlight(field);

    auto *added = new SgInfo;
    added->SetName("added");
    // The node is added behind the panel's back; SyncShown must find it and return true.
    ASSERT_TRUE(object->AddPropertyNode(added, false));
    EXPECT_TRUE(panel.SyncShown());
    const std::vector<StItem> after = itemsBelow(item);
    EXPECT_EQ(after.size(), before.size() + 1);
    // Every handle from before is still there, and one new item named "added" has joined them.
    for (StItem kept : before)
        EXPECT_NE(std::find(after.begin(), after.end(), kept), after.end()) << "an item that stood was made again";
    EXPECT_NE(Child(item, "added"), 0u);
    EXPECT_EQ(tree.GetHighlighted(), field) << tree.GetText(tree.GetHighlighted());
    EXPECT_EQ(itemsBelow(0), top) << "the top level was built again";

    // Removing it restores exactly the handles from before, in order, with the highlight still on
    // the same field.
    object->DeletePropertyNode(added);
    EXPECT_TRUE(panel.SyncShown());
    EXPECT_EQ(itemsBelow(item), before);
    EXPECT_EQ(tree.GetHighlighted(), field);
    EXPECT_EQ(scheduled, 0);
    panel.SetRebuildScheduler(nullptr);
}

TEST_F(CArbeloCtrlTest, ANodeDeletedWhileShownLeavesNoDanglingRecord)
{
    // Recording on, so the deletions can be undone at the end.
    document.SetUndoRecording(true);
    StItem coordIndex = CoordIndexItem();
    StItem value = tree.GetFirstChild(coordIndex);
    StItem objectItem = Child(Top(), "Object");
    {
        // Both deletions happen while one SgKeyPoint lives, and the single Undo below brings both
        // nodes back.
        SgKeyPoint keyPoint(&document);
        document.GetRoot()->DeleteChild(faces);
        document.GetRoot()->DeleteChild(object);
    }
    // The records kept the nodes alive; acting on their items rebuilds.
    EXPECT_FALSE(panel.OnEndLabelEdit(value, std::string("5")));
    EXPECT_EQ(Child(Top(), "IndexedFaceSet"), 0u);
    // Selecting the deleted object's item is refused, selects nothing and also drops its item.
    EXPECT_FALSE(panel.OnSelectItem(objectItem));
    EXPECT_EQ(Child(Top(), "Object"), 0u);
    EXPECT_EQ(document.GetSelectionHandler()->GetSelCount(), 0);

    // Undo puts them back; the shown tree follows at its next check.
    document.History().Undo();
    // Undo alone does not touch the tree; the next SyncShown shows both nodes again.
    EXPECT_TRUE(panel.SyncShown());
    EXPECT_NE(Child(Top(), "IndexedFaceSet"), 0u);
    EXPECT_NE(Child(Top(), "Object"), 0u);
}

TEST_F(CArbeloCtrlTest, KeepingUpWithADeletionOfManyShownObjectsTakesStepsInProportionToThem)
{
    // As in the window: the pane shows the view's tree, whose root belongs
    // to no document, with the scene's root among its children.
    document.SetUndoRecording(true);
    // The viewer is made and activated so the panel shows the view's tree; the scene's root is
    // found with FindItem, not Top.
    SgViewer *viewer = document.Viewers().CreateDefaultViewer(nullptr, nullptr);
    document.Viewers().SetActiveViewer(viewer);
    SgSeparator *root = document.GetRoot();
    SgSelectionHandler *handler = document.GetSelectionHandler();
    int added = 0;
    std::vector<double> perObject;
    // Two rounds, 500 then 2000 objects; `added` carries over, so the second round adds only 1500
    // more.
    for (const int objects : {500, 2000}) {
        SCOPED_TRACE(std::to_string(objects) + " objects");
        for (; added < objects; ++added)
            root->AddChild(new SgObject);
        // Rebuilt each round so the new objects get items.
        panel.InitTree();
        const int shown = root->GetNumChildren();
        auto shownOfScene = [&] {
            const StItem scene = panel.FindItem(root);
            int count = 0;
            for (StItem c = scene ? tree.GetFirstChild(scene) : 0; c; c = tree.GetNextSibling(c))
                ++count;
            return count;
        };
        // The user opens the scene's item: every object has an item.
        Open(panel.FindItem(root));
        ASSERT_EQ(shownOfScene(), shown);
        // The steps the checks of the items' nodes take up through their
        // fathers' child lists: a check with nothing changed, one after
        // Select All and Delete, one after Undo.
        const uint64_t before = SgNode::HoldingStepsOnThisThread();
        // With nothing changed, the check reports no change.
        EXPECT_FALSE(panel.SyncShown());
        handler->SelectAll(root);
        handler->Delete();
        const int left = root->GetNumChildren();
        // The panel's return value is ignored; only the number of the scene's items is checked.
        panel.SyncShown();
        EXPECT_EQ(shownOfScene(), left) << "the deleted objects' items are gone";
        document.History().Undo();
        panel.SyncShown();
        EXPECT_EQ(shownOfScene(), shown) << "the objects undone are shown again";
        // A few steps per shown item, whatever their number.
        const uint64_t steps = SgNode::HoldingStepsOnThisThread() - before;
        // A bound linear in the shown items: with 2000 shown, at most 32000 steps.
        EXPECT_LE(steps, 16u * shown) << steps << " steps for " << shown << " shown items";
        perObject.push_back(static_cast<double>(steps) / shown);
    }
    // Steps per item may differ between rounds by at most 2; cost growing faster than the number
    // of items would fail here.
    EXPECT_NEAR(perObject[1], perObject[0], 2.0) << "the steps per shown item grew with the scene";
    handler->DeselectAll();
    // The panel lets go of the document before the viewer is deleted.
    panel.SetDocument(nullptr);
    delete viewer;
}

TEST_F(CArbeloCtrlTest, AnItemReachesOnlyItsOwnRecord)
{
    StItem coordIndex = CoordIndexItem();
    StItem oldValue = tree.GetFirstChild(coordIndex);
    // Collapse and expand again: the value items are new, the old one is gone.
    EXPECT_TRUE(panel.OnItemExpanding(coordIndex, false));
    EXPECT_TRUE(panel.OnItemExpanding(coordIndex, true));
    EXPECT_EQ(tree.Find(oldValue), nullptr);
    // Its record is gone too: GetRecord returns null for a handle no longer in the tree.
    EXPECT_EQ(panel.GetRecord(oldValue), nullptr);
    // An item carrying another item's record serial is refused.
    StItem stranger = tree.InsertItem(0, 0, "stranger", -1, false, tree.GetData(coordIndex));
    EXPECT_EQ(panel.GetRecord(stranger), nullptr);
    EXPECT_FALSE(panel.OnSelectItem(stranger));
    // The optional is empty: no edit box for an item without a record.
    EXPECT_FALSE(panel.OnBeginLabelEdit(stranger));
}

TEST_F(CArbeloCtrlTest, DoubleClickAddsFieldsToTheSelectedFields)
{
    StItem coordIndex = CoordIndexItem();
    StItem second = tree.GetNextSibling(tree.GetFirstChild(coordIndex));
    // Double clicks add to the selected fields in click order: value item [1] gives value 1, the
    // one-valued solid gives 0.
    panel.OnDoubleClick(second);
    StItem solid = Child(tree.GetParent(coordIndex), "solid");
    panel.OnDoubleClick(solid);
    // The field's own item is added with value -1.
    panel.OnDoubleClick(coordIndex);
    const auto &selected = document.Selection().GetSelectedFields();
    ASSERT_EQ(selected.size(), 3u);
    EXPECT_EQ(selected[0].field, &faces->m_coordIndex);
    EXPECT_EQ(selected[0].value, 1);
    EXPECT_EQ(selected[1].field, &faces->m_solid);
    EXPECT_EQ(selected[1].value, 0);
    EXPECT_EQ(selected[2].value, -1);
    // Cleared before TearDown.
    document.Selection().ClearSelectedFields();
}

TEST_F(CArbeloCtrlTest, ContextMenuInsertsAndDeletesNodes)
{
    // Fields and value items have no menu.
    StItem coordIndex = CoordIndexItem();
    // Field and value items get a menu with show false.
    EXPECT_FALSE(panel.BuildContextMenu(coordIndex).show);
    EXPECT_FALSE(panel.BuildContextMenu(tree.GetFirstChild(coordIndex)).show);

    document.SetUndoRecording(true);
    StItem boxItem = Child(Top(), "Box");
    const CArbeloCtrl::ContextMenu menu = panel.BuildContextMenu(boxItem);
    ASSERT_TRUE(menu.show);
    // The node's menu offers 18 kinds of node to add after it, starting with "Material"; each id
    // keeps its mode in id % 16 and a positive part in id / 16.
    ASSERT_EQ(menu.addAfter.size(), 18u);
    ASSERT_EQ(menu.addAfter.front().label, "Material");
    EXPECT_EQ(menu.addAfter.front().id % 16, CArbeloCtrl::kModeAfter);
    EXPECT_GT(menu.addAfter.front().id / 16, 0);
    EXPECT_EQ(menu.tail.front().label, "Delete Node\tCtrl+D");

    const int before = document.GetRoot()->GetNumChildren();
    // Runs the first entry on the box; the root gains one child, labelled "Material" right after
    // "Box".
    EXPECT_TRUE(panel.RunMenuCommand(boxItem, menu.addAfter.front().id));
    ASSERT_EQ(document.GetRoot()->GetNumChildren(), before + 1);
    std::vector<std::string> labels = Labels(Top());
    auto boxAt = std::find(labels.begin(), labels.end(), "Box");
    ASSERT_NE(boxAt, labels.end());
    ASSERT_NE(boxAt + 1, labels.end());
    EXPECT_EQ(*(boxAt + 1), "Material") << ::testing::PrintToString(labels);

    // The new item is a new tree's: delete it through its menu.
    StItem added = Child(Top(), "Box");
    added = tree.GetNextSibling(added);
    ASSERT_EQ(tree.GetText(added), "Material");
    // The delete removes the material; "Object" follows "Box" again, and Undo restores it.
    EXPECT_TRUE(panel.RunMenuCommand(added, CArbeloCtrl::kCmdDelete));
    EXPECT_EQ(document.GetRoot()->GetNumChildren(), before);
    EXPECT_EQ(tree.GetText(tree.GetNextSibling(Child(Top(), "Box"))), "Object");
    document.History().Undo();
    EXPECT_EQ(document.GetRoot()->GetNumChildren(), before + 1);

    // The top item has no parent to delete from.
    EXPECT_FALSE(panel.RunMenuCommand(Top(), CArbeloCtrl::kCmdDelete));
}

TEST_F(CArbeloCtrlTest, ANodeBehindANodeFieldIsLabelledWithTheFieldName)
{
    // The face set's coord field now points to a node; a null node field shows no item.
    faces->m_coord = NodePtr(new SgCoordinate3);
    panel.RefreshTree();
    StItem faceItem = Open(Child(Top(), "IndexedFaceSet"));
    StItem coord = Child(faceItem, "coord ");
    ASSERT_NE(coord, 0u) << ::testing::PrintToString(Labels(faceItem));
    // The item reads the field's name and a blank with no value after it, and its record is marked
    // as a node.
    EXPECT_EQ(tree.GetText(coord), "coord ");
    EXPECT_TRUE(panel.GetRecord(coord)->bNode);
    // A null node field gives no item.
    EXPECT_EQ(Child(faceItem, "texCoord"), 0u);
}

TEST_F(CArbeloCtrlTest, TheRootAndAttributeEntriesOnlyRebuild)
{
    SgNode *root = document.GetRoot();
    // With the root named "ROOT", its item shows no context menu.
    root->SetName("ROOT");
    panel.RefreshTree();
    EXPECT_FALSE(panel.BuildContextMenu(Top()).show);
    const int children = document.GetRoot()->GetNumChildren();
    StItem boxItem = Child(Top(), "Box");
    // kCmdSetAttribute adds no child to the root, but with no scheduler set the tree is rebuilt at
    // once: the old box item has no record, though a new "Box" item exists.
    EXPECT_TRUE(panel.RunMenuCommand(boxItem, CArbeloCtrl::kCmdSetAttribute));
    EXPECT_EQ(document.GetRoot()->GetNumChildren(), children);
    EXPECT_EQ(panel.GetRecord(boxItem), nullptr) << "the tree was rebuilt";
    EXPECT_NE(Child(Top(), "Box"), 0u);
}

TEST_F(CArbeloCtrlTest, AWindowRunsTheRebuildAfterItsEvent)
{
    int scheduled = 0;
    // Scheduler set: the rebuild is not run but asked for once, and the old item keeps its record
    // until RunPendingRebuild. The lambda captures `scheduled` by reference, so the scheduler is
    // removed before the test returns.
    panel.SetRebuildScheduler([&] { ++scheduled; });
    StItem boxItem = Child(Top(), "Box");
    EXPECT_TRUE(panel.RunMenuCommand(boxItem, CArbeloCtrl::kCmdSetAttribute));
    EXPECT_EQ(scheduled, 1);
    EXPECT_NE(panel.GetRecord(boxItem), nullptr) << "the item stands until the event is over";
    panel.RunPendingRebuild();
    EXPECT_EQ(panel.GetRecord(boxItem), nullptr);
    panel.SetRebuildScheduler(nullptr);
}

TEST_F(CArbeloCtrlTest, TheDialogSwitchesPointersAndUndo)
{
    // The dialog has a panel of its own, fed from a second memory tree.
    arbelo::StTreeDlg dialog(&document);
    StMemoryTree dialogTree;
    dialog.GetTree().SetView(&dialogTree);
    dialog.OnInitDialog();
    // After OnInitDialog, Enter is passed to the dialog and undo recording is on.
    EXPECT_TRUE(dialog.GetProcessEnter());
    EXPECT_TRUE(dialog.GetTree().IsUndoEnabled());
    // Label of the first child of the top item, read before and after OnPointers(true); with
    // pointers on, it also shows "NFathers = ".
    const std::string plain = dialogTree.GetText(dialogTree.GetFirstChild(dialogTree.GetFirstChild(0)));
    dialog.OnPointers(true);
    const std::string withPointers = dialogTree.GetText(dialogTree.GetFirstChild(dialogTree.GetFirstChild(0)));
    EXPECT_NE(plain, withPointers);
    EXPECT_NE(withPointers.find("NFathers = "), std::string::npos);
    // OnUndo(false) turns the dialog tree's undo recording off; the document is detached before
    // the dialog goes.
    dialog.OnUndo(false);
    EXPECT_FALSE(dialog.GetTree().IsUndoEnabled());
    dialog.GetTree().SetDocument(nullptr);
}

} // namespace

namespace {

// The tree pictures of the shape classes (each from its own record) and of
// classes that are no shapes (the panel's table, or the nearest ancestor's
// there).
TEST(ClassImagesTest, EveryClassShowsItsPicture)
{
    // Init comes first, as in the fixture; only ImageOfClass is used, so the panel needs no view
    // or document.
    arbelo::Arbelo::Init();
    CArbeloCtrl panel;
    const struct {
        const char *className;
        arbelo::StImage image;
    } cases[] = {
        {"SgNode", arbelo::kImgNone},
        {"SgGroup", arbelo::kImgGroup},
        {"SgSwitch", arbelo::kImgNone},
        {"SgSeparator", arbelo::kImgSeparator},
        {"SgShape", arbelo::kImgShape},
        {"SgModifier", arbelo::kImgShape},
        {"SgGeometricShape", arbelo::kImgShape},
        {"SgFaceSet", arbelo::kImgFaceSet},
        {"SgIndexedFaceSet", arbelo::kImgShape},
        {"SgIndexedLineSet", arbelo::kImgShape},
        {"SgPointSet", arbelo::kImgShape},
        {"SgTransform", arbelo::kImgTransform},
        {"SgTargetCamera", arbelo::kImgCamera},
        {"SgMaterial", arbelo::kImgMaterial},
        {"SgDirLight", arbelo::kImgLight},
        {"SgPointLight", arbelo::kImgLight},
        {"SgTexture2Transform", arbelo::kImgShape},
        {"SgFont", arbelo::kImgText},
        {"SgObject", arbelo::kImgObject},
        {"SgGenPolyLine", arbelo::kImgShape},
        {"SgPolyLine", arbelo::kImgPolyLine},
        {"SgPolygon", arbelo::kImgPolygon},
        {"SgPolyLineArc", arbelo::kImgPolyLine},
        {"SgPolygonArc", arbelo::kImgPolyLine},
        {"SgCircle", arbelo::kImgCircle},
        {"SgArc", arbelo::kImgCircle},
        {"SgHelix", arbelo::kImgCircle},
        {"SgOffset", arbelo::kImgShape},
        {"SgExtrude", arbelo::kImgExtrude},
        {"SgPrizm", arbelo::kImgExtrude},
        {"SgBox", arbelo::kImgExtrude},
        {"SgCone", arbelo::kImgCone},
        {"SgCylinder", arbelo::kImgCylinder},
        {"SgPlane", arbelo::kImgExtrude},
        {"SgRevolve", arbelo::kImgExtrude},
        {"SgSphere", arbelo::kImgSphere},
        {"SgTorus", arbelo::kImgTorus},
        {"SgTorusKnot", arbelo::kImgTorus},
        {"SgCube", arbelo::kImgShape},
        {"SgGeoSphere", arbelo::kImgShape},
        {"SgSpline", arbelo::kImgPolyLine},
        {"SgBSpline", arbelo::kImgPolyLine},
        {"SgBezierSpline", arbelo::kImgPolyLine},
        {"SgFiletPolyLine", arbelo::kImgShape},
        {"SgNGon", arbelo::kImgPolygon},
        {"SgNStar", arbelo::kImgPolygon},
        {"SgBText", arbelo::kImgText},
        {"SgText", arbelo::kImgText},
        {"SgExtrudeCap", arbelo::kImgExtrude},
        {"SgVolume", arbelo::kImgShape},
        {"SgWrapper", arbelo::kImgWrapper},
        {"SgBoolean", arbelo::kImgBoolean},
        {"SgBone", arbelo::kImgExtrude},
        {"SgScatter", arbelo::kImgShape},
        {"SgSkeleton", arbelo::kImgExtrude},
        {"SgDynamicEffect", arbelo::kImgShape},
        {"SgAttractor", arbelo::kImgShape},
        {"SgPointAttractor", arbelo::kImgShape},
        {"SgFriction", arbelo::kImgShape},
        {"SgWind", arbelo::kImgShape},
        {"SgRotation", arbelo::kImgShape},
        {"SgDestructor", arbelo::kImgShape},
        {"SgDeflector", arbelo::kImgShape},
        {"SgEmitter", arbelo::kImgShape},
        {"SgExternalFile", arbelo::kImgShape},
        {"SgLOD", arbelo::kImgGroup},
        {"SgManipulator", arbelo::kImgManipulator},
    };
    for (const auto &c : cases) {
        // Each name must be registered (id above 0) before its picture is compared.
        const int id = SgFieldMngr::GetClassIDFromName(c.className);
        ASSERT_GT(id, 0) << c.className;
        EXPECT_EQ(panel.ImageOfClass(id), c.image) << c.className;
    }
    // A shape class the table never named (a new shape) shows what its
    // record names.
    EXPECT_EQ(panel.ImageOfClass(SgBox::ClassID()),
              arbelo::ImageOfShape(SgShapeDescriptor::Find(SgBox::ClassID())->picture));
}

} // namespace
