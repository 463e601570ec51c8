#pragma once
// A frame fixture whose scene comes from scene text: files of another
// program read as the reader reads them, and the system's own text written
// from them and read back, drawn into the fixture's 64 x 64 image.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/scenetext/SgOpenAction.h"
#include "engine/scenetext/Vrml1InStream.h"
#include "tests/engine/scenetext/SceneTextTestSupport.h"
#include "tests/engine/render/RenderFrameFixture.h"

namespace rendertest {

// The fixture's camera stands 5 units up z with a 45 degree view on 64
// pixels: a point (x, y, z) lands at this column and row.
inline int FrameColumn(double x, double z = 0.0)
{
    constexpr double kPixelsPerUnit = 64.0 / (2.0 * 5.0 * 0.41421356);
    return static_cast<int>(32.5 + x * kPixelsPerUnit * 5.0 / (5.0 - z));
}
inline int FrameRow(double y, double z = 0.0)
{
    return FrameColumn(y, z);
}

class SceneTextFrameFixture : public RenderFrameFixture {
protected:
    // Reads the text into the fixture's scene; fails the test on any
    // message: what is drawn as the file means it needs no word.
    void ReadIntoScene(const std::string &text, const char *name = "frame.wrl")
    {
        std::istringstream in(text);
        Vrml1InStream stream(in, name);
        stream.SetNotifyUser(false);
        m_scene->Clear();
        ASSERT_TRUE(SgOpenAction::ReadScene(stream, *m_scene)) << stream.FormatMessages();
        ASSERT_TRUE(stream.GetMessages().empty()) << stream.FormatMessages();
    }

    // Writes the fixture's scene as this system's scene text and reads that
    // back in its place.
    void WriteAndReadBack()
    {
        const std::string text = WriteScene(m_scene.get());
        std::istringstream in(text);
        Vrml1InStream stream(in, "written.kvrx");
        stream.SetNotifyUser(false);
        m_scene->Clear();
        ASSERT_TRUE(SgOpenAction::ReadScene(stream, *m_scene)) << stream.FormatMessages() << text;
    }
};

} // namespace rendertest
