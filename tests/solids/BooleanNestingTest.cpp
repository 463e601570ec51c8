// Booleans inside booleans and operands at the edges of what the kernel
// takes: a nested boolean that fails fails every boolean around it (never
// dropped as an operand without volume), and the scene's failed booleans
// are found by name or path; a hollow solid (a cavity inside) is an
// operand like any other; an operand far smaller than the other is kept;
// a shell thinner than the tolerance left in a result is removed and
// counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/SgSeparator.h"
#include "engine/nodes/geometry/SgBoolean.h"
#include "engine/nodes/geometry/SgCube.h"
#include "engine/nodes/geometry/SgIndexedFaceSet.h"
#include "engine/nodes/geometry/SgSphere.h"
#include "engine/nodes/properties/SgCoordinate3.h"
#include "engine/nodes/properties/SgTransform.h"
#include "platform/SgDiagHandler.h"
#include "solids/GmBoolean.h"
#include "solids/GmGeom.h"
#include "solids/GmMeshBuilder.h"
#include "solids/GmValidity.h"
#include "solids/SgGeomAction.h"
#include "solids/SgSolvane.h"
#include "solids/Solvane.h"
#include "tests/engine/memory/AllocationCount.h"
#include "tests/solids/SolidTestUtil.h"

using namespace solvane;

namespace {

class BooleanNesting : public ::testing::Test {
protected:
    void SetUp() override { Solvane::Init(); }

    static SgSeparator *CubeAt(const Vec3 &centre, double size)
    {
        auto *sep = new SgSeparator;
        auto *t = new SgTransform;
        t->m_translation.Set(centre);
        sep->AddChild(t);
        auto *cube = new SgCube;
        cube->m_width.Set(size);
        cube->m_height.Set(size);
        cube->m_depth.Set(size);
        sep->AddChild(cube);
        return sep;
    }
    static SgSeparator *SphereAt(const Vec3 &centre, double radius)
    {
        auto *sep = new SgSeparator;
        auto *t = new SgTransform;
        t->m_translation.Set(centre);
        sep->AddChild(t);
        auto *sphere = new SgSphere;
        sphere->m_radius.Set(radius);
        sep->AddChild(sphere);
        return sep;
    }
    // A closed mesh with a point that is not a number: the boolean it
    // stands in fails.
    static SgSeparator *Broken()
    {
        auto *broken = new SgSeparator;
        auto *coords = new SgCoordinate3;
        const Vec3 p[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {std::nan(""), 0, 1}};
        coords->m_point.SetVals(4, p);
        broken->AddChild(coords);
        auto *mesh = new SgIndexedFaceSet;
        const int index[] = {0, 2, 1, -1, 0, 1, 3, -1, 1, 2, 3, -1, 2, 0, 3, -1};
        mesh->m_coordIndex.SetVals(16, index);
        broken->AddChild(mesh);
        return broken;
    }
    static SgBoolean *Boolean(int operation, const std::vector<SgNode *> &operands, const char *name = "")
    {
        auto *b = new SgBoolean(operation);
        for (SgNode *n : operands)
            b->GetSeparator()->AddChild(n);
        b->SetName(name);
        return b;
    }
    static double Volume(SgBoolean *b) { return solvane::test::EvaluatedVolume(b); }
    static SgSolvane *Result(SgBoolean *b) { return static_cast<SgSolvane *>(b->GetResultCache()); }
};

// An operand of points of its own with one that is nowhere (not a number,
// infinite, beyond what a float holds) fails the boolean naming the operand,
// its place and the reason, never as the kernel's internal error of a node
// it cannot place.
TEST_F(BooleanNesting, AnOperandWithAPointThatIsNowhereIsNamed)
{
    struct Case {
        double value;
        const char *reason;
    };
    const Case cases[] = {{std::nan(""), "is not finite (nan)"},
                          {HUGE_VAL, "is not finite (inf)"},
                          {-1e300, "no float holds (-1e+300)"}};
    for (const Case &c : cases) {
        for (int operation = 0; operation < 4; ++operation) {
            for (int place = 0; place < 2; ++place) {
                SgSeparator *broken = Broken();
                auto *coords = static_cast<SgCoordinate3 *>(broken->GetChild(0));
                const Vec3 p[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {c.value, 0, 1}};
                coords->m_point.SetVals(4, p);
                broken->SetName("spike");
                std::vector<SgNode *> operands{CubeAt(Vec3(0.5, 0.5, 0.5), 1.5)};
                operands.insert(operands.begin() + place, broken);
                SgRef<SgBoolean> outer = Boolean(operation, operands);
                const std::string what =
                    std::string(c.reason) + ", operation " + std::to_string(operation) + ", place " + std::to_string(place + 1);
                SgDiagCapture capture;
                SgGeomAction::EvaluateBoolean(outer.get());
                ASSERT_NE(Result(outer.get()), nullptr) << what;
                ASSERT_TRUE(Result(outer.get())->HasFailed()) << what;
                const std::string why = Result(outer.get())->GetFailureReason();
                EXPECT_EQ(why, "operand " + std::to_string(place + 1) + " \"spike\" has a coordinate that " + c.reason +
                                   " (point 4 of its 4)")
                    << what;
                EXPECT_EQ(capture.GetText().find("Internal"), std::string::npos) << what << ": " << capture.GetText();
            }
        }
    }
}

// A boolean nested one to three levels down that cannot be evaluated fails
// the outermost one whatever its operation and wherever it stands among the
// operands: the outer result carries the inner reason, one message is
// given, and the scene's failed booleans name the outermost by its DEF
// name or by its path. (The outer boolean was evaluated without the inner
// one, as if it bounded no volume, and the scene written without it.)
TEST_F(BooleanNesting, ANestedBooleanThatFailsFailsEveryBooleanAroundIt)
{
    const char *const operations[] = {"union", "intersection", "difference", "subtract from the last"};
    for (int depth = 1; depth <= 3; ++depth) {
        for (int operation = 0; operation < 4; ++operation) {
            for (int place = 0; place < 2; ++place) {
                for (bool named : {true, false}) {
                    SgNode *inner = Broken();
                    for (int level = 0; level < depth; ++level)
                        inner = Boolean(0, {CubeAt(Vec3(0.2 * level, 0, 0), 1.0 + level), inner});
                    std::vector<SgNode *> operands{CubeAt(Vec3(0.5, 0.5, 0.5), 1.5)};
                    operands.insert(operands.begin() + place, inner);
                    SgRef<SgSeparator> root = new SgSeparator;
                    root->AddChild(CubeAt(Vec3(9, 0, 0), 1.0));
                    SgBoolean *outer = Boolean(operation, operands, named ? "bracket" : "");
                    root->AddChild(outer);
                    const std::string what = std::string(operations[operation]) + ", depth " +
                                             std::to_string(depth) + ", place " + std::to_string(place + 1) +
                                             (named ? ", named" : ", unnamed");
                    SgDiagCapture capture;
                    const std::vector<SgGeomAction::FailedBoolean> failed =
                        SgGeomAction::FindFailedBooleans(root.get());
                    ASSERT_NE(Result(outer), nullptr) << what;
                    EXPECT_TRUE(Result(outer)->HasFailed()) << what << ": the outer boolean passed without its operand";
                    EXPECT_EQ(Result(outer)->GetGeom(), nullptr) << what;
                    EXPECT_TRUE(capture.Contains("not finite")) << what << ": " << capture.GetText();
                    EXPECT_EQ(capture.Count("Solvane"), 1) << what << ": " << capture.GetText();
                    ASSERT_EQ(failed.size(), 1u) << what;
                    EXPECT_EQ(failed[0].where, named ? "\"bracket\"" : "Boolean 2") << what;
                    EXPECT_NE(failed[0].why.find("operand " + std::to_string(place + 1) + " is a boolean"),
                              std::string::npos)
                        << what << ": " << failed[0].why;
                    EXPECT_NE(failed[0].why.find("not finite"), std::string::npos) << what << ": " << failed[0].why;
                }
            }
        }
    }
}

// A scene whose booleans all evaluate has no failed boolean, nested ones
// and several side by side included; two failing ones are both named.
TEST_F(BooleanNesting, TheScenesFailedBooleansAreFoundInSceneOrder)
{
    struct Case {
        const char *what;
        std::vector<bool> failing;  // a boolean per entry, side by side
    } cases[] = {
        {"none", {}},
        {"one that holds", {false}},
        {"two that hold", {false, false}},
        {"one failing after one that holds", {false, true}},
        {"two failing", {true, true}},
    };
    for (const Case &c : cases) {
        SgRef<SgSeparator> root = new SgSeparator;
        for (size_t k = 0; k < c.failing.size(); ++k) {
            auto *group = new SgSeparator;
            SgNode *operand = c.failing[k] ? static_cast<SgNode *>(Broken()) : CubeAt(Vec3(1, 0, 0), 1.0);
            group->AddChild(Boolean(0, {CubeAt(Vec3(0, 0, 0), 1.0), Boolean(2, {CubeAt(Vec3(0, 0, 0), 3.0), operand})}));
            root->AddChild(group);
        }
        SgDiagCapture capture;
        const std::vector<SgGeomAction::FailedBoolean> failed = SgGeomAction::FindFailedBooleans(root.get());
        std::vector<std::string> expected;
        for (size_t k = 0; k < c.failing.size(); ++k)
            if (c.failing[k])
                expected.push_back("Separator " + std::to_string(k + 1) + " / Boolean 1");
        std::vector<std::string> found;
        for (const auto &f : failed)
            found.push_back(f.where);
        EXPECT_EQ(found, expected) << c.what;
    }
}

// A scene without a boolean is looked through for one before anything is
// bounded; the search keeps no record of the nodes it passes that only one
// group holds (a tree has no other way back to them), so its allocations do
// not grow with the scene. A boolean shared by several groups, or put
// after many objects, is still found.
TEST_F(BooleanNesting, LookingForBooleansKeepsNoRecordPerObject)
{
    auto scene = [](int objects) {
        SgRef<SgSeparator> root = new SgSeparator;
        for (int i = 0; i < objects; ++i)
            root->AddChild(i % 2 ? SphereAt(Vec3(i, 0, 0), 0.2 + 0.001 * i) : CubeAt(Vec3(0, i, 0), 0.3 + 0.001 * i));
        return root;
    };
    long long allocations[2] = {};
    const int sizes[2] = {200, 2000};
    for (int k = 0; k < 2; ++k) {
        SgRef<SgSeparator> root = scene(sizes[k]);
        AllocationCount count;
        EXPECT_TRUE(SgGeomAction::FindFailedBooleans(root.get()).empty());
        allocations[k] = count.Count();
    }
    EXPECT_LE(allocations[1] - allocations[0], 40) << "allocations grew from " << allocations[0] << " at "
                                                    << sizes[0] << " objects to " << allocations[1] << " at "
                                                    << sizes[1];

    // Found at the end of a large scene, and under a group that two others
    // share, where it fails.
    SgRef<SgSeparator> root = scene(500);
    SgRef<SgSeparator> shared = new SgSeparator;
    shared->AddChild(Boolean(2, {CubeAt(Vec3(0, 0, 0), 3.0), Broken()}));
    for (int k = 0; k < 2; ++k) {
        auto *holder = new SgSeparator;
        holder->AddChild(shared.get());
        root->AddChild(holder);
    }
    SgDiagCapture capture;
    EXPECT_EQ(SgGeomAction::FindFailedBooleans(root.get()).size(), 1u) << "the shared failing boolean";
}

// A boolean whose operands all bound no volume (a union of two empty
// intersections) has no solid at all; as an operand it stands as an empty
// one: a difference taken from it is empty, never the next operand less the
// rest. (It was skipped as no operand: a random tree of 1,000 wrote 2.3
// where its volume was 0.)
TEST_F(BooleanNesting, ABooleanOfOnlyEmptyOperandsIsAnEmptyOperand)
{
    struct Case {
        int operation;
        double volume;  // with the empty boolean first and a cube of side 2 after it
    } cases[] = {{0, 8.0}, {1, -1.0}, {2, -1.0}, {3, 8.0}};
    for (const Case &c : cases) {
        auto apart = [] {
            return Boolean(1, {CubeAt(Vec3(0, 0, 0), 1.0), CubeAt(Vec3(5, 5, 5), 1.0)});
        };
        SgBoolean *nothing = Boolean(0, {apart(), apart()}, "nothing");
        SgRef<SgBoolean> outer = Boolean(c.operation, {nothing, CubeAt(Vec3(0, 0, 0), 2.0)});
        SgDiagCapture capture;
        EXPECT_NEAR(Volume(outer.get()), c.volume, 1e-9) << "operation " << c.operation << ": " << capture.GetText();
    }
}

// A solid with an inner void (two shells, the inner one turned inside out)
// is an operand of every operation; its volume counts without the void.
// (It was refused as "a solid of zero or negative volume": its copy made
// the void a solid of its own.)
TEST_F(BooleanNesting, AHollowSolidIsAnOperand)
{
    // The hollow cube [-1,1]^3 less [-0.5,0.5]^3 (volume 7), and a cube of
    // side 1 centred at (1,0,0): half of it in the wall, half outside.
    struct Case {
        int operation;
        bool hollowFirst;
        double volume;
    } cases[] = {
        {0, true, 7.5},   {0, false, 7.5},  {1, true, 0.5},  {1, false, 0.5},
        {2, true, 6.5},   {2, false, 0.5},  {3, true, 0.5},  {3, false, 6.5},
    };
    for (const Case &c : cases) {
        SgNode *hollow = Boolean(2, {CubeAt(Vec3(0, 0, 0), 2.0), CubeAt(Vec3(0, 0, 0), 1.0)});
        SgNode *cube = CubeAt(Vec3(1, 0, 0), 1.0);
        SgRef<SgBoolean> outer = Boolean(c.operation, c.hollowFirst ? std::vector<SgNode *>{hollow, cube}
                                                                    : std::vector<SgNode *>{cube, hollow});
        SgDiagCapture capture;
        EXPECT_NEAR(Volume(outer.get()), c.volume, 1e-9)
            << "operation " << c.operation << (c.hollowFirst ? ", hollow first: " : ", hollow second: ")
            << capture.GetText();
        EXPECT_FALSE(Result(outer.get())->HasFailed()) << Result(outer.get())->GetFailure();
    }
    // The copy of a hollow solid is one solid of two shells.
    SgRef<SgBoolean> hollow = Boolean(2, {SphereAt(Vec3(0, 0, 0), 2.0), SphereAt(Vec3(0, 0, 0), 1.0)});
    GmGeom *made = SgGeomAction::EvaluateBoolean(hollow.get());
    ASSERT_NE(made, nullptr);
    GmGeom copy(*made);
    EXPECT_EQ(copy.solidCount(), 1);
    EXPECT_EQ(copy.shellCount(), 2);
    EXPECT_TRUE(check_validity(copy).ok) << check_validity(copy).text();
}

// An operand a millionth of the size of the other (a sphere or cube a few
// millionths across on a face of a cube of side 2) is cut at the tolerance
// of where the two meet, and kept as one of any size is: no message, no
// failure, the intersection holds the part of it inside the cube, and a
// difference taken from it holds the part outside. (It was named and left
// out, the result going on without it.)
TEST_F(BooleanNesting, AnOperandFarSmallerThanTheOtherIsKept)
{
    struct Size {
        double size;
        bool sphere;
    } sizes[] = {
        {1e-6, true}, {2e-6, false}, {5e-6, true}, {1e-3, false}, {1e-2, true},
    };
    const char *const operations[] = {"union", "intersection", "difference", "subtract from the last"};
    for (const Size &size : sizes) {
        for (int operation = 0; operation < 4; ++operation) {
            for (int place = 0; place < 2; ++place) {
                const Vec3 onFace(1, 0, 0);
                SgNode *small = size.sphere ? SphereAt(onFace, size.size) : CubeAt(onFace, size.size);
                small->SetName("speck");
                std::vector<SgNode *> operands{CubeAt(Vec3(0, 0, 0), 2.0)};
                operands.insert(operands.begin() + place, small);
                SgRef<SgBoolean> node = Boolean(operation, operands, "part");
                const std::string what = std::string(operations[operation]) + " with a " +
                                         (size.sphere ? "sphere " : "cube ") + std::to_string(size.size) +
                                         " as operand " + std::to_string(place + 1);
                SgDiagCapture capture;
                const double volume = Volume(node.get());
                EXPECT_FALSE(Result(node.get())->HasFailed()) << what << ": " << Result(node.get())->GetFailure();
                EXPECT_EQ(capture.Count("Solvane"), 0) << what << ": " << capture.GetText();
                // Half of the speck lies inside the cube and half outside:
                // what is left of it alone is a half; the cube gains or
                // loses a half.
                const bool speckAlone = operation == 1 || (operation == 2 && place == 0) || (operation == 3 && place == 1);
                const double speck = size.sphere ? 4.0 / 3.0 * M_PI * std::pow(size.size, 3) : std::pow(size.size, 3);
                const double expected = speckAlone ? 0.5 * speck : operation == 0 ? 8.0 + 0.5 * speck : 8.0 - 0.5 * speck;
                EXPECT_NEAR(volume, expected, 1e-9 + 0.05 * speck) << what;
            }
        }
    }
}

// A shell thinner than the tolerance in what a boolean makes (a cavity a
// hundred-millionth thick in one operand, or in both) is removed from the
// result and counted; the result is the solid without it.
TEST_F(BooleanNesting, AShellThinnerThanTheToleranceIsRemovedAndCounted)
{
    // A box [0,2]^3 with a cavity [0.5,1.5]^2 x [1, 1 + thickness] inside.
    auto boxWithCavity = [](const Vec3 &at, double thickness) {
        GmMesh outer = boxMesh(at, at + Vec3(2, 2, 2));
        GmMesh cavity = boxMesh(at + Vec3(0.5, 0.5, 1), at + Vec3(1.5, 1.5, 1 + thickness));
        const int base = static_cast<int>(outer.points.size());
        outer.points.insert(outer.points.end(), cavity.points.begin(), cavity.points.end());
        for (std::vector<int> polygon : cavity.polygons) {
            for (int &k : polygon)
                k += base;
            outer.polygons.emplace_back(polygon.rbegin(), polygon.rend());
        }
        // Built at a tolerance fine enough to keep the cavity's sides.
        return std::unique_ptr<GmGeom>(geomFromMesh(outer, 1e-9));
    };
    struct Case {
        const char *what;
        double thickness;
        int slivers;
    } cases[] = {
        {"a cavity 1e-8 thick", 1e-8, 1},
        {"a cavity 1e-7 thick", 1e-7, 1},
        {"a cavity 0.1 thick stays", 0.1, 0},
    };
    for (const Case &c : cases) {
        std::unique_ptr<GmGeom> a = boxWithCavity(Vec3(0, 0, 0), c.thickness);
        ASSERT_EQ(a->shellCount(), 2) << c.what;
        std::unique_ptr<GmGeom> b(geomFromMesh(boxMesh(Vec3(1, 1, -1), Vec3(3, 3, 0.5))));
        GmBooleanStats stats;
        const long before = removed_sliver_shells();
        std::unique_ptr<GmGeom> united = boolean_evaluate(GmBoolOp::Union, *a, *b, &stats);
        EXPECT_EQ(stats.sliverShells, c.slivers) << c.what;
        EXPECT_EQ(removed_sliver_shells() - before, c.slivers) << c.what;
        EXPECT_EQ(united->shellCount(), c.slivers ? 1 : 2) << c.what;
        const double cavity = c.slivers ? 0.0 : c.thickness;
        EXPECT_NEAR(united->volume(), 8.0 + 4.0 * 1.5 - 1.0 * 0.5 - cavity, 1e-6) << c.what;
        EXPECT_TRUE(check_validity(*united).ok) << c.what;
    }
}

}  // namespace

namespace {

// A chain of booleans on one slab: each step drills a pocket into its top
// face at a place of its own, so that face gathers a hole per step. The work
// of a step (the segments its cut faces are arranged from) stays what the
// first dozen steps took, however many holes the face holds: the chain costs time
// linear in its length. (Every hole was arranged with every cut: the
// segments of a step grew with the step's number, 4 more per hole.)
TEST(BooleanChain, EachStepArrangesAsMuchAsTheFirstSteps)
{
    std::unique_ptr<GmGeom> slab(geomFromMesh(boxMesh(Vec3(-10, -0.5, -5), Vec3(10, 0.5, 5))));
    constexpr int kSteps = 48;
    std::vector<size_t> segments;
    double drilled = 0.0;
    for (int step = 0; step < kSteps; ++step) {
        // Pockets 0.4 wide and 0.3 deep on a grid of 1.2, apart from each other.
        const double x = -9.0 + 1.2 * (step % 12), z = -3.6 + 2.4 * (step / 12);
        const double side = 0.4 + 0.001 * step;
        std::unique_ptr<GmGeom> pocket(
            geomFromMesh(boxMesh(Vec3(x, 0.2, z), Vec3(x + side, 0.8, z + side))));
        GmBooleanStats stats;
        std::unique_ptr<GmGeom> next = boolean_evaluate(GmBoolOp::Difference, *slab, *pocket, &stats);
        segments.push_back(stats.arrangedSegments);
        drilled += side * side * 0.3;
        slab = std::move(next);
    }
    EXPECT_NEAR(slab->volume(), 200.0 - drilled, 1e-6);
    // A face of a few holes is arranged whole: the first dozen steps set
    // the bound.
    const size_t first = *std::max_element(segments.begin(), segments.begin() + 12);
    for (int step = 12; step < kSteps; ++step)
        EXPECT_LE(segments[static_cast<size_t>(step)], first) << "step " << step << " arranged "
                                                               << segments[static_cast<size_t>(step)]
                                                               << " segments, the first steps at most " << first;
}

}  // namespace

namespace {

// A chain of booleans as a scene: a slab, then at each step the boolean
// before (in a separator of its own) less a pocket or with a block on top,
// each at a place of its own. Each nested boolean hands its solid to the
// one around it: no step copies or checks again the solid the chain has
// built so far (what it copies and checks is bounded by its own operand, a
// cube of six faces), and the scene holds no solid per step once the
// outermost is evaluated (each nested boolean kept its result, and a copy
// was made of it for the next: memory grew with the square of the chain).
// Edited afterwards, the chain is made again from its operands and is right.
class BooleanChainScene : public ::testing::Test {
protected:
    void SetUp() override { Solvane::Init(); }

    static SgSeparator *Block(const Vec3 &centre, double width, double height)
    {
        auto *sep = new SgSeparator;
        auto *t = new SgTransform;
        t->m_translation.Set(centre);
        sep->AddChild(t);
        auto *cube = new SgCube;
        cube->m_width.Set(width);
        cube->m_height.Set(height);
        cube->m_depth.Set(width);
        sep->AddChild(cube);
        return sep;
    }

    struct Chain {
        SgRef<SgSeparator> root;
        SgBoolean *outer = nullptr;
        SgCube *lastOperand = nullptr;
        double volume = 0.0;  // what the chain bounds
    };

    // Pockets 0.4 deep into the slab's top (at y -3), blocks 0.4 above it
    // (at y 3), of sides that differ per step (a cube's height is along z).
    static Chain MakeChain(int steps)
    {
        Chain chain;
        SgNode *previous = Block(Vec3(0, 0, 0), 20.0, 1.0);  // top at 0.5
        chain.volume = 20.0 * 1.0 * 20.0;
        for (int step = 0; step < steps; ++step) {
            const bool pocket = step % 2 == 0;
            const double side = 0.4 + 0.003 * step;
            const double x = -9.0 + 0.5 * step;
            SgSeparator *operand = Block(Vec3(x, pocket ? -3.0 : 3.0, pocket ? 0.4 : 0.6), side, 0.6);
            chain.volume += (pocket ? -1.0 : 1.0) * side * side * 0.4;
            auto *boolean = new SgBoolean(pocket ? 2 : 0);
            auto *wrap = new SgSeparator;
            wrap->AddChild(previous);
            boolean->GetSeparator()->AddChild(wrap);
            boolean->GetSeparator()->AddChild(operand);
            previous = boolean;
            chain.outer = boolean;
            chain.lastOperand = static_cast<SgCube *>(operand->GetChild(1));
        }
        chain.root = new SgSeparator;
        chain.root->AddChild(previous);
        return chain;
    }
};

TEST_F(BooleanChainScene, EachStepCopiesAndChecksOnlyItsOwnOperand)
{
    constexpr int kFacesOfACube = 6;
    for (int steps : {4, 12, 36}) {
        Chain chain = MakeChain(steps);
        const long liveBefore = GmGeom::liveCount();
        const long copiedBefore = GmGeom::copiedFaceCount();
        const long checkedBefore = operand_faces_checked();
        const long sparedBefore = operand_checks_skipped();
        const int handedBefore = SgGeomAction::GetResultsHandedOverCount();
        GmGeom *result = SgGeomAction::EvaluateBoolean(chain.outer);
        ASSERT_NE(result, nullptr) << steps << " steps";
        EXPECT_TRUE(check_validity(*result).ok) << steps << " steps";
        EXPECT_NEAR(result->volume(), chain.volume, 1e-6) << steps << " steps";
        EXPECT_EQ(SgGeomAction::GetResultsHandedOverCount() - handedBefore, steps - 1) << steps << " steps";
        EXPECT_EQ(GmGeom::copiedFaceCount() - copiedBefore, 0) << steps << " steps";
        // The slab and each step's cube, once each.
        EXPECT_LE(operand_faces_checked() - checkedBefore, long(steps + 1) * kFacesOfACube) << steps << " steps";
        EXPECT_EQ(operand_checks_skipped() - sparedBefore, steps - 1) << steps << " steps";
        // The outermost result is the one solid the scene holds.
        EXPECT_EQ(GmGeom::liveCount() - liveBefore, 1) << steps << " steps";
        for (SgBoolean *b = chain.outer; b;) {
            auto *wrap = static_cast<SgSeparator *>(b->GetSeparator()->GetChild(0));
            b = dynamic_cast<SgBoolean *>(wrap->GetChild(0));
            if (b) {
                EXPECT_EQ(b->GetResultCache(), nullptr) << steps << " steps: a nested boolean kept its result";
            }
        }

        // The last block made wider: the chain is made again from its
        // operands, none taken for empty.
        const double side = chain.lastOperand->m_width.Get(), wider = side + 0.1;
        const bool pocket = (steps - 1) % 2 == 0;
        chain.lastOperand->m_width.Set(wider);
        chain.lastOperand->m_depth.Set(wider);
        const double edited = chain.volume + (pocket ? -1.0 : 1.0) * (wider * wider - side * side) * 0.4;
        GmGeom *again = SgGeomAction::EvaluateBoolean(chain.outer);
        ASSERT_NE(again, nullptr) << steps << " steps, edited";
        EXPECT_NEAR(again->volume(), edited, 1e-6) << steps << " steps, edited";
        EXPECT_EQ(GmGeom::liveCount() - liveBefore, 1) << steps << " steps, edited";
    }
}

// A nested boolean used twice (in two operands) keeps its result: the
// second use finds it, and both are right.
TEST_F(BooleanChainScene, ANestedBooleanUsedTwiceIsCopied)
{
    SgRef<SgBoolean> inner = new SgBoolean(2);
    inner->GetSeparator()->AddChild(Block(Vec3(0, 0, 0), 2.0, 2.0));
    inner->GetSeparator()->AddChild(Block(Vec3(0, 1, 0), 1.0, 1.0));  // a pocket 1 x 0.5 x 1
    auto *first = new SgSeparator;
    first->AddChild(inner.get());
    auto *second = new SgSeparator;
    auto *moved = new SgTransform;
    moved->m_translation.Set(Vec3(5, 0, 0));
    second->AddChild(moved);
    second->AddChild(inner.get());
    SgRef<SgBoolean> outer = new SgBoolean(0);
    outer->GetSeparator()->AddChild(first);
    outer->GetSeparator()->AddChild(second);
    const int handedBefore = SgGeomAction::GetResultsHandedOverCount();
    GmGeom *result = SgGeomAction::EvaluateBoolean(outer.get());
    ASSERT_NE(result, nullptr);
    EXPECT_NEAR(result->volume(), 2.0 * (8.0 - 0.5), 1e-6);
    EXPECT_EQ(SgGeomAction::GetResultsHandedOverCount() - handedBefore, 0);
    EXPECT_NE(inner->GetResultCache(), nullptr);
}

}  // namespace

namespace {

// A tool used again and again is checked in full the first time only, and
// so is a part made by a boolean (checked as it was made) when copies of it
// are cut in place, as a host does; moved, the tool is checked again, and a
// change to it shows in what the next boolean finds.
TEST(OperandCheck, AnUnchangedOperandIsCheckedOnce)
{
    std::unique_ptr<GmGeom> part(geomFromMesh(boxMesh(Vec3(0, 0, 0), Vec3(2, 1, 1))));
    std::unique_ptr<GmGeom> more(geomFromMesh(boxMesh(Vec3(2, 0, 0), Vec3(4, 1, 1))));
    part->unite(more.get());
    ASSERT_NE(part->certified(), nullptr);
    std::unique_ptr<GmGeom> tool(geomFromMesh(boxMesh(Vec3(0.5, 0.5, -1), Vec3(0.7, 2, 2))));
    const long facesOfTool = tool->faceCount();
    const long before = operand_faces_checked();
    for (int cut = 0; cut < 5; ++cut) {
        GmGeom copy(*part);
        copy.subtract(tool.get());
        EXPECT_NEAR(copy.volume(), 4.0 - 0.2 * 0.5, 1e-9) << "cut " << cut;
    }
    EXPECT_EQ(operand_faces_checked() - before, facesOfTool);

    // Moved along x, the tool cuts where it now stands, and is checked again.
    tool->translate(Vec3(1, 0, 0));
    ASSERT_EQ(tool->certified(), nullptr);
    GmGeom copy(*part);
    copy.subtract(tool.get());
    EXPECT_NEAR(copy.volume(), 4.0 - 0.2 * 0.5, 1e-9);
    EXPECT_EQ(operand_faces_checked() - before, 2 * facesOfTool);
    // A node moved by hand lets the certificate go as well.
    ASSERT_NE(tool->certified(), nullptr);
    GmNode *corner = tool->liveNodes().front();
    tool->set_position(corner, corner->position + Vec3(0, 0, 0.01));
    EXPECT_EQ(tool->certified(), nullptr);
}

}  // namespace

namespace {

// A nested boolean placed by transforms that leave it where it is (none, a
// default one, a turn of no angle, a scale of one) is taken by the boolean
// around it with the check it was made with: only the other operand is
// walked.
TEST_F(BooleanChainScene, ANestedBooleanUnderAnIdentityTransformIsNotCheckedAgain)
{
    struct Case {
        const char *label;
        std::function<void(SgSeparator *)> place;
    } const cases[] = {
        {"no transform", [](SgSeparator *) {}},
        {"a default transform", [](SgSeparator *wrap) { wrap->AddChild(new SgTransform); }},
        {"a turn of no angle and a scale of one",
         [](SgSeparator *wrap) {
             auto *t = new SgTransform;
             t->m_rotation.Set(Rotation(Vec3(0, 1, 0), 0.0));
             t->m_scaleFactor.Set(Vec3(1, 1, 1));
             wrap->AddChild(t);
             wrap->AddChild(new SgTransform);
         }},
    };
    constexpr int kFacesOfACube = 6;
    for (const Case &c : cases) {
        auto *inner = new SgBoolean(2);
        inner->GetSeparator()->AddChild(Block(Vec3(0, 0, 0), 2.0, 2.0));
        inner->GetSeparator()->AddChild(Block(Vec3(0, 1, 0), 1.0, 1.0));  // a pocket 1 x 0.5 x 1
        auto *wrap = new SgSeparator;
        c.place(wrap);
        wrap->AddChild(inner);
        SgRef<SgBoolean> outer = new SgBoolean(0);
        outer->GetSeparator()->AddChild(wrap);
        outer->GetSeparator()->AddChild(Block(Vec3(3, 0, 0), 2.0, 2.0));
        const long checkedBefore = operand_faces_checked();
        const long sparedBefore = operand_checks_skipped();
        GmGeom *result = SgGeomAction::EvaluateBoolean(outer.get());
        ASSERT_NE(result, nullptr) << c.label;
        EXPECT_NEAR(result->volume(), 8.0 - 0.5 + 8.0, 1e-6) << c.label;
        EXPECT_EQ(operand_checks_skipped() - sparedBefore, 1) << c.label;
        // The inner boolean's two cubes and the outer one's block.
        EXPECT_EQ(operand_faces_checked() - checkedBefore, 3 * kFacesOfACube) << c.label;
    }
}

}  // namespace
