#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/actions/SgBoundingBoxAction.h"
#include "engine/core/SgPath.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/core/SgStateAccessors.h"
#include "engine/nodes/geometry/SgFaceSet.h"
#include "engine/nodes/geometry/SgPolyLine.h"
#include "engine/nodes/geometry/SgScatter.h"
#include "engine/nodes/geometry/SgScatterCollector.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgTransform.h"
#include "tests/engine/core/StateTestSupport.h"
#include "tests/engine/nodes/geometry/ExtrusionTestSupport.h"

namespace {

// Records where each visit of one action class finds it: the origin and the
// z axis of the transform in force.
struct Probe {
    SgRef<StateTestNode> node = new StateTestNode;
    std::vector<Vec3> origins;
    std::vector<Vec3> axes;

    // The callback captures this, so a Probe must stay where it was built; Scene holds its probes
    // as members for that reason. Visits by other action classes are ignored. MultPoint gives the
    // translated origin, while MultDirection maps the z axis without the translation.
    explicit Probe(int actionClass)
    {
        node->m_visit = [this, actionClass](SgAction *action, StateTestNode *) {
            if (action->GetClassID() != actionClass)
                return;
            const Mat4 m = GetActionTransform(action);
            origins.push_back(m.MultPoint(Vec3(0, 0, 0)));
            axes.push_back(m.MultDirection(Vec3(0, 0, 1)));
        };
    }
};

// A scatter whose first child is the source and whose second is the target, wired in that order in
// the constructor.
struct Scene {
    SgRef<SgScatter> scatter = new SgScatter;
    SgRef<SgObject> source = new SgObject;
    SgRef<SgObject> target = new SgObject;
    Probe copies;
    Probe targets;

    Scene(SgNode *targetShape, int actionClass) : copies(actionClass), targets(actionClass)
    {
        source->AddChild(copies.node.get());
        target->AddChild(targets.node.get());
        // The shape is added after the probe, so the target probe is visited before the shape it
        // stands with.
        target->AddChild(targetShape);
        scatter->GetSeparator()->AddChild(source.get());
        scatter->GetSeparator()->AddChild(target.get());
    }
};

// An open polyline through (1, 0, 0) to (n, 0, 0); Line(5) gives points at x = 1 to 5.
SgRef<SgPolyLine> Line(int n)
{
    std::vector<Vec3> points;
    for (int i = 1; i <= n; ++i)
        points.emplace_back(i, 0, 0);
    return MakePolyLine(points, false);
}

class SgScatterTest : public ::testing::Test {
protected:
    void SetUp() override { InitExtrusionTests(); }
};

} // namespace

TEST_F(SgScatterTest, PlacesACopyAtEveryStrideOfPoints)
{
    struct Case {
        int skip;
        unsigned short showTarget;
        std::vector<double> xs;
        size_t targetVisits;
    };
    // Skip 0, 1 and -3 all place a copy at each of the five points, so a stride below 1 acts as 1.
    // Skip 2 takes every second point (1, 3, 5) and skip 3 every third (1, 4). A showTarget of 0
    // stops the target's visit.
    const Case cases[] = {
        {0, 1, {1, 2, 3, 4, 5}, 1}, {1, 1, {1, 2, 3, 4, 5}, 1}, {-3, 1, {1, 2, 3, 4, 5}, 1},
        {2, 1, {1, 3, 5}, 1},       {3, 0, {1, 4}, 0},
    };
    for (const Case &c : cases) {
        StateTestAction action;
        Scene scene(Line(5).get(), action.GetClassID());
        scene.scatter->m_skip.Set(c.skip);
        scene.scatter->m_showTarget.Set(c.showTarget);
        ASSERT_TRUE(action.Apply(scene.scatter.get())) << action.GetError();
        std::vector<double> xs;
        for (const Vec3 &o : scene.copies.origins) {
            xs.push_back(o.x);
            EXPECT_NEAR(o.y, 0.0, 1e-12);
        }
        EXPECT_EQ(xs, c.xs) << "skip " << c.skip;
        EXPECT_EQ(scene.targets.origins.size(), c.targetVisits) << "showTarget " << c.showTarget;
    }
}

TEST_F(SgScatterTest, ABoxPassSeesTheFirstCopyOnly)
{
    // The source is a short upright line; with the target hidden, the box
    // holds the copy at the first point alone.
    SgBoundingBoxAction boxes;
    // With a bounding-box action class, the probes record only the box pass's visits.
    Scene scene(Line(5).get(), boxes.GetClassID());
    // The source gains a line from (0, 0, 0) to (0, 0.5, 0). Moved to the first point at x = 1, it
    // spans x 1 to 1 and y 0 to 0.5.
    scene.source->AddChild(MakePolyLine(std::vector<Vec3>{{0, 0, 0}, {0, 0.5, 0}}, false).get());
    scene.scatter->m_showTarget.Set(0);
    SgPath path;
    path.Append(scene.scatter.get());
    const Range<Vec3f> box = SgBoundingBoxAction::CalcBoundingBox(path);
    // (A flat box is given a hair of thickness.)
    EXPECT_NEAR(box.GetMin().x, 1.0, 1e-3);
    EXPECT_NEAR(box.GetMax().x, 1.0, 1e-3) << "the copies at x = 2 to 5 are no part of a box pass";
    EXPECT_NEAR(box.GetMax().y, 0.5, 1e-3);
}

TEST_F(SgScatterTest, PlacesAreRelativeToTheScatterAndCopiesStandOnTheNormals)
{
    // A square facing +x, moved by the target's transform: copies stand at
    // its corners turned so that their z runs along the normal, and a
    // vertex no face uses (an empty normal list) still gets a copy, unturned.
    SgRef<SgFaceSet> square = new SgFaceSet;
    // Four corners in the x = 0 plane, plus (0, 5, 5), which the face below does not use.
    const Vec3 points[] = {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}, {0, 5, 5}};
    square->m_vertices.SetVals(5, points);
    square->InsertFace(0, 1, 2, 3, 1);
    StateTestAction action;
    Scene scene(square.get(), action.GetClassID());
    // The target's move and the outer transform both show up in the copies: copy i is expected at
    // points[i] + (10, 0, 100).
    scene.target->SetMove(Vec3(10, 0, 0));
    SgRef<SgSeparator> root = new SgSeparator;
    SgRef<SgTransform> away = new SgTransform;
    away->m_translation = Vec3(0, 0, 100);
    root->AddChild(away.get());
    root->AddChild(scene.scatter.get());
    ASSERT_TRUE(action.Apply(root.get())) << action.GetError();
    ASSERT_EQ(scene.copies.origins.size(), 5u);
    // All four corners share x = 0, so this normal lies along the x axis, and copy z axes must
    // match it.
    const Vec3 normal = square->GetFaceNormal(0);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_LT((scene.copies.origins[i] - (points[i] + Vec3(10, 0, 100))).Length(), 1e-9) << "copy " << i;
        const Vec3 axis = scene.copies.axes[i];
        EXPECT_TRUE(std::isfinite(axis.x) && std::isfinite(axis.y) && std::isfinite(axis.z)) << "copy " << i;
        if (i < 4) {
            EXPECT_LT((axis - normal).Length(), 1e-6) << "copy " << i << " stands on the face";
        }
    }
    // Copy 4's place has no normals, so it is expected to keep the turn of the copy before it.
    EXPECT_LT((scene.copies.axes[4] - normal).Length(), 1e-6) << "no normals there: the last turn stays";
}

TEST_F(SgScatterTest, NothingWithoutTwoObjectsAndBothWhereTheyStandWhenExploded)
{
    StateTestAction action;
    {
        Scene scene(Line(3).get(), action.GetClassID());
        // Removing the target leaves the scatter with a single child.
        scene.scatter->GetSeparator()->DeleteChild(scene.target.get());
        ASSERT_TRUE(action.Apply(scene.scatter.get()));
        EXPECT_TRUE(scene.copies.origins.empty()) << "one child: nothing is drawn";
    }
    {
        Scene scene(Line(3).get(), action.GetClassID());
        SgRef<SgSeparator> notAnObject = new SgSeparator;
        // A separator placed first makes the first child something other than an object.
        scene.scatter->GetSeparator()->AddChildBefore(notAnObject.get(), scene.source.get());
        ASSERT_TRUE(action.Apply(scene.scatter.get()));
        EXPECT_TRUE(scene.copies.origins.empty()) << "a first child that is no object: nothing is drawn";
        EXPECT_TRUE(scene.targets.origins.empty()) << "not even the target";
    }
    {
        Scene scene(Line(3).get(), action.GetClassID());
        // When exploded, the source is drawn once, untransformed, and the target once.
        scene.scatter->SetExploded(true);
        ASSERT_TRUE(action.Apply(scene.scatter.get()));
        ASSERT_EQ(scene.copies.origins.size(), 1u) << "exploded: the source once";
        EXPECT_EQ(scene.copies.origins[0], Vec3(0, 0, 0));
        EXPECT_EQ(scene.targets.origins.size(), 1u);
    }
}

namespace {

// Gives the places it was made with, or fails, and counts the calls.
class StandInCollector final : public SgScatterCollector {
public:
    // Each Collect call pushes one Item holding a place at (x, 0, 0) per given x, with local and
    // world equal. It returns the stored result even after pushing, so only that return value
    // marks a failure.
    StandInCollector(std::vector<double> xs, bool succeeds) : m_xs(std::move(xs)), m_succeeds(succeeds) {}
    bool Collect(SgAction *, SgNode *, SgNode *, std::vector<SgScatter::Item> &items) const override
    {
        ++calls;
        SgScatter::Item item;
        for (double x : m_xs) {
            SgScatter::Place place;
            place.local = place.world = Vec3(x, 0, 0);
            item.places.push_back(place);
        }
        items.push_back(item);
        return m_succeeds;
    }
    // Mutable because Collect is const; it counts the calls made during one Apply.
    mutable int calls = 0;

private:
    std::vector<double> m_xs;
    bool m_succeeds;
};

} // namespace

// The places come from the installed collector only: without one nothing is
// placed (the target still shows), and a collector that fails places nothing
// either.
TEST_F(SgScatterTest, PlacesComeFromTheInstalledCollectorAndNoneWithoutOne)
{
    struct Case {
        const char *what;
        bool installed;
        std::vector<double> given;
        bool succeeds;
        std::vector<double> xs;
    };
    const Case cases[] = {
        {"no collector", false, {1, 2}, true, {}},
        {"a collector with no places", true, {}, true, {}},
        {"a collector with one place", true, {7}, true, {7}},
        {"a collector with three places", true, {-2, 0, 1e6}, true, {-2, 0, 1e6}},
        {"a collector that fails", true, {1, 2}, false, {}},
    };
    // Keep the collector installed at start-up so each case can put it back.
    const SgScatterCollector *const before = SgScatterCollector::Installed();
    ASSERT_NE(before, nullptr) << "the actions layer installs its collector at start-up";
    for (const Case &c : cases) {
        const StandInCollector collector(c.given, c.succeeds);
        SgScatterCollector::Install(c.installed ? &collector : nullptr);
        StateTestAction action;
        Scene scene(Line(3).get(), action.GetClassID());
        const bool applied = action.Apply(scene.scatter.get());
        // Restored before any ASSERT, so a failing case cannot return and leave a dangling
        // collector installed.
        SgScatterCollector::Install(before);
        ASSERT_TRUE(applied) << c.what << ": " << action.GetError();
        std::vector<double> xs;
        for (const Vec3 &o : scene.copies.origins)
            xs.push_back(o.x);
        EXPECT_EQ(xs, c.xs) << c.what;
        // An installed collector is asked once per Apply; without one, nothing is asked.
        EXPECT_EQ(collector.calls, c.installed ? 1 : 0) << c.what;
        EXPECT_EQ(scene.targets.origins.size(), 1u) << c.what << ": the target shows either way";
    }
}
