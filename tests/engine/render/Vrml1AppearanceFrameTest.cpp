// What a file of the interchange format says about how its shapes look, as
// drawn: transparency, texture alpha, coloured points and lines, the parts of
// cubes, cones and cylinders, shape hints beside primitives, the texture axes
// of round shapes and the reach of a light inside a separator. Each case is a
// scene and pixels probed with tolerances.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/render/SceneTextFrameFixture.h"

using rendertest::FrameColumn;
using rendertest::FrameRow;
using rendertest::Near;
using rendertest::Pixel;
using rendertest::SceneTextFrameFixture;

namespace {

struct Probe {
    int x;
    int y;
    Pixel expected;
    int tolerance = 10;
};

struct AppearanceCase {
    std::string name;
    std::string text; // the scene after the header
    std::vector<Probe> probes;
};


const Pixel kRed{255, 0, 0};
const Pixel kGreen{0, 255, 0};
const Pixel kBlue{0, 0, 255};
const Pixel kYellow{255, 255, 0};
const Pixel kCyan{0, 255, 255};
const Pixel kMagenta{255, 0, 255};
const Pixel kWhite{255, 255, 255};
const Pixel kDark{0, 0, 0};
const Pixel kBackground = rendertest::kBackground;

// Six distinct colours, as a material lists them.
const char *const kSixColours = "[ 1 0 0, 0 1 0, 0 0 1, 1 1 0, 0 1 1, 1 0 1 ]";
const Pixel kSix[6] = {kRed, kGreen, kBlue, kYellow, kCyan, kMagenta};

// A square two units wide facing the viewer at depth z, its corners from the
// bottom left counter-clockwise.
std::string Square(double z = 0.0)
{
    const std::string d = std::to_string(z);
    return " Coordinate3 { point [ -1 -1 " + d + ", 1 -1 " + d + ", 1 1 " + d + ", -1 1 " + d +
           " ] }\n IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] }\n";
}
// The same square with texture coordinates over the whole image.
std::string TexturedSquare()
{
    return " TextureCoordinate2 { point [ 0 0, 1 0, 1 1, 0 1 ] }\n" + Square();
}

// A textured image of eight colours, four across and two up, modulated by the
// default grey (0.8): the bottom row A B C D, the top row E F G H.
const char *const kEightTexels = " Texture2 { image 4 2 3 0xFF0000 0x00FF00 0x0000FF 0xFFFF00"
                                 " 0x00FFFF 0xFF00FF 0xFFFFFF 0x808080 }\n";
Pixel Grey(const Pixel &p)
{
    return {p[0] * 204 / 255, p[1] * 204 / 255, p[2] * 204 / 255};
}

class Vrml1AppearanceFrameTest : public SceneTextFrameFixture, public ::testing::WithParamInterface<AppearanceCase> {};

} // namespace

TEST_P(Vrml1AppearanceFrameTest, DrawnAsTheFileMeansIt)
{
    const AppearanceCase &c = GetParam();
    ReadIntoScene("#VRML V1.0 ascii\nSeparator {\n" + c.text + "}\n");
    ASSERT_TRUE(Render());
    for (const Probe &p : c.probes)
        EXPECT_TRUE(Near(At(p.x, p.y), p.expected, p.tolerance)) << c.name << " at " << p.x << ", " << p.y;
}

// The scene text written from the file states what it meant: read back, it
// draws the same.
TEST_P(Vrml1AppearanceFrameTest, WrittenAndReadBackDrawsTheSame)
{
    const AppearanceCase &c = GetParam();
    ReadIntoScene("#VRML V1.0 ascii\nSeparator {\n" + c.text + "}\n");
    WriteAndReadBack();
    ASSERT_TRUE(Render());
    for (const Probe &p : c.probes)
        EXPECT_TRUE(Near(At(p.x, p.y), p.expected, p.tolerance)) << c.name << " at " << p.x << ", " << p.y;
}

// Frames after the first draw separators from the display lists compiled
// from them: they show what the first frame showed.
TEST_P(Vrml1AppearanceFrameTest, DrawnTheSameFromDisplayLists)
{
    const AppearanceCase &c = GetParam();
    ReadIntoScene("#VRML V1.0 ascii\nSeparator {\n" + c.text + "}\n");
    for (int frame = 0; frame < 4; ++frame) {
        ASSERT_TRUE(Render());
        for (const Probe &p : c.probes)
            EXPECT_TRUE(Near(At(p.x, p.y), p.expected, p.tolerance))
                << c.name << " in frame " << frame << " at " << p.x << ", " << p.y;
    }
}

namespace {

// A red square one unit behind the origin, in a separator of its own.
const std::string kRedBehind = " Separator { Material { diffuseColor 1 0 0 }\n" + Square(-1.0) + " }\n";

std::vector<AppearanceCase> TransparencyCases()
{
    return {
        {"TransparencyBlendsOverWhatIsBehind",
         kRedBehind + " Material { diffuseColor 0 1 0 transparency 0.7 }\n" + Square(),
         {{32, 32, {178, 76, 0}, 12}}},
        {"NoTransparencyIsOpaque", kRedBehind + " Material { diffuseColor 0 1 0 transparency 0 }\n" + Square(),
         {{32, 32, kGreen}}},
        {"AWhollyTransparentShapeShowsWhatIsBehind",
         kRedBehind + " Material { diffuseColor 0 1 0 transparency 1 }\n" + Square(), {{32, 32, kRed}}},
    };
}

std::vector<AppearanceCase> TextureAlphaCases()
{
    return {
        {"AGreyImageWithoutAlphaIsOpaque", " Texture2 { image 1 1 2 0xFFFF }\n" + TexturedSquare(),
         {{32, 32, {204, 204, 204}}}},
        {"AGreyImageOfNoAlphaShowsTheBackground", " Texture2 { image 1 1 2 0xFF00 }\n" + TexturedSquare(),
         {{32, 32, kBackground}}},
        {"AGreyImageOfHalfAlphaBlends", " Texture2 { image 1 1 2 0xFF80 }\n" + TexturedSquare(),
         {{32, 32, {102, 102, 230}, 12}}},
        {"AColourImageWithAlphaPerTexel", " Texture2 { image 2 1 4 0xFF0000FF 0x00FF0000 }\n" + TexturedSquare(),
         // The transparent texel's probe takes a little of the opaque one
         // the texture repeats beside it.
         {{FrameColumn(-0.5), 32, {204, 0, 0}}, {FrameColumn(0.5), 32, kBackground, 20}}},
        {"TextureAlphaHoldsUnderAMaterialReadAfterIt",
         " Texture2 { image 1 1 2 0xFF00 }\n Material { diffuseColor 1 1 1 }\n" + TexturedSquare(),
         {{32, 32, kBackground}}},
    };
}

std::vector<AppearanceCase> PointAndLineCases()
{
    const std::string points = " DrawStyle { pointSize 7 }\n Material { diffuseColor [ 1 0 0, 0 1 0, 1 1 0 ] }\n";
    const std::string threePoints = " Coordinate3 { point [ -1 0 0, 0 0 0, 1 0 0 ] }\n PointSet { }\n";
    const std::string lines = " DrawStyle { lineWidth 5 }\n Material { diffuseColor [ 1 0 0, 0 1 0, 1 1 0 ] }\n"
                              " Coordinate3 { point [ -1.5 0.5 0, 0 0.5 0, 1.5 0.5 0, -1.5 -0.5 0, 1.5 -0.5 0 ] }\n";
    const std::string twoLines = " IndexedLineSet { coordIndex [ 0, 1, 2, -1, 3, 4, -1 ] }\n";
    return {
        {"PointsPerVertexTakeTheirColours", points + " MaterialBinding { value PER_VERTEX }\n" + threePoints,
         {{FrameColumn(-1), 32, kRed}, {FrameColumn(0), 32, kGreen}, {FrameColumn(1), 32, kYellow}}},
        {"PointsPerPartTakeTheirColours", points + " MaterialBinding { value PER_PART }\n" + threePoints,
         {{FrameColumn(-1), 32, kRed}, {FrameColumn(0), 32, kGreen}, {FrameColumn(1), 32, kYellow}}},
        {"PointsOverallTakeTheFirstColour", points + " MaterialBinding { value OVERALL }\n" + threePoints,
         {{FrameColumn(-1), 32, kRed}, {FrameColumn(0), 32, kRed}, {FrameColumn(1), 32, kRed}}},
        {"ALineSetIsDrawn", lines + twoLines,
         {{FrameColumn(-0.75), FrameRow(0.5), kRed}, {FrameColumn(0.75), FrameRow(-0.5), kRed}, {32, 32, kBackground}}},
        {"LinesPerFaceTakeOneColourEach", lines + " MaterialBinding { value PER_FACE }\n" + twoLines,
         {{FrameColumn(-0.75), FrameRow(0.5), kRed}, {FrameColumn(0.75), FrameRow(0.5), kRed}, {FrameColumn(0.75), FrameRow(-0.5), kGreen}}},
        {"LinesPerPartTakeOneColourASegment", lines + " MaterialBinding { value PER_PART }\n" + twoLines,
         {{FrameColumn(-0.75), FrameRow(0.5), kRed}, {FrameColumn(0.75), FrameRow(0.5), kGreen}, {FrameColumn(0), FrameRow(-0.5), kYellow}}},
        {"LinesPerVertexRunFromColourToColour", lines + " MaterialBinding { value PER_VERTEX }\n" + twoLines,
         {{FrameColumn(-1.45), FrameRow(0.5), kRed, 30}, {FrameColumn(1.45), FrameRow(0.5), kYellow, 30}}},
    };
}

std::vector<AppearanceCase> PartCases()
{
    // Tilted so that the viewer sees the named face of the shape.
    struct Side {
        const char *name;
        const char *rotation;
    };
    const Side sides[6] = {{"Front", "0 0 1 0"},     {"Back", "0 1 0 3.14159"},  {"Left", "0 1 0 1.5708"},
                           {"Right", "0 1 0 -1.5708"}, {"Top", "1 0 0 1.5708"}, {"Bottom", "1 0 0 -1.5708"}};
    const char *const bindings[4] = {"PER_PART", "PER_PART_INDEXED", "PER_FACE", "PER_FACE_INDEXED"};
    std::vector<AppearanceCase> cases;
    for (const char *binding : bindings)
        for (int f = 0; f < 6; ++f) {
            // The face's centre and a point near one of its corners: a face
            // takes one colour whole, never a blend of its neighbours'.
            const int nearCorner = FrameColumn(-0.8, 1.0);
            cases.push_back({std::string("Cube") + binding + sides[f].name,
                             std::string(" Material { diffuseColor ") + kSixColours + " }\n MaterialBinding { value " +
                                 binding + " }\n Rotation { rotation " + sides[f].rotation + " }\n Cube { }\n",
                             {{32, 32, kSix[f]}, {nearCorner, nearCorner, kSix[f], 16}}});
        }

    const std::string threeColours = " Material { diffuseColor [ 1 0 0, 0 1 0, 0 0 1 ] }\n";
    const char *const partBindings[2] = {"PER_PART", "PER_PART_INDEXED"};
    for (const char *binding : partBindings) {
        const std::string bound = threeColours + " MaterialBinding { value " + binding + " }\n";
        cases.push_back({std::string("CylinderSides") + binding, bound + " Cylinder { }\n", {{32, 32, kRed}}});
        cases.push_back({std::string("CylinderTop") + binding, bound + " Rotation { rotation 1 0 0 1.5708 }\n Cylinder { }\n",
                         {{32, 32, kGreen}}});
        cases.push_back({std::string("CylinderBottom") + binding, bound + " Rotation { rotation 1 0 0 -1.5708 }\n Cylinder { }\n",
                         {{32, 32, kBlue}}});
        cases.push_back({std::string("ConeSides") + binding, bound + " Cone { }\n", {{32, 32, kRed}}});
        cases.push_back({std::string("ConeBottom") + binding, bound + " Rotation { rotation 1 0 0 -1.5708 }\n Cone { }\n",
                         {{32, 32, kGreen}}});
    }
    // Every other binding draws the whole shape in the first colour, without a word.
    const char *const firstColourBindings[4] = {"PER_FACE", "PER_FACE_INDEXED", "PER_VERTEX", "PER_VERTEX_INDEXED"};
    for (const char *binding : firstColourBindings) {
        const std::string bound = threeColours + " MaterialBinding { value " + binding + " }\n";
        cases.push_back({std::string("CylinderTopFirstColour") + binding, bound + " Rotation { rotation 1 0 0 1.5708 }\n Cylinder { }\n",
                         {{32, 32, kRed}}});
        cases.push_back({std::string("ConeBottomFirstColour") + binding, bound + " Rotation { rotation 1 0 0 -1.5708 }\n Cone { }\n",
                         {{32, 32, kRed}}});
    }
    return cases;
}

std::vector<AppearanceCase> HintCases()
{
    // A small red cube inside a green primitive: drawn inside out, the
    // primitive would show the cube through its culled front.
    const std::string inner = " Separator { Material { diffuseColor 1 0 0 } Cube { width 0.5 height 0.5 depth 0.5 } }\n"
                              " Material { diffuseColor 0 1 0 }\n";
    const char *const hints[2] = {"COUNTERCLOCKWISE", "CLOCKWISE"};
    const char *const shapes[4] = {"Cube", "Sphere", "Cone", "Cylinder"};
    std::vector<AppearanceCase> cases;
    for (const char *ordering : hints)
        for (const char *shape : shapes) {
            cases.push_back({std::string(shape) + ordering + "Solid",
                             std::string(" ShapeHints { vertexOrdering ") + ordering + " shapeType SOLID }\n" + inner +
                                 " " + shape + " { }\n",
                             {{32, 32, kGreen}, {32, 28, kGreen}}});
        }
    return cases;
}

std::vector<AppearanceCase> TextureAxisCases()
{
    // s runs round the shape from its back, counter-clockwise seen from
    // above: the front's left half is the image's second quarter, its right
    // half the third; t runs up the shape.
    const double c = 0.70710678;
    return {
        {"CylinderTexturedRoundAndUp", std::string(kEightTexels) + " Cylinder { }\n",
         {{FrameColumn(-c, c), FrameRow(-0.5, c), Grey(kGreen), 30},
          {FrameColumn(c, c), FrameRow(-0.5, c), Grey(kBlue), 30},
          {FrameColumn(-c, c), FrameRow(0.5, c), Grey(kMagenta), 30},
          {FrameColumn(c, c), FrameRow(0.5, c), Grey(kWhite), 30}}},
        {"ConeTexturedRoundAndUp", std::string(kEightTexels) + " Cone { }\n",
         {{FrameColumn(-0.75 * c, 0.75 * c), FrameRow(-0.5, 0.75 * c), Grey(kGreen), 30},
          {FrameColumn(0.75 * c, 0.75 * c), FrameRow(-0.5, 0.75 * c), Grey(kBlue), 30}}},
        // Above the equator the probes keep off the outline: nearer the
        // front, they take a third of the neighbouring texel's colour.
        {"SphereTexturedRoundAndUp", std::string(kEightTexels) + " Sphere { }\n",
         {{FrameColumn(-0.5, 0.5), FrameRow(-c, 0.5), Grey(kGreen), 30},
          {FrameColumn(0.5, 0.5), FrameRow(-c, 0.5), Grey(kBlue), 30},
          {FrameColumn(-0.3, 0.76), FrameRow(0.574, 0.76), Grey(kMagenta), 80},
          {FrameColumn(0.3, 0.76), FrameRow(0.574, 0.76), Grey(kWhite), 80}}},
    };
}

std::vector<AppearanceCase> CapTextureCases()
{
    // The caps cut a circle from the image's middle: the top upright when
    // the shape tips toward the viewer, the bottom when it tips away.
    const std::string image = " Texture2 { image 2 2 3 0xFF0000 0x00FF00 0x0000FF 0xFFFF00 }\n";
    const std::vector<Probe> upright = {{FrameColumn(-0.5, 1), FrameRow(-0.5, 1), Grey(kRed), 30},
                                        {FrameColumn(0.5, 1), FrameRow(-0.5, 1), Grey(kGreen), 30},
                                        {FrameColumn(-0.5, 1), FrameRow(0.5, 1), Grey(kBlue), 30},
                                        {FrameColumn(0.5, 1), FrameRow(0.5, 1), Grey(kYellow), 30}};
    return {
        {"CylinderTopCapUpright", image + " Rotation { rotation 1 0 0 1.5708 }\n Cylinder { parts TOP }\n", upright},
        {"CylinderBottomCapUpright", image + " Rotation { rotation 1 0 0 -1.5708 }\n Cylinder { parts BOTTOM }\n",
         upright},
        {"ConeBottomCapUpright", image + " Rotation { rotation 1 0 0 -1.5708 }\n Cone { parts BOTTOM }\n", upright},
    };
}

std::vector<AppearanceCase> LightScopeCases()
{
    const std::string lit = " LightModel { model 1 }\n Material { diffuseColor 1 1 1 }\n";
    const std::string light = " DirectionalLight { direction 0 0 -1 }\n";
    const std::string red = " DirectionalLight { color 1 0 0 direction 0 0 -1 }\n";
    const std::string green = " DirectionalLight { color 0 1 0 direction 0 0 -1 }\n";
    const std::string left = " Coordinate3 { point [ -2 -1 0, -0.2 -1 0, -0.2 1 0, -2 1 0 ] }\n"
                             " IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] }\n";
    const std::string right = " Coordinate3 { point [ 0.2 -1 0, 2 -1 0, 2 1 0, 0.2 1 0 ] }\n"
                              " IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] }\n";
    const Probe leftLit{FrameColumn(-1.1), 32, kWhite, 40};
    const Probe leftDark{FrameColumn(-1.1), 32, kDark, 60};
    const Probe rightLit{FrameColumn(1.1), 32, kWhite, 40};
    const Probe rightDark{FrameColumn(1.1), 32, kDark, 60};
    return {
        {"ALightInASeparatorLightsNothingAfterIt", lit + " Separator {\n" + light + " }\n" + left + right,
         {leftDark, rightDark}},
        {"ALightInASeparatorLightsWhatFollowsItThere", lit + " Separator {\n" + light + left + " }\n" + right,
         {leftLit, rightDark}},
        {"ALightLightsNothingBeforeIt", lit + left + light + right, {leftDark, rightLit}},
        {"ALightOutsideLightsEverySeparatorAfterIt",
         lit + light + " Separator {\n" + left + " }\n Separator {\n" + right + " }\n", {leftLit, rightLit}},
        // An inner separator's light adds to the outer one's; a separator
        // used a second time under another light keeps both lights there.
        {"AnInnerLightAddsToTheOuterOne",
         lit + " Separator {\n" + red + " Separator {\n" + green + left + " }\n" + right + " }\n",
         {{FrameColumn(-1.1), 32, kYellow, 40}, {FrameColumn(1.1), 32, kRed, 60}}},
        {"ASeparatorUsedAgainUnderAnotherLightTakesBoth",
         lit + " Separator {\n DEF inner Separator {\n" + green + left + " }\n }\n Separator {\n" + red +
             " Translation { translation 2.2 0 0 }\n USE inner\n }\n",
         {{FrameColumn(-1.1), 32, kGreen, 60}, {FrameColumn(1.1), 32, kYellow, 40}}},
    };
}

// The standard's precalculated colours: a material whose diffuse list is
// empty gives its colours as emissive ones, drawn as they are, lit or not.
std::vector<AppearanceCase> PrecalculatedColourCases()
{
    const std::string lit = " LightModel { model 1 }\n DirectionalLight { direction 0 0 -1 }\n";
    const std::string precalculated = " Material { ambientColor [ ] diffuseColor [ ] specularColor [ ] emissiveColor ";
    const std::string redThenGreen = "[ 1 0 0, 0 1 0, 0 1 0, 1 0 0 ] }\n";
    return {
        {"PrecalculatedColourUnlit", precalculated + "1 0 0 }\n" + Square(), {{32, 32, kRed}}},
        {"PrecalculatedColourLit", lit + precalculated + "1 0 0 }\n" + Square(), {{32, 32, kRed}}},
        {"PrecalculatedColourWithTheOtherListsLeftOut",
         lit + " Material { diffuseColor [ ] emissiveColor 0 0 1 }\n" + Square(), {{32, 32, kBlue}}},
        {"PrecalculatedColoursPerPartOfACylinder",
         lit + precalculated + "[ 1 0 0, 1 1 0, 0 1 1 ] }\n MaterialBinding { value PER_PART }\n"
               " Rotation { rotation 1 0 0 1.5708 }\n Cylinder { }\n",
         {{32, 32, kYellow}}},
        {"PrecalculatedColoursPerFaceOfACube",
         lit + precalculated + kSixColours + " }\n MaterialBinding { value PER_FACE }\n"
               " Rotation { rotation 0 1 0 1.5708 }\n Cube { }\n",
         {{32, 32, kBlue}}},
        {"PrecalculatedColoursPerVertex",
         lit + precalculated + redThenGreen + " MaterialBinding { value PER_VERTEX }\n" + Square(),
         {{FrameColumn(-0.9), 32, kRed, 30}, {FrameColumn(0.9), 32, kGreen, 30}, {32, 32, {128, 128, 0}, 16}}},
        {"PrecalculatedColoursPerVertexUnlit",
         precalculated + redThenGreen + " MaterialBinding { value PER_VERTEX }\n" + Square(),
         {{FrameColumn(-0.9), 32, kRed, 30}, {FrameColumn(0.9), 32, kGreen, 30}}},
        // Transparency holds for precalculated colours as for diffuse ones.
        {"PrecalculatedColoursTakeTheTransparency",
         kRedBehind + lit + " Material { diffuseColor [ ] emissiveColor 0 1 0 transparency 0.7 }\n" + Square(),
         {{32, 32, {178, 76, 0}, 12}}},
        {"WhollyTransparentPrecalculatedColoursShowWhatIsBehind",
         kRedBehind + " Material { diffuseColor [ ] emissiveColor 0 1 0 transparency 1 }\n" + Square(),
         {{32, 32, kRed}}},
        // A material after it with colours of its own is lit again.
        {"AMaterialAfterPrecalculatedColoursIsLit",
         lit + precalculated + "1 0 0 }\n Material { diffuseColor 0 1 0 }\n" + Square(), {{32, 32, kGreen, 40}}},
    };
}

// Pixels given beside the name of a picture that cannot be read stand in for
// it, their alpha as well as their colours.
std::vector<AppearanceCase> StandInImageCases()
{
    const char *const missing = "filename \"missing_picture.png\"";
    return {
        {"AStandInWithAlphaBeforeAMissingName",
         std::string(" Texture2 { image 2 1 2 0xFFFF 0xFF00 ") + missing + " }\n" + TexturedSquare(),
         {{FrameColumn(-0.5), 32, {204, 204, 204}}, {FrameColumn(0.5), 32, kBackground, 20}}},
        {"AStandInWithAlphaAfterAMissingName",
         std::string(" Texture2 { ") + missing + " image 2 1 2 0xFFFF 0xFF00 }\n" + TexturedSquare(),
         {{FrameColumn(-0.5), 32, {204, 204, 204}}, {FrameColumn(0.5), 32, kBackground, 20}}},
        {"AHalfTransparentStandInBlends",
         std::string(" Texture2 { image 1 1 2 0xFF80 ") + missing + " }\n" + TexturedSquare(),
         {{32, 32, {102, 102, 230}, 12}}},
        // All but opaque: the cube is drawn in the transparent pass.
        {"ACubeUnderANearlyOpaqueStandIn",
         std::string(" Texture2 { image 1 1 2 0xFFFE ") + missing + " }\n Cube { }\n",
         {{32, 32, {204, 204, 204}, 12}}},
    };
}

// A texture transform scales and turns the texture coordinates about its
// centre, then moves them.
std::vector<AppearanceCase> TextureCentreCases()
{
    const std::string twoAcross = " Texture2 { image 2 1 3 0xFF0000 0x00FF00 }\n";
    const std::string fourTexels = " Texture2 { image 2 2 3 0xFF0000 0x00FF00 0x0000FF 0xFFFF00 }\n";
    return {
        // s becomes 2 s - 0.5: a quarter across is a quarter before the
        // image's start, its green half.
        {"ATextureScaledAboutItsCentre",
         twoAcross + " Texture2Transform { scaleFactor 2 1 center 0.5 0 }\n" + TexturedSquare(),
         {{FrameColumn(-0.75), 32, Grey(kGreen), 30}, {FrameColumn(-0.25), 32, Grey(kRed), 30}}},
        // (s, t) becomes (0.5 - t, s).
        {"ATextureTurnedAboutItsCentre",
         fourTexels + " Texture2Transform { rotation 1.5708 center 0.25 0.25 }\n" + TexturedSquare(),
         {{FrameColumn(-0.5), FrameRow(-0.5), Grey(kRed), 30}, {FrameColumn(0.5), FrameRow(-0.5), Grey(kBlue), 30}}},
        // s becomes 0.25 + 0.5 + 2 (s - 0.5).
        {"ATextureMovedAfterItsScaleAboutTheCentre",
         twoAcross + " Texture2Transform { translation 0.25 0 scaleFactor 2 1 center 0.5 0 }\n" + TexturedSquare(),
         {{FrameColumn(-0.5), 32, Grey(kRed), 30}, {FrameColumn(0), 32, Grey(kGreen), 30}}},
    };
}

// A texture on text takes one font height as one unit, from the line's
// origin: an image of a red lower half and a green upper half puts red on a
// capital's foot and green on its head.
std::vector<AppearanceCase> TextTextureCases()
{
    const std::string halves = " Texture2 { image 1 4 3 0xFF0000 0xFF0000 0x00FF00 0x00FF00 }\n";
    const std::string sized = " Scale { scaleFactor 0.2 0.2 0.2 }\n";
    return {
        {"ATextureOnTextTakesTheFontHeightAsOneUnit",
         halves + sized + " AsciiText { string \"I\" justification CENTER }\n",
         {{32, FrameRow(0.3), Grey(kRed), 30}, {32, FrameRow(1.3), Grey(kGreen), 30}}},
        {"ATextureOnTextOfAFontSizeTakesThatSizeAsOneUnit",
         halves + " Scale { scaleFactor 0.1 0.1 0.1 }\n FontStyle { size 20 }\n"
                  " AsciiText { string \"I\" justification CENTER }\n",
         {{32, FrameRow(0.3), Grey(kRed), 30}, {32, FrameRow(1.3), Grey(kGreen), 30}}},
    };
}

// The standard binds a cube's materials to its faces for part and face
// bindings alone: bound per vertex, it takes the first colour whole.
std::vector<AppearanceCase> CubeVertexBindingCases()
{
    std::vector<AppearanceCase> cases;
    for (const char *binding : {"PER_VERTEX", "PER_VERTEX_INDEXED"}) {
        const int nearCorner = FrameColumn(-0.8, 1.0);
        cases.push_back({std::string("CubeFirstColour") + binding,
                         std::string(" Material { diffuseColor ") + kSixColours + " }\n MaterialBinding { value " +
                             binding + " }\n Cube { }\n",
                         {{32, 32, kRed}, {nearCorner, nearCorner, kRed, 16}, {64 - nearCorner, nearCorner, kRed, 16}}});
    }
    return cases;
}

// A face set without texture coordinates of its own or in effect takes them
// from its bounding box: s runs from 0 to 1 along the box's longest side, t
// along the next at the same scale. The eight-texel image's bottom row then
// lies along the long side of a rectangle twice as long as it is high.
std::vector<AppearanceCase> DefaultTextureCoordinateCases()
{
    auto mesh = [](const std::string &points, const std::string &indices) {
        return std::string(kEightTexels) + " Coordinate3 { point [ " + points +
               " ] }\n IndexedFaceSet { coordIndex [ " + indices + " ] }\n";
    };
    const std::string wide = "-1 -0.5 0, 1 -0.5 0, 1 0.5 0, -1 0.5 0";
    const std::string tall = "-0.5 -1 0, 0.5 -1 0, 0.5 1 0, -0.5 1 0";
    auto across = [](int row) {
        return std::vector<Probe>{{FrameColumn(-0.75), row, Grey(kRed), 30},
                                  {FrameColumn(-0.25), row, Grey(kGreen), 30},
                                  {FrameColumn(0.25), row, Grey(kBlue), 30},
                                  {FrameColumn(0.75), row, Grey(kYellow), 30}};
    };
    return {
        {"AWideFaceTakesTheImageAlongItsWidth", mesh(wide, "0, 1, 2, 3, -1"), across(32)},
        {"ATallFaceTakesTheImageAlongItsHeight", mesh(tall, "0, 1, 2, 3, -1"),
         {{32, FrameRow(-0.75), Grey(kRed), 30},
          {32, FrameRow(-0.25), Grey(kGreen), 30},
          {32, FrameRow(0.25), Grey(kBlue), 30},
          {32, FrameRow(0.75), Grey(kYellow), 30}}},
        // Two faces of one set share the set's box: the image runs on from
        // the first into the second rather than starting again.
        {"TheFacesOfOneSetShareItsBox",
         mesh("-1 -0.5 0, 0 -0.5 0, 0 0.5 0, -1 0.5 0, 1 -0.5 0, 1 0.5 0", "0, 1, 2, 3, -1, 1, 4, 5, 2, -1"),
         across(32)},
        // Triangles alone go another way to the screen; they take the box too.
        {"TrianglesTakeTheBoxToo", mesh(wide, "0, 1, 2, -1, 0, 2, 3, -1"), across(32)},
        // A face lying in the ground plane, turned up to face the viewer:
        // its box's two longest sides are x and z, whatever the turn.
        {"AFaceInAnotherPlaneTakesItsOwnTwoLongestSides",
         " Rotation { rotation 1 0 0 1.5708 }\n" + mesh("-1 0 -0.5, 1 0 -0.5, 1 0 0.5, -1 0 0.5", "0, 1, 2, 3, -1"),
         across(32)},
    };
}

template <class... Lists>
std::vector<AppearanceCase> Join(Lists... lists)
{
    std::vector<AppearanceCase> all;
    (all.insert(all.end(), lists.begin(), lists.end()), ...);
    return all;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Appearance, Vrml1AppearanceFrameTest,
                         ::testing::ValuesIn(Join(TransparencyCases(), TextureAlphaCases(), PointAndLineCases(),
                                                  PartCases(), HintCases(), TextureAxisCases(), CapTextureCases(),
                                                  LightScopeCases(), PrecalculatedColourCases(),
                                                  StandInImageCases(), TextureCentreCases(), TextTextureCases(),
                                                  CubeVertexBindingCases(), DefaultTextureCoordinateCases())),
                         [](const ::testing::TestParamInfo<AppearanceCase> &info) { return info.param.name; });

namespace {

class Vrml1PrecalculatedColourTextTest : public SceneTextFrameFixture {};

} // namespace

// The lists a file leaves empty to say its colours are precalculated stay
// empty in the scene text written from it.
TEST_F(Vrml1PrecalculatedColourTextTest, TheEmptyListsAreWrittenBack)
{
    ReadIntoScene("#VRML V1.0 ascii\nSeparator {\n Material { ambientColor [ ] diffuseColor [ ] specularColor [ ]"
                  " emissiveColor [ 1 0 0, 1 1 0 ] }\n Cube { }\n}\n");
    const std::string text = WriteScene(m_scene.get());
    for (const char *list : {"ambientColor []", "diffuseColor []", "specularColor []"})
        EXPECT_NE(text.find(list), std::string::npos) << list << " is not in\n" << text;
    EXPECT_NE(text.find("emissiveColor [(1,0,0,1) , (1,1,0,1)]"), std::string::npos) << text;
}
