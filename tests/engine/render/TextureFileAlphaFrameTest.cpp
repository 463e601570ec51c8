// Texture files of an interchange scene drawn with the alpha they carry: a
// PNG with an alpha channel (colour or grey) or a transparency chunk blends
// its shapes as an image held in the node does; files without alpha (JPEG,
// plain PNG) stay opaque, and a broken file is named and leaves its shape
// untextured. Each case is a scene and pixels probed with tolerances.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/SgDiagHandler.h"
#include "tests/engine/render/SceneTextFrameFixture.h"

using rendertest::Near;
using rendertest::Pixel;
using rendertest::RenderFrameFixture;
using rendertest::SceneTextFrameFixture;

namespace {

struct Probe {
    int x;
    int y;
    Pixel expected;
    int tolerance = 12;
};

struct TextureFileCase {
    std::string name;
    std::string text; // the scene inside the outer separator
    std::vector<Probe> probes;
};

// The fixture's camera stands 5 units up z with a 45 degree view on 64
// pixels: a point x (or y) at depth 0 lands at this column (or row).
constexpr double kPixelsPerUnit = 64.0 / (2.0 * 5.0 * 0.41421356);
int Column(double x)
{
    return static_cast<int>(32.5 + x * kPixelsPerUnit);
}

const Pixel kRed{255, 0, 0};
const Pixel kBackground = rendertest::kBackground;

std::string Data(const std::string &file)
{
    return std::string(FENNIX_TEST_DATA) + "/" + file;
}

std::string Texture(const std::string &file)
{
    return " Texture2 { filename \"" + Data(file) + "\" }\n";
}

// A square two units wide facing the viewer at depth z, the texture over
// the whole of it.
std::string TexturedSquare(double z = 0.0)
{
    const std::string d = std::to_string(z);
    return " TextureCoordinate2 { point [ 0 0, 1 0, 1 1, 0 1 ] }\n Coordinate3 { point [ -1 -1 " + d + ", 1 -1 " +
           d + ", 1 1 " + d + ", -1 1 " + d + " ] }\n IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] }\n";
}

// A red square one unit behind the origin, drawn after what stands before
// it: it shows through only when the shape in front was kept for the
// translucent pass.
const std::string kRedBehindAfter =
    " Separator { Material { diffuseColor 1 0 0 }\n Coordinate3 { point [ -1 -1 -1, 1 -1 -1, 1 1 -1, -1 1 -1 ] }\n"
    " IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] }\n }\n";

std::vector<TextureFileCase> Cases()
{
    // The texel colours modulated by the default grey (0.8); the half alpha
    // blends that over the blue background.
    const Pixel halfWhite{102, 102, 230};
    const Pixel greyWhite{204, 204, 204};
    return {
        {"AColourPngWithAlphaPerTexel", Texture("png_rgba_2x1_red_opaque_green_clear.png") + TexturedSquare(),
         // The transparent texel's probe takes a little of the opaque one
         // the texture repeats beside it.
         {{Column(-0.5), 32, {204, 0, 0}}, {Column(0.5), 32, kBackground, 20}}},
        {"AColourPngOfHalfAlphaBlends", Texture("png_rgba_1x1_white_half_alpha.png") + TexturedSquare(),
         {{32, 32, halfWhite}}},
        {"AColourPngOfFullAlphaIsOpaque", Texture("png_rgba_1x1_white_full_alpha.png") + TexturedSquare(),
         {{32, 32, greyWhite}}},
        {"AGreyPngOfNoAlphaShowsTheBackground", Texture("png_grey_alpha_1x1_white_clear.png") + TexturedSquare(),
         {{32, 32, kBackground}}},
        {"AGreyPngOfHalfAlphaBlends", Texture("png_grey_alpha_1x1_white_half_alpha.png") + TexturedSquare(),
         {{32, 32, halfWhite}}},
        {"APalettePngTakesItsTransparencyChunk",
         Texture("png_palette_trns_2x1_red_opaque_green_clear.png") + TexturedSquare(),
         {{Column(-0.5), 32, {204, 0, 0}}, {Column(0.5), 32, kBackground, 20}}},
        {"APngWithoutAlphaIsOpaque", Texture("png_rgb_2x1_red_green.png") + TexturedSquare(),
         {{Column(-0.5), 32, {204, 0, 0}}, {Column(0.5), 32, {0, 204, 0}}}},
        {"AJpegIsOpaque", Texture("jpeg_rgb_16x8_red_left_blue_right.jpg") + TexturedSquare(),
         {{Column(-0.7), 32, {204, 0, 0}, 30}, {Column(0.7), 32, {0, 0, 204}, 30}}},
        {"ATransparentTexelShowsTheShapeBehindItDrawnLater",
         " Separator {\n" + Texture("png_grey_alpha_1x1_white_clear.png") + TexturedSquare() + " }\n" +
             kRedBehindAfter,
         {{32, 32, kRed}}},
        {"PngAlphaHoldsUnderAMaterialReadAfterIt",
         Texture("png_grey_alpha_1x1_white_clear.png") + " Material { diffuseColor 1 1 1 }\n" + TexturedSquare(),
         {{32, 32, kBackground}}},
    };
}

class TextureFileAlphaFrameTest : public SceneTextFrameFixture, public ::testing::WithParamInterface<TextureFileCase> {
protected:
    void ExpectProbes(const TextureFileCase &c)
    {
        for (const Probe &p : c.probes)
            EXPECT_TRUE(Near(At(p.x, p.y), p.expected, p.tolerance))
                << c.name << " at " << p.x << ", " << p.y << ": " << At(p.x, p.y)[0] << " " << At(p.x, p.y)[1]
                << " " << At(p.x, p.y)[2];
    }
};

} // namespace

TEST_P(TextureFileAlphaFrameTest, DrawnWithTheFilesAlpha)
{
    const TextureFileCase &c = GetParam();
    SgDiagCapture capture;
    ReadIntoScene("#VRML V1.0 ascii\nSeparator {\n" + c.text + "}\n");
    ASSERT_TRUE(Render());
    ExpectProbes(c);
    // A second frame draws from what the first one loaded and made.
    ASSERT_TRUE(Render());
    ExpectProbes(c);
    EXPECT_TRUE(capture.GetDiagnostics().empty()) << capture.GetDiagnostics().front().text;
}

TEST_P(TextureFileAlphaFrameTest, WrittenAndReadBackDrawsTheSame)
{
    const TextureFileCase &c = GetParam();
    ReadIntoScene("#VRML V1.0 ascii\nSeparator {\n" + c.text + "}\n");
    WriteAndReadBack();
    ASSERT_TRUE(Render());
    ExpectProbes(c);
}

INSTANTIATE_TEST_SUITE_P(Files, TextureFileAlphaFrameTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<TextureFileCase> &info) { return info.param.name; });

// A PNG cut short in its image data is named with the reason, and its shape
// is drawn untextured: no crash, no half picture.
TEST_F(RenderFrameFixture, ATruncatedPngTextureIsNamedAndLeftOut)
{
    SgDiagCapture capture;
    const std::string file = Data("png_rgba_truncated_in_image_data.png");
    std::istringstream in("#VRML V1.0 ascii\nSeparator {\n Texture2 { filename \"" + file + "\" }\n" +
                          TexturedSquare() + "}\n");
    Vrml1InStream stream(in, "truncated_texture.wrl");
    stream.SetNotifyUser(false);
    m_scene->Clear();
    ASSERT_TRUE(SgOpenAction::ReadScene(stream, *m_scene)) << stream.FormatMessages();
    ASSERT_TRUE(Render());
    EXPECT_TRUE(Near(At(32, 32), {204, 204, 204}, 12));
    bool named = false;
    std::string all;
    for (const SgDiagnostic &d : capture.GetDiagnostics()) {
        all += d.text + "\n";
        named = named || (d.text.find(file) != std::string::npos && d.text.find("longer than the file") != std::string::npos);
    }
    EXPECT_TRUE(named) << all;
}
