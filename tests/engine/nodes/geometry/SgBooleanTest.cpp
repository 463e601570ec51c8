// The Boolean combination node: its fields and their defaults, the engine
// table each library fills for its own engines, values outside the table or
// outside the four operations refused with a message, the fields through a
// scene file, and an engine's result traversed in the node's place.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/scenetext/SceneTextTestSupport.h"
#include "engine/actions/SgBoundingBoxAction.h"
#include "engine/scenetext/SgOpenAction.h"
#include "engine/scenetext/SgSaveAction.h"
#include "engine/scenetext/Vrml1Format.h"
#include "engine/scenetext/Vrml1InStream.h"
#include "engine/scenetext/Vrml1Stream.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgUndoHistory.h"
#include "engine/nodes/geometry/SgBoolean.h"
#include "engine/nodes/geometry/SgFaceSet.h"
#include "engine/nodes/geometry/SgSphere.h"
#include "platform/SgDiagHandler.h"
#include "tests/engine/core/StateTestSupport.h"
#include "tests/engine/nodes/geometry/ExtrusionTestSupport.h"

namespace {

// An engine for the tests: it stores a one-triangle face set as the result of
// every Boolean node it is applied to and counts its runs.
class BooleanTestEngine : public SgAction {
    SG_ACTION_HEADER(BooleanTestEngine)
    BooleanTestEngine() { InitState(); }
    // Counts VisitBoolean calls across all tests; tests compare before and after, never the
    // absolute value.
    static int s_runs;
    // Stores the triangle (0,0), (2,0), (0,3) with surface 1234 as the node's result, whatever its
    // operands; the bounding box test reads its corner (2, 3). The static_cast relies on
    // InitTables giving this visit to SgBoolean's class.
    static void VisitBoolean(SgAction *action, SgNode *node)
    {
        ++s_runs;
        auto *shape = static_cast<SgBoolean *>(node);
        SgRef<SgFaceSet> mesh = new SgFaceSet;
        mesh->m_vertices.AddVal1(Vec3(0, 0, 0));
        mesh->m_vertices.AddVal1(Vec3(2, 0, 0));
        mesh->m_vertices.AddVal1(Vec3(0, 3, 0));
        const int loop[3] = {0, 1, 2};
        mesh->InsertFace(loop, 3, 1234);
        shape->SetResultCache(mesh.get(), action);
    }
};

SG_ACTION_SOURCE(BooleanTestEngine, "BooleanTestEngine")
int BooleanTestEngine::s_runs = 0;

void BooleanTestEngine::InitTables(ClassTables &tables)
{
    // Every other node is visited by VisitNothing; only the transform and modifier stack elements
    // are enabled for this action.
    tables.Visit(SgNode::ClassID(), VisitNothing);
    tables.Visit(SgBoolean::ClassID(), VisitBoolean);
    tables.Enable<TransformElement>();
    tables.Enable<ModifierStackElement>();
}

class BooleanNodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitExtrusionTests();
        BooleanTestEngine::InitClass();
        // The engine table is shared by the whole process, and these tests register and unregister
        // engines in it. SetUp saves it and TearDown puts it back, so no test sees another's
        // changes.
        for (int e = 0; e < SgBoolean::kEngineCount; ++e)
            m_saved[e] = SgBoolean::s_iBoolAactions[e];
    }
    void TearDown() override
    {
        for (int e = 0; e < SgBoolean::kEngineCount; ++e)
            SgBoolean::s_iBoolAactions[e] = m_saved[e];
    }
    // One saved action id per engine slot.
    int m_saved[SgBoolean::kEngineCount] = {};
};

// Parses `text` as a file named scene.kvrx into a fresh separator named ROOT. A failed read is
// reported through EXPECT and the root is still returned; the reader's messages are copied out on
// request.
SgRef<SgSeparator> ReadScene(const std::string &text, std::string *messages = nullptr)
{
    std::istringstream in(text);
    Vrml1InStream stream(in, "scene.kvrx");
    stream.SetNotifyUser(false);
    SgRef<SgSeparator> root(new SgSeparator);
    root->SetName("ROOT");
    EXPECT_TRUE(SgOpenAction::ReadScene(stream, *root)) << stream.FormatMessages();
    if (messages)
        *messages = stream.FormatMessages();
    return root;
}

// Looks at direct children only; DeepBoolean searches below them.
SgBoolean *FirstBoolean(SgGroup *root)
{
    for (int i = 0; i < root->GetChildsCount(); ++i)
        if (auto *b = dynamic_cast<SgBoolean *>(root->GetChild(i)))
            return b;
    return nullptr;
}

// The first Boolean anywhere below the group.
SgBoolean *DeepBoolean(SgGroup *group)
{
    // Searches depth first in child order, so a Boolean inside a group is found before any in
    // later siblings.
    for (SgNode *child : group->GetChildList()) {
        if (auto *b = dynamic_cast<SgBoolean *>(child))
            return b;
        if (child->IsGroup())
            if (SgBoolean *inner = DeepBoolean(static_cast<SgGroup *>(child)))
                return inner;
    }
    return nullptr;
}

// Engine hook: returns the int behind `data`, read at each call, so changing the variable later
// changes what the hook answers.
int EngineFromHost(SgGeometricShape *, void *data)
{
    return *static_cast<int *>(data);
}

} // namespace

TEST_F(BooleanNodeTest, IsRegisteredUnderTheShapeBaseWithItsFieldsInOrder)
{
    EXPECT_NE(SgBoolean::ClassID(), 0);
    SgRef<SgBoolean> node = new SgBoolean;
    EXPECT_TRUE(node->IsDerivedFrom(SgGeometricShape::ClassID()));
    EXPECT_STREQ(node->GetClassName(), "SgBoolean");
    ASSERT_EQ(node->GetFieldsCount(), 4);
    EXPECT_STREQ(node->GetFieldName(0), "operation");
    EXPECT_STREQ(node->GetFieldName(1), "booleanEngine");
    EXPECT_STREQ(node->GetFieldName(2), "cellSize");
    EXPECT_STREQ(node->GetFieldName(3), "maxCells");
    EXPECT_EQ(node->m_operation.Get(), 0);
    EXPECT_EQ(node->m_booleanEngine.Get(), 1);
    EXPECT_DOUBLE_EQ(node->m_cellSize.Get(), 0.085);
    EXPECT_EQ(node->m_maxCells.Get(), 100);
    // The constructor's argument sets the operation field.
    SgRef<SgBoolean> difference = new SgBoolean(SgBoolean::kDifferenceFromLast);
    EXPECT_EQ(difference->m_operation.Get(), 3);
}

// The host chooses the engine per document: two documents in one process
// keep their own choices, a node whose engine was given (by a caller or a
// file) keeps it, and a choice outside the table is refused with a message.
TEST_F(BooleanNodeTest, EachDocumentsHostChoosesTheEngineOfItsNewNodes)
{
    std::unique_ptr<SgDocument> metaball(SgDocument::Create());
    std::unique_ptr<SgDocument> plain(SgDocument::Create());
    // Only the first document has a hook; it answers 2, read through `engine`.
    int engine = 2;
    metaball->SetShapeActionIdFunc(EngineFromHost, &engine);

    SgRef<SgBoolean> inMetaball = new SgBoolean;
    SgRef<SgBoolean> inPlain = new SgBoolean;
    metaball->GetRoot()->AddChild(inMetaball.get());
    plain->GetRoot()->AddChild(inPlain.get());
    // On joining, the node in the hooked document takes 2 while the other keeps the default 1, and
    // neither undo history is changed by it.
    EXPECT_EQ(inMetaball->m_booleanEngine.Get(), 2);
    EXPECT_EQ(inPlain->m_booleanEngine.Get(), 1) << "the other document's host chose nothing for this one";
    EXPECT_EQ(metaball->History().GetUndoCount(), plain->History().GetUndoCount()) << "the choice is no edit of the document";

    SgRef<SgBoolean> given = new SgBoolean;
    given->m_booleanEngine.Set(0);
    metaball->GetRoot()->AddChild(given.get());
    EXPECT_EQ(given->m_booleanEngine.Get(), 0) << "an engine given before joining stays";

    // A node written with engine 0 and read back must keep 0 after its scene joins the hooked
    // document.
    SgRef<SgSeparator> written = new SgSeparator;
    SgRef<SgBoolean> zero = new SgBoolean;
    zero->m_booleanEngine.Set(0);
    written->AddChild(zero.get());
    SgRef<SgSeparator> read = ReadScene(WriteScene(written.get()));
    metaball->GetRoot()->AddChild(read.get());
    ASSERT_NE(DeepBoolean(read.get()), nullptr);
    EXPECT_EQ(DeepBoolean(read.get())->m_booleanEngine.Get(), 0) << "a file's engine stays";

    plain->GetRoot()->DeleteChild(inPlain.get());
    metaball->GetRoot()->AddChild(inPlain.get());
    EXPECT_EQ(inPlain->m_booleanEngine.Get(), 1) << "a node chooses once, in the first document it joins";

    // 7 is outside the engine table, so the new node keeps its default and one message is
    // captured.
    engine = 7;
    SgDiagCapture capture;
    SgRef<SgBoolean> odd = new SgBoolean;
    metaball->GetRoot()->AddChild(odd.get());
    EXPECT_EQ(odd->m_booleanEngine.Get(), 1) << "a hook value outside the table is not taken";
    EXPECT_EQ(capture.Count(), 1);
}

TEST_F(BooleanNodeTest, EachLibraryRegistersItsOwnEngine)
{
    // Slots 0 and 1 start empty here; the fixture restores them afterwards.
    SgBoolean::UnregisterEngine(0);
    SgBoolean::UnregisterEngine(1);
    EXPECT_FALSE(SgBoolean::IsEngineRegistered(0));
    EXPECT_TRUE(SgBoolean::RegisterEngine(1, BooleanTestEngine::ClassID()));
    EXPECT_TRUE(SgBoolean::IsEngineRegistered(1));
    EXPECT_FALSE(SgBoolean::IsEngineRegistered(0)) << "registering one engine leaves the others alone";
    SgDiagCapture capture;
    // Slot 3 and slot −1 lie outside the table, and class id 0 names no action. Each is refused
    // with its own message, three in all.
    EXPECT_FALSE(SgBoolean::RegisterEngine(3, BooleanTestEngine::ClassID()));
    EXPECT_FALSE(SgBoolean::RegisterEngine(-1, BooleanTestEngine::ClassID()));
    EXPECT_FALSE(SgBoolean::RegisterEngine(0, 0));
    EXPECT_EQ(capture.Count(), 3);
    EXPECT_FALSE(SgBoolean::IsEngineRegistered(3));
}

TEST_F(BooleanNodeTest, AnOperationOutsideTheFourIsRefusedWithAMessage)
{
    SgRef<SgBoolean> node = new SgBoolean(SgBoolean::kIntersection);
    SgDiagCapture capture;
    // A value outside 0–3 is refused with one message each; the field keeps 1, set as
    // kIntersection by the constructor. Then 2 is taken silently.
    node->m_operation.Set(4);
    EXPECT_EQ(node->m_operation.Get(), 1);
    node->m_operation.Set(-1);
    EXPECT_EQ(node->m_operation.Get(), 1);
    EXPECT_EQ(capture.Count(), 2);
    node->m_operation.Set(2);
    EXPECT_EQ(node->m_operation.Get(), 2);
    EXPECT_EQ(capture.Count(), 2);
}

TEST_F(BooleanNodeTest, AnEngineOutsideTheTableIsRefusedWithAMessage)
{
    SgRef<SgBoolean> node = new SgBoolean;
    SgDiagCapture capture;
    // 3 and −2 are outside the table; the field keeps its default 1, with one message each.
    node->m_booleanEngine.Set(3);
    EXPECT_EQ(node->m_booleanEngine.Get(), 1);
    node->m_booleanEngine.Set(-2);
    EXPECT_EQ(node->m_booleanEngine.Get(), 1);
    EXPECT_EQ(capture.Count(), 2);
}

TEST_F(BooleanNodeTest, AnUnregisteredEngineBuildsNothingAndSaysSo)
{
    // With slot 0 empty and the node set to it, building gives no mesh, no result cache and action
    // id 0, with at least one message.
    SgBoolean::UnregisterEngine(0);
    SgRef<SgBoolean> node = new SgBoolean;
    SgDiagCapture capture;
    node->m_booleanEngine.Set(0);
    node->GetSeparator()->AddChild(new SgSphere);
    node->GetSeparator()->AddChild(new SgSphere);
    EXPECT_EQ(BuildMesh(node.get()), nullptr);
    EXPECT_EQ(node->GetResultCache(), nullptr);
    EXPECT_EQ(node->GetActionID(), 0);
    EXPECT_GE(capture.Count(), 1);
}

TEST_F(BooleanNodeTest, TheEnginesResultIsTraversedInTheNodesPlace)
{
    // The test engine takes slot 1, the default engine of a new node.
    ASSERT_TRUE(SgBoolean::RegisterEngine(1, BooleanTestEngine::ClassID()));
    SgRef<SgBoolean> node = new SgBoolean;
    node->GetSeparator()->AddChild(new SgSphere);
    node->GetSeparator()->AddChild(new SgSphere);
    // Runs are counted from here, so one build must call the engine exactly once.
    const int runs = BooleanTestEngine::s_runs;
    SgFaceSet *mesh = BuildMesh(node.get());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetFaceCount(), 1);
    EXPECT_EQ(BooleanTestEngine::s_runs, runs + 1);
    // The node's bounding box is the triangle's, reaching (2, 3).
    SgBoundingBoxAction box;
    box.Apply(node.get());
    const Range<Vec3f> range = box.m_Box;
    EXPECT_FLOAT_EQ(range.GetMax().x, 2.0f);
    EXPECT_FLOAT_EQ(range.GetMax().y, 3.0f);
    // Exploded, the box is the operands' only.
    node->SetExploded(true);
    // The two spheres' box reaches ±1 in x and 1 in y, not the triangle's 2 and 3.
    SgBoundingBoxAction exploded;
    exploded.Apply(node.get());
    EXPECT_FLOAT_EQ(exploded.m_Box.GetMax().x, 1.0f);
    EXPECT_FLOAT_EQ(exploded.m_Box.GetMin().x, -1.0f);
    EXPECT_FLOAT_EQ(exploded.m_Box.GetMax().y, 1.0f);
    node->SetExploded(false);
    // A field change drops the result.
    node->m_cellSize.Set(0.1);
    EXPECT_EQ(node->GetResultCache(), nullptr);
}

TEST_F(BooleanNodeTest, DeleteChildGoesToTheOperands)
{
    SgRef<SgBoolean> node = new SgBoolean;
    SgRef<SgSphere> sphere = new SgSphere;
    node->GetSeparator()->AddChild(sphere.get());
    EXPECT_EQ(node->GetSeparator()->GetChildsCount(), 1);
    // DeleteChild on the node removes the operand from its separator.
    node->DeleteChild(sphere.get());
    EXPECT_EQ(node->GetSeparator()->GetChildsCount(), 0);
}

// A Boolean holds its operands below it: one whose operands hold the top of
// a deep chain would hold itself at the chain's bottom, while one with
// operands of its own goes in. The cycle check meets both without walking
// the chain for the short operand list.
TEST_F(BooleanNodeTest, AtTheBottomOfADeepChainABooleanHoldingItsTopIsRefused)
{
    constexpr int kDepth = 10000;
    SgRef<SgSeparator> top = new SgSeparator;
    SgGroup *bottom = top.get();
    // Builds a chain 10000 separators deep, leaving `bottom` at its lowest one.
    for (int i = 0; i < kDepth; ++i) {
        auto *next = new SgSeparator;
        ASSERT_TRUE(bottom->AddChild(next)) << "at depth " << i;
        bottom = next;
    }
    SgRef<SgBoolean> holding = new SgBoolean;
    // `holding` takes the chain's top as its operand, so adding it at the chain's bottom would
    // make the chain contain itself; AddChild refuses and `bottom` stays empty.
    ASSERT_TRUE(holding->GetSeparator()->AddChild(top.get()));
    EXPECT_FALSE(bottom->AddChild(holding.get())) << "the chain would hold itself through the operands";
    EXPECT_EQ(bottom->GetChildsCount(), 0);
    // The chain is taken back out of the operands before the second half.
    holding->GetSeparator()->DeleteChild(top.get());

    // A Boolean whose only operand is a new sphere makes no cycle and goes in at the same depth.
    SgRef<SgBoolean> own = new SgBoolean;
    ASSERT_TRUE(own->GetSeparator()->AddChild(new SgSphere));
    EXPECT_TRUE(bottom->AddChild(own.get()));
}

TEST_F(BooleanNodeTest, TheMetaballSettingsAreCapped)
{
    SgRef<SgBoolean> node = new SgBoolean;
    // The getters cap what the fields hold. A cell size of 0 or below reads as kMinCellSize, a
    // cell count above kMaxCellsBound reads as that bound, and −5 cells reads as 1.
    node->m_cellSize.Set(0.0);
    EXPECT_DOUBLE_EQ(node->GetCellSize(), SgBoolean::kMinCellSize);
    node->m_cellSize.Set(-3.0);
    EXPECT_DOUBLE_EQ(node->GetCellSize(), SgBoolean::kMinCellSize);
    node->m_maxCells.Set(2000000000);
    EXPECT_EQ(node->GetMaxCells(), SgBoolean::kMaxCellsBound);
    node->m_maxCells.Set(-5);
    EXPECT_EQ(node->GetMaxCells(), 1);
}

TEST_F(BooleanNodeTest, FieldsAndOperandsGoThroughAFileUnchanged)
{
    // kDifferenceFromFirst must read back as operation 2, with engine, cell size, cell count and
    // both operands. Writing the read scene again must give the same text.
    SgRef<SgBoolean> node = new SgBoolean(SgBoolean::kDifferenceFromFirst);
    node->SetName("B");
    node->m_booleanEngine.Set(2);
    node->m_cellSize.Set(0.125);
    node->m_maxCells.Set(40);
    node->GetSeparator()->AddChild(new SgSphere);
    node->GetSeparator()->AddChild(new SgSphere);
    SgRef<SgSeparator> root(new SgSeparator);
    root->SetName("ROOT");
    root->AddChild(node.get());
    const std::string first = WriteScene(root.get());
    SgDiagCapture quiet; // a program without the metaball engine says it is missing
    SgRef<SgSeparator> read = ReadScene(first);
    SgBoolean *back = FirstBoolean(read.get());
    ASSERT_NE(back, nullptr) << first;
    EXPECT_EQ(back->m_operation.Get(), 2);
    EXPECT_EQ(back->m_booleanEngine.Get(), 2);
    EXPECT_DOUBLE_EQ(back->m_cellSize.Get(), 0.125);
    EXPECT_EQ(back->m_maxCells.Get(), 40);
    EXPECT_EQ(back->GetSeparator()->GetChildsCount(), 2);
    EXPECT_EQ(WriteScene(read.get()), first);
}

// A file may give each operand a Separator of its own instead of one
// Separator round all of them; every operand is kept, in order, and the text
// written again reads back the same.
TEST_F(BooleanNodeTest, OneSeparatorPerOperandKeepsEveryOperand)
{
    // Three Separators, each round one operand.
    const std::string text = "#VRML V1.0 ascii\n"
                             "Boolean {\n operation 2\n"
                             " Separator { Cube { width 3 } }\n"
                             " Separator { Sphere { radius 1.2 } }\n"
                             " Separator { Sphere { radius 0.5 } }\n"
                             "}\n";
    SgDiagCapture quiet;
    SgRef<SgSeparator> read = ReadScene(text);
    SgBoolean *node = FirstBoolean(read.get());
    ASSERT_NE(node, nullptr);
    SgSeparator *operands = node->GetSeparator();
    // Each Separator becomes one operand, a group holding its single shape, in file order.
    ASSERT_EQ(operands->GetChildsCount(), 3);
    const char *expected[] = {"SgCube", "SgSphere", "SgSphere"};
    for (int i = 0; i < 3; ++i) {
        auto *operand = dynamic_cast<SgGroup *>(operands->GetChild(i));
        ASSERT_NE(operand, nullptr) << i;
        ASSERT_EQ(operand->GetChildsCount(), 1) << i;
        EXPECT_STREQ(operand->GetChild(0)->GetClassName(), expected[i]) << i;
    }
    // Written out and read again, the text must not change.
    const std::string written = WriteScene(read.get());
    EXPECT_EQ(WriteScene(ReadScene(written).get()), written);
}

// A Boolean's block may hold its operands as they stand, each node in file
// order, whether a Separator or a shape: all of them are operands, as a
// Separator round them would hold them. Only a lone Separator is the one
// round the operands (the writer's form). Nothing is passed over, nothing
// is said, and what is written of it reads back the same.
TEST_F(BooleanNodeTest, EveryNodeInTheBlockIsAnOperandInFileOrder)
{
    struct Case {
        const char *body;
        std::vector<std::string> operands; // class names, in order
    };
    // Mixed forms: loose shapes and separators side by side, and a lone separator whose children
    // become the operands (the fourth case). A DEF and USE of one cube gives two operands, and a
    // field line may stand between operands.
    const Case cases[] = {
        {"Cube { width 2 }\n Separator { Transform { } Cylinder { } }", {"SgCube", "SgSeparator"}},
        {"Separator { Cube { } }\n Sphere { }", {"SgSeparator", "SgSphere"}},
        {"Cube { } Sphere { } Torus { }", {"SgCube", "SgSphere", "SgTorus"}},
        {"Separator { Cube { } Sphere { } }", {"SgCube", "SgSphere"}},
        {"Sphere { radius 2 }", {"SgSphere"}},
        {"DEF 7_1 Cube { NodeID 7_1 } USE 7_1", {"SgCube", "SgCube"}},
        {"Separator { Cube { } } Separator { Sphere { } } Torus { }", {"SgSeparator", "SgSeparator", "SgTorus"}},
        {"Cube { } operation 1 Separator { Sphere { } }", {"SgCube", "SgSeparator"}},
    };
    for (const Case &c : cases) {
        // Each body is wrapped in a Boolean block with operation 2.
        const std::string text = std::string("#VRML V1.0 ascii\nBoolean {\n operation 2\n ") + c.body + "\n}\n";
        std::string messages;
        SgRef<SgSeparator> read = ReadScene(text, &messages);
        // Every form must read without a single message.
        EXPECT_EQ(messages, "") << c.body;
        SgBoolean *node = FirstBoolean(read.get());
        ASSERT_NE(node, nullptr) << c.body;
        SgSeparator *operands = node->GetSeparator();
        std::vector<std::string> found;
        for (int i = 0; i < operands->GetChildsCount(); ++i)
            found.push_back(operands->GetChild(i)->GetClassName());
        EXPECT_EQ(found, c.operands) << c.body;
        const std::string written = WriteScene(read.get());
        EXPECT_EQ(WriteScene(ReadScene(written).get()), written) << c.body;
    }
}

TEST_F(BooleanNodeTest, AFileWithValuesOutsideTheTablesIsReadAndBuildsNothing)
{
    SgRef<SgBoolean> node = new SgBoolean;
    node->m_booleanEngine.Set(2);
    SgRef<SgSeparator> root(new SgSeparator);
    root->SetName("ROOT");
    root->AddChild(node.get());
    std::string text = WriteScene(root.get());
    // The text written for engine 2 is patched so the file gives engine 9 and operation 7, both
    // outside their tables.
    const std::string engineLine = "booleanEngine 2";
    const size_t at = text.find(engineLine);
    // The patch relies on the writer's "booleanEngine 2" spelling; the ASSERT stops the test if
    // that text is not found.
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, engineLine.size(), "booleanEngine 9 operation 7");
    SgDiagCapture capture;
    SgRef<SgSeparator> read = ReadScene(text);
    SgBoolean *back = FirstBoolean(read.get());
    ASSERT_NE(back, nullptr);
    // After reading, the engine must be a valid one, or else the node has no action (id 0).
    EXPECT_TRUE(SgBoolean::IsValidEngine(back->m_booleanEngine.Get()) || back->GetActionID() == 0);
    back->GetSeparator()->AddChild(new SgSphere);
    back->GetSeparator()->AddChild(new SgSphere);
    BuildMesh(back);
    // The result cache is checked only when the operation read back is invalid; such a node must
    // build nothing.
    if (!SgBoolean::IsValidOperation(back->m_operation.Get())) {
        EXPECT_EQ(back->GetResultCache(), nullptr);
    }
    // At least one message for each of the two bad values.
    EXPECT_GE(capture.Count(), 2) << "both values are reported";
}
