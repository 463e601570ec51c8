// Finding nodes by class and by name: which nodes match, in what order, by
// which paths, and where the search stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/actions/SgFindAction.h"
#include "engine/core/SgGroup.h"
#include "engine/core/SgPathList.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/nodes/geometry/SgCube.h"
#include "engine/nodes/geometry/SgOffset.h"
#include "engine/nodes/geometry/SgPolyLine.h"
#include "engine/nodes/properties/SgLight.h"
#include "engine/nodes/properties/SgMaterial.h"
#include "engine/nodes/properties/SgTransform.h"

namespace {

// Makes a default node of type T, names it and appends it as the last child of group, so the call
// order in SetUp fixes each child's index; the node is returned so SetUp can add children below
// it, as it does for outer and inner.
template <class T>
T *AddNamed(SgGroup *group, const char *name)
{
    auto *node = new T;
    node->SetName(name);
    group->AddChild(node);
    return node;
}

// Joins the names with single spaces and no leading separator: {red, blue} gives "red blue", and
// an empty list gives "".
std::string Names(const std::vector<SgNode *> &nodes)
{
    std::string text;
    for (SgNode *node : nodes)
        text += (text.empty() ? "" : " ") + node->GetName();
    return text;
}

// Walks the path from index 0, the head, to its end, joining names with "/": root, outer, inner
// gives "root/outer/inner".
std::string Names(const SgPath &path)
{
    std::string text;
    for (int i = 0; i < path.GetCount(); ++i)
        text += (text.empty() ? "" : "/") + path[i]->GetName();
    return text;
}

// root { move, outer { red, box, inner { Cube, blue, lamp } }, offset [ curve ] }
// where box is a cube and Cube a transform named so.
class SgFindActionTest : public ::testing::Test {
protected:
    // Child order matters to the cases: root holds move (0), outer (1) and offset (2), and outer
    // holds red, box and inner (2). So r->GetChild(1)->GetChild(2) is inner.
    void SetUp() override
    {
        m_root = new SgSeparator;
        m_root->SetName("root");
        AddNamed<SgTransform>(m_root, "move");
        auto *outer = AddNamed<SgSeparator>(m_root, "outer");
        AddNamed<SgMaterial>(outer, "red");
        AddNamed<SgCube>(outer, "box");
        auto *inner = AddNamed<SgSeparator>(outer, "inner");
        AddNamed<SgTransform>(inner, "Cube");
        AddNamed<SgMaterial>(inner, "blue");
        AddNamed<SgDirLight>(inner, "lamp");
        auto *offset = AddNamed<SgOffset>(m_root, "offset");
        // curve is set into slot 0 of offset's polyline rather than added as a child, so only a
        // search that looks inside the procedural shape can reach it.
        auto *curve = new SgPolyLine;
        curve->SetName("curve");
        offset->SetPolyline(curve, 0, false);
    }

    SgRef<SgSeparator> m_root;
};

TEST_F(SgFindActionTest, LookupReturnsTheFirstMatchOrNull)
{
    struct Case {
        const char *what;
        SgNode *(*lookup)(SgNode *root);
        const char *found; // null: no match
    };
    // "Cube" from root gives box and not the transform named Cube: box is a cube that comes
    // earlier in depth-first order. From inner only the name rule matches. "Material" gives red
    // because red comes before blue.
    const Case cases[] = {
        {"name of a node", [](SgNode *r) { return FindNodeByName::Lookup("blue", r); }, "blue"},
        {"class name without its prefix", [](SgNode *r) { return FindNodeByName::Lookup("Material", r); }, "red"},
        {"whichever rule matches first", [](SgNode *r) { return FindNodeByName::Lookup("Cube", r); }, "box"},
        {"a node named like a class",
         [](SgNode *r) { return FindNodeByName::Lookup("Cube", r->GetChild(1)->GetChild(2)); }, "Cube"},
        {"names are case-sensitive", [](SgNode *r) { return FindNodeByName::Lookup("material", r); }, nullptr},
        {"unknown name", [](SgNode *r) { return FindNodeByName::Lookup("nothing", r); }, nullptr},
        {"exact class", [](SgNode *r) { return FindNodeByClassID::Lookup(SgDirLight::ClassID(), r); }, "lamp"},
        {"derived classes do not match",
         [](SgNode *r) { return FindNodeByClassID::Lookup(SgLight::ClassID(), r); }, nullptr},
        {"inside a procedural shape",
         [](SgNode *r) { return FindNodeByClassID::Lookup(SgPolyLine::ClassID(), r); }, "curve"},
        {"the root itself", [](SgNode *r) { return FindNodeByName::Lookup("root", r); }, "root"},
    };
    for (const Case &c : cases) {
        SgNode *found = c.lookup(m_root);
        // A null expected name means no match, and any node found is printed by name.
        if (!c.found)
            EXPECT_EQ(found, nullptr) << c.what << ": found " << (found ? found->GetName() : "");
        else
            EXPECT_TRUE(found && found->GetName() == c.found)
                << c.what << ": expected " << c.found << ", found " << (found ? found->GetName() : "nothing");
    }
}

TEST_F(SgFindActionTest, AllMatchesComeDepthFirstWithTheirPaths)
{
    FindNodeByClassID separators(SgSeparator::ClassID());
    SgFindAction find(&separators);
    // The later tests leave m_bFirstOnly unset and get one match, so the default stops at the
    // first; it is cleared here to collect every match.
    find.m_bFirstOnly = false;
    ASSERT_TRUE(find.Apply(m_root)) << find.GetError();
    // m_Found lists matches in pre-order, and m_FoundPaths holds one path per match in the same
    // order, so index 2 is the path to inner.
    EXPECT_EQ(Names(find.m_Found), "root outer inner") << "parents come before their children";
    ASSERT_EQ(find.m_FoundPaths.size(), 3u);
    EXPECT_EQ(Names(find.m_FoundPaths[2]), "root/outer/inner");

    FindNodeByName materials("Material");
    SgFindAction all(&materials);
    all.m_bFirstOnly = false;
    ASSERT_TRUE(all.Apply(m_root)) << all.GetError();
    EXPECT_EQ(Names(all.m_Found), "red blue");
    ASSERT_EQ(all.m_FoundPaths.size(), 2u);
    EXPECT_EQ(Names(all.m_FoundPaths[1]), "root/outer/inner/blue");
}

TEST_F(SgFindActionTest, FirstOnlyStopsAtTheFirstMatchOnEveryApply)
{
    FindNodeByName materials("Material");
    SgFindAction find(&materials);
    ASSERT_TRUE(find.Apply(m_root));
    EXPECT_EQ(Names(find.m_Found), "red");
    // The stop of the first search must not end the second before it starts.
    find.m_Found.clear();
    find.m_FoundPaths.clear();
    ASSERT_TRUE(find.Apply(m_root));
    EXPECT_EQ(Names(find.m_Found), "red") << "a reused action found nothing";
}

TEST_F(SgFindActionTest, WithoutMatchOrPredicateNothingIsFound)
{
    FindNodeByName nothing("nothing");
    SgFindAction find(&nothing);
    find.m_bFirstOnly = false;
    ASSERT_TRUE(find.Apply(m_root));
    EXPECT_TRUE(find.m_Found.empty());
    // An action built without a predicate still reports success from Apply, but it matches
    // nothing.
    SgFindAction blind;
    ASSERT_TRUE(blind.Apply(m_root));
    EXPECT_TRUE(blind.m_Found.empty());
}

} // namespace

TEST_F(SgFindActionTest, PathToAProfileIsThePathItsFathersGive)
{
    FindNodeByName byName("curve");
    SgFindAction find(&byName);
    ASSERT_TRUE(find.Apply(m_root)) << find.GetError();
    ASSERT_EQ(find.m_FoundPaths.size(), 1u);
    SgPathList fromFathers;
    SgPath tail;
    // The found node's path is rebuilt upward through its parents, starting from an empty tail.
    // The count of 4 shows that offset holds curve below a separator of its own.
    fromFathers.PathsFromNode(find.m_Found[0], tail, nullptr);
    ASSERT_EQ(fromFathers.GetCount(), 1);
    const SgPath built = fromFathers.GetAt(fromFathers.GetFirst());
    EXPECT_TRUE(find.m_FoundPaths[0] == built)
        << "found " << Names(find.m_FoundPaths[0]) << ", built " << Names(built);
    EXPECT_EQ(find.m_FoundPaths[0].GetCount(), 4) << "root, offset, its separator, curve";
}

namespace {

// Forty levels that each hold the level below twice, a cube at the bottom and
// a light beside the top: a search for the first match looks below each
// shared level once, so it ends whether or not there is a match.
TEST(SgFindActionSharing, ASearchForTheFirstMatchLooksBelowASharedNodeOnce)
{
    // Each level holds the level below twice, so a walk that did not remember shared nodes would
    // make about 2^40 visits to reach the cube.
    SgRef<SgNode> below = new SgCube;
    for (int i = 0; i < 40; ++i) {
        SgRef<SgSeparator> level = new SgSeparator;
        level->AddChild(below.get());
        level->AddChild(below.get());
        // below takes the new level before that level's SgRef leaves scope, and the level holds
        // the previous one as its child.
        below = level.get();
    }
    SgRef<SgSeparator> root = new SgSeparator;
    root->AddChild(below.get());
    // The lamp comes after the whole shared chain, so finding it means the search got past all 40
    // levels.
    AddNamed<SgPointLight>(root.get(), "lamp");

    struct Case {
        const char *what;
        int classId;
        const char *found;
    };
    const Case cases[] = {
        {"the cube at the bottom", SgCube::ClassID(), ""},
        {"the light after the shared levels", SgPointLight::ClassID(), "lamp"},
        {"a class the scene does not hold", SgMaterial::ClassID(), nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FindNodeByClassID match(c.classId);
        SgFindAction find(&match);
        EXPECT_TRUE(find.Apply(root)) << find.GetError();
        ASSERT_EQ(find.m_Found.size(), c.found ? 1u : 0u);
        if (c.found) {
            EXPECT_EQ(find.m_Found[0]->GetName(), c.found);
        }
        // Visiting each of the 40 levels once, plus the cube, root and lamp, is well under 100
        // visits. A material search finds nothing and must still stay within this bound.
        EXPECT_LE(find.GetVisitCount(), 100u);
    }
}

} // namespace
