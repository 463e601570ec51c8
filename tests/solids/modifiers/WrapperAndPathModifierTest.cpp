// The engine's wrapper and the solid library's path modifier lay points along
// a path by one mapping: with the same settings and no path they must move
// every point to the same place, whatever the axis, remapping, turn, phase
// and cross-section functions. Where they differ on purpose (an axis outside
// 0..2) each keeps its own answer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/RxFunc.h"
#include "engine/core/SgRef.h"
#include "engine/nodes/geometry/SgWrapper.h"
#include "engine/nodes/geometry/WrapMapping.h"
#include "solids/Solvane.h"
#include "solids/modifiers/SgPathModifier.h"

namespace {

struct WrapCase {
    const char *name;
    int axis;
    double scaleConst;
    double offsetConst;
    double rotationConst;
    double phase;
    bool scaleFunc;
    bool rotationFunc;
    bool offsetFunc;
    std::vector<float> params; // the same list for each function present
};

// Used as the scale with its own negation as the offset, so results land at magnitudes where
// rounding is coarse; Same still demands bit-equal results from both nodes.
const double kHuge = 1e12;

// The cases cover each axis from 0 to 2, scale and offset, constant turns and phase, and the three
// functions with full, short, empty and zero-period parameter lists.
const WrapCase kCases[] = {
    {"identity along x", 0, 1.0, 0.0, 0.0, 0.0, false, false, false, {}},
    {"along y, remapped", 1, 2.5, -3.0, 0.0, 0.0, false, false, false, {}},
    {"along z, negative scale", 2, -0.5, 7.0, 0.0, 0.0, false, false, false, {}},
    {"zero scale folds the axis", 0, 0.0, 1.0, 0.0, 0.0, false, false, false, {}},
    {"quarter turn", 0, 1.0, 0.0, 1.5707963267948966, 0.0, false, false, false, {}},
    {"turn too small to count", 1, 1.0, 0.0, 1e-12, 0.0, false, false, false, {}},
    {"negative turn with phase", 2, 1.0, 0.0, -2.0, 0.75, false, false, false, {}},
    {"huge remapping", 0, kHuge, -kHuge, 0.3, 0.0, false, false, false, {}},
    {"scale function, full list", 0, 1.0, 0.0, 0.0, 0.25, true, false, false, {0.3f, 0.1f, 6.28f}},
    {"rotation function over a constant turn", 1, 1.0, 0.5, 0.7, 0.0, false, true, false, {0.5f, 0.0f, 3.0f}},
    {"offset function, short list", 2, 1.5, 0.0, 0.0, 0.0, false, false, true, {0.2f}},
    {"every function, period 0 refused", 0, 1.0, 0.0, 0.2, 1.0, true, true, true, {0.4f, 0.2f, 0.0f}},
    {"every function, empty list", 1, -1.0, 2.0, 0.0, -0.5, true, true, true, {}},
    {"every function, negative values", 2, 3.0, -1.0, -0.4, 2.0, true, true, true, {-0.7f, -1.0f, -2.0f}},
};

// Points of different sizes and signs, the origin and a non-finite one.
std::vector<Vec3> Points()
{
    // The infinite coordinate may come out as NaN, so Same accepts NaN when both nodes give it in
    // the same coordinate.
    return {{0, 0, 0},          {1, 2, 3},       {-4.5, 0.25, -1}, {10, -10, 0.001},
            {1e6, -2e-6, 3e3},  {0.5, 0.5, 0.5}, {-1, -2, -3},
            {std::numeric_limits<double>::infinity(), 1, 1}};
}

// Works for both node types because both expose the same attribute names. Each function is
// attached only when its flag is set, gets a freshly allocated object per node, and receives the
// whole params list.
template <class Node>
void Configure(Node &node, const WrapCase &c)
{
    node.m_axis.Set(c.axis);
    node.m_scaleConst.Set(c.scaleConst);
    node.m_offsetConst.Set(c.offsetConst);
    node.m_rotationConst.Set(c.rotationConst);
    node.m_phase.Set(c.phase);
    if (c.scaleFunc) {
        node.m_scaleFunc.Set(CountPtr<R2Func>(new SinBias2Func));
        node.m_scaleParams.SetVals(int(c.params.size()), c.params.data());
    }
    if (c.rotationFunc) {
        node.m_rotationFunc.Set(CountPtr<R1Func>(new SinFunc));
        node.m_rotationParams.SetVals(int(c.params.size()), c.params.data());
    }
    if (c.offsetFunc) {
        node.m_offsetFunc.Set(CountPtr<R2Func>(new Sin2Func));
        node.m_offsetParams.SetVals(int(c.params.size()), c.params.data());
    }
}

// Equal to the last bit, or both not a number in the same coordinate.
bool Same(double a, double b)
{
    // A plain == fails for NaN against NaN, so that case is checked apart; it also counts +0 and
    // -0 as equal.
    return a == b || (std::isnan(a) && std::isnan(b));
}

std::string Text(const Vec3 &p)
{
    // std::to_string prints six decimals, so two values that differ only in low bits can look
    // alike in a failure message.
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + ")";
}

class WrapperAndPathModifierTest : public ::testing::Test {
protected:
    // Runs before each test so the solid library is set up before any SgPathModifier is built.
    void SetUp() override { solvane::Solvane::Init(); }
};

TEST_F(WrapperAndPathModifierTest, BothMovePointsAlikeWithoutAPath)
{
    const std::vector<Vec3> in = Points();
    for (const WrapCase &c : kCases) {
        // New nodes for every case keep settings from an earlier case out of the comparison.
        SgRef<SgWrapper> wrapper(new SgWrapper);
        SgRef<SgPathModifier> modifier(new SgPathModifier);
        Configure(*wrapper, c);
        Configure(*modifier, c);
        std::vector<Vec3> byWrapper(in.size()), byModifier(in.size());
        wrapper->DeformPoints(int(in.size()), in.data(), byWrapper.data());
        // The modifier works on its own copy, so in stays the reference for both calls and for the
        // message, even if the modifier writes through its input pointer.
        std::vector<Vec3> copy = in;
        modifier->DeformPoints(int(copy.size()), copy.data(), byModifier.data());
        for (size_t i = 0; i < in.size(); ++i)
            EXPECT_TRUE(Same(byWrapper[i].x, byModifier[i].x) && Same(byWrapper[i].y, byModifier[i].y) &&
                        Same(byWrapper[i].z, byModifier[i].z))
                << c.name << ": point " << Text(in[i]) << " went to " << Text(byWrapper[i])
                << " by the wrapper but to " << Text(byModifier[i]) << " by the path modifier";
    }
}

TEST_F(WrapperAndPathModifierTest, AnAxisOutsideTheRangeKeepsEachNodesOwnAnswer)
{
    const Vec3 in(1, 2, 3);
    // -1 and 3 sit just outside 0..2, and 1000 sits far outside it.
    for (int axis : {-1, 3, 1000}) {
        SgRef<SgWrapper> wrapper(new SgWrapper);
        SgRef<SgPathModifier> modifier(new SgPathModifier);
        wrapper->m_axis.Set(axis);
        modifier->m_axis.Set(axis);
        // With the scale left at its default, the modifier measures along x: x = 1 plus offset 5
        // gives 6, while y and z stay 2 and 3.
        wrapper->m_offsetConst.Set(5.0);
        modifier->m_offsetConst.Set(5.0);
        Vec3 byWrapper, byModifier, copy = in;
        wrapper->DeformPoints(1, &in, &byWrapper);
        modifier->DeformPoints(1, &copy, &byModifier);
        // The wrapper leaves the point; the path modifier measures along x.
        EXPECT_TRUE(byWrapper.x == 1 && byWrapper.y == 2 && byWrapper.z == 3)
            << "axis " << axis << ": the wrapper moved the point to " << Text(byWrapper);
        EXPECT_TRUE(byModifier.x == 6 && byModifier.y == 2 && byModifier.z == 3)
            << "axis " << axis << ": the path modifier gave " << Text(byModifier);
    }
}

// Gives the amplitude, phase and period expected after the copy, and whether CopyParams accepts
// the list.
struct ParamsCase {
    const char *name;
    std::vector<float> params;
    double amp, phase, period;
    bool taken;
};

TEST(WrapMappingParams, CopiesWhatTheListHoldsAndRefusesAZeroPeriod)
{
    // The period a list without a third value leaves in place.
    const double unitPeriod = 2 * 3.14159265358979323846;
    // In the zero-period case, amplitude 3 and phase 1 are still copied, but the period stays 2π
    // and the call returns false.
    const ParamsCase cases[] = {
        {"empty", {}, 1.0, 0.0, unitPeriod, true},
        {"amplitude only", {0.5f}, 0.5, 0.0, unitPeriod, true},
        {"amplitude and phase", {-2.0f, 0.25f}, -2.0, 0.25, unitPeriod, true},
        {"all three", {3.0f, -1.0f, 4.0f}, 3.0, -1.0, 4.0, true},
        {"zero period", {3.0f, 1.0f, 0.0f}, 3.0, 1.0, unitPeriod, false},
        {"huge values", {1e30f, -1e30f, 1e30f}, 1e30f, -1e30f, 1e30f, true},
    };
    for (const ParamsCase &c : cases) {
        SinFunc function;
        EXPECT_EQ(WrapMapping::CopyParams(&function, c.params), c.taken) << c.name;
        EXPECT_EQ(function.getAmp(), c.amp) << c.name << ": amplitude";
        EXPECT_EQ(function.getPhase(), c.phase) << c.name << ": phase";
        // The tolerance scales with the expected period, so the 1e30 period is compared relatively
        // rather than to an absolute 1e-6.
        EXPECT_NEAR(function.getPeriod(), c.period, 1e-6 * std::fabs(c.period)) << c.name << ": period";
    }
    // With no function there is nothing to write into, and even a zero period is accepted.
    EXPECT_TRUE(WrapMapping::CopyParams(nullptr, {1.0f, 2.0f, 0.0f})) << "no function, nothing refused";
}

} // namespace
