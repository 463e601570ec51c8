// Cones and cylinders of another program's file stand along y, this
// system's along z. A shape that ends its separator's block after the
// transform placing it is turned by that transform, which costs no node; any
// other is stood in a separator and quarter turn of its own. Either way every
// shape lands where the standard puts it, the same as in a separator of its
// own, and a save keeps that place.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/SgNodara.h"
#include "engine/actions/SgGetTransformAction.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/nodes/geometry/SgCone.h"
#include "engine/nodes/geometry/SgCylinder.h"
#include "engine/scenetext/SgOpenAction.h"
#include "engine/scenetext/Vrml1InStream.h"
#include "tests/engine/scenetext/SceneTextTestSupport.h"

namespace {

const std::string kForeign = "#VRML V1.0 ascii\n\n";

struct Scene {
    SgRef<SgSeparator> root;
    std::string report;
};

Scene Read(const std::string &text)
{
    std::istringstream in(text);
    Vrml1InStream stream(in, "upright.wrl");
    stream.SetNotifyUser(false);
    Scene scene;
    scene.root = new SgSeparator;
    EXPECT_TRUE(SgOpenAction::ReadScene(stream, *scene.root)) << text;
    scene.report = stream.FormatMessages();
    return scene;
}

// The cones and cylinders below `node` in traversal order (a shape used
// twice is listed twice), and the separators.
void Walk(SgNode *node, std::vector<SgNode *> &shapes, int &separators)
{
    if (node->GetClassID() == SgCone::ClassID() || node->GetClassID() == SgCylinder::ClassID())
        shapes.push_back(node);
    if (node->GetClassID() == SgSeparator::ClassID())
        ++separators;
    for (int i = 0; i < node->GetNumChildren(); ++i)
        Walk(node->GetChild(i), shapes, separators);
}

Mat4 PlaceOf(SgNode *root, SgNode *shape)
{
    SgGetTransformAction action(shape);
    EXPECT_TRUE(action.Apply(root));
    return action.GetMatrix();
}

// Every shape of `got` where the one of `want` at its place in traversal
// order is (the first path to a shared shape is the one compared).
void ExpectSamePlaces(SgNode *got, SgNode *want, const std::string &what)
{
    std::vector<SgNode *> gotShapes, wantShapes;
    int separators = 0;
    Walk(got, gotShapes, separators);
    Walk(want, wantShapes, separators);
    ASSERT_EQ(gotShapes.size(), wantShapes.size()) << what;
    for (size_t i = 0; i < gotShapes.size(); ++i) {
        const Mat4 a = PlaceOf(got, gotShapes[i]);
        const Mat4 b = PlaceOf(want, wantShapes[i]);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                ASSERT_NEAR(a[r][c], b[r][c], 1e-9) << what << "\nshape " << i << ", matrix row " << r << " column " << c;
    }
}

int SeparatorsOf(SgNode *root)
{
    std::vector<SgNode *> shapes;
    int separators = 0;
    Walk(root, shapes, separators);
    return separators;
}

// The same text with an empty group after each shape: nothing is drawn
// there, and every shape gets its separator of its own, as the reader once
// gave them all.
std::string InOwnSeparators(std::string text, const std::vector<std::string> &shapes)
{
    for (const std::string &shape : shapes) {
        for (size_t at = text.find(shape); at != std::string::npos; at = text.find(shape, at + 1))
            text.insert(at + shape.size(), " Group { }");
    }
    return text;
}

struct LayoutCase {
    const char *name;
    const char *objects;
    // The separators the reader adds to those of the text, counted as a
    // traversal meets them (a shared one at each use).
    int addedSeparators;
};

const char *const kShapes[] = {"Cone { bottomRadius 0.7 height 1.6 }", "Cylinder { radius 0.4 height 2.5 }"};

const LayoutCase kLayouts[] = {
    {"after its transform", "Separator { Transform { translation 1 2 3 } %S }", 0},
    {"after its transform and a material",
     "Separator { Transform { translation -1 0 4 rotation 0 0 1 0.5 } Material { diffuseColor 1 0 0 } %S }", 0},
    {"under a scale of three sizes", "Separator { Transform { translation 0 1 0 scaleFactor 1 2 0.5 } %S }", 0},
    {"after a standard translation", "Separator { Translation { translation 2 0 0 } %S }", 0},
    {"after a standard rotation", "Separator { Rotation { rotation 1 1 0 0.8 } %S }", 0},
    {"after a standard scale", "Separator { Scale { scaleFactor 3 1 2 } %S }", 0},
    {"turned about a centre", "Separator { Transform { translation 4 0 0 center 0 1 0 rotation 1 0 0 0.3 } %S }", 1},
    {"scaled along a turned axis",
     "Separator { Transform { scaleOrientation 0 0 1 0.7 scaleFactor 2 1 1 } %S }", 1},
    {"under a matrix", "Separator { MatrixTransform { matrix 1 0 0 0 0 1 0 0 0 0 1 0 5 6 7 1 } %S }", 1},
    {"with a sibling after it", "Separator { Transform { translation 1 0 0 } %S Cube { } }", 1},
    {"with a transform after it", "Separator { Transform { translation 1 0 0 } %S Translation { translation 0 3 0 } Sphere { } }", 1},
    {"without a transform", "Separator { Material { } %S }", 1},
    {"after a shape", "Separator { Transform { translation 1 0 0 } Sphere { } %S }", 1},
    {"after a named transform", "Separator { DEF place Transform { translation 1 0 0 } %S } Separator { USE place Cube { } }", 1},
    {"named", "Separator { Transform { translation 1 0 0 } DEF it %S } Separator { Translation { translation 0 5 0 } USE it }", 2},
    {"in a group", "Group { Transform { translation 1 0 0 } %S } Sphere { }", 1},
    {"in a transform separator", "TransformSeparator { Transform { translation 1 0 0 } %S } Sphere { }", 1},
    {"at the top level after a translation", "Translation { translation 0 0 2 } %S", 0},
};

class Vrml1UprightShapesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SgNodara::Init(); }
};

TEST_F(Vrml1UprightShapesTest, ConesAndCylindersLandWhereTheirOwnSeparatorsPutThem)
{
    for (const LayoutCase &layout : kLayouts) {
        for (const char *shape : kShapes) {
            std::string objects = layout.objects;
            objects.replace(objects.find("%S"), 2, shape);
            const std::string text = kForeign + "Separator {\n" + objects + "\n}\n";
            const std::string what = std::string(layout.name) + ": " + shape;
            const Scene read = Read(text);
            const Scene own = Read(InOwnSeparators(text, {shape}));
            EXPECT_EQ(read.report, own.report) << what;
            ExpectSamePlaces(read.root.get(), own.root.get(), what);
            // The file's own separators, its top one and the reader's root.
            int written = 0;
            for (size_t at = text.find("Separator"); at != std::string::npos; at = text.find("Separator", at + 1))
                ++written;
            if (text.find("TransformSeparator") != std::string::npos)
                --written;
            EXPECT_EQ(SeparatorsOf(read.root.get()), 1 + written + layout.addedSeparators) << what;
            // Saved and read again: the same places.
            const Scene again = Read(WriteScene(read.root.get()));
            ExpectSamePlaces(again.root.get(), own.root.get(), what + ", saved and read again");
        }
    }
}

// Objects as modellers write them, each of a place, turn, scale, shape and
// size of its own, some with a node after the shape: wherever the reader
// stands a shape, it stands where a separator of its own would.
TEST_F(Vrml1UprightShapesTest, GeneratedObjectsLandWhereTheirOwnSeparatorsPutThem)
{
    std::mt19937 random(88);
    std::uniform_real_distribution<double> number(-5.0, 5.0);
    std::uniform_real_distribution<double> size(0.1, 3.0);
    std::uniform_int_distribution<int> choice(0, 5);
    std::ostringstream text;
    text.precision(9);
    text << kForeign << "Separator {\n";
    std::vector<std::string> shapes;
    int folded = 0;
    constexpr int kObjects = 120;
    for (int i = 0; i < kObjects; ++i) {
        text << "Separator { Transform { translation " << number(random) << ' ' << number(random) << ' '
             << number(random);
        const int kind = choice(random);
        if (kind == 1 || kind == 4)
            text << " rotation " << number(random) << ' ' << number(random) << ' ' << number(random) << ' '
                 << number(random);
        if (kind == 2 || kind == 4)
            text << " scaleFactor " << size(random) << ' ' << size(random) << ' ' << size(random);
        if (kind == 3)
            text << " scaleFactor " << 2 << ' ' << 2 << ' ' << 2 << " scaleOrientation 1 0 0 0.4";
        text << " }";
        if (choice(random) % 2)
            text << " Material { diffuseColor 0 0 1 }";
        std::ostringstream shape;
        shape.precision(9);
        if (i % 2)
            shape << "Cone { bottomRadius " << size(random) << " height " << size(random) << " }";
        else
            shape << "Cylinder { radius " << size(random) << " height " << size(random) << " }";
        shapes.push_back(shape.str());
        text << ' ' << shape.str();
        const bool followed = choice(random) == 0;
        if (followed)
            text << " Sphere { radius 0.2 }";
        if (!followed && kind != 3)
            ++folded;
        text << " }\n";
    }
    text << "}\n";
    const Scene read = Read(text.str());
    const Scene own = Read(InOwnSeparators(text.str(), shapes));
    ExpectSamePlaces(read.root.get(), own.root.get(), "generated objects");
    // The top separator, the objects' and a separator for each shape that
    // could not be turned by its transform.
    EXPECT_EQ(SeparatorsOf(read.root.get()), 2 + kObjects + (kObjects - folded));
    const Scene again = Read(WriteScene(read.root.get()));
    ExpectSamePlaces(again.root.get(), own.root.get(), "generated objects, saved and read again");
}

} // namespace
