// The user-level object: its own list (transform, property nodes, inner
// group), the content operations that reach the inner group, the property,
// transform, texture and light operations, and the propagation switch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/SgElementClasses.h"
#include "utilities/image/Image2.h"
#include "engine/nodes/geometry/SgBoolean.h"
#include "engine/nodes/object/SgHelper.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgTextureService.h"
#include "engine/core/SgRef.h"
#include "engine/nodes/properties/SgCamera.h"
#include "engine/nodes/properties/SgLight.h"
#include "engine/nodes/properties/SgMaterial.h"
#include "engine/nodes/properties/SgTexture2D.h"
#include "engine/nodes/properties/SgTexture2Transform.h"
#include "engine/nodes/properties/SgTextureEnable.h"
#include "engine/nodes/properties/SgTransform.h"
#include "platform/SgDiagHandler.h"
#include "tests/engine/core/StateTestSupport.h"
#include "tests/engine/core/TestNodes.h"
#include "tests/engine/nodes/properties/EditorStateAction.h"

namespace {

// The own list by class name (the inner group shown as "inner"), for
// messages that show the whole order.
std::string OwnList(const SgObject &object)
{
    // Walks the own list, not the content, and shows the inner group as "inner" so it stands apart
    // from any other separator; names are joined by single spaces.
    std::string text;
    for (SgNode *child : object.GetChildList()) {
        const bool inner = child == object.GetInnerGroup();
        text += (text.empty() ? "" : " ") + std::string(inner ? "inner" : child->GetClassName());
    }
    return text;
}

// Joins node names with single spaces, used to check the order of a content list.
std::string Names(const std::vector<SgNode *> &nodes)
{
    std::string text;
    for (SgNode *node : nodes)
        text += (text.empty() ? "" : " ") + node->GetName();
    return text;
}

// Makes a node of the given class with the name set, held by a reference.
template <class T>
SgRef<T> Named(const char *name)
{
    SgRef<T> node = new T;
    node->SetName(name);
    return node;
}

// A parent that counts the change notices that reach it.
class CountingGroup : public SgGroup {
public:
    void NotifyFathers(SgNode *from) override
    {
        ++m_notices;
        SgGroup::NotifyFathers(from);
    }
    int m_notices = 0;

protected:
    // The protected destructor keeps the group from living on the stack or being deleted directly,
    // so it exists only through references.
    ~CountingGroup() override = default;
};

class ObjectTest : public ::testing::Test {
protected:
    // The test classes are registered once for the suite.
    static void SetUpTestSuite() { InitTestClasses(); }
    // Tests replace the texture service the start-up installed; later tests
    // need it back.
    void SetUp() override { m_service = SgTextureService::Installed(); }
    // Some tests install a service of their own; putting the saved one back keeps later tests from
    // seeing it.
    void TearDown() override { SgTextureService::Install(m_service); }
    const SgTextureService *m_service = nullptr;
};

// Loads every texture image as a picture of the given size in /textures, or
// none at all.
class FixedTextureService final : public SgTextureService {
public:
    FixedTextureService(bool loads, int width, int height) : m_loads(loads), m_width(width), m_height(height) {}
    void DeleteTexture(int) const override {}
    bool IsFileTranslucent(const std::string &, SgTexture2D *) const override { return false; }
    bool LoadImage(SgDocument *, const char *name, Image2 &image) const override
    {
        // With loading off, every request fails, so the caller keeps only the texture's name.
        if (!m_loads)
            return false;
        // The picture has the fixed width and height, three channels of unsigned bytes and no
        // pixel data; its path is the name under "/textures/".
        image = Image2(m_width, m_height, 3, Image2::UNSIGNED_BYTE, nullptr, (std::string("/textures/") + name).c_str());
        return true;
    }

private:
    bool m_loads;
    int m_width;
    int m_height;
};

} // namespace

TEST_F(ObjectTest, DefaultObjectHasTransformThenInnerGroupAndItsFields)
{
    // The object is made through the class registry by its id, as a reader would make it, so the
    // default own list is what construction alone gives.
    SgRef<SgFieldMngr> created = SgFieldMngr::Create(SgObject::ClassID());
    ASSERT_NE(created.get(), nullptr);
    auto *object = static_cast<SgObject *>(created.get());

    // A new object's own list is its transform followed by its inner group and nothing else.
    EXPECT_EQ(OwnList(*object), "SgTransform inner");
    ASSERT_NE(object->GetTransform(), nullptr);
    EXPECT_EQ(object->GetChildList().front(), object->GetTransform());
    ASSERT_NE(object->GetInnerGroup(), nullptr);
    EXPECT_EQ(object->GetInnerGroup()->GetClassID(), SgSeparator::ClassID());
    EXPECT_TRUE(object->GetInnerGroup()->IsHolder());
    // For an object, FindRealObject returns the inner group.
    EXPECT_EQ(object->FindRealObject(), object->GetInnerGroup());
    EXPECT_TRUE(object->IsObject());
    EXPECT_FALSE(object->IsHelper());
    EXPECT_FALSE(object->GetID().IsNull()) << "a new object has no persistent id";
    EXPECT_EQ(object->GetChildsCount(), 0) << "the content of a new object is not empty";

    struct Field {
        const char *name;
        int value;
    };
    // Exactly four int fields in this order, with selectMode the only one that is not 0.
    const Field fields[] = {{"hide", 0}, {"layer", 0}, {"link", 0}, {"selectMode", 1}};
    ASSERT_EQ(object->GetFieldsCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(object->GetFieldName(i), fields[i].name) << "field " << i;
        auto *field = dynamic_cast<SgFInt *>(object->GetFieldAddress(i));
        ASSERT_NE(field, nullptr) << fields[i].name << " is not an int field";
        EXPECT_EQ(field->Get(), fields[i].value) << fields[i].name;
    }
}

TEST_F(ObjectTest, HelperIsAnObjectThatSaysSo)
{
    SgRef<SgHelper> helper = new SgHelper;
    EXPECT_TRUE(helper->IsHelper());
    EXPECT_EQ(OwnList(*helper), "SgTransform inner");
    EXPECT_EQ(SgFieldMngr::GetClassIDFromName("SgHelper"), SgHelper::ClassID());
    EXPECT_TRUE(helper->IsDerivedFrom(SgObject::ClassID()));
}

TEST_F(ObjectTest, ContentGoesIntoTheInnerGroupAndObjectsNest)
{
    SgRef<SgObject> outer = new SgObject;
    SgRef<SgObject> first = Named<SgObject>("first");
    SgRef<TestShape> shape = Named<TestShape>("shape");
    SgRef<SgObject> last = Named<SgObject>("last");

    ASSERT_TRUE(outer->AddChild(first.get()));
    // AddChildBefore and AddChildAfter place relative to the content, so the shape goes before
    // first and last goes after it.
    ASSERT_TRUE(outer->AddChildBefore(shape.get(), first.get()));
    ASSERT_TRUE(outer->AddChildAfter(last.get(), first.get()));

    // All three went into the inner group; the own list still holds only the transform and the
    // inner group.
    EXPECT_EQ(OwnList(*outer), "SgTransform inner") << "content landed between the properties";
    EXPECT_EQ(Names(outer->GetInnerGroup()->GetChildList()), "shape first last");
    EXPECT_EQ(outer->GetChildsCount(), 3);
    EXPECT_EQ(outer->GetChildAt(outer->GetChildLast()), last.get());
    EXPECT_EQ(first->GetFirstFather(), outer->GetInnerGroup());
    EXPECT_EQ(outer->FindLastShape(), last.get());

    EXPECT_EQ(outer->GetChildAt(outer->GetChildPosition(first.get())), first.get());
    // The name "LAST" finds the child named "last", since names are compared without case.
    EXPECT_EQ(outer->FindFirstChildNode(SgObject::ClassID(), {}, "LAST"), last.get());
    // A search from the last position runs forwards, so it cannot reach the earlier "first".
    EXPECT_EQ(outer->FindFirstChildNode(SgObject::ClassID(), outer->GetChildLast(), "first"), nullptr);

    // DeleteChild returns the count removed, here 1, and the content keeps its order without the
    // deleted child.
    ASSERT_EQ(outer->DeleteChild(first.get()), 1);
    EXPECT_EQ(Names(outer->GetInnerGroup()->GetChildList()), "shape last");
    EXPECT_EQ(OwnList(*outer), "SgTransform inner");
}

// A shape holds its operands below it: a shape whose operands hold the object
// (or the inner group its content goes to) would hold itself once added, and
// the two would keep each other alive.
TEST_F(ObjectTest, AShapeWhoseOperandsHoldTheObjectIsRefusedAsItsContent)
{
    SgRef<SgObject> object = new SgObject;
    struct Case {
        const char *what;
        SgNode *held;
    };
    // The shape's operands hold either the inner group or the object itself; either would close a
    // loop once the shape is added.
    const Case cases[] = {
        {"the inner group", object->GetInnerGroup()},
        {"the object", object.get()},
    };
    for (const Case &c : cases) {
        SgRef<SgBoolean> shape = new SgBoolean;
        ASSERT_TRUE(shape->GetSeparator()->AddChild(c.held)) << c.what;
        // The reference count is read before the refused add, so the check after it shows no
        // reference was kept.
        const int refs = shape->GetRefCount();
        EXPECT_FALSE(object->AddChild(shape.get())) << "a shape holding " << c.what << " was taken in";
        EXPECT_EQ(shape->GetRefCount(), refs) << c.what;
        EXPECT_EQ(object->GetInnerGroup()->GetChildsCount(), 0) << c.what;
        // The held node is taken back out, so the next case starts with a free object.
        shape->GetSeparator()->DeleteChild(c.held);
    }
    // Operands of their own are no cycle.
    SgRef<SgBoolean> shape = new SgBoolean;
    // A separator of the shape's own closes no loop, so that shape is accepted.
    ASSERT_TRUE(shape->GetSeparator()->AddChild(new SgSeparator));
    EXPECT_TRUE(object->AddChild(shape.get()));
}

// Code that holds an object as a plain group walks and searches its content
// through the child view, never the object's own transform and properties.
TEST_F(ObjectTest, TheChildViewThroughAGroupPointerReachesTheContent)
{
    SgRef<SgObject> object = new SgObject;
    // The material is a property in the object's own list, not content, so no search of the
    // content may find it.
    object->AddPropertyNode(new SgMaterial, false);
    SgRef<TestShape> a = Named<TestShape>("a");
    // A transform inside the content, so a search for a transform must find it and not the
    // object's own.
    SgRef<SgTransform> b = Named<SgTransform>("b");
    SgRef<TestShape> c = Named<TestShape>("c");
    for (SgNode *node : std::initializer_list<SgNode *>{a.get(), b.get(), c.get()})
        ASSERT_TRUE(object->AddChild(node));

    SgRef<SgGroup> plain = new SgGroup;
    // The same three nodes also go into a plain group, so one set of checks runs on both.
    for (SgNode *node : std::initializer_list<SgNode *>{a.get(), b.get(), c.get()})
        ASSERT_TRUE(plain->AddChild(node));

    struct Case {
        const char *name;
        SgGroup *group;
    } cases[] = {{"object", object.get()}, {"plain group", plain.get()}};
    for (const Case &k : cases) {
        SgGroup *group = k.group;
        std::vector<SgNode *> walked;
        // GetChildNext returns the node at the position and moves the position on, emptying it
        // after the last node.
        for (SgGroup::Position pos = group->GetChildFirst(); pos;)
            walked.push_back(group->GetChildNext(pos));
        EXPECT_EQ(Names(walked), "a b c") << k.name << " forwards";
        walked.clear();
        for (SgGroup::Position pos = group->GetChildLast(); pos;)
            walked.push_back(group->GetChildPrev(pos));
        EXPECT_EQ(Names(walked), "c b a") << k.name << " backwards";

        EXPECT_EQ(group->FindFirstChildNode(SgTransform::ClassID(), {}, nullptr), b.get())
            << k.name << ": the content's transform, not the object's own";
        EXPECT_EQ(group->FindFirstChildNode(SgMaterial::ClassID(), {}, nullptr), nullptr)
            << k.name << ": the object's properties are no content";
        EXPECT_EQ(group->FindFirstChildNode(TestShape::ClassID(), group->GetChildPosition(b.get()), "C"), c.get())
            << k.name << ": the search starts at the position, names ignore case";
        // From c's position a forward search for a transform finds nothing, because b lies before
        // c.
        EXPECT_EQ(group->FindFirstChildNode(SgTransform::ClassID(), group->GetChildPosition(c.get()), nullptr),
                  nullptr)
            << k.name;

        SgGroup::Position last = group->GetChildPosition(c.get());
        EXPECT_EQ(group->GetChildAt(last), c.get()) << k.name;
        // At the last position GetChildNext still returns c and then empties the position, and an
        // empty position gives no child.
        EXPECT_EQ(group->GetChildNext(last), c.get()) << k.name;
        EXPECT_FALSE(last) << k.name << ": past the last there is no position";
        EXPECT_EQ(group->GetChildAt(last), nullptr) << k.name;
        EXPECT_FALSE(group->GetChildPosition(object->GetTransform())) << k.name << ": the own transform is no child";
    }

    // On a plain group the child view is the list view.
    EXPECT_EQ(plain->GetChildFirst(), plain->GetFirst());
    EXPECT_EQ(plain->GetChildLast(), plain->GetLast());
    EXPECT_EQ(plain->GetChildPosition(b.get()), plain->GetPosition(b.get()));

    // A position of one list finds nothing in another: the object's own list
    // is not its content, and the plain group's list is no part of it.
    SgGroup *asGroup = object.get();
    // Through a group pointer, GetFirst walks the object's own list, whose first entry is the
    // transform.
    SgGroup::Position own = asGroup->GetFirst();
    EXPECT_EQ(asGroup->GetAt(own), object->GetTransform()) << "the list view is the own list";
    // A position from the own list finds nothing in the content and is emptied on the next step.
    EXPECT_EQ(asGroup->GetChildAt(own), nullptr);
    EXPECT_EQ(asGroup->GetChildNext(own), nullptr);
    EXPECT_FALSE(own);
    EXPECT_EQ(asGroup->GetChildAt(plain->GetChildFirst()), nullptr);
    EXPECT_EQ(plain->GetAt(object->GetChildFirst()), nullptr);

    // A position left past the end by a deletion finds nothing.
    SgGroup::Position stale = plain->GetLast();
    ASSERT_EQ(plain->DeleteChild(c.get()), 1);
    EXPECT_EQ(plain->GetAt(stale), nullptr);
    EXPECT_EQ(plain->GetNext(stale), nullptr);
    // After the deletion two children are left, so the first and the last positions differ.
    EXPECT_FALSE(plain->GetFirst() == plain->GetLast()) << "two children, two positions";
}

// The count of the child view is the number of children it walks, through
// whatever pointer it is asked; the own list keeps its own count.
TEST_F(ObjectTest, TheChildCountAgreesWithTheChildViewThroughEveryPointer)
{
    SgRef<SgObject> object = new SgObject;
    // Own list: transform, material and inner group, three entries; content: a and b, two entries.
    object->AddPropertyNode(new SgMaterial, false);
    ASSERT_TRUE(object->AddChild(Named<TestShape>("a")));
    ASSERT_TRUE(object->AddChild(Named<TestShape>("b")));
    // With neither transform nor inner group, the added shape is the only entry of the own list
    // and also its content.
    SgRef<SgObject> bare = new SgObject(false, false);
    ASSERT_TRUE(bare->AddChild(Named<TestShape>("c")));

    struct Case {
        const char *name;
        SgGroup *group;
        int content;
        int own;
    } cases[] = {
        {"object as SgGroup", object.get(), 2, 3},
        {"object as SgSeparator", static_cast<SgSeparator *>(object.get()), 2, 3},
        {"object without an inner group", bare.get(), 1, 1},
    };
    for (const Case &k : cases) {
        int walked = 0;
        // The position is advanced by GetChildNext in the loop's step, so only the walked entries
        // are counted.
        for (SgGroup::Position pos = k.group->GetChildFirst(); pos; k.group->GetChildNext(pos))
            ++walked;
        EXPECT_EQ(walked, k.content) << k.name;
        EXPECT_EQ(k.group->GetChildsCount(), walked) << k.name;
        // GetNumChildren and GetOwnChildCount give the own list, whatever pointer the object is
        // seen through.
        EXPECT_EQ(k.group->GetNumChildren(), k.own) << k.name << ": the own list, as traversals walk it";
        EXPECT_EQ(k.group->GetOwnChildCount(), k.own) << k.name;
    }
    EXPECT_EQ(object->GetChildsCount(), 2);
}

TEST_F(ObjectTest, ObjectsGroupNeedsAnObjectAmongItsContent)
{
    struct Case {
        const char *name;
        std::vector<bool> content; // true: an object, false: a shape
        bool group;
    };
    // By the cases, an object is an objects group just when at least one child of its content is
    // an object; shapes alone do not count.
    const Case cases[] = {
        {"empty", {}, false},
        {"one shape", {false}, false},
        {"one object", {true}, true},
        {"two shapes", {false, false}, false},
        {"a shape and an object", {false, true}, true},
    };
    for (const Case &c : cases) {
        SgRef<SgObject> object = new SgObject;
        for (bool isObject : c.content) {
            // Each child's local reference is dropped at the end of the step, so the object is
            // what keeps it.
            SgRef<SgNode> child = isObject ? static_cast<SgNode *>(new SgObject) : new TestShape;
            object->AddChild(child.get());
        }
        EXPECT_EQ(object->IsObjectsGroup(), c.group) << c.name;
    }
    // Built with a transform but no inner group, the object has no content group and is never an
    // objects group.
    SgRef<SgObject> bare = new SgObject(true, false);
    EXPECT_FALSE(bare->IsObjectsGroup()) << "an object without inner group";
}

TEST_F(ObjectTest, BareObjectTakesOverTransformAndInnerGroupAsTheyAreAdded)
{
    // Both flags false: no transform and no inner group.
    SgRef<SgObject> object = new SgObject(false, false);
    EXPECT_EQ(object->GetTransform(), nullptr);
    EXPECT_EQ(object->GetInnerGroup(), nullptr);

    SgRef<SgTransform> transform = new SgTransform;
    SgRef<SgMaterial> material = new SgMaterial;
    // An object is itself a separator, but only a plain separator is taken as the inner group.
    SgRef<SgObject> notAnInnerGroup = new SgObject; // derives from SgSeparator: not taken
    SgRef<SgSeparator> inner = new SgSeparator;
    SgRef<TestShape> shape = new TestShape;
    object->AddChild(transform.get());
    object->AddChild(material.get());
    object->AddChild(notAnInnerGroup.get());
    EXPECT_EQ(object->GetInnerGroup(), nullptr) << "a derived separator became the inner group";
    // The plain separator becomes the inner group and is marked as a holder.
    object->AddChild(inner.get());
    object->AddChild(shape.get());

    EXPECT_EQ(object->GetTransform(), transform.get());
    EXPECT_EQ(object->GetInnerGroup(), inner.get());
    EXPECT_TRUE(inner->IsHolder());
    EXPECT_EQ(OwnList(*object), "SgTransform SgMaterial SgObject inner");
    // The shape added after the inner group went into it, not into the own list.
    EXPECT_EQ(shape->GetFirstFather(), inner.get()) << "content after the inner group missed it";
}

TEST_F(ObjectTest, ContentOperationsWithoutInnerGroupWorkOnTheOwnList)
{
    // A transform but no inner group, so the content operations work on the own list.
    SgRef<SgObject> object = new SgObject(true, false);
    SgRef<TestShape> a = Named<TestShape>("a");
    SgRef<TestShape> b = Named<TestShape>("b");
    object->AddChild(a.get());
    object->AddChildBefore(b.get(), a.get());
    // The count includes the transform, since it sits in the same list as a and b.
    EXPECT_EQ(object->GetChildsCount(), 3);
    std::vector<SgNode *> walked;
    for (SgGroup::Position pos = object->GetChildFirst(); pos;)
        walked.push_back(object->GetChildNext(pos));
    ASSERT_EQ(walked.size(), 3u);
    EXPECT_EQ(walked[0], object->GetTransform());
    // b was added before a, so the walk gives the transform, then b, then a.
    EXPECT_EQ(Names({walked[1], walked[2]}), "b a");
    SgGroup::Position none;
    // With no position there is no child, and the position stays empty.
    EXPECT_EQ(object->GetChildNext(none), nullptr) << "no position, no child";
    EXPECT_FALSE(none);
}

TEST_F(ObjectTest, PropertyNodesGoAfterTheTransformAndReplaceTheirClass)
{
    SgRef<SgObject> object = new SgObject;
    SgRef<SgMaterial> red = Named<SgMaterial>("red");
    SgRef<SgMaterial> blue = Named<SgMaterial>("blue");
    SgRef<SgMaterial> green = Named<SgMaterial>("green");

    // True replaces a property node of the same class, so blue takes red's place and red loses its
    // only parent.
    ASSERT_TRUE(object->AddPropertyNode(red.get(), true));
    ASSERT_TRUE(object->AddPropertyNode(blue.get(), true));
    EXPECT_EQ(OwnList(*object), "SgTransform SgMaterial inner");
    EXPECT_EQ(object->FindPropertyNode(SgMaterial::ClassID()), blue.get());
    EXPECT_EQ(red->GetFatherList().size(), 0u) << "the replaced material is still linked";

    // False adds a second material alongside the first, placed right after the transform.
    ASSERT_TRUE(object->AddPropertyNode(green.get(), false));
    EXPECT_EQ(OwnList(*object), "SgTransform SgMaterial SgMaterial inner");
    EXPECT_EQ(object->GetChildList()[1], green.get()) << "a new property node goes right after the transform";

    // Adding the node that is already there changes nothing.
    ASSERT_TRUE(object->AddPropertyNode(blue.get(), true));
    EXPECT_EQ(OwnList(*object), "SgTransform SgMaterial SgMaterial inner");
}

TEST_F(ObjectTest, CreatePropertyNodeGivesTheExistingNodeOrANewOne)
{
    SgRef<SgObject> object = new SgObject;
    // With no material present, a new one is made and put into the own list.
    SgNode *created = object->CreatePropertyNode(SgMaterial::ClassID());
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->GetClassID(), SgMaterial::ClassID());
    // A second call returns the same node and adds nothing.
    EXPECT_EQ(object->CreatePropertyNode(SgMaterial::ClassID()), created);
    EXPECT_EQ(OwnList(*object), "SgTransform SgMaterial inner");

    {
        // Class 0 and a class that is no node each give null and one diagnostic, two in all,
        // naming the member.
        SgDiagCapture capture;
        EXPECT_EQ(object->CreatePropertyNode(0), nullptr);
        EXPECT_EQ(object->CreatePropertyNode(SgFieldMngr::ClassID()), nullptr) << "not a node class";
        EXPECT_EQ(capture.Count("Object"), 2) << capture.GetText();
        EXPECT_TRUE(capture.Contains("CreatePropertyNode")) << capture.GetText();
    }
    EXPECT_EQ(OwnList(*object), "SgTransform SgMaterial inner");

    // Without a transform the node goes to the front.
    SgRef<SgObject> bare = new SgObject(false, true);
    bare->CreatePropertyNode(SgMaterial::ClassID());
    EXPECT_EQ(OwnList(*bare), "SgMaterial inner");
}

TEST_F(ObjectTest, PropertyNodeAfterAnAnchorOrBeforeTheInnerGroup)
{
    SgRef<SgObject> object = new SgObject;
    SgRef<SgMaterial> material = new SgMaterial;
    SgRef<SgCamera> camera = new SgCamera;
    SgRef<TestShape> stranger = new TestShape;
    object->AddPropertyNode(material.get(), true);

    // The anchor is not in the own list, so the camera goes right before the inner group.
    ASSERT_TRUE(object->AddPropertyNodeAfter(camera.get(), stranger.get(), false));
    EXPECT_EQ(OwnList(*object), "SgTransform SgMaterial SgCamera inner") << "anchor outside the own list";

    // Replacing a node by itself moves it and keeps it alive.
    SgCamera *raw = camera.get();
    camera.reset();
    // Replacing the camera by itself only moves it, to right after the transform, and its
    // reference count stays 1.
    ASSERT_TRUE(object->AddPropertyNodeAfter(raw, object->GetTransform(), true));
    EXPECT_EQ(OwnList(*object), "SgTransform SgCamera SgMaterial inner");
    EXPECT_EQ(raw->GetRefCount(), 1);
}

TEST_F(ObjectTest, DeletingTheTransformOrInnerGroupLeavesNoDanglingPointer)
{
    SgRef<SgObject> object = new SgObject;
    // A null node removes nothing and returns 0.
    EXPECT_EQ(object->DeletePropertyNode(nullptr), 0);
    // Removing the transform or the inner group also clears the object's pointer to it.
    EXPECT_EQ(object->DeletePropertyNode(object->GetTransform()), 1);
    EXPECT_EQ(object->GetTransform(), nullptr);
    EXPECT_EQ(object->DeletePropertyNode(object->GetInnerGroup()), 1);
    EXPECT_EQ(object->GetInnerGroup(), nullptr);

    // Content now goes into the own list.
    SgRef<TestShape> shape = new TestShape;
    // With the inner group gone, content goes into the own list.
    object->AddChild(shape.get());
    EXPECT_EQ(shape->GetFirstFather(), object.get());

    // A transform asked for is made and put first.
    SgTransform *made = object->GetTransform(true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(object->GetChildList().front(), made);
}

TEST_F(ObjectTest, TransformAccessorsReadAndWriteTheTransformFields)
{
    SgRef<SgObject> object = new SgObject;
    // Each setter returns true when the object has a transform and writes the matching field.
    ASSERT_TRUE(object->SetMove(Vec3(1, 2, 3)));
    ASSERT_TRUE(object->SetScale(Vec3(2, 2, 2)));
    ASSERT_TRUE(object->SetCenter(Vec3(0.5, 0, 0)));
    ASSERT_TRUE(object->SetRotation(Rotation(Vec3(0, 1, 0), 0.25)));

    SgTransform *transform = object->GetTransform();
    EXPECT_EQ(transform->m_translation.Get(), Vec3(1, 2, 3));
    EXPECT_EQ(transform->m_scaleFactor.Get(), Vec3(2, 2, 2));
    EXPECT_EQ(transform->m_center.Get(), Vec3(0.5, 0, 0));
    EXPECT_EQ(transform->m_rotation.Get(), Rotation(Vec3(0, 1, 0), 0.25));

    // Written straight into the field, the value is read back through the object's getter.
    transform->m_translation = Vec3(4, 5, 6);
    EXPECT_EQ(object->GetMove(), Vec3(4, 5, 6));
    EXPECT_EQ(object->GetScale(), Vec3(2, 2, 2));
    EXPECT_EQ(object->GetCenter(), Vec3(0.5, 0, 0));
    // GetRatation gives the axis components first and the angle last.
    const std::array<double, 4> expected{0, 1, 0, 0.25};
    EXPECT_EQ(object->GetRatation(), expected);
}

TEST_F(ObjectTest, RotationOfOneObjectIsNotOverwrittenByAnother)
{
    SgRef<SgObject> a = new SgObject;
    SgRef<SgObject> b = new SgObject;
    a->SetRotation(Rotation(Vec3(1, 0, 0), 1.0));
    b->SetRotation(Rotation(Vec3(0, 0, 1), 2.0));
    // Each read is copied into its own array, so reading b afterwards must leave a's values as
    // they were.
    const std::array<double, 4> first = a->GetRatation();
    const std::array<double, 4> second = b->GetRatation();
    EXPECT_EQ(first[3], 1.0) << "a's rotation changed when b's was read";
    EXPECT_EQ(second[3], 2.0);
}

TEST_F(ObjectTest, ObjectWithoutTransformAnswersIdentityAndRefusesSets)
{
    // No transform but an inner group: the getters answer the identity placement.
    SgRef<SgObject> object = new SgObject(false, true);
    EXPECT_EQ(object->GetMove(), Vec3(0, 0, 0));
    EXPECT_EQ(object->GetScale(), Vec3(1, 1, 1));
    EXPECT_EQ(object->GetCenter(), Vec3(0, 0, 0));
    // The identity rotation is given as the z axis with angle 0.
    const std::array<double, 4> identity{0, 0, 1, 0};
    EXPECT_EQ(object->GetRatation(), identity);

    SgDiagCapture capture;
    // Each setter returns false and issues a diagnostic naming itself, and none of them makes a
    // transform.
    EXPECT_FALSE(object->SetMove(Vec3(1, 1, 1)));
    EXPECT_FALSE(object->SetScale(Vec3(1, 1, 1)));
    EXPECT_FALSE(object->SetCenter(Vec3(1, 1, 1)));
    EXPECT_FALSE(object->SetRotation(Rotation(Vec3(1, 0, 0), 1.0)));
    EXPECT_TRUE(capture.Contains("SetMove: the object has no transform")) << capture.GetText();
    EXPECT_EQ(object->GetTransform(), nullptr) << "a refused set made a transform";
}

TEST_F(ObjectTest, SetTransformWithNullFindsTheOwnTransform)
{
    SgRef<SgObject> object = new SgObject(false, true);
    SgRef<SgTransform> transform = new SgTransform;
    // Added through AddPropertyNodeAfter, the transform is in the own list but not yet the
    // object's transform.
    object->AddPropertyNodeAfter(transform.get(), nullptr, false);
    EXPECT_EQ(object->GetTransform(), nullptr);
    // Passing null makes SetTransform look for a transform in the own list.
    object->SetTransform(nullptr);
    EXPECT_EQ(object->GetTransform(), transform.get());

    // Added as a property node, a transform becomes the object's transform.
    SgRef<SgObject> other = new SgObject(false, true);
    SgRef<SgTransform> second = new SgTransform;
    // AddPropertyNode, by contrast, sets the object's transform at once.
    other->AddPropertyNode(second.get(), true);
    EXPECT_EQ(other->GetTransform(), second.get());
}

TEST_F(ObjectTest, NotifyPropagationSwitchKeepsChangesFromTheParents)
{
    SgRef<CountingGroup> parent = new CountingGroup;
    SgRef<SgObject> object = new SgObject;
    SgRef<SgMaterial> material = new SgMaterial;
    parent->AddChild(object.get());
    object->AddPropertyNode(material.get(), true);

    // The counter is zeroed after the set-up so only the material change is counted.
    parent->m_notices = 0;
    material->m_diffuseColor.SetValue(0, Color(1, 0, 0, 1));
    EXPECT_GT(parent->m_notices, 0) << "with propagation on, the parent was not told";

    // With propagation off, neither a property change nor a move reaches the parent.
    object->DisableNotifyPropagation();
    EXPECT_FALSE(object->GetNotifyPropagation());
    parent->m_notices = 0;
    material->m_diffuseColor.SetValue(0, Color(0, 1, 0, 1));
    object->SetMove(Vec3(1, 0, 0));
    EXPECT_EQ(parent->m_notices, 0) << "with propagation off, the parent was told";

    // Passing true when turning propagation back on sends exactly one notice to the parent.
    object->EnableNotifyPropagation(true);
    EXPECT_TRUE(object->GetNotifyPropagation());
    EXPECT_EQ(parent->m_notices, 1) << "enabling with notice should tell the parent once";
}

TEST_F(ObjectTest, SelectModeDecidesSelectableAndSnappable)
{
    struct Case {
        int mode;
        bool selectable;
        bool snappable;
    };
    // By the cases, mode 1 is selectable and snappable, mode 2 snappable only, and 0 and -1
    // neither.
    const Case cases[] = {{0, false, false}, {1, true, true}, {2, false, true}, {-1, false, false}};
    for (const Case &c : cases) {
        SgRef<SgObject> object = new SgObject;
        object->m_selectMode = c.mode;
        EXPECT_EQ(object->Selectable(), c.selectable) << "selectMode " << c.mode;
        EXPECT_EQ(object->Snapable(), c.snappable) << "selectMode " << c.mode;
    }
}

TEST_F(ObjectTest, TextureGoesBeforeTheInnerGroupWithItsWhiteMaterialAfterTheTransform)
{
    SgRef<SgObject> object = new SgObject;
    SgRef<SgMaterial> old = new SgMaterial;
    object->AddPropertyNode(old.get(), true);

    // A two-by-two picture with no pixel data, named so the texture's file name can be checked.
    Image2 image(2, 2, 3, Image2::UNSIGNED_BYTE, nullptr, "wood.jpg");
    // True makes a white material, which replaces the existing one; the texture goes right before
    // the inner group.
    SgTexture2D *texture = object->AddTexture2D(&image, true);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(OwnList(*object), "SgTransform SgMaterial SgTexture2D inner");
    EXPECT_EQ(texture->m_filename.Get().GetPath(), "wood.jpg");
    EXPECT_EQ(object->GetTexture2D(), texture);

    auto *material = static_cast<SgMaterial *>(object->FindPropertyNode(SgMaterial::ClassID()));
    ASSERT_NE(material, old.get()) << "the white material did not replace the old one";
    const Color white(1, 1, 1, 1);
    // The white material sets ambient, diffuse and specular to white and shininess to 1.
    EXPECT_EQ(material->m_ambientColor.GetValues().at(0), white);
    EXPECT_EQ(material->m_diffuseColor.GetValues().at(0), white);
    EXPECT_EQ(material->m_specularColor.GetValues().at(0), white);
    EXPECT_EQ(material->m_shininess.GetValues().at(0), 1.0f);

    // A second texture replaces the first; without the flag the material stays.
    SgTexture2D *second = object->AddTexture2D(static_cast<const Image2 *>(nullptr), false);
    EXPECT_EQ(OwnList(*object), "SgTransform SgMaterial SgTexture2D inner");
    EXPECT_EQ(object->GetTexture2D(), second);
    EXPECT_EQ(object->FindPropertyNode(SgMaterial::ClassID()), material);
}

TEST_F(ObjectTest, TextureByNameLoadsThroughTheTextureServiceOrKeepsTheName)
{
    struct Case {
        const char *what;
        bool installed;
        bool loads;
        int width, height;
        const char *name;
        const char *path;  // of the texture's image
        int heightSeen;
        bool warned;
    };
    // Cases with no service, a service that loads two sizes, and a service that fails; only the
    // failure warns.
    const Case cases[] = {
        {"no service: the name is kept, silently", false, false, 0, 0, "brick.png", "brick.png", 0, false},
        {"a service that loads", true, true, 4, 8, "brick.png", "/textures/brick.png", 8, false},
        {"a service that loads another size", true, true, 1, 1, "tiny.bmp", "/textures/tiny.bmp", 1, false},
        {"a service that cannot load: name kept, warned", true, false, 0, 0, "missing.png", "missing.png", 0, true},
    };
    for (const Case &c : cases) {
        // The service lives only for this pass of the loop.
        const FixedTextureService service(c.loads, c.width, c.height);
        SgTextureService::Install(c.installed ? &service : nullptr);
        SgRef<SgObject> object = new SgObject;
        SgDiagCapture capture;
        SgTexture2D *texture = object->AddTexture2D(c.name, false);
        // The saved service goes back right after the call, so the installed pointer never
        // outlives the local service.
        SgTextureService::Install(m_service);
        ASSERT_NE(texture, nullptr) << c.what;
        EXPECT_EQ(texture->m_filename.Get().GetPath(), c.path) << c.what;
        // The height read back is the loaded picture's, or 0 when only the name was kept.
        EXPECT_EQ(texture->m_filename.Get().GetHeight(), c.heightSeen) << c.what;
        EXPECT_EQ(capture.Contains(c.name), c.warned) << c.what << ": " << capture.GetText();
    }
}

TEST_F(ObjectTest, TextureTransformAndEnableSurroundTheTexture)
{
    SgRef<SgObject> object = new SgObject;
    // With no texture, the texture transform goes right after the object's transform.
    SgTexture2Transform *alone = object->AddTextureTransform();
    EXPECT_EQ(OwnList(*object), "SgTransform SgTexture2Transform inner") << "without a texture";
    EXPECT_EQ(object->GetTextureTransform(), alone);
    // The texture transform is removed so the next step starts without one.
    object->DeletePropertyNode(alone);

    object->AddTexture2D(static_cast<const Image2 *>(nullptr), false);
    // With a texture present, the texture transform goes right before it.
    object->AddTextureTransform();
    EXPECT_EQ(OwnList(*object), "SgTransform SgTexture2Transform SgTexture2D inner");

    // False makes a disabled enable node right after the texture.
    SgTextureEnable *enable = object->EnabledTexture(false);
    ASSERT_NE(enable, nullptr);
    EXPECT_EQ(OwnList(*object), "SgTransform SgTexture2Transform SgTexture2D SgTextureEnable inner");
    EXPECT_EQ(enable->m_bEnable.Get(), 0);
    // A second call returns the same node and sets its flag from the argument.
    EXPECT_EQ(object->EnabledTexture(true), enable) << "a second call made another node";
    EXPECT_EQ(enable->m_bEnable.Get(), 1);
}

TEST_F(ObjectTest, ObjectHoldsAtMostOneLight)
{
    // Each case sets how the object starts, what is passed to AddLight, the own list expected
    // after, and whether a light comes back.
    struct Case {
        const char *name;
        bool startWithLight;
        bool withCamera;
        int lightClassId; // used when no light is given
        bool giveLight;
        const char *expectedList;
        bool returnsLight;
    };
    const int point = SgPointLight::ClassID();
    const Case cases[] = {
        {"new light of a class", false, false, point, false, "SgTransform SgPointLight inner", true},
        {"replaces the light of another class", true, false, point, false, "SgTransform SgPointLight inner", true},
        {"class 0 removes the light", true, false, 0, false, "SgTransform inner", false},
        {"a class that is no light changes nothing", true, false, SgMaterial::ClassID(), false,
         "SgTransform SgDirLight inner", false},
        {"a given light goes after the camera", true, true, 0, true, "SgTransform SgCamera SgSpotLight inner",
         true},
    };
    for (const Case &c : cases) {
        SgRef<SgObject> object = new SgObject;
        if (c.startWithLight)
            object->AddPropertyNode(SgRef<SgDirLight>(new SgDirLight).get(), false);
        if (c.withCamera)
            object->AddPropertyNodeAfter(SgRef<SgCamera>(new SgCamera).get(), nullptr, false);
        SgRef<SgSpotLight> given = c.giveLight ? new SgSpotLight : nullptr;
        SgLight *result = nullptr;
        {
            // The capture keeps the diagnostics of the refused cases out of the test output.
            SgDiagCapture silenced;
            result = object->AddLight(given.get(), c.lightClassId);
        }
        EXPECT_EQ(OwnList(*object), c.expectedList) << c.name;
        EXPECT_EQ(result != nullptr, c.returnsLight) << c.name;
        if (result) {
            EXPECT_EQ(object->GetLight(), result) << c.name;
        }
    }
}

TEST_F(ObjectTest, ConstraintPolygonIsOwnedAndReplaced)
{
    SgRef<SgObject> object = new SgObject;
    // A new object has no constraint polygon, the default sliding type, constraint index -1, and
    // default sizes and plane normal.
    EXPECT_EQ(object->GetConstraintPolygon(), nullptr);
    EXPECT_EQ(object->GetSlidingType(), SgObject::kDefaultSliding);
    EXPECT_EQ(object->GetConstraint(), -1);
    EXPECT_EQ(object->GetConstraintRule().GetPassiveSize(), Range<Vec3f>::Z_MAX);
    EXPECT_EQ(object->GetConstraintRule().GetActiveSize(), Range<Vec3f>::Z_MIN);
    const double c = CPolygon::kDefaultNormalComponent;
    EXPECT_EQ(object->GetConstraintPlane().GetNormal(), Vec3(c, c, c));

    // The sanitizer builds catch a leak or a double free here.
    auto *first = new CPolygon;
    // Setting the same polygon twice must keep it; the test never deletes either polygon, leaving
    // both to the object.
    object->SetConstraintPolygon(first);
    object->SetConstraintPolygon(first);
    EXPECT_EQ(object->GetConstraintPolygon(), first);
    auto *second = new CPolygon;
    // SetConstraint sets the polygon, the sliding type and the index together.
    object->SetConstraint(second, SgObject::SlidingType(1), 3);
    EXPECT_EQ(object->GetConstraintPolygon(), second);
    EXPECT_EQ(object->GetConstraint(), 3);
    object->SetConstraintPolygon(nullptr);
    EXPECT_EQ(object->GetConstraintPolygon(), nullptr);
}

// outer(move 1,0,0) { inner(move 0,2,0) { probe } }, probe after
TEST_F(ObjectTest, NestedObjectsComposeTheirTransformsAndScopeThem)
{
    // Registers the classes the editor action and its probe nodes need.
    InitEditorStateTestClasses();
    SgRef<SgSeparator> root = new SgSeparator;
    SgRef<SgObject> outer = new SgObject;
    SgRef<SgObject> inner = new SgObject;
    outer->SetMove(Vec3(1, 0, 0));
    inner->SetMove(Vec3(0, 2, 0));
    // Both start at -1 so a probe that is never visited fails its check.
    Vec3 inside(-1, -1, -1);
    Vec3 after(-1, -1, -1);
    // Each probe stores the translation column of the current transform matrix in the vector it
    // was made with, which must outlive the action.
    auto probe = [](Vec3 &seen) {
        SgRef<StateTestNode> node = new StateTestNode;
        node->m_visit = [&seen](SgAction *action, StateTestNode *) {
            const Mat4 &m = TransformElement::Get(action->GetState());
            seen = Vec3(m.Get(0, 3), m.Get(1, 3), m.Get(2, 3));
        };
        return node;
    };
    root->AddChild(outer.get());
    outer->AddChild(inner.get());
    inner->AddChild(probe(inside).get());
    root->AddChild(probe(after).get());

    EditorStateAction action;
    ASSERT_TRUE(action.Apply(root.get())) << action.GetError();
    // The moves compose: (1, 0, 0) from the outer object and (0, 2, 0) from the inner give (1, 2,
    // 0).
    EXPECT_EQ(inside, Vec3(1, 2, 0));
    // The probe after the outer object sees no move, so each object scopes its transform.
    EXPECT_EQ(after, Vec3(0, 0, 0)) << "an object's transform leaked out of it";
}

TEST_F(ObjectTest, TheDeepGroupHolderOfAnObjectStartingWithAGeometricShapeIsTheShapesSeparator)
{
    SgRef<SgObject> object = new SgObject;
    SgRef<SgBoolean> shape = new SgBoolean;
    SgRef<SgObject> operand = Named<SgObject>("operand");
    ASSERT_TRUE(object->AddChild(shape.get()));
    ASSERT_TRUE(shape->GetSeparator()->AddChild(operand.get()));
    // Without the deep flag the holder is the inner group; with it, the separator of the first
    // content node, a geometric shape.
    EXPECT_EQ(object->GetGroupHolder(false), object->GetInnerGroup());
    EXPECT_EQ(object->GetGroupHolder(true), shape->GetSeparator()) << "the deep holder is the shape's own separator";
    SgGroup::Position position = object->GetChildFirst();
    // The first position lies in the shape's separator, so the walk starts at the operand.
    EXPECT_EQ(object->GetChildNext(position), operand.get()) << "the first-to-next walk enters the shape";

    // A position walks on in the list it came from: back from the shape's
    // first entry there is nothing, while the last position is the content's.
    SgGroup *asGroup = object.get();
    position = asGroup->GetChildFirst();
    // Nothing precedes the operand in the shape's list, so stepping back empties the position.
    EXPECT_EQ(asGroup->GetChildPrev(position), operand.get());
    EXPECT_FALSE(position);
    // The last position belongs to the content, where the shape is the last child.
    EXPECT_EQ(asGroup->GetChildAt(asGroup->GetChildLast()), shape.get());
    EXPECT_EQ(asGroup->GetChildAt(asGroup->GetChildPosition(operand.get())), operand.get());
}

TEST(SgObjectPathTest, PathFindsTheFirstSelectedObjectFromItsStart)
{
    InitTestClasses();
    // [outer, inner, leaf]: two objects on one path, and a path of its own
    // to a third.
    SgRef<SgObject> outer = new SgObject, inner = new SgObject, other = new SgObject;
    SgRef<SgNode> leaf = new SgTransform;
    // The path starts at the outer object and runs through the inner object to a transform; the
    // other object has a path of its own.
    SgPath path(*outer);
    path.Append(inner.get());
    path.Append(leaf.get());
    SgPath elsewhere(*other);
    struct Case {
        bool outerSelected, innerSelected, otherSelected;
        SgObject *found;
        bool sameAsElsewhere;
    };
    // By the cases, FindSelected returns the first selected object from the path's start, and
    // SelectCompare holds when both paths find the same object, none on both counting as the same.
    const Case cases[] = {
        {false, false, false, nullptr, true},
        {false, true, false, inner.get(), false},
        {true, true, false, outer.get(), false},
        {false, false, true, nullptr, false},
    };
    for (const Case &c : cases) {
        // Each case sets all three selections, so no state carries over from the one before.
        outer->setSelected(c.outerSelected);
        inner->setSelected(c.innerSelected);
        other->setSelected(c.otherSelected);
        EXPECT_EQ(path.FindSelected(), c.found);
        EXPECT_EQ(path.SelectCompare(elsewhere), c.sameAsElsewhere);
        // A path always compares equal with itself, whatever is selected.
        EXPECT_TRUE(path.SelectCompare(path));
    }
}
