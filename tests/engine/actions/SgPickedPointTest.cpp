// Pick hits: their copy rules, the fixed index table, the normal carried
// into the object's frame, and the filters that choose among hits.
#include <numbers>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/actions/MeasureTestNodes.h"
#include "engine/actions/PickedPointQuery.h"
#include "engine/actions/SgPickedPoint.h"
#include "engine/actions/SgSelectionHandlerInterface.h"
#include "platform/Notifier.h"

namespace {


// Records the messages instead of showing them.
class RecordingNotifier : public Notifier {
public:
    // Joins caption and text as "caption: text" and answers Ok whatever buttons are offered, so a
    // failure report such as the one GetNormal gives becomes a string the tests can compare.
    int Message(const std::string &text, const std::string &caption, Buttons, Icon) override
    {
        m_messages.push_back(caption + ": " + text);
        return Ok;
    }
    std::vector<std::string> m_messages;
};

class PickedPointTest : public ::testing::Test {
protected:
    // Registers the measure test classes once for the whole suite, before any test builds nodes.
    static void SetUpTestSuite() { InitMeasureTestClasses(); }
    // SetNotifier hands back the notifier it replaces; TearDown puts that one back, so messages
    // from later suites are not caught here.
    void SetUp() override { m_previous = SetNotifier(&m_notifier); }
    void TearDown() override { SetNotifier(m_previous); }

    RecordingNotifier m_notifier;
    Notifier *m_previous = nullptr;
};

} // namespace

TEST_F(PickedPointTest, CopiesDropTheLocalNormalAndAssignmentKeepsItsOwnFlag)
{
    SgPickedPoint source;
    source.m_LocalNormal = Vec3(1, 0, 0);
    source.m_bNormalComputed = true;
    source.m_dDistance = 0.25;
    source.SetIndex(0, 7);

    // A copy takes the computed flag, distance and indices but starts with a zero local normal.
    const SgPickedPoint copy(source);
    EXPECT_EQ(copy.m_LocalNormal, Vec3(0, 0, 0));
    EXPECT_TRUE(copy.m_bNormalComputed);
    EXPECT_EQ(copy.m_dDistance, 0.25);
    EXPECT_EQ(copy.m_Indices[0], 7);

    SgPickedPoint assigned;
    assigned.m_LocalNormal = Vec3(0, 1, 0);
    // Assignment takes the indices but leaves the target's own local normal (0,1,0) and its unset
    // computed flag, even though the source's flag is set.
    assigned = source;
    EXPECT_EQ(assigned.m_LocalNormal, Vec3(0, 1, 0));
    EXPECT_FALSE(assigned.m_bNormalComputed);
    EXPECT_EQ(assigned.m_Indices[0], 7);
}

TEST_F(PickedPointTest, MoreIndicesThanTheTableHoldsAreRefused)
{
    SgPickedPoint hit;
    // One entry more than the table holds, all 3, so the refused call below has data it could
    // overrun with.
    std::vector<int> indices(SgPickedPoint::kMaxIndices + 1, 3);
    // Exactly kMaxIndices entries are accepted and reach the last slot.
    EXPECT_TRUE(hit.SetIndices(indices.data(), SgPickedPoint::kMaxIndices));
    EXPECT_EQ(hit.m_Indices.back(), 3);

    const std::vector<int> fewer = {1, 2};
    // A shorter list fills its slots and resets every slot after it to -1.
    EXPECT_TRUE(hit.SetIndices(fewer.data(), 2));
    EXPECT_EQ(hit.m_Indices[1], 2);
    EXPECT_EQ(hit.m_Indices[2], -1) << "the rest is cleared";

    // A count above the table or below zero, and a single index at kMaxIndices, are each refused.
    EXPECT_FALSE(hit.SetIndices(indices.data(), SgPickedPoint::kMaxIndices + 1));
    EXPECT_FALSE(hit.SetIndices(indices.data(), -1));
    EXPECT_FALSE(hit.SetIndex(SgPickedPoint::kMaxIndices, 1));
    EXPECT_EQ(hit.m_Indices[0], 1) << "a refused call changes nothing";
    // Reading past the table gives -1 rather than failing.
    EXPECT_EQ(hit.GetIndex(SgPickedPoint::kMaxIndices), -1);
}

TEST_F(PickedPointTest, NormalIsTurnedByTheObjectPlacement)
{
    SgRef<SgSeparator> root = MakeSceneRoot();
    SgRef<MeasuredShape> shape = MakeCuboid(1, 1, 1);
    shape->m_normal = Vec3(1, 0, 0);
    SgRef<SgObject> object = MakeObjectWith(shape.get(), Vec3(10, 0, 0));
    // The shape's normal (1,0,0) turned a quarter turn about z becomes (0,1,0); the expected
    // result shows that neither the translation by 10 nor the uniform scale of 3 reaches it.
    object->GetTransform()->m_rotation = Rotation(Vec3(0, 0, 1), std::numbers::pi / 2);
    object->GetTransform()->m_scaleFactor = Vec3(3, 3, 3);
    root->AddChild(object.get());

    SgPickedPoint hit;
    hit.m_Path.Append(root.get());
    hit.m_Path.Append(object.get());
    const Vec3 normal = hit.GetNormal();
    EXPECT_NEAR(normal.x, 0, 1e-12);
    EXPECT_NEAR(normal.y, 1, 1e-12);
    // The computed normal is cached in m_Normal and flagged, and nothing is reported.
    EXPECT_EQ(hit.m_Normal, normal);
    EXPECT_TRUE(hit.m_bNormalComputed);
    EXPECT_TRUE(m_notifier.m_messages.empty());
}

TEST_F(PickedPointTest, NormalOfAPathWithoutShapeIsReportedAndDefaults)
{
    SgRef<SgObject> empty = MakeObjectWith(nullptr);
    SgPickedPoint hit;
    hit.m_Path.Append(empty.get());
    hit.m_Normal = Vec3(1, 1, 1);
    // With no shape on the path, GetNormal returns (0,0,1), leaves the stored normal as it was and
    // reports exactly one error.
    EXPECT_EQ(hit.GetNormal(), Vec3(0, 0, 1));
    EXPECT_EQ(hit.m_Normal, Vec3(1, 1, 1)) << "the failed normal is not stored";
    ASSERT_EQ(m_notifier.m_messages.size(), 1u);
    EXPECT_EQ(m_notifier.m_messages[0], "Error: SgPickedPoint::GetNormal() - failed");
}

TEST_F(PickedPointTest, FiltersChooseHitsByPath)
{
    SgRef<SgSeparator> root = MakeSceneRoot();
    SgRef<MeasuredShape> shape = MakeCuboid(1, 1, 1);
    SgRef<SgObject> object = MakeObjectWith(shape.get(), Vec3(0, 0, 0), "Crate");
    root->AddChild(object.get());
    SgPickedPoint hit;
    // The hit's path runs root, object, the object's inner group, shape; missed keeps an empty
    // path.
    for (SgNode *node : {static_cast<SgNode *>(root.get()), static_cast<SgNode *>(object.get()),
                         static_cast<SgNode *>(object->GetInnerGroup()), static_cast<SgNode *>(shape.get())})
        hit.m_Path.Append(node);
    SgPickedPoint missed;

    PickedPointQuery all;
    PickedPointQueryClassID shapes(SgShape::ClassID());
    PickedPointQueryClassID objects(SgObject::ClassID());
    PickedPointQueryShape thisShape(shape.get());
    PickedPointQueryName rootName("root");
    PickedPointQueryName otherName("Barrel");
    PickedPointQueryObjName objectName("Crate");
    PickedPointQueryObjName rootAsObject("root");
    struct Case {
        const char *what;
        PickedPointQuery *query;
        bool acceptsHit;
    };
    // shapes accepts the hit and otherName refuses it, so and is false, or is true, not both is
    // true and neither is false.
    PickedPointQueryCompose both(&shapes, &otherName, PickedPointQueryCompose::kAnd);
    PickedPointQueryCompose either(&shapes, &otherName, PickedPointQueryCompose::kOr);
    PickedPointQueryCompose notBoth(&shapes, &otherName, PickedPointQueryCompose::kNotBoth);
    PickedPointQueryCompose neither(&shapes, &otherName, PickedPointQueryCompose::kNeither);
    // Mode 7 is none of the named modes and refuses the hit even though both of its parts accept
    // it.
    PickedPointQueryCompose unknownMode(&all, &all, 7);
    const Case cases[] = {
        {"base", &all, true},
        {"derived from shape", &shapes, true},
        {"last node an object", &objects, false},
        {"that shape", &thisShape, true},
        {"a node named root", &rootName, true},
        {"a node named Barrel", &otherName, false},
        {"object named Crate", &objectName, true},
        {"object named root", &rootAsObject, false},
        {"and", &both, false},
        {"or", &either, true},
        {"not both", &notBoth, true},
        {"neither", &neither, false},
        {"unknown mode", &unknownMode, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.query->Accept(hit), c.acceptsHit) << c.what;
        // all, notBoth and neither are skipped on the empty path: all accepts anything, and two
        // refusing parts make not both and neither true.
        if (c.query != &all && c.query != &notBoth && c.query != &neither) {
            EXPECT_FALSE(c.query->Accept(missed)) << c.what << " on a hit without a path";
        }
    }
}

TEST_F(PickedPointTest, SnapAndSelectFiltersAskThePathAndTheHandler)
{
    class Handler : public SgSelectionHandlerInterface {
    public:
        void Select(const SgPath &, int) override {}
        void Deselect(SgPath &, bool) override {}
        // Accepts only paths of more than one node, so the hit stops being selectable once its
        // last node is removed.
        bool IsSelectable(SgPath &path) override { return path.GetCount() > 1; }
        PathFixup GetPathFixup() const override { return {}; }
        void SetPathFixup(PathFixup) override {}
        void ClearCurrentManipulator() override {}
        void SetContextParent(SgObject *) override {}
    } handler;

    SgRef<SgObject> object = MakeObjectWith(nullptr);
    SgRef<SgSeparator> root = MakeSceneRoot();
    root->AddChild(object.get());
    SgPickedPoint hit;
    hit.m_Path.Append(root.get());
    hit.m_Path.Append(object.get());

    PickedPointQuerySnapable snap;
    // The object's default select mode lets snapping accept the hit; a select mode of 0 refuses
    // it.
    EXPECT_TRUE(snap.Accept(hit));
    object->m_selectMode = 0;
    EXPECT_FALSE(snap.Accept(hit));

    PickedPointQuerySelectable selectable(&handler);
    EXPECT_TRUE(selectable.Accept(hit));
    hit.m_Path.DeleteLast();
    EXPECT_FALSE(selectable.Accept(hit));
    // Without a handler every hit is refused.
    PickedPointQuerySelectable noHandler(nullptr);
    EXPECT_FALSE(noHandler.Accept(hit));
}
