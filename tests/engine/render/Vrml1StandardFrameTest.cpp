// Whole frames of scenes other programs write: a material bound per face
// colours each face of the cube, a level of detail shows the level the
// viewer's distance picks, and each standard node's settings reach the
// picture (a table of drawn cases).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/render/SceneTextFrameFixture.h"

using rendertest::Near;
using rendertest::Pixel;
using rendertest::SceneTextFrameFixture;

namespace {

class Vrml1StandardFrameTest : public SceneTextFrameFixture {};

// The colours of the six materials, as the file lists them.
const Pixel kFaceColours[6] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};

} // namespace

TEST_F(Vrml1StandardFrameTest, MaterialBoundPerFaceColoursTheFaceTheViewerSees)
{
    // Turned a quarter about y, the cube shows its -x face (its left, the
    // third in the order front, back, left, right, top, bottom) to the
    // viewer up the z axis; bound overall it shows the first colour.
    struct Case {
        const char *binding;
        Pixel expected;
    };
    const Case cases[] = {{"PER_FACE", kFaceColours[2]}, {"OVERALL", kFaceColours[0]}};
    for (const Case &c : cases) {
        ReadIntoScene(std::string("#VRML V1.0 ascii\nSeparator {\n"
                                  " Material { diffuseColor [ 1 0 0, 0 1 0, 0 0 1, 1 1 0, 0 1 1, 1 0 1 ] }\n"
                                  " MaterialBinding { value ") +
                      c.binding + " }\n Rotation { rotation 0 1 0 1.5708 }\n Cube { }\n}\n");
        ASSERT_TRUE(Render());
        EXPECT_TRUE(Near(Centre(), c.expected)) << c.binding;
    }
}

TEST_F(Vrml1StandardFrameTest, LevelOfDetailShowsTheLevelTheViewersDistancePicks)
{
    // The viewer stands 5 units from the centre: nearer than a range of 10,
    // farther than one of 3.
    struct Case {
        const char *range;
        Pixel expected;
    };
    const Case cases[] = {{"10", {255, 0, 0}}, {"3", {0, 255, 0}}, {"1, 2", {0, 255, 0}}};
    for (const Case &c : cases) {
        ReadIntoScene(std::string("#VRML V1.0 ascii\nLOD {\n range [ ") + c.range +
                      " ]\n Separator { Material { diffuseColor 1 0 0 } Cube { } }\n"
                      " Separator { Material { diffuseColor 0 1 0 } Cube { } }\n}\n");
        ASSERT_TRUE(Render());
        EXPECT_TRUE(Near(Centre(), c.expected)) << "range " << c.range;
    }
}

TEST_F(Vrml1StandardFrameTest, MaterialBoundPerFaceColoursEachFaceOfAFaceSet)
{
    // Two squares side by side facing the viewer: the left one is the first
    // face, the right one the second.
    struct Case {
        const char *binding;
        const char *materialIndex;
        Pixel left;
        Pixel right;
    };
    const Case cases[] = {
        {"PER_FACE", "", kFaceColours[0], kFaceColours[1]},
        {"PER_FACE_INDEXED", "materialIndex [ 2, 0 ]", kFaceColours[2], kFaceColours[0]},
        {"OVERALL", "", kFaceColours[0], kFaceColours[0]},
    };
    for (const Case &c : cases) {
        ReadIntoScene(std::string("#VRML V1.0 ascii\nSeparator {\n"
                                  " Material { diffuseColor [ 1 0 0, 0 1 0, 0 0 1 ] }\n"
                                  " MaterialBinding { value ") +
                      c.binding +
                      " }\n"
                      " Coordinate3 { point [ -2 -1 0, 0 -1 0, 0 1 0, -2 1 0, 2 -1 0, 2 1 0 ] }\n"
                      " IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1, 1, 4, 5, 2, -1 ] " +
                      c.materialIndex + " }\n}\n");
        ASSERT_TRUE(Render());
        EXPECT_TRUE(Near(At(kSize / 2 - 8, kSize / 2), c.left)) << c.binding << ", left";
        EXPECT_TRUE(Near(At(kSize / 2 + 8, kSize / 2), c.right)) << c.binding << ", right";
    }
}

namespace {

// One probe of a drawn case: a pixel and the colour expected there.
struct Probe {
    int x;
    int y;
    Pixel expected;
    int tolerance = 8;
};

struct DrawnCase {
    const char *name;
    std::string text; // the scene after the header
    std::vector<Probe> probes;
};

// Squares facing the viewer side by side, a unit wide each, centred on the
// origin: the faces' order runs left to right.
std::string Squares(int count, const std::string &extra = "")
{
    std::string points;
    std::string faces;
    const double left = -0.5 * count;
    for (int i = 0; i <= count; ++i) {
        const double x = left + i;
        points += std::to_string(x) + " -1 0, " + std::to_string(x) + " 1 0, ";
    }
    for (int i = 0; i < count; ++i) {
        const int a = 2 * i;
        faces += std::to_string(a) + ", " + std::to_string(a + 2) + ", " + std::to_string(a + 3) + ", " +
                 std::to_string(a + 1) + ", -1, ";
    }
    return " Coordinate3 { point [ " + points + "] }\n IndexedFaceSet { coordIndex [ " + faces + "] " + extra + " }\n";
}

// One square two units wide; its corners run from the bottom left
// counter-clockwise, so that its left side is corners 0 and 3.
const std::string kSquare = " Coordinate3 { point [ -1 -1 0, 1 -1 0, 1 1 0, -1 1 0 ] }\n";

// The pixel column at x (scene units) and row at y, for the fixture's
// camera 5 units away with its 45 degree view.
constexpr double kPixelsPerUnit = 64.0 / (2.0 * 5.0 * 0.41421356);
int Column(double x)
{
    return static_cast<int>(32 + x * kPixelsPerUnit);
}
// The same for a point nearer the camera (the front of a cube at z = 1).
int ColumnAt(double x, double z)
{
    return static_cast<int>(32 + x * kPixelsPerUnit * 5.0 / (5.0 - z));
}

const Pixel kRed{255, 0, 0};
const Pixel kGreen{0, 255, 0};
const Pixel kWhite{255, 255, 255};
const Pixel kDark{0, 0, 0};
// A default grey material (0.8) under a texture that modulates it.
const Pixel kTexturedRed{204, 0, 0};
const Pixel kTexturedGreen{0, 204, 0};

class Vrml1DrawnTest : public Vrml1StandardFrameTest, public ::testing::WithParamInterface<DrawnCase> {};

} // namespace

// The standard node table as drawn: what each case's nodes set reaches the
// picture (colours bound per face, part and vertex and interpolated between
// corners, normals given by the file, inline images, lists shorter than the
// binding needs, text in lines).
TEST_P(Vrml1DrawnTest, WhatTheFileSetsIsDrawn)
{
    const DrawnCase &c = GetParam();
    ReadIntoScene("#VRML V1.0 ascii\nSeparator {\n" + c.text + "}\n");
    ASSERT_TRUE(Render());
    for (const Probe &p : c.probes)
        EXPECT_TRUE(Near(At(p.x, p.y), p.expected, p.tolerance)) << c.name << " at " << p.x << ", " << p.y;
}

INSTANTIATE_TEST_SUITE_P(
    StandardNodes, Vrml1DrawnTest,
    ::testing::Values(
        DrawnCase{"AnEmptySpecularListDropsNoFace",
                  " Material { diffuseColor [ 1 0 0, 0 1 0 ] specularColor [ ] emissiveColor [ ] }\n"
                  " MaterialBinding { value PER_FACE }\n" +
                      Squares(2),
                  {{Column(-0.5), 32, kRed}, {Column(0.5), 32, kGreen}}},
        DrawnCase{"AnEmptyDiffuseListDrawsTheDefaultGrey",
                  " Material { diffuseColor [ ] }\n MaterialBinding { value PER_VERTEX }\n" + kSquare +
                      " IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] }\n",
                  {{32, 32, {204, 204, 204}}}},
        DrawnCase{"AShortColourListIsTakenRoundAgain",
                  " Material { diffuseColor [ 1 0 0, 0 1 0 ] }\n MaterialBinding { value PER_FACE }\n" + Squares(3),
                  {{Column(-1), 32, kRed}, {Column(0), 32, kGreen}, {Column(1), 32, kRed}}},
        DrawnCase{"PerPartOfAFaceSetIsPerFace",
                  " Material { diffuseColor [ 1 0 0, 0 1 0 ] }\n MaterialBinding { value PER_PART }\n" + Squares(2),
                  {{Column(-0.5), 32, kRed}, {Column(0.5), 32, kGreen}}},
        DrawnCase{"PerPartIndexedTakesTheMaterialIndex",
                  " Material { diffuseColor [ 1 0 0, 0 1 0 ] }\n MaterialBinding { value PER_PART_INDEXED }\n" +
                      Squares(2, "materialIndex [ 1, 0 ]"),
                  {{Column(-0.5), 32, kGreen}, {Column(0.5), 32, kRed}}},
        DrawnCase{"PerVertexColoursAreInterpolated",
                  " Material { diffuseColor [ 1 0 0, 0 1 0, 0 1 0, 1 0 0 ] }\n"
                  " MaterialBinding { value PER_VERTEX }\n" +
                      kSquare + " IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] }\n",
                  {{Column(-0.95), 32, kRed, 16}, {Column(0.95), 32, kGreen, 16}, {32, 32, {128, 128, 0}, 16}}},
        DrawnCase{"PerVertexIndexedTakesTheMaterialIndex",
                  " Material { diffuseColor [ 1 0 0, 0 1 0 ] }\n MaterialBinding { value PER_VERTEX_INDEXED }\n" +
                      kSquare + " IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] materialIndex [ 1, 0, 0, 1, -1 ] }\n",
                  {{Column(-0.95), 32, kGreen, 16}, {Column(0.95), 32, kRed, 16}}},
        DrawnCase{"PerVertexIndexedWithoutAnIndexTakesTheCoordinateIndex",
                  " Material { diffuseColor [ 1 0 0, 0 1 0, 0 1 0, 1 0 0 ] }\n"
                  " MaterialBinding { value PER_VERTEX_INDEXED }\n" +
                      kSquare + " IndexedFaceSet { coordIndex [ 3, 0, 1, 2, -1 ] }\n",
                  {{Column(-0.95), 32, kRed, 16}, {Column(0.95), 32, kGreen, 16}}},
        DrawnCase{"ATessellatedFaceTakesItsCornersColours",
                  " Material { diffuseColor [ 1 0 0, 1 0 0, 0 1 0, 0 1 0, 1 0 0 ] }\n"
                  " MaterialBinding { value PER_VERTEX }\n"
                  " Coordinate3 { point [ -1 -1 0, 0 -1.2 0, 1 -1 0, 1 1 0, -1 1 0 ] }\n"
                  " IndexedFaceSet { coordIndex [ 0, 1, 2, 3, 4, -1 ] }\n",
                  {{Column(-0.95), 32, kRed, 24}, {Column(0.95), 32, kGreen, 24}}},
        DrawnCase{"NoNormalNodeLightsTheFaceFacingTheLight",
                  " LightModel { model 1 }\n DirectionalLight { direction 0 0 -1 }\n"
                  " Material { diffuseColor 1 1 1 }\n" +
                      kSquare + " IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] }\n",
                  {{32, 32, kWhite, 40}}},
        DrawnCase{"ANormalBoundOverallTurnsTheFaceFromTheLight",
                  " LightModel { model 1 }\n DirectionalLight { direction 0 0 -1 }\n"
                  " Material { diffuseColor 1 1 1 }\n Normal { vector [ 1 0 0 ] }\n"
                  " NormalBinding { value OVERALL }\n" +
                      kSquare + " IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] }\n",
                  {{32, 32, kDark, 80}}},
        DrawnCase{"NormalsByTheNormalIndex",
                  " LightModel { model 1 }\n DirectionalLight { direction 0 0 -1 }\n"
                  " Material { diffuseColor 1 1 1 }\n Normal { vector [ 0 0 1, 1 0 0 ] }\n"
                  " NormalBinding { value PER_VERTEX_INDEXED }\n" +
                      kSquare + " IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] normalIndex [ 1, 1, 1, 1, -1 ] }\n",
                  {{32, 32, kDark, 80}}},
        DrawnCase{"NormalsByTheCoordinateIndexByDefault",
                  " LightModel { model 1 }\n DirectionalLight { direction 0 0 -1 }\n"
                  " Material { diffuseColor 1 1 1 }\n Normal { vector [ 1 0 0, 1 0 0, 1 0 0, 1 0 0 ] }\n" +
                      kSquare + " IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] }\n",
                  {{32, 32, kDark, 80}}},
        DrawnCase{"NormalsPerFace",
                  " LightModel { model 1 }\n DirectionalLight { direction 0 0 -1 }\n"
                  " Material { diffuseColor 1 1 1 }\n Normal { vector [ 1 0 0, 0 0 1 ] }\n"
                  " NormalBinding { value PER_FACE }\n" +
                      Squares(2),
                  {{Column(-0.5), 32, kDark, 80}, {Column(0.5), 32, kWhite, 40}}},
        DrawnCase{"AnInlineImageTexturesTheCube",
                  " Texture2 { image 2 1 3 0xFF0000 0x00FF00 }\n Cube { }\n",
                  {{ColumnAt(-0.5, 1), 32, kTexturedRed}, {ColumnAt(0.5, 1), 32, kTexturedGreen}}},
        DrawnCase{"AnInlineImageStandsInForAMissingFile",
                  " Texture2 { filename \"missing.png\" image 2 1 3 0xFF0000 0x00FF00 }\n Cube { }\n",
                  {{ColumnAt(-0.5, 1), 32, kTexturedRed}, {ColumnAt(0.5, 1), 32, kTexturedGreen}}},
        DrawnCase{"AnInlineImageBeforeTheNameOfAMissingFile",
                  " Texture2 { image 2 1 3 0xFF0000 0x00FF00 filename \"missing.png\" }\n Cube { }\n",
                  {{ColumnAt(-0.5, 1), 32, kTexturedRed}, {ColumnAt(0.5, 1), 32, kTexturedGreen}}},
        DrawnCase{"AGreyAndAlphaImage",
                  " Texture2 { image 1 1 2 0xFFFF }\n Cube { }\n",
                  {{32, 32, {204, 204, 204}}}},
        DrawnCase{"LinesOfTextAStandardSizeApartCentred",
                  " Material { diffuseColor 1 0 0 }\n Scale { scaleFactor 0.2 0.2 0.2 }\n"
                  " AsciiText { string [ \"I\", \"I\" ] justification CENTER }\n",
                  {{32, 43, kRed, 16}, {32, 12, kRed, 16}, {32, 28, rendertest::kBackground, 16}}}),
    [](const ::testing::TestParamInfo<DrawnCase> &info) { return info.param.name; });
