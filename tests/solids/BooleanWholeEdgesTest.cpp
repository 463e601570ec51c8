// The faces a boolean keeps whole go into the result as their source was,
// node for node: an edge both of whose faces are such is made by the first
// and handed to the second, not looked up again among its node's edges. A
// result's edges are then looked up once each at most, where each face used
// to look up every edge of its own.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "solids/GmBoolean.h"
#include "solids/GmGeom.h"
#include "solids/GmValidity.h"
#include "solids/Solvane.h"
#include "tests/solids/GrowingChains.h"

using namespace solvane;

namespace {

class BooleanWholeEdges : public ::testing::Test {
protected:
    void SetUp() override
    {
        Solvane::Init();
        set_boolean_validation(true);
    }
};

}  // namespace

TEST_F(BooleanWholeEdges, EachStepOfAGrowingChainLooksUpEachEdgeOfItsResultOnceAtMost)
{
    std::vector<chains::ChainCase> cases(std::begin(chains::kGrowingChains), std::end(chains::kGrowingChains));
    cases.push_back({"spheres dented into and bumped onto a slab", chains::LongSlab, chains::SlabDentOrBump, 70});
    for (const chains::ChainCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<GmGeom> geom;
        // The bound is the result's edges, known only once the step is made.
        int worstStep = -1;
        long worstExcess = 0, worstLookups = 0, worstEdges = 0;
        chains::RunGrowingChain(c, geom, whole_face_edges_looked_up, 0, 0, 0, [&](int i, GmGeom &g, long lookups) {
            if (worstStep < 0 || lookups - g.edgeCount() > worstExcess) {
                worstStep = i;
                worstExcess = lookups - g.edgeCount();
                worstLookups = lookups;
                worstEdges = g.edgeCount();
            }
        });
        ASSERT_TRUE(geom);
        EXPECT_LE(worstExcess, 0) << "step " << worstStep << " looked up " << worstLookups
                                  << " edges of whole faces, for a result of " << worstEdges << " edges";
        const GmValidityReport whole = check_validity(*geom);
        EXPECT_TRUE(whole.ok) << whole.text();
    }
}

// Every operation, either operand first (a difference turns B's faces, whose
// edges then run the other way), with spheres of several sizes and segment
// counts apart from a solid of many faces, at its end and cutting it: the
// result is closed and valid, and no edge of it was looked up twice.
TEST_F(BooleanWholeEdges, EveryOperationEitherOrderMakesEachEdgeOnce)
{
    std::unique_ptr<GmGeom> solid = chains::LongSlab();
    for (int i = 0; i < 10; ++i) {
        chains::ChainStep step = chains::SlabDentOrBump(i);
        GmBooleanResult r = boolean_request(step.op, *solid, *step.operand);
        ASSERT_TRUE(r.ok) << r.message;
        solid = std::move(r.geom);
    }
    struct Place {
        const char *name;
        double x;
        double radius;
        int segments;
    };
    const Place places[] = {
        {"apart, small", 70.0, 0.25, 8},
        {"apart, large", 200.0, 30.0, 48},
        {"into the end", 60.2, 0.7, 16},
        {"into the end, fine", 60.1, 0.45, 40},
        {"through the slab, over the bumps", -55.0, 4.0, 24},
    };
    const GmBoolOp ops[] = {GmBoolOp::Union, GmBoolOp::Difference, GmBoolOp::Intersection};
    for (const Place &p : places) {
        for (GmBoolOp op : ops) {
            for (const bool sphereFirst : {false, true}) {
                SCOPED_TRACE(std::string(p.name) + ", operation " + std::to_string(static_cast<int>(op)) +
                             (sphereFirst ? ", sphere first" : ""));
                std::unique_ptr<GmGeom> b = chains::Sphere(Vec3(p.x, 0.0, 0.0), p.radius, p.segments);
                const long before = whole_face_edges_looked_up();
                GmBooleanResult r = sphereFirst ? boolean_request(op, *b, *solid) : boolean_request(op, *solid, *b);
                ASSERT_TRUE(r.ok) << r.message;
                const long lookups = whole_face_edges_looked_up() - before;
                EXPECT_LE(lookups, r.geom->edgeCount());
                const GmValidityReport check = check_validity(*r.geom);
                EXPECT_TRUE(check.ok) << check.text();
            }
        }
    }
}
