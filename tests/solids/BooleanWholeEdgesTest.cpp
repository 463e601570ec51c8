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
#include "solids/GmTopology.h"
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

namespace {
// Each face's plane and loop areas against what its corners give: a face
// that took its source's plane must hold the very plane it would have
// worked out (the checks and volumes downstream read it bit for bit). The
// faces are left as they were.
std::string PlanesNotAsTheirCorners(GmGeom &g)
{
    for (GmFace *f : g.liveFaces()) {
        const GmFace held = *f;
        std::vector<std::pair<double, bool>> loopsHeld;
        std::vector<double> areas;
        for (GmLoop *l : f->loops) {
            loopsHeld.emplace_back(l->area, l->area_valid);
            areas.push_back(l->area_valid ? l->area : loop_area(l));
        }
        face_plane(f);
        bool same = f->normal == held.normal && f->anchor == held.anchor && f->d == held.d;
        for (size_t li = 0; li < f->loops.size(); ++li) {
            f->loops[li]->area_valid = li == 0 && f->loops[0]->area_valid;
            same = same && loop_area(f->loops[li]) == areas[li];
            f->loops[li]->area = loopsHeld[li].first;
            f->loops[li]->area_valid = loopsHeld[li].second;
        }
        f->normal = held.normal;
        f->anchor = held.anchor;
        f->d = held.d;
        f->area = held.area;
        f->area_valid = held.area_valid;
        f->planeAsCorners = held.planeAsCorners;
        if (!same) {
            return "face " + std::to_string(f->id) + " of " + std::to_string(f->loops.size()) +
                   " loops holds a plane its corners do not give";
        }
    }
    return "";
}
}  // namespace

// A face of A kept whole, corner for corner, takes its source's plane and
// areas instead of summing them over its corners again: a step of a growing
// chain works out the planes of the whole faces its operand brings, not of
// every face of the solid so far. In the first two the slab carries a ball
// set apart above and below it, higher than any dent reaches, so that the
// pair's box, and with it the frame the cut takes its corners about, stays
// put; in the others the frame moves with each step's operand (bumps of
// their own heights, and all of it a million out), and a corner no cut
// reached still comes back as its node stood, so its face takes its
// source's plane all the same.
TEST_F(BooleanWholeEdges, EachStepOfAGrowingChainWorksOutThePlanesOfItsOperandsFacesNotOfTheSolid)
{
    static const Vec3 kFarOut(1e6 + 0.3, -1e6 / 7, 2.5e5);
    constexpr long kPerOperandFace = 1;
    constexpr long kPerStep = 8;
    const chains::ChainCase cases[] = {
        {"cavities hollowed out of a slab", chains::LongSlab, chains::Cavity, 70},
        {"spheres of sizes and segments of their own dented into a slab",
         [] {
             std::unique_ptr<GmGeom> slab = chains::LongSlab();
             for (const double y : {4.0, -4.0}) {
                 GmBooleanResult r = boolean_request(GmBoolOp::Union, *slab, *chains::Sphere(Vec3(0, y, 0), 1.0, 12));
                 EXPECT_TRUE(r.ok) << r.message;
                 if (r.ok) {
                     slab = std::move(r.geom);
                 }
             }
             return slab;
         },
         [](int i) {
             const Vec3 centre(-58 + 1.6 * i, 1.0 - 0.05 * (i % 3), 0.4 * (i % 5) - 0.8);
             return chains::ChainStep{GmBoolOp::Difference, chains::Sphere(centre, 0.3 + 0.004 * i, 8 + 2 * (i % 5))};
         },
         70},
        {"spheres dented into and bumped onto a slab, the frame moving", chains::LongSlab, chains::SlabDentOrBump, 70},
        {"the same a million out",
         [] {
             std::unique_ptr<GmGeom> slab = chains::LongSlab();
             slab->translate(kFarOut);
             return slab;
         },
         [](int i) {
             chains::ChainStep step = chains::SlabDentOrBump(i);
             step.operand->translate(kFarOut);
             return step;
         },
         70},
    };
    for (const chains::ChainCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<GmGeom> geom;
        std::string wrongPlanes;
        const chains::WorstStep worst = chains::RunGrowingChain(
            c, geom, whole_face_planes_worked_out, kPerOperandFace, kPerStep, 0, [&](int i, GmGeom &g, long) {
                if (wrongPlanes.empty()) {
                    const std::string wrong = PlanesNotAsTheirCorners(g);
                    wrongPlanes = wrong.empty() ? "" : "step " + std::to_string(i) + ": " + wrong;
                }
            });
        ASSERT_TRUE(geom);
        EXPECT_LE(worst.excess(), 0) << "step " << worst.step << " worked out the planes of " << worst.counted
                                     << " whole faces, over " << worst.bound << ", in a solid of "
                                     << geom->faceCount() << " faces";
        EXPECT_GT(geom->faceCount(), 10 * kPerStep) << "the chain did not grow past what one step may work out";
        EXPECT_EQ(wrongPlanes, "");
    }
}

// Every operation, either operand first, with spheres of several sizes apart
// from and cutting a solid of many faces, some far from the origin (where a
// corner taken about the pair's centre and back may move by a rounding, and
// the face must then work its plane out anew): every face of the result holds
// the plane its corners give.
TEST_F(BooleanWholeEdges, EveryOperationEitherOrderKeepsThePlanesItsCornersGive)
{
    struct Place {
        const char *name;
        Vec3 offset;
        double x;
        double radius;
        int segments;
    };
    const Place places[] = {
        {"apart, small", Vec3(0, 0, 0), 70.0, 0.25, 8},
        {"apart, large, far out", Vec3(1e5 + 0.1, -3e4, 7.3), 200.0, 30.0, 48},
        {"into the end", Vec3(0, 0, 0), 60.2, 0.7, 16},
        {"into the end, far out", Vec3(-2.5e6, 1e6 / 3, 0.7), 60.1, 0.45, 40},
        {"through the slab, over the bumps", Vec3(0.3, 0.1, 0), -55.0, 4.0, 24},
    };
    const GmBoolOp ops[] = {GmBoolOp::Union, GmBoolOp::Difference, GmBoolOp::Intersection};
    for (const Place &p : places) {
        std::unique_ptr<GmGeom> solid = chains::Box(Vec3(-60, -1, -2) + p.offset, Vec3(60, 1, 2) + p.offset);
        for (int i = 0; i < 6; ++i) {
            chains::ChainStep step = chains::SlabDentOrBump(i);
            std::unique_ptr<GmGeom> bump = chains::Sphere(Vec3(-58 + 1.6 * i, 1.0, 0.2 * i) + p.offset,
                                                          0.3 + 0.01 * i, 8 + 2 * i);
            GmBooleanResult r = boolean_request(step.op, *solid, *bump);
            ASSERT_TRUE(r.ok) << r.message;
            solid = std::move(r.geom);
        }
        for (GmBoolOp op : ops) {
            for (const bool sphereFirst : {false, true}) {
                SCOPED_TRACE(std::string(p.name) + ", operation " + std::to_string(static_cast<int>(op)) +
                             (sphereFirst ? ", sphere first" : ""));
                std::unique_ptr<GmGeom> b = chains::Sphere(Vec3(p.x, 0.0, 0.0) + p.offset, p.radius, p.segments);
                GmBooleanResult r = sphereFirst ? boolean_request(op, *b, *solid) : boolean_request(op, *solid, *b);
                ASSERT_TRUE(r.ok) << r.message;
                EXPECT_EQ(PlanesNotAsTheirCorners(*r.geom), "");
            }
        }
    }
}

// A face of A changed in place after its plane was worked out (a corner
// moved, an edge of it split) holds a plane its corners no longer give, down
// to the last bit: a boolean that keeps it whole works the copy's plane out
// from its corners, as it would for any face, rather than carry the old one.
TEST_F(BooleanWholeEdges, AFaceChangedInPlaceHasItsCopysPlaneWorkedOutAnew)
{
    struct Change {
        const char *name;
        void (*apply)(GmGeom &g);
    };
    const Change changes[] = {
        {"a corner moved by a hair",
         [](GmGeom &g) {
             for (GmNode *n : g.liveNodes()) {
                 if (n->position.x < -50 && n->position.y > 0.5) {
                     g.set_position(n, n->position + Vec3(3e-9, -2e-9, 1e-9));
                 }
             }
         }},
        {"an edge split off its line by a hair",
         [](GmGeom &g) {
             for (GmEdge *e : g.liveEdges()) {
                 const Vec3 mid = (e->node1->position + e->node2->position) * 0.5;
                 if (mid.x < -50 && mid.y > 0.5 && e->uses.size() == 2) {
                     split_edge(g, e, g.add_node(mid + Vec3(0, 1e-9, 0), true, nullptr, false));
                     return;
                 }
             }
         }},
    };
    // A copy made after the change holds the plane its source kept, which
    // its corners do not give either.
    for (const Change &change : changes) {
        for (bool copied : {false, true}) {
            for (GmBoolOp op : {GmBoolOp::Union, GmBoolOp::Difference}) {
                SCOPED_TRACE(std::string(change.name) + (copied ? ", then copied" : "") + ", operation " +
                             std::to_string(static_cast<int>(op)));
                std::unique_ptr<GmGeom> solid = chains::LongSlab();
                for (int i = 0; i < 4; ++i) {
                    chains::ChainStep step = chains::SlabDentOrBump(i);
                    GmBooleanResult r = boolean_request(step.op, *solid, *step.operand);
                    ASSERT_TRUE(r.ok) << r.message;
                    solid = std::move(r.geom);
                }
                change.apply(*solid);
                if (copied) {
                    solid = std::make_unique<GmGeom>(*solid);
                }
                // Areas asked for again are known again: only the plane's own
                // record tells that it was worked out before the change.
                for (GmFace *f : solid->liveFaces()) {
                    face_area(f);
                }
                ASSERT_NE(PlanesNotAsTheirCorners(*solid), "") << "the change left every plane as its corners give";
                GmValidationScope unchecked(false);
                std::unique_ptr<GmGeom> b = chains::Sphere(Vec3(40, 0, 0), 0.5, 10);
                GmBooleanResult r = boolean_request(op, *solid, *b);
                ASSERT_TRUE(r.ok) << r.message;
                EXPECT_EQ(PlanesNotAsTheirCorners(*r.geom), "");
            }
        }
    }
}
