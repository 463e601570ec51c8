// Fields seen as dataflow ports: what a field does on reads and writes when a
// module drives it, and what happens to connections when either end goes.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/engine/core/TestNodes.h"
#include "engine/core/DxOutput.h"

namespace {

// A plain module with one int output: the upstream end of a connection.
class SourceModule : public DxModule {
public:
    void Evaluate() override { m_output.set(&m_value); }
    DxOutput<int> m_output{this};
    int m_value = 7;
};

} // namespace

class SgFieldPortTest : public ::testing::Test {
protected:
    void SetUp() override { InitTestClasses(); }
};

TEST_F(SgFieldPortTest, ConnectedFieldReadsTheSourceButKeepsItsOwnValue)
{
    SgRef<TestShape> shape = new TestShape;
    shape->m_count = 3;
    SourceModule source;
    // The cast picks the field's input side, so the source drives m_count while the field keeps
    // its stored 3 beside the link.
    source.m_output.Connect(static_cast<DxInBase &>(shape->m_count));
    // Get(true) follows the connection and yields the source's 7; Get(false) below returns the
    // field's own stored 3.
    EXPECT_EQ(shape->m_count.Get(true), 7);
    EXPECT_EQ(shape->m_count.Get(false), 3);
    std::ostringstream out;
    shape->m_count.WriteToStream(out);
    EXPECT_EQ(out.str(), "7") << "the text form writes the driven value";
    EXPECT_EQ(shape->m_count.GetModuleSource(), &source.m_output);

    // Once disconnected, the driven read falls back to the field's own 3.
    static_cast<DxInBase &>(shape->m_count).Disconnect();
    EXPECT_EQ(shape->m_count.Get(true), 3);
}

TEST_F(SgFieldPortTest, TakingAFieldAsAPortTwiceMakesOneModule)
{
    SgRef<TestShape> shape = new TestShape;
    // Both bindings go through the same conversion; equal addresses show the field hands out one
    // port object, not a new one each time.
    DxOutBase &first = shape->m_count;
    DxOutBase &second = shape->m_count;
    EXPECT_EQ(&first, &second);
    // A port that nothing reads from drives nothing; connected, it does, and
    // no longer once its input is connected elsewhere.
    EXPECT_FALSE(shape->DrivesAnInput());
    SgRef<TestShape> reader = new TestShape, other = new TestShape;
    first.Connect(static_cast<DxInBase &>(reader->m_count));
    EXPECT_TRUE(shape->DrivesAnInput());
    EXPECT_FALSE(reader->DrivesAnInput());
    // Connecting other's port to reader's field replaces shape's link, so shape stops driving
    // anything.
    static_cast<DxOutBase &>(other->m_count).Connect(static_cast<DxInBase &>(reader->m_count));
    EXPECT_FALSE(shape->DrivesAnInput());
    EXPECT_TRUE(other->DrivesAnInput());
    EXPECT_FALSE(shape->IsConnected()) << "no mark of a name is left behind";
}

TEST_F(SgFieldPortTest, WriteInvalidatesDownstreamAndQuietWriteDoesNot)
{
    SgRef<TestShape> upstream = new TestShape, downstream = new TestShape;
    static_cast<DxOutBase &>(upstream->m_count).Connect(static_cast<DxInBase &>(downstream->m_count));
    upstream->m_count = 4;
    EXPECT_EQ(downstream->m_count.Get(true), 4);
    // Reset after the first write, so the check below counts only the notice from writing 5.
    downstream->m_changes = 0;

    upstream->m_count = 5;
    EXPECT_EQ(downstream->m_changes, 1) << "the change upstream reaches the driven field's node";
    EXPECT_EQ(downstream->m_count.Get(true), 5);

    const int quiet = 6;
    // This call form writes 6 without reaching the downstream node, so m_changes stays at 1.
    upstream->m_count.SetValuePtr(&quiet, -1, false, true);
    EXPECT_EQ(downstream->m_changes, 1);
}

TEST_F(SgFieldPortTest, DestroyingEitherEndLeavesNoDanglingLink)
{
    SgRef<TestShape> downstream = new TestShape;
    {
        SourceModule source;
        // The source is destroyed at the closing brace, so the field's module source must read
        // back as null.
        source.m_output.Connect(static_cast<DxInBase &>(downstream->m_count));
    }
    EXPECT_EQ(downstream->m_count.GetModuleSource(), nullptr);

    SourceModule source;
    {
        SgRef<TestShape> reader = new TestShape;
        source.m_output.Connect(static_cast<DxInBase &>(reader->m_count));
        // The reader is the output's only listener until it leaves scope at the closing brace.
        EXPECT_EQ(source.m_output.GetFunOut().size(), 1u);
    }
    EXPECT_TRUE(source.m_output.GetFunOut().empty());
    // Invalidate on an output whose reader list is now empty must not reach the freed reader.
    source.m_output.Invalidate();
}

TEST_F(SgFieldPortTest, FieldWithoutAModuleTypeIsRefusedAsAPort)
{
    // A default SgField has no module type, so both port conversions throw SgError.
    SgField untyped;
    EXPECT_THROW(untyped.AsOutput(), SgError);
    EXPECT_THROW(untyped.AsInput(), SgError);
}
