// Booleans whose operands nearly coincide are computed, not refused: a slab
// drilled by equal cylinders turned to lie across it (their ends in the
// slab's faces, up to the rounding of the turn), drilling chains of many
// such steps, unions of two hollow solids in either order, and a sphere
// with its copy turned by a small angle. Each result is a valid solid whose
// volume keeps the identities of its operands.
//
// The kernel does not yet compute every turned copy: faces at an angle of
// a ten-thousandth of a radian leave slivers a few tolerances thick that
// the cut cannot close. That test stands disabled, as the cases to compute.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <iomanip>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/nodes/geometry/SgBoolean.h"
#include "engine/nodes/geometry/SgCone.h"
#include "engine/nodes/geometry/SgCube.h"
#include "engine/nodes/geometry/SgCylinder.h"
#include "engine/nodes/geometry/SgSphere.h"
#include "engine/nodes/geometry/SgTorus.h"
#include "engine/nodes/properties/SgTransform.h"
#include "engine/scenetext/SgOpenAction.h"
#include "engine/scenetext/Vrml1InStream.h"
#include "solids/GmGeom.h"
#include "solids/GmTopology.h"
#include "solids/GmValidity.h"
#include "solids/SgGeomAction.h"
#include "solids/SgSolvane.h"
#include "solids/Solvane.h"
#include "tests/solids/FindBoolean.h"

using namespace solvane;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Outcome {
    std::string failure;  // empty when the boolean was computed
    double volume = -1.0;
    std::string invalid;
};

Outcome Evaluate(SgBoolean *boolean)
{
    Outcome out;
    GmGeom *g = SgGeomAction::EvaluateBoolean(boolean);
    auto *solid = static_cast<SgSolvane *>(boolean->GetResultCache());
    if (solid && solid->HasFailed())
        out.failure = solid->GetFailureReason();
    if (!g)
        return out;
    if (g->faceCount() == 0) {
        out.volume = 0.0;
        return out;
    }
    const GmValidityReport r = check_validity(*g);
    if (!r.ok)
        out.invalid = r.text();
    out.volume = r.shellVolumeSum;
    return out;
}

SgSeparator *Placed(SgNode *shape, const Vec3 &at, const Vec3 &axis = Vec3(1, 0, 0), double angle = 0.0)
{
    auto *sep = new SgSeparator;
    auto *t = new SgTransform;
    t->m_translation.Set(at);
    if (angle != 0.0)
        t->m_rotation.Set(Rotation(axis, angle));
    sep->AddChild(t);
    sep->AddChild(shape);
    return sep;
}

SgCube *Cube(double width, double depth, double height)
{
    auto *cube = new SgCube;
    cube->m_width.Set(width);
    cube->m_depth.Set(depth);
    cube->m_height.Set(height);
    return cube;
}

SgCylinder *Cylinder(double radius, double height)
{
    auto *c = new SgCylinder;
    c->m_radius.Set(radius);
    c->m_height.Set(height);
    return c;
}

SgSphere *Sphere(double radius)
{
    auto *s = new SgSphere;
    s->m_radius.Set(radius);
    return s;
}

// The volume of a shape alone, as a boolean takes it.
double VolumeOf(SgNode *shape)
{
    SgRef<SgSeparator> scene = new SgSeparator;
    scene->AddChild(shape);
    SgGeomAction action;
    action.Apply(scene.get());
    std::unique_ptr<GmGeom> g(action.TakeResult());
    return g ? g->volume() : -1.0;
}

// Angles a user writes for a quarter turn: rounded to 6 and 4 places, and
// to the double's last place.
const double kQuarterTurns[] = {1.570796, 1.5708, kPi / 2};

class BooleanNearCoincidence : public ::testing::Test {
protected:
    void SetUp() override { Solvane::Init(); }
};

} // namespace

// A slab less two overlapping holes of equal cylinders turned a quarter
// turn to cross it, each exactly as long as the slab is thick: the ends of
// the cylinders lie in the slab's faces up to the rounding of the turn (or
// the second's, moved along its axis, in neither).
// Slabs, radii and offsets of their own; the volume is that of the holes
// drilled the other way round.
TEST_F(BooleanNearCoincidence, ASlabDrilledByEqualTurnedCylindersIsComputed)
{
    struct Slab {
        double width, depth, height, radius;
        Vec3 offset;  // of the second cylinder (y: along the cylinders)
    } slabs[] = {
        {8.51, 2.14, 6.42, 0.47, {0.03, -0.17, 0}}, {2.33, 5.13, 9.51, 0.41, {0.36, -0.16, 0}},
        {7.69, 6.63, 3.52, 1.32, {1.37, -1.26, 0}}, {10, 1, 4, 1, {0.5, 0, 0}},
        {4, 3, 4, 0.8, {0.3, 0, 0.2}},              {20, 2, 10, 0.5, {0.6, 0.3, 0.01}},
    };
    for (const Slab &s : slabs) {
        for (double turn : kQuarterTurns) {
            std::ostringstream what;
            what << "slab " << s.width << " x " << s.depth << " x " << s.height << ", cylinders of radius "
                 << s.radius << " " << s.offset.x << ", " << s.offset.y << ", " << s.offset.z << " apart, turned "
                 << std::setprecision(17) << turn;
            auto holes = [&] {
                return std::vector<SgNode *>{
                    Placed(Cylinder(s.radius, s.depth), Vec3(0, 0, 0), Vec3(1, 0, 0), turn),
                    Placed(Cylinder(s.radius, s.depth), s.offset, Vec3(1, 0, 0), turn)};
            };
            std::vector<SgNode *> operands{Placed(Cube(s.width, s.depth, s.height), Vec3(0, 0, 0))};
            for (SgNode *h : holes())
                operands.push_back(h);
            SgRef<SgBoolean> drilled = BooleanOf(2, operands);
            const Outcome out = Evaluate(drilled.get());
            EXPECT_EQ(out.failure, "") << what.str();
            if (!out.failure.empty())
                continue;
            EXPECT_EQ(out.invalid, "") << what.str();
            // The holes drilled the other way round.
            std::vector<SgNode *> swapped{Placed(Cube(s.width, s.depth, s.height), Vec3(0, 0, 0))};
            for (SgNode *h : holes())
                swapped.insert(swapped.begin() + 1, h);
            SgRef<SgBoolean> otherOrder = BooleanOf(2, swapped);
            const Outcome other = Evaluate(otherOrder.get());
            EXPECT_EQ(other.failure, "") << what.str() << ": the second hole drilled first";
            if (!other.failure.empty())
                continue;
            // A hole is at least the part of one cylinder in the slab.
            const double slab = s.width * s.depth * s.height;
            const double hole = 3.1 * s.radius * s.radius * (s.depth - std::abs(s.offset.y));
            EXPECT_LT(out.volume, slab - hole) << what.str();
            EXPECT_NEAR(out.volume, other.volume, 1e-6 * slab) << what.str();
            // The same holes drilled by cylinders a fifth longer at each end,
            // whose ends meet nothing: the volume to have.
            const double longer = s.depth * 1.4;
            SgRef<SgBoolean> through = BooleanOf(
                2, {Placed(Cube(s.width, s.depth, s.height), Vec3(0, 0, 0)),
                    Placed(Cylinder(s.radius, longer), Vec3(0, 0, 0), Vec3(1, 0, 0), turn),
                    Placed(Cylinder(s.radius, longer), Vec3(s.offset.x, 0, s.offset.z), Vec3(1, 0, 0), turn)});
            const Outcome expected = Evaluate(through.get());
            ASSERT_EQ(expected.failure, "") << what.str() << ": drilled through";
            if (s.offset.y == 0.0) {
                EXPECT_NEAR(out.volume, expected.volume, 1e-6 * slab) << what.str() << ": against holes drilled through";
            } else {
                // The second hole stops short of one face: less is drilled.
                EXPECT_GT(out.volume, expected.volume) << what.str() << ": against holes drilled through";
            }
        }
    }
}

// Chains of drillings: each step takes a cylinder turned a quarter turn,
// as long as the slab is thick, from the step before, at a random place
// (holes overlap one another and the slab's edges). Every chain is
// computed, and its volume lies between the slab's less the holes' sum and
// the slab's less the largest hole; up to 100 steps, it is that of the same
// holes drilled by longer cylinders (the longest chain is not drilled twice:
// the sanitizer runs take every test).
TEST_F(BooleanNearCoincidence, DrillingChainsOfManyStepsAreComputed)
{
    struct Chain {
        int steps;
        unsigned seed;
        double turn;
    } chains[] = {{50, 1, 1.570796}, {100, 2, 1.5708}, {200, 3, 1.570796}, {60, 4, kPi / 2}};
    for (const Chain &c : chains) {
        std::mt19937 random(c.seed);
        std::uniform_real_distribution<double> x(-9.5, 9.5), z(-4.5, 4.5), radius(0.2, 0.8);
        const double thickness = 2.0, slab = 20.0 * thickness * 10.0;
        // The chain, and the same chain drilled by cylinders half as long
        // again, whose ends meet nothing: the volume to have.
        SgRef<SgNode> chain = Placed(Cube(20, thickness, 10), Vec3(0, 0, 0));
        SgRef<SgNode> through = Placed(Cube(20, thickness, 10), Vec3(0, 0, 0));
        double holes = 0.0;
        for (int step = 0; step < c.steps; ++step) {
            const double r = radius(random);
            const Vec3 at(x(random), 0, z(random));
            // The hole's share of the slab: the whole disc at most.
            holes += kPi * r * r * thickness;
            auto *next = new SgSeparator;
            next->AddChild(BooleanOf(2, {chain.get(), Placed(Cylinder(r, thickness), at, Vec3(1, 0, 0), c.turn)}));
            chain = next;
            if (c.steps <= 100) {
                auto *nextThrough = new SgSeparator;
                nextThrough->AddChild(
                    BooleanOf(2, {through.get(), Placed(Cylinder(r, 1.5 * thickness), at, Vec3(1, 0, 0), c.turn)}));
                through = nextThrough;
            }
        }
        SgRef<SgBoolean> last(static_cast<SgBoolean *>(chain->GetChild(0)));
        const Outcome out = Evaluate(last.get());
        const std::string what = std::to_string(c.steps) + " steps, seed " + std::to_string(c.seed);
        ASSERT_EQ(out.failure, "") << what;
        EXPECT_EQ(out.invalid, "") << what;
        EXPECT_LT(out.volume, slab) << what;
        EXPECT_GT(out.volume, slab - holes - 1e-6 * slab) << what;
        if (c.steps > 100) {
            continue;
        }
        const Outcome expected = Evaluate(static_cast<SgBoolean *>(through->GetChild(0)));
        ASSERT_EQ(expected.failure, "") << what << ", drilled through";
        EXPECT_NEAR(out.volume, expected.volume, 1e-6 * slab) << what << ": against holes drilled through";
    }
}

// Two hollow blocks (a block less one half its size inside it), each turned
// and placed its own way, united in either order as a scene file writes
// them: both orders give one volume. The pairs are those of random hollow
// pairs where a cavity of the union touches the outer shell at a node (it
// was left a solid of its own, of negative volume, and the union refused).
TEST_F(BooleanNearCoincidence, AUnionOfHollowSolidsIsTheSameInEitherOrder)
{
    // Place, axis and angle of the turn, and width, height, depth.
    struct Hollow {
        const char *at, *axis, *angle, *width, *height, *depth;
    };
    struct Pair {
        Hollow a, b;
    };
    const Pair pairs[] = {
        {{"-0.7139308125118797,-0.05073873665096029,0.6887492824718904",
          "-0.10433932263511639,0.6947028832438563,-0.7116889838719704", "-0.21793901288146245",
          "2.3488130953548776", "1.0", "2.1845409011088353"},
         {"0.4411528590626965,0.09029240680406103,0.47774366941137525",
          "-0.6987400877463242,0.20950008719847374,-0.6840116981748858", "-2.733641259367927",
          "1.2184450344036033", "2.3165585833227684", "2.029333401381283"}},
        {{"0.057820896131847155,-0.2938436628025002,0.518572360208827",
          "-0.6945173368249702,-0.5285058501531502,0.48818770488762503", "2.8367730821671158",
          "1.9812887363746516", "1.0", "1.4276362827227036"},
         {"0.3852773393675448,-0.31504614778090123,0.12989866002755934",
          "-0.9933925978930898,-0.026339849559400625,-0.11170209835274543", "-1.174037689595104",
          "1.1865164248383349", "1.0754555766955305", "1.0"}},
        {{"0.20848177934508594,-0.3098213670598556,-0.6989324093681794",
          "0.8810189188049883,0.46071393749786244,-0.1074631681224106", "-2.212714130235245",
          "1.9954916025012488", "1.7997494314192926", "1.2689557505860485"},
         {"0.13626979100592274,-0.5078498206022151,0.015945815723977352",
          "-0.8397783607395098,0.530728378386915,-0.1144538911896716", "0.9970543400626788",
          "1.4031908841984713", "1.5214322672407636", "1.0"}},
        {{"-0.4361492534797593,-0.039652476634235656,0.540186530734682",
          "-0.5770343841975097,0.581573505712535,-0.5734139664387612", "2.823986533985269",
          "1.7086806263924958", "1.8406891126704323", "1.8035585235474203"},
         {"0.5916315091975892,-0.49109265768377686,-0.4885170145457869",
          "-0.14778752062983758,-0.6047121457403895,-0.7826123366904839", "2.5511835001727388",
          "2.452792312404", "1.0", "1.0"}},
        {{"0.018211810899430914,-0.36500999399812173,-0.26080159467736885",
          "0.4118143129325638,0.8413083273134032,-0.3501560652866146", "2.6737971896303794",
          "2.439646101095782", "1.3195560492321925", "2.1606191261502614"},
         {"0.014109227389323076,0.012489303691765152,0.006047840392373494",
          "-0.702507125192891,-0.1443111537467992,0.6968916916978473", "-2.061386102828944",
          "1.0", "2.147545375202132", "1.9749472005712083"}},
        {{"-0.7650409866528615,-0.2110323321817733,0.5562075792154424",
          "0.28193027693461403,-0.6428953339394877,0.7121803904534347", "1.3212182334406588",
          "1.0", "1.0", "2.1863166828192733"},
         {"-0.6288998460251721,-0.3812838904050205,0.21142574037571338",
          "-0.8591703577453944,0.09798670052167002,-0.5022199746052796", "0.16573432349601935",
          "1.2633285088264272", "1.9287164591355546", "1.0"}},
        {{"0.49912668453297826,0.6264136697433089,-0.2954138085538428",
          "-0.5883456440196545,0.6428339701372042,0.4905240972681547", "-0.03939128213362064",
          "1.8577598664711314", "1.5230027579799446", "1.0"},
         {"0.32467590630091436,0.10091614928345272,0.29562679667636726",
          "-0.5072069105471148,-0.8580223463178902,0.08086286609064544", "-1.7200344955852045",
          "1.0930873822320617", "1.0", "1.0"}},
        {{"-0.1243532386295465,0.6936424895542159,-0.1465105485184932",
          "-0.1354206215402152,0.934291843096382,0.3297878214628723", "0.6646298269034991",
          "1.1969633301248854", "1.580018907627558", "2.25390534410179"},
         {"-0.6221990157676779,-0.5766801651663308,0.012925383605991714",
          "0.2884613240979582,-0.7057187901178161,-0.6471097694937842", "-0.9029666140465777",
          "1.0", "1.3886041226699462", "1.0"}},
        {{"-0.2291360567280709,-0.24627532957095222,0.06156607318055085",
          "-0.9986180470168929,0.01570474033465803,-0.050153337906740696", "0.7759071154089314",
          "1.0", "2.2270213258709437", "1.5969986011403985"},
         {"0.5776141773653198,0.4775023049238818,0.4753561002167941",
          "-0.6296097758866952,-0.751607723613529,0.19666560429417843", "1.9882346373494748",
          "1.686150176043724", "1.3621082802094213", "1.0"}},
        {{"-0.20362305898166166,-0.43110859329449785,-0.6360210943589243",
          "0.4171871775474532,0.8191315858986237,-0.39367283862770536", "0.09568745925318956",
          "1.4524126973986045", "2.227466057776067", "1.9706039231345547"},
         {"-0.7819312233687882,-0.3028392344444507,-0.6617106480753017",
          "-0.6718779063697154,0.15543154772958218,-0.7241692570819578", "-0.05094877338776449",
          "1.0669248042405903", "1.6678975435658279", "1.62558504310417"}},
    };
    auto block = [](const Hollow &h, double share) {
        auto scaled = [share](const char *size) {
            char text[32];
            std::snprintf(text, sizeof text, "%.17g", std::stod(size) * share);
            return std::string(text);
        };
        return std::string("Separator {\nTransform {\n translation (") + h.at + ")\n rotation (" + h.axis + ") " +
               h.angle + "\n}\nCube {\n width " + (share == 1.0 ? h.width : scaled(h.width)) + "\n height " +
               (share == 1.0 ? h.height : scaled(h.height)) + "\n depth " +
               (share == 1.0 ? h.depth : scaled(h.depth)) + "\n}\n}\n";
    };
    auto hollow = [&](const Hollow &h) {
        return "Separator {\nBoolean {\n operation 2\n" + block(h, 1.0) + block(h, 0.5) + "}\n}\n";
    };
    for (size_t p = 0; p < std::size(pairs); ++p) {
        double volumes[2];
        for (int order = 0; order < 2; ++order) {
            const Hollow &first = order ? pairs[p].b : pairs[p].a, &second = order ? pairs[p].a : pairs[p].b;
            const std::string text = "#VRML V1.0 ascii\nSeparator {\nBoolean {\n operation 0\n" + hollow(first) +
                                     hollow(second) + "}\n}\n";
            std::istringstream in(text);
            Vrml1InStream stream(in, "hollow_union.kvrx");
            stream.SetNotifyUser(false);
            SgRef<SgSeparator> root(new SgSeparator);
            ASSERT_TRUE(SgOpenAction::ReadScene(stream, *root)) << stream.FormatMessages();
            SgBoolean *united = FindBoolean(root.get());
            ASSERT_NE(united, nullptr);
            const Outcome out = Evaluate(united);
            const std::string what = "pair " + std::to_string(p) + (order ? ", second first" : ", first first");
            ASSERT_EQ(out.failure, "") << what;
            EXPECT_EQ(out.invalid, "") << what;
            volumes[order] = out.volume;
        }
        EXPECT_NEAR(volumes[0], volumes[1], 1e-9 * volumes[0]) << "pair " << p << ": the orders differ";
    }
}

// Generated drilled slabs: slabs of their own sizes, each drilled by two to
// six equal cylinders turned a quarter turn as a user writes it (rounded to
// 6 or 4 places, or to the double's last place), each as long as the slab
// is thick and at a random place (holes overlap each other and the slab's
// edges). Every slab is computed and valid, with the volume of the same
// holes drilled by cylinders long enough to meet nothing.
TEST_F(BooleanNearCoincidence, GeneratedSlabsDrilledByFlushTurnedCylindersHaveTheVolumeOfHolesDrilledThrough)
{
    const double turns[] = {1.570796, 1.5708, kPi / 2, 1.5707963};
    for (unsigned seed = 1; seed <= 80; ++seed) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        const double width = 4.0 + 16.0 * unit(random), depth = 0.5 + 2.5 * unit(random),
                     height = 3.0 + 7.0 * unit(random), radius = 0.2 + 0.9 * unit(random);
        const int count = 2 + static_cast<int>(seed % 5);
        const double turn = turns[seed % std::size(turns)];
        std::vector<Vec3> places;
        for (int k = 0; k < count; ++k) {
            places.emplace_back((unit(random) - 0.5) * width, 0.0, (unit(random) - 0.5) * height);
        }
        auto drilled = [&](double length) {
            std::vector<SgNode *> operands{Placed(Cube(width, depth, height), Vec3(0, 0, 0))};
            for (const Vec3 &at : places) {
                operands.push_back(Placed(Cylinder(radius, length), at, Vec3(1, 0, 0), turn));
            }
            return SgRef<SgBoolean>(BooleanOf(2, operands));
        };
        std::ostringstream what;
        what << std::setprecision(17) << "seed " << seed << ": slab " << width << " x " << depth << " x " << height
             << ", " << count << " cylinders of radius " << radius << " turned " << turn;
        SgRef<SgBoolean> flush = drilled(depth), through = drilled(1.4 * depth);
        const Outcome out = Evaluate(flush.get());
        const Outcome expected = Evaluate(through.get());
        ASSERT_EQ(expected.failure, "") << what.str() << ", drilled through";
        EXPECT_EQ(out.failure, "") << what.str();
        if (!out.failure.empty()) {
            continue;
        }
        EXPECT_EQ(out.invalid, "") << what.str();
        const double slab = width * depth * height;
        EXPECT_NEAR(out.volume, expected.volume, 1e-6 * slab) << what.str();
    }
}

// A shape and its copy turned by a small angle about axes through it:
// union, intersection and difference (either way) are computed and keep the
// identities (union and intersection together hold both; a difference is
// the union less the other). Near the turn's axis the two surfaces lie a
// few tolerances apart, which a cut at the pair's own or a coarser
// tolerance cannot tell apart consistently.
TEST_F(BooleanNearCoincidence, TurnedCopiesAreComputed)
{
    struct Shape {
        const char *name;
        std::function<SgNode *()> make;
    };
    const Shape shapes[] = {
        {"sphere of radius 1", [] { return Sphere(1.0); }},
        {"sphere of radius 2.7", [] { return Sphere(2.7); }},
        {"cylinder 0.8 x 2.3", [] { return Cylinder(0.8, 2.3); }},
        {"block 1.3 x 0.7 x 2.1", [] { return Cube(1.3, 0.7, 2.1); }},
        {"torus 1.5 / 0.4",
         [] {
             auto *t = new SgTorus;
             t->m_radius1.Set(1.5);
             t->m_radius2.Set(0.4);
             return static_cast<SgNode *>(t);
         }},
    };
    const double angles[] = {1e-7, 1e-6, 1e-5, 3e-5, 1e-4, 1e-3, 1e-2, 0.1};
    const Vec3 axes[] = {Vec3(0, 0, 1), Vec3(1, 0, 0), Vec3(0.6, 0.48, 0.64)};
    for (const Shape &shape : shapes) {
        const double v = VolumeOf(shape.make());
        for (double angle : angles) {
            for (const Vec3 &axis : axes) {
                std::ostringstream what;
                what << shape.name << " turned " << angle << " about " << axis.x << ", " << axis.y << ", " << axis.z;
                // Union, intersection, the shape less its turned copy and
                // the turned copy less the shape.
                double volumes[4];
                for (int k = 0; k < 4; ++k) {
                    SgNode *still = Placed(shape.make(), Vec3(0, 0, 0));
                    SgNode *turned = Placed(shape.make(), Vec3(0, 0, 0), axis, angle);
                    SgRef<SgBoolean> b = k < 3 ? BooleanOf(k, {still, turned}) : BooleanOf(2, {turned, still});
                    const Outcome out = Evaluate(b.get());
                    ASSERT_EQ(out.failure, "") << what.str() << ", operation " << k;
                    EXPECT_EQ(out.invalid, "") << what.str() << ", operation " << k;
                    volumes[k] = out.volume;
                }
                // Within what a cut at the pair's tolerance may move a face.
                const double slack = 1e-5 * v;
                EXPECT_GE(volumes[0], v - slack) << what.str();
                EXPECT_LE(volumes[1], v + slack) << what.str();
                EXPECT_NEAR(volumes[0] + volumes[1], 2 * v, slack) << what.str();
                EXPECT_NEAR(volumes[2], volumes[0] - v, slack) << what.str();
                EXPECT_NEAR(volumes[3], volumes[0] - v, slack) << what.str();
            }
        }
    }
}

namespace {
// Half the sum of |n . u| over the faces' areas: the area the shape shows
// looking along u, which a small move along u sweeps.
double ShadowArea(SgNode *shape, const Vec3 &u, double *area)
{
    SgRef<SgSeparator> scene = new SgSeparator;
    scene->AddChild(shape);
    SgGeomAction action;
    action.Apply(scene.get());
    std::unique_ptr<GmGeom> g(action.TakeResult());
    double shadow = 0.0;
    *area = 0.0;
    for (GmFace *f : g->liveFaces()) {
        const double a = face_area(f);
        shadow += 0.5 * std::abs(oriented_normal(f).Dot(u)) * a;
        *area += a;
    }
    return shadow;
}
} // namespace

// A shape and its copy moved by a small distance: the union holds the layer
// the move sweeps (the shadow along the move times its length), the
// intersection and either difference what is left of it. Moves of a few to
// a few hundred of the pair's tolerances are no coincidence: a cut that
// takes the surfaces for one (welding the layer away) is a wrong result,
// although it keeps every identity between the operations' volumes.
TEST_F(BooleanNearCoincidence, CopiesMovedALittleKeepTheLayerBetweenThem)
{
    struct Shape {
        const char *name;
        double size;  // its largest side
        std::function<SgNode *()> make;
    };
    const Shape shapes[] = {
        {"block 1.3 x 0.7 x 2.1", 2.1, [] { return Cube(1.3, 0.7, 2.1); }},
        {"cylinder 0.8 x 2.3", 2.3, [] { return Cylinder(0.8, 2.3); }},
        {"sphere of radius 2.7", 5.4, [] { return Sphere(2.7); }},
        {"torus 1.5 / 0.4", 3.8,
         [] {
             auto *t = new SgTorus;
             t->m_radius1.Set(1.5);
             t->m_radius2.Set(0.4);
             return static_cast<SgNode *>(t);
         }},
    };
    // Shares of the shape's size; the pair's tolerance is 5e-7 of it.
    const double moves[] = {2e-6, 5e-6, 2e-5, 1e-4, 1e-3};
    const Vec3 directions[] = {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0.6, 0.48, 0.64)};
    for (const Shape &shape : shapes) {
        const double v = VolumeOf(shape.make());
        for (const Vec3 &u : directions) {
            double area = 0.0;
            const double shadow = ShadowArea(shape.make(), u, &area);
            for (double share : moves) {
                const double d = share * shape.size;
                std::ostringstream what;
                what << shape.name << " moved " << d << " along " << u.x << ", " << u.y << ", " << u.z;
                double volumes[4];
                for (int k = 0; k < 4; ++k) {
                    SgNode *still = Placed(shape.make(), Vec3(0, 0, 0));
                    SgNode *moved = Placed(shape.make(), u * d);
                    SgRef<SgBoolean> b = k < 3 ? BooleanOf(k, {still, moved}) : BooleanOf(2, {moved, still});
                    const Outcome out = Evaluate(b.get());
                    ASSERT_EQ(out.failure, "") << what.str() << ", operation " << k;
                    EXPECT_EQ(out.invalid, "") << what.str() << ", operation " << k;
                    volumes[k] = out.volume;
                }
                // The layer to first order in the move, within what moving
                // faces by twice the pair's tolerance changes.
                const double layer = shadow * d;
                const double slack = 2 * 5e-7 * shape.size * area + 0.01 * layer;
                EXPECT_NEAR(volumes[0], v + layer, slack) << what.str() << ": union";
                EXPECT_NEAR(volumes[1], v - layer, slack) << what.str() << ": intersection";
                EXPECT_NEAR(volumes[2], layer, slack) << what.str() << ": shape less its copy";
                EXPECT_NEAR(volumes[3], layer, slack) << what.str() << ": copy less the shape";
            }
        }
    }
}

// A convex shape and its copy a little larger about its centre: the union
// is the larger, the intersection the smaller, the larger less the smaller
// the thin hollow between them (a cavity), the smaller less the larger
// nothing. Thicknesses of a few to a few thousand of the pair's tolerances.
TEST_F(BooleanNearCoincidence, ScaledCopiesKeepTheHollowBetweenThem)
{
    struct Shape {
        const char *name;
        std::function<SgNode *(double)> make;
    };
    const Shape shapes[] = {
        {"block 1.3 x 0.7 x 2.1", [](double k) { return Cube(1.3 * k, 0.7 * k, 2.1 * k); }},
        {"cylinder 0.8 x 2.3", [](double k) { return Cylinder(0.8 * k, 2.3 * k); }},
        {"sphere of radius 2.7", [](double k) { return Sphere(2.7 * k); }},
        {"cone 0.9 x 1.7",
         [](double k) {
             auto *c = new SgCone;
             c->m_bottomRadius.Set(0.9 * k);
             c->m_height.Set(1.7 * k);
             return static_cast<SgNode *>(c);
         }},
    };
    const double growths[] = {5e-6, 2e-5, 1e-4, 1e-3};
    for (const Shape &shape : shapes) {
        const double v = VolumeOf(shape.make(1.0));
        for (double growth : growths) {
            const double k = 1.0 + growth;
            const double big = VolumeOf(shape.make(k));
            std::ostringstream what;
            what << shape.name << " and its copy " << k << " times as large";
            const double expected[4] = {big, v, big - v, 0.0};
            const char *names[4] = {"union", "intersection", "larger less smaller", "smaller less larger"};
            for (int k4 = 0; k4 < 4; ++k4) {
                SgNode *small = Placed(shape.make(1.0), Vec3(0, 0, 0));
                SgNode *large = Placed(shape.make(k), Vec3(0, 0, 0));
                SgRef<SgBoolean> b = k4 < 2 ? BooleanOf(k4, {small, large})
                                            : (k4 == 2 ? BooleanOf(2, {large, small}) : BooleanOf(2, {small, large}));
                const Outcome out = Evaluate(b.get());
                ASSERT_EQ(out.failure, "") << what.str() << ", " << names[k4];
                EXPECT_EQ(out.invalid, "") << what.str() << ", " << names[k4];
                EXPECT_NEAR(out.volume, expected[k4], 1e-3 * (big - v) + 1e-9 * v) << what.str() << ", " << names[k4];
            }
        }
    }
}
