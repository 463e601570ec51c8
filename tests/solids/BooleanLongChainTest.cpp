// A chain of a thousand booleans read from scene text (each step a Boolean
// holding the step before in a separator and one operand of its own: two
// levels of nesting a step) is read, evaluated and written back whole, and
// costs each step the same work whatever its place in the chain: one
// evaluation, its own operand's faces checked, the solid so far handed on
// rather than copied. The operands are of bounded size and of sizes of their
// own: each block a little larger than the last, so that the solid the chain
// builds stays the slab, one block and at most one cavity in it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/nodes/geometry/SgBoolean.h"
#include "engine/scenetext/SgOpenAction.h"
#include "engine/scenetext/Vrml1InStream.h"
#include "engine/scenetext/SgSaveAction.h"
#include "engine/scenetext/Vrml1Stream.h"
#include "solids/GmBoolean.h"
#include "solids/GmGeom.h"
#include "solids/GmValidity.h"
#include "solids/SgGeomAction.h"
#include "solids/Solvane.h"
#include "tests/engine/core/OnOwnStack.h"

using namespace solvane;

namespace {

// Blocks on the slab's top (y 0.5), centred at y 0.6, each containing the
// one before; cavities inside the block, each inside the next block.
double BlockSide(int step) { return 0.4 + 0.0002 * step; }
double BlockHeight(int step) { return 0.6 + 0.0002 * step; }
double CavitySide(int step) { return 0.1 + 0.00001 * step; }

std::string ChainNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

std::string CubeText(double x, double y, double z, double width, double height)
{
    return "Separator {\nTransform { translation (" + ChainNumber(x) + "," + ChainNumber(y) + "," + ChainNumber(z) +
           ") }\nCube { width " + ChainNumber(width) + " height " + ChainNumber(height) + " depth " +
           ChainNumber(width) + " }\n}\n";
}

struct ChainText {
    std::string text;
    double volume = 0.0;
};

ChainText MakeChain(int steps)
{
    std::string text = CubeText(0, 0, 0, 20, 1);
    double block = 0.0, cavity = 0.0;
    for (int step = 0; step < steps; ++step) {
        const bool unite = step % 2 == 0;
        std::string operand;
        if (unite) {
            const double a = BlockSide(step), h = BlockHeight(step);
            operand = CubeText(0, 0.6, 0, a, h);
            block = a * a * (0.1 + h / 2);
            cavity = 0.0;
        } else {
            const double c = CavitySide(step);
            operand = CubeText(0, 0.7, 0, c, c);
            cavity = c * c * c;
        }
        text = "Boolean {\n\toperation " + std::string(unite ? "0" : "2") + "\nSeparator {\n" + text + "}\n" + operand +
               "}\n";
    }
    return {"#VRML V1.0 ascii\nSeparator {\nDEF chain " + text + "}\n", 400.0 + block - cavity};
}

// The outermost boolean: the first met going down the groups above it.
SgBoolean *OuterBoolean(SgNode *node)
{
    for (int depth = 0; node && depth < 4; ++depth) {
        if (node->GetClassID() == SgBoolean::ClassID())
            return static_cast<SgBoolean *>(node);
        node = node->GetNumChildren() > 0 ? node->GetChild(node->GetNumChildren() - 1) : nullptr;
    }
    return nullptr;
}

class BooleanLongChain : public ::testing::Test {
protected:
    void SetUp() override { Solvane::Init(); }
};

TEST_F(BooleanLongChain, AThousandStepsAreReadEvaluatedAndWrittenAtTheSameWorkPerStep)
{
    constexpr int kFacesOfACube = 6;
    RunOnOwnStack(size_t{1} << 30, [] {
        for (int steps : {100, 500, 1000}) {
            SCOPED_TRACE(std::to_string(steps) + " steps");
            const ChainText chain = MakeChain(steps);
            std::istringstream in(chain.text);
            Vrml1InStream stream(in, "chain.kvrx");
            stream.SetNotifyUser(false);
            SgRef<SgSeparator> root(new SgSeparator);
            ASSERT_TRUE(SgOpenAction::ReadScene(stream, *root)) << stream.FormatMessages();
            SgBoolean *outer = OuterBoolean(root.get());
            ASSERT_NE(outer, nullptr);

            const int evaluationsBefore = SgGeomAction::GetEvaluationCount();
            const int visitsBefore = SgGeomAction::GetOperandVisitCount();
            const int handedBefore = SgGeomAction::GetResultsHandedOverCount();
            const long copiedBefore = GmGeom::copiedFaceCount();
            const long checkedBefore = operand_faces_checked();
            GmGeom *result = SgGeomAction::EvaluateBoolean(outer);
            ASSERT_NE(result, nullptr);
            EXPECT_TRUE(check_validity(*result).ok);
            EXPECT_NEAR(result->volume(), chain.volume, 1e-6);
            // Per step: one evaluation of two operands, the solid so far
            // handed on, only the step's own cube checked.
            EXPECT_EQ(SgGeomAction::GetEvaluationCount() - evaluationsBefore, steps);
            EXPECT_EQ(SgGeomAction::GetOperandVisitCount() - visitsBefore, 2 * steps);
            EXPECT_EQ(SgGeomAction::GetResultsHandedOverCount() - handedBefore, steps - 1);
            EXPECT_EQ(GmGeom::copiedFaceCount() - copiedBefore, 0);
            EXPECT_LE(operand_faces_checked() - checkedBefore, long(steps + 1) * kFacesOfACube);
            // The solid stays the slab, one block and a cavity at most.
            EXPECT_LE(result->faceCount(), 3 * kFacesOfACube);
            EXPECT_TRUE(SgGeomAction::FindFailedBooleans(root.get()).empty());

            // Written, it reads back: the writer writes no deeper than the
            // reader reads.
            std::ostringstream out;
            out << "#VRML V1.0 ascii 102\n";
            Vrml1Stream writer(out);
            SgSaveAction save;
            save.SetStream(&writer);
            ASSERT_TRUE(save.Apply(outer)) << save.GetError();
            std::istringstream back(out.str());
            Vrml1InStream again(back, "chain_again.kvrx");
            again.SetNotifyUser(false);
            SgRef<SgSeparator> reread(new SgSeparator);
            ASSERT_TRUE(SgOpenAction::ReadScene(again, *reread)) << again.FormatMessages();
            SgBoolean *outerAgain = OuterBoolean(reread.get());
            ASSERT_NE(outerAgain, nullptr);
            GmGeom *resultAgain = SgGeomAction::EvaluateBoolean(outerAgain);
            ASSERT_NE(resultAgain, nullptr);
            EXPECT_NEAR(resultAgain->volume(), chain.volume, 1e-6);
        }
    });
}

// On a thread whose stack cannot take the chain, reading it fails with a
// message, and nothing is left half read.
TEST_F(BooleanLongChain, AChainDeeperThanTheThreadsStackIsRefusedNotACrash)
{
    const ChainText chain = MakeChain(1000);
    RunOnOwnStack(size_t{1} << 20, [&] {
        std::istringstream in(chain.text);
        Vrml1InStream stream(in, "chain.kvrx");
        stream.SetNotifyUser(false);
        SgRef<SgSeparator> root(new SgSeparator);
        EXPECT_FALSE(SgOpenAction::ReadScene(stream, *root));
        EXPECT_NE(stream.FormatMessages().find("nested deeper than this thread's stack"), std::string::npos)
            << stream.FormatMessages();
        EXPECT_EQ(root->GetNumChildren(), 0);
    });
}

} // namespace
