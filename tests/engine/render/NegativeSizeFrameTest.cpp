// A shape of a negative size is drawn as the shape of its magnitude: lit
// from the front, every shape looks at a grid of probe points as it does
// with the positive size (a box drawn inside out showed its inner faces,
// lit from behind, or none at all).
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/engine/render/SceneTextFrameFixture.h"

using rendertest::Near;
using rendertest::Pixel;
using rendertest::SceneTextFrameFixture;

namespace {

class NegativeSizeFrameTest : public SceneTextFrameFixture {};

struct ShapeCase {
    const char *text;  // %S: the size tried, as it is and negated
    double size;
};

const ShapeCase kShapes[] = {
    {"Cube { width %S height 1.5 depth 1 }", 2.0},
    {"Cube { width 1.5 height %S depth %S }", 1.2},
    {"Box { width %S depth 1 height 1 }", 2.0},
    {"Sphere { radius %S }", 1.2},
    {"GeoSphere { radius %S }", 1.1},
    {"Cylinder { radius %S height 1.5 }", 0.9},
    {"Cylinder { radius 0.9 height %S }", 1.5},
    {"Cone { bottomRadius %S height 1.5 }", 1.0},
    {"Cone { bottomRadius 1 height %S }", 1.5},
    {"Torus { radius1 %S radius2 0.4 }", 1.2},
    {"Torus { radius1 1.2 radius2 %S }", 0.4},
};

std::string Scene(const char *shape, double size)
{
    std::string node = shape;
    for (size_t at = node.find("%S"); at != std::string::npos; at = node.find("%S"))
        node.replace(at, 2, std::to_string(size));
    // Turned a little, so that more than one face of a box is seen.
    return "#VRML V1.0 ascii\nSeparator {\n LightModel { model 1 }\n DirectionalLight { direction 0.3 -0.2 -1 }\n"
           " Material { diffuseColor 1 1 0 }\n Rotation { rotation 1 1 0 0.5 }\n " +
           node + "\n}\n";
}

} // namespace

TEST_F(NegativeSizeFrameTest, AShapeOfANegativeSizeIsDrawnAsItsMagnitude)
{
    constexpr int kProbes = 7;
    for (const ShapeCase &c : kShapes) {
        ReadIntoScene(Scene(c.text, c.size));
        ASSERT_TRUE(Render()) << c.text;
        Pixel positive[kProbes][kProbes];
        int covered = 0;
        for (int i = 0; i < kProbes; ++i)
            for (int j = 0; j < kProbes; ++j) {
                positive[i][j] = At(8 + 8 * i, 8 + 8 * j);
                covered += Near(positive[i][j], rendertest::kBackground) ? 0 : 1;
            }
        ASSERT_GT(covered, 0) << c.text << ": the positive size draws nothing at the probes";
        // Where the reader says the size is out of the standard's range, it
        // says how the shape takes it (the standard's own shapes; this
        // system's shapes are read silently).
        std::istringstream in(Scene(c.text, -c.size));
        Vrml1InStream stream(in, "frame.wrl");
        stream.SetNotifyUser(false);
        m_scene->Clear();
        ASSERT_TRUE(SgOpenAction::ReadScene(stream, *m_scene)) << stream.FormatMessages();
        if (!stream.GetMessages().empty()) {
            EXPECT_NE(stream.FormatMessages().find("takes its magnitude"), std::string::npos)
                << c.text << ": " << stream.FormatMessages();
        }
        ASSERT_TRUE(Render()) << c.text;
        for (int i = 0; i < kProbes; ++i)
            for (int j = 0; j < kProbes; ++j)
                EXPECT_TRUE(Near(At(8 + 8 * i, 8 + 8 * j), positive[i][j], 8))
                    << c.text << " of size " << -c.size << " at (" << 8 + 8 * i << ", " << 8 + 8 * j << ")";
    }
}
