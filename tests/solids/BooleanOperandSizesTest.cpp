// Operands of any sizes beside each other: a cube 1e-6 to 1e6 times the
// size of the other, inside it, across its face, across its corner or
// apart, in either order, is kept by the union, the intersection and the
// difference (its volume counted, its corners where the result has them);
// an operand too small for the doubles of where it stands to tell its
// points apart fails the boolean naming it. Never a result without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/nodes/geometry/SgBoolean.h"
#include "engine/nodes/geometry/SgCube.h"
#include "engine/nodes/geometry/SgSphere.h"
#include "engine/nodes/properties/SgTransform.h"
#include "platform/SgDiagHandler.h"
#include "tests/solids/FindBoolean.h"
#include "solids/GmGeom.h"
#include "solids/GmValidity.h"
#include "solids/SgGeomAction.h"
#include "solids/SgSolvane.h"
#include "solids/Solvane.h"

using namespace solvane;

namespace {

// An axis-aligned box by its centre and size.
struct Block {
    Vec3 centre;
    Vec3 size;

    double Volume() const { return size.x * size.y * size.z; }
    double Low(int k) const { return centre[k] - size[k] / 2; }
    double High(int k) const { return centre[k] + size[k] / 2; }
    // Strictly inside, by more than `margin`.
    bool Holds(const Vec3 &p, double margin) const
    {
        for (int k = 0; k < 3; ++k)
            if (!(p[k] > Low(k) + margin && p[k] < High(k) - margin))
                return false;
        return true;
    }
    bool Outside(const Vec3 &p, double margin) const
    {
        for (int k = 0; k < 3; ++k)
            if (p[k] < Low(k) - margin || p[k] > High(k) + margin)
                return true;
        return false;
    }
    Vec3 Corner(int c) const
    {
        return Vec3(c & 1 ? High(0) : Low(0), c & 2 ? High(1) : Low(1), c & 4 ? High(2) : Low(2));
    }
};

double OverlapVolume(const Block &a, const Block &b)
{
    double v = 1.0;
    for (int k = 0; k < 3; ++k)
        v *= std::max(0.0, std::min(a.High(k), b.High(k)) - std::max(a.Low(k), b.Low(k)));
    return v;
}

SgSeparator *CubeNode(const Block &b, const char *name)
{
    auto *sep = new SgSeparator;
    auto *t = new SgTransform;
    t->m_translation.Set(b.centre);
    sep->AddChild(t);
    auto *cube = new SgCube;
    cube->m_width.Set(b.size.x);
    cube->m_depth.Set(b.size.y);
    cube->m_height.Set(b.size.z);
    cube->SetName(name);
    sep->AddChild(cube);
    return sep;
}

enum Place { kInside, kAcrossFace, kAcrossCorner, kApart };
const char *const kPlaceNames[] = {"inside", "across a face", "across a corner", "apart"};
const char *const kOperationNames[] = {"union", "intersection", "difference"};

// The small block placed against the large one.
Block SmallBlock(const Block &large, double ratio, Place place)
{
    const double side = large.size.x * ratio;
    // Not a cube: each side its own length, so that no face of the small
    // block is parallel to one of the large at the same distance by chance.
    const Vec3 size(side, 0.8 * side, 0.6 * side);
    const Vec3 half = large.size * 0.5;
    switch (place) {
    case kInside:
        return {large.centre + Vec3(0.1 * half.x, -0.2 * half.y, 0.15 * half.z), size};
    case kAcrossFace:
        return {large.centre + Vec3(half.x, 0.1 * half.y, -0.1 * half.z), size};
    case kAcrossCorner:
        return {large.centre + half, size};
    case kApart:
        return {large.centre + Vec3(half.x + 2.0 * side, 0, 0), size};
    }
    return {};
}

using Outcome = BooleanOutcome;

Outcome Evaluate(int operation, const Block &first, const Block &second, const char *firstName,
                 const char *secondName)
{
    SgRef<SgBoolean> boolean = BooleanOf(operation, {CubeNode(first, firstName), CubeNode(second, secondName)});
    return EvaluateOutcome(boolean.get());
}

bool HasNodeNear(const std::vector<Vec3> &nodes, const Vec3 &p, double distance)
{
    return std::any_of(nodes.begin(), nodes.end(), [&](const Vec3 &n) { return (n - p).Length() <= distance; });
}

// The volume of a boolean of two operand nodes (made afresh for each
// boolean), or -1 with the reason when it failed.
double BooleanVolume(int operation, const std::function<SgNode *()> &a, const std::function<SgNode *()> &b,
                     std::string &failure)
{
    SgRef<SgBoolean> boolean = new SgBoolean(operation);
    boolean->GetSeparator()->AddChild(a());
    boolean->GetSeparator()->AddChild(b());
    GmGeom *g = SgGeomAction::EvaluateBoolean(boolean.get());
    auto *solid = static_cast<SgSolvane *>(boolean->GetResultCache());
    if (solid && solid->HasFailed()) {
        failure = solid->GetFailureReason();
        return -1.0;
    }
    if (!g || g->faceCount() == 0)
        return 0.0;
    const GmValidityReport r = check_validity(*g);
    if (!r.ok) {
        failure = "not a valid solid: " + r.text();
        return -1.0;
    }
    return r.shellVolumeSum;
}

// The volume of an operand alone, as a boolean takes it.
double OperandVolume(SgNode *operand)
{
    SgRef<SgSeparator> scene = new SgSeparator;
    scene->AddChild(operand);
    SgGeomAction action;
    action.Apply(scene.get());
    std::unique_ptr<GmGeom> g(action.TakeResult());
    return g ? check_validity(*g).shellVolumeSum : -1.0;
}

class BooleanOperandSizes : public ::testing::Test {
protected:
    void SetUp() override { Solvane::Init(); }
};

} // namespace

TEST_F(BooleanOperandSizes, ASmallOperandBesideALargeOneIsKeptByEveryOperation)
{
    const double ratios[] = {1e-6, 1e-5, 1e-4, 1e-3, 2e-3, 0.02, 0.3};
    // Large blocks of distinct sizes, some far from the origin.
    const Block larges[] = {
        {Vec3(0, 0, 0), Vec3(2, 1.7, 1.3)},
        {Vec3(0, 0, 0), Vec3(10000, 10000, 10)},
        {Vec3(3e4, -2e4, 1e4), Vec3(1e4, 0.9e4, 0.8e4)},
        {Vec3(0.001, 0, 0), Vec3(2e-3, 1.5e-3, 1e-3)},
    };
    int cases = 0;
    for (const Block &large : larges) {
        for (double ratio : ratios) {
            for (int p = kInside; p <= kApart; ++p) {
                const Block small = SmallBlock(large, ratio, Place(p));
                for (int order = 0; order < 2; ++order) {
                    const Block &a = order == 0 ? large : small, &b = order == 0 ? small : large;
                    for (int operation = 0; operation < 3; ++operation) {
                        std::ostringstream what;
                        what << kOperationNames[operation] << " of a block " << large.size.x << " across and one "
                             << ratio << " of its size " << kPlaceNames[p] << ", "
                             << (order == 0 ? "large first" : "small first");
                        const Outcome out = Evaluate(operation, a, b, order == 0 ? "plate" : "speck",
                                                     order == 0 ? "speck" : "plate");
                        ++cases;
                        ASSERT_FALSE(out.failed) << what.str() << ": refused: " << out.failure;
                        EXPECT_EQ(out.invalid, "") << what.str();
                        const double shared = OverlapVolume(a, b);
                        const double expected = operation == 0   ? a.Volume() + b.Volume() - shared
                                                : operation == 1 ? shared
                                                                 : a.Volume() - shared;
                        // The sums of a large operand's faces carry rounding
                        // of its own volume's size; an intersection is the
                        // small one's alone.
                        const double slack = operation == 1 ? 1e-7 * small.Volume()
                                                            : 1e-9 * (a.Volume() + b.Volume());
                        EXPECT_NEAR(out.volume, expected, slack) << what.str();
                        // Where the small block's corners stand in the result:
                        // what the volume of a large one cannot tell.
                        const double margin = 1e-3 * small.size.z;
                        for (int c = 0; c < 8; ++c) {
                            const Vec3 corner = small.Corner(c);
                            bool kept = false;
                            if (operation == 0)
                                kept = large.Outside(corner, margin);
                            else if (operation == 1)
                                kept = large.Holds(corner, margin);
                            else
                                kept = order == 0 ? large.Holds(corner, margin) : large.Outside(corner, margin);
                            if (kept) {
                                EXPECT_TRUE(HasNodeNear(out.nodes, corner, margin))
                                    << what.str() << ": no corner of the small block at " << corner.x << ", "
                                    << corner.y << ", " << corner.z;
                            }
                        }
                        // Inside the large block, the difference keeps a void.
                        bool within = true;
                        for (int c = 0; c < 8; ++c)
                            within = within && large.Holds(small.Corner(c), 0.0);
                        if (within && operation == 2 && order == 0) {
                            EXPECT_EQ(out.shells, 2) << what.str() << ": the void";
                        }
                        if (p == kApart && operation == 0) {
                            EXPECT_EQ(out.shells, 2) << what.str() << ": both blocks";
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(cases, 0);
}

// A block too small for the doubles of where it stands (a billionth across,
// 10,000 from the origin) cannot be cut: the boolean fails naming it, in
// every operation and either order.
TEST_F(BooleanOperandSizes, AnOperandTooSmallForItsCoordinatesFailsTheBooleanNamingIt)
{
    const Block large{Vec3(1e4, 0, 0), Vec3(2, 2, 2)};
    const Block small{Vec3(1e4 + 1, 0.1, 0.1), Vec3(1e-9, 1e-9, 1e-9)};
    for (int order = 0; order < 2; ++order) {
        for (int operation = 0; operation < 3; ++operation) {
            const std::string what = std::string(kOperationNames[operation]) + (order ? ", speck first" : "");
            const Outcome out = Evaluate(operation, order ? small : large, order ? large : small,
                                         order ? "speck" : "plate", order ? "plate" : "speck");
            EXPECT_TRUE(out.failed) << what << ": a result without the speck (volume " << out.volume << ")";
            EXPECT_NE(out.failure.find("\"speck\""), std::string::npos) << what << ": " << out.failure;
            EXPECT_NE(out.failure.find("too small"), std::string::npos) << what << ": " << out.failure;
        }
    }
}

// Generated pairs: a large block turned its own way (1e-2 to 1e4 across,
// near the origin or far from it) and a small turned block or sphere 1e-6
// to 0.1 of its size, anywhere from well inside to beyond its surface.
// Every operation is computed, and the identities that the small operand's
// volume alone carries hold: what of it lies outside the large one and what
// lies inside add up to it, as the large one less it and their common part
// add up to the large one.
TEST_F(BooleanOperandSizes, GeneratedTurnedOperandsOfEverySizeRatioKeepTheirVolumes)
{
    std::mt19937 random(20261214);
    std::uniform_real_distribution<double> unit(-1.0, 1.0), exponent(-6.0, -1.0), scale(-2.0, 4.0);
    auto axis = [&] {
        Vec3 a(unit(random), unit(random), unit(random));
        return a.Length() > 1e-3 ? a / a.Length() : Vec3(0, 0, 1);
    };
    int cases = 0;
    for (int k = 0; k < 60; ++k) {
        const double size = std::pow(10.0, scale(random));
        const Vec3 centre = k % 3 == 0 ? Vec3(unit(random), unit(random), unit(random)) * (50.0 * size)
                                       : Vec3(unit(random), unit(random), unit(random)) * (0.1 * size);
        const Vec3 largeSize(size, size * (0.5 + 0.5 * std::abs(unit(random))), size * (0.3 + 0.5 * std::abs(unit(random))));
        const Vec3 largeAxis = axis();
        const double largeAngle = 3.0 * unit(random);
        const double ratio = std::pow(10.0, exponent(random));
        const double small = size * ratio;
        // From the large block's centre out past its surface.
        const Vec3 towards = axis();
        const double reach = (0.2 + 0.5 * std::abs(unit(random))) * size;
        const Vec3 at = centre + towards * reach;
        const Vec3 smallAxis = axis();
        const double smallAngle = 3.0 * unit(random);
        const bool sphere = k % 2 == 1;
        auto place = [](SgNode *shape, const Vec3 &where, const Vec3 &turnAxis, double angle) {
            auto *sep = new SgSeparator;
            auto *t = new SgTransform;
            t->m_translation.Set(where);
            t->m_rotation.Set(Rotation(turnAxis, angle));
            sep->AddChild(t);
            sep->AddChild(shape);
            return sep;
        };
        auto large = [&]() -> SgNode * {
            auto *cube = new SgCube;
            cube->m_width.Set(largeSize.x);
            cube->m_depth.Set(largeSize.y);
            cube->m_height.Set(largeSize.z);
            return place(cube, centre, largeAxis, largeAngle);
        };
        auto speck = [&]() -> SgNode * {
            if (sphere) {
                auto *s = new SgSphere;
                s->m_radius.Set(0.5 * small);
                return place(s, at, smallAxis, smallAngle);
            }
            auto *cube = new SgCube;
            cube->m_width.Set(small);
            cube->m_depth.Set(0.7 * small);
            cube->m_height.Set(0.9 * small);
            return place(cube, at, smallAxis, smallAngle);
        };
        std::ostringstream what;
        what << "case " << k << ": a " << (sphere ? "sphere" : "block") << " " << ratio << " of the size of a block "
             << size << " across, " << reach / size << " of its size from its centre at " << centre.x << ", "
             << centre.y << ", " << centre.z;
        const double va = OperandVolume(large()), vb = OperandVolume(speck());
        ASSERT_GT(vb, 0.0) << what.str();
        std::string failure;
        const double united = BooleanVolume(0, large, speck, failure);
        const double common = BooleanVolume(1, large, speck, failure);
        const double largeLess = BooleanVolume(2, large, speck, failure);
        const double smallLess = BooleanVolume(2, speck, large, failure);
        ++cases;
        ASSERT_EQ(failure, "") << what.str();
        EXPECT_NEAR(smallLess + common, vb, 1e-6 * vb) << what.str() << ": outside and inside the large block";
        EXPECT_NEAR(largeLess + common, va, 1e-9 * va) << what.str() << ": the large block less it and the common part";
        EXPECT_NEAR(united, va + smallLess, 1e-9 * va) << what.str() << ": the union";
    }
    EXPECT_EQ(cases, 60);
}
