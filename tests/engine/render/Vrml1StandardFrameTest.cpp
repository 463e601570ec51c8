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
