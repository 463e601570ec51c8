// The point deformers one by one (their point functions, the guards against
// degenerate settings), the arc-length polyline, and the deform path through
// the modifier stack: what the box action measures of a deformed shape, a
// singular gizmo, and the gizmo group a modifier builds on its object.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/engine/scenetext/SceneTextTestSupport.h"
#include "engine/actions/SgBoundingBoxAction.h"
#include "engine/core/SgFieldMngr.h"
#include "engine/core/SgGizmoGroup.h"
#include "engine/core/SgPath.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/nodes/geometry/SgCylinder.h"
#include "engine/nodes/geometry/SgFaceSet.h"
#include "engine/nodes/geometry/SgPolyLine.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgTransform.h"
#include "platform/SgDiagHandler.h"
#include "solids/Solvane.h"
#include "solids/modifiers/R3GenPolyFunc.h"
#include "solids/modifiers/SgBendModifier.h"
#include "solids/modifiers/SgFFDBoxModifier.h"
#include "solids/modifiers/SgMeltModifier.h"
#include "solids/modifiers/SgPathModifier.h"
#include "solids/modifiers/SgTwistModifier.h"
#include "solids/modifiers/SgWaveModifier.h"

namespace {

// Pi to double precision. The expected values below come from bend arcs of radius box length over
// angle: 2 / (pi/2) = 4/pi for the 2-unit cube, 3/pi for the 3-unit box turned by pi, and 2/pi for
// the unit gizmo box.
constexpr double kPi = 3.14159265358979323846;

// Solvane::Init() runs before every test of this fixture, so each test starts with the solid
// library initialised whatever order the tests run in.
class DeformerTest : public ::testing::Test {
protected:
    void SetUp() override { solvane::Solvane::Init(); }
};

// Compares each axis separately against an absolute tolerance rather than taking a Euclidean
// distance, so with 1e-9 each of x, y and z may be off by 1e-9 on its own.
bool Near(const Vec3 &a, const Vec3 &b, double tolerance = 1e-9)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
           std::fabs(a.z - b.z) <= tolerance;
}

// Builds failure messages only. std::to_string prints six decimals, so two points that differ by
// less than 1e-6 print alike even when Near rejects them.
std::string Text(const Vec3 &p)
{
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + ")";
}

// Runs the modifier on a single point by passing one-element input and output arrays with a count
// of 1. `out` starts default-constructed and keeps only what DeformPoints writes into it.
Vec3 Deform(SgDeformModifier *modifier, const Vec3 &p)
{
    Vec3 in = p, out;
    modifier->DeformPoints(1, &in, &out);
    return out;
}

// One row of the formula table. `make` is a factory rather than a node, so each case builds a
// fresh modifier and no setting leaks from one row into the next.
struct PointCase {
    const char *what;
    std::function<SgDeformModifier *()> make;
    Vec3 in;
    Vec3 expected;
};

TEST_F(DeformerTest, EachDeformerMovesPointsAsItsFormulaSays)
{
    // Each factory captures its settings by value and returns a recipe. The table stays plain
    // data, and the nodes exist only inside the loop at 674.
    auto bend = [](double angle, Vec3f box) {
        return [=] {
            auto *m = new SgBendModifier;
            m->m_angle.Set(angle);
            m->m_boxSize.Set(box);
            return m;
        };
    };
    auto twist = [](double angle, Vec3f box) {
        return [=] {
            auto *m = new SgTwistModifier;
            m->m_angle.Set(angle);
            m->m_boxSize.Set(box);
            return m;
        };
    };
    auto melt = [](double amount, double spread) {
        return [=] {
            auto *m = new SgMeltModifier;
            m->m_amount.Set(amount);
            // The field name is used as it stands. With the value 100, the table's case expects x
            // and y to double.
            m->m_spredPcnt.Set(spread);
            return m;
        };
    };
    auto wave = [](double length, double phase) {
        return [=] {
            auto *m = new SgWaveModifier;
            m->m_waveLength.Set(length);
            m->m_phase.Set(phase);
            // The amplitude is fixed at 0.5 for every wave case, so at the origin with phase 0.25
            // the lift is 0.5 * sin(2 pi * 0.25) = 0.5, which takes z = 1 to 1.5.
            m->m_amplitude2.Set(0.5);
            return m;
        };
    };
    auto path = [](int axis, double roll) {
        return [=] {
            auto *m = new SgPathModifier;
            // Axis index 0, 1 or 2. With axis 2 and no path set, the table expects the point's
            // coordinates rotated to (z, x, y).
            m->m_axis.Set(axis);
            m->m_rotationConst.Set(roll);
            return m;
        };
    };
    // The box is 2 on every side, so a quarter-turn bend has radius 4/pi ≈ 1.273. The top face
    // centre (0, 0, 1) then lands at x = 1 + 4/pi and z = 4/pi, while the low face at z = -1 stays
    // put.
    const Vec3f cube(2, 2, 2);
    // Worked rows. A twist by pi over height 2 turns (1, 0, 1) by pi * 1/2 to (0, 1, 1). A melt of
    // 0.5 at (3, 4, 10) sinks by 0.5 times the axis distance 5, giving 7.5. A path roll of pi/2
    // about x takes (y, z) = (2, 3) to (-3, 2).
    const PointCase cases[] = {
        {"bend keeps the low face", bend(kPi / 2, cube), {0, 0, -1}, {0, 0, -1}},
        {"bend rolls the far face a quarter turn", bend(kPi / 2, cube), {0, 0, 1}, {1 + 4 / kPi, 0, 4 / kPi}},
        {"bend never moves y", bend(kPi / 2, cube), {0, 0.7, -1}, {0, 0.7, -1}},
        {"bend by a negative angle goes to -x", bend(-kPi / 2, cube), {0, 0, 1}, {-1 - 4 / kPi, 0, 4 / kPi}},
        {"bend below 1e-6 is no bend", bend(5e-7, cube), {0.3, 0.2, 1}, {0.3, 0.2, 1}},
        {"bend of a flat box is no bend", bend(kPi / 2, Vec3f(2, 2, 0)), {0.3, 0.2, 1}, {0.3, 0.2, 1}},
        {"twist by 0 keeps points", twist(0, cube), {0.5, 0.25, 1}, {0.5, 0.25, 1}},
        {"twist keeps the z axis", twist(1.3, cube), {0, 0, 0.8}, {0, 0, 0.8}},
        {"twist turns by angle z / h", twist(kPi, cube), {1, 0, 1}, {0, 1, 1}},
        {"twist of a flat box keeps points", twist(kPi, Vec3f(2, 2, 0)), {1, 0, 1}, {1, 0, 1}},
        {"melt with defaults floors z at 0.001", melt(0, 0), {0.5, 0.5, -2}, {0.5, 0.5, 0.001}},
        {"melt spread 100 doubles x and y", melt(0, 100), {0.5, -0.25, 1}, {1, -0.5, 1}},
        {"melt sinks with the distance from the axis", melt(0.5, 0), {3, 4, 10}, {3, 4, 7.5}},
        {"wave at the origin lifts by amplitude2 sin(2 pi phase)", wave(2, 0.25), {0, 0, 1}, {0, 0, 1.5}},
        {"wave of no length keeps points", wave(0, 0.25), {0.3, 0.4, 1}, {0.3, 0.4, 1}},
        {"path with defaults keeps points", path(0, 0), {0.3, 0.4, 0.5}, {0.3, 0.4, 0.5}},
        {"path along z without a path gives (z, x, y)", path(2, 0), {1, 2, 3}, {3, 1, 2}},
        {"path roll below 1e-10 is no roll", path(0, 1e-11), {1, 2, 3}, {1, 2, 3}},
        {"path roll of a quarter turn", path(0, kPi / 2), {1, 2, 3}, {1, -3, 2}},
    };
    // The raw pointer from the factory goes straight into SgRef, which releases the modifier at
    // the end of each iteration.
    for (const PointCase &c : cases) {
        SgRef<SgDeformModifier> modifier(c.make());
        const Vec3 out = Deform(modifier.get(), c.in);
        // Both the point that came out and the expected point are printed, so a failing row shows
        // which axis is off.
        EXPECT_TRUE(Near(out, c.expected, 1e-9)) << c.what << ": got " << Text(out) << ", wanted " << Text(c.expected);
    }
}

TEST_F(DeformerTest, FreeFormBoxAtRestIsTheIdentityAndMovesWithItsCorner)
{
    // Lattice degrees along x, y and z, written into m_width, m_length and m_height in that order.
    struct DegreeCase {
        int n, m, l;
    };
    // For each degree combination, the untouched lattice must give back every point unchanged.
    // This includes (2, 2, 3), which lies outside the box on every axis.
    for (const DegreeCase d : {DegreeCase{1, 1, 1}, {2, 3, 1}, {4, 4, 4}}) {
        SgRef<SgFFDBoxModifier> ffd(new SgFFDBoxModifier);
        ffd->m_width.Set(d.n);
        ffd->m_length.Set(d.m);
        ffd->m_height.Set(d.l);
        ffd->m_boxSize.Set(Vec3f(2, 3, 4));
        // An origin of minus half the box size centres the box on the origin: x spans -1..1, y
        // spans -1.5..1.5 and z spans -2..2. The point (-1, -1.5, -2) tested next is exactly this
        // corner.
        ffd->m_latticeOrigin.Set(Vec3(-1, -1.5, -2));
        for (const Vec3 p : {Vec3(0, 0, 0), Vec3(-1, -1.5, -2), Vec3(0.3, 1.2, -0.7), Vec3(2, 2, 3)}) {
            EXPECT_TRUE(Near(Deform(ffd.get(), p), p, 1e-9))
                << "degrees " << d.n << d.m << d.l << " at " << Text(p) << " gave " << Text(Deform(ffd.get(), p));
        }
    }

    // Degrees 1, 1, 1: the far corner's control point is the last of the
    // top layer's ring (3 of 4), offsets from the origin in "controlPoints".
    SgRef<SgFFDBoxModifier> ffd(new SgFFDBoxModifier);
    ffd->m_width.Set(1);
    ffd->m_length.Set(1);
    ffd->m_height.Set(1);
    ffd->m_boxSize.Set(Vec3f(1, 1, 1));
    // For degrees 1, 1, 1 the rest lattice has 2 * 2 * 2 = 8 points. Index 6 is checked to be the
    // far corner (1, 1, 1) before it is moved, so the move below acts on that corner.
    std::vector<Vec3> rest = ffd->RestLattice();
    ASSERT_EQ(rest.size(), 8u);
    EXPECT_TRUE(Near(rest[6], Vec3(1, 1, 1)));
    // After the far corner's control point moves 0.5 along x, the expectations require the far
    // corner to follow it fully, to (1.5, 1, 1), while the opposite corner (0, 0, 0) does not move
    // at all.
    rest[6] += Vec3(0.5, 0, 0);
    // Control points are stored as Vec3f, so the doubles are narrowed here. The checks at 714 and
    // 715 therefore use 1e-6 rather than 1e-9.
    std::vector<Vec3f> offsets;
    for (const Vec3 &p : rest)
        offsets.emplace_back(p);
    // Writes the whole lattice, including the seven unmoved points, so the field holds exactly the
    // eight rest offsets plus the one change.
    ffd->m_controlPoints.SetVals(int(offsets.size()), offsets.data());
    EXPECT_TRUE(Near(Deform(ffd.get(), Vec3(1, 1, 1)), Vec3(1.5, 1, 1), 1e-6));
    EXPECT_TRUE(Near(Deform(ffd.get(), Vec3(0, 0, 0)), Vec3(0, 0, 0), 1e-6));
}

TEST_F(DeformerTest, FreeFormBoxRefusesDegreesItHasNoTableForAndFlatBoxes)
{
    // Collects the diagnostics issued while it lives, so the messages about refused settings can
    // be searched afterwards.
    SgDiagCapture capture;
    SgRef<SgFFDBoxModifier> ffd(new SgFFDBoxModifier);
    // Three bad settings at once: width 40 is above the 1..12 range, length is negative, and the
    // box has no extent in x. One deform call must cope with all three.
    ffd->m_width.Set(40);
    ffd->m_length.Set(-3);
    ffd->m_boxSize.Set(Vec3f(0, 1, 1));
    const Vec3 out = Deform(ffd.get(), Vec3(0.5, 0.5, 0.5));
    // Whatever the refused settings, the output must stay a finite point; a NaN or infinity on any
    // axis fails the test.
    EXPECT_TRUE(std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.z)) << Text(out);
    EXPECT_TRUE(capture.Contains("\"width\" 40 is outside 1 .. 12")) << capture.GetText();
    EXPECT_TRUE(capture.Contains("\"length\" -3 is outside")) << capture.GetText();
}

TEST_F(DeformerTest, PolylineIsParametrisedByArcLength)
{
    const Vec3 square[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // The square's perimeter is 4 when closed, because the closing edge (0,1)→(0,0) counts, and 3
    // when open.
    R3GenPolyFunc closed(square, 4, true);
    R3GenPolyFunc open(square, 4, false);
    EXPECT_DOUBLE_EQ(closed.Length(), 4.0);
    // t = 0.625 of length 4 is 2.5 along the outline: past (1, 1) at 2.0, then half way along the
    // third edge, giving (0.5, 1, 0).
    EXPECT_TRUE(Near(closed(0.625), Vec3(0.5, 1, 0))) << Text(closed(0.625));
    EXPECT_TRUE(Near(closed(0.0), square[0]));
    // Closed, t = 1 returns to the first point. Open, t = 1 stops at the last point.
    EXPECT_TRUE(Near(closed(1.0), square[0])) << Text(closed(1.0));
    EXPECT_TRUE(Near(open(1.0), square[3])) << Text(open(1.0));
    // The open polyline has length 3, so t = 0.5 is 1.5 along it: half way up the second edge, at
    // (1, 0.5, 0).
    EXPECT_TRUE(Near(open(0.5), Vec3(1, 0.5, 0))) << Text(open(0.5));
    // 101 samples from t = 0 to t = 1 inclusive. Each must lie on one of the four edges.
    for (int i = 0; i <= 100; ++i) {
        const double t = i / 100.0;
        const Vec3 p = closed(t);
        // Every point lies on the square's outline.
        const bool onOutline = std::fabs(p.x) < 1e-9 || std::fabs(p.x - 1) < 1e-9 || std::fabs(p.y) < 1e-9 ||
                               std::fabs(p.y - 1) < 1e-9;
        EXPECT_TRUE(onOutline) << "t " << t << " gave " << Text(p);
    }

    // Repeated points and a polyline of no length never divide by zero.
    const Vec3 repeated[] = {{0, 0, 0}, {0, 0, 0}, {2, 0, 0}, {2, 0, 0}, {2, 0, 0}, {2, 2, 0}};
    R3GenPolyFunc withRepeats(repeated, 6, false);
    EXPECT_TRUE(Near(withRepeats(0.25), Vec3(1, 0, 0))) << Text(withRepeats(0.25));
    EXPECT_TRUE(Near(withRepeats(0.75), Vec3(2, 1, 0))) << Text(withRepeats(0.75));
    const Vec3 still[] = {{1, 2, 3}, {1, 2, 3}};
    // All points coincide, so the total length is zero. The function must return the point itself
    // rather than dividing by zero.
    R3GenPolyFunc noLength(still, 2, false);
    EXPECT_TRUE(Near(noLength(0.5), still[0]));
    // No points at all: the expected answer is the origin.
    R3GenPolyFunc empty(nullptr, 0, false);
    EXPECT_TRUE(Near(empty(0.5), Vec3(0, 0, 0)));

    Vec3 normal;
    double offset = 0;
    // Three points on the plane z = 2. Either sign of the normal is accepted, and the offset must
    // equal normal · point for any point with z = 2, such as (5, 7, 2).
    ASSERT_TRUE(PlaneThroughPoints({0, 0, 2}, {1, 0, 2}, {0, 1, 2}, normal, offset));
    EXPECT_TRUE(Near(normal, Vec3(0, 0, -1)) || Near(normal, Vec3(0, 0, 1))) << Text(normal);
    EXPECT_NEAR(normal.Dot(Vec3(5, 7, 2)), offset, 1e-12);
    // Collinear points span no plane, and the function must report false.
    EXPECT_FALSE(PlaneThroughPoints({0, 0, 0}, {1, 1, 1}, {2, 2, 2}, normal, offset));
}

// A unit cube as a face set, centred on the origin.
SgFaceSet *CubeFaces(double half = 1.0)
{
    // Bits 0, 1 and 2 of a vertex index pick the sign of x, y and z. Vertex 0 is (-half, -half,
    // -half) and vertex 7 is (half, half, half). With the default half of 1, the cube spans -1..1.
    auto *faces = new SgFaceSet;
    std::vector<Vec3> v;
    for (int i = 0; i < 8; ++i)
        v.emplace_back((i & 1) ? half : -half, (i & 2) ? half : -half, (i & 4) ? half : -half);
    faces->m_vertices.SetVals(8, v.data());
    // Six quads, one per cube face, each as four vertex indexes in the winding this table gives.
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    std::vector<int> indexes;
    // Per face: the vertex count in `sizes` and the number of loops in `loops`. Each face here is
    // a single loop of four, with no holes.
    std::vector<unsigned short> sizes, loops;
    for (const auto &q : quads) {
        indexes.insert(indexes.end(), q, q + 4);
        sizes.push_back(4);
        loops.push_back(1);
    }
    // The three arrays must agree: 24 indexes, split by 6 sizes of 4, in 6 faces of one loop each.
    faces->m_indexes.SetVals(int(indexes.size()), indexes.data());
    faces->m_sizes.SetVals(int(sizes.size()), sizes.data());
    faces->m_loopCount.SetVals(int(loops.size()), loops.data());
    return faces;
}

// The extent of everything under `root`, computed along a path from that node. The deformer tests
// read where the modifiers put the points from this box.
Range<Vec3f> BoxOf(SgNode *root)
{
    return SgBoundingBoxAction::CalcBoundingBox(SgPath(*root));
}

TEST_F(DeformerTest, DeformedFaceSetIsMeasuredWhereTheModifierPutsIt)
{
    // The bend of the numeric case: the cube's top corners go to
    // x = 1 + 4/pi -/+ ... ; the box must reach past x = 1.
    SgRef<SgSeparator> root(new SgSeparator);
    SgRef<SgBendModifier> bend(new SgBendModifier);
    bend->m_boxSize.Set(Vec3f(2, 2, 2));
    bend->m_angle.Set(kPi / 2);
    SgRef<SgFaceSet> cube(CubeFaces());
    // The modifier goes in before the shape. The melt added later with AddChildBefore goes ahead
    // of the bend, which sets the order in which the two act.
    root->AddChild(bend.get());
    root->AddChild(cube.get());
    const Range<Vec3f> box = BoxOf(root.get());
    // (1, y, 1) goes to (cx, y, 4/pi - 0) with cx = 1 + 4/pi: the far end
    // lies at x between 1 + 4/pi - 2 and 1 + 4/pi.
    EXPECT_NEAR(box.GetMax().x, 1 + 4 / kPi, 1e-5);
    // The low face is the one the bend keeps in place, so the minimum z stays at the cube's -1.
    EXPECT_NEAR(box.GetMin().z, -1, 1e-5);
    EXPECT_NEAR(box.GetMax().z, 1 + 4 / kPi, 1e-5);

    // Two deformers in a row: the second starts from the first one's points.
    SgRef<SgMeltModifier> melt(new SgMeltModifier);
    // Spread 100 doubles x and y (see the table). The expected maximum x is twice the single
    // bend's: 2 * (1 + 4/pi) ≈ 4.546.
    melt->m_spredPcnt.Set(100);
    melt->m_localTransform.Set(1);
    root->AddChildBefore(melt.get(), bend.get());
    const Range<Vec3f> both = BoxOf(root.get());
    EXPECT_NEAR(both.GetMax().x, 2 * (1 + 4 / kPi), 1e-4);

    // The face set's own fields stay as they were.
    EXPECT_TRUE(Near(cube->m_vertices.GetValues()[7], Vec3(1, 1, 1)));
}

TEST_F(DeformerTest, ShapeSharedUnderABendAndOutsideItIsMeasuredBentOnlyUnderIt)
{
    // One shape used twice: once after a bend, once on its own. Whichever is
    // measured first, the plain use keeps the shape's own extent, and the
    // bent use its bent one.
    struct Case {
        // The shape is built by a factory, so each case gets a fresh node that nothing else holds.
        const char *what;
        std::function<SgShape *()> make;
    };
    const Case cases[] = {
        {"face set", [] { return CubeFaces(); }},
        {"procedural shape",
         [] {
             auto *cylinder = new SgCylinder;
             cylinder->m_height.Set(2.0);
             cylinder->m_segments.Set(24);
             return cylinder;
         }},
    };
    // Two boxes are the same when both their minimum and maximum corners match per axis within
    // 1e-6. The Vec3f corners are widened to Vec3 for Near.
    auto same = [](const Range<Vec3f> &a, const Range<Vec3f> &b) {
        return Near(Vec3(a.GetMin()), Vec3(b.GetMin()), 1e-6) && Near(Vec3(a.GetMax()), Vec3(b.GetMax()), 1e-6);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The same node is added under both `bent` and `plain`. Any extent kept on the shape would
        // be shared by its two uses.
        SgRef<SgShape> shape(c.make());
        SgRef<SgSeparator> bent(new SgSeparator);
        SgRef<SgBendModifier> bend(new SgBendModifier);
        bend->m_boxSize.Set(Vec3f(2, 2, 2));
        bend->m_angle.Set(kPi / 2);
        bent->AddChild(bend.get());
        bent->AddChild(shape.get());
        SgRef<SgSeparator> plain(new SgSeparator);
        plain->AddChild(shape.get());
        SgRef<SgSeparator> both(new SgSeparator);
        both->AddChild(bent.get());
        both->AddChild(plain.get());

        // The plain use is measured before the bent one, and the loop below measures again after
        // each. An extent left behind by one use would show up in the other.
        const Range<Vec3f> own = BoxOf(plain.get());
        const Range<Vec3f> curled = BoxOf(bent.get());
        // The bend must push the far side at least 0.5 past the plain extent; otherwise the two
        // boxes would not tell the uses apart.
        EXPECT_GT(curled.GetMax().x, own.GetMax().x + 0.5) << "the bend did not act";
        // Round 0 follows the measurements of the two uses. Round 1 follows round 0's measurement
        // of the whole scene, so both orders are covered.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round == 0 ? "after the bent use" : "after the whole scene");
            EXPECT_TRUE(same(BoxOf(plain.get()), own)) << Text(Vec3(BoxOf(plain.get()).GetMax()));
            EXPECT_TRUE(same(BoxOf(bent.get()), curled)) << Text(Vec3(BoxOf(bent.get()).GetMax()));
            // The whole scene holds both: the bent use reaches furthest out.
            EXPECT_NEAR(BoxOf(both.get()).GetMax().x, curled.GetMax().x, 1e-6);
        }
    }
}

TEST_F(DeformerTest, ProceduralShapeUnderABendIsMeasuredBent)
{
    SgRef<SgSeparator> root(new SgSeparator);
    SgRef<SgBendModifier> bend(new SgBendModifier);
    // A box 3 high turned by pi gives arc radius 3/pi ≈ 0.955. The cylinder's height of 3 matches
    // the box height.
    bend->m_boxSize.Set(Vec3f(1, 1, 3));
    bend->m_angle.Set(kPi);
    SgRef<SgCylinder> cylinder(new SgCylinder);
    cylinder->m_height.Set(3.0);
    cylinder->m_segments.Set(24);
    root->AddChild(bend.get());
    root->AddChild(cylinder.get());
    const Range<Vec3f> box = BoxOf(root.get());
    // Half a turn of radius 3/pi about x = 0.5 + 3/pi: the far end comes back
    // to z = -1.5 beside the start.
    EXPECT_NEAR(box.GetMax().x, 2 * (0.5 + 3 / kPi) + 0.5, 0.02);
    // Expected top z is 1 + 3/pi - 1.5 ≈ 0.455. The tolerance of 0.02 is looser than the face-set
    // tests' 1e-5.
    EXPECT_NEAR(box.GetMax().z, 1 + 3 / kPi - 1.5, 0.02);
}

TEST_F(DeformerTest, SingularGizmoLeavesTheShapeAloneWithADiagnostic)
{
    // The gizmo's scale of 0 in y makes its transform singular. The bend must then leave the cube
    // at its own -1..1 extent and say so.
    SgDiagCapture capture;
    SgRef<SgSeparator> root(new SgSeparator);
    SgRef<SgBendModifier> bend(new SgBendModifier);
    bend->m_angle.Set(1.0);
    SgRef<SgTransform> flat(new SgTransform);
    flat->m_scaleFactor.Set(Vec3(1, 0, 1));
    bend->m_gizmoTransform.Set(NodePtr(flat.get()));
    SgRef<SgFaceSet> cube(CubeFaces());
    root->AddChild(bend.get());
    root->AddChild(cube.get());
    const Range<Vec3f> box = BoxOf(root.get());
    EXPECT_NEAR(box.GetMax().x, 1, 1e-6);
    EXPECT_NEAR(box.GetMin().z, -1, 1e-6);
    EXPECT_TRUE(capture.Contains("singular; the shape is left undeformed")) << capture.GetText();
    // Besides the message that must appear, the text "Non-singular" must not occur anywhere in the
    // captured diagnostics.
    EXPECT_FALSE(capture.Contains("Non-singular")) << capture.GetText();
}

TEST_F(DeformerTest, ValuesThatAreNotFiniteLeaveTheShapeAloneWithAMessage)
{
    // The factories capture these by reference. They are called inside the loop while `nan` and
    // `inf` are still in scope.
    const double nan = std::nan(""), inf = HUGE_VAL;
    struct Case {
        const char *what;
        std::function<SgDeformModifier *()> make;
    };
    const Case cases[] = {
        {"bend angle NaN",
         [&] {
             auto *m = new SgBendModifier;
             m->m_boxSize.Set(Vec3f(2, 2, 2));
             m->m_angle.Set(nan);
             return m;
         }},
        {"twist angle infinite",
         [&] {
             auto *m = new SgTwistModifier;
             m->m_boxSize.Set(Vec3f(2, 2, 2));
             m->m_angle.Set(inf);
             return m;
         }},
        {"melt amount infinite",
         [&] {
             auto *m = new SgMeltModifier;
             m->m_amount.Set(inf);
             return m;
         }},
        {"wave phase NaN",
         [&] {
             auto *m = new SgWaveModifier;
             m->m_waveLength.Set(2.0);
             m->m_amplitude2.Set(0.5);
             m->m_phase.Set(nan);
             return m;
         }},
    };
    for (const Case &c : cases) {
        SgDiagCapture capture;
        SgRef<SgSeparator> root(new SgSeparator);
        SgRef<SgDeformModifier> modifier(c.make());
        // The name is given so that the captured message can be checked to name the modifier that
        // was refused.
        modifier->SetName("odd");
        SgRef<SgFaceSet> cube(CubeFaces());
        root->AddChild(modifier.get());
        root->AddChild(cube.get());
        const Range<Vec3f> box = BoxOf(root.get());
        // The cube must keep its own extent, -1 in x and 1 in z, rather than vanish or move.
        EXPECT_NEAR(box.GetMin().x, -1, 1e-6) << c.what;
        EXPECT_NEAR(box.GetMax().z, 1, 1e-6) << c.what << ": the shape vanished or moved";
        EXPECT_TRUE(capture.Contains("odd")) << c.what << ": " << capture.GetText();
        EXPECT_TRUE(capture.Contains("not a finite number")) << c.what << ": " << capture.GetText();
    }
}

TEST_F(DeformerTest, LocalDeformerWithAnIdentityMappingKeepsThePointsWhateverTheGizmo)
{
    SgRef<SgSeparator> root(new SgSeparator);
    SgRef<SgTwistModifier> twist(new SgTwistModifier);
    // The local transform is on and the gizmo is moved to (5, 5, 5). The cube's extent must still
    // come out as -1..1, whatever the gizmo's placement.
    twist->m_localTransform.Set(1);
    SgRef<SgTransform> moved(new SgTransform);
    moved->m_translation.Set(Vec3(5, 5, 5));
    twist->m_gizmoTransform.Set(NodePtr(moved.get()));
    SgRef<SgFaceSet> cube(CubeFaces());
    root->AddChild(twist.get());
    root->AddChild(cube.get());
    const Range<Vec3f> box = BoxOf(root.get());
    EXPECT_NEAR(box.GetMin().x, -1, 1e-6);
    EXPECT_NEAR(box.GetMax().z, 1, 1e-6);
}

TEST_F(DeformerTest, GizmoGroupTakesTheModifierOverAndFitsItsBox)
{
    // AddGizmo: the modifier moves into a new group after its old place.
    SgRef<SgObject> object(new SgObject(true, true));
    SgRef<SgBendModifier> bend(new SgBendModifier);
    object->AddPropertyNode(bend.get(), false);
    SgRef<SgFaceSet> cube(CubeFaces());
    object->AddChild(cube.get());
    // AddGizmo returns the new group. Its child 0 is the bend and its child 1 is the wire box
    // measured below.
    SgNode *group = bend->AddGizmo(object.get());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetClassID(), SgGizmoGroup::ClassID());
    EXPECT_EQ(group->GetChild(0), bend.get());
    // After AddGizmo, the object lists only the gizmo group among its property nodes, not the bend
    // directly.
    EXPECT_EQ(object->FindPropertyNode(SgBendModifier::ClassID()), nullptr);
    EXPECT_NE(object->FindPropertyNode(SgGizmoGroup::ClassID()), nullptr);
    ASSERT_NE(bend->GetGizmoTransform(), nullptr);
    EXPECT_TRUE(Near(bend->GetGizmoTransform()->m_translation.Get(true), Vec3(0, 0, 0)));
    // The wire box spans -0.5 .. 0.5 around the gizmo.
    const Range<Vec3f> wire = BoxOf(group->GetChild(1));
    // The wire box spans -0.5..0.5 on each axis, a unit box about the gizmo.
    EXPECT_NEAR(wire.GetMin().x, -0.5, 1e-6);
    EXPECT_NEAR(wire.GetMax().z, 0.5, 1e-6);
    // Seen through the group, the modifier bends its own box: a quarter turn
    // rolls the far face over to x = 0.5 + 2/pi.
    bend->m_angle.Set(kPi / 2);
    const Range<Vec3f> bent = BoxOf(group);
    // A unit box bent a quarter turn has radius 1 / (pi/2) = 2/pi ≈ 0.637, so its far face reaches
    // x ≈ 1.137.
    EXPECT_NEAR(bent.GetMax().x, 0.5 + 2 / kPi, 1e-3);
    // And the object's cube (twice the box) after the group is bent as well:
    // its far corner at x = -1, z = 1 turns by 3/4 of a half turn about
    // x = cx = 0.5 + 2/pi.
    const double cx = 0.5 + 2 / kPi;
    // Worked: cx ≈ 1.137 and cx + 1 ≈ 2.137; times sqrt(0.5) that is ≈ 1.511. The expected maximum
    // x of the bent cube is therefore ≈ 2.648.
    EXPECT_NEAR(BoxOf(object.get()).GetMax().x, cx + std::sqrt(0.5) * (cx + 1), 1e-3);

    // Fitted to an object of box (-1,-2,-3)..(1,2,3), at its corner.
    SgRef<SgObject> tall(new SgObject(true, true));
    SgRef<SgFaceSet> faces(CubeFaces());
    // Scales y by 2 and z by 3, so the object's box becomes (-1, -2, -3)..(1, 2, 3), with size 2 x
    // 4 x 6.
    std::vector<Vec3> v = faces->m_vertices.GetValues();
    for (Vec3 &p : v)
        p = Vec3(p.x, p.y * 2, p.z * 3);
    faces->m_vertices.SetVals(int(v.size()), v.data());
    tall->AddChild(faces.get());
    SgRef<SgTwistModifier> twist(new SgTwistModifier);
    // The new group fits the twist to the object: box size (2, 4, 6), and the gizmo translation at
    // the object's minimum corner (-1, -2, -3).
    SgRef<SgGroup> fitted(twist->CreateGizmoGroup(tall.get(), true, false));
    const Vec3f size = twist->m_boxSize.Get(true);
    EXPECT_TRUE(Near(Vec3(size.x, size.y, size.z), Vec3(2, 4, 6), 1e-6));
    EXPECT_TRUE(Near(twist->GetGizmoTransform()->m_translation.Get(true), Vec3(-1, -2, -3), 1e-6));
    // A second build keeps the gizmo where it is.
    twist->GetGizmoTransform()->m_translation.Set(Vec3(7, 0, 0));
    SgRef<SgGroup> again(twist->CreateGizmoGroup(tall.get(), true, true));
    EXPECT_TRUE(Near(twist->GetGizmoTransform()->m_translation.Get(true), Vec3(7, 0, 0)));
}

TEST_F(DeformerTest, SolidLibraryMakesEveryModifierByName)
{
    for (const char *name : {"SgObjSpaceModifier", "SgDeformModifier", "SgBendModifier", "SgTwistModifier",
                             "SgWaveModifier", "SgMeltModifier", "SgFFDBoxModifier", "SgPathModifier"}) {
        // A zero class id fails the test for that name before Create is tried.
        const int id = SgFieldMngr::GetClassIDFromName(name);
        ASSERT_NE(id, 0) << name;
        // Each made instance must report the name it was created from, and is passed back to
        // Destroy.
        SgFieldMngr *made = SgFieldMngr::Create(id);
        ASSERT_NE(made, nullptr) << name;
        EXPECT_STREQ(made->GetClassName(), name);
        SgFieldMngr::Destroy(made);
    }
}

} // namespace

// Scene text of the graph under root, as the document writes it.
#include <sstream>

#include "engine/scenetext/SgOpenAction.h"
#include "engine/scenetext/SgSaveAction.h"
#include "engine/scenetext/Vrml1Format.h"
#include "engine/scenetext/Vrml1InStream.h"
#include "engine/scenetext/Vrml1Stream.h"

namespace {

// The read root is named ROOT, like the roots built by hand in the round-trip tests. Any read
// messages are printed through FormatMessages when reading fails.
SgRef<SgSeparator> ReadScene(const std::string &text)
{
    std::istringstream in(text);
    Vrml1InStream stream(in, "scene.kvrx");
    stream.SetNotifyUser(false);
    SgRef<SgSeparator> root(new SgSeparator);
    root->SetName("ROOT");
    EXPECT_TRUE(SgOpenAction::ReadScene(stream, *root)) << stream.FormatMessages();
    return root;
}

TEST_F(DeformerTest, ObjectWithEveryModifierAndAGizmoGroupRoundTrips)
{
    SgRef<SgSeparator> root(new SgSeparator);
    root->SetName("ROOT");
    SgRef<SgObject> object(new SgObject(true, true));
    object->AddChild(CubeFaces());
    root->AddChild(object.get());
    SgRef<SgBendModifier> bend(new SgBendModifier);
    bend->m_angle.Set(kPi / 3);
    object->AddPropertyNode(bend.get(), false);
    bend->AddGizmo(object.get());
    // Nine further modifiers are created by class name, so that every kind appears in the written
    // text next to the bend's gizmo group.
    for (const char *name : {"SgTwistModifier", "SgWaveModifier", "SgMeltModifier", "SgFFDBoxModifier",
                             "SgPathModifier", "SgSliceModifier", "SgSmoothMeshModifier", "SgSimplifyModifier",
                             "SgTriangulateModifier"}) {
        SgFieldMngr *made = SgFieldMngr::Create(SgFieldMngr::GetClassIDFromName(name));
        ASSERT_NE(made, nullptr) << name;
        // Create hands back the SgFieldMngr base; the cast reaches m_active on the modifier.
        auto *modifier = static_cast<SgModifier *>(made);
        // Off, so that the object stays drawable whatever they make.
        modifier->m_active.Set(0);
        object->AddPropertyNode(modifier, false);
    }
    // The gizmo group is editor geometry: its modifier is written in its
    // place, with the gizmo transform, and the gizmo is built again on demand.
    const std::string first = WriteScene(root.get());
    // Each modifier's keyword, and the bend's gizmo transform, must appear in the written text.
    for (const char *keyword : {"BendModifier", "gizmoTransform", "TwistModifier", "WaveModifier", "MeltModifier",
                                "FFDBoxModifier", "PathModifier", "SliceModifier", "SmoothMeshModifier",
                                "SimplifyModifier", "TriangulateModifier"})
        EXPECT_NE(first.find(keyword), std::string::npos) << keyword << " missing from\n" << first;
    // The group itself is never written: the text holds its bend in its place.
    EXPECT_EQ(first.find("GizmoGroup"), std::string::npos) << first;
    // Read back, the scene writes itself again byte for byte, from the
    // first save on.
    SgRef<SgSeparator> again = ReadScene(first);
    const std::string second = WriteScene(again.get());
    // Writing, reading and writing again must give the same bytes, twice over, from the first save
    // on.
    EXPECT_EQ(second, first);
    SgRef<SgSeparator> third = ReadScene(second);
    EXPECT_EQ(second, WriteScene(third.get()));
    // The angle pi/3 is written with 17 significant digits, enough to read back to the same
    // double.
    EXPECT_NE(second.find("angle 1.0471975511965976"), std::string::npos) << second;
}

TEST_F(DeformerTest, GizmoGroupIsSavedAsItsModifierAndReadsBackToTheSameTextAndShape)
{
    // Runs once with the cube on the origin and once with it shifted by (0.25, 0, 0.5).
    for (bool centredCube : {true, false}) {
        SCOPED_TRACE(centredCube ? "cube on the origin" : "cube moved off it");
        SgRef<SgSeparator> root(new SgSeparator);
        root->SetName("ROOT");
        SgRef<SgObject> object(new SgObject(true, true));
        SgFaceSet *cube = CubeFaces();
        // Every one of the six faces gets surface id 0.
        const std::vector<unsigned short> flat(6, 0);
        cube->m_surfID.SetVals(6, flat.data());
        if (!centredCube) {
            std::vector<Vec3> v = cube->m_vertices.GetValues();
            for (Vec3 &p : v)
                p = p + Vec3(0.25, 0, 0.5);
            cube->m_vertices.SetVals(int(v.size()), v.data());
        }
        object->AddChild(cube);
        root->AddChild(object.get());
        SgRef<SgBendModifier> bend(new SgBendModifier);
        bend->m_boxSize.Set(Vec3f(2, 2, 2));
        bend->m_angle.Set(kPi / 2);
        object->AddPropertyNode(bend.get(), false);
        ASSERT_NE(bend->AddGizmo(object.get()), nullptr);
        // Set again after AddGizmo, so the bend that is measured and saved uses the 2 x 2 x 2 box.
        bend->m_boxSize.Set(Vec3f(2, 2, 2));
        // The points the bend gives the cube (the box would take in the
        // gizmo's wire box as well, which the text leaves out).
        BoxOf(root.get());
        // The eight deformed points, copied after the box computation just above has run the bend.
        const std::vector<Vec3> before(cube->GetDeformedPoints(), cube->GetDeformedPoints() + 8);

        const std::string first = WriteScene(root.get());
        // The gizmo's own geometry holds the modifier and its gizmo
        // transform as well, but is not in the text: neither is named.
        EXPECT_EQ(first.find("DEF"), std::string::npos) << first;
        SgRef<SgSeparator> again = ReadScene(first);
        EXPECT_EQ(WriteScene(again.get()), first);
        BoxOf(again.get());
        // Depth first: the node itself, then its held group, then its children in order. It
        // returns the first face set met, or null.
        std::function<SgFaceSet *(SgNode *)> findFaces = [&](SgNode *node) -> SgFaceSet * {
            if (auto *faces = dynamic_cast<SgFaceSet *>(node))
                return faces;
            if (SgGroup *held = node->GetHeldGroup())
                if (SgFaceSet *found = findFaces(held))
                    return found;
            for (int i = 0; i < node->GetNumChildren(); ++i)
                if (SgFaceSet *found = findFaces(node->GetChild(i)))
                    return found;
            return nullptr;
        };
        SgFaceSet *read = findFaces(again.get());
        ASSERT_NE(read, nullptr);
        // The cube read back must still have its 8 vertices before the points are compared one by
        // one.
        ASSERT_EQ(read->GetVertexCount(), 8);
        for (int i = 0; i < 8; ++i)
            EXPECT_TRUE(Near(read->GetDeformedPoints()[i], before[size_t(i)], 1e-9))
                << i << ": " << Text(read->GetDeformedPoints()[i]) << " against " << Text(before[size_t(i)]);
        // Vertex 7 is the (1, 1, 1) corner, or x = 1.25 when shifted. An x past 1.5 shows the bend
        // moved it.
        EXPECT_GT(before[7].x, 1.5) << "the gizmo group's bend did not act";
    }
}

} // namespace

#include "engine/nodes/geometry/SgSpline.h"
#include "engine/nodes/geometry/SgWrapper.h"
#include "solids/modifiers/DxCurveSplineR3Func.h"

namespace {

TEST_F(DeformerTest, BendToPathFeedsABezierOfTheCurveIntoThePathFunction)
{
    // A straight curve along y: points of x go along it.
    SgRef<SgPolyLine> line(new SgPolyLine);
    // Three points up the y axis, total length 2, so the path's midpoint at t = 0.5 is (0, 1, 0).
    const Vec3 points[3] = {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}};
    line->m_coordinates.SetVals(3, points);
    SgRef<SgPathModifier> path(new SgPathModifier);
    path->bendToPath(line.get());
    R3Func *function = path->m_pathFunc.Get(true);
    ASSERT_NE(function, nullptr);
    EXPECT_TRUE(Near((*function)(0.5), Vec3(0, 1, 0), 1e-9)) << Text((*function)(0.5));
    // The point (1, 0, 0) must land near y = 1 on the straight path, within 0.02.
    const Vec3 moved = Deform(path.get(), Vec3(1, 0, 0));
    EXPECT_NEAR(moved.y, 1.0, 0.02) << Text(moved);
    // Anything but a curve is ignored.
    path->bendToPath(path.get());
    EXPECT_EQ(path->m_pathFunc.Get(true), function);

    // A curve of more points than a Bezier path holds is thinned, said so.
    SgDiagCapture capture;
    // 100 points along x from 0 to 0.99, which is more than the 32 named in the message expected
    // at 1203.
    std::vector<Vec3> many;
    for (int i = 0; i < 100; ++i)
        many.emplace_back(i * 0.01, 0, 0);
    DxCurveSplineR3Func spline;
    SgRef<SgPolyLine> long_(new SgPolyLine);
    long_->m_coordinates.SetVals(int(many.size()), many.data());
    spline.SetCurve(long_.get());
    // The output field's data holds a pointer to the function, which is read out through this
    // cast.
    R3Func *bezier = *static_cast<R3Func **>(spline.m_output.GetData());
    ASSERT_NE(bezier, nullptr);
    // Even after thinning, the curve must end exactly at the last input point, x = 0.99.
    EXPECT_TRUE(Near((*bezier)(1.0), many.back(), 1e-9)) << Text((*bezier)(1.0));
    EXPECT_TRUE(capture.Contains("thinned to the 32")) << capture.GetText();

    // The arc-length module through the same points.
    DxGenPolylineR3Func polyline;
    polyline.SetCurve(long_.get());
    R3Func *byLength = *static_cast<R3Func **>(polyline.m_output.GetData());
    ASSERT_NE(byLength, nullptr);
    // Arc length 0.99 in all, so t = 0.5 is 0.495 along x.
    EXPECT_TRUE(Near((*byLength)(0.5), Vec3(0.495, 0, 0), 1e-9)) << Text((*byLength)(0.5));
}

// The engine's wrapper builds its own spline module; with the solid library
// loaded beside it (as in the host) it must still get the engine's module, not
// the path modifier's.
TEST_F(DeformerTest, EngineWrapperFollowsItsSplineWithTheSolidLibraryLoaded)
{
    SgRef<SgObject> object(new SgObject);
    SgRef<SgSpline> curve(new SgSpline);
    // A straight spline 10 long along x.
    const Vec3 line[] = {{0, 0, 0}, {10, 0, 0}};
    curve->m_coordinates.SetVals(2, line);
    ASSERT_TRUE(SgWrapper::wrapAlongSpline(object.get(), curve.get()));
    auto *wrapper = static_cast<SgWrapper *>(object->FindPropertyNode(SgWrapper::ClassID()));
    ASSERT_NE(wrapper, nullptr);
    const Vec3 in(2, 1, 0);
    Vec3 out;
    wrapper->DeformPoints(1, &in, &out);
    // The wrapper takes (2, 1, 0) to (2, 0, 1): x is kept and the offset in y comes out in z.
    EXPECT_TRUE(Near(out, Vec3(2, 0, 1), 1e-6)) << Text(out);
}

} // namespace

namespace {

TEST_F(DeformerTest, FreeFormBoxGizmoHoldsTheLatticeAtRestOverTheObject)
{
    SgRef<SgObject> object(new SgObject(true, true));
    object->AddChild(CubeFaces());
    SgRef<SgFFDBoxModifier> ffd(new SgFFDBoxModifier);
    // Degrees 2, 3 and 1 give a lattice of (2+1) * (3+1) * (1+1) = 24 points, the count checked at
    // 1249 and 1250.
    ffd->m_width.Set(2);
    ffd->m_length.Set(3);
    ffd->m_height.Set(1);
    SgRef<SgGroup> group(ffd->CreateGizmoGroup(object.get(), true, true));
    ASSERT_TRUE(group);
    SgNode *lattice = ffd->m_latticeGizmo.Get(true).get();
    ASSERT_NE(lattice, nullptr);
    ASSERT_EQ(lattice->GetClassID(), SgFaceSet::ClassID());
    const int points = 3 * 4 * 2;
    EXPECT_EQ(static_cast<SgFaceSet *>(lattice)->GetVertexCount(), points);
    EXPECT_EQ(ffd->m_controlPoints.GetCount(), points);
    // The renderer draws no face set whose faces lack surface ids.
    EXPECT_EQ(static_cast<SgFaceSet *>(lattice)->m_surfID.GetCount(), static_cast<SgFaceSet *>(lattice)->GetFaceCount())
        << "the lattice would not be drawn";
    // The lattice must have faces, or the check at 1252 would compare zero surface ids with zero
    // faces.
    EXPECT_GT(static_cast<SgFaceSet *>(lattice)->GetFaceCount(), 0);
    const Vec3f size = ffd->m_boxSize.Get(true);
    // The box is fitted to the cube, 2 on every side.
    EXPECT_TRUE(Near(Vec3(size.x, size.y, size.z), Vec3(2, 2, 2), 1e-6));
    // At rest, the corners and an inner point each come back unchanged.
    for (const Vec3 p : {Vec3(-1, -1, -1), Vec3(0.3, -0.2, 0.9), Vec3(1, 1, 1)})
        EXPECT_TRUE(Near(Deform(ffd.get(), p), p, 1e-9)) << Text(Deform(ffd.get(), p));
    // Moving a lattice point moves the shape near it.
    std::vector<Vec3> moved = static_cast<SgFaceSet *>(lattice)->m_vertices.GetValues();
    // The lattice's last point is lifted by 1 in z. The point (0, 0, 1) of the cube must then rise
    // above z = 1.
    moved.back() += Vec3(0, 0, 1);
    static_cast<SgFaceSet *>(lattice)->m_vertices.SetVals(int(moved.size()), moved.data());
    EXPECT_GT(Deform(ffd.get(), Vec3(0, 0, 1)).z, 1.0);
}

TEST_F(DeformerTest, FreeFormBoxDrawsItsLatticeWhereTheControlPointsAre)
{
    // The lattice's points are the control points: drawn under its own box
    // they would be moved again, and the handles would stand away from the
    // points they move.
    SgRef<SgObject> object(new SgObject(true, true));
    object->AddChild(CubeFaces());
    SgRef<SgFFDBoxModifier> ffd(new SgFFDBoxModifier);
    // Degree 2 on each axis gives a 3 x 3 x 3 lattice over the -1..1 cube. Its top layer's middle
    // point lies at (0, 0, 1).
    ffd->m_width.Set(2);
    ffd->m_length.Set(2);
    ffd->m_height.Set(2);
    SgRef<SgGroup> group(ffd->CreateGizmoGroup(object.get(), true, true));
    ASSERT_TRUE(group);
    auto *lattice = static_cast<SgFaceSet *>(ffd->m_latticeGizmo.Get(true).get());
    ASSERT_NE(lattice, nullptr);
    // The middle point of the top layer, lifted by one.
    std::vector<Vec3> points = lattice->m_vertices.GetValues();
    // `middle` keeps the last index that matches, or 0 if none does; the assert at 1287 checks
    // that it really is the top-middle point.
    size_t middle = 0;
    for (size_t i = 0; i < points.size(); ++i)
        if (Near(points[i], Vec3(0, 0, 1), 1e-9))
            middle = i;
    ASSERT_TRUE(Near(points[middle], Vec3(0, 0, 1), 1e-9));
    points[middle].z = 2.0;
    lattice->m_vertices.SetVals(int(points.size()), points.data());
    // Called after the lattice face set's points are edited, and before the deform and box checks
    // that follow.
    ffd->SampleLattice(false);
    EXPECT_GT(Deform(ffd.get(), Vec3(0, 0, 1)).z, 1.0) << "the box follows its control point";
    const Range<Vec3f> box = BoxOf(group.get());
    // The lifted handle is measured at z = 2, where the control point is, and the lowest point
    // stays at the cube's -1.
    EXPECT_NEAR(box.GetMax().z, 2.0, 1e-5) << "the lifted handle is drawn where it is";
    EXPECT_NEAR(box.GetMin().z, -1.0, 1e-5);
}

} // namespace
