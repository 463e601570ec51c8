// Grouping and alignment of objects: attaching, detaching, ungrouping and
// regrouping keep every object where the user sees it, whatever transforms
// the groups on both sides carry; the pivot moves to the box centre without
// moving the object.
#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <sstream>
#include <functional>
#include <string>

#include "engine/actions/SgGetTransformAction.h"
#include "engine/core/SgPathList.h"
#include "engine/nodes/geometry/SgSkeleton.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/object/SgObjectMeasures.h"
#include "engine/nodes/properties/SgLight.h"
#include "platform/SgDiagHandler.h"
#include "platform/SgError.h"
#include "tests/engine/actions/MeasureTestNodes.h"

namespace {

// Pi to double precision, used below for the quarter and third turns of the parents.
constexpr double kPi = 3.14159265358979323846;

// Writes a vector as "(x, y, z)" with the stream's default six significant digits, for failure
// messages and trace labels.
std::string Text(const Vec3 &v)
{
    std::ostringstream out;
    out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    return out.str();
}

::testing::AssertionResult Near(const Vec3 &actual, const Vec3 &expected, double tolerance = 1e-9)
{
    // The tolerance is absolute on the Euclidean length of the difference, so the default 1e-9
    // suits values near unit size; large coordinates need a scaled tolerance, as the exact-return
    // test passes one.
    if ((actual - expected).Length() <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Text(actual) << ", expected " << Text(expected);
}

::testing::AssertionResult SamePlacement(const Transform3 &actual, const Transform3 &expected)
{
    // Compares the whole composed matrices against a fixed 1e-9, so a change in translation, turn,
    // scale or shear fails the check, not only a moved origin.
    const double distance = MatrixDistance(actual.GetMatrix(), expected.GetMatrix());
    if (distance <= 1e-9)
        return ::testing::AssertionSuccess();
    std::ostringstream out;
    // The message prints both matrices so a failing case shows which entries moved.
    out << "placement moved by up to " << distance << ": " << actual.GetMatrix() << " instead of "
        << expected.GetMatrix();
    return ::testing::AssertionFailure() << out.str();
}

// Nodes are appended in the given order, so the first is the head of the path; paths to an
// object's content list the object, then its inner group, then the child.
SgPath PathTo(std::initializer_list<SgNode *> nodes)
{
    SgPath path;
    for (SgNode *node : nodes)
        path.Append(node);
    return path;
}

// A group object placed by the transform.
SgRef<SgObject> MakeGroup(const char *name, const Vec3 &translation, const Rotation &rotation = Rotation(),
                          const Vec3 &scale = Vec3(1, 1, 1))
{
    // The group is only named and placed here; callers add it to a parent themselves.
    SgRef<SgObject> group = new SgObject;
    group->SetName(name);
    SetPlacement(group->GetTransform(), translation, rotation, scale);
    return group;
}

// Registers the measure test classes once for the suite, while each test gets a fresh scene root
// so no test sees another's nodes.
class ObjectGroupingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitMeasureTestClasses(); }
    void SetUp() override { m_root = MakeSceneRoot(); }

    SgRef<SgSeparator> m_root;
};

} // namespace

TEST_F(ObjectGroupingTest, AttachToTranslatedGroupAndDetachBackKeepThePlacement)
{
    // Group at x = 2 and object at x = 5, both directly under the root.
    SgRef<SgObject> group = MakeGroup("group", Vec3(2, 0, 0));
    SgRef<SgObject> object = MakeObjectWith(MakeCuboid(1, 1, 1).get(), Vec3(5, 0, 0), "object");
    m_root->AddChild(group.get());
    m_root->AddChild(object.get());

    // The target path ends at the group itself, not at its inner group; the attach puts the object
    // into the inner group, as the next checks show.
    SgPath target = PathTo({m_root.get(), group.get()});
    // Passing true asks for a linked attach, which the link field then records as 1.
    ASSERT_TRUE(object->AttachToGroup(target, true));
    EXPECT_EQ(object->GetFirstFather(), group->GetInnerGroup());
    EXPECT_EQ(m_root->IndexOf(object.get()), -1) << "the object left the root";
    // The world x stays 5, so under a group at 2 the local move becomes 5 - 2 = 3.
    EXPECT_TRUE(Near(object->GetMove(), Vec3(3, 0, 0)));
    EXPECT_EQ(object->m_link.Get(), 1);

    // DetachFromGroup takes the full path down to the object, through the group's inner group,
    // plus the new parent; afterwards the inner group is empty again.
    SgPath inside = PathTo({m_root.get(), group.get(), group->GetInnerGroup(), object.get()});
    ASSERT_TRUE(SgObject::DetachFromGroup(inside, m_root.get()));
    EXPECT_EQ(object->GetFirstFather(), m_root.get());
    EXPECT_EQ(group->GetInnerGroup()->GetChildsCount(), 0);
    // Back under the untransformed root, the local move equals the world position 5 once more.
    EXPECT_TRUE(Near(object->GetMove(), Vec3(5, 0, 0)));
    EXPECT_EQ(object->m_link.Get(), 0) << "detaching clears the link";
}

TEST_F(ObjectGroupingTest, AttachKeepsThePlacementWhateverBothParentsCarry)
{
    // One case per combination of parent turns and scales and of the object's own scale, pivot and
    // scale orientation.
    struct Case {
        const char *what;
        Rotation oldRotation;
        Vec3 oldScale;
        Rotation newRotation;
        Vec3 newScale;
        Vec3 objectScale;
        Vec3 objectCenter;
        Rotation objectScaleOrientation;
    };
    // A default Rotation is the identity, used wherever a case turns nothing.
    const Rotation none;
    const Case cases[] = {
        {"translations only", none, {1, 1, 1}, none, {1, 1, 1}, {1, 1, 1}, {0, 0, 0}, none},
        {"turned old parent", Rotation(Vec3(0, 0, 1), 0.7), {1, 1, 1}, none, {1, 1, 1}, {1, 1, 1}, {0, 0, 0}, none},
        {"turned and scaled new parent", none, {1, 1, 1}, Rotation(Vec3(1, 1, 0), -1.2), {2, 2, 2}, {1, 1, 1},
         {0, 0, 0}, none},
        {"both turned, object with pivot and non-uniform scale", Rotation(Vec3(0, 1, 0), 0.4), {1, 1, 1},
         Rotation(Vec3(0, 0, 1), 2.0), {1, 1, 1}, {1, 3, 0.5}, {0.5, -1, 2}, none},
        {"object with a scale orientation", none, {3, 3, 3}, Rotation(Vec3(1, 0, 0), kPi / 3), {1, 1, 1},
         {2, 1, 1}, {1, 1, 1}, Rotation(Vec3(0, 0, 1), 0.3)},
        {"mirroring new parent", none, {1, 1, 1}, none, {-1, 1, 1}, {1, 2, 1}, {0, 0, 0}, none},
    };
    // Every case builds its own root and groups, so a failed case cannot leave nodes in the next
    // one.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SgRef<SgSeparator> root = MakeSceneRoot();
        SgRef<SgObject> oldParent = MakeGroup("old", Vec3(1, -2, 3), c.oldRotation, c.oldScale);
        SgRef<SgObject> newParent = MakeGroup("new", Vec3(-4, 0, 1), c.newRotation, c.newScale);
        SgRef<SgObject> object = MakeObjectWith(MakeCuboid(1, 1, 1).get(), Vec3(5, 1, -2), "object");
        SgTransform *own = object->GetTransform();
        // The object's own turn is the same in every case, so each case varies only what the cases
        // list.
        own->m_rotation = Rotation(Vec3(1, 0, 1), 0.9);
        own->m_scaleFactor = c.objectScale;
        own->m_center = c.objectCenter;
        own->m_scaleOrientation = c.objectScaleOrientation;
        root->AddChild(oldParent.get());
        root->AddChild(newParent.get());
        oldParent->AddChild(object.get());
        // The world placement before the attach, taken through the old parent's inner group, is
        // the reference for both the attach and the detach that follows.
        const Transform3 before =
            WorldOf(PathTo({root.get(), oldParent.get(), oldParent->GetInnerGroup(), object.get()}));

        SgPath target = PathTo({root.get(), newParent.get()});
        // False asks for a plain attach, which leaves the link field at 0.
        ASSERT_TRUE(object->AttachToGroup(target, false));
        const SgPath after = PathTo({root.get(), newParent.get(), newParent->GetInnerGroup(), object.get()});
        EXPECT_TRUE(SamePlacement(WorldOf(after), before));
        // The attach rewrites the object's move, turn and scale but leaves the pivot and the scale
        // orientation as they were.
        EXPECT_TRUE(Near(own->m_center.Get(), c.objectCenter)) << "the pivot stays";
        EXPECT_EQ(own->m_scaleOrientation.Get(), c.objectScaleOrientation);
        EXPECT_EQ(object->m_link.Get(), 0);

        // And back out to the root, which carries no transform.
        SgPath inside = after;
        ASSERT_TRUE(SgObject::DetachFromGroup(inside, root.get()));
        // Under the root, which carries no transform, the world placement is the object's own
        // matrix and must match the placement it had under the old parent.
        EXPECT_TRUE(SamePlacement(WorldOf(PathTo({root.get(), object.get()})), before));
    }
}

TEST_F(ObjectGroupingTest, DetachIntoATransformedParentKeepsThePlacement)
{
    // The source group is turned, and the target group is turned and halved, so the detach must
    // undo one transform and invert another.
    SgRef<SgObject> from = MakeGroup("from", Vec3(1, 1, 0), Rotation(Vec3(0, 0, 1), 0.5));
    SgRef<SgObject> to = MakeGroup("to", Vec3(0, 0, 7), Rotation(Vec3(1, 0, 0), 1.0), Vec3(0.5, 0.5, 0.5));
    SgRef<SgObject> object = MakeObjectWith(MakeCuboid(1, 1, 1).get(), Vec3(2, 0, 0), "object");
    m_root->AddChild(from.get());
    m_root->AddChild(to.get());
    from->AddChild(object.get());
    SgPath inside = PathTo({m_root.get(), from.get(), from->GetInnerGroup(), object.get()});
    const Transform3 before = WorldOf(inside);

    // The target is the group object; the object lands in that group's inner group, the path the
    // next check reads.
    ASSERT_TRUE(SgObject::DetachFromGroup(inside, to.get()));
    EXPECT_TRUE(SamePlacement(WorldOf(PathTo({m_root.get(), to.get(), to->GetInnerGroup(), object.get()})), before));
}

// Bad paths throw, while a target that cannot take the object returns false; in both cases the
// object keeps its parent and place.
TEST_F(ObjectGroupingTest, GroupingRefusesBadInputAndChangesNothing)
{
    SgRef<SgObject> object = MakeObjectWith(MakeCuboid(1, 1, 1).get(), Vec3(5, 0, 0), "object");
    m_root->AddChild(object.get());
    SgPath empty;
    // An empty path has no target at all and throws.
    EXPECT_THROW(object->AttachToGroup(empty, false), SgInvalidArgument);
    // A path of the object alone names no parent to detach from or to take from, so both calls
    // throw.
    SgPath tooShort = PathTo({object.get()});
    EXPECT_THROW(SgObject::DetachFromGroup(tooShort, m_root.get()), SgInvalidArgument);
    EXPECT_THROW(object->AddToGroup(tooShort), SgInvalidArgument);

    // Into itself: refused, and the object stays where it was.
    SgPath self = PathTo({m_root.get(), object.get()});
    // Attaching to itself is refused by the return value, not by an exception.
    EXPECT_FALSE(object->AttachToGroup(self, false));
    EXPECT_EQ(object->GetFirstFather(), m_root.get());
    EXPECT_TRUE(Near(object->GetMove(), Vec3(5, 0, 0)));

    // Into a node that is no group.
    SgRef<SgLight> light = new SgPointLight;
    m_root->AddChild(light.get());
    SgPath toLight = PathTo({m_root.get(), light.get()});
    EXPECT_FALSE(object->AttachToGroup(toLight, false));
    EXPECT_EQ(object->GetFirstFather(), m_root.get());
}

TEST_F(ObjectGroupingTest, AddToGroupMovesAndLinkToGroupShares)
{
    SgRef<SgObject> group = MakeGroup("group", Vec3(9, 0, 0));
    // Both objects are made with no shape, since the checks only concern parents and moves.
    SgRef<SgObject> moved = MakeObjectWith(nullptr, Vec3(1, 0, 0), "moved");
    SgRef<SgObject> shared = MakeObjectWith(nullptr, Vec3(2, 0, 0), "shared");
    m_root->AddChild(group.get());
    m_root->AddChild(moved.get());
    m_root->AddChild(shared.get());

    SgPath toMoved = PathTo({m_root.get(), moved.get()});
    // AddToGroup takes the node at the tail of the path out of its parent and puts it first in the
    // group's inner group.
    ASSERT_TRUE(group->AddToGroup(toMoved));
    EXPECT_EQ(m_root->IndexOf(moved.get()), -1);
    EXPECT_EQ(group->GetInnerGroup()->IndexOf(moved.get()), 0);
    // The local move stays 1, so under the group at 9 the object now sits at world x 10; adding,
    // unlike attaching, does not compensate.
    EXPECT_TRUE(Near(moved->GetMove(), Vec3(1, 0, 0))) << "adding keeps the transform as it is";

    SgPath toShared = PathTo({m_root.get(), shared.get()});
    // LinkToGroup leaves the object under the root and adds the group's inner group as a second
    // parent.
    ASSERT_TRUE(group->LinkToGroup(toShared));
    EXPECT_EQ(shared->GetFatherList().size(), 2u) << "a linked object has both parents";
}

TEST_F(ObjectGroupingTest, UngroupPutsTheObjectsAfterTheGroupWithItsPlacement)
{
    SgRef<SgObject> group = MakeGroup("group", Vec3(1, 1, 1));
    SgRef<SgObject> first = MakeObjectWith(MakeCuboid(1, 1, 1).get(), Vec3(0, 0, 0), "first");
    SgRef<SgObject> second = MakeObjectWith(MakeCuboid(1, 1, 1).get(), Vec3(0, 0, 0), "second");
    // The last object is a later sibling of the group, so the check can show the members go right
    // after the group and before it.
    SgRef<SgObject> last = MakeObjectWith(nullptr, Vec3(0, 0, 0), "last");
    group->AddChild(first.get());
    group->AddChild(second.get());
    m_root->AddChild(group.get());
    m_root->AddChild(last.get());

    // Ungroup returns one path per member placed, each running from the group's parent to the
    // member.
    const SgPathList paths = group->Ungroup();
    EXPECT_EQ(paths.GetCount(), 2);
    ASSERT_EQ(m_root->GetChildsCount(), 4);
    // The group itself stays in its parent, now with an empty inner group.
    EXPECT_EQ(m_root->GetChild(0), group.get()) << "the group stays in its parent";
    EXPECT_EQ(m_root->GetChild(1), first.get()) << "the objects follow the group in their order";
    EXPECT_EQ(m_root->GetChild(2), second.get());
    EXPECT_EQ(m_root->GetChild(3), last.get());
    EXPECT_EQ(group->GetInnerGroup()->GetChildsCount(), 0);
    for (SgObject *object : {first.get(), second.get()}) {
        // Both members sat at the origin inside a group moved by (1, 1, 1), so each now carries
        // that move itself.
        EXPECT_TRUE(Near(object->GetMove(), Vec3(1, 1, 1))) << object->GetName();
        EXPECT_TRUE(paths.IsExist(PathTo({m_root.get(), object})) != 0) << object->GetName();
    }
}

TEST_F(ObjectGroupingTest, UngroupWithSeveralParentsAppliesTheGroupPlacementOnce)
{
    // The same group is a child of both the root and another separator, so it has two parents.
    SgRef<SgSeparator> otherParent = new SgSeparator;
    // A quarter turn about z with a move of (1, 1, 1).
    SgRef<SgObject> group = MakeGroup("group", Vec3(1, 1, 1), Rotation(Vec3(0, 0, 1), kPi / 2));
    SgRef<SgObject> member = MakeObjectWith(MakeCuboid(1, 1, 1).get(), Vec3(1, 0, 0), "member");
    group->AddChild(member.get());
    m_root->AddChild(group.get());
    m_root->AddChild(otherParent.get());
    otherParent->AddChild(group.get());
    const Transform3 before = WorldOf(PathTo({m_root.get(), group.get(), group->GetInnerGroup(), member.get()}));

    const SgPathList paths = group->Ungroup();
    EXPECT_EQ(paths.GetCount(), 2);
    // The member at (1, 0, 0) turned a quarter about z gives (0, 1, 0), and the move adds (1, 1,
    // 1), giving (1, 2, 1); the group's placement is folded in once, not once per parent.
    EXPECT_TRUE(Near(member->GetMove(), Vec3(1, 2, 1), 1e-12));
    EXPECT_TRUE(SamePlacement(WorldOf(PathTo({m_root.get(), member.get()})), before));
    // In the other parent the group is the only child, at index 0, so the member is inserted at
    // index 1.
    EXPECT_EQ(otherParent->IndexOf(member.get()), 1) << "placed right after the group there too";
}

TEST_F(ObjectGroupingTest, UngroupOfAnUnparentedObjectKeepsItsContent)
{
    SgRef<SgObject> group = MakeGroup("group", Vec3(1, 1, 1));
    SgRef<SgObject> member = MakeObjectWith(nullptr, Vec3(0, 0, 0), "member");
    group->AddChild(member.get());
    // A group with no parent has nowhere to put its members, so Ungroup places none and leaves
    // content and move as they were.
    EXPECT_EQ(group->Ungroup().GetCount(), 0);
    EXPECT_EQ(group->GetInnerGroup()->IndexOf(member.get()), 0);
    EXPECT_TRUE(Near(member->GetMove(), Vec3(0, 0, 0)));
}

TEST_F(ObjectGroupingTest, ReplaceChildLeavesTheGivenObjectAsOnlyContent)
{
    SgRef<SgObject> group = MakeGroup("group", Vec3(0, 0, 0));
    SgRef<SgObject> kept = MakeObjectWith(nullptr, Vec3(0, 0, 0), "kept");
    // The first child is held only by the group, through a temporary reference.
    group->AddChild(MakeObjectWith(nullptr, Vec3(0, 0, 0), "a").get());
    group->AddChild(kept.get());
    // ReplaceChild removes every other child, so only the given object is left as content.
    ASSERT_TRUE(group->ReplaceChild(kept.get()));
    ASSERT_EQ(group->GetInnerGroup()->GetChildsCount(), 1);
    EXPECT_EQ(group->GetInnerGroup()->GetChild(0), kept.get());
    // The group is the kept object's parent; taking it in would make a cycle, so the call returns
    // false and leaves the content alone.
    EXPECT_FALSE(kept->ReplaceChild(group.get())) << "an object cannot hold its own parent";
    EXPECT_EQ(group->GetInnerGroup()->GetChild(0), kept.get());
}

TEST_F(ObjectGroupingTest, AlignToCenterMovesThePivotButNotTheObject)
{
    // The measured box runs from (2, 0, -1) to (4, 6, 1), so its centre is (3, 3, 0); the object
    // is moved to x = 5.
    SgRef<SgObject> object = MakeObjectWith(MakeMeasured(Vec3f(2, 0, -1), Vec3f(4, 6, 1)).get(), Vec3(5, 0, 0));
    SgTransform *own = object->GetTransform();
    // A turn, an uneven scale and a scale orientation, so the pivot enters the matrix in every
    // part and the move must compensate for the new pivot exactly.
    own->m_rotation = Rotation(Vec3(0, 1, 1), 0.8);
    own->m_scaleFactor = Vec3(1, 2, 3);
    own->m_scaleOrientation = Rotation(Vec3(1, 0, 0), 0.2);
    m_root->AddChild(object.get());
    const Transform3 before = own->GetMatrix();
    EXPECT_FALSE(object->IsAlignedToCenter());

    ASSERT_TRUE(object->AlignToCenter());
    // The tolerance is 1e-6 because the box is given in single precision.
    EXPECT_TRUE(Near(object->GetCenter(), Vec3(3, 3, 0), 1e-6));
    // Moving the pivot leaves the composed matrix unchanged, so the object does not move on
    // screen.
    EXPECT_TRUE(SamePlacement(own->GetMatrix(), before));
    EXPECT_TRUE(object->IsAlignedToCenter());

    // Within the tolerance counts as aligned.
    object->SetCenter(Vec3(3.0005, 3, 0));
    EXPECT_TRUE(object->IsAlignedToCenter());
    object->SetCenter(Vec3(3.002, 3, 0));
    EXPECT_FALSE(object->IsAlignedToCenter());
}

TEST_F(ObjectGroupingTest, AutoCenterKeepsACentredPivotCentred)
{
    SgRef<MeasuredShape> shape = MakeMeasured(Vec3f(0, 0, 0), Vec3f(2, 2, 2));
    SgRef<SgObject> centred = MakeObjectWith(shape.get());
    // The pivot is first put on the centre (1, 1, 1), so the start of the auto align sees a
    // centred pivot.
    centred->AlignToCenter();
    centred->StartAutoCenterAlign();
    // The box grows along x between the start and the finish, which moves its centre to (2, 1, 1).
    shape->m_box = Range<Vec3f>(Vec3f(0, 0, 0), Vec3f(4, 2, 2));
    centred->FinishAutoCenterAlign();
    // A pivot that was centred at the start follows the new centre at the finish.
    EXPECT_TRUE(Near(centred->GetCenter(), Vec3(2, 1, 1), 1e-6));

    SgRef<MeasuredShape> other = MakeMeasured(Vec3f(0, 0, 0), Vec3f(2, 2, 2));
    SgRef<SgObject> offCentre = MakeObjectWith(other.get());
    // Here the pivot stays at the origin while the box centre is (1, 1, 1), so the start sees it
    // off the centre and the finish leaves it there.
    offCentre->StartAutoCenterAlign();
    offCentre->FinishAutoCenterAlign();
    EXPECT_TRUE(Near(offCentre->GetCenter(), Vec3(0, 0, 0))) << "a pivot off the centre stays put";
}

TEST_F(ObjectGroupingTest, BoxFacesAsPolygons)
{
    // A 1 by 2 by 3 box at the origin, so every corner coordinate tells which extent it comes
    // from.
    const Range<Vec3f> box(Vec3f(0, 0, 0), Vec3f(1, 2, 3));
    struct Case {
        Range<Vec3f>::BOX3_SIZE extent;
        Vec3 corners[4];
    };
    // The corners are listed in the order the polygon gives them; the X_MIN face, for example,
    // lies in the plane x = 0 and runs from (0, 2, 3) down to (0, 2, 0).
    const Case cases[] = {
        {Range<Vec3f>::X_MIN, {{0, 2, 3}, {0, 0, 3}, {0, 0, 0}, {0, 2, 0}}},
        {Range<Vec3f>::Z_MIN, {{0, 2, 0}, {0, 0, 0}, {1, 0, 0}, {1, 2, 0}}},
        {Range<Vec3f>::Z_MAX, {{1, 2, 3}, {1, 0, 3}, {0, 0, 3}, {0, 2, 3}}},
    };
    for (const Case &c : cases) {
        // The enum is traced as an int so a failure names the face.
        SCOPED_TRACE(int(c.extent));
        std::unique_ptr<CPolygon> polygon = SgObject::ConvertToPolygon(box, c.extent);
        ASSERT_TRUE(polygon);
        ASSERT_EQ(polygon->GetSize(), 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(Near(polygon->GetPointAt(i), c.corners[i])) << "corner " << i;
    }
    // BOX3_FACES is no single face, so no polygon is returned.
    EXPECT_FALSE(SgObject::ConvertToPolygon(box, Range<Vec3f>::BOX3_FACES));
}

TEST_F(ObjectGroupingTest, AttachUnderATinyScaleKeepsThePlacement)
{
    // A scale of 1e-5 on every axis is tiny but invertible, so the group must take the object.
    SgRef<SgObject> group = MakeGroup("group", Vec3(1, 0, 0), Rotation(), Vec3(1e-5, 1e-5, 1e-5));
    SgRef<SgObject> object = MakeObjectWith(MakeCuboid(1, 1, 1).get(), Vec3(4, 0, 0), "object");
    m_root->AddChild(group.get());
    m_root->AddChild(object.get());
    // The world placement is the path matrix times the object's own matrix, computed the same way
    // before and after so the two compare directly.
    const Transform3 before =
        SgGetTransformAction::PathMatrix(PathTo({m_root.get(), object.get()})) * object->GetTransform()->GetMatrix();

    SgPath target = PathTo({m_root.get(), group.get()});
    ASSERT_TRUE(object->AttachToGroup(target, false));
    const Transform3 after = SgGetTransformAction::PathMatrix(
        PathTo({m_root.get(), group.get(), group->GetInnerGroup(), object.get()})) * object->GetTransform()->GetMatrix();
    EXPECT_TRUE(SamePlacement(after, before)) << "a group in microns is no singular group";
    // The world x stays 4 and the group sits at 1, so the local move is (4 - 1) / 1e-5 = 3e5; the
    // tolerance of 1e-3 allows for a value that large.
    EXPECT_TRUE(Near(object->GetMove(), Vec3(3e5, 0, 0), 1e-3));
}

// A parent whose scale flattens an axis cannot take a child without moving
// it: attaching, detaching into it and ungrouping it refuse and say so. A
// parent scaled very unevenly but invertible is no singular parent.
TEST_F(ObjectGroupingTest, SingularParentsAreRefusedAndInvertibleOnesKeepThePlacement)
{
    struct Case {
        const char *what;
        Vec3 parentScale;
        bool accepted;
    };
    // A zero scale on any axis makes a parent singular; the last two cases are extreme but have no
    // zero, so they must be accepted.
    const Case cases[] = {
        {"a flat parent", Vec3(1, 1, 0), false},
        {"a parent flat in two axes", Vec3(0, 1, 0), false},
        {"microns along x, kilometres along z", Vec3(1e-5, 1, 1e4), true},
        {"tiny everywhere, one axis much less", Vec3(1e-3, 1e-3, 1e-9), true},
    };
    for (const Case &c : cases) {
        SgRef<SgSeparator> root = MakeSceneRoot();
        SgRef<SgObject> parent = MakeGroup("parent", Vec3(0, 0, 0), Rotation(), c.parentScale);
        SgRef<SgObject> object = MakeObjectWith(MakeCuboid(1, 1, 1).get(), Vec3(1, 2, 3), "object");
        root->AddChild(parent.get());
        root->AddChild(object.get());
        const Transform3 before = WorldOf(PathTo({root.get(), object.get()}));

        // Attach.
        SgDiagCapture capture;
        SgPath target = PathTo({root.get(), parent.get()});
        EXPECT_EQ(object->AttachToGroup(target, false), c.accepted) << c.what;
        const SgPath inside = PathTo({root.get(), parent.get(), parent->GetInnerGroup(), object.get()});
        if (c.accepted) {
            EXPECT_TRUE(SamePlacement(WorldOf(inside), before)) << c.what;
            EXPECT_EQ(capture.Count(), 0) << c.what << ": " << capture.GetText();
        } else {
            // A refused attach leaves the object under the root with its move (1, 2, 3).
            EXPECT_EQ(object->GetFirstFather(), root.get()) << c.what << ": the object stays where it was";
            EXPECT_TRUE(Near(object->GetMove(), Vec3(1, 2, 3))) << c.what;
            EXPECT_TRUE(capture.Contains("cannot be placed under")) << c.what << ": " << capture.GetText();
        }

        // Detach from a plain group into the parent.
        SgRef<SgObject> from = MakeGroup("from", Vec3(0, 0, 0));
        SgRef<SgObject> other = MakeObjectWith(MakeCuboid(1, 1, 1).get(), Vec3(1, 2, 3), "other");
        root->AddChild(from.get());
        from->AddChild(other.get());
        SgPath fromPath = PathTo({root.get(), from.get(), from->GetInnerGroup(), other.get()});
        // The capture is cleared before each step so each step's message is checked on its own.
        capture.Clear();
        EXPECT_EQ(SgObject::DetachFromGroup(fromPath, parent.get()), c.accepted) << c.what;
        if (c.accepted) {
            EXPECT_TRUE(SamePlacement(
                WorldOf(PathTo({root.get(), parent.get(), parent->GetInnerGroup(), other.get()})), before))
                << c.what;
        } else {
            EXPECT_EQ(other->GetFirstFather(), from->GetInnerGroup()) << c.what;
            EXPECT_TRUE(Near(other->GetMove(), Vec3(1, 2, 3))) << c.what;
            EXPECT_TRUE(capture.Contains("cannot be placed under")) << c.what << ": " << capture.GetText();
        }

        // Ungroup the parent with a member inside.
        SgRef<SgObject> member = MakeObjectWith(MakeCuboid(1, 1, 1).get(), Vec3(1, 2, 3), "member");
        parent->AddChild(member.get());
        const Transform3 memberBefore =
            WorldOf(PathTo({root.get(), parent.get(), parent->GetInnerGroup(), member.get()}));
        capture.Clear();
        const SgPathList placed = parent->Ungroup();
        if (c.accepted) {
            EXPECT_GE(placed.GetCount(), 1) << c.what;
            EXPECT_TRUE(SamePlacement(WorldOf(PathTo({root.get(), member.get()})), memberBefore)) << c.what;
        } else {
            // A refused ungroup places nothing and leaves the member in the parent's inner group
            // with its move.
            EXPECT_EQ(placed.GetCount(), 0) << c.what;
            EXPECT_EQ(member->GetFirstFather(), parent->GetInnerGroup()) << c.what;
            EXPECT_TRUE(Near(member->GetMove(), Vec3(1, 2, 3))) << c.what;
            EXPECT_TRUE(capture.Contains("cannot be ungrouped")) << c.what << ": " << capture.GetText();
        }
    }
}

// A turned object under a parent scaled unevenly along turned axes: its world
// matrix has shear in the frame of any single rotation, and only a new scale
// orientation can hold it. Attach, detach and ungroup keep it all the same.
TEST_F(ObjectGroupingTest, PlacementUnderAnUnevenlyScaledTurnedParentIsKeptExactly)
{
    // Each case turns the parent and scales it unevenly, and two give the object a pivot, so the
    // object's world matrix cannot be split into one turn and an axis scale.
    struct Case {
        const char *what;
        Rotation parentRotation;
        Vec3 parentScale;
        Rotation parentScaleOrientation;
        Vec3 objectCenter;
    };
    const Case cases[] = {
        {"scaled along turned axes", Rotation(Vec3(1, 1, 0), 0.8), {3, 1, 0.25}, Rotation(), {0, 0, 0}},
        {"with a scale orientation and a pivot", Rotation(Vec3(0, 0, 1), -0.6), {0.5, 2, 4},
         Rotation(Vec3(1, 0, 1), 0.4), {1, -2, 0.5}},
        {"mirrored", Rotation(Vec3(0, 1, 0), 1.1), {-2, 1, 1.5}, Rotation(), {0, 0, 0}},
        {"strongly uneven", Rotation(Vec3(1, 2, 3), 2.5), {1e-3, 1, 1e3}, Rotation(), {0.25, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SgRef<SgSeparator> root = MakeSceneRoot();
        SgRef<SgObject> parent = MakeGroup("parent", Vec3(1, -2, 3), c.parentRotation, c.parentScale);
        // The parent's own scale orientation is set after the placement, which sets only move,
        // turn and scale.
        parent->GetTransform()->m_scaleOrientation = c.parentScaleOrientation;
        SgRef<SgObject> object = MakeObjectWith(MakeCuboid(1, 1, 1).get(), Vec3(5, 1, -2), "object");
        SgTransform *own = object->GetTransform();
        own->m_rotation = Rotation(Vec3(1, 0, 1), 0.9);
        own->m_scaleFactor = Vec3(1, 2, 0.5);
        own->m_center = c.objectCenter;
        root->AddChild(parent.get());
        root->AddChild(object.get());
        const Transform3 before = WorldOf(PathTo({root.get(), object.get()}));

        SgPath target = PathTo({root.get(), parent.get()});
        // The object goes from the root into the parent, back to the root, and in again before the
        // ungroup, and every step is checked against the same world placement.
        ASSERT_TRUE(object->AttachToGroup(target, false));
        SgPath inside = PathTo({root.get(), parent.get(), parent->GetInnerGroup(), object.get()});
        EXPECT_TRUE(SamePlacement(WorldOf(inside), before)) << "attach";
        // The attach keeps the pivot even when it has to find a new scale orientation.
        EXPECT_TRUE(Near(own->m_center.Get(), c.objectCenter)) << "the pivot stays";

        ASSERT_TRUE(SgObject::DetachFromGroup(inside, root.get()));
        EXPECT_TRUE(SamePlacement(WorldOf(PathTo({root.get(), object.get()})), before)) << "detach";

        ASSERT_TRUE(object->AttachToGroup(target, false));
        const SgPathList placed = parent->Ungroup();
        // The object is the only member of the parent, so exactly one is placed.
        ASSERT_EQ(placed.GetCount(), 1);
        EXPECT_TRUE(SamePlacement(WorldOf(PathTo({root.get(), object.get()})), before)) << "ungroup";
    }
}

// Taken into a group that is only moved and given back (attached and
// detached, or grouped and ungrouped), an object's turn and scale are not
// decomposed again from a matrix: they keep their values bit for bit (a
// rotation of 0.7 came back 0.6999999999999995), and a zero of its place
// stays zero where it turns about its origin.
TEST_F(ObjectGroupingTest, AGroupThatOnlyMovesGivesBackTurnAndScaleExactly)
{
    // Placements of the object, including a pivot off the origin and a mirror, each tried inside
    // every group move below and with both ways out.
    struct Placement {
        const char *what;
        Vec3 translation;
        Rotation rotation;
        Vec3 scale;
        Vec3 center;
    } const placements[] = {
        {"turned about z, stretched", Vec3(-4, 0.5, 0), Rotation(Vec3(0, 0, 1), 0.7), Vec3(2, 1, 1), Vec3(0, 0, 0)},
        {"tilted", Vec3(0.25, 0, -1), Rotation(Vec3(1, 0, 0), 0.3), Vec3(1, 1, 1), Vec3(0, 0, 0)},
        {"shrunk", Vec3(4, -2, 0), Rotation(), Vec3(0.5, 0.5, 0.5), Vec3(0, 0, 0)},
        {"turned about a slant axis around a pivot", Vec3(0, 0, 0), Rotation(Vec3(1, 2, 3), 2.1),
         Vec3(0.83, 3, 1e-3), Vec3(0.1, -0.2, 7)},
        {"mirrored, far away", Vec3(1e6, -3e5, 0), Rotation(Vec3(0, 1, 0), -1.2), Vec3(-1, 1, 1), Vec3(0, 0, 0)},
    };
    // Round and long-fraction moves; adding and subtracting a long fraction in double precision
    // can round, which the exact checks below must survive.
    const Vec3 moves[] = {Vec3(2, 0, 0), Vec3(-0.5271706581115723, -0.22776669263839722, -0.9631063938140869),
                          Vec3(1e-3, 12345.678, -7)};
    // Five placements, three moves and two ways out give thirty runs.
    for (const Placement &p : placements)
        for (const Vec3 &move : moves)
            for (const bool ungroup : {false, true}) {
                SCOPED_TRACE(std::string(p.what) + " in a group at " + Text(move) +
                             (ungroup ? ", ungrouped" : ", detached"));
                // A fresh root for every run, so no group from an earlier run stays in the scene.
                m_root = MakeSceneRoot();
                SgRef<SgObject> group = MakeGroup("group", move);
                SgRef<SgObject> object = MakeObjectWith(MakeCuboid(1, 2, 3).get(), Vec3(0, 0, 0), "object");
                SgTransform *transform = object->GetTransform();
                // The pivot is set before the placement, and the stored values are read back
                // afterwards, so the baseline is what the transform actually holds.
                transform->m_center.Set(p.center);
                SetPlacement(transform, p.translation, p.rotation, p.scale);
                const Vec3 translation = transform->m_translation.Get();
                const Rotation rotation = transform->m_rotation.Get();
                const Vec3 scale = transform->m_scaleFactor.Get();
                m_root->AddChild(group.get());
                m_root->AddChild(object.get());

                SgPath target = PathTo({m_root.get(), group.get()});
                ASSERT_TRUE(object->AttachToGroup(target, false));
                if (ungroup) {
                    group->Ungroup();
                } else {
                    SgPath inside = PathTo({m_root.get(), group.get(), group->GetInnerGroup(), object.get()});
                    ASSERT_TRUE(SgObject::DetachFromGroup(inside, m_root.get()));
                }
                // The angle must match exactly, not within a tolerance; seventeen digits in the
                // message show every bit of both values.
                EXPECT_EQ(transform->m_rotation.Get().GetAngle(), rotation.GetAngle())
                    << std::setprecision(17) << transform->m_rotation.Get().GetAngle() << " instead of "
                    << rotation.GetAngle();
                // Axis, scale and pivot are compared exactly as well.
                EXPECT_EQ(transform->m_rotation.Get().GetAxis(), rotation.GetAxis());
                EXPECT_EQ(transform->m_scaleFactor.Get(), scale);
                EXPECT_EQ(transform->m_center.Get(), p.center);
                // The translation tolerance grows with its length: for "mirrored, far away" the
                // length is about 1.044e6, giving a tolerance of about 1.044e-3.
                EXPECT_TRUE(Near(transform->m_translation.Get(), translation, 1e-9 * (1 + translation.Length())));
                // Around its origin (no pivot elsewhere) the place is the
                // translation itself: a zero of it is moved by the group's
                // move and back, which gives zero again.
                for (int i = 0; i < 3; ++i) {
                    // Zero components are checked only for placements with no pivot, where the
                    // move alone gives the place.
                    if (translation[i] == 0 && p.center == Vec3(0, 0, 0)) {
                        EXPECT_EQ(transform->m_translation.Get()[i], 0.0) << "axis " << i;
                    }
                }
            }
}

// Without the measures the standard actions install, every member that
// measures refuses with a clear error before it changes anything.
class ObjectWithoutMeasuresTest : public ObjectGroupingTest {
protected:
    // The base set-up runs first so the scene root exists; then the installed measures are saved
    // and none are installed.
    void SetUp() override
    {
        ObjectGroupingTest::SetUp();
        m_installed = &SgObjectMeasures::Get();
        SgObjectMeasures::Install(nullptr);
    }
    // The saved measures are put back so later tests can measure again.
    void TearDown() override { SgObjectMeasures::Install(m_installed); }

    const SgObjectMeasures *m_installed = nullptr;
};

TEST_F(ObjectWithoutMeasuresTest, MeasuringMembersThrowAndLeaveTheSceneAsItWas)
{
    SgRef<SgObject> group = MakeGroup("group", Vec3(2, 0, 0));
    SgRef<SgObject> object = MakeObjectWith(MakeCuboid(1, 2, 3).get(), Vec3(5, 0, 0), "object");
    m_root->AddChild(group.get());
    m_root->AddChild(object.get());
    // A skeleton with no parent is enough to reach its measuring member.
    SgRef<SgSkeleton> skeleton = new SgSkeleton;
    // The paths are built once; each call copies its path, since the members take a non-const
    // path.
    const SgPath toGroup = PathTo({m_root.get(), group.get()});
    const SgPath toObject = PathTo({m_root.get(), object.get()});

    struct Case {
        const char *member;
        std::function<void()> call;
    };
    // Each case calls one measuring member; the checks after it read the scene as the test built
    // it.
    const Case cases[] = {
        {"AttachToGroup", [&] { SgPath path = toGroup; object->AttachToGroup(path, false); }},
        {"AttachToGroup linked", [&] { SgPath path = toGroup; object->AttachToGroup(path, true); }},
        {"DetachFromGroup", [&] { SgPath path = toObject; SgObject::DetachFromGroup(path, group.get()); }},
        {"AlignToCenter", [&] { object->AlignToCenter(); }},
        {"IsAlignedToCenter", [&] { object->IsAlignedToCenter(); }},
        {"GetBoundingBox own", [&] { object->GetBoundingBox(true, nullptr); }},
        {"GetBoundingBox of a node", [&] { object->GetBoundingBox(false, group.get()); }},
        {"MeasureRoofHeight", [&] { skeleton->MeasureRoofHeight(); }},
    };
    for (const Case &c : cases) {
        // Every member must throw SgStateError when no measures are installed.
        EXPECT_THROW(c.call(), SgStateError) << c.member << " without measures";
        // After each throw the object still has only the root as parent, its move, a pivot at the
        // origin, and an empty group.
        EXPECT_EQ(object->GetFatherList().size(), 1u) << c.member << " changed the object's parents";
        EXPECT_EQ(object->GetFirstFather(), m_root.get()) << c.member << " moved the object";
        EXPECT_TRUE(Near(object->GetMove(), Vec3(5, 0, 0))) << c.member << " changed the placement";
        EXPECT_TRUE(Near(object->GetCenter(), Vec3(0, 0, 0))) << c.member << " changed the pivot";
        EXPECT_EQ(group->GetInnerGroup()->GetChildList().size(), 0u) << c.member << " filled the group";
    }
}

