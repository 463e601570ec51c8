// Whole frames of scenes other programs write: a material bound per face
// colours each face of the cube, and a level of detail shows the level the
// viewer's distance picks.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/actions/SgOpenAction.h"
#include "engine/actions/Vrml1InStream.h"
#include "tests/engine/render/RenderFrameFixture.h"

using rendertest::Near;
using rendertest::Pixel;
using rendertest::RenderFrameFixture;

namespace {

class Vrml1StandardFrameTest : public RenderFrameFixture {
protected:
    // Reads the text into the fixture's scene; fails the test on any message.
    void ReadIntoScene(const std::string &text)
    {
        std::istringstream in(text);
        Vrml1InStream stream(in, "frame.wrl");
        stream.SetNotifyUser(false);
        m_scene->Clear();
        ASSERT_TRUE(SgOpenAction::ReadScene(stream, *m_scene)) << stream.FormatMessages();
        ASSERT_TRUE(stream.GetMessages().empty()) << stream.FormatMessages();
    }
};

// The colours of the six materials, as the file lists them.
const Pixel kFaceColours[6] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};

} // namespace

TEST_F(Vrml1StandardFrameTest, MaterialBoundPerFaceColoursTheFaceTheViewerSees)
{
    // Turned a quarter about y, the cube shows its -x face (the fourth) to
    // the viewer up the z axis; bound overall it shows the first colour.
    struct Case {
        const char *binding;
        Pixel expected;
    };
    const Case cases[] = {{"PER_FACE", kFaceColours[3]}, {"OVERALL", kFaceColours[0]}};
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
