// Procedural shapes: one result per shape, reused while the state elements
// its build read still match, dropped on field changes, and handed to the
// action through the modifier stack in force.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/EngineTestClasses.h"
#include "engine/core/SgAction.h"
#include "engine/core/SgBooleanCache.h"
#include "engine/core/SgElementClasses.h"
#include "engine/core/SgPath.h"
#include "engine/core/SgState.h"
#include "engine/core/SgGroup.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/core/SgTField.h"
#include "engine/nodes/geometry/SgFaceSet.h"
#include "engine/nodes/geometry/SgGeometricShape.h"
#include "engine/nodes/geometry/SgSphere.h"
#include "engine/core/SgModifier.h"
#include "platform/SgDiagHandler.h"
#include "tests/engine/core/TestNodes.h"
#include "engine/core/SgShapeDescriptor.h"

namespace {

// A result mesh that counts the live ones, so tests see results freed.
class CountedMesh : public SgFaceSet {
public:
    CountedMesh() { ++s_live; }
    // Shared by every CountedMesh: each constructor adds one and each destructor takes one away,
    // so it holds the number of results not yet freed. SetUp resets it to zero, and tests expect 1
    // after a rebuild has replaced the old result.
    static int s_live;

protected:
    // Protected, so code outside the class hierarchy cannot delete a mesh directly; the count
    // drops only when whoever holds the mesh lets it go.
    ~CountedMesh() override { --s_live; }
};
int CountedMesh::s_live = 0;

// Builds a right triangle of side "size" and remembers the crease angle in
// force; can be told to fail half way through its build.
class ProbeShape : public SgGeometricShape {
    SG_CLASS_HEADER(ProbeShape, SgFieldMngr)
    ProbeShape() { AddField(m_size, "size", 1.0); }

    // Hands the build lambda to DoBuildAction along with the mesh type. The tests below expect the
    // lambda to run only when the shape has no reusable result, and to get a fresh CountedMesh and
    // the action whose state it may read.
    void DoAction(SgAction *action) override
    {
        DoBuildAction<CountedMesh>(action, [this](CountedMesh *mesh, SgAction *a) {
            // The tests tell reuse from rebuild through this count: it stays 1 when the cached
            // result is reused and reaches 2 when the shape is built again.
            ++m_builds;
            // Reading the crease angle from the state makes the result depend on it.
            // WhatDropsTheResult expects a new angle to force a rebuild, while writing the same
            // 0.5 again does not.
            const float *crease = CreaseAngleElement::Get(a->GetState());
            // -1 records that no crease angle was in force when the build ran.
            m_seenCrease = crease ? *crease : -1.0f;
            // The side length is read at build time. With size 1 the vertices are (0,0,0), (1,0,0)
            // and (0,1,0), giving a box whose max is (1,1,0). Size 3 gives (3,3,0).
            const double s = m_size.Get();
            mesh->m_vertices.AddVal(Vec3(0, 0, 0));
            mesh->m_vertices.AddVal(Vec3(s, 0, 0));
            mesh->m_vertices.AddVal(Vec3(0, s, 0));
            // With the flag set, the build throws after three vertices and before any face. The
            // failed-build test then expects an empty face set in place of the half-built mesh and
            // one error line naming ProbeShape. It also expects no repeat of the failure until a
            // field changes.
            if (m_failHalfWay)
                mesh->m_vertices.GetValue(3); // past the end: the array layer throws
            // One triangle over the three vertices, so a finished build reports a face count of 1.
            mesh->InsertFace3(0, 2, 1, 1);
        });
    }
    // BuiltinPrimitivesKeepInternalChangesFromTheirFathers expects a shape flagged this way to
    // keep changes inside its internal separator from reaching its fathers.
    void MakeBuiltin() { SetBuiltinMacro(true); }

    // The only field of the shape. Writing it drops the cached result at once, and BoundingBox
    // reports an empty range until the next traversal builds again.
    SgFDouble m_size;
    int m_builds = 0;
    float m_seenCrease = -1.0f;
    bool m_failHalfWay = false;

protected:
    ~ProbeShape() override = default;
};
SG_SHAPE_SOURCE(ProbeShape, SgGeometricShape, "ProbeShape", {.picture = SgShapePicture::kShape})

// Sets the crease angle for what follows it.
class CreaseNode : public SgNode {
    SG_CLASS_HEADER(CreaseNode, SgFieldMngr)
    CreaseNode() { AddField(m_angle, "angle", 0.5f); }
    // Writes the crease angle element with this node as the writer. The default of 0.5 is the
    // value ProbeShape's build records in SecondTraversalReusesTheResult.
    void DoAction(SgAction *action) override { CreaseAngleElement::Set(action->GetState(), this, m_angle.Get()); }
    SgFFloat m_angle;

protected:
    ~CreaseNode() override = default;
};
SG_CLASS_SOURCE(CreaseNode, SgNode, SgFieldMngr, "CreaseNode")

// Caches around one child the way a render cache of a separator does, so
// that tests see what the child makes it depend on.
class EnclosingCacheNode : public SgNode {
    SG_CLASS_HEADER(EnclosingCacheNode, SgFieldMngr)
    void DoAction(SgAction *action) override
    {
        // Pushing and popping around the child keeps what the child sets out of the state that
        // follows. The cache context is built after the pop, from the elements recorded while the
        // child ran.
        action->PushState();
        action->Traverse(m_child.get());
        action->PopState();
        m_cache.BuildCacheContext(action->GetState());
    }
    // Scans the recorded elements in order and returns true at the first one with the given class
    // id. It returns false when nothing was recorded.
    bool Records(int elementClassId) const
    {
        for (int i = 0; i < m_cache.GetRecordedCount(); ++i) {
            if (m_cache.GetRecorded(i)->GetClassID() == elementClassId)
                return true;
        }
        return false;
    }
    SgRef<SgNode> m_child;
    SgBooleanCache m_cache;

protected:
    ~EnclosingCacheNode() override = default;
};
SG_CLASS_SOURCE(EnclosingCacheNode, SgNode, SgFieldMngr, "EnclosingCacheNode")

// Replaces every shape it gets by a new, empty face set.
class ReplacingModifier : public SgModifier {
    SG_CLASS_HEADER(ReplacingModifier, SgFieldMngr)
    SgShape *ApplyModifier(SgAction *, SgShape *input, Transform3 *, bool) override
    {
        // Inputs are kept in call order, so tests can match each one with the result of the shape
        // that was modified.
        m_inputs.push_back(input);
        // Every call returns a new face set, so the mesh the action reaches is never the shape's
        // cached result. ModifiedResultIsTraversedWithTheStackDisabled relies on that inequality.
        return new SgFaceSet;
    }
    std::vector<SgShape *> m_inputs;

protected:
    ~ReplacingModifier() override = default;
};
SG_CLASS_SOURCE(ReplacingModifier, SgModifier, SgFieldMngr, "ReplacingModifier")

// A group that counts the change notices that reach it.
class NoticeGroup : public SgGroup {
    SG_CLASS_HEADER(NoticeGroup, SgFieldMngr)
    void NotifyFathers(SgNode *from) override
    {
        ++m_notices;
        // The notice is counted first and then passed on, so notices still travel further up.
        // Tests clear the count right before the step they measure.
        SgGroup::NotifyFathers(from);
    }
    int m_notices = 0;

protected:
    ~NoticeGroup() override = default;
};
SG_CLASS_SOURCE(NoticeGroup, SgGroup, SgFieldMngr, "NoticeGroup")

// Records every face set it reaches and whether the modifier stack was
// disabled there.
class MeshRecordingAction : public SgAction {
    SG_ACTION_HEADER(MeshRecordingAction)
    MeshRecordingAction() { InitState(); }

    // A plain function so it can be stored in the visit tables, hence the cast back to the action.
    // It appends to both vectors in step, so m_stackDisabled[i] tells whether the stack was
    // disabled when m_meshes[i] was reached.
    static void VisitMesh(SgAction *action, SgNode *node)
    {
        auto *self = static_cast<MeshRecordingAction *>(action);
        self->m_meshes.push_back(static_cast<SgShape *>(node));
        self->m_stackDisabled.push_back(ModifierStackElement::Get(action->GetState()).Disabled());
    }

    std::vector<SgShape *> m_meshes;
    std::vector<bool> m_stackDisabled;
};
SG_ACTION_SOURCE(MeshRecordingAction, "MeshRecordingAction")
void MeshRecordingAction::InitTables(ClassTables &tables)
{
    // Every node gets the default visit and face sets get VisitMesh. This covers CountedMesh
    // results and the face sets a modifier returns.
    tables.Visit(SgNode::ClassID(), VisitDefault);
    tables.Visit(SgFaceSet::ClassID(), VisitMesh);
    // Enables the elements read here: the transform, the modifier stack that VisitMesh and the
    // modifiers use, and the crease angle that ProbeShape's build reads.
    tables.Enable<TransformElement>();
    tables.Enable<ModifierStackElement>();
    tables.Enable<CreaseAngleElement>();
}

} // namespace

// Registers each test class, then rebuilds the visitor maps last, so the maps cover the actions
// and node classes registered just above.
void RegisterGeometricShapeTestClasses()
{
    InitTestClasses();
    ProbeShape::InitClass();
    CreaseNode::InitClass();
    EnclosingCacheNode::InitClass();
    ReplacingModifier::InitClass();
    NoticeGroup::InitClass();
    MeshRecordingAction::InitClass();
    SgAction::ReBuildVisitorsMaps();
}

namespace {

class GeometricShapeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterGeometricShapeTestClasses(); }

    // Every test starts from root holding the crease node and then the shape. The order puts the
    // crease angle in force before the shape builds.
    void SetUp() override
    {
        CountedMesh::s_live = 0;
        m_root->AddChild(m_crease.get());
        m_root->AddChild(m_shape.get());
    }

    // Applies a fresh action to the root; the meshes it reached.
    std::vector<SgShape *> Traverse()
    {
        // A fresh action on each call, so the meshes and disabled flags returned belong to this
        // traversal only.
        MeshRecordingAction action;
        EXPECT_TRUE(action.Apply(m_root.get())) << action.GetError();
        m_disabled = action.m_stackDisabled;
        return action.m_meshes;
    }

    SgRef<SgSeparator> m_root = new SgSeparator;
    SgRef<CreaseNode> m_crease = new CreaseNode;
    SgRef<ProbeShape> m_shape = new ProbeShape;
    std::vector<bool> m_disabled;
};

TEST_F(GeometricShapeTest, ShapeIsTheFatherOfItsInternalSeparator)
{
    EXPECT_EQ(m_shape->GetSeparator()->GetFatherList().front(), m_shape.get())
        << "the shape is not the father of its internal separator";
}

TEST_F(GeometricShapeTest, BoxesOfShapesWithoutResult)
{
    // Before any traversal the shape has no result, so its box is the empty range: min at the
    // largest finite float on each axis and max at its negation.
    const Range<Vec3f> empty = m_shape->BoundingBox();
    EXPECT_EQ(empty.GetMin(), Vec3f(3.40282347e38f, 3.40282347e38f, 3.40282347e38f));
    EXPECT_EQ(empty.GetMax(), Vec3f(-3.40282347e38f, -3.40282347e38f, -3.40282347e38f));

    SgRef<SgShape> plain = new SgShape;
    EXPECT_EQ(plain->BoundingBox().GetMin(), Vec3f(0, 0, 0));
    EXPECT_EQ(plain->BoundingBox().GetMax(), Vec3f(0, 0, 0));
    Vec3 unused;
    EXPECT_EQ(plain->GetNormal(0, unused), Vec3(0, 0, 1));
}

TEST_F(GeometricShapeTest, SecondTraversalReusesTheResult)
{
    const std::vector<SgShape *> first = Traverse();
    ASSERT_EQ(m_shape->m_builds, 1);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], m_shape->GetResultCache()) << "the action did not see the result";
    EXPECT_FLOAT_EQ(m_shape->m_seenCrease, 0.5f) << "the build did not see the state in force";

    const std::vector<SgShape *> second = Traverse();
    EXPECT_EQ(m_shape->m_builds, 1) << "an unchanged shape was built again";
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0], first[0]);
    EXPECT_EQ(CountedMesh::s_live, 1);
}

TEST_F(GeometricShapeTest, WhatDropsTheResult)
{
    // Each case builds a fresh shape, traverses once, applies one change and traverses again.
    // rebuilds says whether the second pass must run the build.
    struct Case {
        const char *name;
        void (*change)(ProbeShape &, CreaseNode &);
        bool rebuilds;
    };
    const Case cases[] = {
        {"field of the shape", [](ProbeShape &s, CreaseNode &) { s.m_size = 2.0; }, true},
        {"state element the build read", [](ProbeShape &, CreaseNode &c) { c.m_angle = 1.5f; }, true},
        {"Refresh(0)", [](ProbeShape &s, CreaseNode &) { s.Refresh(0); }, true},
        {"Refresh(2)", [](ProbeShape &s, CreaseNode &) { s.Refresh(2); }, true},
        {"Refresh(1)", [](ProbeShape &s, CreaseNode &) { s.Refresh(1); }, false},
        {"Invalidate", [](ProbeShape &s, CreaseNode &) { s.Invalidate(); }, false},
        {"same state value from another write", [](ProbeShape &, CreaseNode &c) { c.m_angle = 0.5f; }, false},
    };
    for (const Case &c : cases) {
        SgRef<ProbeShape> shape = new ProbeShape;
        // A fresh shape per case puts its build count at zero. Resetting the angle to 0.5 makes
        // the last case write a value equal to the one already in force.
        m_root->ReplaceChild(m_shape.get(), shape.get());
        m_shape = shape;
        m_crease->m_angle = 0.5f;
        Traverse();
        ASSERT_EQ(shape->m_builds, 1) << c.name;
        c.change(*shape, *m_crease);
        Traverse();
        EXPECT_EQ(shape->m_builds, c.rebuilds ? 2 : 1) << c.name;
        // Exactly one mesh must be live. The previous case's shape is no longer held by the root
        // or the fixture, so its result must be gone, and a rebuild must have freed the first
        // result.
        EXPECT_EQ(CountedMesh::s_live, 1) << c.name << ": an old result outlived its replacement";
    }
}

TEST_F(GeometricShapeTest, FieldChangeDropsTheResultAndTheBoxFollows)
{
    Traverse();
    EXPECT_EQ(m_shape->BoundingBox().GetMax(), Vec3f(1, 1, 0));
    // The field write alone must drop the result, before any traversal: no cached result, the mesh
    // freed and an empty box.
    m_shape->m_size = 3.0;
    EXPECT_EQ(m_shape->GetResultCache(), nullptr);
    EXPECT_EQ(CountedMesh::s_live, 0) << "the dropped result was not freed";
    EXPECT_TRUE(m_shape->BoundingBox().IsEmpty());
    Traverse();
    EXPECT_EQ(m_shape->BoundingBox().GetMax(), Vec3f(3, 3, 0));
}

TEST_F(GeometricShapeTest, EnclosingCacheDependsOnWhatTheReusedResultRead)
{
    SgRef<EnclosingCacheNode> enclosing = new EnclosingCacheNode;
    enclosing->m_child = m_shape.get();
    // The enclosing node takes the shape's place, so the crease node still comes before it.
    m_root->ReplaceChild(m_shape.get(), enclosing.get());

    Traverse();
    ASSERT_TRUE(enclosing->Records(CreaseAngleElement::ClassID()));
    // This pass reuses the result without running the build, so the crease angle is not read
    // again. The enclosing cache must still record that dependency.
    Traverse();
    ASSERT_EQ(m_shape->m_builds, 1);
    EXPECT_TRUE(enclosing->Records(CreaseAngleElement::ClassID()))
        << "a reused result hid its dependency on the crease angle from the enclosing cache";
}

TEST_F(GeometricShapeTest, PathRestrictedActionReusesButStillBuildsTheFirstTime)
{
    // The path holds only the root and the shape. The first pass along it must still build, and a
    // later pass must reuse the result even though the crease angle changed in between.
    SgPath path;
    path.Append(m_root.get());
    path.Append(m_shape.get());

    MeshRecordingAction first;
    ASSERT_TRUE(first.ApplyToPath(path)) << first.GetError();
    EXPECT_EQ(m_shape->m_builds, 1) << "a shape without result must still be built";

    m_crease->m_angle = 2.0f;
    MeshRecordingAction second;
    ASSERT_TRUE(second.ApplyToPath(path)) << second.GetError();
    EXPECT_EQ(m_shape->m_builds, 1) << "a path-restricted pass rebuilt the shape";
    ASSERT_EQ(second.m_meshes.size(), 1u);
    EXPECT_EQ(second.m_meshes[0], m_shape->GetResultCache());
}

TEST_F(GeometricShapeTest, FailedBuildLeavesAnEmptyResultAndALogLine)
{
    m_shape->m_failHalfWay = true;
    // Catches the diagnostics issued while it lives, so the error line for the failed build can be
    // counted and read.
    SgDiagCapture capture;
    MeshRecordingAction action;
    const bool ok = action.Apply(m_root.get());
    EXPECT_TRUE(ok) << "the failure escaped the shape: " << action.GetError();
    // A depth of 0 after Apply shows that the state push made for the failed build was undone when
    // the build threw.
    EXPECT_EQ(action.GetState()->GetDepth(), 0) << "the build's state push was not undone";
    ASSERT_EQ(capture.Count(), 1) << "one line for the failed build: " << capture.GetText();
    EXPECT_EQ(capture.GetDiagnostics()[0].level, SgDiagLevel::Error);
    EXPECT_TRUE(capture.Contains("ProbeShape")) << "no line names the failed shape: " << capture.GetText();

    auto *result = dynamic_cast<SgFaceSet *>(m_shape->GetResultCache());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetVertexCount(), 0) << "a half-built mesh was kept";
    EXPECT_EQ(result->GetFaceCount(), 0);
    EXPECT_EQ(CountedMesh::s_live, 1) << "the half-built mesh was not freed";

    // Kept until something changes, so the failure is not repeated on every pass.
    capture.Clear();
    Traverse();
    EXPECT_EQ(capture.GetText(), "");
    // m_failHalfWay is a plain bool, so clearing it does not drop the kept empty result. The write
    // to m_size does, and the next pass then builds the triangle.
    m_shape->m_failHalfWay = false;
    m_shape->m_size = 2.0;
    Traverse();
    EXPECT_EQ(dynamic_cast<SgFaceSet *>(m_shape->GetResultCache())->GetFaceCount(), 1);
}

TEST_F(GeometricShapeTest, ModifiedResultIsTraversedWithTheStackDisabled)
{
    SgRef<ReplacingModifier> modifier = new ReplacingModifier;
    SgRef<ProbeShape> later = new ProbeShape;
    // The modifier goes before the first shape and a second shape goes last, so both results pass
    // through the modifier stack in force.
    m_root->AddChildBefore(modifier.get(), m_shape.get());
    m_root->AddChild(later.get());

    const std::vector<SgShape *> seen = Traverse();
    ASSERT_EQ(modifier->m_inputs.size(), 2u) << "the modifier did not get both results";
    EXPECT_EQ(modifier->m_inputs[0], m_shape->GetResultCache());
    EXPECT_EQ(modifier->m_inputs[1], later->GetResultCache())
        << "the stack stayed disabled after the first shape";
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NE(seen[0], m_shape->GetResultCache()) << "the action saw the unmodified result";
    EXPECT_NE(seen[1], later->GetResultCache());
    // Both replacement face sets were reached with the stack disabled. The input count of 2 shows
    // they were not fed back into the modifier.
    EXPECT_EQ(m_disabled, std::vector<bool>({true, true}));
}

// Equal spheres share one mesh; a modifier hangs what it makes on the shape
// it is given, so the sphere under one takes a copy of its own first and the
// other sphere's mesh is never handed to it.
TEST_F(GeometricShapeTest, AModifierGetsACopyOfASharedResult)
{
    SgRef<SgSphere> plain = new SgSphere;
    SgRef<SgSphere> modified = new SgSphere;
    plain->m_radius.Set(0.41);
    modified->m_radius.Set(0.41);
    SgRef<ReplacingModifier> modifier = new ReplacingModifier;
    // The plain sphere sits outside the modifier's separator and is reached first. The other
    // sphere shares the modifier's separator and so gets modified.
    auto *before = new SgSeparator;
    before->AddChild(plain.get());
    auto *under = new SgSeparator;
    under->AddChild(modifier.get());
    under->AddChild(modified.get());
    m_root->AddChild(before);
    m_root->AddChild(under);

    Traverse();
    SgShape *shared = plain->GetResultCache();
    ASSERT_NE(shared, nullptr);
    EXPECT_TRUE(shared->IsShared());
    ASSERT_EQ(modifier->m_inputs.size(), 1u);
    EXPECT_NE(modifier->m_inputs[0], shared) << "the modifier was given the mesh another sphere draws";
    EXPECT_EQ(modifier->m_inputs[0], modified->GetResultCache()) << "the copy is the modified sphere's own";
    EXPECT_FALSE(modified->GetResultCache()->IsShared());
    // Drawn again, each keeps what it has.
    Traverse();
    // On the second pass neither sphere swaps its result: the plain one keeps the shared mesh and
    // the modifier is again given the modified sphere's own copy.
    EXPECT_EQ(plain->GetResultCache(), shared);
    EXPECT_EQ(modifier->m_inputs.back(), modified->GetResultCache());
}

TEST_F(GeometricShapeTest, BuiltinPrimitivesKeepInternalChangesFromTheirFathers)
{
    struct Case {
        const char *name;
        bool builtin;
        bool fathersTold;
    };
    for (const Case &c : {Case{"built-in primitive", true, false}, Case{"other shape", false, true}}) {
        SgRef<NoticeGroup> father = new NoticeGroup;
        SgRef<ProbeShape> shape = new ProbeShape;
        if (c.builtin)
            shape->MakeBuiltin();
        father->AddChild(shape.get());
        // Adding the child may itself send notices, so the count is cleared before the change
        // being measured.
        father->m_notices = 0;
        SgRef<SgNode> auxiliary = new SgNode;
        // A change inside the shape's internal separator rather than to a field of the shape
        // itself.
        shape->GetSeparator()->AddChild(auxiliary.get());
        EXPECT_EQ(father->m_notices > 0, c.fathersTold) << c.name;

        // A field of the shape itself always reaches the fathers.
        father->m_notices = 0;
        shape->m_size = 5.0;
        EXPECT_GT(father->m_notices, 0) << c.name;
    }
}

TEST_F(GeometricShapeTest, DestroyingTheShapeFreesItsResult)
{
    Traverse();
    ASSERT_EQ(CountedMesh::s_live, 1);
    // Once it is off the root and the fixture's reference is dropped, nothing holds the shape. Its
    // destruction must free the one live mesh.
    m_root->DeleteChild(m_shape.get());
    m_shape.reset();
    EXPECT_EQ(CountedMesh::s_live, 0);
}

} // namespace
