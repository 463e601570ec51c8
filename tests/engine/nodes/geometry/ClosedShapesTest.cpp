// Every shape meant to bound a solid does, at its defaults and at extreme
// parameters: edges used twice in opposite directions, positive volume, no
// NaN; and sizes given negative or zero never turn a shape inside out.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/SgRef.h"
#include "engine/nodes/geometry/SgBox.h"
#include "engine/nodes/geometry/SgCone.h"
#include "engine/nodes/geometry/SgCylinder.h"
#include "engine/nodes/geometry/SgExtrude.h"
#include "engine/nodes/geometry/SgFaceSet.h"
#include "engine/nodes/geometry/SgGeoSphere.h"
#include "engine/nodes/geometry/SgNGon.h"
#include "engine/nodes/geometry/SgPrizm.h"
#include "engine/nodes/geometry/SgPolyLine.h"
#include "engine/nodes/geometry/SgSphere.h"
#include "engine/nodes/geometry/SgTorus.h"
#include "engine/nodes/geometry/SgTorusKnot.h"
#include "tests/engine/nodes/geometry/ExtrusionTestSupport.h"
#include "tests/engine/nodes/geometry/MeshCheck.h"

namespace {

// Pi for the analytic volumes below; the fine cylinder, for one, expects kPi * 0.25 * 1.0, about
// 0.785.
constexpr double kPi = 3.14159265358979323846;

// One case: a display name, a factory that makes a fresh node each time it is called, and an
// optional volume check.
struct ShapeCase {
    const char *name;
    std::function<SgRef<SgGeometricShape>()> make;
    // The analytic volume where the mesh should come close to it; 0 to skip.
    double volume = 0.0;
    // The tolerance is relative, not absolute: the test allows volume * volumeTolerance. The fine
    // sphere's 4/3·π ≈ 4.189 at 1e-2 may therefore be off by about 0.042.
    double volumeTolerance = 0.0;
};

// Makes a T and lets `set` change its fields before anything is built; with no setter the defaults
// stay. The node is handed back typed as the shape base that the test builds through.
template <class T>
SgRef<SgGeometricShape> Make(const std::function<void(T &)> &set = nullptr)
{
    SgRef<T> shape = new T;
    if (set)
        set(*shape);
    return SgRef<SgGeometricShape>(shape.get());
}

// Every entry is checked for being solid. Entries with a volume above 0 are also checked against
// that volume; those with 0.0 are not.
std::vector<ShapeCase> ClosedShapes()
{
    return {
        {"box", [] { return Make<SgBox>(); }, 1.0, 1e-9},
        {"long thin box",
         [] {
             // 300 × 0.001 × 7 = 2.1, so the relative 1e-9 lets the mesh be off by no more than
             // 2.1e-9, even with one side 300000 times another.
             return Make<SgBox>([](SgBox &b) {
                 b.m_width.Set(300.0);
                 b.m_depth.Set(0.001);
                 b.m_height.Set(7.0);
             });
         },
         300.0 * 0.001 * 7.0, 1e-9},
        {"box with segments",
         [] {
             // Splitting the faces into segments must not change the 1.0 that the default box
             // encloses.
             return Make<SgBox>([](SgBox &b) {
                 b.m_widthSegs.Set(7);
                 b.m_depthSegs.Set(3);
                 b.m_capSegments.Set(4);
             });
         },
         1.0, 1e-9},
        {"box on its base", [] { return Make<SgBox>([](SgBox &b) { b.m_zeroBase.Set(1); }); }, 1.0, 1e-9},
        {"cylinder", [] { return Make<SgCylinder>(); }, 0.0, 0.0},
        {"three-sided cylinder", [] { return Make<SgCylinder>([](SgCylinder &c) { c.m_slices.Set(3); }); }, 0.0, 0.0},
        {"fine cylinder", [] { return Make<SgCylinder>([](SgCylinder &c) { c.m_slices.Set(400); }); },
         kPi * 0.25 * 1.0, 1e-3},
        {"tiny cylinder", [] { return Make<SgCylinder>([](SgCylinder &c) { c.m_radius.Set(1e-4); }); }, 0.0, 0.0},
        {"cone", [] { return Make<SgCone>(); }, 0.0, 0.0},
        {"three-sided cone", [] { return Make<SgCone>([](SgCone &c) { c.m_slices.Set(3); }); }, 0.0, 0.0},
        {"sphere", [] { return Make<SgSphere>(); }, 0.0, 0.0},
        {"small sphere", [] { return Make<SgSphere>([](SgSphere &s) { s.m_radius.Set(0.01); }); }, 0.0, 0.0},
        {"large sphere", [] { return Make<SgSphere>([](SgSphere &s) { s.m_radius.Set(1e5); }); }, 0.0, 0.0},
        {"cut sphere", [] { return Make<SgSphere>([](SgSphere &s) { s.m_heightRatio.Set(0.5); }); }, 0.0, 0.0},
        {"fine sphere",
         [] {
             // 128 sides by 64 segments: the mesh must come within 1% of 4/3·π.
             return Make<SgSphere>([](SgSphere &s) {
                 s.m_sides.Set(128);
                 s.m_segments.Set(64);
             });
         },
         4.0 / 3.0 * kPi, 1e-2},
        {"geodesic sphere", [] { return Make<SgGeoSphere>(); }, 0.0, 0.0},
        {"coarsest geodesic sphere", [] { return Make<SgGeoSphere>([](SgGeoSphere &s) { s.m_segments.Set(1); }); },
         0.0, 0.0},
        {"fine small geodesic sphere",
         [] {
             // Radius 0.01 gives an expected 4/3·π·(0.01)³ ≈ 4.19e-6, checked to 1%, so fine
             // subdivision is tried at a small scale as well.
             return Make<SgGeoSphere>([](SgGeoSphere &s) {
                 s.m_segments.Set(40);
                 s.m_radius.Set(0.01);
             });
         },
         4.0 / 3.0 * kPi * 1e-6, 1e-2},
        {"torus", [] { return Make<SgTorus>(); }, 0.0, 0.0},
        {"coarsest torus",
         [] {
             // Three sides by three segments, the coarsest torus tried here.
             return Make<SgTorus>([](SgTorus &t) {
                 t.m_sides.Set(3);
                 t.m_segments.Set(3);
             });
         },
         0.0, 0.0},
        {"torus knot", [] { return Make<SgTorusKnot>(); }, 0.0, 0.0},
        // Winding numbers with a common factor trace their curve that many
        // times: the tube goes round once, not through itself.
        {"torus knot P 0 Q 3",
         [] {
             return Make<SgTorusKnot>([](SgTorusKnot &k) {
                 k.m_P.Set(0.0f);
                 k.m_Q.Set(3.0f);
             });
         },
         0.0, 0.0},
        {"torus knot P 2 Q 4",
         [] {
             // 2 and 4 share the factor 2, so by the comment above the curve is traced twice; the
             // tube must still come out once and closed.
             return Make<SgTorusKnot>([](SgTorusKnot &k) {
                 k.m_P.Set(2.0f);
                 k.m_Q.Set(4.0f);
             });
         },
         0.0, 0.0},
        // Stars and rounded polygons stood up as prisms.
        {"star prism",
         [] {
             // The star's two radii and its rounding are set, and the prism's height is 0.5. The
             // star is then handed to the prism as its profile through SgExtrude::kProfileSlot.
             return Make<SgPrizm>([](SgPrizm &p) {
                 SgRef<SgNStar> star = new SgNStar;
                 star->m_radius1.Set(0.8);
                 star->m_radius.Set(1.8);
                 star->m_filetRadius.Set(0.15);
                 star->m_sides.Set(5);
                 p.m_height.Set(0.5);
                 p.SetPolyline(star.get(), SgExtrude::kProfileSlot, true);
             });
         },
         0.0, 0.0},
        {"sharp star prism",
         [] {
             // A star with every field at its default serves as the profile.
             return Make<SgPrizm>([](SgPrizm &p) {
                 SgRef<SgNStar> star = new SgNStar;
                 p.SetPolyline(star.get(), SgExtrude::kProfileSlot, true);
             });
         },
         0.0, 0.0},
        {"rounded square prism",
         [] {
             return Make<SgPrizm>([](SgPrizm &p) {
                 // Four sides, each corner rounded at 0.1 with 20 complete fillet sides, stood up
                 // as the prism's profile.
                 SgRef<SgNGon> gon = new SgNGon;
                 gon->m_sides.Set(4);
                 gon->m_filetRadius.Set(0.1);
                 gon->m_completeFiletSides.Set(20);
                 p.SetPolyline(gon.get(), SgExtrude::kProfileSlot, true);
             });
         },
         0.0, 0.0},
        // A size given negative is the size it names: the shape is not
        // turned inside out.
        {"box of negative width", [] { return Make<SgBox>([](SgBox &b) { b.m_width.Set(-2.0); }); }, 2.0, 1e-9},
        {"box of negative height", [] { return Make<SgBox>([](SgBox &b) { b.m_height.Set(-3.0); }); }, 3.0, 1e-9},
        {"sphere of negative radius", [] { return Make<SgSphere>([](SgSphere &s) { s.m_radius.Set(-1.0); }); }, 0.0,
         0.0},
        {"cylinder of negative radius",
         [] { return Make<SgCylinder>([](SgCylinder &c) { c.m_radius.Set(-0.5); }); }, 0.0, 0.0},
        {"cone of negative radius", [] { return Make<SgCone>([](SgCone &c) { c.m_bottomRadius.Set(-0.5); }); }, 0.0,
         0.0},
        {"geodesic sphere of negative radius",
         [] { return Make<SgGeoSphere>([](SgGeoSphere &s) { s.m_radius.Set(-1.0); }); }, 4.0 / 3.0 * kPi, 0.1},
        {"torus of negative radii",
         [] {
             // Radii −1 and −0.25 are read as 1 and 0.25, giving 2π²·R·r² = 2π²·1·0.0625 ≈ 1.234.
             // It is checked within 5%, about ±0.062.
             return Make<SgTorus>([](SgTorus &t) {
                 t.m_radius1.Set(-1.0);
                 t.m_radius2.Set(-0.25);
             });
         },
         2.0 * kPi * kPi * 0.0625, 5e-2},
    };
}

// Each case's SetUp readies the engine and state test classes before its factory runs.
class ClosedShapesTest : public ::testing::TestWithParam<ShapeCase> {
protected:
    void SetUp() override { InitExtrusionTests(); }
};

} // namespace

// Builds the case's node once and requires CheckMesh to find the face set solid. It then compares
// the enclosed volume when the case gives one.
TEST_P(ClosedShapesTest, BoundsASolid)
{
    const ShapeCase &c = GetParam();
    SgRef<SgGeometricShape> shape = c.make();
    SgFaceSet *mesh = BuildMesh(shape.get());
    // The ASSERT ends the case here, so CheckMesh is never handed a null mesh.
    ASSERT_NE(mesh, nullptr) << c.name << " built nothing";
    const MeshCheck check = CheckMesh(*mesh);
    EXPECT_TRUE(check.IsSolid()) << c.name << ": " << check.Describe();
    if (c.volume > 0.0) {
        EXPECT_NEAR(check.volume, c.volume, c.volume * c.volumeTolerance) << c.name;
    }
}

// gtest accepts only letters, digits and underscores in test names, so every other character
// becomes '_'. For example, "torus knot P 0 Q 3" runs as torus_knot_P_0_Q_3, so names must stay
// distinct after this mapping. The cast to unsigned char keeps std::isalnum within its domain for
// negative chars.
INSTANTIATE_TEST_SUITE_P(EveryClosedShape, ClosedShapesTest, ::testing::ValuesIn(ClosedShapes()),
                         [](const ::testing::TestParamInfo<ShapeCase> &info) {
                             std::string name;
                             for (const char *p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

namespace {

// Corners of a regular polygon on a circle of `radius` in the xy plane, counter-clockwise from
// angle `turn` in radians. Sides 4, radius 1, turn 0 gives (1,0,0), (0,1,0), (−1,0,0), (0,−1,0) up
// to rounding; sides 0 gives an empty list and no division runs.
std::vector<Vec3> RegularPolygon(int sides, double radius, double turn)
{
    std::vector<Vec3> points;
    for (int i = 0; i < sides; ++i) {
        const double a = turn + 2.0 * kPi * i / sides;
        points.emplace_back(radius * std::cos(a), radius * std::sin(a), 0.0);
    }
    return points;
}

} // namespace

// A loft blends a profile into an end profile of another outline; both ends
// are capped, so the result is closed whatever the two outlines' lengths.
TEST(LoftTest, CappedLoftsBetweenAnyTwoOutlinesAreClosed)
{
    InitExtrusionTests();
    // The path is open: straight up z to 0.7, then bending towards +y to (0, 0.2, 1.9), so each
    // loft has a kink to follow.
    SgRef<SgPolyLine> path = MakePolyLine({{0, 0, 0}, {0, 0, 0.7}, {0, 0.2, 1.9}}, false);
    int failures = 0;
    // 7 start outlines (3 to 9 corners) × 4 end outlines (3, 5, 7, 9) × 3 end radii gives 84
    // lofts, each checked.
    for (int a = 3; a <= 9; ++a) {
        for (int b = 3; b <= 9; b += 2) {
            for (double radius : {0.37, 1.3, 2.9}) {
                // The start is turned by 0.1·a radians (0.5 for a pentagon) and the end by 0.3.
                // The end radius is 0.37, 1.3 or 2.9 against the start's 0.5, so the ends differ
                // in corner count, turn and size.
                SgRef<SgPolyLine> start = MakePolyLine(RegularPolygon(a, 0.5, 0.1 * a), true);
                SgRef<SgPolyLine> end = MakePolyLine(RegularPolygon(b, radius, 0.3), true);
                SgRef<SgFaceSet> mesh = new SgFaceSet;
                ExtrudeParams params;
                // Both ends are capped; with an end left open, its rim edges would each be used
                // once and fail the solid check.
                params.cap0 = 1;
                params.cap1 = 1;
                SgExtrude::extrude(mesh.get(), &params, start.get(), path.get(), nullptr, nullptr, 0.0, 30.0, 1,
                                   end.get(), 0);
                const MeshCheck check = CheckMesh(*mesh);
                if (!check.IsSolid()) {
                    // ADD_FAILURE reports this combination and lets the loops go on, so one run
                    // names every failing pair; the count is checked once at the end.
                    ++failures;
                    ADD_FAILURE() << a << "-gon into " << b << "-gon of radius " << radius << ": "
                                  << check.Describe();
                }
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

// Shapes with a size of zero bound nothing: they build an empty result
// rather than flat, doubled or phantom faces.
TEST(DegenerateShapesTest, ZeroSizesBuildNothing)
{
    InitExtrusionTests();
    // Only the name and factory are given; the volume fields stay 0 and are not used here.
    const std::vector<ShapeCase> cases = {
        {"torus of tube radius 0", [] { return Make<SgTorus>([](SgTorus &t) { t.m_radius2.Set(0.0); }); }},
        {"torus of ring radius 0", [] { return Make<SgTorus>([](SgTorus &t) { t.m_radius1.Set(0.0); }); }},
        {"knot without turns",
         [] {
             return Make<SgTorusKnot>([](SgTorusKnot &k) {
                 k.m_P.Set(0.0f);
                 k.m_Q.Set(0.0f);
             });
         }},
        {"sphere of radius 0", [] { return Make<SgSphere>([](SgSphere &s) { s.m_radius.Set(0.0); }); }},
        {"box of depth 0", [] { return Make<SgBox>([](SgBox &b) { b.m_depth.Set(0.0); }); }},
    };
    for (const ShapeCase &c : cases) {
        SgRef<SgGeometricShape> shape = c.make();
        SgFaceSet *mesh = BuildMesh(shape.get());
        // Either outcome counts as building nothing. BuildMesh gives null when the traversal fails
        // or the result is not a face set; otherwise the face set must hold no face.
        EXPECT_TRUE(mesh == nullptr || mesh->GetFaceCount() == 0)
            << c.name << " built " << (mesh ? mesh->GetFaceCount() : 0) << " faces";
    }
}
