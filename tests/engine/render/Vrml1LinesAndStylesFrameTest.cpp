// Line sets coloured through their material index, and the words of the draw
// style, as drawn from a file of another program, from the text this system
// writes of it, and again from display lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/render/SceneTextFrameFixture.h"

// A namespace of its own: the tests of this folder share one unity source.
namespace vrml1_lines_and_styles_frame_test {

using rendertest::FrameColumn;
using rendertest::FrameRow;
using rendertest::Near;
using rendertest::Pixel;
using rendertest::SceneTextFrameFixture;

// One pixel to check after a render and the colour that decides the check there.
struct Probe {
    int x;
    int y;
    Pixel expected;
    // The largest difference Near may find before the pixel counts as another colour; ends of
    // interpolated lines widen it to 30.
    int tolerance = 10;
    // The pixel is anything but `expected`.
    bool differs = false;
};

// One parameter of the suite; its name also names the generated tests, so it must be unique and
// hold only letters, digits or underscores.
struct StyleCase {
    std::string name;
    std::string text; // the scene inside the top separator
    std::vector<Probe> probes;
};


// In the order of the Material list below: index 0 is red, 1 green, 2 yellow.
const Pixel kRed{255, 0, 0};
const Pixel kGreen{0, 255, 0};
const Pixel kYellow{255, 255, 0};
const Pixel kBackground = rendertest::kBackground;

std::vector<StyleCase> Cases()
{
    // Five points give two polylines through coordIndex: the top one, 0-1-2 at y 0.5, is two
    // segments, and the bottom one, 3-4 at y -0.5, is one segment.
    const std::string lines = " DrawStyle { lineWidth 5 }\n Material { diffuseColor [ 1 0 0, 0 1 0, 1 1 0 ] }\n"
                              " Coordinate3 { point [ -1.5 0.5 0, 0 0.5 0, 1.5 0.5 0, -1.5 -0.5 0, 1.5 -0.5 0 ] }\n";
    auto lineSet = [](const std::string &materialIndex) {
        return " IndexedLineSet { coordIndex [ 0, 1, 2, -1, 3, 4, -1 ] materialIndex [ " + materialIndex + " ] }\n";
    };
    // A cube whose front face covers the middle of the picture.
    const std::string cube = " Material { diffuseColor 1 0 0 emissiveColor 1 0 0 }\n Cube { }\n";
    // The middle of a 64-pixel frame, where only the cube's front face would cover it.
    const Probe middleEmpty{32, 32, kBackground};
    // Passes only when the pixel is not near the background, that is, something was drawn there.
    const Probe middleDrawn{32, 32, kBackground, 10, true};
    // Just inside the front face's left edge.
    const Probe nearEdgeEmpty{FrameColumn(-0.97, 1), 32, kBackground};
    // The three line cases trace the binding: per part the segments take 2, 1, 0 (yellow, green,
    // red); per face each polyline takes one index (top yellow, bottom red); per vertex the top
    // vertices take 1 (green) and the bottom ones 2 (yellow), probed near the line ends.
    return {
        {"LinesPerPartIndexedTakeTheirMaterialIndex",
         lines + " MaterialBinding { value PER_PART_INDEXED }\n" + lineSet("2, 1, 0"),
         {{FrameColumn(-0.75), FrameRow(0.5), kYellow}, {FrameColumn(0.75), FrameRow(0.5), kGreen}, {FrameColumn(0), FrameRow(-0.5), kRed}}},
        {"LinesPerFaceIndexedTakeTheirMaterialIndex",
         lines + " MaterialBinding { value PER_FACE_INDEXED }\n" + lineSet("2, 0"),
         {{FrameColumn(-0.75), FrameRow(0.5), kYellow}, {FrameColumn(0.75), FrameRow(0.5), kYellow}, {FrameColumn(0), FrameRow(-0.5), kRed}}},
        {"LinesPerVertexIndexedTakeTheirMaterialIndex",
         lines + " MaterialBinding { value PER_VERTEX_INDEXED }\n" + lineSet("1, 1, 1, -1, 2, 2, -1"),
         {{FrameColumn(-1.45), FrameRow(0.5), kGreen, 30}, {FrameColumn(1.45), FrameRow(-0.5), kYellow, 30}}},
        {"FilledDrawsTheFaces", " DrawStyle { style FILLED }\n" + cube, {middleDrawn}},
        {"LinesLeaveTheFacesOpen", " DrawStyle { style LINES }\n" + cube, {middleEmpty}},
        {"PointsLeaveTheFacesOpen", " DrawStyle { style POINTS }\n" + cube, {middleEmpty}},
        {"InvisibleDrawsNothing", " DrawStyle { style INVISIBLE lineWidth 5 }\n" + cube,
         {middleEmpty, nearEdgeEmpty}},
        {"InvisibleEndsWithItsSeparator",
         " Separator { DrawStyle { style INVISIBLE } }\n" + cube, {middleDrawn}},
    };
}

class Vrml1LinesAndStylesFrameTest : public SceneTextFrameFixture,
                                     public ::testing::WithParamInterface<StyleCase> {
protected:
    void ExpectProbes(const StyleCase &c, const std::string &when)
    {
        for (const Probe &p : c.probes) {
            // With differs set, the pass condition is inverted, so one probe list can mix "this
            // colour" and "not background" checks.
            const bool near = Near(At(p.x, p.y), p.expected, p.tolerance);
            EXPECT_TRUE(p.differs ? !near : near)
                << c.name << " " << when << " at " << p.x << ", " << p.y
                << (p.differs ? ": nothing drawn there" : ": another colour");
        }
    }
};

TEST_P(Vrml1LinesAndStylesFrameTest, DrawnAsTheFileMeansIt)
{
    const StyleCase &c = GetParam();
    // The case text is wrapped in the header and one top Separator, so each case's nodes stay
    // inside it.
    ReadIntoScene("#VRML V1.0 ascii\nSeparator {\n" + c.text + "}\n");
    ASSERT_TRUE(Render());
    ExpectProbes(c, "as read");
}

TEST_P(Vrml1LinesAndStylesFrameTest, WrittenAndReadBackDrawsTheSame)
{
    const StyleCase &c = GetParam();
    ReadIntoScene("#VRML V1.0 ascii\nSeparator {\n" + c.text + "}\n");
    // The same probes must hold after the scene is written out as text and parsed again.
    WriteAndReadBack();
    ASSERT_TRUE(Render());
    ExpectProbes(c, "written and read back");
}

TEST_P(Vrml1LinesAndStylesFrameTest, DrawnTheSameFromDisplayLists)
{
    const StyleCase &c = GetParam();
    ReadIntoScene("#VRML V1.0 ascii\nSeparator {\n" + c.text + "}\n");
    // Rendering the unchanged scene three times checks that later frames draw as the first did.
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(Render());
        ExpectProbes(c, "in frame " + std::to_string(frame));
    }
}

// The name generator gives each test its case's name instead of an index.
INSTANTIATE_TEST_SUITE_P(LinesAndStyles, Vrml1LinesAndStylesFrameTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<StyleCase> &info) { return info.param.name; });

} // namespace vrml1_lines_and_styles_frame_test
