// Whatever reads a primitive rather than drawing it finds it at its size,
// though the unit mesh of its shape under a scale stands for it: the box
// pass, the STL export and a boolean's operand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "engine/actions/SgBoundingBoxAction.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/nodes/geometry/SgBox.h"
#include "engine/nodes/geometry/SgCone.h"
#include "engine/nodes/geometry/SgCylinder.h"
#include "engine/nodes/geometry/SgGeoSphere.h"
#include "engine/nodes/geometry/SgPlane.h"
#include "engine/nodes/geometry/SgSphere.h"
#include "engine/nodes/geometry/SgTorus.h"
#include "solids/GmGeom.h"
#include "solids/SgExportStlAction.h"
#include "solids/SgGeomAction.h"
#include "solids/Solvane.h"
#include "tests/solids/StlTestUtil.h"

using namespace solvane;

namespace {

// Low starts at the largest double and high at its negation, so the first point added sets both;
// an extent given no point keeps them and fails every check in Reaches.
struct Extent {
    Vec3 low{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
             std::numeric_limits<double>::max()};
    Vec3 high{-std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
              -std::numeric_limits<double>::max()};
    void Add(const Vec3 &p)
    {
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = std::min(low[axis], p[axis]);
            high[axis] = std::max(high[axis], p[axis]);
        }
    }
};

::testing::AssertionResult Reaches(const Extent &got, const Vec3 &half, double slack)
{
    // Each axis must reach from -half to +half within the slack, so the shape must lie centred on
    // the origin; a half of 0, as the plane has on z, asks both ends to lie at 0.
    for (int axis = 0; axis < 3; ++axis)
        if (std::abs(got.high[axis] - half[axis]) > slack || std::abs(got.low[axis] + half[axis]) > slack)
            return ::testing::AssertionFailure()
                   << "axis " << axis << " spans " << got.low[axis] << " .. " << got.high[axis] << ", not +-"
                   << half[axis];
    return ::testing::AssertionSuccess();
}

struct Case {
    const char *what;
    std::function<SgGeometricShape *()> make;
    // The half extent of the shape at its size, about the origin; none (all
    // 0) where the mesh at its size tells (a geodesic sphere's corners miss
    // the axes).
    Vec3 half;
    bool closed;  // a solid a boolean takes
};

// Made through the class registry: the tests above the engine reach only
// what its face shows, and these classes' constructors are the registry's.
template <class T>
SgGeometricShape *Made(const std::function<void(T &)> &set)
{
    // The registry hands back its base type, so the cast to T relies on T::ClassID naming T.
    auto *shape = static_cast<T *>(SgFieldMngr::Create(T::ClassID()));
    set(*shape);
    return shape;
}

const Case kCases[] = {
    {"sphere", [] { return Made<SgSphere>([](SgSphere &s) { s.m_radius.Set(2.5); }); }, {2.5, 2.5, 2.5}, true},
    {"cylinder",
     [] {
         return Made<SgCylinder>([](SgCylinder &c) {
             c.m_radius.Set(0.4);
             c.m_height.Set(3.0);
         });
     },
     {0.4, 0.4, 1.5}, true},
    {"cone",
     [] {
         return Made<SgCone>([](SgCone &c) {
             c.m_bottomRadius.Set(1.5);
             c.m_height.Set(0.2);
         });
     },
     {1.5, 1.5, 0.1}, true},
    {"box",
     [] {
         return Made<SgBox>([](SgBox &b) {
             b.m_width.Set(4.0);
             b.m_depth.Set(0.6);
             b.m_height.Set(0.2);
         });
     },
     {2.0, 0.3, 0.1}, true},
    {"torus",
     [] {
         return Made<SgTorus>([](SgTorus &t) {
             t.m_radius1.Set(2.0);
             t.m_radius2.Set(0.3);
         });
     },
     {2.3, 2.3, 0.3}, true},
    {"plane",
     [] {
         return Made<SgPlane>([](SgPlane &p) {
             p.m_width.Set(6.0);
             p.m_height.Set(0.5);
         });
     },
     {3.0, 0.25, 0.0}, false},
    {"geodesic sphere", [] { return Made<SgGeoSphere>([](SgGeoSphere &g) { g.m_radius.Set(0.03); }); }, {}, true},
};

class PrimitivesAtTheirSizeTest : public ::testing::Test {
protected:
    void SetUp() override { Solvane::Init(); }
};

} // namespace

TEST_F(PrimitivesAtTheirSizeTest, EveryPassThatReadsAPrimitiveFindsItAtItsSize)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.what);
        SgRef<SgSeparator> scene = new SgSeparator;
        SgGeometricShape *shape = c.make();
        scene->AddChild(shape);
        const std::string path = ::testing::TempDir() + "primitive_at_size.stl";
        std::FILE *file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        SgExportStlAction stl;
        stl.SetFile(file);
        EXPECT_TRUE(stl.Apply(scene.get())) << stl.GetWriteError();
        EXPECT_TRUE(stl.Finish()) << stl.GetWriteError();
        std::fclose(file);
        // Checked after the export, so the shape has a result; a unit scale would mean the shape's
        // own mesh was read, and the test would not try the scaled path at all.
        ASSERT_NE(shape->GetResultScale(), Vec3(1.0, 1.0, 1.0)) << "no unit mesh stands for the shape";
        Vec3 half = c.half;
        // A half of all zeros means none was given: the bounding box of the sized mesh gives it,
        // its maximum corner taken as the half since the shape is centred.
        if (half == Vec3()) {
            const Range<Vec3f> sized = shape->GetSizedResult()->BoundingBox();
            half = Vec3(sized.GetMax());
        }
        // Slack scales with the shape: for the sphere of radius 2.5 it is 2.5e-5, so tiny shapes
        // such as the 0.03 geodesic sphere aren't judged against a fixed bound.
        const double slack = 1e-5 * std::max({half.x, half.y, half.z});
        Extent written;
        for (const stltest::StlRecord &r : stltest::ReadStl(path).records)
            for (const Vec3 &v : r.v)
                written.Add(v);
        EXPECT_TRUE(Reaches(written, half, slack)) << "the STL export";

        SgBoundingBoxAction boxes;
        // Asks the box pass for the shape's true extent, which is what is compared with the other
        // passes.
        boxes.m_bTrueExtent = true;
        ASSERT_TRUE(boxes.Apply(scene.get()));
        Extent box;
        box.Add(Vec3(boxes.m_Box.GetMin()));
        box.Add(Vec3(boxes.m_Box.GetMax()));
        EXPECT_TRUE(Reaches(box, half, slack)) << "the box pass";

        if (!c.closed)
            continue;
        SgGeomAction operand;
        ASSERT_TRUE(operand.Apply(scene.get()));
        std::unique_ptr<GmGeom> solid(operand.TakeResult());
        ASSERT_NE(solid, nullptr);
        Extent solidExtent;
        // Only live nodes are counted, and the slack grows by the solid's own tolerance, as its
        // nodes may lie within that of the exact surface.
        for (GmNode *n : solid->liveNodes())
            solidExtent.Add(n->position);
        EXPECT_TRUE(Reaches(solidExtent, half, slack + solid->tolerance())) << "a boolean's operand";
    }
}
