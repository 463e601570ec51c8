// The index of a geometry's face boxes that edits in place keep from one
// step of a chain to the next (GmFaceIndex.h): what it gives must be what
// a walk of every live face gives, after any edit it was told of, and a
// geometry changed any other way must never hand out the index it held.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/nodes/geometry/SgBoolean.h"
#include "engine/scenetext/SgOpenAction.h"
#include "engine/scenetext/Vrml1InStream.h"
#include "solids/GmBoolean.h"
#include "solids/GmElements.h"
#include "solids/GmError.h"
#include "solids/GmFaceIndex.h"
#include "solids/GmGeom.h"
#include "solids/SgGeomAction.h"
#include "solids/Solvane.h"
#include "tests/engine/core/OnOwnStack.h"
#include "tests/solids/GrowingChains.h"

using namespace solvane;

namespace face_box_index {
namespace {

GmBox WorldBox(const GmFace *f)
{
    GmBox b;
    for (const GmLoop *l : f->loops) {
        for (const GmEdgeRef *u : l->uses) {
            b.extend(u->start()->position);
        }
    }
    return b;
}

// What a walk of every live face finds for the box: those whose boxes meet
// it, and those the index must always give (`always`).
std::set<const GmFace *> Walked(const GmGeom &g, const GmBox &box, const std::set<const GmFace *> &always)
{
    std::set<const GmFace *> out;
    for (const GmFace *f : g.liveFaces()) {
        if (always.count(f) || WorldBox(f).overlaps(box)) {
            out.insert(f);
        }
    }
    return out;
}

std::set<const GmFace *> Queried(const GmFaceBoxIndex &index, const GmBox &box)
{
    std::set<const GmFace *> out;
    size_t visits = 0;
    index.query(box, [&](const GmFace *f) {
        ++visits;
        out.insert(f);
    });
    EXPECT_EQ(visits, out.size()) << "a face given twice";
    return out;
}

GmBox Around(const Vec3 &c, double half) { return GmBox{c - Vec3(half, half, half), c + Vec3(half, half, half)}; }

// Boxes of every kind about a geometry: empty, a point (zero size) at
// corners, small and large ones of sizes of their own, one that holds
// everything, infinite and not-a-number bounds.
std::vector<GmBox> QueryBoxes(const GmGeom &g)
{
    std::vector<GmBox> boxes;
    boxes.push_back(GmBox());
    const std::vector<GmNode *> nodes = g.liveNodes();
    for (size_t i = 0; i < nodes.size(); i += std::max<size_t>(1, nodes.size() / 23)) {
        const Vec3 &p = nodes[i]->position;
        boxes.push_back(GmBox{p, p});
        boxes.push_back(Around(p, 0.01 * static_cast<double>(1 + i % 7)));
        boxes.push_back(Around(p * 0.5, 0.3 + 0.1 * static_cast<double>(i % 5)));
    }
    boxes.push_back(Around(Vec3(0, 0, 0), 1e300));
    GmBox infinite{Vec3(-HUGE_VAL, -HUGE_VAL, -HUGE_VAL), Vec3(HUGE_VAL, 0.0, HUGE_VAL)};
    boxes.push_back(infinite);
    GmBox nan{Vec3(std::nan(""), 0, 0), Vec3(1, 1, 1)};
    boxes.push_back(nan);
    boxes.push_back(Around(Vec3(1e9, 1e9, 1e9), 1.0));  // far off
    return boxes;
}

void ExpectSameAsWalk(const GmGeom &g, const GmFaceBoxIndex &index, const std::set<const GmFace *> &always,
                      const std::string &when)
{
    EXPECT_EQ(index.size(), static_cast<size_t>(g.faceCount())) << when;
    for (const GmBox &box : QueryBoxes(g)) {
        const std::set<const GmFace *> walked = Walked(g, box, always);
        const std::set<const GmFace *> queried = Queried(index, box);
        EXPECT_EQ(queried, walked) << when << ": box " << box.min.x << "," << box.min.y << "," << box.min.z << " to "
                                   << box.max.x << "," << box.max.y << "," << box.max.z;
        if (queried != walked) {
            return;
        }
    }
    GmBox all;
    for (const GmFace *f : g.liveFaces()) {
        all.extend(WorldBox(f));
    }
    EXPECT_EQ(index.all().min, all.min) << when;
    EXPECT_EQ(index.all().max, all.max) << when;
}

class FaceBoxIndex : public ::testing::Test {
protected:
    void SetUp() override { Solvane::Init(); }
};

// A ball of many faces with faces no boolean keeps as they are beside it:
// triangles without area.
std::unique_ptr<GmGeom> BallWithOddFaces(std::set<const GmFace *> &odd)
{
    std::unique_ptr<GmGeom> g = chains::Sphere(Vec3(1, 2, 3), 4.0, 24);
    GmNode *a = g->add_node(Vec3(20, 0, 0)), *b = g->add_node(Vec3(21, 0, 0)), *c = g->add_node(Vec3(22, 0, 0));
    odd.insert(g->add_triangle(a, b, c));
    GmNode *d = g->add_node(Vec3(-20, 1, 1)), *e = g->add_node(Vec3(-20, 1, 1 + 1e-12), true, nullptr, false);
    odd.insert(g->add_triangle(d, e, b));
    return g;
}

TEST_F(FaceBoxIndex, GivesWhatAWalkOfEveryFaceGives)
{
    std::set<const GmFace *> odd;
    std::unique_ptr<GmGeom> g = BallWithOddFaces(odd);
    GmFaceBoxIndex index(*g);
    for (const GmFace *f : odd) {
        EXPECT_FALSE(index.plain(f));
    }
    EXPECT_TRUE(index.plain(g->liveFaces().front()));
    ExpectSameAsWalk(*g, index, odd, "made");
}

// Faces removed and added in rounds of sizes of their own, past the sizes
// that make the tree again: each round's index gives what a walk gives.
TEST_F(FaceBoxIndex, KeepsUpWithTheFacesAnEditRemovesAndAdds)
{
    std::set<const GmFace *> odd;
    std::unique_ptr<GmGeom> g = BallWithOddFaces(odd);
    GmFaceBoxIndex index(*g);
    const size_t rounds[] = {0, 1, 7, 300, 1200, 2500, 40};
    int made = 0;
    for (size_t r = 0; r < std::size(rounds); ++r) {
        std::vector<GmFace *> removed, added;
        const std::vector<GmFace *> live = g->liveFaces();
        for (size_t i = r % 3; i < live.size() && removed.size() < rounds[r] / 2; i += 5) {
            if (!odd.count(live[i])) {
                removed.push_back(live[i]);
                g->remove_face(live[i]);
            }
        }
        for (size_t k = 0; k < rounds[r]; ++k, ++made) {
            // Triangles of sizes of their own, some far out (they widen the
            // box of all), one without area now and then.
            const double s = 0.01 * (1 + made % 13), x = 0.003 * made - (made % 2 ? 30.0 : 0.0);
            GmNode *a = g->add_node(Vec3(x, made % 17 == 0 ? 0.0 : s, 0), true, nullptr, false);
            GmNode *b = g->add_node(Vec3(x + s, 0, made % 17 == 0 ? 0.0 : s), true, nullptr, false);
            GmNode *c = g->add_node(Vec3(x + 2 * s, made % 17 == 0 ? 0.0 : 2 * s, 0), true, nullptr, false);
            added.push_back(g->add_triangle(a, b, c));
            if (made % 17 == 0) {
                odd.insert(added.back());
            }
        }
        g->purge();
        index.update(removed, added);
        ExpectSameAsWalk(*g, index, odd, "round " + std::to_string(r));
        for (const GmFace *f : removed) {
            EXPECT_FALSE(index.holds(f));
        }
    }
}

// The index a geometry holds is handed out only while nothing changed
// since it was kept: every kind of change lets it go.
TEST_F(FaceBoxIndex, AGeometryChangedAnyWayHandsOutNoIndex)
{
    struct Change {
        const char *what;
        std::function<void(GmGeom &)> apply;
    };
    const Change changes[] = {
        {"a node added", [](GmGeom &g) { g.add_node(Vec3(9, 9, 9)); }},
        {"a node moved", [](GmGeom &g) { g.set_position(g.liveNodes()[3], Vec3(0.5, 0.5, 0.5)); }},
        {"moved whole", [](GmGeom &g) { g.translate(Vec3(1, 0, 0)); }},
        {"turned", [](GmGeom &g) { g.transform(solvane::test::Turn(Vec3(0, 0, 1), 0.3)); }},
        {"a face removed", [](GmGeom &g) { g.remove_face(g.liveFaces()[5]); }},
        {"emptied", [](GmGeom &g) { g.clear(); }},
        {"taken over", [](GmGeom &g) { g.takeOver(std::move(*chains::Box(Vec3(0, 0, 0), Vec3(1, 1, 1)))); }},
        {"tolerance made finer", [](GmGeom &g) { g.refineTolerance(g.tolerance() / 8); }},
    };
    for (const Change &c : changes) {
        std::unique_ptr<GmGeom> g = chains::Sphere(Vec3(0, 0, 0), 2.0, 12);
        const std::shared_ptr<GmFaceBoxIndex> index = GmFaceBoxIndex::Of(*g);
        EXPECT_EQ(g->faceIndex(), index) << c.what;
        EXPECT_EQ(GmFaceBoxIndex::Of(*g), index) << c.what << ": not made again while it holds";
        c.apply(*g);
        EXPECT_EQ(g->faceIndex(), nullptr) << c.what;
        const std::shared_ptr<GmFaceBoxIndex> again = GmFaceBoxIndex::Of(*g);
        EXPECT_NE(again, index) << c.what;
        ExpectSameAsWalk(*g, *again, {}, c.what);
    }
    // Compacted, the geometry copies its faces into new records in their
    // order: the index follows them and gives what a walk gives.
    {
        std::unique_ptr<GmGeom> g = chains::Sphere(Vec3(0, 0, 0), 2.0, 12);
        const std::vector<GmFace *> faces = g->liveFaces();
        g->remove_face(faces[7]);
        g->purge();
        const std::shared_ptr<GmFaceBoxIndex> index = GmFaceBoxIndex::Of(*g);
        g->compact();
        EXPECT_EQ(g->faceIndex(), index);
        // The records before it are freed (not to be read); the index holds
        // the copies.
        const std::vector<GmFace *> copies = g->liveFaces();
        EXPECT_EQ(copies.size(), faces.size() - 1);
        for (const GmFace *f : copies) {
            EXPECT_TRUE(index->holds(f)) << "face " << f->id;
        }
        ExpectSameAsWalk(*g, *index, {}, "compacted");
    }
    // A copy holds none of its own until it makes one.
    std::unique_ptr<GmGeom> g = chains::Sphere(Vec3(0, 0, 0), 2.0, 12);
    GmFaceBoxIndex::Of(*g);
    GmGeom copy(*g);
    EXPECT_EQ(copy.faceIndex(), nullptr);
}

// What a step of a chain made: enough of it to tell two results apart bit
// for bit, the order of its faces and corners included.
struct StepMade {
    int faces = 0, nodes = 0;
    double volume = 0.0, area = 0.0;
    uint64_t corners = 0;  // a hash of every face's corners, in order
    bool inPlace = false;
    bool operator==(const StepMade &o) const
    {
        return faces == o.faces && nodes == o.nodes && volume == o.volume && area == o.area && corners == o.corners &&
               inPlace == o.inPlace;
    }
};

uint64_t CornersHash(const GmGeom &g)
{
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        h = (h ^ bits) * 1099511628211ull;
    };
    for (const GmFace *f : g.liveFaces()) {
        for (const GmLoop *l : f->loops) {
            for (const GmEdgeRef *u : l->uses) {
                const Vec3 &p = u->start()->position;
                mix(p.x);
                mix(p.y);
                mix(p.z);
            }
        }
    }
    return h;
}

struct Chain {
    const char *name;
    std::unique_ptr<GmGeom> (*start)();
    chains::ChainStep (*step)(int i);
    int steps;
};

// Runs a chain step by step on its solid, as a scene does (the solid is
// the receiver and takes the result); checks the index the solid holds
// against a walk of its faces every few steps.
std::vector<StepMade> RunChain(const Chain &c, bool leave, long &indexesMade)
{
    set_far_faces_left_in_place(leave);
    std::vector<StepMade> made;
    std::unique_ptr<GmGeom> geom = c.start();
    const long madeBefore = GmFaceBoxIndex::madeWhole();
    for (int i = 0; i < c.steps; ++i) {
        chains::ChainStep step = c.step(i);
        const long editedBefore = booleans_edited_in_place();
        try {
            chains::Apply(*geom, step);
        } catch (const SgError &e) {
            ADD_FAILURE() << c.name << ", step " << i << ": " << e.what();
            break;
        }
        const GmCheckedMeasures *m = geom->certified();
        if (!m) {
            ADD_FAILURE() << c.name << ", step " << i << ": not certified";
            break;
        }
        made.push_back({geom->faceCount(), geom->nodeCount(), m->volume, m->area, CornersHash(*geom),
                        booleans_edited_in_place() > editedBefore});
        if (leave && i % 10 == 9) {
            if (std::shared_ptr<GmFaceBoxIndex> held = geom->faceIndex()) {
                ExpectSameAsWalk(*geom, *held, {}, std::string(c.name) + ", after step " + std::to_string(i));
            }
        }
    }
    indexesMade = GmFaceBoxIndex::madeWhole() - madeBefore;
    set_far_faces_left_in_place(true);
    return made;
}

// Chains of booleans edited in place: with A's far faces left where they
// are, each step's result is the one made reading every face, bit for bit
// and face for face, edited in place or not alike; the index the solid
// holds after a step is the one a walk of its faces gives, and it is made
// whole only a few times over a chain.
TEST_F(FaceBoxIndex, ChainsLeavingFarFacesMakeWhatReadingEveryFaceMakes)
{
    set_boolean_validation(true);
    const Chain cases[] = {
        {"turned primitives about a slab's top", chains::WideSlab, chains::TurnedPrimitive, 200},
        {"cavities hollowed out of a slab", chains::LongSlab, chains::Cavity, 70},
        {"a tower of blocks", chains::TowerBase, chains::Block, 60},
        {"spheres dented into and bumped onto a ball", chains::Ball, chains::BallDentOrBump, chains::kDents},
        {"pits dug into a slab's top, cavities beneath", chains::PittedSlab, chains::PitOrCavity, 60},
    };
    for (const Chain &c : cases) {
        long readingAll = 0, leaving = 0;
        const std::vector<StepMade> expected = RunChain(c, false, readingAll);
        const std::vector<StepMade> made = RunChain(c, true, leaving);
        ASSERT_EQ(made.size(), expected.size()) << c.name;
        int inPlace = 0;
        for (size_t i = 0; i < made.size(); ++i) {
            EXPECT_TRUE(made[i] == expected[i])
                << c.name << ", step " << i << ": faces " << made[i].faces << " / " << expected[i].faces
                << ", volume " << made[i].volume << " / " << expected[i].volume << ", in place " << made[i].inPlace
                << " / " << expected[i].inPlace;
            inPlace += made[i].inPlace;
        }
        // Made once, and again only after a step not edited in place (a
        // new geometry): the edits keep it up, and it follows the faces
        // when the solid gives back the records of what they removed.
        EXPECT_LE(leaving, c.steps - inPlace + 1) << c.name << ": " << inPlace << " steps in place";
            }
}

// A chain read from scene text as a user writes one: a slab, then each
// step the union or the difference of the step before and a sphere, cube,
// cone, cylinder or torus of its own size, turned its own way and placed
// about the slab's top (cones' and cylinders' caps are faces of many
// corners, the slab's top gains a hole a step).
std::string SceneChain(int steps)
{
    auto number = [](double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.4f", v);
        return std::string(text);
    };
    std::string text = "Separator {\nCube { width 20 height 1 depth 10 }\n}\n";
    for (int i = 0; i < steps; ++i) {
        const double size = 0.3 + 0.6 * chains::Draw(i, 0);
        Vec3 axis(chains::Draw(i, 4) - 0.5, chains::Draw(i, 5) - 0.5, chains::Draw(i, 6) - 0.5);
        axis = axis / axis.Length();
        std::string shape, scale;
        switch (static_cast<int>(5.0 * chains::Draw(i, 8))) {
        case 0:
            shape = "Sphere { radius " + number(size) + " }";
            break;
        case 1:
            shape = "Cube { width " + number(1.5 * size) + " height " + number(size) + " depth " + number(1.2 * size) + " }";
            break;
        case 2:
            shape = "Cone { bottomRadius " + number(size) + " height " + number(2 * size) + " }";
            break;
        case 3:
            shape = "Cylinder { radius " + number(0.7 * size) + " height " + number(2 * size) + " }";
            break;
        default:
            shape = "Torus { }";
            scale = "\tscaleFactor (" + number(size) + "," + number(size) + "," + number(size) + ")\n";
            break;
        }
        const std::string operand = "Separator {\nTransform {\n\ttranslation (" + number(-9 + 18 * chains::Draw(i, 1)) +
                                    "," + number(-0.3 + 0.9 * chains::Draw(i, 2)) + "," +
                                    number(-4 + 8 * chains::Draw(i, 3)) + ")\n\trotation (" + number(axis.x) + "," +
                                    number(axis.y) + "," + number(axis.z) + ") " + number(6 * chains::Draw(i, 7) - 3) +
                                    "\n" + scale + "}\n" + shape + "\n}\n";
        text = "Boolean {\n\toperation " + std::string(chains::Draw(i, 9) < 0.5 ? "0" : "2") + "\nSeparator {\n" + text +
               "}\n" + operand + "}\n";
    }
    return "#VRML V1.0 ascii\nSeparator {\n" + text + "}\n";
}

std::string FileText(const std::string &path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Scene chains evaluated with A's far faces left in place or read: the
// same solid, face for face and corner for corner. One is made here; the
// other, of a hundred steps, is one the chain benchmark writes, whose
// steps cut a slab's top of more holes than the cut arranges (GmImprint::
// arrange) next to the walls of the holes before.
TEST_F(FaceBoxIndex, SceneChainsLeavingFarFacesMakeWhatReadingEveryFaceMakes)
{
    const std::string chainFile = FENNIX_TEST_DATA "/boolean_chain_of_a_hundred_primitives.kvrx";
    const std::string texts[] = {SceneChain(110), FileText(chainFile)};
    ASSERT_GT(texts[1].size(), 1000u) << chainFile;
    for (const std::string &text : texts) {
        RunOnOwnStack(size_t{1} << 28, [&] {
            StepMade made[2];
            for (int leave = 0; leave < 2; ++leave) {
                set_far_faces_left_in_place(leave != 0);
                std::istringstream in(text);
                Vrml1InStream stream(in, "chain.kvrx");
                stream.SetNotifyUser(false);
                SgRef<SgSeparator> root(new SgSeparator);
                ASSERT_TRUE(SgOpenAction::ReadScene(stream, *root)) << stream.FormatMessages();
                SgNode *node = root.get();
                while (node && node->GetClassID() != SgBoolean::ClassID() && node->GetNumChildren() > 0) {
                    node = node->GetChild(node->GetNumChildren() - 1);
                }
                ASSERT_TRUE(node && node->GetClassID() == SgBoolean::ClassID());
                GmGeom *result = SgGeomAction::EvaluateBoolean(static_cast<SgBoolean *>(node));
                ASSERT_NE(result, nullptr);
                EXPECT_TRUE(SgGeomAction::FindFailedBooleans(root.get()).empty());
                made[leave] = {result->faceCount(), result->nodeCount(), result->volume(), result->area(),
                               CornersHash(*result), false};
            }
            set_far_faces_left_in_place(true);
            EXPECT_TRUE(made[0] == made[1]) << "faces " << made[1].faces << " / " << made[0].faces << ", volume "
                                            << made[1].volume << " / " << made[0].volume;
        });
    }
}

}  // namespace
}  // namespace face_box_index
