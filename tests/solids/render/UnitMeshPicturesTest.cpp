// A primitive drawn as the unit mesh of its shape under a scale looks as it
// did drawn from a mesh of its own size: every scene of tests/data, drawn as
// it is and again with each such primitive replaced by a face set of its
// mesh at its size (what the primitive drew before unit meshes), differs
// in at most 0.5 % of the pixels, each by at most 2 steps a channel.
#include "tests/engine/viewer/ViewerFixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/core/SgGroup.h"
#include "engine/nodes/geometry/SgGeometricShape.h"
#include "solids/Solvane.h"
#include "engine/document/SgDocumentFiles.h"

namespace {

using namespace viewertest;

// The tolerance the pictures keep to.
constexpr double kMostPixelsChanged = 0.005;
constexpr int kMostStepsChanged = 2;

struct Difference {
    long changed = 0;  // pixels that differ in any channel
    int steps = 0;     // the largest difference of one channel
};

Difference Compare(const std::vector<unsigned char> &a, const std::vector<unsigned char> &b)
{
    Difference d;
    for (size_t at = 0; at + 3 < a.size() && at + 3 < b.size(); at += 4) {
        int most = 0;
        for (int c = 0; c < 3; ++c)
            most = std::max(most, std::abs(int(a[at + c]) - int(b[at + c])));
        if (most > 0)
            ++d.changed;
        d.steps = std::max(d.steps, most);
    }
    return d;
}

// The scenes of tests/data that name a primitive a unit mesh can stand for;
// the others draw the same whatever this does (and some are made to run
// into the work bounds, which takes long).
std::vector<std::string> SceneFiles()
{
    static const std::regex kPrimitive("\\b(Sphere|Cone|Cylinder|Box|Plane|Torus|GeoSphere)\\b");
    std::vector<std::string> scenes;
    for (const auto &entry : std::filesystem::directory_iterator(FENNIX_TEST_DATA)) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".kvrx" && extension != ".wrl")
            continue;
        std::ifstream in(entry.path());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Hints that the file's faces run counter-clockwise turn the culling
        // of a face set, while a primitive keeps its own winding whatever the
        // hints say: there a face set standing in for a primitive is not what
        // the primitive drew, at any size.
        if (text.find("COUNTERCLOCKWISE") != std::string::npos)
            continue;
        if (std::regex_search(text, kPrimitive))
            scenes.push_back(entry.path().string());
    }
    std::sort(scenes.begin(), scenes.end());
    return scenes;
}

// Puts a face set of its mesh at its size in the place of every primitive
// below `node` that a unit mesh stands for; returns how many it replaced.
int ReplaceScaledShapes(SgNode *node, std::set<SgNode *> &seen)
{
    if (!node || !node->IsGroup() || !seen.insert(node).second)
        return 0;
    auto *group = static_cast<SgGroup *>(node);
    int replaced = 0;
    const std::vector<SgNode *> children = group->GetChildList();
    for (SgNode *child : children) {
        if (!child->IsGeometricShape()) {
            replaced += ReplaceScaledShapes(child, seen);
            continue;
        }
        auto *shape = static_cast<SgGeometricShape *>(child);
        if (shape->GetResultScale() == Vec3(1.0, 1.0, 1.0))
            continue;
        SgRef<SgShape> sized = shape->GetSizedResult();
        if (sized && group->AddChildBefore(sized.get(), child)) {
            group->DeleteChild(child);
            ++replaced;
        }
    }
    return replaced;
}

// Scenes read and drawn as the host does, solids and all.
class UnitMeshPicturesTest : public ViewerFixtureT<160, 120> {
protected:
    void SetUp() override
    {
        solvane::Solvane::Init();
        ViewerFixtureT<160, 120>::SetUp();
    }
};

} // namespace

TEST_F(UnitMeshPicturesTest, EveryTestSceneLooksAsItDidAtItsOwnSizes)
{
    int compared = 0;
    int replaced = 0;
    for (const std::string &scene : SceneFiles()) {
        SCOPED_TRACE(scene);
        SgSeparator *defaultView = Viewport()->GetNodara();
        if (m_document->Files().OpenFile(scene.c_str(), true) != SgDocumentFiles::kReadDone)
            continue;
        if (Viewport()->GetNodara() == defaultView)
            Viewport()->Focus(nullptr, 1.1);
        // Frames after the first, which differs from them where a view
        // first frames its scene; a scene that does not draw the same again
        // (particles, a clock) cannot tell anything here.
        Render();
        Render();
        const std::vector<unsigned char> drawn = m_context.ReadFrontPixels();
        Render();
        if (Compare(drawn, m_context.ReadFrontPixels()).changed > 0)
            continue;
        std::set<SgNode *> seen;
        const int here = ReplaceScaledShapes(Root(), seen);
        if (here == 0)
            continue;
        Render();
        Render();
        const Difference d = Compare(drawn, m_context.ReadFrontPixels());
        const long pixels = long(kWidth) * kHeight;
        EXPECT_LE(d.changed, long(kMostPixelsChanged * pixels))
            << d.changed << " of " << pixels << " pixels changed with " << here << " primitives at their sizes";
        EXPECT_LE(d.steps, kMostStepsChanged) << "with " << here << " primitives at their sizes";
        replaced += here;
        ++compared;
    }
    EXPECT_GE(compared, 6) << "too few scenes drew primitives from unit meshes to tell";
    // (The workshop scene, left out above, brought 14 of them.)
    EXPECT_GE(replaced, 20) << "too few primitives were drawn from unit meshes to tell";
}
