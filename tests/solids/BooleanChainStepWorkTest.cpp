// A chain of booleans as a user builds one (chains::TurnedPrimitive): the
// solid grows with the steps, each step touches a bounded piece of it. Each
// step's work on the solid so far must follow the step's operand, not the
// step number: only then does a chain of a thousand steps cost a thousand
// times one. The steps are made as the scene makes them: the solid so far
// is the receiver of GmGeom::unite or subtract and takes the result.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "solids/GmBoolean.h"
#include "solids/GmError.h"
#include "solids/GmFaceIndex.h"
#include "solids/GmGeom.h"
#include "solids/GmImprint.h"
#include "solids/GmValidity.h"
#include "solids/Solvane.h"
#include "tests/solids/GrowingChains.h"

using namespace solvane;

namespace chain_step_work {
namespace {

class BooleanChainStepWork : public ::testing::Test {
protected:
    void SetUp() override
    {
        Solvane::Init();
        set_boolean_validation(true);
    }
};

struct Counter {
    const char *what;
    long (*count)();
    long perOperandFace;
    long perStep;
};

struct Worst {
    int step = -1;
    long counted = 0;
    long bound = 0;
};

constexpr int kSteps = 200;
constexpr int kFirstCounted = 20;

// Runs the chain, counting each counter over each step from kFirstCounted
// on (over those edited in place only, when `inPlaceOnly`); the worst step
// of each against its bound. Returns the steps edited in place.
template <size_t N>
int RunChain(const Counter (&counters)[N], bool inPlaceOnly, Worst (&worst)[N], std::unique_ptr<GmGeom> &geom)
{
    geom = chains::WideSlab();
    int inPlace = 0;
    for (int i = 0; i < kSteps; ++i) {
        chains::ChainStep step = chains::TurnedPrimitive(i);
        long before[N];
        for (size_t k = 0; k < N; ++k) {
            before[k] = counters[k].count();
        }
        const long editedBefore = booleans_edited_in_place();
        try {
            chains::Apply(*geom, step);
        } catch (const SgError &e) {
            ADD_FAILURE() << "step " << i << ": " << e.what();
            return inPlace;
        }
        const bool edited = booleans_edited_in_place() > editedBefore;
        inPlace += edited;
        if (i < kFirstCounted || (inPlaceOnly && !edited)) {
            continue;
        }
        for (size_t k = 0; k < N; ++k) {
            const long counted = counters[k].count() - before[k];
            const long bound = counters[k].perOperandFace * step.operand->faceCount() + counters[k].perStep;
            if (worst[k].step < 0 || counted - bound > worst[k].counted - worst[k].bound) {
                worst[k] = {i, counted, bound};
            }
        }
    }
    return inPlace;
}

// Runs the chain and expects each counter's worst step within its bound;
// with `inPlaceOnly`, only the steps edited in place are counted, and most
// steps must be. The solid the chain grew, for what a test asks of it.
template <size_t N>
std::unique_ptr<GmGeom> ExpectStepsWithinBounds(const Counter (&counters)[N], bool inPlaceOnly)
{
    Worst worst[N];
    std::unique_ptr<GmGeom> geom;
    const int inPlace = RunChain(counters, inPlaceOnly, worst, geom);
    if (!geom) {
        ADD_FAILURE() << "the chain left no solid";
        return geom;
    }
    if (inPlaceOnly) {
        EXPECT_GE(inPlace, kSteps * 9 / 10) << "of " << kSteps << " steps";
    }
    for (size_t k = 0; k < N; ++k) {
        EXPECT_LE(worst[k].counted, worst[k].bound)
            << counters[k].what << ": step " << worst[k].step << " counted " << worst[k].counted << " in a solid of "
            << geom->faceCount() << " faces and " << geom->nodeCount() << " nodes";
    }
    return geom;
}

void ExpectValid(GmGeom &geom)
{
    const GmValidityReport whole = check_validity(geom);
    EXPECT_TRUE(whole.ok) << whole.text();
}

}  // namespace

namespace {

// What a step edited in place does with the solid so far, counted, and
// the size the chain's solid must pass for the bound to show anything.
struct StepWork {
    const char *name;
    Counter counter;
    size_t (*size)(const GmGeom &);
    long pastSize;
};

size_t Faces(const GmGeom &g) { return g.faceCount(); }
size_t Nodes(const GmGeom &g) { return g.nodeCount(); }
size_t Records(const GmGeom &g) { return g.nodeCount() + g.edgeCount() + g.faceCount(); }
size_t LoopsOfTheFaceOfMostHoles(const GmGeom &g)
{
    size_t most = 0;
    for (const GmFace *f : g.liveFaces()) {
        most = std::max<size_t>(most, f->loops.size());
    }
    return most;
}

const StepWork kStepWork[] = {
    // It builds again none of the faces of the solid so far that its cut
    // did not change: they stay where they are.
    {"BuildsAgainOnlyWhatItsCutChanged", {"faces of the solid so far built again", operand_a_faces_rebuilt, 8, 256},
     Faces, 8 * 256},
    // It reads only the faces whose boxes meet its operand's and those
    // sharing a corner with what its cut may change: the others stay in A,
    // found through the index of A's face boxes the edits keep up. The
    // faces about the operand are those of the primitives earlier steps
    // placed where it stands (a few hundred at this chain's density).
    {"ReadsOnlyTheFacesAboutItsOperand", {"faces of the solid so far read", operand_a_faces_read, 8, 512}, Faces,
     8 * 256},
    // It drops what went from A's lists of nodes, edges and faces by id, and
    // looks at no record of what stays (a pass over the lists reads a record
    // of A per element, a cache miss each on a large solid).
    {"TidiesItsListsOfWhatWentOnly",
     {"list elements of the solid so far looked at tidying", GmGeom::purgeLookCount, 64, 1024}, Records,
     64 * 64 + 1024},
    // It frames its operands by the boxes of their nodes, which the solid
    // so far keeps up as its nodes come and go, rather than walking them.
    {"FramesItsOperandsWithoutWalkingTheSolidSoFar",
     {"nodes walked for the boxes of the operands", GmGeom::nodeBoxWalkCount, 8, 64}, Nodes, 8 * 64 + 64},
    // It asks whether the result kept the operands' corners about the cut
    // among the nodes of what the cut changed.
    {"LooksForTheCornersAboutItsCutOnly",
     {"nodes of the result looked through for corners", corner_guard_result_nodes, 32, 1024}, Nodes,
     32 * 64 + 1024},
    // It finds A's corners about its operand, which the result must keep,
    // among the nodes of A's faces whose boxes meet its operand's.
    {"FindsTheCornersAboutItsOperandAmongTheFacesThere",
     {"nodes of the operands looked at for their corners", corner_guard_operand_nodes, 32, 1024}, Nodes,
     32 * 64 + 1024},
    // It finds the faces beside those its cut may change from the loops
    // about its operand and tables them beside those it read: it reads
    // again neither every loop of the slab's top, which holds a hole for
    // most steps before, nor every face it read about its operand.
    {"TakesTheFacesBesideItsCutWithoutReadingTheOthersAgain",
     {"uses of A's faces read again for the faces beside the cut", near_neighbour_uses_read, 64, 512}, Faces,
     64 * 64 + 512},
    // It tells which of its operand's corners lie inside the solid so far
    // from the side its pieces and whole faces about each corner were
    // classified on: a ray from each to A's far side passed the faces of
    // every earlier primitive in a row with it.
    {"TellsTheSidesOfItsOperandsCornersWithoutRaysThroughTheSolidSoFar",
     {"faces of A left in place that rays from B's corners passed", corner_guard_left_faces_passed, 1, 64}, Faces,
     64 * 64},
    // It meets the plane of each face of its operand with the loops of a
    // face of many holes about that face only: the slab's top holds a hole
    // for most steps before, all of them far from most faces of a step.
    {"MeetsTheFacesOfItsOperandWithTheLoopsAboutThemOnly",
     {"uses of the holes of faces met with the other face's plane", pair_hole_uses_read, 64, 3072}, Faces, 64 * 64},
    // It asks whether points about its operand lie inside the solid so far
    // by rays toward the nearest side of it: a ray along +x from each
    // passed the faces of every earlier primitive in a row with it, up to
    // the slab's far end.
    {"AsksItsInsideQuestionsOfTheFacesBetweenItsOperandAndTheNearestSide",
     {"faces of A left in place that the rays of its inside tests passed", inside_test_left_face_visits, 1, 64},
     Faces, 64 * 64},
};

}  // namespace

class BooleanChainStepInPlace : public BooleanChainStepWork, public ::testing::WithParamInterface<StepWork> {};

TEST_P(BooleanChainStepInPlace, WorkFollowsItsOperandNotTheSolidSoFar)
{
    const StepWork &c = GetParam();
    const Counter counters[] = {c.counter};
    std::unique_ptr<GmGeom> geom = ExpectStepsWithinBounds(counters, true);
    ASSERT_TRUE(geom);
    EXPECT_GT(static_cast<long>(c.size(*geom)), c.pastSize) << "the chain did not grow past what one step may do";
    ExpectValid(*geom);
}

INSTANTIATE_TEST_SUITE_P(EachStep, BooleanChainStepInPlace, ::testing::ValuesIn(kStepWork),
                         [](const ::testing::TestParamInfo<StepWork> &info) { return std::string(info.param.name); });

// Every step of the chain is edited in place (none is refused): where its
// cut joins shells (a union bridging two lumps, a difference opening a
// cavity), splits a solid with cavities off another, or hollows a cavity
// out of one of several solids, as where it does none of that. A step
// made anew reads and builds all of the solid so far.
TEST_F(BooleanChainStepWork, EveryStepOfTheChainIsEditedInPlace)
{
    const Counter counters[] = {{"steps made anew", booleans_not_edited_in_place, 0, 0}};
    Worst worst[std::size(counters)];
    std::unique_ptr<GmGeom> geom;
    const long refusedBefore = booleans_not_edited_in_place();
    const int inPlace = RunChain(counters, false, worst, geom);
    ASSERT_TRUE(geom);
    // The first step's slab was never checked: it is made anew, checked,
    // and the result certified for the steps after it.
    EXPECT_EQ(inPlace, kSteps - 1);
    EXPECT_EQ(booleans_not_edited_in_place() - refusedBefore, 0);
    ExpectValid(*geom);
}

// A step edited in place removes records of A and adds new ones; A is
// compacted to give the dead ones back, which copies all of it. Taken
// over the chain, the compactions copy no more than a small multiple of
// what the steps added (dead records beyond half the live ones before
// one): a compaction once every few steps would cost each step the whole
// solid so far again.
TEST_F(BooleanChainStepWork, CompactionsOfTheSolidSoFarFollowWhatTheStepsAdded)
{
    const Counter counters[] = {{"records added in place", in_place_records_added, 0, 0}};
    Worst worst[std::size(counters)];
    std::unique_ptr<GmGeom> geom;
    const long addedBefore = in_place_records_added(), compactedBefore = in_place_records_compacted();
    const int inPlace = RunChain(counters, true, worst, geom);
    ASSERT_TRUE(geom);
    const long added = in_place_records_added() - addedBefore;
    const long compacted = in_place_records_compacted() - compactedBefore;
    EXPECT_GE(inPlace, kSteps * 9 / 10) << "of " << kSteps << " steps";
    ASSERT_GT(compacted, 0) << "the chain never compacted its solid: it shows nothing here";
    // Each compaction copies the live records: those of the one before,
    // and what the solid grew by since, as most of what a step adds takes
    // the place of what it removed. Coming when the added ones pass half
    // of those, it copies twice what was added, and over the chain the
    // growth once (the solid's records at its end); once every quarter,
    // four times what was added. (Steps made anew, which hand over a solid
    // without dead records, once spared some compactions.)
    const long grown = static_cast<long>(geom->storedRecords());
    EXPECT_LE(compacted, 2 * added + grown) << "compactions copied " << compacted << " records for " << added
                                            << " the steps added, in a solid of " << geom->faceCount()
                                            << " faces and " << grown << " records";
    ExpectValid(*geom);
}

namespace {

// A slab whose top is drilled, dented and bossed on a grid, one place a
// step, far enough apart that no step meets another's walls: the top, cut
// by every step, holds a loop for every step before it. Pits and through
// holes of boxes and cylinders of sizes of their own, and bosses standing
// on the top (whose foot is a loop of the top as a pit's rim is).
constexpr int kGridSide = 14;
std::unique_ptr<GmGeom> GridSlab() { return chains::Box(Vec3(-15, -0.5, -15), Vec3(15, 0.5, 15)); }
chains::ChainStep GridDrill(int i)
{
    const double x = -13.0 + 2.0 * (i % kGridSide), z = -13.0 + 2.0 * (i / kGridSide);
    const double a = 0.3 + 0.002 * i;
    const int segments = 8 + 2 * (i % 3);
    auto cylinder = [&](double bottom, double height) {
        return std::unique_ptr<GmGeom>(
            geomFromMesh(cylinderMesh(Vec3(x, bottom, z), a, height, segments)));
    };
    switch (i % 4) {
    case 0:
        return {GmBoolOp::Difference, chains::Box(Vec3(x - a, 0.2 - 0.001 * i, z - 1.2 * a), Vec3(x + a, 1.0, z + a))};
    case 1:
        return {GmBoolOp::Union, cylinder(0.3, 0.8 + 0.002 * i)};
    case 2:
        return {GmBoolOp::Difference, cylinder(-1.0, 2.0)};
    default:
        return {GmBoolOp::Union, chains::Box(Vec3(x - a, 0.25, z - a), Vec3(x + 0.8 * a, 1.1, z + a))};
    }
}

// The slab after the first steps of the grid, each made anew: a top of many
// holes for a test's own steps to work on. Null (the failure told) where a
// step was refused or left the top without a loop for most steps.
std::unique_ptr<GmGeom> DrilledGridSlab(int steps)
{
    std::unique_ptr<GmGeom> drilled = GridSlab();
    for (int i = 0; i < steps; ++i) {
        chains::ChainStep step = GridDrill(i);
        GmBooleanResult r = boolean_request(step.op, *drilled, *step.operand);
        if (!r.ok) {
            ADD_FAILURE() << "drilling step " << i << ": " << r.message;
            return nullptr;
        }
        drilled = std::move(r.geom);
    }
    if (LoopsOfTheFaceOfMostHoles(*drilled) <= static_cast<size_t>(steps / 2)) {
        ADD_FAILURE() << "the drilled top holds " << LoopsOfTheFaceOfMostHoles(*drilled) << " loops after "
                      << steps << " steps";
        return nullptr;
    }
    return drilled;
}

}  // namespace

// The box of a solid's nodes that the booleans frame their operands by is
// kept up as the steps of a chain edit it in place (nodes added, removed,
// the last on a side of the box gone): after every step it is the box of
// the live nodes to the last bit, for every chain.
TEST_F(BooleanChainStepWork, TheBoxOfTheNodesFollowsEveryStep)
{
    struct Case {
        const char *name;
        std::unique_ptr<GmGeom> (*start)();
        chains::ChainStep (*step)(int);
        int steps;
    };
    std::vector<Case> cases = {{"turned primitives on a wide slab", chains::WideSlab, chains::TurnedPrimitive, 120},
                               {"a grid drilled into a slab", GridSlab, GridDrill, kGridSide * 4}};
    for (const chains::ChainCase &c : chains::kGrowingChains) {
        cases.push_back({c.name, c.start, c.step, c.steps});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<GmGeom> geom = c.start();
        for (int i = 0; i < c.steps; ++i) {
            try {
                chains::Apply(*geom, c.step(i));
            } catch (const SgError &e) {
                FAIL() << "step " << i << ": " << e.what();
            }
            GmBox walked;
            for (const GmNode *n : geom->liveNodes()) {
                walked.extend(n->position);
            }
            const GmBox &kept = geom->nodeBox();
            for (int k = 0; k < 3; ++k) {
                ASSERT_EQ(kept.min[k], walked.min[k]) << "step " << i << ", axis " << k;
                ASSERT_EQ(kept.max[k], walked.max[k]) << "step " << i << ", axis " << k;
            }
        }
    }
}

// A step that cuts a face of many holes makes, checks and measures the
// loops its cut changed: the holes no cut came near are handed over to the
// face made of the piece that holds them, as they are. Each step is the
// step made anew, and the top holds a loop for every step before.
TEST_F(BooleanChainStepWork, AStepCuttingAFaceOfManyHolesWorksOnTheLoopsItsCutChangedOnly)
{
    constexpr int kGridSteps = kGridSide * 12;
    // Per step, a bound of so much per face of the operand, so much a step
    // and so much per step before.
    struct GridCounter {
        const char *what;
        long (*count)();
        long perOperandFace, perStep, perStepBefore;
    };
    const GridCounter counters[] = {
        {"loops worked in place", in_place_loops_worked, 4, 64, 0},
        // The shells the faces made join are told by the uses of the loops
        // the cut made, and one use of each hole handed over.
        {"uses looked across for the shells", in_place_shell_uses_looked_across, 16, 64, 1},
        // The index of A's face boxes boxes the face made of the cut top
        // by the loops it was made of: its holes were boxed with the top.
        {"corners the face index read for the faces made", GmFaceBoxIndex::cornersReadForAdded, 16, 64, 0},
        // The imprint keys by their nodes the uses of the loops about the
        // operand only: the other holes of the top are read for their boxes
        // and go to the pool as they are.
        {"uses of A's faces keyed by their node", operand_a_uses_keyed, 16, 64, 0},
    };
    constexpr size_t kCounters = std::size(counters);
    std::unique_ptr<GmGeom> edited = GridSlab(), anew = GridSlab();
    const long handedOverBefore = in_place_holes_handed_over();
    Worst worst[kCounters];
    for (int i = 0; i < kGridSteps; ++i) {
        chains::ChainStep step = GridDrill(i);
        long before[kCounters];
        for (size_t k = 0; k < kCounters; ++k) {
            before[k] = counters[k].count();
        }
        try {
            chains::Apply(*edited, step);
        } catch (const SgError &e) {
            FAIL() << "step " << i << ": " << e.what();
        }
        for (size_t k = 0; k < kCounters && i >= kFirstCounted; ++k) {
            const long counted = counters[k].count() - before[k];
            const long bound = counters[k].perOperandFace * static_cast<long>(step.operand->faceCount()) +
                               counters[k].perStep + counters[k].perStepBefore * i;
            if (worst[k].step < 0 || counted - bound > worst[k].counted - worst[k].bound) {
                worst[k] = {i, counted, bound};
            }
        }
        GmBooleanResult r = boolean_request(step.op, *anew, *step.operand);
        ASSERT_TRUE(r.ok) << "step " << i << ": " << r.message;
        anew = std::move(r.geom);
        ASSERT_EQ(edited->faceCount(), anew->faceCount()) << "step " << i;
        ASSERT_EQ(edited->edgeCount(), anew->edgeCount()) << "step " << i;
        ASSERT_EQ(edited->nodeCount(), anew->nodeCount()) << "step " << i;
        ASSERT_NEAR(edited->volume(), anew->volume(), 1e-9 * anew->volume()) << "step " << i;
        ASSERT_NEAR(edited->area(), anew->area(), 1e-9 * anew->area()) << "step " << i;
    }
    for (size_t k = 0; k < kCounters; ++k) {
        EXPECT_LE(worst[k].counted, worst[k].bound)
            << counters[k].what << ": step " << worst[k].step << " counted " << worst[k].counted;
    }
    EXPECT_GT(LoopsOfTheFaceOfMostHoles(*edited), static_cast<size_t>(kGridSteps / 2))
        << "the top does not hold a loop for the steps before";
    EXPECT_GT(in_place_holes_handed_over() - handedOverBefore, static_cast<long>(kGridSteps))
        << "no step handed the holes of its cut face over as they were";
    ExpectValid(*edited);
    const GmCheckedMeasures *worked = edited->certified();
    ASSERT_NE(worked, nullptr);
    const GmValidityReport whole = check_validity(*edited);
    EXPECT_NEAR(worked->volume, whole.shellVolumeSum, 1e-9 * whole.shellVolumeSum);
    EXPECT_NEAR(worked->area, whole.faceArea, 1e-9 * whole.faceArea);
}

// A step whose cut comes near holes of a face of many holes reads those
// as it reads any loop it may change: a tool that swallows a hole whole, a
// boss that covers one, a tool whose side runs along a hole's rim or
// stands a hair off it, within the tolerance or just past it. The holes
// its operand's box is far from it keys by no node. Each step ends as the
// step made anew does: the same counts, volume and area, and a valid solid.
TEST_F(BooleanChainStepWork, AStepNearHolesOfAFaceOfManyHolesReadsThoseAndKeysNoOther)
{
    constexpr int kGridSteps = kGridSide * 8;
    std::unique_ptr<GmGeom> drilled = DrilledGridSlab(kGridSteps);
    ASSERT_TRUE(drilled);
    // Where step i drilled, and its size, as GridDrill has them.
    auto at = [](int i) { return Vec3(-13.0 + 2.0 * (i % kGridSide), 0.0, -13.0 + 2.0 * (i / kGridSide)); };
    auto size = [](int i) { return 0.3 + 0.002 * i; };
    struct Near {
        const char *what;
        GmBoolOp op;
        Vec3 min, max;
    };
    const Vec3 pit = at(20), through = at(18), otherPit = at(16), boss = at(22), lastPit = at(24);
    const double rim = pit.x + size(20);  // the side of the pit of step 20 towards +x
    const Near cases[] = {
        {"a tool swallowing a through hole", GmBoolOp::Difference, through - Vec3(0.6, 2, 0.6),
         through + Vec3(0.6, 2, 0.6)},
        {"a pocket swallowing a pit", GmBoolOp::Difference, otherPit + Vec3(-0.5, 0.1, -0.6),
         otherPit + Vec3(0.5, 1, 0.5)},
        {"a boss covering a through hole", GmBoolOp::Union, boss + Vec3(-0.5, 0.2, -0.5), boss + Vec3(0.5, 1.2, 0.5)},
        {"a boss covering a pit", GmBoolOp::Union, lastPit + Vec3(-0.6, 0.2, -0.6), lastPit + Vec3(0.6, 1.2, 0.6)},
        {"a pocket whose side runs along a pit's rim", GmBoolOp::Difference, Vec3(rim, 0.3, pit.z - 0.3),
         Vec3(rim + 0.5, 1, pit.z + 0.3)},
        {"a pocket within the tolerance of a pit's rim", GmBoolOp::Difference, Vec3(rim + 1e-12, 0.3, pit.z - 0.3),
         Vec3(rim + 0.5, 1, pit.z + 0.3)},
        {"a pocket just past the tolerance of a pit's rim", GmBoolOp::Difference, Vec3(rim + 1e-6, 0.3, pit.z - 0.3),
         Vec3(rim + 0.5, 1, pit.z + 0.3)},
        {"a pocket overlapping a pit's rim", GmBoolOp::Difference, Vec3(rim - 0.05, 0.3, pit.z - 0.3),
         Vec3(rim + 0.5, 1, pit.z + 0.3)},
        {"a pocket between holes", GmBoolOp::Difference, Vec3(otherPit.x + 0.8, 0.3, otherPit.z - 0.2),
         Vec3(otherPit.x + 1.2, 1, otherPit.z + 0.2)},
    };
    long inPlace = 0;
    for (const Near &c : cases) {
        SCOPED_TRACE(c.what);
        auto edited = std::make_unique<GmGeom>();
        edited->assign(*drilled);
        const std::unique_ptr<GmGeom> tool = chains::Box(c.min, c.max);
        GmBooleanResult anew = boolean_request(c.op, *drilled, *tool);
        ASSERT_TRUE(anew.ok) << anew.message;
        const long editedBefore = booleans_edited_in_place(), keyedBefore = operand_a_uses_keyed();
        try {
            chains::Apply(*edited, {c.op, chains::Box(c.min, c.max)});
        } catch (const SgError &e) {
            FAIL() << e.what();
        }
        const bool inPlaceNow = booleans_edited_in_place() > editedBefore;
        inPlace += inPlaceNow;
        if (inPlaceNow) {
            EXPECT_LE(operand_a_uses_keyed() - keyedBefore, 16 * static_cast<long>(tool->faceCount()) + 64)
                << "the holes off the tool were keyed";
        }
        EXPECT_EQ(edited->solidCount(), anew.geom->solidCount());
        EXPECT_EQ(edited->shellCount(), anew.geom->shellCount());
        EXPECT_EQ(edited->faceCount(), anew.geom->faceCount());
        EXPECT_EQ(edited->edgeCount(), anew.geom->edgeCount());
        EXPECT_EQ(edited->nodeCount(), anew.geom->nodeCount());
        EXPECT_EQ(LoopsOfTheFaceOfMostHoles(*edited), LoopsOfTheFaceOfMostHoles(*anew.geom));
        EXPECT_NEAR(edited->volume(), anew.geom->volume(), 1e-9 * anew.geom->volume());
        EXPECT_NEAR(edited->area(), anew.geom->area(), 1e-9 * anew.geom->area());
        ExpectValid(*edited);
    }
    EXPECT_GE(inPlace, static_cast<long>(std::size(cases)) - 2) << "the steps were not edited in place";
}

// A cut through the slab of the grid above parts it in two: the top and
// the bottom, each of many holes, are cut in two pieces that take the
// holes beside them as they were. The shell is split where no kept face
// joins the pieces, which the walks from the faces made must still find
// through those holes (the pits and bosses beside a piece go with it), by
// cuts across each way and at several places, each as the step made anew
// finds it.
TEST_F(BooleanChainStepWork, ACutPartingAFaceOfManyHolesSplitsItsShell)
{
    struct Parting {
        const char *what;
        Vec3 min, max;
    };
    const Parting partings[] = {
        {"across the rows, near the first", Vec3(-16, -2, -10.15), Vec3(16, 2, -9.85)},
        {"across the rows, in the middle", Vec3(-16, -2, -2.15), Vec3(16, 2, -1.85)},
        {"across the columns, in the middle", Vec3(-0.15, -2, -16), Vec3(0.15, 2, 16)},
        {"across the columns, near the last", Vec3(11.85, -2, -16), Vec3(12.15, 2, 16)},
        {"across the rows, a wide cut", Vec3(-16, -2, 4.1), Vec3(16, 2, 5.9)},
    };
    constexpr int kGridSteps = kGridSide * 10;
    std::unique_ptr<GmGeom> drilled = DrilledGridSlab(kGridSteps);
    ASSERT_TRUE(drilled);
    for (const Parting &p : partings) {
        SCOPED_TRACE(p.what);
        auto edited = std::make_unique<GmGeom>();
        edited->assign(*drilled);
        const std::unique_ptr<GmGeom> cut = chains::Box(p.min, p.max);
        GmBooleanResult anew = boolean_request(GmBoolOp::Difference, *drilled, *cut);
        ASSERT_TRUE(anew.ok) << anew.message;
        const long editedBefore = booleans_edited_in_place(), handedOverBefore = in_place_holes_handed_over();
        try {
            chains::Apply(*edited, {GmBoolOp::Difference, chains::Box(p.min, p.max)});
        } catch (const SgError &e) {
            FAIL() << e.what();
        }
        EXPECT_EQ(booleans_edited_in_place() - editedBefore, 1) << "the parting was not edited in place";
        EXPECT_GT(in_place_holes_handed_over() - handedOverBefore, 0) << "no hole was handed over as it was";
        EXPECT_EQ(edited->solidCount(), 2) << "the parted slab is not two solids";
        EXPECT_EQ(edited->solidCount(), anew.geom->solidCount());
        EXPECT_EQ(edited->shellCount(), anew.geom->shellCount());
        EXPECT_EQ(edited->faceCount(), anew.geom->faceCount());
        EXPECT_NEAR(edited->volume(), anew.geom->volume(), 1e-9 * anew.geom->volume());
        EXPECT_NEAR(edited->area(), anew.geom->area(), 1e-9 * anew.geom->area());
        ExpectValid(*edited);
    }
}

// A step that dents the top and the bottom of a slab drilled through many
// times, apart: its faces made are two patches of the slab's shell, which
// the walks from them tell are one. The first walk, from the top made
// anew, meets a face across each through hole of the top and passes its
// bound; the second, from the bottom, meets a face the first met at its
// first use. Each walk stops at the use that ends it: neither looks across
// every hole of the face it is on.
TEST_F(BooleanChainStepWork, TheWalksTellingASplitStopWhereTheyEndNotAtTheEndOfAFaceOfManyHoles)
{
    constexpr int kSide = 16;
    constexpr int kSegments = 24;  // faces across a hole: more than a walk's bound over all holes
    // Its top and bottom face z; a cylinder's axis is z.
    std::unique_ptr<GmGeom> slab = chains::Box(Vec3(-13, -13, -0.5), Vec3(13, 13, 0.5));
    for (int i = 0; i < kSide * kSide; ++i) {
        const Vec3 at(-11.25 + 1.5 * (i % kSide), -11.25 + 1.5 * (i / kSide), -1.0);
        std::unique_ptr<GmGeom> hole(geomFromMesh(cylinderMesh(at, 0.3, 2.0, kSegments)));
        chains::Apply(*slab, {GmBoolOp::Difference, std::move(hole)});
    }
    ASSERT_GT(LoopsOfTheFaceOfMostHoles(*slab), static_cast<size_t>(kSide * kSide));
    struct Dents {
        const char *what;
        Vec3 topMin, topMax, bottomMin, bottomMax;
    };
    const Dents dents[] = {
        {"at opposite corners", Vec3(-12.8, -12.8, 0.2), Vec3(-12.2, -12.2, 1), Vec3(12.2, 12.2, -1),
         Vec3(12.8, 12.8, -0.2)},
        {"one above the other", Vec3(12.2, -12.8, 0.1), Vec3(12.8, -12.2, 1), Vec3(12.2, -12.8, -1),
         Vec3(12.8, -12.2, -0.1)},
    };
    for (const Dents &d : dents) {
        SCOPED_TRACE(d.what);
        auto edited = std::make_unique<GmGeom>();
        edited->assign(*slab);
        std::unique_ptr<GmGeom> cut = chains::Box(d.topMin, d.topMax);
        cut->unite(chains::Box(d.bottomMin, d.bottomMax).get());
        ASSERT_EQ(cut->solidCount(), 2);
        GmBooleanResult anew = boolean_request(GmBoolOp::Difference, *slab, *cut);
        ASSERT_TRUE(anew.ok) << anew.message;
        const long editedBefore = booleans_edited_in_place(), walkedBefore = in_place_patch_walk_uses();
        edited->subtract(cut.get());
        const long walked = in_place_patch_walk_uses() - walkedBefore;
        EXPECT_EQ(booleans_edited_in_place() - editedBefore, 1) << "the dents were not edited in place";
        EXPECT_GT(walked, 0) << "no walk told the patches apart: the case shows nothing";
        EXPECT_LE(walked, 4096 + 64 * static_cast<long>(cut->faceCount()))
            << "the walks looked across " << walked << " uses, past their bound";
        EXPECT_EQ(edited->solidCount(), 1);
        EXPECT_EQ(edited->shellCount(), anew.geom->shellCount());
        EXPECT_EQ(edited->faceCount(), anew.geom->faceCount());
        EXPECT_NEAR(edited->volume(), anew.geom->volume(), 1e-9 * anew.geom->volume());
        EXPECT_NEAR(edited->area(), anew.geom->area(), 1e-9 * anew.geom->area());
        ExpectValid(*edited);
    }
}

// What a chain costs a step, every step edited in place or made anew: it
// reads no more of the solid so far, builds no more of it again, and reads
// and works on no more loops of the faces its cut comes near than a bound
// that follows its operand.
// The faces about the operand are those of the primitives earlier steps
// placed where it stands (a few hundred at this chain's density), as the
// table's bound of faces read has it. Each face read brings its outer loop
// at least: the loops read and worked follow the faces read, and the holes
// of the faces about the cut (a face of many holes that a cut meets takes
// the far ones over as they are; the grid above pins that).
TEST_F(BooleanChainStepWork, EachStepWorksOnWhatLiesAboutItsOperandNotOnTheSolidSoFar)
{
    const Counter counters[] = {
        {"faces of the solid so far read", operand_a_faces_read, 8, 512},
        {"faces of the solid so far built again", operand_a_faces_rebuilt, 8, 256},
        {"loops of its faces near the cut read", near_face_loops_of_a_read, 8 + 4, 512 + 64},
        {"loops of faces made and gone worked in place", in_place_loops_worked, 8 + 4, 512 + 64},
    };
    std::unique_ptr<GmGeom> geom = ExpectStepsWithinBounds(counters, false);
    ASSERT_TRUE(geom);
    EXPECT_GT(geom->faceCount(), 8 * 256) << "the chain did not grow past what one step may read";
}

}  // namespace chain_step_work
