// Operands of any sizes beside each other: a cube 1e-6 to 1e6 times the
// size of the other, inside it, across its face, across its corner or
// apart, in either order, is kept by the union, the intersection and the
// difference (its volume counted, its corners where the result has them);
// an operand too small for the doubles of where it stands to tell its
// points apart fails the boolean naming it. Never a result without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/nodes/geometry/SgBoolean.h"
#include "engine/nodes/geometry/SgCube.h"
#include "engine/nodes/properties/SgTransform.h"
#include "platform/SgDiagHandler.h"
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

struct Outcome {
    bool failed = false;
    std::string failure;
    double volume = 0.0;
    int shells = 0;
    std::string invalid;
    std::vector<Vec3> nodes;
};

Outcome Evaluate(int operation, const Block &first, const Block &second, const char *firstName,
                 const char *secondName)
{
    SgRef<SgBoolean> boolean = new SgBoolean(operation);
    boolean->GetSeparator()->AddChild(CubeNode(first, firstName));
    boolean->GetSeparator()->AddChild(CubeNode(second, secondName));
    Outcome out;
    SgDiagCapture capture;
    GmGeom *g = SgGeomAction::EvaluateBoolean(boolean.get());
    auto *solid = static_cast<SgSolvane *>(boolean->GetResultCache());
    out.failed = solid && solid->HasFailed();
    if (out.failed)
        out.failure = solid->GetFailureReason();
    if (!g || g->faceCount() == 0)
        return out;
    const GmValidityReport r = check_validity(*g);
    if (!r.ok)
        out.invalid = r.text();
    out.volume = r.shellVolumeSum;
    out.shells = g->shellCount();
    for (GmNode *n : g->liveNodes())
        out.nodes.push_back(n->position);
    return out;
}

bool HasNodeNear(const std::vector<Vec3> &nodes, const Vec3 &p, double distance)
{
    return std::any_of(nodes.begin(), nodes.end(), [&](const Vec3 &n) { return (n - p).Length() <= distance; });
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
