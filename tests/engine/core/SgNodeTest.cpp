/*
 * Tests how nodes hand out change serials, pass change notices on to fathers and to nodes that
 * point at them, and keep flags, names and per-node attributes. The test node classes come from
 * the shared test header and are set up before each test by the fixture. Most tests build a small
 * group or pointer structure, change one field and then compare serials, counts or strings.
 * Attributes are declared once on the global attribute manager and read back through each node, so
 * unset values show the manager's default.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/core/TestNodes.h"
#include "engine/core/SgAttributeManager.h"

class SgNodeTest : public ::testing::Test {
protected:
    void SetUp() override { InitTestClasses(); }
};

TEST_F(SgNodeTest, ChangeSerialsOnlyGrow)
{
    SgRef<TestShape> first = new TestShape;
    SgRef<TestShape> second = new TestShape;
    // Two nodes made one after the other get consecutive serials.
    EXPECT_EQ(second->GetNodeID(), first->GetNodeID() + 1);
    const unsigned long before = SgNode::GetNodeIDCounter();
    // Setting a field gives the node a serial taken no earlier than the counter read just before,
    // so it now ranks above the node made after it.
    first->m_radius = 5.0;
    EXPECT_GE(first->GetNodeID(), before);
    EXPECT_GT(first->GetNodeID(), second->GetNodeID());
}

TEST_F(SgNodeTest, FieldChangeNotifiesEveryFather)
{
    SgRef<TestGroup> left = new TestGroup, right = new TestGroup;
    SgRef<TestShape> shared = new TestShape;
    left->AddChild(shared);
    right->AddChild(shared);
    const unsigned long leftBefore = left->GetNodeID();
    shared->m_radius = 2.0;
    // One assignment counts as exactly one change on the shape, although it has two fathers.
    EXPECT_EQ(shared->m_changes, 1);
    // Groups keep their serial (their caches react instead); the notice reaches both.
    EXPECT_EQ(left->GetNodeID(), leftBefore);
    EXPECT_EQ(shared->GetFatherList().size(), 2u);
}

TEST_F(SgNodeTest, ReferencingNodeTakesANewSerialWhenItsTargetChanges)
{
    SgRef<TestShape> holder = new TestShape;
    SgRef<TestShape> target = new TestShape;
    // The holder points at the target through a node-pointer field, so the target's change reaches
    // it and gives it a newer serial.
    holder->m_profile = NodePtr(target.get());
    const unsigned long before = holder->GetNodeID();
    target->m_radius = 3.0;
    EXPECT_GT(holder->GetNodeID(), before);
}

TEST_F(SgNodeTest, NodePointerCyclesDoNotLoop)
{
    SgRef<TestShape> a = new TestShape, b = new TestShape;
    a->m_profile = NodePtr(b.get());
    b->m_profile = NodePtr(a.get());
    RecordingDocument document;
    a->SetDocument(&document);
    // The document set on a reaches b through the pointer field.
    EXPECT_EQ(b->GetDocument(), &document);
    a->m_radius = 4.0; // notice travels a -> b -> a and stops
    // Clears b's pointer so the two nodes no longer refer to each other when the handles drop
    // them.
    b->m_profile = NodePtr();
}

TEST_F(SgNodeTest, OverrideNotifiesOncePerChange)
{
    SgRef<TestGroup> group = new TestGroup;
    SgRef<TestShape> shape = new TestShape;
    group->AddChild(shape);
    const unsigned long before = shape->GetNodeID();
    // The first switch of the flag counts as a change and gives the shape a new serial.
    shape->SetOveride(true);
    const unsigned long afterFirst = shape->GetNodeID();
    shape->SetOveride(true);
    EXPECT_GT(afterFirst, before);
    EXPECT_EQ(shape->GetNodeID(), afterFirst) << "a second set to the same state does nothing";
    EXPECT_TRUE(shape->IsOveride());
}

TEST_F(SgNodeTest, FlagsStartAsNewNodesExpect)
{
    SgRef<TestShape> shape = new TestShape;
    EXPECT_TRUE(shape->IsSelectable());
    EXPECT_FALSE(shape->IsTemporary() || shape->IsClone() || shape->IsRoot() || shape->IsHolder());
    EXPECT_FALSE(shape->IsOveride());
    EXPECT_FALSE(shape->IsUndoEnabled()) << "no document, no undo";
    EXPECT_TRUE(shape->GetName().empty());
    shape->SetClone(true);
    shape->SetSelectable(false);
    EXPECT_TRUE(shape->IsClone());
    EXPECT_FALSE(shape->IsSelectable());
}

TEST_F(SgNodeTest, DestroyedChildLeavesItsGroups)
{
    SgRef<TestGroup> group = new TestGroup;
    auto *child = new TestShape;
    child->AddFather(group.get());
    // The child is linked by hand, so the group holds no reference of its own; Destroy must still
    // take it out of the group's list.
    group->m_children.push_back(child); // listed without a reference of the group's
    SgFieldMngr::Destroy(child);
    EXPECT_EQ(group->GetNumChildren(), 0);
}

TEST_F(SgNodeTest, FindAffectingSearchesEarlierSiblingsThenUpwards)
{
    SgRef<TestGroup> outer = new TestGroup;
    SgRef<TestGroup> inner = new TestGroup;
    SgRef<TestBox> box = new TestBox;
    SgRef<TestShape> shape = new TestShape;
    outer->AddChild(box);
    outer->AddChild(inner);
    inner->AddChild(shape);

    // Going by these expectations, the second argument bounds the climb: 0 searches only the
    // shape's own level, where no box comes before it; 1 reaches outer, where box comes before
    // inner; -1 has no bound.
    EXPECT_EQ(shape->FindAffecting(TestBox::ClassID(), 0), nullptr);
    EXPECT_EQ(shape->FindAffecting(TestBox::ClassID(), 1), box.get());
    EXPECT_EQ(shape->FindAffecting(TestBox::ClassID(), -1), box.get());
    // With 0 the shape itself matches its own class, so the node is checked before any sibling.
    EXPECT_EQ(shape->FindAffecting(TestShape::ClassID(), 0), shape.get()) << "the node itself comes first";
    SgRef<TestShape> orphan = new TestShape;
    EXPECT_EQ(orphan->FindAffecting(TestShape::ClassID(), -1), nullptr);
}

TEST_F(SgNodeTest, CopyTakesValuesButNoIdentity)
{
    SgRef<TestGroup> group = new TestGroup;
    SgRef<TestBox> box = new TestBox;
    group->AddChild(box);
    box->SetName("Box1");
    box->m_width = 7.5;
    box->m_translation = Vec3(1, 2, 3);
    box->m_label = std::string("label");
    SgRef<SgNode> copy = box->Copy();
    ASSERT_TRUE(copy);
    auto *typed = dynamic_cast<TestBox *>(copy.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->m_width.Get(false), 7.5);
    EXPECT_EQ(typed->m_translation.Get(false), Vec3(1, 2, 3));
    EXPECT_EQ(typed->m_label.Get(false), "label");
    // The copy gets the field values but not the name, and it is not listed under any group.
    EXPECT_TRUE(typed->GetName().empty());
    EXPECT_TRUE(typed->GetFatherList().empty());
}

TEST_F(SgNodeTest, AttributesStoreByTypeAndFallBackToDefaults)
{
    SgAttributeManager *manager = SgAttributeManager::GetAttributeManager();
    // Each attribute gets a name, a type code and a default string, and AddAttribute returns its
    // index.
    const int text = manager->AddAttribute("TestNote", 4, "none");
    const int number = manager->AddAttribute("TestWeight", 0, "1.5");
    const int small = manager->AddAttribute("TestSmall", 3, "70000");
    SgRef<TestShape> shape = new TestShape;
    EXPECT_EQ(shape->GetNodeAttributeValueAsString(text), "none");
    EXPECT_EQ(shape->GetNodeAttributeValueAsString(number), "1.500000");
    // The default 70000 reads back as 4464, which is 70000 minus 65536, so this attribute keeps
    // its value modulo 65536.
    EXPECT_EQ(shape->GetNodeAttributeValueAsString(small), "4464");

    shape->SetAttribute(text, std::string("short"));
    // A longer value replaces a shorter one in place, and setting the same attribute twice still
    // counts once.
    shape->SetAttribute(text, std::string("a much longer note than before"));
    EXPECT_EQ(shape->GetNodeAttributeValueAsString(text), "a much longer note than before");
    shape->SetAttribute(number, std::string("2.25"));
    EXPECT_EQ(shape->GetNodeAttributeValueAsString(number), "2.250000");
    EXPECT_EQ(shape->GetAttributeCount(), 2);

    shape->RemoveNodeAttribute(text);
    EXPECT_EQ(shape->GetNodeAttributeValueAsString(text), "none");
    // An index past the manager's count is ignored, so after text is removed only number remains.
    shape->SetAttribute(manager->GetCount() + 5, std::string("ignored"));
    EXPECT_EQ(shape->GetAttributeCount(), 1);
}

TEST_F(SgNodeTest, PrintTreeListsChildrenIndented)
{
    SgRef<TestGroup> root = new TestGroup;
    SgRef<TestGroup> inner = new TestGroup;
    root->AddChild(inner);
    inner->AddChild(SgRef<TestShape>(new TestShape));
    std::ostringstream out;
    // Each nested level adds four dots before the bracket, and each line ends with the node's
    // class name.
    SgNode::PrintTree(root, 0, out);
    const std::string text = out.str();
    EXPECT_NE(text.find("....[") , std::string::npos);
    EXPECT_NE(text.find("] - TestGroup\n"), std::string::npos);
    EXPECT_NE(text.find("........["), std::string::npos);
    EXPECT_NE(text.find("] - TestShape\n"), std::string::npos);
}

// A name and attributes are kept in a record the node makes when the first
// of them is set: nodes named, unnamed, renamed, cleared and given
// attributes in every order each keep exactly their own.
TEST_F(SgNodeTest, NamesAndAttributesStayWithTheirNodeInEveryOrder)
{
    SgAttributeManager *manager = SgAttributeManager::GetAttributeManager();
    const int note = manager->AddAttribute("TestRecordNote", 4, "plain");
    const int weight = manager->AddAttribute("TestRecordWeight", 1, "3");
    constexpr int kNodes = 24;
    std::vector<SgRef<TestShape>> nodes;
    for (int i = 0; i < kNodes; ++i)
        nodes.push_back(new TestShape);
    // Name i is 7 times (1 + i % 5) copies of the letter 'a' + i; for example i = 6 gives fourteen
    // 'g's, so names range from 7 to 35 characters.
    auto nameOf = [](int i) { return std::string(static_cast<size_t>(1 + i % 5) * 7, static_cast<char>('a' + i)); };
    for (int i = 0; i < kNodes; ++i) {
        // The four patterns go round by i % 4, so each pattern covers six of the 24 nodes.
        switch (i % 4) {
        case 0: // a name only
            nodes[i]->SetName(nameOf(i).c_str());
            break;
        case 1: // an attribute only
            nodes[i]->SetAttribute(weight, std::to_string(i));
            break;
        case 2: // a name, then an attribute, then the name cleared
            nodes[i]->SetName(nameOf(i).c_str());
            nodes[i]->SetAttribute(note, std::string("note ") + std::to_string(i));
            // Clearing the name after an attribute was set must keep the attribute while the name
            // reads as empty.
            nodes[i]->SetName("");
            break;
        default: // an empty name and a null one: nothing to keep
            nodes[i]->SetName("");
            nodes[i]->SetName(nullptr);
            break;
        }
    }
    for (int i = 0; i < kNodes; ++i) {
        const std::string expectedName = i % 4 == 0 ? nameOf(i) : std::string();
        EXPECT_EQ(nodes[i]->GetName(), expectedName) << i;
        EXPECT_EQ(nodes[i]->GetAttributeCount(), i % 4 == 1 || i % 4 == 2 ? 1 : 0) << i;
        // Nodes that never set the weight read its default, "3".
        EXPECT_EQ(nodes[i]->GetNodeAttributeValueAsString(weight), i % 4 == 1 ? std::to_string(i) : "3") << i;
        EXPECT_EQ(nodes[i]->GetNodeAttributeValueAsString(note), i % 4 == 2 ? "note " + std::to_string(i) : "plain")
            << i;
    }
    // Renamed and stripped of its attribute, a node holds only the new name.
    nodes[1]->SetName("renamed");
    // Node 1 never had a note, so removing one must change nothing.
    nodes[1]->RemoveNodeAttribute(weight);
    nodes[1]->RemoveNodeAttribute(note);
    EXPECT_EQ(nodes[1]->GetName(), "renamed");
    EXPECT_EQ(nodes[1]->GetAttributeCount(), 0);
    EXPECT_EQ(nodes[0]->GetName(), nameOf(0)) << "a neighbour's rename leaves this one";
    // Node 5 follows the attribute-only pattern and keeps its own weight after node 1 was changed.
    EXPECT_EQ(nodes[5]->GetNodeAttributeValueAsString(weight), "5");
}
