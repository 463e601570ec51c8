// The box action: local boxes and points carried through the transforms in
// force, the objects it leaves out, and the boxes of paths and path lists.
#include <numbers>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>

#include "tests/engine/actions/MeasureTestNodes.h"
#include "tests/engine/nodes/geometry/ExtrusionTestSupport.h"
#include "engine/actions/SgBoundingBoxAction.h"
#include "engine/core/SgPathList.h"
#include "engine/core/SgState.h"
#include "engine/nodes/object/SgHelper.h"
#include "engine/core/SgSeparator.h"
#include "engine/nodes/geometry/SgCircle.h"
#include "engine/nodes/geometry/SgCone.h"
#include "engine/nodes/geometry/SgCube.h"
#include "engine/nodes/geometry/SgCylinder.h"
#include "engine/nodes/geometry/SgIndexedLineSet.h"
#include "engine/nodes/properties/SgCoordinate3.h"
#include "engine/nodes/geometry/SgPolyLine.h"
#include "engine/nodes/geometry/SgSphere.h"
#include "engine/nodes/geometry/SgTorus.h"
#include "engine/nodes/geometry/SgTorusKnot.h"
#include "engine/scenetext/SgOpenAction.h"
#include "engine/scenetext/Vrml1InStream.h"

namespace {


// Text prints a box as "(min x,y,z)-(max x,y,z)" with the stream's default float formatting; the
// tests use it only in failure messages.
std::string Text(const Range<Vec3f> &box)
{
    std::ostringstream out;
    const Vec3f &lo = box.GetMin();
    const Vec3f &hi = box.GetMax();
    out << "(" << lo.x << "," << lo.y << "," << lo.z << ")-(" << hi.x << "," << hi.y << "," << hi.z << ")";
    return out.str();
}

::testing::AssertionResult BoxNear(const Range<Vec3f> &actual, const Vec3 &min, const Vec3 &max,
                                   double tolerance = 1e-5)
{
    // BoxNear compares each of the six bounds, mins first, against an absolute tolerance and fails
    // on the first one that is off, printing both boxes. With the default 1e-5, a min x of
    // -0.999995 against -1 passes, but -0.9999 does not.
    const Vec3f &lo = actual.GetMin();
    const Vec3f &hi = actual.GetMax();
    const double got[6] = {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z};
    const double want[6] = {min.x, min.y, min.z, max.x, max.y, max.z};
    for (int i = 0; i < 6; ++i) {
        if (std::fabs(got[i] - want[i]) > tolerance) {
            return ::testing::AssertionFailure()
                   << "box " << Text(actual) << ", expected " << Text(Range<Vec3f>(Vec3f(min), Vec3f(max)));
        }
    }
    return ::testing::AssertionSuccess();
}

// BoxOf measures the node with a fresh action. A failed Apply is recorded as a non-fatal failure
// with the action's error text, and the box is returned anyway, so the caller's own check still
// runs.
Range<Vec3f> BoxOf(SgNode *node)
{
    SgBoundingBoxAction action;
    EXPECT_TRUE(action.Apply(node)) << action.GetError();
    return action.m_Box;
}

class BoundingBoxTest : public ::testing::Test {
protected:
    // The measure test node classes are registered once, before any test in the suite builds a
    // node of them.
    static void SetUpTestSuite() { InitMeasureTestClasses(); }
};

} // namespace

TEST_F(BoundingBoxTest, ShapeBoxIsCarriedThroughTheTransformInForce)
{
    struct Case {
        const char *what;
        Vec3 translation;
        Rotation rotation;
        Vec3 scale;
        Vec3 min;
        Vec3 max;
    };
    // The cuboid spans x ±1, y ±3 and z ±2. Translating by (10,0,-1) gives x 9..11 and z -3..1. A
    // quarter turn about z sends x to y and y to -x, so the box becomes x ±3, y ±1. At an eighth
    // turn, the corner (1,-3) lands at x = (1+3)/√2 ≈ 2.83, which is wider than either
    // half-extent.
    const Case cases[] = {
        {"untransformed", {0, 0, 0}, Rotation(), {1, 1, 1}, {-1, -3, -2}, {1, 3, 2}},
        {"translated", {10, 0, -1}, Rotation(), {1, 1, 1}, {9, -3, -3}, {11, 3, 1}},
        {"quarter turn about z", {0, 0, 0}, Rotation(Vec3(0, 0, 1), std::numbers::pi / 2), {1, 1, 1}, {-3, -1, -2}, {3, 1, 2}},
        {"scaled", {0, 0, 0}, Rotation(), {2, 1, 0.5}, {-2, -3, -1}, {2, 3, 1}},
        // Every corner counts: the turned box widens to the corners' hull.
        {"eighth turn about z", {0, 0, 0}, Rotation(Vec3(0, 0, 1), std::numbers::pi / 4), {1, 1, 1},
         {-4 / std::sqrt(2.0), -4 / std::sqrt(2.0), -2}, {4 / std::sqrt(2.0), 4 / std::sqrt(2.0), 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh root for each case, so no transform from an earlier case stays in force.
        SgRef<SgSeparator> root = MakeSceneRoot();
        SgRef<SgTransform> transform = new SgTransform;
        // The transform is added before the cuboid, as its sibling, so it is in force when the
        // traversal reaches the cuboid.
        SetPlacement(transform.get(), c.translation, c.rotation, c.scale);
        root->AddChild(transform.get());
        // Width 2, height 4, depth 6: x by the width, y by the depth, z by the height.
        root->AddChild(MakeCuboid(2, 4, 6).get());
        EXPECT_TRUE(BoxNear(BoxOf(root.get()), c.min, c.max));
    }
}

TEST_F(BoundingBoxTest, CubeBoxAloneAndUnderATransform)
{
    SgRef<SgCube> cube = new SgCube;
    cube->m_width = 2.0;
    cube->m_height = 4.0;
    cube->m_depth = 6.0;
    // On its own the cube is centred, with half-extents 1 on x, 3 on y from the depth and 2 on z
    // from the height.
    EXPECT_TRUE(BoxNear(BoxOf(cube.get()), {-1, -3, -2}, {1, 3, 2}));

    // A quarter turn about x takes y to z and z to -y.
    SgRef<SgSeparator> root = MakeSceneRoot();
    SgRef<SgTransform> transform = new SgTransform;
    // The turn sends y ±3 to z ±3 and z ±2 to y ±2. The translation by (1,0,10) then gives x 0..2
    // and z 7..13.
    SetPlacement(transform.get(), Vec3(1, 0, 10), Rotation(Vec3(1, 0, 0), std::numbers::pi / 2));
    root->AddChild(transform.get());
    root->AddChild(cube.get());
    EXPECT_TRUE(BoxNear(BoxOf(root.get()), {0, -2, 7}, {2, 2, 13}));
}

TEST_F(BoundingBoxTest, PrimitiveBoxesFromTheirFields)
{
    struct Case {
        const char *what;
        SgRef<SgNode> shape;
        Vec3 max; // the boxes are centred on the origin
    };
    SgRef<SgCylinder> cylinder = new SgCylinder;
    cylinder->m_radius = 2.0;
    cylinder->m_height = 3.0;
    SgRef<SgCone> cone = new SgCone;
    cone->m_bottomRadius = 1.5;
    cone->m_height = 5.0;
    SgRef<SgSphere> sphere = new SgSphere;
    sphere->m_radius = 0.75;
    SgRef<SgTorus> torus = new SgTorus;
    torus->m_radius1 = 2.0;
    torus->m_radius2 = 0.5;
    SgRef<SgTorusKnot> knot = new SgTorusKnot;
    knot->m_radius1 = 2.0;
    knot->m_radius2 = 0.25;
    knot->m_ratio = 0.5f;
    knot->m_heightRatio = 2.0f;
    // Each expected box is centred on the origin with z as the axis. The cylinder spans ±radius
    // across and ±height/2 up (2 and 1.5). The cone spans ±bottom radius across and ±2.5 up. The
    // torus spans r1 + r2 = 2.5 across and ±r2 up.
    const Case cases[] = {
        {"cylinder", cylinder.get(), {2, 2, 1.5}},
        {"cone", cone.get(), {1.5, 1.5, 2.5}},
        {"sphere", sphere.get(), {0.75, 0.75, 0.75}},
        {"torus", torus.get(), {2.5, 2.5, 0.5}},
        // a = ratio x radius1 = 1: across r1 + r2 + a, up heightRatio x a + r2.
        {"torus knot", knot.get(), {3.25, 3.25, 2.25}},
    };
    // Each shape is measured bare, with no transform in force, so its box is exactly -max..max.
    for (const Case &c : cases)
        EXPECT_TRUE(BoxNear(BoxOf(c.shape.get()), -c.max, c.max)) << c.what;
}

TEST_F(BoundingBoxTest, FlatShapeHasABoxAndIsNotOverwrittenByTheNext)
{
    // A shape in the YZ plane: no extent along x, but a box all the same.
    SgRef<SgSeparator> root = MakeSceneRoot();
    root->AddChild(MakeMeasured(Vec3f(0, -1, -1), Vec3f(0, 1, 1)).get());
    SgBoundingBoxAction flat;
    // The return value of Apply is not checked here; the test only asks whether a box exists and
    // what it is.
    flat.Apply(root.get());
    // A box that is flat on one axis still counts as a box, unlike the degenerate boxes in the
    // next test.
    EXPECT_TRUE(flat.HasBox());
    EXPECT_TRUE(BoxNear(flat.m_Box, {0, -1, -1}, {0, 1, 1}));

    root->AddChild(MakeMeasured(Vec3f(2, 0, 0), Vec3f(3, 0.5f, 0.5f)).get());
    // Joining x 0..0 with x 2..3 gives 0..3; y and z stay at the flat shape's ±1, because the
    // second shape's 0..0.5 lies inside them.
    EXPECT_TRUE(BoxNear(BoxOf(root.get()), {0, -1, -1}, {3, 1, 1}))
        << "the second shape must widen the flat box, not replace it";
}

TEST_F(BoundingBoxTest, EmptyBoxesAddNothing)
{
    // All three boxes are flat on every axis or inverted, so none of them gives the action a box.
    const Range<Vec3f> boxes[] = {
        Range<Vec3f>(),                                       // the zero box of a shape without extent
        Range<Vec3f>::Empty(),                                // inverted on every axis
        Range<Vec3f>(Vec3f(1, 1, 1), Vec3f(1, 1, 1)),         // a single point
    };
    for (const Range<Vec3f> &box : boxes) {
        SgBoundingBoxAction action;
        action.Apply(MakeMeasured(box.GetMin(), box.GetMax()).get());
        EXPECT_FALSE(action.HasBox()) << Text(box);
        // The action's box stays all zeros after an ignored box.
        EXPECT_TRUE(BoxNear(action.m_Box, {0, 0, 0}, {0, 0, 0})) << Text(box);
    }
}

TEST_F(BoundingBoxTest, SinglePointGetsASmallExtent)
{
    SgBoundingBoxAction action;
    // Unlike a measured single-point box, a point given to Extend opens a box from the point to
    // the point plus 0.0001 on each axis.
    action.Extend(Vec3(1, 2, 3));
    EXPECT_TRUE(BoxNear(action.m_Box, {1, 2, 3}, {1.0001, 2.0001, 3.0001}, 1e-6));
    action.Extend(Vec3(-1, 2, 5));
    // The second point widens only the axes it falls outside: min x goes to -1 and max z to 5,
    // while max x keeps 1.0001. The 1e-6 tolerance checks the exact offset.
    EXPECT_TRUE(BoxNear(action.m_Box, {-1, 2, 3}, {1.0001, 2.0001, 5}, 1e-6));
}

TEST_F(BoundingBoxTest, CurvesAreMeasuredByTheirPoints)
{
    SgRef<SgCircle> circle = new SgCircle;
    circle->m_radius = 2.0;
    // The circle lies in the z = 0 plane, yet its box is a slab ±0.001 thick in z.
    EXPECT_TRUE(BoxNear(BoxOf(circle.get()), {-2, -2, -0.001}, {2, 2, 0.001}));

    SgRef<SgPolyLine> polyline = new SgPolyLine;
    const Vec3 points[] = {{0, 0, 0}, {4, 1, 0}, {2, -3, 5}};
    polyline->AddLoop(3, points);
    // The polyline's box is the per-axis min and max of its three points: x 0..4, y -3..1, z 0..5.
    EXPECT_TRUE(BoxNear(BoxOf(polyline.get()), {0, -3, 0}, {4, 1, 5}));
}

TEST_F(BoundingBoxTest, ObjectsLeftOutOfTheBox)
{
    // Each case: a measured object at x 10..11 next to a kept one at 0..1;
    // the left-out one must not reach the box.
    struct Case {
        const char *what;
        bool helper;
        bool unselectable;
        int link;
        int selectMode;
        bool includeLinked;
        bool selectableOnly;
        bool leftOut;
    };
    // Read from the rows: a helper and an object flagged unselectable are left out; an object with
    // link 1 is left out unless linked objects are included; select mode 0 leaves an object out
    // only when only selectable objects count.
    const Case cases[] = {
        {"plain object", false, false, 0, 1, false, false, false},
        {"helper object", true, false, 0, 1, false, false, true},
        {"separator flagged unselectable", false, true, 0, 1, false, false, true},
        {"linked object below the target", false, false, 1, 1, false, false, true},
        {"linked object with linked ones included", false, false, 1, 1, true, false, false},
        {"select mode 0 when only selectable ones count", false, false, 0, 0, false, true, true},
        {"select mode 0 otherwise", false, false, 0, 0, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SgRef<SgSeparator> root = MakeSceneRoot();
        // The kept object always spans 0..1, so a left-out probe shows up as max x 1 and a counted
        // one as 11.
        root->AddChild(MakeObjectWith(MakeMeasured(Vec3f(0, 0, 0), Vec3f(1, 1, 1)).get()).get());
        SgRef<SgObject> probe = c.helper ? SgRef<SgObject>(new SgHelper) : SgRef<SgObject>(new SgObject);
        probe->AddChild(MakeMeasured(Vec3f(10, 0, 0), Vec3f(11, 1, 1)).get());
        probe->SetSelectable(!c.unselectable);
        probe->m_link = c.link;
        probe->m_selectMode = c.selectMode;
        root->AddChild(probe.get());

        SgBoundingBoxAction action;
        action.m_bIncludeLinked = c.includeLinked;
        action.m_bSelectableOnly = c.selectableOnly;
        // The path holds only the root, so both objects lie below its end.
        SgPath path(*root);
        action.ApplyToPath(path); // the link test applies inside the target branch
        const double maxX = c.leftOut ? 1.0 : 11.0;
        EXPECT_TRUE(BoxNear(action.m_Box, {0, 0, 0}, {maxX, 1, 1}));
    }
}

// The object sits at the end of the path, not below it. m_bIncludeLinked stays off throughout, so
// only m_bIncludeLinkedTarget decides whether it is counted.
TEST_F(BoundingBoxTest, LinkedObjectAtTheTargetEndCountsWhenAskedFor)
{
    SgRef<SgSeparator> root = MakeSceneRoot();
    SgRef<SgObject> linked = MakeObjectWith(MakeMeasured(Vec3f(0, 0, 0), Vec3f(2, 2, 2)).get());
    linked->m_link = 1;
    root->AddChild(linked.get());
    SgPath path(*root);
    path.Append(linked.get());

    SgBoundingBoxAction plain;
    plain.ApplyToPath(path);
    // The linked object is the only shape, so leaving it out leaves no box at all.
    EXPECT_FALSE(plain.HasBox());

    SgBoundingBoxAction atTarget;
    atTarget.m_bIncludeLinkedTarget = true;
    atTarget.ApplyToPath(path);
    EXPECT_TRUE(BoxNear(atTarget.m_Box, {0, 0, 0}, {2, 2, 2}));
}

TEST_F(BoundingBoxTest, LocalToTargetAppliesOnlyTransformsAtOrBelowTheTargetEnd)
{
    SgRef<SgSeparator> root = MakeSceneRoot();
    SgRef<SgObject> object = MakeObjectWith(MakeCuboid(2, 2, 2).get(), Vec3(100, 0, 0));
    root->AddChild(object.get());
    SgPath path(*root);
    path.Append(object.get());
    // The path ends at the object's inner group, which lies below the object whose translation is
    // 100.
    path.Append(object->GetInnerGroup());

    SgBoundingBoxAction world;
    world.ApplyToPath(path);
    EXPECT_TRUE(BoxNear(world.m_Box, {99, -1, -1}, {101, 1, 1}));

    SgBoundingBoxAction local;
    local.m_bLocalToTarget = true;
    local.ApplyToPath(path);
    // Measured local to the target, the object's translation of 100 is not applied, and the box is
    // the cuboid's own ±1.
    EXPECT_TRUE(BoxNear(local.m_Box, {-1, -1, -1}, {1, 1, 1}));
}

TEST_F(BoundingBoxTest, PathListBoxCoversEveryPathAndNothingElse)
{
    SgRef<SgSeparator> root = MakeSceneRoot();
    SgRef<SgObject> a = MakeObjectWith(MakeCuboid(2, 2, 2).get(), Vec3(-5, 0, 0));
    SgRef<SgObject> b = MakeObjectWith(MakeCuboid(2, 2, 2).get(), Vec3(0, 7, 0));
    SgRef<SgObject> c = MakeObjectWith(MakeCuboid(2, 2, 2).get(), Vec3(0, 0, 50));
    root->AddChild(a.get());
    root->AddChild(b.get());
    root->AddChild(c.get());
    // Only a and b go into the list; c, at z 50, is left out of it.
    SgPathList paths;
    for (SgObject *object : {a.get(), b.get()}) {
        SgPath path(*root);
        path.Append(object);
        paths.Add(path);
    }
    SgBoundingBoxAction action;
    EXPECT_TRUE(action.ApplyToPathList(paths));
    // a spans x -6..-4 and b spans y 6..8, each a 2-cube. Their union is x -6..1, y -1..8, z
    // -1..1, and z stays small because c is not measured.
    EXPECT_TRUE(BoxNear(action.m_Box, {-6, -1, -1}, {1, 8, 1}));
    // After every path has been applied, the state stack is back at depth 0.
    EXPECT_EQ(action.GetState()->GetDepth(), 0);
}

TEST_F(BoundingBoxTest, ObjectBoxIncludesItsOwnTransform)
{
    SgRef<SgObject> object = MakeObjectWith(MakeCuboid(2, 4, 6).get(), Vec3(1, 0, 0));
    // With true, the object's own translation of 1 on x is applied: x 0..2, with the cuboid's y ±3
    // and z ±2.
    EXPECT_TRUE(BoxNear(object->GetBoundingBox(true), {0, -3, -2}, {2, 3, 2}));

    SgRef<SgObject> other = MakeObjectWith(MakeCuboid(2, 2, 2).get(), Vec3(0, 0, 9));
    // The expected box is the other object's 2-cube moved to z 9 (z 8..10), not the calling
    // object's cuboid.
    EXPECT_TRUE(BoxNear(object->GetBoundingBox(false, other.get()), {-1, -1, 8}, {1, 1, 10}));
}

namespace {

// make builds a new shape on each call, so one test can hold one instance that is only measured
// and another that is built into a mesh.
struct MeshBoxCase {
    const char *name;
    std::function<SgGeometricShape *()> make;
};
// PrintTo lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const MeshBoxCase &c, std::ostream *out)
{
    *out << c.name;
}

class PrimitiveMeshBoxTest : public BoundingBoxTest, public ::testing::WithParamInterface<MeshBoxCase> {};

} // namespace

// The box a primitive reports before it was ever built is the box of the
// mesh it builds, wherever its fields place that mesh.
TEST_P(PrimitiveMeshBoxTest, BoxFromTheFieldsIsTheBoxOfTheMesh)
{
    // The extrusion test support is set up before BuildMesh is used.
    InitExtrusionTests();
    SgRef<SgGeometricShape> measured = GetParam().make();
    const Range<Vec3f> box = BoxOf(measured.get());
    // A second instance is built into a mesh, so the measured one has never been built when its
    // box is taken.
    SgRef<SgGeometricShape> built = GetParam().make();
    SgFaceSet *mesh = BuildMesh(built.get());
    ASSERT_NE(mesh, nullptr);
    const Range<Vec3f> want = mesh->BoundingBox();
    // The 1e-4 tolerance allows for the mesh's vertices being floats.
    EXPECT_TRUE(BoxNear(box, Vec3(want.GetMin()), Vec3(want.GetMax()), 1e-4)) << GetParam().name;
}

// The last argument names each instance after its case, so every name must be unique and a valid
// test name.
INSTANTIATE_TEST_SUITE_P(
    Primitives, PrimitiveMeshBoxTest,
    ::testing::Values(
        MeshBoxCase{"CylinderOnItsBase",
                    [] {
                        auto *c = new SgCylinder;
                        c->m_radius = 2.0;
                        c->m_height = 3.0;
                        // Each case sets fields that move or cut the shape away from a centred
                        // whole, so the box from the fields has to follow them.
                        c->m_zeroBase = 1;
                        return static_cast<SgGeometricShape *>(c);
                    }},
        MeshBoxCase{"ConeOnItsBase",
                    [] {
                        auto *c = new SgCone;
                        c->m_bottomRadius = 1.5;
                        c->m_height = 5.0;
                        c->m_zeroBase = 1;
                        return static_cast<SgGeometricShape *>(c);
                    }},
        MeshBoxCase{"Sphere",
                    [] {
                        auto *s = new SgSphere;
                        s->m_radius = 1.0;
                        return static_cast<SgGeometricShape *>(s);
                    }},
        MeshBoxCase{"HalfSphere",
                    [] {
                        auto *s = new SgSphere;
                        s->m_radius = 1.0;
                        s->m_heightRatio = 0.5;
                        return static_cast<SgGeometricShape *>(s);
                    }},
        MeshBoxCase{"SphereCap",
                    [] {
                        auto *s = new SgSphere;
                        s->m_radius = 2.0;
                        s->m_heightRatio = 0.2;
                        return static_cast<SgGeometricShape *>(s);
                    }}),
    [](const ::testing::TestParamInfo<MeshBoxCase> &info) { return info.param.name; });

TEST_F(BoundingBoxTest, NonFiniteValuesAreLeftOutAndSaidSo)
{
    // Both sources of non-finite values are plain doubles: a quiet NaN and positive infinity.
    const double nan = std::nan("");
    const double inf = HUGE_VAL;
    struct Case {
        const char *what;
        double radius;        // a sphere measured before the cube
        Vec3 translation;     // placement of the sphere, in a separator of its own
        bool pointFirst;      // a single point (radius, 0, 0) through Extend first
    };
    // Every case puts the bad value in the sphere, in its transform, or in a point given to
    // Extend. The expected result is always the cuboid's box alone, along with the skipped flag.
    const Case cases[] = {
        {"not-a-number radius", nan, {0, 0, 0}, false},
        {"infinite radius", inf, {0, 0, 0}, false},
        {"negative infinite radius", -inf, {0, 0, 0}, false},
        {"not-a-number translation", 1, {nan, 0, 0}, false},
        {"infinite translation", 1, {0, inf, 0}, false},
        {"not-a-number point", nan, {0, 0, 0}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SgRef<SgSeparator> root = MakeSceneRoot();
        // The sphere and its transform sit in a separator of their own, so the transform, finite
        // or not, never reaches the cuboid.
        SgRef<SgSeparator> inner = new SgSeparator;
        SgRef<SgTransform> transform = new SgTransform;
        transform->m_translation = c.translation;
        SgRef<SgSphere> sphere = new SgSphere;
        sphere->m_radius = c.radius;
        inner->AddChild(transform.get());
        inner->AddChild(sphere.get());
        root->AddChild(inner.get());
        root->AddChild(MakeCuboid(2, 4, 6).get());
        SgBoundingBoxAction action;
        if (c.pointFirst)
            action.Extend(Vec3(c.radius, 0, 0));
        EXPECT_TRUE(action.Apply(root.get()));
        EXPECT_TRUE(action.HasBox());
        EXPECT_FALSE(SgBoundingBoxAction::IsEmptyBox(action.m_Box)) << Text(action.m_Box);
        EXPECT_TRUE(BoxNear(action.m_Box, {-1, -3, -2}, {1, 3, 2}));
        EXPECT_TRUE(action.HasSkippedNonFinite()) << "the left-out part must be told";
    }
    SgBoundingBoxAction finite;
    finite.Apply(MakeCuboid(2, 4, 6).get());
    // A scene with only finite values leaves the skipped flag clear.
    EXPECT_FALSE(finite.HasSkippedNonFinite());
}

// A line set is as wide as the coordinates its polylines name (the
// coordinates in force that it leaves unnamed, or indices past them, add
// nothing), so that framing the scene frames its lines too.
TEST_F(BoundingBoxTest, LineSetsAreMeasuredByThePointsTheyName)
{
    struct Case {
        const char *name;
        std::vector<int> coordIndex;
    };
    // Points on a spiral: each a different place, none of them in line.
    std::vector<Vec3> points;
    for (int i = 0; i < 12; ++i)
        points.emplace_back(std::cos(i * 0.7) * (1 + i), std::sin(i * 0.7) * (2 + i), 0.5 * i - 3);
    std::vector<Case> cases = {
        {"one segment", {0, 1, -1}},
        {"two polylines", {0, 1, 2, -1, 3, 4, 5, -1}},
        {"without the closing -1", {6, 7, 8}},
        {"an index past the points", {2, 3, 40, -1, 5, 4}},
    };
    // Generated: every run of three or more points, ended or not.
    for (int first = 0; first + 3 <= 12; first += 2) {
        Case c{"generated run", {}};
        for (int k = first; k < 12; ++k)
            c.coordIndex.push_back(k);
        if (first % 4 == 0)
            c.coordIndex.push_back(-1);
        cases.push_back(c);
    }
    for (const Case &c : cases) {
        Range<Vec3f> want;
        bool any = false;
        // The expected box is built the way the engine is said to measure: negative and
        // out-of-range indices are skipped, the first valid point opens a zero-size box, and later
        // points widen it.
        for (int index : c.coordIndex) {
            if (index < 0 || index >= static_cast<int>(points.size()))
                continue;
            const Vec3f p(points[static_cast<size_t>(index)]);
            if (!any)
                want = Range<Vec3f>(p, p);
            else
                want.Extend(p);
            any = true;
        }
        // The coordinates are added before the line set, so they are the coordinates in force when
        // it is measured.
        SgRef<SgSeparator> root = new SgSeparator;
        auto *coordinates = new SgCoordinate3;
        coordinates->m_point.SetVals(static_cast<int>(points.size()), points.data());
        root->AddChild(coordinates);
        auto *lines = new SgIndexedLineSet;
        lines->m_coordIndex.SetVals(static_cast<int>(c.coordIndex.size()), c.coordIndex.data());
        root->AddChild(lines);
        const Vec3 lo(want.GetMin().x, want.GetMin().y, want.GetMin().z);
        const Vec3 hi(want.GetMax().x, want.GetMax().y, want.GetMax().z);
        // The first point measured opens a box a ten-thousandth wide.
        EXPECT_TRUE(BoxNear(BoxOf(root.get()), lo, hi, 5e-4)) << c.name;
    }
}

namespace {

// ReadHugeScene parses VRML 1 text into a fresh scene root with user notification off. A parse
// failure is recorded with the stream's formatted messages, but the root is still returned.
SgRef<SgSeparator> ReadHugeScene(const std::string &text)
{
    std::istringstream in(text);
    Vrml1InStream stream(in, "huge.wrl");
    stream.SetNotifyUser(false);
    SgRef<SgSeparator> root = MakeSceneRoot();
    EXPECT_TRUE(SgOpenAction::ReadScene(stream, *root)) << stream.FormatMessages();
    return root;
}

// IsFiniteBox is true only when all six bounds are finite.
bool IsFiniteBox(const Range<Vec3f> &box)
{
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(box.GetMin()[i]) || !std::isfinite(box.GetMax()[i]))
            return false;
    return true;
}

} // namespace

// A coordinate a double holds but the box's floats do not (1e39, say) is
// no place the view can frame: what stands there is left out and said so,
// as a number that is not finite is, and every other shape keeps its box.
// Every way a point reaches the box: a shape's box carried through a
// translation, a scale or a matrix; a mesh's, a point set's or a line
// set's own coordinates; framing by a shape's own extent or not.
TEST_F(BoundingBoxTest, CoordinatesNoFloatHoldsAreLeftOutAndSaidSo)
{
    // The largest float is about 3.4e38, so every value here overflows a float: 3.5e38 just
    // barely, -1.7e308 near the double limit.
    const char *huge[] = {"1e39", "-1e39", "3.5e38", "-1.7e308", "1e300"};
    // Each template marks the huge value with %x; the rotated cylinder uses it twice.
    const char *shapes[] = {
        "Translation { translation %x 0 0 } Cube {}",
        "Translation { translation 0 %x 0 } Sphere { radius 0.5 }",
        "Translation { translation 0 0 %x } Cone {}",
        "Rotation { rotation 0 1 0 0.5 } Translation { translation %x %x 0 } Cylinder {}",
        "Scale { scaleFactor %x 1 1 } Cube {}",
        "MatrixTransform { matrix 1 0 0 0  0 1 0 0  0 0 1 0  %x 0 0 1 } Sphere {}",
        "Coordinate3 { point [ 0 0 0, %x 0 0, 0 1 0, 0 0 1 ] } IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 0, 2, 3, -1 ] }",
        "Coordinate3 { point [ 0 0 0, 0 %x 0, 0 1 0 ] } PointSet {}",
        "Coordinate3 { point [ 0 0 0, 0 1 0, 0 0 %x ] } IndexedLineSet { coordIndex [ 0, 1, 2, -1 ] }",
    };
    for (const char *value : huge) {
        for (const char *shape : shapes) {
            std::string text = shape;
            // Each search starts again from the beginning; this ends because the values put in
            // contain no %x.
            for (size_t at = text.find("%x"); at != std::string::npos; at = text.find("%x"))
                text.replace(at, 2, value);
            // Every scene is measured both with and without m_bShapeExtent, covering both ways a
            // shape can be framed.
            for (bool shapeExtent : {false, true}) {
                SCOPED_TRACE(text + (shapeExtent ? " (by its own extent)" : ""));
                SgRef<SgSeparator> root =
                    ReadHugeScene("#VRML V1.0 ascii\nSeparator { Separator { " + text + " } Cube {} }\n");
                SgBoundingBoxAction action;
                action.m_bShapeExtent = shapeExtent;
                EXPECT_TRUE(action.Apply(root.get())) << action.GetError();
                EXPECT_TRUE(action.HasBox());
                EXPECT_TRUE(IsFiniteBox(action.m_Box)) << Text(action.m_Box);
                // The unit cube; the finite points of a point list lie inside it.
                EXPECT_TRUE(BoxNear(action.m_Box, {-1, -1, -1}, {1, 1, 1}, 1e-3));
                EXPECT_TRUE(action.HasSkippedNonFinite()) << "the left-out part must be told";
            }
        }
    }
    // A far place a float holds is measured as it stands.
    SgRef<SgSeparator> far =
        ReadHugeScene("#VRML V1.0 ascii\nSeparator { Separator { Translation { translation 1e38 0 0 } Cube {} } Cube {} }\n");
    SgBoundingBoxAction action;
    action.Apply(far.get());
    EXPECT_FALSE(action.HasSkippedNonFinite());
    // 1e38 fits in a float. The translated cube reaches max x 1e38 and the outer cube sets the
    // mins. The 1e32 tolerance exceeds the spacing between floats near 1e38, which is about 1e31.
    EXPECT_TRUE(BoxNear(action.m_Box, {-1, -1, -1}, {1e38, 1, 1}, 1e32));
}
