// A size below zero means the shape of its magnitude, for every shape and
// in every output that makes a solid of it: the STL export writes the
// volume of the shape of the positive size, a boolean takes it as that
// solid (never one turned inside out, never a refusal), and a boolean's
// result counts it so.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/nodes/geometry/SgBoolean.h"
#include "engine/nodes/geometry/SgBox.h"
#include "engine/nodes/geometry/SgCone.h"
#include "engine/nodes/geometry/SgCube.h"
#include "engine/nodes/geometry/SgCylinder.h"
#include "engine/nodes/geometry/SgGeoSphere.h"
#include "engine/nodes/geometry/SgSphere.h"
#include "engine/nodes/geometry/SgTorus.h"
#include "engine/nodes/properties/SgTransform.h"
#include "solids/GmGeom.h"
#include "solids/GmValidity.h"
#include "solids/SgExportStlAction.h"
#include "solids/SgGeomAction.h"
#include "solids/SgSolvane.h"
#include "solids/Solvane.h"
#include "tests/solids/StlTestUtil.h"

using namespace solvane;

namespace {

// A shape whose size field `field` is given `value` (every other at its
// default).
struct ShapeCase {
    const char *what;
    std::function<SgNode *(double)> make;
    double size;  // the magnitude tried, as it is and negated
};

template <class T>
SgNode *Made(const std::function<void(T &)> &set)
{
    auto *shape = static_cast<T *>(SgFieldMngr::Create(T::ClassID()));
    set(*shape);
    return shape;
}

const ShapeCase kShapes[] = {
    {"cube width", [](double v) { return Made<SgCube>([v](SgCube &c) { c.m_width.Set(v); }); }, 2.0},
    {"cube height", [](double v) { return Made<SgCube>([v](SgCube &c) { c.m_height.Set(v); }); }, 3.0},
    {"cube depth", [](double v) { return Made<SgCube>([v](SgCube &c) { c.m_depth.Set(v); }); }, 0.5},
    {"cube width and depth",
     [](double v) {
         return Made<SgCube>([v](SgCube &c) {
             c.m_width.Set(v);
             c.m_depth.Set(2 * v);
         });
     },
     1.5},
    {"box width", [](double v) { return Made<SgBox>([v](SgBox &b) { b.m_width.Set(v); }); }, 2.0},
    {"box height", [](double v) { return Made<SgBox>([v](SgBox &b) { b.m_height.Set(v); }); }, 2.5},
    {"sphere radius", [](double v) { return Made<SgSphere>([v](SgSphere &s) { s.m_radius.Set(v); }); }, 1.2},
    {"geodesic sphere radius", [](double v) { return Made<SgGeoSphere>([v](SgGeoSphere &s) { s.m_radius.Set(v); }); },
     0.7},
    {"cylinder radius", [](double v) { return Made<SgCylinder>([v](SgCylinder &c) { c.m_radius.Set(v); }); }, 0.8},
    {"cylinder height", [](double v) { return Made<SgCylinder>([v](SgCylinder &c) { c.m_height.Set(v); }); }, 2.0},
    {"cone radius", [](double v) { return Made<SgCone>([v](SgCone &c) { c.m_bottomRadius.Set(v); }); }, 0.9},
    {"cone height", [](double v) { return Made<SgCone>([v](SgCone &c) { c.m_height.Set(v); }); }, 1.7},
    {"torus radius1", [](double v) { return Made<SgTorus>([v](SgTorus &t) { t.m_radius1.Set(v); }); }, 1.5},
    {"torus radius2", [](double v) { return Made<SgTorus>([v](SgTorus &t) { t.m_radius2.Set(v); }); }, 0.3},
};

class NegativeSizes : public ::testing::Test {
protected:
    void SetUp() override { Solvane::Init(); }

    // The volume the STL export writes of a scene holding the shape alone.
    static double StlVolume(SgNode *shape)
    {
        SgRef<SgSeparator> scene = new SgSeparator;
        scene->AddChild(shape);
        const std::string path = ::testing::TempDir() + "negative_size.stl";
        std::FILE *file = std::fopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr);
        if (!file)
            return 0.0;
        SgExportStlAction stl;
        stl.SetFile(file);
        EXPECT_TRUE(stl.Apply(scene.get())) << stl.GetWriteError();
        EXPECT_TRUE(stl.Finish()) << stl.GetWriteError();
        std::fclose(file);
        return stltest::ReadStl(path).Volume();
    }

    // The solid the boolean takes of the shape as an operand: its volume
    // after the validity check.
    static double OperandVolume(SgNode *shape)
    {
        SgRef<SgSeparator> scene = new SgSeparator;
        scene->AddChild(shape);
        SgGeomAction operand;
        EXPECT_TRUE(operand.Apply(scene.get()));
        std::unique_ptr<GmGeom> solid(operand.TakeResult());
        if (!solid)
            return 0.0;
        const GmValidityReport report = check_validity(*solid);
        EXPECT_TRUE(report.ok) << report.text();
        return report.shellVolumeSum;
    }

    // The union of the shape with a unit cube apart from it: its volume, or
    // -1 when the boolean failed (its reason in `failure`).
    static double UnionWithCubeApart(SgNode *shape, std::string &failure)
    {
        SgRef<SgBoolean> boolean = new SgBoolean;
        auto *operands = boolean->GetSeparator();
        auto *first = new SgSeparator;
        first->AddChild(shape);
        operands->AddChild(first);
        auto *second = new SgSeparator;
        auto *away = new SgTransform;
        away->m_translation.Set(Vec3(20, 0, 0));
        second->AddChild(away);
        auto *cube = new SgCube;
        second->AddChild(cube);
        operands->AddChild(second);
        GmGeom *result = SgGeomAction::EvaluateBoolean(boolean.get());
        auto *solid = static_cast<SgSolvane *>(boolean->GetResultCache());
        if (solid && solid->HasFailed())
            failure = solid->GetFailureReason();
        if (!result || result->faceCount() == 0)
            return -1.0;
        return check_validity(*result).shellVolumeSum;
    }
};

TEST_F(NegativeSizes, EveryShapeTakesTheMagnitudeOfANegativeSize)
{
    for (const ShapeCase &c : kShapes) {
        SCOPED_TRACE(c.what);
        const double stlPositive = StlVolume(c.make(c.size));
        const double stlNegative = StlVolume(c.make(-c.size));
        ASSERT_GT(stlPositive, 0.0) << "the positive size's STL";
        EXPECT_NEAR(stlNegative, stlPositive, 1e-5 * stlPositive)
            << "the STL of size " << -c.size << " holds " << stlNegative << ", that of " << c.size << " "
            << stlPositive;

        const double operandPositive = OperandVolume(c.make(c.size));
        const double operandNegative = OperandVolume(c.make(-c.size));
        ASSERT_GT(operandPositive, 0.0) << "the positive size's solid";
        EXPECT_NEAR(operandNegative, operandPositive, 1e-9 * operandPositive)
            << "the solid of size " << -c.size << " holds " << operandNegative << ", that of " << c.size << " "
            << operandPositive;

        std::string failure;
        const double united = UnionWithCubeApart(c.make(-c.size), failure);
        EXPECT_EQ(failure, "") << "the union with a cube apart was refused";
        EXPECT_NEAR(united, operandPositive + 1.0, 1e-6 * (operandPositive + 1.0))
            << "the union of the shape of size " << -c.size << " with a unit cube apart";
    }
}

}  // namespace
