// The faces of a boolean's operand that lie outside the other operand's
// box are on its outside whatever else holds: they are kept by a union and a
// difference and dropped by an intersection without their points being
// joined to anything or searched for a point the cut changed. A chain whose
// solid grows step by step then classifies each step at the cost of what
// lies about its operand, not of the solid so far.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "solids/GmBoolean.h"
#include "solids/GmGeom.h"
#include "solids/GmImprint.h"
#include "solids/GmMeshBuilder.h"
#include "solids/GmValidity.h"
#include "solids/Solvane.h"
#include "tests/solids/GrowingChains.h"

using namespace solvane;

namespace {

class BooleanFarFaces : public ::testing::Test {
protected:
    void SetUp() override
    {
        Solvane::Init();
        set_boolean_validation(true);
    }
};

}  // namespace

TEST_F(BooleanFarFaces, EachStepOfAGrowingChainClassifiesWhatLiesAboutItsOperandNotTheSolid)
{
    // The whole faces within the operand's box: the operand's own and the
    // solid's few about it.
    constexpr long kPerOperandFace = 2;
    constexpr long kPerStep = 64;
    std::vector<chains::ChainCase> cases(std::begin(chains::kGrowingChains), std::end(chains::kGrowingChains));
    cases.push_back({"spheres dented into and bumped onto a slab", chains::LongSlab, chains::SlabDentOrBump, 70});
    for (const chains::ChainCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<GmGeom> geom;
        const chains::WorstStep worst = chains::RunGrowingChain(c, geom, whole_faces_classified, kPerOperandFace,
                                                                kPerStep, 0, [](int, GmGeom &, long) {});
        ASSERT_TRUE(geom);
        EXPECT_LE(worst.excess(), 0) << "step " << worst.step << " classified " << worst.counted
                                     << " whole faces, over " << worst.bound << ", in a solid of "
                                     << geom->faceCount() << " faces";
        EXPECT_GT(geom->faceCount(), 4 * kPerStep) << "the chain did not grow past what one step may read";
        const GmValidityReport whole = check_validity(*geom);
        EXPECT_TRUE(whole.ok) << whole.text();
    }
}

// Every operation with an operand of several sizes and segment counts
// beside a solid of many faces: apart from it (every face of the solid
// outside its box), touching its end, and cutting its end. The volumes are
// those of the parts: what lies outside the operand's box is kept whole by a
// union and a difference and dropped by an intersection.
TEST_F(BooleanFarFaces, FacesOutsideTheOperandsBoxAreOnItsOutsideForEveryOperation)
{
    std::unique_ptr<GmGeom> solid = chains::LongSlab();
    for (int i = 0; i < 12; ++i) {
        chains::ChainStep step = chains::Cavity(i);
        GmBooleanResult r = boolean_request(step.op, *solid, *step.operand);
        ASSERT_TRUE(r.ok) << r.message;
        solid = std::move(r.geom);
    }
    const double solidVolume = solid->volume();
    struct Place {
        const char *name;
        double x;           // the sphere's centre along the slab
        double radius;
        int segments;
        bool apart;         // no point of the solid within its box
    };
    const Place places[] = {
        {"apart, small", 70.0, 0.25, 8, true},
        {"apart, large", 200.0, 30.0, 48, true},
        {"beyond the end, coarse", 61.0, 0.5, 6, true},
        {"into the end", 60.2, 0.7, 16, false},
        {"into the end, fine", 60.1, 0.45, 40, false},
    };
    const GmBoolOp ops[] = {GmBoolOp::Union, GmBoolOp::Difference, GmBoolOp::Intersection};
    for (const Place &p : places) {
        for (GmBoolOp op : ops) {
            SCOPED_TRACE(std::string(p.name) + ", operation " + std::to_string(static_cast<int>(op)));
            std::unique_ptr<GmGeom> b = chains::Sphere(Vec3(p.x, 0.0, 0.0), p.radius, p.segments);
            const double bVolume = b->volume();
            GmBooleanResult r = boolean_request(op, *solid, *b);
            ASSERT_TRUE(r.ok) << r.message;
            const GmValidityReport check = check_validity(*r.geom);
            EXPECT_TRUE(check.ok) << check.text();
            const double v = r.geom->faceCount() > 0 ? r.geom->volume() : 0.0;
            const double slack = 1e-6 * (solidVolume + bVolume);
            if (p.apart) {
                const double expected = op == GmBoolOp::Union        ? solidVolume + bVolume
                                        : op == GmBoolOp::Difference ? solidVolume
                                                                     : 0.0;
                EXPECT_NEAR(v, expected, slack);
                if (op == GmBoolOp::Intersection) {
                    EXPECT_EQ(r.geom->faceCount(), 0);
                }
            } else {
                // The part of the sphere inside the slab's end is less than
                // half the sphere.
                const double inside = op == GmBoolOp::Union        ? solidVolume + bVolume - v
                                      : op == GmBoolOp::Difference ? solidVolume - v
                                                                   : v;
                EXPECT_GT(inside, 0.0);
                EXPECT_LT(inside, 0.5 * bVolume + slack);
            }
        }
    }
}

// An operand without faces has an empty box: every face of the other lies
// outside it, and the result is that other operand (or nothing, for an
// intersection), whichever side the empty one is on.
TEST_F(BooleanFarFaces, AnOperandWithoutFacesLeavesTheOtherAsItWas)
{
    std::unique_ptr<GmGeom> solid = chains::LongSlab();
    for (int i = 0; i < 6; ++i) {
        chains::ChainStep step = chains::Cavity(i);
        GmBooleanResult r = boolean_request(step.op, *solid, *step.operand);
        ASSERT_TRUE(r.ok) << r.message;
        solid = std::move(r.geom);
    }
    const double volume = solid->volume();
    const int faces = solid->faceCount();
    const GmGeom empty;
    const GmBoolOp ops[] = {GmBoolOp::Union, GmBoolOp::Difference, GmBoolOp::Intersection};
    for (GmBoolOp op : ops) {
        for (const bool emptyFirst : {false, true}) {
            SCOPED_TRACE("operation " + std::to_string(static_cast<int>(op)) + (emptyFirst ? ", empty first" : ""));
            GmBooleanResult r = emptyFirst ? boolean_request(op, empty, *solid) : boolean_request(op, *solid, empty);
            ASSERT_TRUE(r.ok) << r.message;
            const bool keepsSolid = op == GmBoolOp::Union || (op == GmBoolOp::Difference && !emptyFirst);
            EXPECT_EQ(r.geom->faceCount(), keepsSolid ? faces : 0);
            if (keepsSolid) {
                EXPECT_NEAR(r.geom->volume(), volume, 1e-9 * volume);
            }
        }
    }
}

// A face cut step after step holds a hole from every step before: the cut
// changes the loops it crosses, not the holes it leaves as they were, and
// the walls of those holes stay whole faces of the result. What a step makes
// again follows its operand, not the holes the face gathered so far.
TEST_F(BooleanFarFaces, ACutFaceKeepsTheWallsOfTheHolesTheCutLeftAsTheyWere)
{
    // The operand's faces, the walls about the loops the cut changed (the
    // slab's sides about the top face's outer loop) and a hole or two the
    // cut came near. Counted once the top face holds more holes than an
    // arrangement always takes in (those it takes in are changed loops).
    constexpr long kPerOperandFace = 2;
    constexpr long kPerStep = 16;
    constexpr int kFirstCounted = 24;
    const chains::ChainCase cases[] = {
        chains::kGrowingChains[3],
        {"spheres dented into and bumped onto a slab", chains::LongSlab, chains::SlabDentOrBump, 70},
    };
    for (const chains::ChainCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<GmGeom> geom;
        long holesAtEnd = 0;
        const chains::WorstStep worst = chains::RunGrowingChain(
            c, geom, whole_faces_made_again, kPerOperandFace, kPerStep, kFirstCounted, [&](int, GmGeom &g, long) {
                long most = 0;
                for (GmFace *f : g.liveFaces()) {
                    most = std::max(most, static_cast<long>(f->loops.size()) - 1);
                }
                holesAtEnd = most;
            });
        ASSERT_TRUE(geom);
        EXPECT_LE(worst.excess(), 0) << "step " << worst.step << " made " << worst.counted
                                     << " whole faces again, over " << worst.bound << ", in a solid of "
                                     << geom->faceCount() << " faces";
        // The top face did gather the holes: far more of them than a step may
        // make walls again.
        EXPECT_GT(holesAtEnd, 24);
        const GmValidityReport whole = check_validity(*geom);
        EXPECT_TRUE(whole.ok) << whole.text();
    }
}

namespace {

std::unique_ptr<GmGeom> GeomOf(const GmMesh &m) { return std::unique_ptr<GmGeom>(geomFromMesh(m)); }

// A mesh with its polygons of more than three corners split into fans of
// triangles, as the meshes read from files mostly are.
GmMesh FanTriangles(GmMesh m)
{
    std::vector<std::vector<int>> out;
    for (const std::vector<int> &p : m.polygons) {
        for (size_t i = 1; i + 1 < p.size(); ++i) {
            out.push_back({p[0], p[i], p[i + 1]});
        }
    }
    m.polygons = std::move(out);
    return m;
}

// Pairs of distinct sizes and tessellations where much of one operand lies
// outside the other's box: triangles, quads and a mix of both.
struct FarPair {
    const char *name;
    GmMesh a, b;
    bool trianglesApart[2];  // whether some triangles of A, of B, lie apart from the other
};

std::vector<FarPair> FarPairs()
{
    GmMesh mixed = uvSphereMesh({0, 0, 0}, 1.0, 40);
    for (size_t i = 0; i < mixed.polygons.size(); i += 2) {
        const std::vector<int> p = mixed.polygons[i];
        if (p.size() == 4) {
            mixed.polygons[i] = {p[0], p[1], p[2]};
            mixed.polygons.push_back({p[0], p[2], p[3]});
        }
    }
    std::vector<FarPair> pairs;
    pairs.push_back({"a small box on a fine sphere's side", FanTriangles(uvSphereMesh({0, 0, 0}, 1.0, 64)),
                     boxMesh(Vec3(0.8, -0.2, -0.15), Vec3(1.3, 0.25, 0.2)), {true, false}});
    pairs.push_back({"a fine sphere through a coarse one far larger", FanTriangles(uvSphereMesh({0, 0, 0}, 5.0, 12)),
                     FanTriangles(uvSphereMesh({4.9, 0.3, 0.2}, 0.4, 48)), {true, true}});
    pairs.push_back({"a rod through a sphere of triangles and quads", mixed,
                     FanTriangles(cylinderMesh(Vec3(0.1, 0.05, -2.0), 0.3, 4.0, 20)), {true, false}});
    pairs.push_back({"a quad sphere under a small box", uvSphereMesh({0, 0, 0}, 2.0, 32),
                     boxMesh(Vec3(-0.3, -0.3, 1.7), Vec3(0.4, 0.2, 2.4)), {false, false}});
    return pairs;
}

}  // namespace

// An intersection keeps nothing that lies outside either operand, a
// difference nothing of B's outside A: the faces of an operand outside the
// other's box, of its own points alone, are not copied as whole faces. A
// union keeps them and copies every face nothing cut.
TEST_F(BooleanFarFaces, OnlyAUnionCopiesTheFacesOutsideTheOtherOperand)
{
    for (const FarPair &pair : FarPairs()) {
        auto a = GeomOf(pair.a);
        auto b = GeomOf(pair.b);
        // The faces of each operand a boolean may copy whatever it keeps:
        // those whose box meets the other's, those that are no triangle,
        // and those sharing a corner with a face about the other.
        size_t about[2] = {0, 0}, copiable[2] = {0, 0}, faces[2] = {0, 0};
        const GmGeom *operands[2] = {a.get(), b.get()};
        GmBox boxes[2];
        for (int o = 0; o < 2; ++o) {
            for (const GmNode *n : operands[o]->liveNodes()) {
                boxes[o].extend(n->position);
            }
        }
        for (int o = 0; o < 2; ++o) {
            const GmBox other = boxes[1 - o].widened(1e-3 * (boxes[1 - o].max - boxes[1 - o].min).Length());
            auto cornersOf = [](const GmFace *f) {
                std::vector<const GmNode *> corners;
                for (const GmLoop *l : f->loops) {
                    for (const GmEdgeRef *u : l->uses) {
                        corners.push_back(u->start());
                    }
                }
                return corners;
            };
            std::set<const GmNode *> nearCorners;
            std::vector<std::pair<const GmFace *, bool>> met;
            for (const GmFace *f : operands[o]->liveFaces()) {
                GmBox box;
                for (const GmNode *n : cornersOf(f)) {
                    box.extend(n->position);
                }
                met.emplace_back(f, box.overlaps(other));
                if (met.back().second) {
                    ++about[o];
                    for (const GmNode *n : cornersOf(f)) {
                        nearCorners.insert(n);
                    }
                }
            }
            for (const auto &[f, meets] : met) {
                const std::vector<const GmNode *> corners = cornersOf(f);
                copiable[o] += meets || corners.size() != 3 ||
                               std::any_of(corners.begin(), corners.end(),
                                           [&](const GmNode *n) { return nearCorners.count(n) != 0; });
            }
            faces[o] = met.size();
        }
        struct Op {
            GmBoolOp op;
            size_t most, least;
        };
        const Op ops[] = {
            {GmBoolOp::Union, faces[0] + faces[1], faces[0] + faces[1] - about[0] - about[1]},
            {GmBoolOp::Intersection, copiable[0] + copiable[1], 0},
            {GmBoolOp::Difference, faces[0] + copiable[1], faces[0] - about[0]},
        };
        for (const Op &op : ops) {
            SCOPED_TRACE(std::string(pair.name) + ", operation " + std::to_string(static_cast<int>(op.op)));
            const long before = whole_faces_copied();
            GmBooleanResult r = boolean_request(op.op, *a, *b);
            const long copied = whole_faces_copied() - before;
            ASSERT_TRUE(r.ok) << r.message;
            EXPECT_LE(copied, static_cast<long>(op.most));
            EXPECT_GE(copied, static_cast<long>(op.least));
            const GmValidityReport check = check_validity(*r.geom);
            EXPECT_TRUE(check.ok) << check.text();
        }
    }
}

// The faces left out still bound their operand: every inside test of an
// imprint that leaves them out (of A, of B, of both) answers as one that
// copies them, at points all over the pair's boxes, the operands' corners
// among them.
TEST_F(BooleanFarFaces, AnImprintWithoutItsFarTrianglesTellsInsideAsOneWithThem)
{
    for (const FarPair &pair : FarPairs()) {
        auto a = GeomOf(pair.a);
        auto b = GeomOf(pair.b);
        GmImprint plain(*a, *b);
        plain.run();
        std::vector<Vec3> points;
        GmBox both;
        for (const GmGeom *g : {a.get(), b.get()}) {
            for (const GmNode *n : g->liveNodes()) {
                points.push_back(n->position - plain.origin());
                both.extend(n->position - plain.origin());
            }
        }
        // A grid over both boxes and beyond them, off the axes' planes.
        const Vec3 size = both.max - both.min;
        for (int i = 0; i <= 12; ++i) {
            for (int j = 0; j <= 12; ++j) {
                for (int k = 0; k <= 12; ++k) {
                    points.push_back(both.min + Vec3(size.x * (i / 10.0 - 0.1 + 1e-3), size.y * (j / 10.0 - 0.1 + 2e-3),
                                                     size.z * (k / 10.0 - 0.1 + 3e-3)));
                }
            }
        }
        for (const bool dropA : {false, true}) {
            for (const bool dropB : {false, true}) {
                if (!dropA && !dropB) {
                    continue;
                }
                SCOPED_TRACE(std::string(pair.name) + (dropA ? ", A's left out" : "") + (dropB ? ", B's left out" : ""));
                GmImprint im(*a, *b);
                if (dropA) {
                    im.dropFarTriangles(0);
                }
                if (dropB) {
                    im.dropFarTriangles(1);
                }
                im.run();
                const bool drop[2] = {dropA, dropB};
                for (int o = 0; o < 2; ++o) {
                    EXPECT_EQ(im.wholeFaces(o).size() + im.farTriangles(o).size(), plain.wholeFaces(o).size());
                    EXPECT_EQ(im.faces(o).size(), plain.faces(o).size());
                    EXPECT_EQ(im.pieces(o).size(), plain.pieces(o).size());
                    if (!drop[o]) {
                        EXPECT_EQ(im.farTriangles(o).size(), 0u) << "operand " << o;
                    } else if (pair.trianglesApart[o]) {
                        EXPECT_GT(im.farTriangles(o).size(), 0u) << "operand " << o;
                    }
                }
                for (int o = 0; o < 2; ++o) {
                    EXPECT_EQ(im.insideEach(o, points), plain.insideEach(o, points)) << "operand " << o;
                    size_t differ = 0, windingsDiffer = 0;
                    for (size_t i = 0; i < points.size(); i += 7) {
                        differ += im.inside(o, points[i]) != plain.inside(o, points[i]);
                        differ += im.rayWinding(o, points[i]) != plain.rayWinding(o, points[i]);
                        if (i % 5 == 0) {
                            windingsDiffer += std::abs(im.winding(o, points[i]) - plain.winding(o, points[i])) > 1e-9;
                        }
                    }
                    EXPECT_EQ(differ, 0u) << "operand " << o;
                    EXPECT_EQ(windingsDiffer, 0u) << "operand " << o;
                }
            }
        }
    }
}
