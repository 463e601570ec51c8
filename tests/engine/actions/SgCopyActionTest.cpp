// Deep copies: what is made anew, what stays shared, what is left out, and
// where the copies of an object's parts end up.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/engine/EngineTestClasses.h"
#include "engine/actions/SgCopyAction.h"
#include "engine/core/SgGroup.h"
#include "engine/handlers/SgManipulator.h"
#include "engine/nodes/object/SgHelper.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/nodes/geometry/SgOffset.h"
#include "engine/nodes/geometry/SgPolyLine.h"
#include "engine/nodes/properties/SgMaterial.h"
#include "engine/core/SgModifier.h"
#include "engine/nodes/properties/SgTransform.h"

namespace {

// An editing tool living in the graph.
class CopyTestTool : public SgNode {
    // A bare node whose IsTool returns true, used to check that copies leave tools out. Its
    // protected destructor keeps outside code from deleting it directly, so the tests only hand
    // instances to groups.
    SG_CLASS_HEADER(CopyTestTool, SgFieldMngr)
    bool IsTool() const override { return true; }

protected:
    ~CopyTestTool() override = default;
};
SG_CLASS_SOURCE(CopyTestTool, SgNode, SgFieldMngr, "CopyTestTool")

} // namespace

void RegisterCopyTestClasses()
{
    // The class is registered before the visitor maps are rebuilt, so the maps are built with the
    // new class in them.
    CopyTestTool::InitClass();
    SgAction::ReBuildVisitorsMaps();
}

namespace {

class SgCopyActionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterCopyTestClasses(); }

    // The copy of the node, held; fails the test when there is none.
    static SgRef<SgNode> CopyOf(SgNode *node, bool skipRoots = false)
    {
        SgCopyAction copy;
        copy.m_bSkipSceneRoots = skipRoots;
        const bool copied = copy.Apply(node);
        EXPECT_TRUE(copied) << copy.GetError();
        // The result is returned even when Apply failed, so a caller may receive a null reference.
        return copy.GetResult();
    }
};

// AddNamed creates a node, names it, appends it as the group's last child and returns the raw
// pointer, which the group then holds.
template <class T>
T *AddNamed(SgGroup *group, const char *name)
{
    auto *node = new T;
    node->SetName(name);
    group->AddChild(node);
    return node;
}

std::string OwnNames(const SgGroup *group)
{
    // Children are joined by single spaces, and an unnamed child is listed by its class name, so
    // the string shows both the order and the kind of each child.
    std::string text;
    for (const SgNode *child : group->GetChildList())
        text += (text.empty() ? "" : " ") + (child->GetName().empty() ? child->GetClassName() : child->GetName());
    return text;
}

int Occurrences(const SgFatherList &list, const SgNode *node)
{
    // Counting occurrences, rather than testing membership, also catches a father listed twice.
    return static_cast<int>(std::count(list.begin(), list.end(), node));
}

TEST_F(SgCopyActionTest, GroupsAreRebuiltFromCopiesOfTheirChildren)
{
    // top { a { leaf }, b { leaf } }: leaf shared by both branches
    SgRef<SgGroup> top = new SgGroup;
    top->SetName("top");
    auto *a = AddNamed<SgSeparator>(top, "a");
    auto *b = AddNamed<SgSeparator>(top, "b");
    auto *leaf = AddNamed<SgMaterial>(a, "leaf");
    leaf->m_diffuseColor.SetValue(0, Color(0.25, 0.5, 0.75, 0.5));
    // leaf is now a child of both a and b, so it has two fathers before the copy.
    b->AddChild(leaf);

    SgRef<SgNode> copy = CopyOf(top);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), top.get());
    EXPECT_EQ(copy->GetClassID(), SgGroup::ClassID());
    EXPECT_EQ(copy->GetName(), "top") << "the name goes with the copy";
    ASSERT_EQ(copy->GetNumChildren(), 2);
    SgNode *leafA = copy->GetChild(0)->GetChild(0);
    SgNode *leafB = copy->GetChild(1)->GetChild(0);
    ASSERT_TRUE(leafA && leafB);
    EXPECT_NE(leafA, leaf) << "a leaf is copied, not shared";
    EXPECT_NE(leafA, leafB) << "a node shared by two branches is copied once per branch";
    EXPECT_EQ(static_cast<SgMaterial *>(leafA)->m_diffuseColor.GetValue(0), Color(0.25, 0.5, 0.75, 0.5));
    // The source still has exactly its two fathers afterwards; the copies of leaf do not appear
    // among them.
    EXPECT_EQ(leaf->GetFatherList().size(), 2u) << "the source gained fathers";
}

TEST_F(SgCopyActionTest, NonCloneChildIsSharedAndToolsAreLeftOut)
{
    SgRef<SgSeparator> group = new SgSeparator;
    // A child carrying SgCopyAction::kNonCloneName is the one that is expected to be shared, not
    // copied.
    auto *shared = AddNamed<SgMaterial>(group, SgCopyAction::kNonCloneName);
    AddNamed<CopyTestTool>(group, "tool");
    AddNamed<SgTransform>(group, "move");

    SgRef<SgNode> copy = CopyOf(group);
    ASSERT_TRUE(copy);
    auto *copied = static_cast<SgGroup *>(copy.get());
    EXPECT_EQ(OwnNames(copied), std::string(SgCopyAction::kNonCloneName) + " move") << "the tool must be gone";
    EXPECT_EQ(copied->GetChild(0), shared) << "the non-clone child is the source's own node";
    EXPECT_EQ(Occurrences(shared->GetFatherList(), group), 1);
    // The shared node now has two fathers, the source group and the copy, each listed once.
    EXPECT_EQ(Occurrences(shared->GetFatherList(), copied), 1) << "the shared child lists both groups as fathers";
}

// The selection's manipulator is editing state hung into an object: a copy
// leaves it behind wherever it stands, and keeps every other child in order.
TEST_F(SgCopyActionTest, ManipulatorsAreLeftOutWhereverTheyStand)
{
    struct Case {
        // kept counts only non-manipulators, so the expected names skip manipulators: "gmsm" gives
        // g0 and s1.
        const char *children;  // m: manipulator, g: group, t: transform, s: material
        const char *expected;
    };
    const Case cases[] = {
        {"m", ""},
        {"mt", "t0"},
        {"tm", "t0"},
        {"gmsm", "g0 s1"},
        {"mmm", ""},
        {"tgs", "t0 g1 s2"},
        {"", ""},
    };
    for (const Case &c : cases) {
        SgRef<SgSeparator> source = new SgSeparator;
        int kept = 0;
        for (const char *k = c.children; *k; ++k) {
            if (*k == 'm') {
                AddNamed<SgManipulator>(source, "manipulator");
                continue;
            }
            const std::string name = std::string(1, *k) + std::to_string(kept++);
            if (*k == 'g')
                AddNamed<SgGroup>(source, name.c_str());
            else if (*k == 't')
                AddNamed<SgTransform>(source, name.c_str());
            else
                AddNamed<SgMaterial>(source, name.c_str());
        }
        SgRef<SgNode> copy = CopyOf(source);
        ASSERT_TRUE(copy) << c.children;
        EXPECT_EQ(OwnNames(static_cast<SgGroup *>(copy.get())), c.expected) << "children " << c.children;
        // The copy leaves the source untouched, so it still holds one child per letter,
        // manipulators included.
        EXPECT_EQ(source->GetNumChildren(), static_cast<int>(std::string(c.children).size()))
            << "the source keeps its manipulators: " << c.children;
    }
}

TEST_F(SgCopyActionTest, ObjectPartsReturnToTheirPlaces)
{
    SgRef<SgObject> object = new SgObject;
    object->SetName("chair");
    object->GetTransform()->m_translation = Vec3(5, 0, 0);
    auto *m1 = new SgModifier;
    m1->SetName("m1");
    auto *m2 = new SgModifier;
    m2->SetName("m2");
    auto *paint = new SgMaterial;
    paint->SetName("paint");
    // After the transform: paint, m1, m2.
    object->AddPropertyNodeAfter(m2, object->GetTransform(), false);
    object->AddPropertyNodeAfter(m1, object->GetTransform(), false);
    object->AddPropertyNodeAfter(paint, object->GetTransform(), false);
    // The transform and inner group are renamed only after the insertions, so OwnNames can check
    // the final order by name.
    object->GetTransform()->SetName("place");
    object->GetInnerGroup()->SetName("content");
    AddNamed<SgPolyLine>(object->GetInnerGroup(), "seat");
    AddNamed<CopyTestTool>(object->GetInnerGroup(), "handles");
    ASSERT_EQ(OwnNames(object), "place paint m1 m2 content");

    SgRef<SgNode> node = CopyOf(object);
    auto *copy = dynamic_cast<SgObject *>(node.get());
    ASSERT_NE(copy, nullptr) << "the copy of an object is an object";
    EXPECT_EQ(OwnNames(copy), "place paint m1 m2 content") << "property nodes keep their order: modifiers act in it";
    ASSERT_NE(copy->GetTransform(), nullptr);
    EXPECT_NE(copy->GetTransform(), object->GetTransform());
    EXPECT_EQ(copy->GetTransform()->GetName(), "place") << "the copied transform places the copy";
    EXPECT_EQ(copy->GetMove(), Vec3(5, 0, 0));
    ASSERT_NE(copy->GetInnerGroup(), nullptr);
    EXPECT_EQ(copy->GetInnerGroup()->GetName(), "content");
    EXPECT_EQ(OwnNames(copy->GetInnerGroup()), "seat") << "the tool must be gone, the shape copied";
    SgNode *material = copy->FindPropertyNode(SgMaterial::ClassID());
    ASSERT_NE(material, nullptr) << "the material is one of the copy's property nodes";
    EXPECT_NE(material, paint);
}

TEST_F(SgCopyActionTest, HelperGetsTheSourcesPartsOnlyOnce)
{
    SgRef<SgHelper> helper = new SgHelper;
    helper->GetTransform()->m_translation = Vec3(0, 0, 7);
    SgRef<SgNode> node = CopyOf(helper);
    auto *copy = dynamic_cast<SgHelper *>(node.get());
    ASSERT_NE(copy, nullptr);
    // Own child lists are compared through SgGroup, so parts made for the copy at construction
    // must not be added a second time.
    EXPECT_EQ(copy->SgGroup::GetChildsCount(), helper->SgGroup::GetChildsCount())
        << "own list of the copy: " << OwnNames(copy) << "; of the source: " << OwnNames(helper);
    EXPECT_EQ(copy->GetMove(), Vec3(0, 0, 7));
    EXPECT_EQ(copy->GetInnerGroup()->GetChildsCount(), 0) << "the inner group is not nested in another";
}

TEST_F(SgCopyActionTest, NodePointerFieldsStillReferToTheSameNode)
{
    SgRef<SgSeparator> group = new SgSeparator;
    auto *target = AddNamed<SgModifier>(group, "target");
    auto *control = AddNamed<SgControlModifier>(group, "control");
    control->m_refNode = NodePtr(target);
    // The count is taken before copying, so the difference counts only the reference added by the
    // copy.
    const int referencesBefore = target->GetRefCount();

    SgRef<SgNode> copy = CopyOf(group);
    ASSERT_TRUE(copy);
    auto *controlCopy = static_cast<SgControlModifier *>(copy->GetChild(1));
    EXPECT_EQ(controlCopy->m_refNode.Get().get(), target) << "the reference is copied as it is, not cloned";
    EXPECT_NE(copy->GetChild(0), target) << "the target itself, a child, is copied";
    // The copy's field holds target with one more reference and no clone of its own.
    EXPECT_EQ(target->GetRefCount(), referencesBefore + 1) << "the copy's field holds its own reference";
}

TEST_F(SgCopyActionTest, ProceduralShapeGetsCopiesOfItsInternalChildren)
{
    SgRef<SgOffset> offset = new SgOffset;
    offset->m_offset = 0.5f;
    auto *curve = new SgPolyLine;
    const Vec3 points[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    curve->m_coordinates.SetVals(3, points);
    // The polyline is handed to the offset, so it ends up inside the offset's separator.
    offset->SetPolyline(curve, 0, false);

    SgRef<SgNode> node = CopyOf(offset);
    auto *copy = dynamic_cast<SgOffset *>(node.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_offset.Get(), 0.5f);
    // The copy's separator has exactly one child, the copied curve, not the copy plus the
    // original.
    ASSERT_EQ(copy->GetSeparator()->GetChildsCount(), 1);
    auto *curveCopy = dynamic_cast<SgPolyLine *>(copy->GetPolyline(0));
    ASSERT_NE(curveCopy, nullptr);
    EXPECT_NE(curveCopy, curve);
    EXPECT_EQ(curveCopy->m_coordinates.GetValues(), curve->m_coordinates.GetValues());
}

TEST_F(SgCopyActionTest, SceneRootsAreSkippedOnlyWhenAsked)
{
    SgRef<SgSeparator> scene = new SgSeparator;
    scene->SetRoot(true);
    AddNamed<SgMaterial>(scene, "paint");
    {
        // With roots skipped, copying a root still succeeds but yields no node.
        SgCopyAction copy;
        copy.m_bSkipSceneRoots = true;
        ASSERT_TRUE(copy.Apply(scene));
        EXPECT_EQ(copy.GetResult(), nullptr);
    }
    // By default a root is copied along with its child.
    SgRef<SgNode> copy = CopyOf(scene);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetNumChildren(), 1);
}

TEST(SgCopyFieldsTest, ArraysAreCopiedWhole)
{
    struct Case {
        int sourceCount;
        int targetCount;
    };
    // The cases cover a shorter, a longer, an empty and an equal source array, so stale target
    // entries would show up as a mismatch.
    const Case cases[] = {{1, 3}, {3, 1}, {0, 2}, {2, 2}};
    for (const Case &c : cases) {
        SgRef<SgMaterial> source = new SgMaterial;
        source->m_diffuseColor.RemoveAll();
        for (int i = 0; i < c.sourceCount; ++i)
            source->m_diffuseColor.AddVal(Color(i, 0, 0, 1));
        SgRef<SgMaterial> target = new SgMaterial;
        target->m_diffuseColor.RemoveAll();
        for (int i = 0; i < c.targetCount; ++i)
            target->m_diffuseColor.AddVal(Color(0, 0, 9, 1));
        SgFieldMngr *dst = target.get();
        // dst is passed by reference; when a target is given, the same object must come back.
        SgCopyAction::copyFields(source, dst);
        EXPECT_EQ(dst, target.get());
        EXPECT_EQ(target->m_diffuseColor.GetValues(), source->m_diffuseColor.GetValues())
            << c.sourceCount << " colours copied over " << c.targetCount;
    }
}

TEST(SgCopyFieldsTest, MakesTheTargetWhenThereIsNone)
{
    SgRef<SgTransform> source = new SgTransform;
    source->m_translation = Vec3(1, 2, 3);
    SgFieldMngr *made = nullptr;
    // With a null target, copyFields creates a node of the source's class, and the cast below
    // checks its type.
    SgCopyAction::copyFields(source, made);
    SgRef<SgTransform> copy = dynamic_cast<SgTransform *>(made);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->m_translation.Get(), Vec3(1, 2, 3));
}

} // namespace
