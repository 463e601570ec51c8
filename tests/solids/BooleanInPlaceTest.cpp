// GmGeom::unite and subtract edit their receiver A in place where they can
// (the faces the cut did not change stay, those it changed go, what it made
// is added and checked around the cut), and make the result anew where
// they cannot, with A left as it was until then. Either way the result is
// the one the boolean made as a new geometry gives: the same faces, nodes
// and edges, the same volume, a valid solid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "solids/GmBoolean.h"
#include "solids/GmError.h"
#include "solids/GmGeom.h"
#include "solids/GmMeshBuilder.h"
#include "solids/GmValidity.h"
#include "solids/Solvane.h"
#include "tests/solids/GrowingChains.h"

using namespace solvane;

namespace in_place {
namespace {

class BooleanInPlace : public ::testing::Test {
protected:
    void SetUp() override
    {
        Solvane::Init();
        set_boolean_validation(true);
        set_booleans_in_place(true);
    }
    void TearDown() override
    {
        set_result_check(GmResultCheck::Chosen);
        set_booleans_in_place(true);
    }
};

std::unique_ptr<GmGeom> Box(const Vec3 &min, const Vec3 &max) { return chains::Box(min, max); }

struct Box3 {
    Vec3 min, max;
};

// The geometry as a boolean's result: checked and certified, as the solid
// so far of a chain is (a geometry never checked is made anew).
std::unique_ptr<GmGeom> AsResult(std::unique_ptr<GmGeom> g)
{
    GmBooleanResult r = boolean_request(GmBoolOp::Difference, *g, *Box(Vec3(900, 900, 900), Vec3(901, 901, 901)));
    EXPECT_TRUE(r.ok) << r.message;
    return std::move(r.geom);
}

std::unique_ptr<GmGeom> United(std::unique_ptr<GmGeom> a, std::unique_ptr<GmGeom> b)
{
    GmBooleanResult r = boolean_request(GmBoolOp::Union, *a, *b);
    EXPECT_TRUE(r.ok) << r.message;
    return std::move(r.geom);
}

std::unique_ptr<GmGeom> Slab() { return AsResult(Box(Vec3(-4, -0.5, -3), Vec3(4, 0.5, 3))); }
std::unique_ptr<GmGeom> TwoBlocks()
{
    return United(Box(Vec3(-4, -1, -1), Vec3(-1, 1, 1)), Box(Vec3(1.5, -1, -1), Vec3(4, 1.2, 1)));
}
std::unique_ptr<GmGeom> SlabWithCavity()
{
    GmBooleanResult r = boolean_request(GmBoolOp::Difference, *Slab(), *Box(Vec3(-1, -0.2, -1), Vec3(0.5, 0.25, 1.5)));
    EXPECT_TRUE(r.ok) << r.message;
    return std::move(r.geom);
}

// A slab with cavities of distinct sizes along it, one apart from the others near each end.
std::unique_ptr<GmGeom> SlabWithCavities()
{
    std::unique_ptr<GmGeom> a = Slab();
    const Box3 cavities[] = {{Vec3(-3.7, -0.2, -0.6), Vec3(-3.2, 0.25, 0.5)},
                             {Vec3(-1, -0.2, -1), Vec3(0.5, 0.25, 1.5)},
                             {Vec3(3.1, -0.3, -1.2), Vec3(3.8, 0.1, -0.3)}};
    for (const Box3 &c : cavities) {
        GmBooleanResult r = boolean_request(GmBoolOp::Difference, *a, *Box(c.min, c.max));
        EXPECT_TRUE(r.ok) << r.message;
        a = std::move(r.geom);
    }
    return a;
}

// Two blocks apart, each with a cavity: a bridge makes them one solid
// with both cavities.
std::unique_ptr<GmGeom> TwoHollowBlocks()
{
    std::unique_ptr<GmGeom> a = TwoBlocks();
    const Box3 cavities[] = {{Vec3(-3.5, -0.5, -0.5), Vec3(-2.5, 0.5, 0.4)},
                             {Vec3(2.5, -0.4, -0.3), Vec3(3.4, 0.6, 0.6)}};
    for (const Box3 &c : cavities) {
        GmBooleanResult r = boolean_request(GmBoolOp::Difference, *a, *Box(c.min, c.max));
        EXPECT_TRUE(r.ok) << r.message;
        a = std::move(r.geom);
    }
    return a;
}

// A slab whose cavity holds a block of its own (a solid of its own).
std::unique_ptr<GmGeom> SlabWithIsland()
{
    return United(SlabWithCavity(), Box(Vec3(-0.6, -0.1, -0.5), Vec3(0, 0.1, 0.5)));
}

std::unique_ptr<GmGeom> SlabWithPit()
{
    GmBooleanResult r = boolean_request(GmBoolOp::Difference, *Slab(), *Box(Vec3(-0.8, -0.1, -0.6), Vec3(0.7, 0.9, 0.9)));
    EXPECT_TRUE(r.ok) << r.message;
    return std::move(r.geom);
}

// Compares a result with the one made anew, element for element.
void ExpectSame(GmGeom &got, GmGeom &made, const std::string &where)
{
    EXPECT_EQ(got.faceCount(), made.faceCount()) << where;
    EXPECT_EQ(got.edgeCount(), made.edgeCount()) << where;
    EXPECT_EQ(got.nodeCount(), made.nodeCount()) << where;
    EXPECT_EQ(got.solidCount(), made.solidCount()) << where;
    EXPECT_EQ(got.shellCount(), made.shellCount()) << where;
    const double v = made.volume();
    EXPECT_NEAR(got.volume(), v, 1e-9 * std::max(1.0, std::abs(v))) << where;
    // Each cavity in the solid around it: the solids' volumes, in order.
    auto solidVolumes = [](const GmGeom &g) {
        std::vector<double> volumes;
        for (const GmSolid *s : g.liveSolids()) {
            double sum = 0.0;
            for (const GmShell *shell : s->shells) {
                sum += shell->volume;
            }
            volumes.push_back(sum);
        }
        std::sort(volumes.begin(), volumes.end());
        return volumes;
    };
    const std::vector<double> gotSolids = solidVolumes(got), madeSolids = solidVolumes(made);
    ASSERT_EQ(gotSolids.size(), madeSolids.size()) << where;
    for (size_t k = 0; k < gotSolids.size(); ++k) {
        EXPECT_NEAR(gotSolids[k], madeSolids[k], 1e-9 * std::max(1.0, std::abs(v))) << where << ", solid " << k;
    }
    const GmValidityReport report = check_validity(got);
    EXPECT_TRUE(report.ok) << where << ": " << report.text();
}

struct Case {
    const char *label;
    std::unique_ptr<GmGeom> (*a)();
    GmBoolOp op;
    std::function<std::unique_ptr<GmGeom>()> b;
    bool inPlace;  // edited in place, or made anew
};

const Case kCases[] = {
    {"a box dented into a slab's top", Slab, GmBoolOp::Difference,
     [] { return Box(Vec3(-1, 0.1, -1.2), Vec3(0.7, 0.9, 0.6)); }, true},
    {"a box bumped onto a slab's top", Slab, GmBoolOp::Union,
     [] { return Box(Vec3(-1.3, 0.2, -0.4), Vec3(0.6, 1.1, 1.7)); }, true},
    {"a ball bumped onto a slab's edge", Slab, GmBoolOp::Union,
     [] { return chains::Sphere(Vec3(4, 0.1, 0.3), 0.6, 14); }, true},
    {"a cavity hollowed out of a slab", Slab, GmBoolOp::Difference,
     [] { return chains::Sphere(Vec3(0.3, 0.05, -0.2), 0.3, 12); }, true},
    {"a hole drilled through a slab", Slab, GmBoolOp::Difference,
     [] { return Box(Vec3(-0.5, -1, -0.7), Vec3(0.9, 1, 0.4)); }, true},
    {"a box apart from a slab, united", Slab, GmBoolOp::Union,
     [] { return Box(Vec3(6, 0, 0), Vec3(7, 1.5, 2)); }, true},
    {"a box apart from a slab, taken out", Slab, GmBoolOp::Difference,
     [] { return Box(Vec3(6, 0, 0), Vec3(7, 1.5, 2)); }, true},
    {"a cavity cut into a slab's cavity", SlabWithCavity, GmBoolOp::Difference,
     [] { return Box(Vec3(0.2, -0.1, 0.1), Vec3(0.9, 0.2, 0.8)); }, true},
    // Shells gone whole, split and made of kept faces.
    {"a box opening a slab's cavity", SlabWithCavity, GmBoolOp::Difference,
     [] { return Box(Vec3(-1.5, -0.3, -1.4), Vec3(0.9, 0.8, 1.8)); }, true},
    {"a box swallowing a slab, united", Slab, GmBoolOp::Union,
     [] { return Box(Vec3(-5, -2, -4), Vec3(5, 2, 4.5)); }, true},
    {"a box swallowing a slab, taken out", Slab, GmBoolOp::Difference,
     [] { return Box(Vec3(-5, -2, -4), Vec3(5, 2, 4.5)); }, true},
    {"a slab cut in two", Slab, GmBoolOp::Difference,
     [] { return Box(Vec3(-0.4, -1, -3.5), Vec3(0.3, 1, 3.6)); }, true},
    {"a lid closing a pit into a cavity", SlabWithPit, GmBoolOp::Union,
     [] { return Box(Vec3(-1.2, 0.3, -0.9), Vec3(1.1, 0.8, 1.3)); }, true},
    {"a block's corner cut off whole", TwoBlocks, GmBoolOp::Difference,
     [] { return chains::Sphere(Vec3(4, 1.2, 1), 0.5, 12); }, true},
    // A solid split off one with cavities: each cavity goes with the part
    // that holds it, on either side of the cut, the part split off small
    // or large.
    {"a slab with a cavity cut in two", SlabWithCavity, GmBoolOp::Difference,
     [] { return Box(Vec3(1.0, -1, -3.5), Vec3(1.6, 1, 3.6)); }, true},
    {"a slab with a cavity cut in two across the cavity's side", SlabWithCavity, GmBoolOp::Difference,
     [] { return Box(Vec3(-2.0, -1, -3.5), Vec3(-1.3, 1, 3.6)); }, true},
    {"a slab with cavities cut in two between them", SlabWithCavities, GmBoolOp::Difference,
     [] { return Box(Vec3(1.2, -1, -3.5), Vec3(1.5, 1, 3.6)); }, true},
    {"a slab's end holding a cavity cut off", SlabWithCavities, GmBoolOp::Difference,
     [] { return Box(Vec3(2.6, -1, -3.5), Vec3(2.9, 1, 3.6)); }, true},
    {"a slab cut in two through its cavity", SlabWithCavity, GmBoolOp::Difference,
     [] { return Box(Vec3(-0.2, -1, -3.5), Vec3(0.1, 1, 3.6)); }, true},
    {"a slab's middle cut out with its cavity, each end holding one", SlabWithCavities, GmBoolOp::Difference,
     [] { return Box(Vec3(-1.5, -1, -3.5), Vec3(1.0, 1, 3.6)); }, true},
    // Shells joined: two solids a union bridges are one, with the cavities
    // of both; a cavity a difference opens to the outside is none; a solid
    // in a cavity bridged to its wall is of the solid around.
    {"a bridge joining two blocks", TwoBlocks, GmBoolOp::Union,
     [] { return Box(Vec3(-2, -0.3, -0.4), Vec3(2.5, 0.4, 0.5)); }, true},
    {"a thin bridge joining two hollow blocks", TwoHollowBlocks, GmBoolOp::Union,
     [] { return Box(Vec3(-1.5, 0.7, -0.1), Vec3(2, 0.9, 0.05)); }, true},
    {"a pit dug into a slab's cavity", SlabWithCavity, GmBoolOp::Difference,
     [] { return Box(Vec3(-0.5, 0.0, -0.5), Vec3(0.2, 0.9, 0.5)); }, true},
    {"a hole drilled through a slab's cavity", SlabWithCavity, GmBoolOp::Difference,
     [] { return Box(Vec3(-0.3, -0.9, 0.1), Vec3(0.1, 0.9, 0.4)); }, true},
    {"a ball opening a slab's cavity from below", SlabWithCavities, GmBoolOp::Difference,
     [] { return chains::Sphere(Vec3(3.4, -0.55, -0.75), 0.35, 14); }, true},
    {"two cavities joined by a tunnel", SlabWithCavities, GmBoolOp::Difference,
     [] { return Box(Vec3(-3.4, -0.1, -0.2), Vec3(-0.8, 0.1, 0.2)); }, true},
    {"a block in a cavity bridged to its wall", SlabWithIsland, GmBoolOp::Union,
     [] { return Box(Vec3(-0.3, -0.05, -0.2), Vec3(0.8, 0.05, 0.2)); }, true},
    // A cavity hollowed out of one of several solids goes into the one
    // whose material holds it.
    {"a cavity in one of two blocks", TwoBlocks, GmBoolOp::Difference,
     [] { return Box(Vec3(2.5, -0.3, -0.4), Vec3(3.1, 0.4, 0.5)); }, true},
    {"a ball hollowed out of the other of two blocks", TwoBlocks, GmBoolOp::Difference,
     [] { return chains::Sphere(Vec3(-2.2, 0.1, 0), 0.4, 12); }, true},
    {"a cavity in a block in a cavity", SlabWithIsland, GmBoolOp::Difference,
     [] { return Box(Vec3(-0.5, -0.05, -0.3), Vec3(-0.2, 0.05, 0.2)); }, true},
};

}  // namespace

TEST_F(BooleanInPlace, EachCaseIsEditedInPlaceOrMadeAnewAsTheNewGeometryIs)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.label);
        std::unique_ptr<GmGeom> a = c.a(), b = c.b();
        ASSERT_TRUE(a && b);
        GmGeom copyOfA(*a);
        GmBooleanResult made = boolean_request(c.op, copyOfA, *b);
        ASSERT_TRUE(made.ok) << made.message;
        const long edited = booleans_edited_in_place(), refused = booleans_not_edited_in_place();
        const long checked = operand_faces_checked();
        if (c.op == GmBoolOp::Union) {
            a->unite(b.get());
        } else {
            a->subtract(b.get());
        }
        EXPECT_EQ(booleans_edited_in_place() - edited, c.inPlace ? 1 : 0);
        EXPECT_EQ(booleans_not_edited_in_place() - refused, c.inPlace ? 0 : 1);
        // B was checked above; A, certified, is not checked again, not even
        // when the edit was refused and A made anew.
        EXPECT_EQ(operand_faces_checked() - checked, 0);
        ExpectSame(*a, *made.geom, c.label);
        // What was edited in place is a certified result, taken by the next
        // step as it is.
        EXPECT_NE(a->certified(), nullptr);
    }
}

// Cuts across a slab with cavities at every place along it and of two
// widths, pits dug into each cavity from above and below, cavities of
// distinct sizes hollowed out of each of two hollow blocks and bridges of
// distinct sizes between them, each made in place, checked against the
// whole check (Compared) and against the result made anew: a cut splits
// the slab with each cavity in the part that holds it (and joins a cavity
// it meets to the outside), a pit joins its cavity to the outside, a new
// cavity goes into the block around it, a bridge makes two solids one.
TEST_F(BooleanInPlace, SplitsAndJoinsOfEverySizeAreEditedInPlaceAsTheNewGeometryIs)
{
    set_result_check(GmResultCheck::Compared);
    struct Generated {
        std::string label;
        std::unique_ptr<GmGeom> (*a)();
        GmBoolOp op;
        Box3 b;
    };
    std::vector<Generated> cases;
    // Some cuts meet no cavity, some open one to the outside as they split
    // the slab, some only touch a cavity's side.
    for (double width : {0.1, 0.35}) {
        for (double x = -3.85; x + width < 3.95; x += 0.3) {
            cases.push_back({"a cut at x " + std::to_string(x) + " of " + std::to_string(width), SlabWithCavities,
                             GmBoolOp::Difference, {Vec3(x, -1, -3.5), Vec3(x + width, 1, 3.6)}});
        }
    }
    const Box3 cavities[] = {{Vec3(-3.7, -0.2, -0.6), Vec3(-3.2, 0.25, 0.5)},
                             {Vec3(-1, -0.2, -1), Vec3(0.5, 0.25, 1.5)},
                             {Vec3(3.1, -0.3, -1.2), Vec3(3.8, 0.1, -0.3)}};
    for (const Box3 &c : cavities) {
        const Vec3 middle = (c.min + c.max) * 0.5;
        for (double size : {0.05, 0.12, 0.2}) {
            for (int below = 0; below < 2; ++below) {
                const double y0 = below ? -0.9 : middle.y, y1 = below ? middle.y : 0.9;
                const Box3 pit{Vec3(middle.x - size, y0, middle.z - size), Vec3(middle.x + size, y1, middle.z + size)};
                cases.push_back({"a pit of " + std::to_string(size) + (below ? " from below" : " from above") +
                                     " into the cavity at x " + std::to_string(middle.x),
                                 SlabWithCavities, GmBoolOp::Difference, pit});
            }
        }
    }
    // Cavities of distinct sizes in each of two hollow blocks, beside the
    // cavity each holds.
    for (double size : {0.05, 0.15, 0.3}) {
        for (double x : {-1.8, 1.9, 3.65}) {
            const Box3 cavity{Vec3(x - size, -0.6, 0.55 - size), Vec3(x + size, -0.6 + size, 0.55)};
            cases.push_back({"a cavity of " + std::to_string(size) + " at x " + std::to_string(x), TwoHollowBlocks,
                             GmBoolOp::Difference, cavity});
        }
    }
    for (double thickness : {0.05, 0.2, 0.6}) {
        cases.push_back({"a bridge of " + std::to_string(thickness), TwoHollowBlocks, GmBoolOp::Union,
                         {Vec3(-1.5, 0.9 - thickness, -0.2), Vec3(2, 0.9, 0.1 + thickness)}});
    }
    for (const Generated &c : cases) {
        SCOPED_TRACE(c.label);
        std::unique_ptr<GmGeom> a = c.a(), b = Box(c.b.min, c.b.max);
        GmBooleanResult made = boolean_request(c.op, GmGeom(*a), *b);
        ASSERT_TRUE(made.ok) << made.message;
        const long before = booleans_edited_in_place();
        try {
            c.op == GmBoolOp::Union ? a->unite(b.get()) : a->subtract(b.get());
        } catch (const SgError &e) {
            FAIL() << e.what();
        }
        EXPECT_EQ(booleans_edited_in_place() - before, 1);
        ExpectSame(*a, *made.geom, c.label);
    }
}

// An operand that is no solid is refused in place as it is anew, with the
// same message, and A stays as it was.
TEST_F(BooleanInPlace, AnOperandThatIsNoSolidIsRefusedAsItIsAnew)
{
    GmMesh open = boxMesh(Vec3(0, 0, 0), Vec3(1, 1, 1));
    open.polygons.pop_back();
    const std::function<std::unique_ptr<GmGeom>()> operands[] = {
        [&] { return std::unique_ptr<GmGeom>(geomFromMesh(open, GmGeom::kToleranceOfItsSize, false)); },
        [] { return Box(Vec3(0, 0, 0), Vec3(1, 0, 1)); },
    };
    for (const auto &operand : operands) {
        for (GmBoolOp op : {GmBoolOp::Union, GmBoolOp::Difference}) {
            std::unique_ptr<GmGeom> a = Slab(), b = operand();
            const double volume = a->volume();
            const int faces = a->faceCount();
            GmBooleanResult anew = boolean_request(op, GmGeom(*a), *b);
            std::string inPlace;
            try {
                op == GmBoolOp::Union ? a->unite(b.get()) : a->subtract(b.get());
            } catch (const SgError &e) {
                inPlace = e.what();
            }
            EXPECT_EQ(anew.ok, inPlace.empty());
            EXPECT_EQ(anew.message, inPlace);
            EXPECT_EQ(a->faceCount(), faces);
            EXPECT_NEAR(a->volume(), volume, 1e-12);
            EXPECT_TRUE(check_validity(*a).ok);
        }
    }
}

// Each step of a growing chain, edited in place and cross-checked with the
// whole check of its result (Compared), is the step made anew: element
// counts, volume and validity, step after step; most steps are edited.
TEST_F(BooleanInPlace, EachStepOfAChainIsTheStepMadeAnew)
{
    set_result_check(GmResultCheck::Compared);
    std::vector<chains::ChainCase> cases(std::begin(chains::kGrowingChains), std::end(chains::kGrowingChains));
    cases.push_back({"turned primitives about a slab's top", chains::WideSlab, chains::TurnedPrimitive, 120});
    for (const chains::ChainCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<GmGeom> edited = c.start(), anew = c.start();
        const long before = booleans_edited_in_place();
        for (int i = 0; i < c.steps; ++i) {
            chains::ChainStep step = c.step(i);
            GmBooleanResult r = boolean_request(step.op, *anew, *step.operand);
            ASSERT_TRUE(r.ok) << "step " << i << ": " << r.message;
            anew = std::move(r.geom);
            try {
                chains::Apply(*edited, step);
            } catch (const SgError &e) {
                FAIL() << "step " << i << ": " << e.what();
            }
            ExpectSame(*edited, *anew, "step " + std::to_string(i));
            if (HasFailure()) {
                return;
            }
        }
        EXPECT_GE(booleans_edited_in_place() - before, c.steps / 2);
        // What the edits removed is given back as they go: the records held
        // follow the solid, not the chain's history.
        EXPECT_LE(edited->storedRecords(), anew->storedRecords() + anew->storedRecords() / 2);
    }
}

// A step whose operand comes near tens of thousands of nodes of A (a fine
// sphere through another) numbers those nodes in the order the faces read
// first use them, whatever their ids: it is the step made anew.
TEST_F(BooleanInPlace, AStepNearManyNodesOfTheSolidSoFarIsTheStepMadeAnew)
{
    for (GmBoolOp op : {GmBoolOp::Union, GmBoolOp::Difference}) {
        std::unique_ptr<GmGeom> a = AsResult(chains::Sphere(Vec3(0, 0, 0), 10.0, 256));
        const std::unique_ptr<GmGeom> b = chains::Sphere(Vec3(2, 0.3, 0.2), 9.5, 200);
        ASSERT_LE(b->faceCount(), a->faceCount()) << "B must be the smaller for A's far faces to be left";
        GmBooleanResult anew = boolean_request(op, GmGeom(*a), *b);
        ASSERT_TRUE(anew.ok) << anew.message;
        const long edited = booleans_edited_in_place();
        op == GmBoolOp::Union ? a->unite(b.get()) : a->subtract(b.get());
        EXPECT_EQ(booleans_edited_in_place() - edited, 1);
        ExpectSame(*a, *anew.geom, op == GmBoolOp::Union ? "union" : "difference");
    }
}

}  // namespace in_place
