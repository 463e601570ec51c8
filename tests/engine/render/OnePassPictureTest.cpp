// A picture of one pass is the pass itself: it is not copied into the
// accumulation buffer and back (on a processor rasteriser that is two
// walks over every pixel of the picture). Passes of an anti-aliased
// picture are still summed there, and the picture of one pass is the same.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <vector>

#include "tests/engine/render/DriverDrawLog.h"
#include "tests/engine/render/RenderFrameFixture.h"

namespace onepasspicture {

class OnePassPictureTest : public rendertest::RenderFrameFixture {
protected:
    void SetUp() override
    {
        RenderFrameFixture::SetUp();
        auto *material = new SgMaterial;
        const Color orange(0.9f, 0.5f, 0.1f, 1.0f);
        material->m_diffuseColor.SetVals(1, &orange);
        m_scene->AddChild(material);
        m_scene->AddChild(new SgSphere);
    }
    // Every pass of a picture of `passes`, as the viewer's print draws it;
    // the accumulation calls made and the picture.
    int Draw(int passes, std::vector<unsigned char> &picture)
    {
        rendertest::DriverDrawLog log;
        EXPECT_TRUE(log.Watching()) << "the offscreen library's calls cannot be watched";
        for (int pass = 0; pass < passes; ++pass) {
            SgGLRenderAction action(&m_viewport);
            action.SetCacheDisabled(true);
            action.m_nPasses = passes;
            EXPECT_TRUE(action.RenderAntiAliased(m_view.get(), pass == passes - 1, pass));
        }
        glFinish();
        picture.assign(static_cast<size_t>(kSize) * kSize * 4, 0);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
        return log.Accumulations();
    }
};

} // namespace onepasspicture

using onepasspicture::OnePassPictureTest;

TEST_F(OnePassPictureTest, OnePassMakesNoAccumulation)
{
    std::vector<unsigned char> picture;
    EXPECT_EQ(Draw(1, picture), 0);
    // The same picture as a plain frame's.
    ASSERT_TRUE(Render());
    glFinish();
    std::vector<unsigned char> frame(picture.size());
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
    EXPECT_EQ(picture, frame);
    EXPECT_NE(Centre(), rendertest::kBackground) << "the sphere is drawn";
}

TEST_F(OnePassPictureTest, EveryPassOfSeveralIsAccumulatedAndTheLastReturned)
{
    std::vector<unsigned char> picture;
    // Each pass adds its image; the last one brings the sum back.
    EXPECT_EQ(Draw(4, picture), 4 + 1);
}
