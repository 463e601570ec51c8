/*
 * Tests the undo history of a scene document: each test edits fields, arrays, children or property
 * nodes, then checks record counts, the values Undo and Redo bring back, and when nodes are freed.
 * The fixture builds a document whose root holds one named object and clears the history, so
 * counts start at zero. A scoped SgKeyPoint groups the records made while it lives into one undo
 * step, and a scoped SgUndoRecordingPause makes edits that leave no record. Later tests cover the
 * limit on kept steps, which document a node belongs to as it moves through graphs and
 * node-pointer fields, and where children deleted together come back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/nodes/object/SgObject.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgUndoHistory.h"
#include "engine/core/SgKeyPoint.h"
#include "engine/document/SgUndoInfo.h"
#include "engine/nodes/geometry/SgIndexedFaceSet.h"
#include "engine/nodes/properties/SgCoordinate3.h"
#include "engine/nodes/properties/SgMaterial.h"
#include "engine/nodes/properties/SgTransform.h"
#include "tests/engine/core/TestNodes.h"
#include "utilities/math/Color.h"
#include "utilities/math/Vec3.h"

namespace {

// A node that reports its own destruction.
class DyingShape : public TestShape {
public:
    // The flag pointer must stay valid for the shape's whole life, because the destructor writes
    // through it; tests keep it on the stack for that reason.
    explicit DyingShape(bool *destroyed) : m_destroyed(destroyed) {}

protected:
    // Being protected, this cannot be reached by a plain delete from outside; the flag turns true
    // when whatever last holds the shape lets it go, which is what the lifetime tests watch for.
    ~DyingShape() override { *m_destroyed = true; }

private:
    bool *m_destroyed;
};

class SgDocumentUndoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitTestClasses();
        // The fixture owns the document; m_root and m_object are borrowed pointers into its graph
        // and are never deleted here.
        m_document.reset(SgDocument::Create());
        ASSERT_NE(m_document, nullptr);
        m_root = m_document->GetRoot();
        m_object = new SgObject;
        m_object->SetName("obj");
        m_root->AddChild(m_object);
        // Clears the record of adding the object, so every test sees an empty history and
        // GetUndoCount starts at 0.
        m_document->History().ResetUndo();
    }
    // GetTransform(false) gives null once the transform is deleted (see the transform test), so
    // callers rely on the object still having one.
    Vec3 Translation() { return m_object->GetTransform(false)->m_translation.Get(false); }
    // Writes the whole translation; outside a key point each call is one undo record, inside one
    // they merge.
    void Move(double x) { m_object->GetTransform(false)->m_translation = Vec3(x, 0, 0); }
    // Joins the names of the object's inner group, where AddChild on the object puts children,
    // e.g. "first,second"; gives an empty string for no children.
    std::string ContentNames()
    {
        std::string names;
        SgGroup *inner = m_object->GetInnerGroup();
        for (SgNode *child : inner->GetChildList())
            names += (names.empty() ? "" : ",") + child->GetName();
        return names;
    }

    // A new group under the root holding `count` new separators (into
    // `nodes`), with nothing to undo.
    SgSeparator *GroupOf(int count, std::vector<SgNode *> &nodes)
    {
        auto *group = new SgSeparator;
        m_root->AddChild(group);
        for (int i = 0; i < count; ++i) {
            nodes.push_back(new SgSeparator);
            group->AddChild(nodes.back());
        }
        // Building the group is made not undoable, so the next Undo touches only the step under
        // test.
        m_document->History().ResetUndo();
        return group;
    }

    std::unique_ptr<SgDocument> m_document;
    SgSeparator *m_root = nullptr;
    SgObject *m_object = nullptr;
};

TEST_F(SgDocumentUndoTest, WritesOfOneFieldInsideAKeyPointMergeIntoOneStep)
{
    Move(1);
    // Makes 1 the baseline that one Undo should return to.
    m_document->History().ResetUndo();
    {
        SgKeyPoint keyPoint(m_document.get());
        Move(2);
        Move(3);
        Move(4);
    }
    EXPECT_EQ(m_document->History().GetUndoCount(), 1) << "three writes of one field in one key point should merge";
    m_document->History().Undo();
    EXPECT_EQ(Translation(), Vec3(1, 0, 0)) << "one undo should restore the value from before the key point";
    EXPECT_FALSE(m_document->History().IsUndoStackNonEmpty());
    m_document->History().Redo();
    EXPECT_EQ(Translation(), Vec3(4, 0, 0)) << "one redo should restore the last value";
    EXPECT_FALSE(m_document->History().IsRedoStackNonEmpty());
}

TEST_F(SgDocumentUndoTest, RecordsOutsideKeyPointsAreUndoneOneAtATime)
{
    Move(1);
    Move(2);
    Move(3);
    ASSERT_EQ(m_document->History().GetUndoCount(), 3);
    // Undo walks back newest first: 3 goes to 2, then 1, then the initial 0.
    const double expected[] = {2, 1, 0};
    for (double x : expected) {
        m_document->History().Undo();
        EXPECT_EQ(Translation(), Vec3(x, 0, 0));
    }
    m_document->History().Undo(); // nothing left: no effect
    EXPECT_EQ(Translation(), Vec3(0, 0, 0));
    // Redo resumes from the oldest undone record, so it reapplies Move(1) only.
    m_document->History().Redo();
    EXPECT_EQ(Translation(), Vec3(1, 0, 0));
}

TEST_F(SgDocumentUndoTest, ANewRecordAfterUndoDropsTheRedoPart)
{
    Move(1);
    Move(2);
    Move(3);
    m_document->History().Undo();
    m_document->History().Undo();
    EXPECT_TRUE(m_document->History().IsRedoStackNonEmpty());
    // Dropping the redoable records of 2 and 3 leaves the records of 1 and 7, hence the count of 2
    // below.
    Move(7);
    EXPECT_FALSE(m_document->History().IsRedoStackNonEmpty()) << "the redo records should be gone";
    EXPECT_EQ(m_document->History().GetUndoCount(), 2);
    // The redo part is empty, so this has no effect and the value stays 7; the following Undo goes
    // back to 1.
    m_document->History().Redo();
    EXPECT_EQ(Translation(), Vec3(7, 0, 0));
    m_document->History().Undo();
    EXPECT_EQ(Translation(), Vec3(1, 0, 0));
}

TEST_F(SgDocumentUndoTest, RecordingOffKeepsNothingAndOpensNoKeyPoint)
{
    m_document->SetUndoRecording(false);
    // -1 is what StartKeyPoint gives when recording is off: no key point is opened.
    EXPECT_EQ(m_document->History().StartKeyPoint(), -1);
    Move(5);
    // Even a record handed straight to the document is not kept while recording is off.
    m_document->AddUndoInfo(new SgUndoInfo(SgUndoInfo::kChildAdded, m_root, m_object, nullptr));
    EXPECT_EQ(m_document->History().GetUndoCount(), 0);
    m_document->SetUndoRecording(true);
    Move(6);
    ASSERT_EQ(m_document->History().GetUndoCount(), 1);
    EXPECT_EQ(m_document->History().GetUndoInfo(0)->GetKeyPoint(), 0) << "no key point was open";
}

TEST_F(SgDocumentUndoTest, ChildFieldAndArrayChangesOfOneKeyPointUndoTogether)
{
    auto *first = new TestShape;
    first->SetName("first");
    m_object->AddChild(first);
    // The SgRef keeps the material alive after it is deleted from the object inside the key point,
    // so the test can still read it.
    SgRef<SgMaterial> material = new SgMaterial;
    m_object->AddPropertyNode(material.get(), false);
    const Color red(1, 0, 0, 1);
    material->m_diffuseColor.SetVals(1, &red);
    m_document->History().ResetUndo();

    {
        SgKeyPoint keyPoint(m_document.get());
        auto *second = new TestShape;
        second->SetName("second");
        m_object->AddChild(second);
        m_object->DeleteChild(first);
        Move(9);
        material->m_diffuseColor.AddVal(Color(0, 1, 0, 1));
        // Five kinds of change in one key point: child added, child deleted, a field write, an
        // array append and a property node removed.
        m_object->DeletePropertyNode(material.get());
    }
    EXPECT_EQ(ContentNames(), "second");
    // GetUndoCount counts redoable records as well, so it must stay the same across Undo and Redo
    // if neither adds records.
    const int records = m_document->History().GetUndoCount();

    m_document->History().Undo();
    EXPECT_EQ(ContentNames(), "first");
    EXPECT_EQ(Translation(), Vec3(0, 0, 0));
    EXPECT_EQ(material->m_diffuseColor.GetCount(), 1);
    EXPECT_EQ(m_object->FindPropertyNode(SgMaterial::ClassID()), material.get()) << "the material was not put back";
    EXPECT_FALSE(m_document->History().IsUndoStackNonEmpty()) << "one undo should take back the whole key point";
    EXPECT_EQ(m_document->History().GetUndoCount(), records) << "undo recorded new records";

    m_document->History().Redo();
    EXPECT_EQ(ContentNames(), "second");
    EXPECT_EQ(Translation(), Vec3(9, 0, 0));
    EXPECT_EQ(material->m_diffuseColor.GetCount(), 2);
    EXPECT_EQ(m_object->FindPropertyNode(SgMaterial::ClassID()), nullptr);
    EXPECT_EQ(m_document->History().GetUndoCount(), records) << "redo recorded new records";
}

// Element edits and whole-array sets of one array inside one key point: the
// whole sets merge, the element edits stay in order between them, and one
// undo or redo gives back exactly the array from before or after.
TEST_F(SgDocumentUndoTest, ElementAndWholeArrayEditsOfOneKeyPointUndoTogether)
{
    SgRef<SgCoordinate3> coords = new SgCoordinate3;
    m_object->AddChild(coords.get());
    SgVFVec3 &points = coords->m_point;
    std::vector<Vec3> start;
    for (int i = 0; i < 1000; ++i)
        start.emplace_back(i, 0, 0);
    // SetVals replaces the whole array with the given values; here 1000 points (i,0,0).
    points.SetVals(static_cast<int>(start.size()), start.data());
    m_document->History().ResetUndo();

    {
        SgKeyPoint keyPoint(m_document.get());
        // Trace: after the element edit, SetVals gives [A,B]; AddVal gives [A,B,3]; InsertVal
        // gives [4,A,B,3]; SetVals again gives [A,B]; AddVal gives [A,B,5]; Delete(0) leaves
        // [B,5], with A=(1,1,1), B=(2,2,2).
        points.SetValue(3, Vec3(0, 3, 0));
        const Vec3 two[] = {Vec3(1, 1, 1), Vec3(2, 2, 2)};
        points.SetVals(2, two);
        points.AddVal(Vec3(3, 3, 3));
        points.InsertVal(0, Vec3(4, 4, 4));
        points.SetVals(2, two);
        points.AddVal(Vec3(5, 5, 5));
        points.Delete(0);
    }
    const std::vector<Vec3> end = points.GetValues();
    ASSERT_EQ(end, (std::vector<Vec3>{Vec3(2, 2, 2), Vec3(5, 5, 5)}));

    m_document->History().Undo();
    EXPECT_TRUE(points.GetValues() == start) << "one undo should give back the array from before the key point";
    EXPECT_FALSE(m_document->History().IsUndoStackNonEmpty());
    m_document->History().Redo();
    EXPECT_TRUE(points.GetValues() == end) << "one redo should give back the array from after it";
    EXPECT_FALSE(m_document->History().IsRedoStackNonEmpty());
}

// Appending one element at a time to a long array, each append its own undo
// step, keeps records the size of an element, and every step undoes.
TEST_F(SgDocumentUndoTest, SingleAppendsToALongArrayKeepSmallRecords)
{
    SgRef<SgCoordinate3> coords = new SgCoordinate3;
    m_object->AddChild(coords.get());
    SgVFVec3 &points = coords->m_point;
    m_document->History().ResetUndo();
    // Every step kept: what is measured is the size of each record.
    m_document->History().SetUndoLevels(0);
    constexpr int kAppends = 3000;
    for (int i = 0; i < kAppends; ++i)
        points.AddVal(Vec3(i, 0, 0));
    ASSERT_EQ(m_document->History().GetUndoCount(), kAppends);
    // Sums the bytes every record reports holding.
    size_t held = 0;
    for (int i = 0; i < kAppends; ++i)
        held += m_document->History().GetUndoInfo(i)->GetHeldBytes();
    // The limit is on the total, so it bounds the average record to two elements plus a fixed
    // overhead, far less than a copy of an array that reaches 3000 elements.
    EXPECT_LE(held, kAppends * (2 * sizeof(Vec3) + 256)) << "the records held " << held << " bytes";

    for (int i = 0; i < kAppends / 2; ++i)
        m_document->History().Undo();
    // 1500 undos remove the last 1500 appends, leaving points 0..1499; the last one is (1499,0,0),
    // and one Redo appends (1500,0,0) back.
    ASSERT_EQ(points.GetCount(), kAppends / 2);
    EXPECT_EQ(points.GetValue(kAppends / 2 - 1), Vec3(kAppends / 2 - 1, 0, 0));
    m_document->History().Redo();
    EXPECT_EQ(points.GetCount(), kAppends / 2 + 1);
    EXPECT_EQ(points.GetValue(kAppends / 2), Vec3(kAppends / 2, 0, 0));
}

TEST_F(SgDocumentUndoTest, UndoingAnObjectsTransformDeletionGivesItBackItsTransform)
{
    SgTransform *transform = m_object->GetTransform(false);
    ASSERT_NE(transform, nullptr);
    m_object->DeletePropertyNode(transform);
    EXPECT_EQ(m_object->GetTransform(false), nullptr);
    // The record of the deletion reinstates that very transform node, and GetTransform(true) then
    // finds it instead of making a new one.
    m_document->History().Undo();
    EXPECT_EQ(m_object->GetTransform(false), transform);
    EXPECT_EQ(m_object->GetTransform(true), transform) << "a second transform was made";
}

TEST_F(SgDocumentUndoTest, KeyPointsNestAndAlwaysClose)
{
    {
        SgKeyPoint outer(m_document.get());
        Move(1);
        {
            SgKeyPoint inner(m_document.get());
            // A nested key point takes the outer key point's number, so the inner writes join the
            // outer step and all three fields go back with one Undo.
            EXPECT_EQ(inner.GetNumber(), outer.GetNumber()) << "a nested key point should join the open one";
            m_object->m_layer = 2;
        }
        m_object->m_hide = 1;
    }
    EXPECT_FALSE(m_document->History().IsInKeyPoint());
    m_document->History().Undo();
    EXPECT_EQ(Translation(), Vec3(0, 0, 0));
    EXPECT_EQ(m_object->m_layer.Get(false), 0);
    EXPECT_EQ(m_object->m_hide.Get(false), 0);

    try {
        // The key point's destructor closes it while the exception unwinds the stack.
        SgKeyPoint keyPoint(m_document.get());
        Move(4);
        throw std::runtime_error("edit failed");
    } catch (const std::runtime_error &) {
    }
    EXPECT_FALSE(m_document->History().IsInKeyPoint()) << "a key point left open by an exception";
    Move(5);
    // A record made after that has key point 0, so no key point remained open.
    EXPECT_EQ(m_document->History().GetUndoInfo(m_document->History().GetUndoCount() - 1)->GetKeyPoint(), 0);
}

TEST_F(SgDocumentUndoTest, RevertToLastKeyPointUndoesAndForgetsIt)
{
    // This record lies outside the key point and survives the revert, which leaves one record.
    Move(1);
    int number = 0;
    {
        SgKeyPoint keyPoint(m_document.get());
        number = keyPoint.GetNumber();
        Move(2);
        m_object->m_layer = 1;
    }
    // Undoes the records of the key point with this number and drops them instead of keeping them
    // for Redo.
    m_document->History().RevertToLastKeyPoint(number);
    EXPECT_EQ(Translation(), Vec3(1, 0, 0));
    EXPECT_EQ(m_object->m_layer.Get(false), 0);
    EXPECT_FALSE(m_document->History().IsRedoStackNonEmpty()) << "the reverted key point should not be redoable";
    EXPECT_EQ(m_document->History().GetUndoCount(), 1);
    // The newest key point has another number, so nothing is undone.
    m_document->History().RevertToLastKeyPoint(number + 5); // another key point: nothing to undo
    EXPECT_EQ(Translation(), Vec3(1, 0, 0));
}

// An undo record names a field; the node that owns it may leave the scene while
// recording is off. The record must keep it alive, and free it when it goes.
TEST_F(SgDocumentUndoTest, RecordsKeepTheNodesTheyNameAlive)
{
    bool destroyed = false;
    auto *shape = new DyingShape(&destroyed);
    {
        // Adding the shape leaves no record; the root now holds the shape.
        SgUndoRecordingPause pause(m_document.get());
        m_root->AddChild(shape);
    }
    shape->m_count = 4; // recorded while the shape is in the scene
    {
        SgUndoRecordingPause pause(m_document.get());
        // Removal leaves no record, so only the field record from the write at 4 still refers to
        // the shape.
        m_root->DeleteChild(shape);
    }
    EXPECT_FALSE(destroyed) << "the field record should hold the shape";
    // Sets the count back to its value from before the write, 0, although the shape is no longer
    // in the scene.
    m_document->History().Undo(); // writes into the detached shape
    EXPECT_EQ(shape->m_count.Get(false), 0);
    // Dropping every record releases the last hold on the shape.
    m_document->History().ResetUndo();
    EXPECT_TRUE(destroyed) << "dropping the records should free the shape";
}

TEST_F(SgDocumentUndoTest, DroppedRedoRecordsFreeTheChildrenOnlyTheyHeld)
{
    bool destroyed = false;
    m_object->AddChild(new DyingShape(&destroyed));
    // The undone addition moves to the redo part, whose record still holds the child.
    m_document->History().Undo();
    EXPECT_FALSE(destroyed) << "the undone addition can still be redone";
    // A new record drops the redo part; the undo part then holds only this Move, hence the count
    // of 1.
    Move(3);
    EXPECT_TRUE(destroyed) << "the child only the redo record held should be gone";
    EXPECT_EQ(m_document->History().GetUndoCount(), 1);
}

} // namespace

TEST_F(SgDocumentUndoTest, AssigningAMaterialIsOneUndoStep)
{
    SgMaterial *material = new SgMaterial;
    // Inside the fixture's object, so writes to this material are recorded in the document.
    m_object->AddPropertyNode(material, true);
    m_document->History().ResetUndo();
    const Color before = material->m_diffuseColor.GetValue(0);

    // red is in no document, so setting its fields leaves no record here.
    SgRef<SgMaterial> red = new SgMaterial;
    red->m_diffuseColor.SetValue(0, Color(1, 0, 0, 1));
    red->m_shininess.SetValue(0, 0.9f);
    *material = *red;
    ASSERT_EQ(material->m_diffuseColor.GetValue(0), Color(1, 0, 0, 1));

    m_document->History().Undo();
    EXPECT_EQ(material->m_diffuseColor.GetValue(0), before) << "one undo step takes the whole assignment back";
    EXPECT_NE(material->m_shininess.GetValue(0), 0.9f);
}

// A node referred to through a node-pointer field joins the document of the
// node that refers to it, wherever the class declares that field.
TEST_F(SgDocumentUndoTest, NodesReferencedThroughAnyFieldJoinTheDocument)
{
    SgRef<SgCoordinate3> points = new SgCoordinate3;
    SgIndexedFaceSet *mesh = new SgIndexedFaceSet;
    mesh->m_coord = NodePtr(points.get());
    // Adding the mesh brings the node held by its m_coord field into the document too.
    m_object->AddChild(mesh);
    EXPECT_EQ(points->GetDocument(), m_document.get());

    m_document->History().ResetUndo();
    points->m_point.SetValue(0, Vec3(1, 2, 3));
    m_document->History().Undo();
    // Checks the count first because SetValue(0) may have grown an empty array that Undo shrinks
    // back to nothing.
    EXPECT_NE(points->m_point.GetCount() > 0 ? points->m_point.GetValue(0) : Vec3(), Vec3(1, 2, 3))
        << "the edit of the referenced node was recorded for undo";
}

// Membership follows a node in and out of a document's graph: a node kept
// after its removal records nothing and may outlive the document, and a node
// placed in another document records there.
TEST_F(SgDocumentUndoTest, ARemovedNodeLeavesTheDocumentWithWhatHangsOnlyFromIt)
{
    // The SgRefs keep every node alive after it leaves the graph.
    SgRef<SgSeparator> kept = new SgSeparator;
    SgRef<TestShape> below = new TestShape;
    SgRef<TestShape> shared = new TestShape;
    kept->AddChild(below.get());
    kept->AddChild(shared.get());
    m_root->AddChild(kept.get());
    // shared now hangs both from kept and from the root.
    m_root->AddChild(shared.get());
    ASSERT_EQ(below->GetDocument(), m_document.get());

    // kept and below leave the document; shared stays in it because the root still holds it.
    m_root->DeleteChild(kept.get());
    EXPECT_EQ(kept->GetDocument(), nullptr);
    EXPECT_EQ(below->GetDocument(), nullptr);
    EXPECT_EQ(shared->GetDocument(), m_document.get()) << "still held by the root";

    m_document->History().ResetUndo();
    below->m_count = 7;
    EXPECT_EQ(m_document->History().GetUndoCount(), 0) << "an edit outside the scene is no step of the document";
    // Destroys the document while below, held by its SgRef, lives on.
    m_document.reset();
    below->m_count = 8; // must not reach the dead document
    EXPECT_EQ(below->m_count.Get(false), 8);
}

TEST_F(SgDocumentUndoTest, ANodeMovedToAnotherDocumentRecordsThere)
{
    std::unique_ptr<SgDocument> other(SgDocument::Create());
    ASSERT_NE(other, nullptr);
    SgRef<TestShape> shape = new TestShape;
    m_root->AddChild(shape.get());
    // The shape is briefly in both graphs; removing it from m_root leaves other as its only
    // document.
    other->GetRoot()->AddChild(shape.get());
    m_root->DeleteChild(shape.get());
    EXPECT_EQ(shape->GetDocument(), other.get());

    m_document->History().ResetUndo();
    other->History().ResetUndo();
    // Recording in other is switched on explicitly before the write that is expected to leave a
    // record there.
    other->SetUndoRecording(true);
    shape->m_count = 5;
    EXPECT_EQ(m_document->History().GetUndoCount(), 0);
    EXPECT_EQ(other->History().GetUndoCount(), 1);
}

TEST_F(SgDocumentUndoTest, ANodeDroppedFromANodePointerFieldLeavesTheDocument)
{
    SgRef<SgCoordinate3> points = new SgCoordinate3;
    SgIndexedFaceSet *mesh = new SgIndexedFaceSet;
    mesh->m_coord = NodePtr(points.get());
    m_object->AddChild(mesh);
    ASSERT_EQ(points->GetDocument(), m_document.get());
    // Clearing the field drops points from the document; its SgRef still keeps it alive.
    mesh->m_coord = NodePtr();
    EXPECT_EQ(points->GetDocument(), nullptr);
}

TEST_F(SgDocumentUndoTest, TheHistoryKeepsItsNewestStepsUpToTheLevels)
{
    EXPECT_EQ(m_document->History().GetUndoLevels(), SgUndoHistory::kDefaultUndoLevels);
    // Keep at most the three newest steps; each step below has one or two records, so at most six
    // records remain.
    m_document->History().SetUndoLevels(3);
    SgTransform *transform = m_object->GetTransform(false);
    // Steps of two records (two fields in one key point) and of one record.
    for (int k = 1; k <= 10; ++k) {
        // Even k: one step of two records (translation and center); odd k: one step of one record.
        if (k % 2 == 0) {
            SgKeyPoint keyPoint(m_document.get());
            Move(k);
            transform->m_center = Vec3(k, k, k);
        } else {
            Move(k);
        }
        EXPECT_LE(m_document->History().GetUndoCount(), 6) << "after step " << k;
    }
    // Three steps go back (10, 9, 8), then nothing more.
    m_document->History().Undo();
    EXPECT_EQ(Translation(), Vec3(9, 0, 0));
    EXPECT_EQ(transform->m_center.Get(false), Vec3(8, 8, 8)) << "a whole step goes at once";
    m_document->History().Undo();
    m_document->History().Undo();
    // Undoing 9 then 8 gives translation 7 and center 6, the values before step 8.
    EXPECT_EQ(Translation(), Vec3(7, 0, 0));
    EXPECT_EQ(transform->m_center.Get(false), Vec3(6, 6, 6));
    EXPECT_FALSE(m_document->History().IsUndoStackNonEmpty());
    // Steps 7 and older were dropped, so this has no effect.
    m_document->History().Undo();
    EXPECT_EQ(Translation(), Vec3(7, 0, 0));
    for (int k = 0; k < 3; ++k)
        m_document->History().Redo();
    EXPECT_EQ(Translation(), Vec3(10, 0, 0));
    EXPECT_EQ(transform->m_center.Get(false), Vec3(10, 10, 10));

    // A lower limit drops the oldest at once; 0 keeps every step.
    m_document->History().SetUndoLevels(1);
    EXPECT_EQ(m_document->History().GetUndoCount(), 2);
    m_document->History().SetUndoLevels(0);
    // With no limit, each of the 250 one-record Moves is kept next to the two records left before:
    // 252.
    for (int k = 0; k < 250; ++k)
        Move(k);
    EXPECT_EQ(m_document->History().GetUndoCount(), 252);
}

// Children taken out of one group together, in one pass over its list, come
// back each in its place with one Undo and go again with one Redo, whichever
// entries they were: the front, the back, neighbours, every other one.
TEST_F(SgDocumentUndoTest, ChildrenDeletedTogetherComeBackInTheirPlaces)
{
    struct Case {
        const char *what;
        // Index 8 is the stranger appended after the eight children; deleting it finds no entry,
        // so {2,8} deletes one.
        std::vector<int> deleted; // indices of the eight children; 8 is no child
        int expected;             // entries deleted
    };
    const Case cases[] = {
        {"every child", {0, 1, 2, 3, 4, 5, 6, 7}, 8},
        {"the front and the back", {0, 7}, 2},
        {"neighbours in the middle, listed backwards", {5, 4, 3}, 3},
        {"every other one", {1, 3, 5, 7}, 4},
        {"a node that is no child among them", {2, 8}, 1},
    };
    SgRef<SgNode> stranger = new SgSeparator;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SgNode *> nodes;
        // A fresh group for every case, so cases do not disturb each other.
        SgSeparator *group = GroupOf(8, nodes);
        nodes.push_back(stranger.get());
        // A copy of the child list to compare with after Undo.
        const std::vector<SgNode *> before = group->GetChildList();
        std::vector<SgNode *> listed;
        for (int index : c.deleted)
            listed.push_back(nodes[static_cast<size_t>(index)]);
        {
            SgKeyPoint step(m_document.get());
            // DeleteChildren returns how many entries it removed; inside one key point the
            // deletion should be one step.
            EXPECT_EQ(group->DeleteChildren(listed), c.expected);
        }
        const std::vector<SgNode *> after = group->GetChildList();
        EXPECT_EQ(after.size(), before.size() - static_cast<size_t>(c.expected));
        m_document->History().Undo();
        EXPECT_TRUE(group->GetChildList() == before) << "the children are not back in their places";
        EXPECT_FALSE(m_document->History().IsUndoStackNonEmpty()) << "the deletion was more than one step";
        m_document->History().Redo();
        EXPECT_TRUE(group->GetChildList() == after) << "Redo left other children than the deletion";
        m_document->History().Undo();
        EXPECT_TRUE(group->GetChildList() == before);
        // Removes this case's group from the root.
        m_root->DeleteChild(group);
    }
}

// Children deleted together come back as putting them back one at a time
// would, also when the list changed since without a record: each after the
// entry it followed where that entry still is, else at its old index.
TEST_F(SgDocumentUndoTest, ChildrenDeletedTogetherComeBackAfterUnrecordedChanges)
{
    struct Case {
        const char *what;
        void (*change)(SgSeparator &group, const std::vector<SgNode *> &nodes);
        // Example for the case where a is gone: the list is a d e, then d e; on Undo b followed a,
        // which is missing, so b goes to its old index 1 (d b e), and c follows b (d b c e), which
        // is {3,1,2,4}.
        std::vector<int> expected; // the children of a b c d e, by letter index
    };
    // The list is a b c d e; b and c are deleted together, then it changes.
    const Case cases[] = {
        {"nothing changed", [](SgSeparator &, const std::vector<SgNode *> &) {}, {0, 1, 2, 3, 4}},
        {"an entry after them gone", [](SgSeparator &group, const std::vector<SgNode *> &nodes) {
             // The list is a d e after the deletion; without e it becomes a d, and b, c come back
             // after a: a b c d.
             group.DeleteChild(nodes[4]);
         }, {0, 1, 2, 3}},
        {"the entry before them gone", [](SgSeparator &group, const std::vector<SgNode *> &nodes) {
             group.DeleteChild(nodes[0]);
         }, {3, 1, 2, 4}},
        {"the entry before them moved to the back", [](SgSeparator &group, const std::vector<SgNode *> &nodes) {
             // Holds a reference while a is out of the group, so the node still exists when added
             // back; the list becomes d e a, and Undo gives d e a b c.
             SgRef<SgNode> keep = nodes[0];
             group.DeleteChild(nodes[0]);
             group.AddChild(nodes[0]);
         }, {3, 4, 0, 1, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SgNode *> nodes;
        SgSeparator *group = GroupOf(5, nodes);
        {
            SgKeyPoint step(m_document.get());
            // Recorded as one step; the change that follows is made with recording paused.
            ASSERT_EQ(group->DeleteChildren({nodes[1], nodes[2]}), 2);
        }
        {
            SgUndoRecordingPause pause(m_document.get());
            c.change(*group, nodes);
        }
        // Undo puts b and c back into the changed list.
        m_document->History().Undo();
        std::vector<SgNode *> expected;
        for (int index : c.expected)
            expected.push_back(nodes[static_cast<size_t>(index)]);
        EXPECT_TRUE(group->GetChildList() == expected) << "the children are not where one at a time puts them";
        m_root->DeleteChild(group);
    }
}

// A node a group holds twice (the same node linked in two places) comes
// back to every entry it was taken from, in its place, and goes from the
// entry it came to: the other entry never stands in for it.
TEST_F(SgDocumentUndoTest, ANodeHeldTwiceComesBackToEachOfItsPlaces)
{
    struct Case {
        const char *what;
        // Letters of the list a x b x: what the step does to it.
        void (*step)(SgSeparator &group, SgNode *x, SgNode *c);
        std::vector<int> after; // by letter: 0 a, 1 x, 2 b, 3 c
    };
    const Case cases[] = {
        {"both entries deleted together", [](SgSeparator &group, SgNode *x, SgNode *) {
             EXPECT_EQ(group.DeleteChildren({x, x}), 2);
         }, {0, 2}},
        {"one entry deleted", [](SgSeparator &group, SgNode *x, SgNode *) { EXPECT_EQ(group.DeleteChild(x), 1); },
         {0, 2, 1}},
        {"both deleted one at a time", [](SgSeparator &group, SgNode *x, SgNode *) {
             EXPECT_EQ(group.DeleteChild(x), 1);
             EXPECT_EQ(group.DeleteChild(x), 1);
         }, {0, 2}},
        {"a third entry added at the back", [](SgSeparator &group, SgNode *x, SgNode *) {
             // AddChild accepts x again although the group already holds it twice, giving a x b x
             // x.
             EXPECT_TRUE(group.AddChild(x));
         }, {0, 1, 2, 1, 1}},
        {"a third entry added between them", [](SgSeparator &group, SgNode *x, SgNode *c) {
             EXPECT_TRUE(group.AddChild(c));
             // c is added at the back, then x before it: a x b x x c.
             EXPECT_TRUE(group.AddChildBefore(x, c));
         }, {0, 1, 2, 1, 1, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto *group = new SgSeparator;
        m_root->AddChild(group);
        // The SgRefs keep the four nodes alive when the group is deleted at the end of the case.
        SgRef<SgNode> a = new SgSeparator, x = new SgSeparator, b = new SgSeparator, extra = new SgSeparator;
        // x is added twice to make the list a x b x.
        for (SgNode *child : {a.get(), x.get(), b.get(), x.get()})
            group->AddChild(child);
        const SgNode *letters[] = {a.get(), x.get(), b.get(), extra.get()};
        std::vector<SgNode *> expected;
        for (int letter : c.after)
            expected.push_back(const_cast<SgNode *>(letters[letter]));
        // Clears the records of building the group, so Undo takes back only the step.
        m_document->History().ResetUndo();
        const std::vector<SgNode *> before = group->GetChildList();
        {
            SgKeyPoint step(m_document.get());
            c.step(*group, x.get(), extra.get());
        }
        ASSERT_TRUE(group->GetChildList() == expected) << "the step itself";
        // Undo must remove or restore the exact entry the step touched; another entry of the same
        // x must not be taken in its place.
        m_document->History().Undo();
        EXPECT_TRUE(group->GetChildList() == before)
            << "after Undo: " << group->GetChildList().size() << " entries, " << before.size() << " before";
        m_document->History().Redo();
        EXPECT_TRUE(group->GetChildList() == expected) << "after Redo: " << group->GetChildList().size() << " entries";
        m_document->History().Undo();
        EXPECT_TRUE(group->GetChildList() == before) << "after the second Undo";
        m_root->DeleteChild(group);
    }
}
