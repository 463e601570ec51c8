// Booleans of the engine's own shapes written as scene text, as a user
// writes them: disjoint operands whatever their distance and cap rings,
// cones of every size, and capped shapes whose coplanar cap faces once
// merged at a cost growing with their square.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/scenetext/SgOpenAction.h"
#include "engine/scenetext/Vrml1InStream.h"
#include "engine/core/SgSeparator.h"
#include "engine/nodes/geometry/SgBoolean.h"
#include "platform/SgDiagHandler.h"
#include "solids/GmBoolean.h"
#include "solids/GmElements.h"
#include "solids/GmGeom.h"
#include "solids/GmMeshBuilder.h"
#include "solids/GmValidity.h"
#include "solids/SgGeomAction.h"
#include "solids/Solvane.h"
#include "tests/solids/FindBoolean.h"

using namespace solvane;

namespace {

constexpr double kPi = 3.141592653589793;

class BooleanShape : public ::testing::Test {
protected:
    void SetUp() override { Solvane::Init(); }

    struct Outcome {
        bool solid = false;      // a valid closed solid came out
        double volume = -1.0;
        std::string messages;    // what the evaluation reported
    };

    // Reads `scene` (the body of a scene file), evaluates its first boolean
    // and checks what came out.
    static Outcome Evaluate(const std::string &scene)
    {
        std::istringstream text("#VRML V1.0 ascii\n" + scene + "\n");
        Vrml1InStream stream(text, "scene.kvrx");
        stream.SetNotifyUser(false);
        SgRef<SgSeparator> root(new SgSeparator);
        Outcome out;
        if (!SgOpenAction::ReadScene(stream, *root)) {
            ADD_FAILURE() << "unreadable scene: " << stream.FormatMessages();
            return out;
        }
        SgBoolean *boolean = FindBoolean(root.get());
        if (!boolean) {
            ADD_FAILURE() << "no boolean in the scene";
            return out;
        }
        SgDiagCapture capture;
        GmGeom *g = SgGeomAction::EvaluateBoolean(boolean);
        out.messages = capture.GetText();
        if (!g || g->faceCount() == 0)
            return out;
        GmValidityReport r = check_validity(*g);
        out.solid = r.ok;
        if (!r.ok)
            out.messages += "\nnot a valid solid: " + r.text();
        out.volume = g->volume();
        return out;
    }

    // The solid a shape hands a boolean as its operand.
    static std::unique_ptr<GmGeom> OperandOf(const std::string &shape)
    {
        std::istringstream text("#VRML V1.0 ascii\nObject { Boolean { operation 0 Separator { " + shape + " } } }\n");
        Vrml1InStream stream(text, "operand.kvrx");
        stream.SetNotifyUser(false);
        SgRef<SgSeparator> root(new SgSeparator);
        EXPECT_TRUE(SgOpenAction::ReadScene(stream, *root)) << stream.FormatMessages();
        GmGeom *g = SgGeomAction::EvaluateBoolean(FindBoolean(root.get()));
        return g ? std::make_unique<GmGeom>(*g) : std::make_unique<GmGeom>();
    }

    static double VolumeOf(const std::string &shape)
    {
        Outcome o = Evaluate("Object { Boolean { operation 0 Separator { " + shape + " } } }");
        EXPECT_TRUE(o.solid) << shape << ": " << o.messages;
        return o.volume;
    }
};

// A union of a cube and a cone that nowhere meet is both solids side by
// side, however far apart and however many rings the cone's caps have.
// (Far apart, the pair's tolerance outgrew the innermost cap rings of the
// cone, whose points then met and left its caps open.)
TEST_F(BooleanShape, ADisjointUnionKeepsBothSolidsAtAnyDistance)
{
    struct Case {
        double distance;
        const char *cone;
    };
    const Case cases[] = {
        {2, "Cone { capSegments 50 }"},  {5, "Cone { capSegments 50 }"},
        {6, "Cone { capSegments 50 }"},  {8, "Cone { capSegments 50 }"},
        {10, "Cone { capSegments 50 }"}, {20, "Cone { capSegments 50 }"},
        {100, "Cone { capSegments 50 }"}, {5, "Cone { capSegments 35 }"},
        {5, "Cone { capSegments 45 }"},  {5, "Cone { capSegments 65 }"},
        {5, "Cone { capSegments 80 }"},  {5, "Cone { slices 200 capSegments 200 }"},
    };
    for (const Case &c : cases) {
        const std::string cone = c.cone;
        const double expected = VolumeOf("Cube { }") + VolumeOf(cone);
        const Outcome o = Evaluate("Object { Boolean { operation 0 Separator { Cube { } Separator { Transform { "
                                   "translation " +
                                   std::to_string(c.distance) + " 0 0 } " + cone + " } } } }");
        EXPECT_TRUE(o.solid) << cone << " at " << c.distance << ": " << o.messages;
        EXPECT_NEAR(o.volume, expected, 1e-6 * expected) << cone << " at " << c.distance;
    }
}

// Operands written straight into the Boolean's block, without a Separator
// round them, are operands as much as those of the writer's form: the solid
// cut is the one of the same operands each in a Separator of its own. (A
// shape standing there was passed over as a word the node did not know, and
// the rest cut without it: a cube minus a turned cylinder came out as the
// cylinder alone.)
TEST_F(BooleanShape, OperandsWrittenWithoutASeparatorAreCutLikeThoseInOne)
{
    const std::string turnedCylinder =
        "Separator { Transform { rotation 1 0 0 1.5708 } Cylinder { radius 0.4 height 3 } }";
    const std::string raisedBall = "Separator { Transform { translation 0 0.5 0 } Sphere { radius 0.7 } }";
    struct Case {
        int operation;
        std::string bare;     // the operands as a hand-written file may give them
        std::string enclosed; // the same operands, each in a Separator
    };
    const Case cases[] = {
        {2, "Cube { width 2 height 2 depth 2 }\n" + turnedCylinder,
         "Separator { Cube { width 2 height 2 depth 2 } }\n" + turnedCylinder},
        {0, "Sphere { radius 0.8 }\n" + raisedBall, "Separator { Sphere { radius 0.8 } }\n" + raisedBall},
        {1, "Cube { width 1.5 } Sphere { radius 0.9 }",
         "Separator { Cube { width 1.5 } } Separator { Sphere { radius 0.9 } }"},
        {3, raisedBall + " Cube { }", raisedBall + " Separator { Cube { } }"},
        {2, "Cube { width 3 } " + raisedBall + " Cylinder { radius 0.3 height 4 }",
         "Separator { Cube { width 3 } } " + raisedBall + " Separator { Cylinder { radius 0.3 height 4 } }"},
    };
    for (const Case &c : cases) {
        const std::string op = "Boolean { operation " + std::to_string(c.operation) + "\n";
        const Outcome bare = Evaluate("Separator {\n" + op + c.bare + " }\n}");
        const Outcome enclosed = Evaluate("Separator {\n" + op + c.enclosed + " }\n}");
        ASSERT_TRUE(enclosed.solid) << c.enclosed << ": " << enclosed.messages;
        EXPECT_TRUE(bare.solid) << c.bare << ": " << bare.messages;
        EXPECT_EQ(bare.messages.find("Illegal token"), std::string::npos) << c.bare << ": " << bare.messages;
        EXPECT_NEAR(bare.volume, enclosed.volume, 1e-9 * enclosed.volume) << c.bare;
    }
}

// A cube of side 2s minus a cone raised by s/2 is the same solid at every
// scale s, whether the sizes are the shapes' own or a transform's scale:
// its volume over s cubed is the one at s = 1. (The cone's cap fans once
// lost their normals below a fixed area, and its height was never less
// than a fixed tenth of a millimetre, so small cones were refused or
// stretched.)
TEST_F(BooleanShape, ACubeMinusAConeCutsAlikeAtEveryScale)
{
    auto scene = [](double s, int capSegments, bool byTransform) {
        const std::string cone = "Cone { capSegments " + std::to_string(capSegments) + " }";
        std::ostringstream text;
        text.precision(17);
        text << "Object { Boolean { operation 2 Separator { Cube { width " << 2 * s << " height " << 2 * s
             << " depth " << 2 * s << " } Separator { Transform { translation 0 " << 0.5 * s << " 0 ";
        if (byTransform)
            text << "scaleFactor " << s << " " << s << " " << s << " } " << cone;
        else
            text << "} Cone { bottomRadius " << 0.5 * s << " height " << s << " capSegments " << capSegments << " }";
        text << " } } } }";
        return text.str();
    };
    for (int capSegments : {8, 2}) {
        for (bool byTransform : {false, true}) {
            const Outcome unit = Evaluate(scene(1.0, capSegments, byTransform));
            ASSERT_TRUE(unit.solid) << unit.messages;
            for (double s : {1e-3, 1e-4, 2e-5, 1e-6, 1e3}) {
                const Outcome o = Evaluate(scene(s, capSegments, byTransform));
                const std::string what = std::string(byTransform ? "scaled by a transform " : "sizes ") +
                                         std::to_string(s) + ", capSegments " + std::to_string(capSegments);
                EXPECT_TRUE(o.solid) << what << ": " << o.messages;
                EXPECT_NEAR(o.volume / (s * s * s), unit.volume, 1e-6 * unit.volume) << what;
            }
        }
    }
}

// A cylinder minus a cone whose caps lie on the cylinder's: the cone's
// cap outlines cut the cylinder's cap fans into many pieces (and its small
// top cap crowds one fan of the top; the cone's rings no longer reach the
// cut, as its caps come merged). Arranging the cut faces costs
// about as many comparisons as there are cuts: four times the cap faces
// take about four times the comparisons, not sixteen (every cut was once
// compared with every other on its face, and a cylinder minus a cone of
// 400 cap rings took minutes).
TEST_F(BooleanShape, ArrangingCoplanarCapsGrowsWithTheCutsNotTheirSquare)
{
    const std::unique_ptr<GmGeom> cylinder = OperandOf("Cylinder { slices 400 }");
    size_t previous = 0;
    for (int rings : {16, 32, 64}) {
        const std::string n = std::to_string(rings);
        const std::unique_ptr<GmGeom> cone = OperandOf("Separator { Transform { translation 0.5 0 0 } Cone { slices " + n +
                                                     " capSegments " + n + " } }");
        GmBooleanStats stats;
        set_boolean_validation(true);
        std::unique_ptr<GmGeom> result;
        try {
            result = boolean_evaluate(GmBoolOp::Difference, *cylinder, *cone, &stats);
        } catch (const std::exception &e) {
            ADD_FAILURE() << n << " rings: " << e.what();
            continue;
        }
        GmValidityReport v = check_validity(*result);
        EXPECT_TRUE(v.ok) << n << " rings: " << v.text();
        EXPECT_LT(result->volume(), cylinder->volume()) << n << " rings";
        if (previous > 0) {
            EXPECT_LT(stats.arrangeTests, 6 * previous)
                << n << " rings: " << stats.arrangeTests << " comparisons, " << previous << " at half the rings";
        }
        previous = stats.arrangeTests;
    }
}

// A small cube cut out of the rim of a cylinder's top: the cap is one face
// of as many corners as slices, cut in one corner of it. Splitting its
// boundary's segments at the nodes on them asks each segment about the
// nodes about it; those far from the cut were once all held in the outer
// cells of a grid laid over the cut, and each segment there asked about
// hundreds of them. The comparisons follow the slices.
TEST_F(BooleanShape, ArrangingACapCutAtItsRimGrowsWithItsCornersNotTheirSquare)
{
    const std::unique_ptr<GmGeom> cube(geomFromMesh(boxMesh(Vec3(0.93, -0.05, 1.95), Vec3(1.03, 0.05, 2.05))));
    for (int slices : {500, 1000, 2000}) {
        const std::string n = std::to_string(slices);
        const std::unique_ptr<GmGeom> cylinder(geomFromMesh(cylinderMesh(Vec3(0, 0, 0), 1.0, 2.0, slices)));
        GmBooleanStats stats;
        set_boolean_validation(true);
        std::unique_ptr<GmGeom> result;
        try {
            result = boolean_evaluate(GmBoolOp::Difference, *cylinder, *cube, &stats);
        } catch (const std::exception &e) {
            ADD_FAILURE() << n << " slices: " << e.what();
            continue;
        }
        GmValidityReport v = check_validity(*result);
        EXPECT_TRUE(v.ok) << n << " slices: " << v.text();
        EXPECT_LT(result->volume(), cylinder->volume()) << n << " slices";
        EXPECT_LT(stats.arrangeTests, 8u * static_cast<size_t>(slices))
            << n << " slices: " << stats.arrangeTests << " comparisons arranging the cut faces";
    }
}

// Like cones in one boolean are instances of one shared mesh: it is made
// into a solid once, and each operand gets a copy of its own, moved by its
// own transform (mirrored and scaled ones too) whatever the others did to
// theirs. The result is the one of cones that share nothing (each of other
// cap rings, which the merge makes the same solid). (Each cone once
// converted and merged its cap faces again: five cones of 400 cap rings
// merged 1,600,000 faces.)
TEST_F(BooleanShape, LikeConesInABooleanConvertTheirSharedMeshOnce)
{
    struct Case {
        const char *what;
        int operation;
        std::vector<const char *> transforms;
        bool nested;  // the first two in a union of their own
    };
    const Case cases[] = {
        {"five apart", 0, {"", "translation 3 0 0", "translation 6 0 0", "translation 9 0 0", "translation 12 0 0"}, false},
        {"mirrored and scaled", 0, {"", "translation 0.5 0 0 scaleFactor -1 1 1", "translation 0 0.3 0 scaleFactor 2 2 2"},
         false},
        {"an intersection", 1, {"", "translation 0.4 0.3 0.2"}, false},
        {"turned, minus two", 2, {"rotation 1 0 0 1.5", "translation 0.5 0 0", "translation -0.3 0.2 0"}, false},
        {"a union of two minus a third", 2, {"", "translation 0.6 0 0", "translation 0.3 0.5 0.2"}, true},
    };
    for (const Case &c : cases) {
        auto scene = [&c](bool shared) {
            std::string operands;
            for (size_t k = 0; k < c.transforms.size(); ++k) {
                const int rings = shared ? 64 : 64 - 8 * int(k);
                if (c.nested && k == 0)
                    operands += "Separator { Boolean { operation 0 Separator { ";
                operands += std::string("Separator { Transform { ") + c.transforms[k] +
                            " } Cone { slices 64 capSegments " + std::to_string(rings) + " } } ";
                if (c.nested && k == 1)
                    operands += "} } } ";
            }
            return "Object { Boolean { operation " + std::to_string(c.operation) + " Separator { " + operands + "} } }";
        };
        const int before = SgGeomAction::GetFaceSetConversionCount();
        const Outcome shared = Evaluate(scene(true));
        EXPECT_EQ(SgGeomAction::GetFaceSetConversionCount() - before, 1) << c.what;
        const Outcome apart = Evaluate(scene(false));
        EXPECT_TRUE(shared.solid) << c.what << ": " << shared.messages;
        EXPECT_TRUE(apart.solid) << c.what << ": " << apart.messages;
        EXPECT_GT(apart.volume, 0.1) << c.what;
        EXPECT_NEAR(shared.volume, apart.volume, 1e-9 * apart.volume) << c.what;
    }
}

// A finely capped cone or cylinder as an operand holds the nodes of its
// outline and no more: the points of the rings inside a merged cap do not
// stay behind as nodes of no edge, to be moved, copied and kept by every
// step of the boolean (a cone of 400 slices and 400 rings kept 160,000 of
// them, and five such cones in a union held a third of a gigabyte).
TEST_F(BooleanShape, AFinelyCappedShapeKeepsOnlyTheNodesOfItsOutline)
{
    for (const char *kind : {"Cone", "Cylinder"}) {
        for (int slices : {16, 64}) {
            int unringed = 0;
            for (int capSegments : {1, 2, 8, 50, 400}) {
                const std::string shape = std::string(kind) + " { slices " + std::to_string(slices) +
                                          " capSegments " + std::to_string(capSegments) + " }";
                const std::unique_ptr<GmGeom> g = OperandOf(shape);
                if (capSegments == 1)
                    unringed = g->nodeCount();
                EXPECT_EQ(g->nodeCount(), unringed) << shape;
                EXPECT_LE(g->nodeCount(), 2 * slices + 2) << shape;
                int unused = 0;
                for (GmNode *n : g->liveNodes())
                    unused += n->edges.empty();
                EXPECT_EQ(unused, 0) << shape;
            }
        }
    }
}

// A finely capped cone as an operand: each flat cap reaches the cut as one
// face bounded by its outline, whatever the number of rings drawn inside
// it, and bounds the same solid (a cylinder minus a cone of 400 slices and
// 400 cap rings once cut 160,000 cap faces and took a quarter of a minute).
TEST_F(BooleanShape, AFinelyCappedConeReachesTheCutWithOneFacePerCap)
{
    for (int slices : {16, 64}) {
        double unringed = 0.0;
        for (int capSegments : {1, 2, 8, 50, 400}) {
            const std::string cone =
                "Cone { slices " + std::to_string(slices) + " capSegments " + std::to_string(capSegments) + " }";
            const std::unique_ptr<GmGeom> g = OperandOf(cone);
            // The side's slices and the two caps (the top one small).
            EXPECT_EQ(g->faceCount(), slices + 2) << cone;
            GmValidityReport v = check_validity(*g);
            EXPECT_TRUE(v.ok) << cone << ": " << v.text();
            if (capSegments == 1)
                unringed = g->volume();
            EXPECT_NEAR(g->volume(), unringed, 1e-9 * unringed) << cone;
        }
    }
    // Cut against a cylinder whose caps it shares: what the difference
    // leaves and the intersection takes make up the cylinder.
    const double cylinder = VolumeOf("Cylinder { slices 64 }");
    for (int capSegments : {8, 50, 400}) {
        const std::string cone = "Separator { Transform { translation 0.5 0 0 } Cone { slices 64 capSegments " +
                                 std::to_string(capSegments) + " } }";
        const Outcome difference =
            Evaluate("Object { Boolean { operation 2 Separator { Cylinder { slices 64 } " + cone + " } } }");
        const Outcome intersection =
            Evaluate("Object { Boolean { operation 1 Separator { Cylinder { slices 64 } " + cone + " } } }");
        EXPECT_TRUE(difference.solid) << cone << ": " << difference.messages;
        EXPECT_TRUE(intersection.solid) << cone << ": " << intersection.messages;
        EXPECT_NEAR(difference.volume + intersection.volume, cylinder, 1e-6 * cylinder) << cone;
        EXPECT_GT(intersection.volume, 0.1 * cylinder) << cone;
    }
}

}  // namespace
