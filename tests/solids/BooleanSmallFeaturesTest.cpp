// A small feature of an operand survives a later boolean that cuts the
// operand elsewhere: a void a millionth of the operand inside it, a bump on
// one of its faces, an island beside it. The later cut's tolerance follows
// where the operands meet; the feature was made at a finer one, and a cut
// at the coarser one welded its corners and dropped it without a word.
// Each result keeps the feature (its shell's volume, its corners) or the
// boolean fails naming why: never a result without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/nodes/geometry/SgBoolean.h"
#include "engine/nodes/geometry/SgCube.h"
#include "engine/nodes/properties/SgTransform.h"
#include "engine/scenetext/SgOpenAction.h"
#include "engine/scenetext/Vrml1InStream.h"
#include "platform/SgDiagHandler.h"
#include "solids/GmBoolean.h"
#include "solids/GmGeom.h"
#include "solids/GmMeshBuilder.h"
#include "solids/GmTopology.h"
#include "solids/GmValidity.h"
#include "solids/SgGeomAction.h"
#include "solids/SgSolvane.h"
#include "solids/Solvane.h"
#include "tests/solids/FindBoolean.h"
#include "utilities/math/Rotation.h"

using namespace solvane;

namespace {

enum Operation { kUnion = 0, kIntersection = 1, kDifference = 2 };
const char *const kOperationNames[] = {"union", "intersection", "difference"};

// What the small cube is to the operand it is made with.
enum Feature { kVoid, kBump, kIsland };
const char *const kFeatureNames[] = {"void", "bump", "island"};

// A turn and a shift applied to every block of a case, so that turned cases
// have no face along an axis.
struct Placement {
    Vec3 axis;
    double angle;  // 0: axis-aligned
    Vec3 shift;

    Vec3 Apply(const Vec3 &p) const { return Rotation(axis, angle).Rotate(p) + shift; }
};

// A box by its centre and sides in the case's own frame.
struct Block {
    Vec3 centre;
    Vec3 size;
};

SgSeparator *BlockNode(const Block &b, const Placement &at)
{
    auto *sep = new SgSeparator;
    auto *t = new SgTransform;
    t->m_translation.Set(at.Apply(b.centre));
    if (at.angle != 0.0)
        t->m_rotation.Set(Rotation(at.axis, at.angle));
    sep->AddChild(t);
    auto *cube = new SgCube;
    cube->m_width.Set(b.size.x);
    cube->m_depth.Set(b.size.y);
    cube->m_height.Set(b.size.z);
    sep->AddChild(cube);
    return sep;
}

SgSeparator *Grouped(SgNode *node)
{
    auto *sep = new SgSeparator;
    sep->AddChild(node);
    return sep;
}

using Outcome = BooleanOutcome;

Outcome Evaluate(SgBoolean *boolean) { return EvaluateOutcome(boolean); }

// How many of the points have a node of the result within `distance`.
int CornersFound(const std::vector<Vec3> &nodes, const std::vector<Vec3> &corners, double distance)
{
    int found = 0;
    for (const Vec3 &c : corners)
        found += std::any_of(nodes.begin(), nodes.end(), [&](const Vec3 &n) { return (n - c).Length() <= distance; });
    return found;
}

// The shell whose volume is nearest `volume`, and how far it is off, relative.
double ShellVolumeError(const std::vector<double> &shells, double volume)
{
    double best = HUGE_VAL;
    for (double v : shells)
        best = std::min(best, std::abs(v - volume) / std::abs(volume));
    return best;
}

class BooleanSmallFeatures : public ::testing::Test {
protected:
    void SetUp() override { Solvane::Init(); }
};

} // namespace

// The tree a generated test found: a turned block less a small block inside
// it (a void 1.2e-6 x 1.2e-6 x 2.7e-6 in a block 1 x 1 x 2.28), united with
// another hollow block and a block. The void is a cavity of the result, of
// its own volume, with its eight corners.
TEST_F(BooleanSmallFeatures, AVoidAMillionthOfItsOperandSurvivesTheUnionOfTheRandomTree)
{
    const std::string path = std::string(FENNIX_TEST_DATA) + "/tiny_void_in_union.kvrx";
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    Vrml1InStream stream(in, "tiny_void_in_union.kvrx");
    stream.SetNotifyUser(false);
    SgRef<SgSeparator> root(new SgSeparator);
    ASSERT_TRUE(SgOpenAction::ReadScene(stream, *root)) << stream.FormatMessages();
    SgBoolean *united = FindBoolean(root.get());
    ASSERT_NE(united, nullptr);
    const Outcome out = Evaluate(united);
    ASSERT_EQ(out.failure, "");
    EXPECT_EQ(out.invalid, "");
    // The void as the file places it: its eight corners, and nothing else
    // of the result, lie within its diagonal of its centre.
    const Vec3 centre(0.4593013055112882, -0.4825162045131293, 0.27910745640946155);
    const Vec3 size(1.208244688438671e-06, 1.208244688438671e-06, 2.749743001541489e-06);
    const long corners = std::count_if(out.nodes.begin(), out.nodes.end(),
                                       [&](const Vec3 &n) { return (n - centre).Length() <= size.Length(); });
    EXPECT_EQ(corners, 8) << "the void's corners are not in the result";
    EXPECT_LT(ShellVolumeError(out.shellVolumes, -size.x * size.y * size.z), 1e-3)
        << "no cavity of the void's volume among " << out.shellVolumes.size() << " shells";
}

// A small block made with a larger one (taken out of it, put on one of its
// faces, or set beside it), then a second boolean with another block that
// cuts the first elsewhere (the small block stays where the result is
// decided by the first alone): every operation, feature sizes from a
// millionth to a thousandth of the block, axis-aligned and turned. The
// feature shows as a shell of its volume (void, island) or as its corners
// (all three kinds).
TEST_F(BooleanSmallFeatures, ASmallFeatureOfAnOperandSurvivesALaterBooleanElsewhere)
{
    // The operand that carries the feature, 1 x 1 x 2.28 like the random tree's.
    const Block host{Vec3(0, 0, 0), Vec3(1.0, 1.0, 2.2758163374132327)};
    const double top = host.size.z / 2;
    // Where each feature stands: inside, half out of the top face, above it.
    const Vec3 featureAt[] = {Vec3(-0.2, -0.15, 0.3), Vec3(-0.2, -0.15, top), Vec3(-0.2, -0.15, top + 0.1)};
    // The second operand: for union and difference it cuts the host away
    // from the feature (x from 0.1); for intersection it holds the feature
    // and cuts the host on three sides.
    const Block apart{Vec3(0.55, 0.1, 0.1), Vec3(0.9, 1.6, 1.3)};
    const Block around{Vec3(-0.3, 0.05, 0.4), Vec3(1.1, 1.3, 2.0)};
    const Placement placements[] = {
        {Vec3(0, 0, 1), 0.0, Vec3(0, 0, 0)},
        {Vec3(0.6826459874465943, -0.7280148872137899, -0.06315678758579078), 1.8723832173699133,
         Vec3(0.4593013055112882, -0.4825162045131293, 0.27910745640946155)},
        {Vec3(0.26726124191242440, 0.53452248382484879, 0.80178372573727319), -0.9, Vec3(3.0, -7.0, 11.0)},
    };
    const double ratios[] = {4e-7, 1e-6, 3e-6, 1e-5, 1e-4, 1e-3};
    int cases = 0;
    for (const Placement &at : placements) {
        for (double ratio : ratios) {
            for (int feature = kVoid; feature <= kIsland; ++feature) {
                for (int operation = kUnion; operation <= kDifference; ++operation) {
                    ++cases;
                    // Sides of their own, so that no face pair lines up by chance.
                    const double side = ratio * host.size.z;
                    const Block small{featureAt[feature], Vec3(side, 0.83 * side, 1.9 * side)};
                    const int first = feature == kVoid ? kDifference : kUnion;
                    SgRef<SgBoolean> tree = BooleanOf(
                        operation, {Grouped(BooleanOf(first, {BlockNode(host, at), BlockNode(small, at)})),
                                    BlockNode(operation == kIntersection ? around : apart, at)});
                    const Outcome out = Evaluate(tree.get());
                    std::ostringstream what;
                    what << kFeatureNames[feature] << " " << ratio << " of the block, then "
                         << kOperationNames[operation] << (at.angle != 0.0 ? ", turned" : ", axis-aligned")
                         << " at (" << at.shift.x << ", " << at.shift.y << ", " << at.shift.z << ")";
                    ASSERT_EQ(out.failure, "") << what.str();
                    EXPECT_EQ(out.invalid, "") << what.str();
                    // The corners of the feature that stand outside the host
                    // (a bump's upper half) or inside it (a void's), each
                    // a node of the result.
                    std::vector<Vec3> corners;
                    for (int c = 0; c < 8; ++c) {
                        const Vec3 local(c & 1 ? small.size.x / 2 : -small.size.x / 2,
                                         c & 2 ? small.size.y / 2 : -small.size.y / 2,
                                         c & 4 ? small.size.z / 2 : -small.size.z / 2);
                        if (feature == kBump && local.z < 0)
                            continue;
                        corners.push_back(at.Apply(small.centre + local));
                    }
                    EXPECT_EQ(CornersFound(out.nodes, corners, 1e-2 * side), static_cast<int>(corners.size()))
                        << what.str() << ": the feature's corners are not all in the result (" << out.faces
                        << " faces)";
                    const double volume = small.size.x * small.size.y * small.size.z;
                    if (feature == kVoid) {
                        EXPECT_LT(ShellVolumeError(out.shellVolumes, -volume), 1e-3)
                            << what.str() << ": no cavity of the void's volume among " << out.shellVolumes.size()
                            << " shells";
                    }
                    if (feature == kIsland) {
                        EXPECT_LT(ShellVolumeError(out.shellVolumes, volume), 1e-3)
                            << what.str() << ": no shell of the island's volume among " << out.shellVolumes.size()
                            << " shells";
                    }
                }
            }
        }
    }
    EXPECT_EQ(cases, 3 * 6 * 3 * 3);
}


// A cube and its copy turned by a thousandth of a radian and shifted a
// quarter up: faces that nearly coincide, which the kernel cuts only at a
// coarser tolerance on a second try. The first cube has a small void just
// below the copy's lower face, where the cut passes. The union and the
// difference keep the void (a cavity of its volume) or fail naming the
// first operand and why; a coarser try never drops it without a word.
TEST_F(BooleanSmallFeatures, AVoidBesideNearlyCoincidentFacesIsKeptOrTheBooleanFailsNamingItsOperand)
{
    set_boolean_validation(true);
    const Mat3 turn = Rotation(Vec3(0.0674788, -0.47337, 0.480099), 0.001).GetMat3();
    int kept = 0;
    for (double side : {2e-6, 4e-6, 1e-5, 1e-4}) {
        const Vec3 at(0.5, 0.45, 0.25 - side), half = Vec3(side, side, side) * 0.5;
        std::unique_ptr<GmGeom> cube(geomFromMesh(boxMesh(Vec3(0, 0, 0), Vec3(1, 1, 1))));
        std::unique_ptr<GmGeom> hole(geomFromMesh(boxMesh(at - half, at + half)));
        const GmBooleanResult hollow = boolean_request(GmBoolOp::Difference, *cube, *hole);
        ASSERT_TRUE(hollow.ok) << hollow.message;
        ASSERT_EQ(hollow.geom->shellCount(), 2);
        GmMesh copy = boxMesh(Vec3(0, 0, 0), Vec3(1, 1, 1));
        transformMesh(copy, turn, Vec3(1e-12, 1e-5, 0.25));
        std::unique_ptr<GmGeom> turned(geomFromMesh(copy));
        for (GmBoolOp op : {GmBoolOp::Union, GmBoolOp::Difference}) {
            const std::string what = std::string(op == GmBoolOp::Union ? "union" : "difference") + ", a void " +
                                     std::to_string(side) + " across";
            const GmBooleanResult r = boolean_request(op, *hollow.geom, *turned);
            if (!r.ok) {
                EXPECT_NE(r.message.find("operand A has edges of"), std::string::npos)
                    << what << ": refused without naming the operand: " << r.message;
                continue;
            }
            ++kept;
            std::vector<double> shells;
            for (GmSolid *s : r.geom->liveSolids())
                for (GmShell *shell : s->shells)
                    shells.push_back(shell->volume);
            EXPECT_LT(ShellVolumeError(shells, -side * side * side), 1e-3)
                << what << ": no cavity of the void's volume among " << shells.size() << " shells";
        }
    }
    // The larger voids leave room for the coarser try.
    EXPECT_GE(kept, 4);
}
