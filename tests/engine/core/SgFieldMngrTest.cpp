/*
 * Tests the class registry and the field tables shared by all containers: the ids each family
 * hands out, creation by id or by name, and parent links. It also covers per-class field tables
 * and their size limit, reference counting, persistent ids, and the hook a container that was
 * handed out calls when it dies. Test classes declared here are registered by calling their
 * InitClass before any of their objects is built. The ids asserted depend on registration order.
 * The clock tests swap in a virtual clock and put the previous one back at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/EngineTestClasses.h"
#include "tests/engine/core/TestNodes.h"
#include "engine/core/RxFunc.h"
#include "platform/SgClock.h"
#include "platform/SgDiagHandler.h"

class SgFieldMngrTest : public ::testing::Test {
protected:
    // Runs before every test; the fixed ids checked below rely on the order in which it registers
    // classes.
    void SetUp() override { InitTestClasses(); }
};

TEST_F(SgFieldMngrTest, FamiliesHandOutTheirFirstIdsInStartUpOrder)
{
    // The start-up registers in a fixed order, so these ids hold in every run.
    EXPECT_EQ(SgFieldMngr::ClassID(), 100);
    // Each family counts up from its own base in registration order: SgFieldMngr takes 100 and
    // SgNode 101, fields start at 20000 and functions at 4000.
    EXPECT_EQ(SgNode::ClassID(), 101);
    EXPECT_EQ(SgField::ClassID(), 20000);
    EXPECT_EQ(SgFInt::ClassID(), 20001);
    EXPECT_EQ(R1Func::ClassID(), 4000);
    EXPECT_EQ(SinFunc::ClassID(), 4006);
    EXPECT_EQ(RxFunc::GetClassCount(), 7);
}

TEST_F(SgFieldMngrTest, NodeIsCreatedByItsClassName)
{
    // An unknown name yields 0, so a nonzero id is asserted before Create is called with it.
    const int id = SgFieldMngr::GetClassIDFromName("TestBox");
    ASSERT_NE(id, 0);
    SgRef<SgFieldMngr> box = SgFieldMngr::Create(id);
    ASSERT_TRUE(box);
    EXPECT_STREQ(box->GetClassName(), "TestBox");
    EXPECT_TRUE(box->IsNode());
    EXPECT_EQ(SgFieldMngr::GetClassIDFromName("testbox"), 0) << "class names are case-sensitive";
}

TEST_F(SgFieldMngrTest, UnknownOrZeroIdsCreateNothing)
{
    // The id after the last registered class is inside the table but free
    // (a fixed number would be taken as more classes come).
    const int firstFree = SgFieldMngr::GetBase() + SgFieldMngr::GetClassCount();
    // 0 and -5 are no id at all, 99 lies below the base, 100 + kTableSize is just past the table
    // and firstFree is inside it but empty; Create gives null for each.
    for (int id : {0, 99, 100 + SgFieldMngr::Family_t::kTableSize, -5, firstFree})
        EXPECT_EQ(SgFieldMngr::Create(id), nullptr) << "id " << id;
    EXPECT_EQ(SgFieldMngr::GetClassIDFromName("NoSuchClass"), 0);
}

TEST_F(SgFieldMngrTest, KindsFollowTheParentLinks)
{
    SgRef<TestBox> box = new TestBox;
    // The parent chain runs from TestBox through TestShape and SgNode up to SgFieldMngr, and
    // TestGroup is not on it.
    EXPECT_TRUE(box->IsDerivedFrom(TestShape::ClassID()));
    EXPECT_TRUE(box->IsDerivedFrom(SgNode::ClassID()));
    EXPECT_TRUE(box->IsDerivedFrom(SgFieldMngr::ClassID()));
    EXPECT_FALSE(box->IsDerivedFrom(TestGroup::ClassID()));
    SgRef<SgFieldMngr> plain = new SgFieldMngr;
    EXPECT_FALSE(plain->IsDerivedFrom(SgNode::ClassID()));
    // A negative id has no table entry, and the lookup refuses it with an exception instead of
    // returning a parent.
    EXPECT_THROW(SgFieldMngr::GetParent(-1), SgInvalidArgument);
}

TEST_F(SgFieldMngrTest, LookupParentSkipsTheClassItself)
{
    void *table[SgFieldMngr::kMaxClasses] = {};
    static const char entry[] = "x";
    table[SgNode::ClassOffset()] = const_cast<char *>(entry);
    table[TestBox::ClassOffset()] = const_cast<char *>(entry);
    // Only the SgNode and TestBox entries are filled; starting at TestBox the search does not
    // return TestBox's own entry and stops at SgNode's, and above SgNode, with no filled entry
    // left, it gives SgFieldMngr's offset.
    EXPECT_EQ(SgFieldMngr::lookupParent(table, TestBox::ClassOffset(), 1), SgNode::ClassOffset());
    EXPECT_EQ(SgFieldMngr::lookupParent(table, SgNode::ClassOffset(), 0), SgFieldMngr::ClassOffset());
}

TEST_F(SgFieldMngrTest, FieldTableListsOwnFieldsThenInheritedOnes)
{
    SgRef<TestBox> box = new TestBox;
    // TestBox's own fields come first, width, depth and profile at 0 to 2, followed by the
    // inherited ones; with 10 in all, index 10 is one past the end.
    ASSERT_EQ(box->GetFieldsCount(), 10);
    EXPECT_STREQ(box->GetFieldName(0), "width");
    EXPECT_STREQ(box->GetFieldName(1), "depth");
    EXPECT_STREQ(box->GetFieldName(2), "profile");
    EXPECT_EQ(box->GetFieldAddress(1), &box->m_depth);
    // Field lookup by name ignores case, unlike the class-name lookup tested above.
    EXPECT_EQ(box->GetFieldAddressByName("DEPTH"), &box->m_depth);
    EXPECT_EQ(box->GetFieldAddressByName("TRANSLATION"), &box->m_translation);
    EXPECT_EQ(box->GetFieldAddressByName("nothing"), nullptr);
    EXPECT_EQ(box->GetFieldAddress(10), nullptr);
    // Indices past the end, even beyond any class table, or below zero give null and are not read.
    EXPECT_EQ(box->GetFieldAddress(33), nullptr);
    EXPECT_EQ(box->GetFieldAddress(-1), nullptr);
    EXPECT_STREQ(box->m_depth.GetFieldName(), "depth");
    EXPECT_EQ(box->NumNodeFields(), 0) << "TestBox declares no node-pointer field of its own";
    SgRef<TestShape> shape = new TestShape;
    // TestShape declares one node-pointer field, which TestBox inherits without counting it as its
    // own.
    EXPECT_EQ(shape->NumNodeFields(), 1);
}

TEST_F(SgFieldMngrTest, ClassWithoutOwnFieldsListsItsParents)
{
    SgRef<TestMarker> marker = new TestMarker;
    SgRef<TestShape> shape = new TestShape;
    // TestMarker adds no field, so its table lists the same names as TestShape's, while the
    // addresses resolve in the marker object itself.
    ASSERT_EQ(marker->GetFieldsCount(), shape->GetFieldsCount());
    for (int i = 0; i < shape->GetFieldsCount(); ++i)
        EXPECT_STREQ(marker->GetFieldName(i), shape->GetFieldName(i));
    EXPECT_EQ(marker->GetFieldAddressByName("radius"), &marker->m_radius);
}

TEST_F(SgFieldMngrTest, RepeatedConstructionRecordsTheFieldsOnce)
{
    // Every construction runs the AddField calls again, yet the table still lists 10 fields, and
    // addresses resolve in the object asked, here the last one built.
    SgRef<TestBox> a = new TestBox, b = new TestBox, c = new TestBox;
    EXPECT_EQ(c->GetFieldsCount(), 10);
    EXPECT_EQ(c->GetFieldAddressByName("width"), &c->m_width);
}

// A class that declares more fields than a class table holds.
class TestCrowded : public SgNode {
    SG_CLASS_HEADER(TestCrowded, SgFieldMngr)
    TestCrowded()
    {
        // Of the 34 fields the ones past the table's room, from f32 on, are refused; the names
        // live in m_names so each c_str stays valid for the object's life.
        for (int i = 0; i < 34; ++i) {
            m_names[i] = "f" + std::to_string(i);
            AddField(m_fields[i], m_names[i].c_str(), i);
        }
    }
    std::string m_names[34];
    SgFInt m_fields[34];

protected:
    ~TestCrowded() override = default;
};
SG_CLASS_SOURCE(TestCrowded, SgNode, SgFieldMngr, "TestCrowded")

void RegisterFieldMngrTestClasses()
{
    TestCrowded::InitClass();
}

TEST_F(SgFieldMngrTest, FieldsPastTheTableAreRefusedNotOverrun)
{
    RegisterFieldMngrTestClasses();
    SgRef<TestCrowded> crowded = new TestCrowded;
    EXPECT_EQ(crowded->GetFieldsCount(), SgFieldMngr::kMaxFields);
    EXPECT_EQ(crowded->GetFieldAddressByName("f31"), &crowded->m_fields[31]);
    EXPECT_EQ(crowded->GetFieldAddressByName("f32"), nullptr);
    // AddField gave field 33 the value 33, and being refused from the table does not take that
    // value away.
    EXPECT_EQ(crowded->m_fields[33].Get(false), 33) << "the refused field still holds its value";
}

TEST_F(SgFieldMngrTest, FamilyRefusesClassesPastItsCapacity)
{
    // A family based at 100 with room for 3 hands out 100, 101 and 102, and then 0 once it is
    // full.
    SgClassFamily<SgFieldMngr> family("Test", 100, 3);
    EXPECT_EQ(family.TakeID(), 100);
    EXPECT_EQ(family.TakeID(), 101);
    EXPECT_EQ(family.TakeID(), 102);
    EXPECT_EQ(family.TakeID(), 0);
    EXPECT_EQ(family.GetClassCount(), 3);
    EXPECT_EQ(SgFieldMngr::Family().Capacity(), SgFieldMngr::kMaxClasses);
}

TEST_F(SgFieldMngrTest, ReleaseDeletesAtZeroAndSparesUncountedObjects)
{
    auto *counted = new TestShape;
    counted->AddRef();
    counted->AddRef();
    // Release returns the count left after the decrement, and at 0 the object is deleted.
    EXPECT_EQ(SgFieldMngr::Release(counted), 1);
    EXPECT_EQ(SgFieldMngr::Release(counted), 0); // deleted here (checked under the sanitizer)

    auto *uncounted = new TestShape;
    // SgAdopt takes the object out of counting: its count reads -1, and Release leaves it alone
    // and returns 0.
    SgAdopt<TestShape> nobodys(uncounted);
    EXPECT_EQ(SgFieldMngr::Release(uncounted), 0);
    EXPECT_EQ(uncounted->GetRefCount(), -1);
    EXPECT_EQ(SgFieldMngr::Release(nullptr), -1);
}

TEST_F(SgFieldMngrTest, CopyingAContainerTakesNoIdentity)
{
    SgRef<TestShape> original = new TestShape;
    original->GetAssignID();
    original->SetConnected(true);
    // Copy construction leaves the count at 0, the id null and the connected flag off, whatever
    // the original had.
    auto *copy = new SgFieldMngr(*original);
    SgAdopt<SgFieldMngr> unowned(copy);
    EXPECT_EQ(copy->GetRefCount(), 0);
    EXPECT_TRUE(copy->GetID().IsNull());
    EXPECT_FALSE(copy->IsConnected());
    // Puts back the null id the original had before GetAssignID gave it one.
    original->GetID() = NodeID{};
}

TEST_F(SgFieldMngrTest, PersistentIdsComeFromTheClockAndACounter)
{
    SgVirtualClock clock(1700000000);
    // SetClock returns the clock it replaces, which is put back at the end of the test.
    SgClock *previous = SetClock(&clock);
    SgRef<TestShape> a = new TestShape, b = new TestShape;
    // The first half of the id is the clock's seconds, the second a counter that goes up by one
    // with each id assigned, whichever node receives it.
    const NodeID first = a->GetAssignID();
    EXPECT_EQ(first.first, 1700000000);
    EXPECT_EQ(a->GetAssignID(), first) << "a second call keeps the id";
    const NodeID second = b->GetAssignID();
    EXPECT_EQ(second.first, first.first);
    EXPECT_EQ(second.second, first.second + 1);
    EXPECT_GE(first.second, 0);

    a->SetID({1000, 2});
    // The text form is both halves separated by a space, followed by a newline.
    EXPECT_EQ(a->GetIDAsString(), "1000 2\n");
    SetClock(previous);
}

TEST_F(SgFieldMngrTest, PersistentIdRandomPartNeverOverflows)
{
    SgRef<TestShape> node = new TestShape;
    // Clock values include 0, 2^31 and -1; across 1000 assignments each, the second half must stay
    // non-negative.
    for (int64_t seconds : {int64_t(0), int64_t(1) << 31, int64_t(4102444800), int64_t(-1)}) {
        SgVirtualClock clock(seconds);
        SgClock *previous = SetClock(&clock);
        for (int i = 0; i < 1000; ++i) {
            node->AssignID();
            ASSERT_GE(node->GetID().second, 0) << "seconds " << seconds;
        }
        SetClock(previous);
    }
}

// Registered classes of which no object is built before the test below.
class TestBare : public TestShape {
    // Registered in the test below, and no object of this class or of TestPlate is built before
    // that test, so whichever object comes first fills the class table.
    SG_CLASS_HEADER(TestBare, SgFieldMngr)

protected:
    ~TestBare() override = default;
};
SG_CLASS_SOURCE(TestBare, TestShape, SgFieldMngr, "TestBare")

class TestPlate : public SgNode {
    SG_CLASS_HEADER(TestPlate, SgFieldMngr)
    TestPlate() { AddField(m_thickness, "thickness", 1.0); }
    SgFDouble m_thickness;

protected:
    ~TestPlate() override = default;
};
SG_CLASS_SOURCE(TestPlate, SgNode, SgFieldMngr, "TestPlate")

// Subclasses that forgot the class macros: their objects answer for the parent.
class ForgetfulBare : public TestBare {
public:
    // Without the class macros this class shares TestBare's class id, so the AddField call would
    // land in TestBare's table and is refused with a diagnostic instead.
    ForgetfulBare() { AddField(m_extra, "extra", 0.0); }
    SgFDouble m_extra;

protected:
    ~ForgetfulBare() override = default;
};

class ForgetfulPlate : public TestPlate {
public:
    ForgetfulPlate() { AddField(m_extra, "extra", 0.0); }
    SgFDouble m_extra;

protected:
    ~ForgetfulPlate() override = default;
};

// A class's table lists the fields of its own objects only, whichever object
// of it or of a subclass is built first.
TEST_F(SgFieldMngrTest, ASubclassWithoutClassMacrosCannotAddToItsParentsTable)
{
    TestBare::InitClass();
    TestPlate::InitClass();
    SgRef<TestShape> shape = new TestShape;
    {
        // Built first and declaring no field of its own, a TestBare object gets a table as long as
        // TestShape's.
        SgRef<TestBare> first = new TestBare;
        EXPECT_EQ(first->GetFieldsCount(), shape->GetFieldsCount());
    }
    SgDiagCapture diagnostics;
    // Both constructors try to add "extra" to their parent's table; each attempt is reported with
    // "class macros" in the diagnostic text.
    SgRef<ForgetfulBare> bare = new ForgetfulBare;
    SgRef<ForgetfulPlate> plate = new ForgetfulPlate;
    EXPECT_TRUE(diagnostics.Contains("class macros")) << diagnostics.GetText();
    EXPECT_EQ(bare->m_extra.GetContainer(), bare.get()) << "the refused field still belongs to its object";

    SgRef<TestBare> cleanBare = new TestBare;
    SgRef<TestPlate> cleanPlate = new TestPlate;
    // The parent tables stay as they were: neither holds "extra", and TestPlate still has its one
    // field.
    EXPECT_EQ(cleanBare->GetFieldsCount(), shape->GetFieldsCount());
    EXPECT_EQ(cleanBare->GetFieldAddressByName("extra"), nullptr);
    ASSERT_EQ(cleanPlate->GetFieldsCount(), 1);
    EXPECT_EQ(cleanPlate->GetFieldAddressByName("extra"), nullptr);
    // A copy made from a TestPlate keeps that one field as well.
    SgRef<SgNode> copy = cleanPlate->Copy();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetFieldsCount(), 1);
}

namespace {
// Collects the containers whose death hook ran, in the order the hooks ran.
std::vector<const SgFieldMngr *> g_deaths;
void RecordDeath(SgFieldMngr *container)
{
    g_deaths.push_back(container);
}
} // namespace

// The hook of a container handed to scripts is kept beside it: each marked
// container, whatever the order they die in, calls it once with itself; one
// never marked or unmarked again calls nothing, and a container made where a
// marked one lay is not taken for it.
TEST_F(SgFieldMngrTest, HandedOutContainersTellTheirDeathOnceEach)
{
    g_deaths.clear();
    constexpr int kContainers = 9;
    std::vector<SgFieldMngr *> containers;
    for (int i = 0; i < kContainers; ++i) {
        // Odd indices build TestBox and even ones TestShape; AddRef gives each a count of 1, so
        // the single Release below deletes it.
        containers.push_back(i % 2 ? SgFieldMngr::Create(TestBox::ClassID()) : SgFieldMngr::Create(TestShape::ClassID()));
        ASSERT_NE(containers.back(), nullptr);
        containers.back()->AddRef();
    }
    std::vector<const SgFieldMngr *> expected;
    for (int i = 0; i < kContainers; ++i) {
        // Indices 2, 5 and 8 are never marked, and 4 is marked and then unmarked with a null hook.
        if (i % 3 != 2)
            containers[i]->MarkHandedOut(&RecordDeath);
        if (i == 4)
            containers[i]->MarkHandedOut(nullptr); // handed back
    }
    // Freed from the last to the first, then a new one in the freed room.
    for (int i = kContainers - 1; i >= 0; --i) {
        // Releasing from 8 down to 0, the hooks must run for 7, 6, 3, 1 and 0, each once with its
        // own pointer, as its count reaches zero.
        if (i % 3 != 2 && i != 4)
            expected.push_back(containers[i]);
        SgFieldMngr::Release(containers[i]);
    }
    EXPECT_EQ(g_deaths, expected);
    g_deaths.clear();
    // A new container may reuse the memory of a freed marked one; it must not inherit that mark.
    SgFieldMngr *later = SgFieldMngr::Create(TestShape::ClassID());
    later->AddRef();
    SgFieldMngr::Release(later);
    EXPECT_TRUE(g_deaths.empty()) << "a container never handed out tells nothing";
}
