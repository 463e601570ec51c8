// A boolean's result is checked as it is made. Where its operand A was
// checked before (and certified since), the faces the result keeps of A node
// for node are A's, which that check found sound: the result is checked at
// the cost of what the cut changed (the faces made, the faces of A that went
// and the copies beside them), and the check finds what the whole check
// finds. A chain whose solid grows step by step then checks each step at the
// cost of its own operand, not of the solid so far.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "solids/GmBoolean.h"
#include "solids/GmGeom.h"
#include "solids/GmMeshBuilder.h"
#include "solids/GmShellBuilder.h"
#include "solids/GmValidity.h"
#include "solids/Solvane.h"
#include "tests/solids/GrowingChains.h"

using namespace solvane;

namespace {

std::unique_ptr<GmGeom> CheckedBox(const Vec3 &min, const Vec3 &max) { return chains::Box(min, max); }
std::unique_ptr<GmGeom> CheckedSphere(const Vec3 &centre, double radius, int segments)
{
    return chains::Sphere(centre, radius, segments);
}

class BooleanResultCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        Solvane::Init();
        set_boolean_validation(true);
        // Every check around a cut is compared with the whole check: a step
        // where the two differ fails the boolean.
        set_result_check(GmResultCheck::Compared);
    }
    void TearDown() override { set_result_check(GmResultCheck::Chosen); }
};

TEST_F(BooleanResultCheck, EachStepOfAGrowingChainIsCheckedAtTheCostOfItsCutNotOfTheSolid)
{
    // The operand's own check walks its faces; the check around the cut
    // walks the faces made (the operand's kept faces and the pieces of the
    // faces it cut), the faces of A that went and the copies beside them:
    // a few times the operand's faces, whatever A has grown to.
    constexpr long kWalksPerOperandFace = 8;
    constexpr long kWalksPerStep = 64;
    // Once with every check around a cut compared with the whole check
    // (which walks every face itself), once counting what the boolean chose.
    for (const GmResultCheck how : {GmResultCheck::Compared, GmResultCheck::Chosen}) {
        set_result_check(how);
        const bool counted = how == GmResultCheck::Chosen;
        for (const chains::ChainCase &c : chains::kGrowingChains) {
            SCOPED_TRACE(std::string(c.name) + (counted ? ", counted" : ", compared with the whole check"));
            std::unique_ptr<GmGeom> geom;
            long aroundBefore = validity_checks_around();
            // The first step checks the start whole: it was never checked.
            const chains::WorstStep worst = chains::RunGrowingChain(
                c, geom, validity_faces_walked, kWalksPerOperandFace, kWalksPerStep, 1, [&](int i, GmGeom &, long) {
                    if (i > 0) {
                        EXPECT_EQ(validity_checks_around() - aroundBefore, 1)
                            << "step " << i << " was checked whole, not around its cut";
                    }
                    aroundBefore = validity_checks_around();
                });
            ASSERT_TRUE(geom);
            if (counted) {
                EXPECT_LE(worst.excess(), 0)
                    << "step " << worst.step << " walked " << worst.counted << " faces in its checks, over "
                    << worst.bound << " (its operand's and its cut's share), in a solid of " << geom->faceCount()
                    << " faces";
            }
            // The solid the chain built, checked whole, is sound.
            GmValidityReport whole = check_validity(*geom);
            EXPECT_TRUE(whole.ok) << whole.text();
            EXPECT_GT(geom->faceCount(), 4 * kWalksPerStep) << "the chain did not grow past what one step may walk";
        }
    }
}

// Spheres of sizes and segments of their own, each apart from the rest: the
// solid gains a shell a step and the cut changes none of those before.
std::unique_ptr<GmGeom> FirstBead() { return CheckedSphere(Vec3(0, 0, 0), 0.5, 12); }
chains::ChainStep Bead(int i)
{
    return {GmBoolOp::Union, CheckedSphere(Vec3(1.5 * (i + 1), 0.1 * (i % 3), 0), 0.4 + 0.002 * i, 8 + 2 * (i % 4))};
}

// The shells of a geometry as lists of its faces by their place among its
// live faces, with each shell's side and volume, solid by solid.
std::vector<std::string> ShellsOf(const GmGeom &g)
{
    const std::vector<GmFace *> faces = g.liveFaces();
    std::map<const GmFace *, size_t> place;
    for (size_t i = 0; i < faces.size(); ++i) {
        place[faces[i]] = i;
    }
    std::vector<std::string> out;
    for (const GmSolid *solid : g.liveSolids()) {
        out.push_back("solid");
        for (const GmShell *shell : solid->shells) {
            char volume[40];
            std::snprintf(volume, sizeof volume, "%a", shell->volume);
            std::string text = "shell " + std::string(volume) + ":";
            for (const GmFaceRef *use : shell->faces) {
                text += " " + std::to_string(place.at(use->face)) + (use->side == 1 ? "b" : "f");
            }
            out.push_back(std::move(text));
        }
    }
    return out;
}

// The shells of a boolean's result are A's shells as the cut left them:
// the faces it made and those beside them are walked, not the faces A
// kept away from the cut, and the shells are those a walk of every face
// builds, face for face and in the same order.
TEST_F(BooleanResultCheck, EachStepOfAGrowingChainWalksTheShellsOfItsCutNotOfTheSolid)
{
    constexpr long kWalkedPerOperandFace = 4;
    constexpr long kWalkedPerStep = 64;
    std::vector<chains::ChainCase> cases(std::begin(chains::kGrowingChains), std::end(chains::kGrowingChains));
    cases.push_back({"spheres set apart in a row", FirstBead, Bead, 50});
    set_result_check(GmResultCheck::Chosen);
    for (const chains::ChainCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<GmGeom> geom;
        long carriedBefore = shell_builds_carried();
        // The first step's A was never built by a boolean.
        const chains::WorstStep worst = chains::RunGrowingChain(
            c, geom, shell_faces_walked, kWalkedPerOperandFace, kWalkedPerStep, 1, [&](int i, GmGeom &made, long) {
                if (i > 0) {
                    EXPECT_EQ(shell_builds_carried() - carriedBefore, 1) << "step " << i << " walked every face";
                }
                carriedBefore = shell_builds_carried();
                if (i % 10 == 1 || i + 1 == c.steps) {
                    GmGeom walkedWhole(made);
                    walkedWhole.build_solids(1);
                    EXPECT_EQ(ShellsOf(made), ShellsOf(walkedWhole)) << "step " << i;
                }
            });
        ASSERT_TRUE(geom);
        EXPECT_LE(worst.excess(), 0) << "step " << worst.step << " walked " << worst.counted
                                     << " faces building its shells, over " << worst.bound << ", in a solid of "
                                     << geom->faceCount() << " faces";
        EXPECT_GT(geom->faceCount(), 4 * kWalkedPerStep) << "the chain did not grow past what one step may walk";
    }
}

// Boxes and spheres of sizes of their own dug into and set onto a slab at
// places drawn from a fixed sequence, overlapping each other as they come:
// cuts that part shells, join them or leave them be. At every step the
// result's shells are those of a walk of every face.
TEST_F(BooleanResultCheck, TheShellsOfEachStepOfADrawnChainAreThoseOfAWalkOfEveryFace)
{
    set_result_check(GmResultCheck::Chosen);
    uint32_t state = 12345;
    auto draw = [&state](double lo, double hi) {
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<double>(state >> 8) / static_cast<double>(1u << 24);
    };
    std::unique_ptr<GmGeom> geom = CheckedBox(Vec3(-5, -0.5, -2), Vec3(5, 0.5, 2));
    const long carriedBefore = shell_builds_carried();
    constexpr int kSteps = 48;
    for (int i = 0; i < kSteps; ++i) {
        const Vec3 centre(draw(-4.5, 4.5), draw(-0.4, 0.7), draw(-1.5, 1.5));
        const double size = draw(0.15, 0.6);
        std::unique_ptr<GmGeom> operand =
            i % 3 == 2 ? CheckedSphere(centre, size, 8 + 2 * (i % 5))
                       : CheckedBox(centre - Vec3(size, 0.7 * size, 1.3 * size), centre + Vec3(size, 0.7 * size, 1.3 * size));
        const GmBoolOp op = draw(0, 1) < 0.55 ? GmBoolOp::Difference : GmBoolOp::Union;
        GmBooleanResult r = boolean_request(op, *geom, *operand);
        if (!r.ok) {
            continue;  // a refused step leaves the chain as it was
        }
        geom = std::move(r.geom);
        GmGeom walkedWhole(*geom);
        walkedWhole.build_solids(1);
        ASSERT_EQ(ShellsOf(*geom), ShellsOf(walkedWhole)) << "step " << i;
    }
    EXPECT_GT(shell_builds_carried() - carriedBefore, kSteps / 2) << "few steps carried their shells";
}

// Pits, bumps, bowls and domes of drawn sizes cut into and set onto the top
// of a slab, with cavities beneath: the top face gathers holes (a bump's
// foot is one too) that later cuts pass by, meet or join, and the faces
// about them are made again each step as they were. Every step's shells
// are those of a walk of every face, and its check around the cut is the
// whole check (the fixture compares them).
TEST_F(BooleanResultCheck, DrawnCutsOfAFaceWithManyHolesKeepTheShellsAndTheCheckOfAWalkOfEveryFace)
{
    uint32_t state = 777;
    auto draw = [&state](double lo, double hi) {
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<double>(state >> 8) / static_cast<double>(1u << 24);
    };
    std::unique_ptr<GmGeom> geom = CheckedBox(Vec3(-12, -1, -3), Vec3(12, 1, 3));
    const long carriedBefore = shell_builds_carried();
    constexpr int kSteps = 70;
    int done = 0;
    for (int i = 0; i < kSteps; ++i) {
        const Vec3 at(draw(-11, 11), 1.0, draw(-2.5, 2.5));
        const double size = draw(0.1, 0.7);
        std::unique_ptr<GmGeom> operand;
        GmBoolOp op = GmBoolOp::Difference;
        switch (i % 5) {
        case 0:  // a pit
            operand = CheckedBox(at - Vec3(size, draw(0.2, 0.8), 0.8 * size), at + Vec3(size, 0.5, 0.8 * size));
            break;
        case 1:  // a bump
            op = GmBoolOp::Union;
            operand = CheckedBox(at - Vec3(0.7 * size, draw(0.1, 0.5), size), at + Vec3(0.7 * size, size, size));
            break;
        case 2:  // a bowl
            operand = CheckedSphere(at, size, 8 + 2 * (i % 4));
            break;
        case 3:  // a dome
            op = GmBoolOp::Union;
            operand = CheckedSphere(at - Vec3(0, 0.3 * size, 0), size, 10 + 2 * (i % 3));
            break;
        default:  // a cavity beneath
            operand = CheckedBox(Vec3(at.x - 0.4 * size, -0.7, at.z - 0.3 * size),
                                 Vec3(at.x + 0.4 * size, -0.7 + 0.5 * size, at.z + 0.3 * size));
            break;
        }
        GmBooleanResult r = boolean_request(op, *geom, *operand);
        if (!r.ok) {
            continue;  // a refused step leaves the chain as it was
        }
        ++done;
        geom = std::move(r.geom);
        GmGeom walkedWhole(*geom);
        walkedWhole.build_solids(1);
        ASSERT_EQ(ShellsOf(*geom), ShellsOf(walkedWhole)) << "step " << i;
    }
    EXPECT_GT(done, kSteps * 3 / 4) << "most steps were refused";
    EXPECT_GT(shell_builds_carried() - carriedBefore, kSteps / 2) << "few steps carried their shells";
    GmValidityReport whole = check_validity(*geom);
    EXPECT_TRUE(whole.ok) << whole.text();
}

// A ball of many faces cut by a box: where the cut parts the ball, the
// kept faces on either side are in shells of their own, which the faces
// beside the cut cannot tell, and every face is walked; elsewhere the kept
// faces stay in the ball's shell unwalked. Either way the shells are those
// of a walk of every face.
TEST_F(BooleanResultCheck, ACutThatPartsAShellOfManyFacesWalksEveryFace)
{
    struct Case {
        const char *name;
        GmBoolOp op;
        Vec3 min, max;
        int solids;
        bool carried;
    };
    const Case cases[] = {
        {"a thin cut across the middle", GmBoolOp::Difference, Vec3(-20, -0.3, -20), Vec3(20, 0.2, 20), 2, false},
        {"a slice off one side", GmBoolOp::Difference, Vec3(-20, -20, 6.5), Vec3(20, 20, 20), 1, true},
        {"a square hole through it", GmBoolOp::Difference, Vec3(-2, -20, -1.5), Vec3(1, 20, 2.5), 1, true},
        {"a dent in its side", GmBoolOp::Difference, Vec3(8.5, -1, -1.2), Vec3(12, 1.3, 1), 1, true},
        {"a block set onto it", GmBoolOp::Union, Vec3(-1, 9, -1.5), Vec3(2, 13, 1), 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Certified as the result of a boolean, as a chain's A is.
        GmBooleanResult ball =
            boolean_request(GmBoolOp::Union, *chains::Ball(), *CheckedBox(Vec3(30, 30, 30), Vec3(31, 31, 31)));
        ASSERT_TRUE(ball.ok) << ball.message;
        const long carriedBefore = shell_builds_carried();
        GmBooleanResult r = boolean_request(c.op, *ball.geom, *CheckedBox(c.min, c.max));
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(shell_builds_carried() - carriedBefore, c.carried ? 1 : 0);
        GmValidityReport whole = check_validity(*r.geom);
        EXPECT_TRUE(whole.ok) << whole.text();
        // The box set apart in the first step is a solid of its own.
        EXPECT_EQ(whole.solids, c.solids + 1);
        GmGeom walkedWhole(*r.geom);
        walkedWhole.build_solids(1);
        EXPECT_EQ(ShellsOf(*r.geom), ShellsOf(walkedWhole));
    }
}

// A cut that joins a cavity to the outer shell, or that parts a solid in
// two, changes which faces of A are together in a shell: such a result is
// checked whole, and stays sound; the chain after it is checked around its
// cuts again.
TEST_F(BooleanResultCheck, ACutThatJoinsOrPartsShellsIsCheckedWholeAndTheNextAroundItsCut)
{
    struct Case {
        const char *name;
        GmBoolOp op;
        Vec3 min, max;
        int solids, shells;
    };
    // The slab holds one cavity, a cube of side 1 about (2, 0, 0).
    const Case cases[] = {
        {"a shaft from the top into the cavity", GmBoolOp::Difference, Vec3(1.8, 0.2, -0.2), Vec3(2.2, 2, 0.2), 1, 1},
        {"a cut across the slab", GmBoolOp::Difference, Vec3(-0.5, -2, -3), Vec3(0.5, 2, 3), 2, 3},
        {"a block filling the cavity", GmBoolOp::Union, Vec3(1.4, -0.6, -0.6), Vec3(2.6, 0.6, 0.6), 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<GmGeom> geom = CheckedBox(Vec3(-6, -1, -2), Vec3(6, 1, 2));
        GmBooleanResult hollowed =
            boolean_request(GmBoolOp::Difference, *geom, *CheckedBox(Vec3(1.5, -0.5, -0.5), Vec3(2.5, 0.5, 0.5)));
        ASSERT_TRUE(hollowed.ok) << hollowed.message;
        geom = std::move(hollowed.geom);
        GmBooleanResult r = boolean_request(c.op, *geom, *CheckedBox(c.min, c.max));
        ASSERT_TRUE(r.ok) << r.message;
        GmValidityReport whole = check_validity(*r.geom);
        EXPECT_TRUE(whole.ok) << whole.text();
        EXPECT_EQ(whole.solids, c.solids);
        EXPECT_EQ(whole.shells, c.shells);
        // Whether or not the shells were carried, they are those of a walk
        // of every face.
        GmGeom walkedWhole(*r.geom);
        walkedWhole.build_solids(1);
        EXPECT_EQ(ShellsOf(*r.geom), ShellsOf(walkedWhole));
        // A small dent in the top of the result is checked around its cut.
        const long aroundBefore = validity_checks_around();
        GmBooleanResult next =
            boolean_request(GmBoolOp::Difference, *r.geom, *CheckedBox(Vec3(-4.2, 0.8, -0.2), Vec3(-3.8, 1.5, 0.2)));
        ASSERT_TRUE(next.ok) << next.message;
        EXPECT_EQ(validity_checks_around() - aroundBefore, 1) << "the step after was checked whole";
    }
}


// Where the result keeps only a small part of A (an intersection with a
// cap of a fine ball, the ball less a box swallowing most of it, a box
// swallowing most of it united with it), the check around the cut would
// walk every face of A that went: the result is checked whole, at the cost
// of its own faces, and is as sound and measures as much as that check
// finds.
TEST_F(BooleanResultCheck, AResultKeepingLittleOfAIsCheckedAtTheCostOfTheResultNotOfA)
{
    struct Case {
        const char *name;
        GmBoolOp op;
        int segments;
        Vec3 min, max;
    };
    // The ball is about the origin, of radius 5; each box leaves a cap of it
    // beyond x = 4 or so, in or out.
    const Case cases[] = {
        {"the ball with a box about a cap of it", GmBoolOp::Intersection, 48, Vec3(4.1, -1.3, -1.2), Vec3(6, 1.2, 1.4)},
        {"the ball less a box swallowing all but a cap", GmBoolOp::Difference, 56, Vec3(-6, -6, -6), Vec3(3.9, 6, 6)},
        {"the ball with a box swallowing all but a cap", GmBoolOp::Union, 40, Vec3(-6.5, -6, -6.2), Vec3(4.2, 6.1, 6)},
    };
    set_result_check(GmResultCheck::Chosen);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<GmGeom> ball = CheckedSphere(Vec3(0, 0, 0), 5.0, c.segments);
        std::unique_ptr<GmGeom> box = CheckedBox(c.min, c.max);
        // The first boolean checks both operands whole; the second finds
        // them certified and walks only what its own result's check does.
        ASSERT_TRUE(boolean_request(c.op, *ball, *box).ok);
        const long walkedBefore = validity_faces_walked();
        GmBooleanResult r = boolean_request(c.op, *ball, *box);
        ASSERT_TRUE(r.ok) << r.message;
        const long walked = validity_faces_walked() - walkedBefore;
        const long resultFaces = r.geom->faceCount();
        EXPECT_LT(4 * resultFaces, ball->faceCount()) << "the result keeps no small part of the ball";
        EXPECT_LE(walked, 2 * resultFaces + 64)
            << "the check walked " << walked << " faces for a result of " << resultFaces << ", the ball has "
            << ball->faceCount();
        const double volume = r.geom->volume();
        GmValidityReport whole = check_validity(*r.geom);
        EXPECT_TRUE(whole.ok) << whole.text();
        EXPECT_EQ(whole.shellVolumeSum, volume);
        EXPECT_GT(volume, 0.0);
    }
}

}  // namespace
