/*
 * Checks SgTransform against a reference built separately: a Decomposed record holds field values,
 * Store writes them into a node, and Expected composes the same values through a hand-written
 * Rodrigues rotation and MatrixOf, which reads a matrix off the images of the origin and the axes.
 * Each case compares the node's GetMatrix with that reference by largest element difference.
 * Traversal tests put nodes into a separator ahead of a PlacementProbe and read the matrix it saw;
 * the fixture's SetUp must run InitPlacementTestClasses before any of this. Limit tests swap the
 * process-wide limit module factory and restore it before any assertion can end the test.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "tests/engine/nodes/properties/PlacementTestSupport.h"
#include "engine/core/DxInput.h"
#include "engine/core/DxOutput.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/nodes/properties/SgMaterial.h"
#include "engine/nodes/properties/SgTransform.h"
#include "engine/nodes/properties/SgTransformConstraint.h"

namespace {

// Used for the pi/2 and pi/4 turns in the expected values.
constexpr double kPi = std::numbers::pi;
// Absolute bound on the largest element difference between two matrices; the ChangePivot checks
// use the looser 1e-9 because the node solves for new fields there.
constexpr double kTolerance = 1e-12;

// Rodrigues' formula, written out here so that the expected matrices do not
// come from the rotation code under test.
Vec3 Turn(const Vec3 &axis, double angle, const Vec3 &v)
{
    // The axis is normalised first, so cases may pass axes such as (1, 1, 0) or (1, 2, 3).
    // Example: axis z, angle pi/2, v = (1, 0, 0) gives 0 * v + (0, 1, 0) * 1 + 0 = (0, 1, 0).
    const Vec3 k = axis / axis.Length();
    return v * std::cos(angle) + k.Cross(v) * std::sin(angle) + k * (k.Dot(v) * (1.0 - std::cos(angle)));
}

// The matrix of a point map, from the images of the origin and the unit axes.
Mat4 MatrixOf(const std::function<Vec3(const Vec3 &)> &map)
{
    // Subtracting the origin's image turns each axis image into a column of the linear part, and
    // the origin's image becomes the translation column; every map passed here is affine, which
    // this reading needs.
    const Vec3 origin = map(Vec3(0, 0, 0));
    const Vec3 images[3] = {map(Vec3(1, 0, 0)) - origin, map(Vec3(0, 1, 0)) - origin,
                            map(Vec3(0, 0, 1)) - origin};
    // Only the top three rows are written; the bottom row is whatever Mat4's constructor leaves
    // there.
    Mat4 m;
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row)
            m.Set(row, col, images[col][row]);
    for (int row = 0; row < 3; ++row)
        m.Set(row, 3, origin[row]);
    return m;
}

// Field values for one node, with neutral defaults, so designated initializers name only the
// fields a case changes, while positional braces fill all eight in declaration order.
struct Decomposed {
    Vec3 translation{0, 0, 0};
    Vec3 axis{0, 0, 1};
    double angle = 0.0;
    Vec3 center{0, 0, 0};
    Vec3 scale{1, 1, 1};
    Vec3 soAxis{0, 0, 1};
    double soAngle = 0.0;
    int matrixConfig = 0;
};

void Store(SgTransform &node, const Decomposed &d)
{
    node.m_translation = d.translation;
    // Rotations are stored as axis and angle, so an angle of 0 gives no turn whatever the axis.
    node.m_rotation = Rotation(d.axis, d.angle);
    node.m_center = d.center;
    node.m_scaleFactor = d.scale;
    node.m_scaleOrientation = Rotation(d.soAxis, d.soAngle);
    node.m_matrixConfig = d.matrixConfig;
}

// About the centre: into the scale orientation's frame, scale, turn by the
// rotation there, back out of that frame; then place the pivot.
Mat4 Expected(const Decomposed &d)
{
    return MatrixOf([&](const Vec3 &p) {
        // Worked case: centre (1, 0, 0), config 0, the rest default, gives q = p - (1, 0, 0) and
        // pivot 0, so the origin lands at (-1, 0, 0); with config 1 the pivot becomes (1, 0, 0)
        // and every point maps to itself.
        Vec3 q = p - d.center;
        // The negative angle takes points into the scale orientation's frame and the later
        // positive one takes them back, so the scale acts along the turned axes.
        q = Turn(d.soAxis, -d.soAngle, q);
        q = Vec3(q.x * d.scale.x, q.y * d.scale.y, q.z * d.scale.z);
        q = Turn(d.axis, d.angle, q);
        q = Turn(d.soAxis, d.soAngle, q);
        // Only matrixConfig 1 adds the centre to the pivot; 0, 2 and any other value use the
        // translation alone.
        const Vec3 pivot = d.matrixConfig == 1 ? d.translation + d.center : d.translation;
        return pivot + q;
    });
}

Mat4 MatrixOf(SgTransform &node)
{
    // Takes the 4x4 matrix out of the node's Transform3 for comparison.
    return node.GetMatrix().GetMatrix();
}

class SgTransformTest : public ::testing::Test {
protected:
    // Runs before every test of this fixture, and of SgTransformLimitTest, whose SetUp calls it
    // first.
    void SetUp() override { InitPlacementTestClasses(); }

    // The matrix the probe sees after the given nodes, all in one separator.
    Mat4 SeenAfter(std::initializer_list<SgNode *> nodes)
    {
        // The root is held by SgRef while the caller's nodes are added as children, and the probe
        // goes last so it sees the state after all of them.
        SgRef<SgSeparator> root = new SgSeparator;
        for (SgNode *node : nodes)
            root->AddChild(node);
        SgRef<PlacementProbe> probe = new PlacementProbe;
        root->AddChild(probe);
        PlacementTestAction action;
        EXPECT_TRUE(action.Apply(root)) << action.GetError();
        // One visit shows the action reached the probe exactly once, so m_seenMatrix holds what
        // the traversal wrote.
        EXPECT_EQ(probe->m_visits, 1);
        return probe->m_seenMatrix;
    }
};

} // namespace

TEST_F(SgTransformTest, MatrixComposesTheFieldsAboutTheCentre)
{
    const Vec3 tilted(1, 1, 0);
    struct Case {
        const char *what;
        Decomposed fields;
    };
    // The three everything rows differ only in matrixConfig, 0, 1 and 2, so the row with 2 must
    // give the same placement as the row with 0.
    const Case cases[] = {
        {"defaults give the identity", {}},
        {"translation alone", {.translation = {1, -2, 3}}},
        {"rotation alone", {.axis = tilted, .angle = 0.7}},
        {"non-uniform scale", {.scale = {2, 3, 0.5}}},
        {"scale along a turned frame", {.scale = {2, 1, 1}, .soAxis = {0, 0, 1}, .soAngle = kPi / 4}},
        {"centre without the offset config is taken back", {.center = {1, 0, 0}}},
        {"centre as pivot offset cancels", {.center = {1, 0, 0}, .matrixConfig = 1}},
        {"everything, translation is the pivot",
         {{4, 5, 6}, tilted, 1.1, {1, 2, 3}, {2, 3, 4}, {0, 1, 1}, -0.4, 0}},
        {"everything, translation is an offset",
         {{4, 5, 6}, tilted, 1.1, {1, 2, 3}, {2, 3, 4}, {0, 1, 1}, -0.4, 1}},
        {"a config other than 1 is not the offset config",
         {{4, 5, 6}, tilted, 1.1, {1, 2, 3}, {2, 3, 4}, {0, 1, 1}, -0.4, 2}},
    };
    for (const Case &c : cases) {
        SgRef<SgTransform> node = new SgTransform;
        Store(*node, c.fields);
        const Mat4 expected = Expected(c.fields);
        const Mat4 actual = MatrixOf(*node);
        // Compared within a tolerance, since the reference computes its sines and cosines
        // separately from the node.
        EXPECT_LT(MaxDifference(actual, expected), kTolerance)
            << c.what << ": got " << MatrixText(actual) << ", expected " << MatrixText(expected);
    }
}

TEST_F(SgTransformTest, IgnoredFieldsContributeNothing)
{
    // Every field is away from its neutral value and matrixConfig is 1, so ignoring any one field
    // changes the matrix.
    const Decomposed full{{4, 5, 6}, {1, 1, 0}, 1.1, {1, 2, 3}, {2, 3, 4}, {0, 1, 1}, -0.4, 1};
    struct Case {
        const char *field;
        // Writes the neutral value of the ignored field into a copy of full, giving the matrix the
        // node is expected to produce.
        std::function<void(Decomposed &)> neutral;
    };
    const Case cases[] = {
        {"translation", [](Decomposed &d) { d.translation = {0, 0, 0}; }},
        {"rotation", [](Decomposed &d) { d.angle = 0; }},
        {"center", [](Decomposed &d) { d.center = {0, 0, 0}; }},
        {"scaleFactor", [](Decomposed &d) { d.scale = {1, 1, 1}; }},
        {"scaleOrientation", [](Decomposed &d) { d.soAngle = 0; }},
        {"matrixConfig", [](Decomposed &d) { d.matrixConfig = 0; }},
    };
    for (const Case &c : cases) {
        SgRef<SgTransform> node = new SgTransform;
        Store(*node, full);
        // The field is looked up by its name string, so each case's name must match the node's
        // field name.
        node->GetFieldAddressByName(c.field)->SetIgnored(true);
        Decomposed neutral = full;
        c.neutral(neutral);
        const Mat4 expected = Expected(neutral);
        const Mat4 actual = MatrixOf(*node);
        EXPECT_LT(MaxDifference(actual, expected), kTolerance)
            << "ignored " << c.field << ": got " << MatrixText(actual) << ", expected "
            << MatrixText(expected);
    }
}

TEST_F(SgTransformTest, PivotIsTheTranslationUnlessTheCentreIsAnOffset)
{
    SgRef<SgTransform> node = new SgTransform;
    node->m_translation = Vec3(1, 2, 3);
    node->m_center = Vec3(10, 20, 30);
    // With config 0 the pivot is the translation; with kPivotOffsetConfig it is translation plus
    // centre, (1, 2, 3) + (10, 20, 30).
    EXPECT_EQ(node->GetPivot(), Vec3(1, 2, 3));
    node->m_matrixConfig = SgTransform::kPivotOffsetConfig;
    EXPECT_EQ(node->GetPivot(), Vec3(11, 22, 33));
}

TEST_F(SgTransformTest, TraversalMultipliesIntoTheStateOrReplacesItOnReset)
{
    SgRef<SgTransform> outer = new SgTransform;
    outer->m_translation = Vec3(5, 0, 0);
    SgRef<SgTransform> inner = new SgTransform;
    inner->m_rotation = Rotation(Vec3(0, 0, 1), kPi / 2);
    inner->m_translation = Vec3(0, 2, 0);

    // outer * inner applies inner first, its quarter turn and (0, 2, 0), then outer's (5, 0, 0).
    const Mat4 product = (outer->GetMatrix() * inner->GetMatrix()).GetMatrix();
    Mat4 seen = SeenAfter({outer, inner});
    EXPECT_LT(MaxDifference(seen, product), kTolerance) << "seen " << MatrixText(seen);

    // A reset of 1 is expected to make the probe see inner's matrix alone, dropping outer's
    // translation.
    inner->m_reset = static_cast<unsigned short>(1);
    seen = SeenAfter({outer, inner});
    EXPECT_LT(MaxDifference(seen, MatrixOf(*inner)), kTolerance)
        << "a reset transform must discard the outer one; seen " << MatrixText(seen);
}

TEST_F(SgTransformTest, OverridingTransformLocksOutTheOnesAfterIt)
{
    SgRef<SgTransform> first = new SgTransform;
    first->m_translation = Vec3(1, 0, 0);
    // With the first transform overriding, the second's (0, 7, 0) is expected to leave no trace in
    // what the probe sees.
    first->SetOveride(true);
    SgRef<SgTransform> second = new SgTransform;
    second->m_translation = Vec3(0, 7, 0);
    const Mat4 seen = SeenAfter({first, second});
    EXPECT_LT(MaxDifference(seen, MatrixOf(*first)), kTolerance) << "seen " << MatrixText(seen);
}

TEST_F(SgTransformTest, GeneralMatrixStandsInForTheFieldsUntilDropped)
{
    SgRef<SgTransform> node = new SgTransform;
    node->m_translation = Vec3(3, 0, 0);
    node->m_scaleFactor = Vec3(2, 2, 2);
    // Kept to check that dropping the general matrix returns the placement built from the fields.
    const Mat4 decomposed = MatrixOf(*node);

    node->MakeGeneral(true);
    ASSERT_TRUE(node->IsGeneral());
    // Becoming general is expected to give the identity, even though the fields still hold
    // translation 3 and scale 2.
    EXPECT_TRUE(MatrixOf(*node).IsIdentity()) << "a new general matrix is the identity";

    // Rows with shear terms 0.5 and 0.25 and translation (1, 2, 3); no set of the node's fields
    // can hold the shear.
    double rows[4][4] = {{1, 0.5, 0, 1}, {0, 1, 0.25, 2}, {0, 0, 1, 3}, {0, 0, 0, 1}};
    const Transform3 shear{Mat4(rows)};
    node->SetMatrix(shear);
    // Exact equality is expected because a general matrix is stored as given; the fields keep
    // their earlier values.
    EXPECT_EQ(MatrixOf(*node), shear.GetMatrix()) << "the shear must be kept exactly";
    EXPECT_EQ(node->m_translation.Get(), Vec3(3, 0, 0));
    EXPECT_EQ(node->m_rotation.Get(), Rotation());
    EXPECT_EQ(node->m_scaleFactor.Get(), Vec3(2, 2, 2));
    const Mat4 seen = SeenAfter({node});
    EXPECT_EQ(seen, shear.GetMatrix()) << "the traversal writes the general matrix";

    node->MakeGeneral(false);
    EXPECT_FALSE(node->IsGeneral());
    EXPECT_EQ(MatrixOf(*node), decomposed);
}

TEST_F(SgTransformTest, SetMatrixStoresRotationAndTranslationOnly)
{
    SgRef<SgTransform> node = new SgTransform;
    node->m_center = Vec3(1, 1, 1);
    node->m_scaleFactor = Vec3(2, 3, 4);
    // A turn of 0.5 about y with translation (7, 8, 9); centre and scale are expected to stay as
    // set.
    node->SetMatrix(Transform3(Rotation(Vec3(0, 1, 0), 0.5), Vec3(7, 8, 9)));
    EXPECT_EQ(node->m_translation.Get(), Vec3(7, 8, 9));
    EXPECT_NEAR(node->m_rotation.Get().GetAngle(), 0.5, kTolerance);
    EXPECT_EQ(node->m_center.Get(), Vec3(1, 1, 1));
    EXPECT_EQ(node->m_scaleFactor.Get(), Vec3(2, 3, 4));

    node->SetMatrix(Transform3(Vec3(1, 2, 3)));
    // A translation-only matrix is expected to store the default Rotation.
    EXPECT_EQ(node->m_rotation.Get(), Rotation()) << "no turn is stored as the identity rotation";
}

TEST_F(SgTransformTest, StepsMultiplyInTheNodeFrameAndRotationsInTheParentFrame)
{
    struct Case {
        const char *what;
        std::function<void(SgTransform &)> step;
        Transform3 elementary;
        // pre picks the multiplication order: true puts the step on the left, in the parent frame,
        // false on the right, in the node frame.
        bool pre;
    };
    const double a = 0.3;
    const Case cases[] = {
        {"MoveRight", [](SgTransform &t) { t.MoveRight(2); }, Transform3(Vec3(2, 0, 0)), false},
        {"MoveUp", [](SgTransform &t) { t.MoveUp(2); }, Transform3(Vec3(0, 2, 0)), false},
        {"MoveBackward", [](SgTransform &t) { t.MoveBackward(2); }, Transform3(Vec3(0, 0, 2)), false},
        {"TurnRight", [&](SgTransform &t) { t.TurnRight(a); }, Transform3(Vec3(0, 1, 0), -a), false},
        {"TurnUp", [&](SgTransform &t) { t.TurnUp(a); }, Transform3(Vec3(1, 0, 0), a), false},
        {"TurnZRight", [&](SgTransform &t) { t.TurnZRight(a); }, Transform3(Vec3(0, 0, 1), -a), false},
        {"RotateRight", [&](SgTransform &t) { t.RotateRight(a); }, Transform3(Vec3(0, 1, 0), -a), true},
        {"RotateUp", [&](SgTransform &t) { t.RotateUp(a); }, Transform3(Vec3(1, 0, 0), a), true},
    };
    for (const Case &c : cases) {
        SgRef<SgTransform> node = new SgTransform;
        // The start has a turn about z and a scale of 2, so left and right products differ and the
        // wrong order fails.
        Store(*node, {.translation = {1, 2, 3}, .axis = {0, 0, 1}, .angle = 0.3, .scale = {2, 2, 2}});
        const Transform3 start = node->GetMatrix();
        c.step(*node);
        const Mat4 expected = (c.pre ? c.elementary * start : start * c.elementary).GetMatrix();
        const Mat4 actual = MatrixOf(*node);
        EXPECT_LT(MaxDifference(actual, expected), kTolerance)
            << c.what << ": got " << MatrixText(actual) << ", expected " << MatrixText(expected);
    }
}

TEST_F(SgTransformTest, TurnsUndoAndMovesFollowTheTurnedAxes)
{
    SgRef<SgTransform> node = new SgTransform;
    node->m_translation = Vec3(1, 2, 3);
    const Mat4 start = MatrixOf(*node);
    // A right turn of 0.8 followed by one of -0.8 must leave the matrix where it started.
    node->TurnRight(0.8);
    node->TurnRight(-0.8);
    EXPECT_LT(MaxDifference(MatrixOf(*node), start), kTolerance);

    SgRef<SgTransform> turned = new SgTransform;
    turned->TurnRight(kPi / 2);
    // TurnRight(pi/2) is a turn of -pi/2 about y, which takes (1, 0, 0) to (0, 0, 1); MoveRight
    // then moves along that turned axis.
    turned->MoveRight(1);
    const Vec3 t = turned->m_translation.Get();
    EXPECT_NEAR(t.x, 0, kTolerance);
    EXPECT_NEAR(t.y, 0, kTolerance);
    EXPECT_NEAR(t.z, 1, kTolerance) << "after a right turn of pi/2 the node's x axis is world z";
}

TEST_F(SgTransformTest, ChangePivotKeepsThePlacementUnderAUniformScale)
{
    struct Case {
        Decomposed start;
        Vec3 pivot;
        Rotation orientation;
    };
    // Every scale is uniform; pivoted also has a centre and a scale orientation, and pivotedOffset
    // repeats it with config 1.
    const Decomposed plain{.translation = {1, 2, 3}, .axis = {1, 2, 3}, .angle = 0.9, .scale = {1.5, 1.5, 1.5}};
    const Decomposed pivoted{{1, 2, 3}, {0, 1, 0}, -0.6, {2, -1, 0.5}, {0.5, 0.5, 0.5}, {1, 0, 0}, 0.3, 0};
    Decomposed pivotedOffset = pivoted;
    pivotedOffset.matrixConfig = 1;
    const Case cases[] = {
        {plain, {0, 0, 0}, Rotation()},
        {plain, {4, -1, 2}, Rotation()},
        {plain, {4, -1, 2}, Rotation(Vec3(0, 0, 1), 1.2)},
        {pivoted, {-3, 0, 1}, Rotation(Vec3(1, 1, 1), -0.7)},
        {pivotedOffset, {-3, 0, 1}, Rotation(Vec3(1, 1, 1), -0.7)},
        {pivotedOffset, {0, 0, 0}, Rotation()},
    };
    int index = 0;
    for (const Case &c : cases) {
        SgRef<SgTransform> node = new SgTransform;
        Store(*node, c.start);
        const Transform3 before = node->GetMatrix();
        // Where the old placement carries the new pivot point; the node's pivot must land there
        // after the change.
        const Vec3 landing = before.TransformPoint(c.pivot);

        ASSERT_TRUE(node->ChangePivot(c.pivot, c.orientation));
        const Mat4 after = MatrixOf(*node);
        // 1e-9 rather than kTolerance, as the node solves for its new fields from the old matrix.
        EXPECT_LT(MaxDifference(after, before.GetMatrix()), 1e-9)
            << "case " << index << ": placement moved from " << MatrixText(before.GetMatrix()) << " to "
            << MatrixText(after);
        EXPECT_EQ(node->m_center.Get(), c.pivot) << "case " << index;
        EXPECT_EQ(node->m_scaleOrientation.Get(), c.orientation) << "case " << index;
        const Vec3 pivot = node->GetPivot();
        EXPECT_LT((pivot - landing).Length(), 1e-9)
            << "case " << index << ": the pivot must sit where the old matrix carried it";
        ++index;
    }
}

TEST_F(SgTransformTest, ChangePivotIsRefusedForAGeneralMatrixAndStaysFiniteForAFlatScale)
{
    SgRef<SgTransform> general = new SgTransform;
    general->MakeGeneral(true);
    EXPECT_FALSE(general->ChangePivot(Vec3(1, 2, 3), Rotation()));
    // The refused change must leave the centre at its default zero.
    EXPECT_EQ(general->m_center.Get(), Vec3(0, 0, 0)) << "a refused change writes no field";

    SgRef<SgTransform> flat = new SgTransform;
    // A zero y scale makes the placement singular; only finiteness of every element is checked
    // afterwards, and ChangePivot's return is not.
    Store(*flat, {.translation = {1, 0, 0}, .axis = {0, 0, 1}, .angle = 0.4, .scale = {1, 0, 1}});
    flat->ChangePivot(Vec3(2, 2, 2), Rotation(Vec3(0, 1, 0), 0.2));
    const Mat4 m = MatrixOf(*flat);
    for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 4; ++col)
            EXPECT_TRUE(std::isfinite(m.Get(r, col))) << "element " << r << "," << col;
}

class SgTransformLimitTest : public SgTransformTest {
protected:
    void SetUp() override
    {
        SgTransformTest::SetUp();
        m_node = new SgTransform;
        // Each test starts from translation (2, -5, 0.5), so each axis has a value to clamp.
        m_node->m_translation = Vec3(2, -5, 0.5);
    }

    SgRef<SgTransform> m_node;
};

TEST_F(SgTransformLimitTest, LimitClampsTheTranslationThatReadersSee)
{
    ASSERT_TRUE(m_node->SetLimit(SgTransform::LIMIT_TRANSLATION, SgTransform::AXIS_X, 0, 1));
    // Get(true) is the clamped value, x 2 against [0, 1] giving 1; Get(false) is the stored value.
    EXPECT_EQ(m_node->m_translation.Get(true), Vec3(1, -5, 0.5));
    EXPECT_EQ(m_node->m_translation.Get(false), Vec3(2, -5, 0.5)) << "the stored value is kept";
    EXPECT_EQ(m_node->GetMatrix().GetTranslation(), Vec3(1, -5, 0.5));

    m_node->m_translation = Vec3(-3, 9, 0);
    // x -3 against [0, 1] becomes 0; y 9 has no bound yet.
    EXPECT_EQ(m_node->m_translation.Get(true), Vec3(0, 9, 0)) << "a new value is clamped again";

    ASSERT_TRUE(m_node->SetLimit(SgTransform::LIMIT_TRANSLATION, SgTransform::AXIS_Y, -1, 4));
    // y 9 against the new [-1, 4] gives 4, with no new value stored.
    EXPECT_EQ(m_node->m_translation.Get(true), Vec3(0, 4, 0)) << "new bounds take effect at once";
}

TEST_F(SgTransformLimitTest, OneModuleServesEveryAxisUntilRemoved)
{
    m_node->SetLimit(SgTransform::LIMIT_TRANSLATION, SgTransform::AXIS_Y, -2, 2);
    SgTransform::LimitModule *module = m_node->GetLimitModule();
    ASSERT_NE(module, nullptr);
    // Repeating a limit and adding another axis must reuse the module made by the first call.
    m_node->SetLimit(SgTransform::LIMIT_TRANSLATION, SgTransform::AXIS_Y, -2, 2);
    m_node->SetLimit(SgTransform::LIMIT_TRANSLATION, SgTransform::AXIS_Z, 0, 0.25);
    EXPECT_EQ(m_node->GetLimitModule(), module);
    EXPECT_EQ(module->GetMinVal(1), -2);
    EXPECT_EQ(module->GetMaxVal(2), 0.25);
    // x stays 2 as it has no bound; y -5 clamps to -2 and z 0.5 to 0.25.
    EXPECT_EQ(m_node->m_translation.Get(true), Vec3(2, -2, 0.25));

    // LIMIT_REMOVE drops the module whatever axis and bounds are passed.
    ASSERT_TRUE(m_node->SetLimit(SgTransform::LIMIT_REMOVE, SgTransform::AXIS_X, 0, 0));
    EXPECT_EQ(m_node->GetLimitModule(), nullptr);
    EXPECT_EQ(m_node->m_translation.Get(true), Vec3(2, -5, 0.5)) << "no clamp after removal";

    m_node->SetLimit(SgTransform::LIMIT_TRANSLATION, SgTransform::AXIS_X, 0, 1);
    ASSERT_NE(m_node->GetLimitModule(), nullptr);
    // -DBL_MAX on y shows the new module starts unbounded, not with the removed module's -2.
    EXPECT_EQ(m_node->GetLimitModule()->GetMinVal(1), -DBL_MAX) << "a fresh module has no old bounds";
    EXPECT_EQ(m_node->m_translation.Get(true), Vec3(1, -5, 0.5));
}

TEST_F(SgTransformLimitTest, BadActionOrAxisIsRefusedWithoutAModule)
{
    struct Case {
        int action;
        int axis;
    };
    // Each action and axis pair is expected to be refused and to leave no module behind.
    const Case cases[] = {{0, 3}, {0, -1}, {1, 0}, {-2, 0}};
    for (const Case &c : cases) {
        EXPECT_FALSE(m_node->SetLimit(static_cast<SgTransform::ACTION>(c.action),
                                      static_cast<SgTransform::AXIS>(c.axis), 0, 1))
            << "action " << c.action << ", axis " << c.axis;
        EXPECT_EQ(m_node->GetLimitModule(), nullptr) << "action " << c.action << ", axis " << c.axis;
    }
    EXPECT_TRUE(m_node->SetLimit(SgTransform::LIMIT_REMOVE, SgTransform::AXIS_X, 0, 0))
        << "removing without a limit is harmless";
    EXPECT_EQ(m_node->m_translation.Get(true), Vec3(2, -5, 0.5));
}

namespace {

// A module standing in for the engines library's: pins the value to its
// bounds' midpoint, so that its use is visible.
class MidpointModule : public DxModule, public SgTransform::LimitModule {
public:
    // Counts constructions in s_made so a test can see the factory was used; the field passed in
    // is not kept.
    explicit MidpointModule(SgField *) { ++s_made; }
    void Evaluate() override
    {
        Vec3 v;
        // Writes the midpoint of each axis's bounds and ignores the input, so its output differs
        // from a clamp of an in-range value.
        for (int i = 0; i < 3; ++i)
            v[i] = (m_min[i] + m_max[i]) / 2;
        m_output.set(&v);
    }
    DxInBase &GetInput() override { return m_input; }
    DxOutBase &GetOutput() override { return m_output; }
    void SetLimit(int axis, double min, double max) override
    {
        m_min[axis] = min;
        m_max[axis] = max;
    }
    double GetMinVal(int axis) const override { return m_min[axis]; }
    double GetMaxVal(int axis) const override { return m_max[axis]; }

    static int s_made;

private:
    DxInput<Vec3> m_input{this};
    DxOutput<Vec3> m_output{this};
    Vec3 m_min, m_max;
};
int MidpointModule::s_made = 0;

class MidpointFactory final : public SgTransform::LimitModuleFactory {
public:
    // Makes a fresh MidpointModule on each call.
    SgTransform::LimitModule *MakeLimitModule(SgField *field) const override { return new MidpointModule(field); }
};

} // namespace

TEST_F(SgTransformLimitTest, RegisteredFactorySuppliesTheModule)
{
    const SgTransform::LimitModuleFactory *const before = SgTransform::GetLimitModuleFactory();
    EXPECT_NE(before, nullptr) << "the engines library installs its factory at start-up";
    const MidpointFactory midpoint;
    SgTransform::SetLimitModuleFactory(&midpoint);
    const bool set = m_node->SetLimit(SgTransform::LIMIT_TRANSLATION, SgTransform::AXIS_X, 2, 4);
    // The earlier factory is restored before the ASSERT, so a failure cannot leave the test's
    // factory installed for later tests.
    SgTransform::SetLimitModuleFactory(before);
    ASSERT_TRUE(set);
    EXPECT_EQ(MidpointModule::s_made, 1);
    // x 2 lies inside [2, 4], so a clamp would keep 2; the midpoint 3 shows the module did the
    // work.
    EXPECT_EQ(m_node->m_translation.Get(true).x, 3);
}

// The engines library's movement constraint and the transform's own clamp
// (what serves with no factory installed) clamp alike, whatever the bounds.
TEST_F(SgTransformLimitTest, TheInstalledFactoryAndTheBuiltInClampAgree)
{
    struct Case {
        int axis;
        double min, max;
    };
    // Bounds below, above and around the stored values, an empty range, a reversed range with min
    // above max, and the extremes; both paths must agree on each.
    const Case cases[] = {
        {0, 0, 1}, {1, -1, 4}, {2, 0, 0}, {0, 3, 5}, {1, -10, -6}, {2, 1, -1}, {0, -DBL_MAX, DBL_MAX}, {1, -1e300, 1e300},
    };
    const SgTransform::LimitModuleFactory *const installed = SgTransform::GetLimitModuleFactory();
    ASSERT_NE(installed, nullptr);
    for (const Case &c : cases) {
        Vec3 seen[2];
        for (int withFactory = 0; withFactory < 2; ++withFactory) {
            // Pass 0 runs with no factory, that is the built-in clamp; pass 1 with the factory
            // installed at start-up.
            SgTransform::SetLimitModuleFactory(withFactory ? installed : nullptr);
            SgRef<SgTransform> node = new SgTransform;
            node->m_translation = Vec3(2, -5, 0.5);
            const bool set = node->SetLimit(SgTransform::LIMIT_TRANSLATION, static_cast<SgTransform::AXIS>(c.axis),
                                            c.min, c.max);
            // Restored right after SetLimit, before the ASSERT can end the test.
            SgTransform::SetLimitModuleFactory(installed);
            ASSERT_TRUE(set) << "axis " << c.axis << " [" << c.min << ", " << c.max << "]";
            seen[withFactory] = node->m_translation.Get(true);
        }
        EXPECT_EQ(seen[0], seen[1]) << "axis " << c.axis << " [" << c.min << ", " << c.max
                                    << "]: the built-in clamp and the installed module differ";
    }
}

// A group puts a new property node right after its first transform of exactly
// the transform class; a constraint transform (a class derived from it) does
// not count, and without a plain transform the node goes first.
TEST_F(SgTransformTest, GroupsAddAfterTheFirstPlainTransformOnly)
{
    struct Case {
        const char *children;  // t: transform, c: constraint transform, s: material
        const char *expected;  // names after adding x
    };
    const Case cases[] = {
        {"", "x"},
        {"s", "x s0"},
        {"t", "t0 x"},
        {"st", "s0 t1 x"},
        {"ts", "t0 x s1"},
        {"c", "x c0"},
        {"cs", "x c0 s1"},
        {"ct", "c0 t1 x"},
        {"tc", "t0 x c1"},
        {"tt", "t0 x t1"},
        {"sccts", "s0 c1 c2 t3 x s4"},
    };
    for (const Case &c : cases) {
        SgRef<SgSeparator> group = new SgSeparator;
        int i = 0;
        // Each child is named by its letter and its position, so "s0 t1" means a material then a
        // transform.
        for (const char *k = c.children; *k; ++k, ++i) {
            SgNode *node = *k == 't' ? static_cast<SgNode *>(new SgTransform)
                           : *k == 'c' ? static_cast<SgNode *>(new SgTransformConstraint)
                                       : static_cast<SgNode *>(new SgMaterial);
            node->SetName((std::string(1, *k) + std::to_string(i)).c_str());
            group->AddChild(node);
        }
        SgNode *added = new SgMaterial;
        added->SetName("x");
        // Example "sccts": the two constraint transforms are passed over and x goes right after
        // t3, moving the last material, s4, to index 5.
        EXPECT_TRUE(group->AddChildAfterTransform(added)) << c.children;
        std::string names;
        for (int k = 0; k < group->GetNumChildren(); ++k)
            names += (k ? " " : "") + group->GetChild(k)->GetName();
        EXPECT_EQ(names, c.expected) << "children " << c.children;
    }
}
