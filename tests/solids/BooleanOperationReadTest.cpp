// A Boolean whose operation a file gave but the node could not take (a
// word, a fraction, a number outside 0..3) is not evaluated with the value
// it kept: it fails, naming why, and so do the booleans around it, until an
// operation is set. Every operation the node takes is evaluated as read.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/nodes/geometry/SgBoolean.h"
#include "engine/scenetext/SgOpenAction.h"
#include "engine/scenetext/Vrml1InStream.h"
#include "solids/SgGeomAction.h"
#include "solids/Solvane.h"
#include "tests/solids/SolidTestUtil.h"

using namespace solvane;

namespace {

// Each test parses a scene from text, finds the first Boolean node in it, and checks either the
// volume it evaluates to or what FindFailedBooleans reports for the tree.
class BooleanOperationRead : public ::testing::Test {
protected:
    // Init runs before every test, ahead of any Read or evaluation that test makes.
    void SetUp() override { Solvane::Init(); }

    // Two cubes of side 2 that overlap by half: union 12, intersection and
    // either difference 4.
    static std::string Scene(const std::string &operation, int engine = 1)
    {
        return "#VRML V1.0 ascii\nSeparator {\nDEF pair Boolean {\n\toperation " + operation +
               "\n\tbooleanEngine " + std::to_string(engine) +
               "\nSeparator { Cube { width 2 height 2 depth 2 } }\n"
               "Separator { Transform { translation (1,0,0) } Cube { width 2 height 2 depth 2 } }\n}\n}\n";
    }

    SgRef<SgSeparator> Read(const std::string &text)
    {
        std::istringstream in(text);
        Vrml1InStream stream(in, "operation.kvrx");
        // Messages are kept in the stream rather than shown, so a failed read can print them
        // through FormatMessages.
        stream.SetNotifyUser(false);
        SgRef<SgSeparator> root(new SgSeparator);
        // A failed read marks the test as failed but still returns the root, so the caller can go
        // on to inspect whatever was read.
        EXPECT_TRUE(SgOpenAction::ReadScene(stream, *root)) << stream.FormatMessages();
        return root;
    }

    // The search is depth first and checks a node before its children. Once a Boolean is found, no
    // Boolean beneath it is looked at.
    static SgBoolean *FirstBoolean(SgNode *node)
    {
        if (!node)
            return nullptr;
        if (node->GetClassID() == SgBoolean::ClassID())
            return static_cast<SgBoolean *>(node);
        for (int i = 0; i < node->GetNumChildren(); ++i)
            if (SgBoolean *found = FirstBoolean(node->GetChild(i)))
                return found;
        return nullptr;
    }
};

TEST_F(BooleanOperationRead, AnOperationTheNodeCannotTakeFailsTheBooleanNamingIt)
{
    struct Case {
        const char *operation;
        const char *said;  // a part of the reason given
    };
    // Integers outside 0..3 are named by their value in the reason. Words, fractions, exponent
    // forms, quoted text and nan are reported only as "could not be read".
    const Case cases[] = {
        {"difference", "could not be read"}, {"7", "operation 7"},   {"-1", "operation -1"},
        {"2.5", "could not be read"},        {"4", "operation 4"},   {"1e10", "could not be read"},
        {"\"1\"", "could not be read"},      {"nan", "could not be read"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("operation ") + c.operation);
        SgRef<SgSeparator> root = Read(Scene(c.operation));
        SgBoolean *boolean = FirstBoolean(root.get());
        ASSERT_NE(boolean, nullptr);
        // A negative volume is taken to mean that no result was built.
        EXPECT_LT(solvane::test::EvaluatedVolume(boolean), 0.0) << "a result was built with the value the node kept";
        const std::vector<SgGeomAction::FailedBoolean> failed = SgGeomAction::FindFailedBooleans(root.get());
        ASSERT_EQ(failed.size(), 1u) << "the boolean is not named as failed";
        EXPECT_EQ(failed[0].where, "\"pair\"");
        EXPECT_NE(failed[0].why.find(c.said), std::string::npos) << failed[0].why;
        EXPECT_NE(failed[0].why.find("line 4"), std::string::npos) << "the line is not given: " << failed[0].why;
    }
}

TEST_F(BooleanOperationRead, EveryOperationTheNodeTakesIsEvaluatedAsRead)
{
    struct Case {
        const char *operation;
        double volume;
    };
    // Operation 0 gives the union of 12 and the other three give 4. "0x2" and "+1" are written
    // forms the node takes as 2 and 1.
    const Case cases[] = {{"0", 12.0}, {"1", 4.0}, {"2", 4.0}, {"3", 4.0}, {"0x2", 4.0}, {"+1", 4.0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("operation ") + c.operation);
        SgRef<SgSeparator> root = Read(Scene(c.operation));
        SgBoolean *boolean = FirstBoolean(root.get());
        ASSERT_NE(boolean, nullptr);
        // An empty unread operation means the value from the file was accepted.
        EXPECT_TRUE(boolean->GetUnreadOperation().empty()) << boolean->GetUnreadOperation();
        EXPECT_NEAR(solvane::test::EvaluatedVolume(boolean), c.volume, 1e-9);
        EXPECT_TRUE(SgGeomAction::FindFailedBooleans(root.get()).empty());
    }
}

TEST_F(BooleanOperationRead, ABooleanAroundOneWhoseOperationWasNotReadFailsToo)
{
    // Only the inner, unnamed Boolean has an operation that cannot be read. The outer one, named
    // "outer", holds it as an operand.
    const std::string text = "#VRML V1.0 ascii\nSeparator {\nDEF outer Boolean {\n\toperation 0\n"
                             "Separator { Transform { translation (0,5,0) } Cube { } }\n"
                             "Separator { Boolean {\n\toperation difference\n"
                             "Separator { Cube { width 2 height 2 depth 2 } }\nSeparator { Cube { } } } }\n}\n}\n";
    SgRef<SgSeparator> root = Read(text);
    const std::vector<SgGeomAction::FailedBoolean> failed = SgGeomAction::FindFailedBooleans(root.get());
    // A single entry is expected, for the outer Boolean, and it carries the inner Boolean's
    // reason.
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].where, "\"outer\"");
    EXPECT_NE(failed[0].why.find("could not be read"), std::string::npos) << failed[0].why;
}

// With an engine that builds no solid the node builds nothing, and is still
// named.
TEST_F(BooleanOperationRead, AnyEngineNamesTheBooleanWhoseOperationWasNotRead)
{
    // The word "union" is not read under any of the three engines, and each must still report the
    // Boolean as failed.
    for (int engine : {0, 1, 2}) {
        SCOPED_TRACE("engine " + std::to_string(engine));
        SgRef<SgSeparator> root = Read(Scene("union", engine));
        const std::vector<SgGeomAction::FailedBoolean> failed = SgGeomAction::FindFailedBooleans(root.get());
        ASSERT_EQ(failed.size(), 1u);
        EXPECT_NE(failed[0].why.find("could not be read"), std::string::npos) << failed[0].why;
    }
}

TEST_F(BooleanOperationRead, SettingAnOperationAfterwardsMakesTheNodeEvaluateAgain)
{
    SgRef<SgSeparator> root = Read(Scene("7"));
    SgBoolean *boolean = FirstBoolean(root.get());
    ASSERT_NE(boolean, nullptr);
    ASSERT_FALSE(boolean->GetUnreadOperation().empty());
    // Setting a value the node takes clears the unread operation, so the pair evaluates again to
    // its overlap of 4.
    boolean->m_operation.Set(1);
    EXPECT_TRUE(boolean->GetUnreadOperation().empty());
    EXPECT_NEAR(solvane::test::EvaluatedVolume(boolean), 4.0, 1e-9);
    EXPECT_TRUE(SgGeomAction::FindFailedBooleans(root.get()).empty());
}

// A value a caller sets and the node refuses keeps the operation it had,
// which is the caller's own: the node still evaluates it.
TEST_F(BooleanOperationRead, AValueACallerSetsAndTheNodeRefusesLeavesTheNodeEvaluable)
{
    SgRef<SgSeparator> root = Read(Scene("1"));
    SgBoolean *boolean = FirstBoolean(root.get());
    ASSERT_NE(boolean, nullptr);
    // The node refuses 9 and keeps the 1 it already held, so nothing is marked as unread and the
    // volume stays 4.
    boolean->m_operation.Set(9);
    EXPECT_EQ(boolean->m_operation.Get(), 1);
    EXPECT_TRUE(boolean->GetUnreadOperation().empty());
    EXPECT_NEAR(solvane::test::EvaluatedVolume(boolean), 4.0, 1e-9);
}

} // namespace
