// A boolean the kernel refuses names its operands as the scene knows them:
// the operand at fault by its place and name (operand 3 "Inverted"), and what it was combined
// with by the operand or the run of operands that made it (a union's
// balanced tree, the running result of an intersection or a difference,
// the union subtracted from the last), never the kernel's two sides "A"
// and "B", which the user cannot tell apart in a boolean of many operands.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/nodes/geometry/SgBoolean.h"
#include "engine/nodes/geometry/SgCube.h"
#include "engine/nodes/geometry/SgFaceSet.h"
#include "engine/nodes/geometry/SgIndexedFaceSet.h"
#include "engine/nodes/geometry/SgScatter.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgCoordinate3.h"
#include "engine/nodes/properties/SgTransform.h"
#include "solids/GmBoolean.h"
#include "solids/Solvane.h"
#include "utilities/math/Rotation.h"
#include "tests/solids/FindBoolean.h"

using namespace solvane;

namespace {

// A cube of its own size about a point near the origin, so that every
// operand overlaps every other and no two are copies.
SgSeparator *NamesTestCube(int index)
{
    auto *sep = new SgSeparator;
    auto *t = new SgTransform;
    t->m_translation.Set(Vec3(0.07 * index, -0.05 * index, 0.03 * index));
    sep->AddChild(t);
    auto *cube = new SgCube;
    const double size = 1.0 + 0.11 * index;
    cube->m_width.Set(size);
    cube->m_height.Set(size * 0.9);
    cube->m_depth.Set(size * 1.1);
    sep->AddChild(cube);
    return sep;
}

// A closed tetrahedron turned inside out (every face wound the wrong way):
// it bounds a volume, so the scene takes it for an operand, but the kernel's
// check of its operands refuses it.
SgSeparator *NamesTestInsideOut(const char *name)
{
    auto *sep = new SgSeparator;
    sep->SetName(name);
    auto *coords = new SgCoordinate3;
    const Vec3 p[] = {{-0.2, -0.2, -0.2}, {0.9, -0.2, -0.2}, {-0.2, 0.9, -0.2}, {-0.2, -0.2, 0.9}};
    coords->m_point.SetVals(4, p);
    sep->AddChild(coords);
    auto *mesh = new SgIndexedFaceSet;
    const int index[] = {0, 1, 2, -1, 0, 3, 1, -1, 1, 3, 2, -1, 2, 3, 0, -1};
    mesh->m_coordIndex.SetVals(16, index);
    sep->AddChild(mesh);
    return sep;
}

// A cube of no height: it bounds no volume and is left out of a union and
// of what is subtracted, so the places of the operands after it are not
// their count among the solids combined.
SgSeparator *NamesTestFlat(int index)
{
    SgSeparator *sep = NamesTestCube(index);
    static_cast<SgCube *>(sep->GetChild(1))->m_height.Set(0.0);
    return sep;
}

const char *const kNamesTestOperations[] = {"union", "intersection", "difference from the first",
                                            "difference from the last"};

class BooleanOperandNames : public ::testing::Test {
protected:
    void SetUp() override { Solvane::Init(); }
    GmValidationScope m_validation{true};
};

// A boolean of `count` operands named "Bracket", the one at `bad` inside out
// and those at `flat` (1-based places) bounding no volume, is refused naming
// the operand at fault and the side it met (`other`) as the scene does, and
// never by the kernel's own "operand A" or "operand B".
void ExpectRefusalNamed(int operation, int count, int bad, const std::vector<int> &flat, const std::string &other)
{
    std::vector<SgNode *> operands;
    for (int i = 1; i <= count; ++i) {
        const bool isFlat = std::find(flat.begin(), flat.end(), i) != flat.end();
        operands.push_back(i == bad ? NamesTestInsideOut("Inverted") : isFlat ? NamesTestFlat(i) : NamesTestCube(i));
    }
    SgRef<SgBoolean> boolean(BooleanOf(operation, operands));
    boolean->SetName("Bracket");
    const BooleanOutcome out = EvaluateOutcome(boolean.get());
    const std::string what = std::string(kNamesTestOperations[operation]) + " of " + std::to_string(count) +
                             ", operand " + std::to_string(bad) + " inside out";
    ASSERT_TRUE(out.failed) << what << ": the inside-out operand was taken";
    const std::string named = "operand " + std::to_string(bad) + " \"Inverted\"";
    EXPECT_NE(out.failure.find(named + " is not a valid solid"), std::string::npos)
        << what << ": the operand at fault is not named as \"" << named << "\": " << out.failure;
    EXPECT_NE(out.failure.find(other), std::string::npos)
        << what << ": the side it met is not named as \"" << other << "\": " << out.failure;
    for (const char *kernelSide : {"operand A", "operand B"})
        EXPECT_EQ(out.failure.find(kernelSide), std::string::npos)
            << what << ": the kernel's \"" << kernelSide << "\" is left in: " << out.failure;
}

} // namespace

// Booleans of 2, 3 and 5 operands, each operation, with the inside-out
// operand at each place: the refusal names it ("operand 3" and its name)
// and the operand or run it met.
TEST_F(BooleanOperandNames, ARefusedBooleanNamesTheOperandsAsTheSceneDoes)
{
    struct Case {
        int operation;
        int count;
        int bad;            // 1-based place of the inside-out operand
        const char *other;  // how the side it met is named
    };
    const Case cases[] = {
        // Union: a balanced tree, each level the union of a run.
        {0, 2, 1, "operand 2"},
        {0, 2, 2, "operand 1"},
        {0, 3, 1, "operand 2"},
        {0, 3, 2, "operand 1"},
        {0, 3, 3, "the union of operands 1 to 2"},
        {0, 5, 1, "operand 2"},
        {0, 5, 2, "operand 1"},
        {0, 5, 3, "operand 4"},
        {0, 5, 4, "operand 3"},
        {0, 5, 5, "the union of operands 1 to 4"},
        // Intersection and difference from the first: the result so far.
        {1, 2, 1, "operand 2"},
        {1, 2, 2, "operand 1"},
        {1, 3, 3, "the result of operands 1 to 2"},
        {1, 5, 1, "operand 2"},
        {1, 5, 4, "the result of operands 1 to 3"},
        {1, 5, 5, "the result of operands 1 to 4"},
        {2, 2, 1, "operand 2"},
        {2, 2, 2, "operand 1"},
        {2, 3, 2, "operand 1"},
        {2, 3, 3, "the result of operands 1 to 2"},
        {2, 5, 3, "the result of operands 1 to 2"},
        {2, 5, 5, "the result of operands 1 to 4"},
        // Difference from the last: the last less the union of the others.
        {3, 2, 1, "operand 2"},
        {3, 2, 2, "operand 1"},
        {3, 3, 1, "operand 2"},
        {3, 3, 3, "the union of operands 1 to 2"},
        {3, 5, 2, "operand 1"},
        {3, 5, 3, "operand 4"},
        {3, 5, 5, "the union of operands 1 to 4"},
    };
    for (const Case &c : cases)
        ExpectRefusalNamed(c.operation, c.count, c.bad, {}, c.other);
}

// Operands left out (bounding no volume) before the one refused: the runs
// are named by the operands' places among the boolean's children, never by
// their count among the solids combined.
TEST_F(BooleanOperandNames, RunsAreNamedByTheOperandsPlacesPastOperandsLeftOut)
{
    struct Case {
        int operation;
        std::vector<int> flat;  // 1-based places of operands without volume
        int count;
        int bad;
        const char *other;
    };
    const Case cases[] = {
        {0, {2}, 5, 4, "operand 5"},
        {0, {2}, 6, 6, "the union of operands 1 to 5"},
        {0, {1, 3}, 6, 2, "operand 4"},
        {2, {3}, 5, 5, "the result of operands 1 to 4"},
        {2, {2}, 3, 3, "operand 1"},
        {3, {2}, 5, 5, "the union of operands 1 to 4"},
        {3, {1}, 4, 2, "operand 3"},
        {3, {4}, 6, 6, "the union of operands 1 to 5"},
    };
    for (const Case &c : cases)
        ExpectRefusalNamed(c.operation, c.count, c.bad, c.flat, c.other);
}

// The kernel's other refusal of one side: a cube with a void just below
// where its copy, turned a thousandth of a radian, cuts it. Refused in a
// boolean of three, whichever operation, the void's operand is named by its
// place and name and the side it met by its own. (A cut at a finer
// tolerance now computes each of these; where it does, a union or a
// difference from the hollow cube keeps the void's corners.)
TEST_F(BooleanOperandNames, AnOperandWhoseEdgesAreTooFineForTheCutIsNamed)
{
    const Rotation turn(Vec3(0.0674788, -0.47337, 0.480099), 0.001);
    auto block = [](const Vec3 &centre, double side, const Rotation *turned) {
        auto *sep = new SgSeparator;
        auto *t = new SgTransform;
        t->m_translation.Set(centre);
        if (turned)
            t->m_rotation.Set(*turned);
        sep->AddChild(t);
        auto *cube = new SgCube;
        cube->m_width.Set(side);
        cube->m_height.Set(side);
        cube->m_depth.Set(side);
        sep->AddChild(cube);
        return sep;
    };
    int refused = 0, computed = 0;
    for (double side : {2e-6, 4e-6}) {
        for (int operation = 0; operation < 4; ++operation) {
            // The hollow cube is the first, the turned copy the second, a
            // cube overlapping both the third.
            const Vec3 at(0.5, 0.45, 0.25 - side);
            auto *hollow = new SgSeparator;
            hollow->SetName("Hollow");
            hollow->AddChild(BooleanOf(2, {block(Vec3(0.5, 0.5, 0.5), 1.0, nullptr), block(at, side, nullptr)}));
            const Vec3 turnedCentre = turn.Rotate(Vec3(0.5, 0.5, 0.5)) + Vec3(1e-12, 1e-5, 0.25);
            SgRef<SgBoolean> boolean(BooleanOf(
                operation, {hollow, block(turnedCentre, 1.0, &turn), block(Vec3(0.8, 0.9, 1.0), 0.7, nullptr)}));
            const BooleanOutcome out = EvaluateOutcome(boolean.get());
            const std::string what = std::string(kNamesTestOperations[operation]) + ", a void " + std::to_string(side);
            if (!out.failed) {
                ++computed;
                if (operation == 0 || operation == 2) {
                    int corners = 0;
                    for (int k = 0; k < 8; ++k) {
                        const Vec3 corner = at + Vec3(k & 1 ? side / 2 : -side / 2, k & 2 ? side / 2 : -side / 2,
                                                      k & 4 ? side / 2 : -side / 2);
                        for (const Vec3 &n : out.nodes) {
                            if ((n - corner).Length() < 1e-2 * side) {
                                ++corners;
                                break;
                            }
                        }
                    }
                    EXPECT_EQ(corners, 8) << what << ": the void's corners are not all in the result";
                }
                continue;
            }
            ++refused;
            EXPECT_EQ(out.failure.find("operand A"), std::string::npos) << what << ": " << out.failure;
            EXPECT_EQ(out.failure.find("operand B"), std::string::npos) << what << ": " << out.failure;
            EXPECT_NE(out.failure.find("operand 1 \"Hollow\" has edges of"), std::string::npos)
                << what << ": the void's operand is not named: " << out.failure;
            EXPECT_NE(out.failure.find("operand 2"), std::string::npos)
                << what << ": the side it met is not named as \"operand 2\": " << out.failure;
        }
    }
    EXPECT_EQ(refused + computed, 8);
}

namespace {

// Copies of a source scattered over the corners of a square, as one operand
// named "Cluster": the copies are united before the boolean, in a balanced
// tree.
SgSeparator *NamesTestScatter(int corners, bool insideOut)
{
    auto *faces = new SgFaceSet;
    const Vec3 square[] = {{0, 0, 0}, {0.15, 0, 0}, {0.15, 0.15, 0}, {0, 0.15, 0}, {0.3, 0, 0}, {0.3, 0.15, 0}};
    faces->m_vertices.SetVals(corners, square);
    const int loop[4] = {0, 1, 2, 3};
    faces->InsertFace(loop, corners < 4 ? corners : 4, 1);
    auto *source = new SgObject;
    source->AddChild(insideOut ? NamesTestInsideOut("Inverted") : NamesTestCube(1));
    auto *target = new SgObject;
    target->AddChild(faces);
    auto *scatter = new SgScatter;
    scatter->GetSeparator()->AddChild(source);
    scatter->GetSeparator()->AddChild(target);
    auto *cluster = new SgSeparator;
    cluster->SetName("Cluster");
    cluster->AddChild(scatter);
    return cluster;
}

} // namespace

// A refusal while uniting the copies of a scattered operand names them by
// their places among the copies and the operand by its place and name,
// never by the kernel's sides.
TEST_F(BooleanOperandNames, ACopyInsideAScatteredOperandIsNamedByItsPlaceInIt)
{
    for (int operation = 0; operation < 4; ++operation) {
        for (int corners : {3, 4}) {
            SgRef<SgBoolean> boolean(BooleanOf(operation, {NamesTestCube(0), NamesTestScatter(corners, true)}));
            const BooleanOutcome out = EvaluateOutcome(boolean.get());
            const std::string what =
                std::string(kNamesTestOperations[operation]) + ", " + std::to_string(corners) + " copies inside out";
            ASSERT_TRUE(out.failed) << what << ": the inside-out copies were taken";
            EXPECT_NE(out.failure.find("copy 1 of operand 2 \"Cluster\" is not a valid solid"), std::string::npos)
                << what << ": the copy at fault is not named: " << out.failure;
            EXPECT_NE(out.failure.find("uniting copy 1 of operand 2 \"Cluster\" with copy 2"), std::string::npos)
                << what << ": the copies that met are not named: " << out.failure;
            for (const char *kernelSide : {"operand A", "operand B"})
                EXPECT_EQ(out.failure.find(kernelSide), std::string::npos)
                    << what << ": the kernel's \"" << kernelSide << "\" is left in: " << out.failure;
        }
    }
}
