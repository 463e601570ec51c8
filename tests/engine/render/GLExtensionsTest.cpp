/*
 * Checks how GLExtensions turns an extension string, a driver texture-unit count and a
 * name-to-address lookup into capability flags and entry points. It also checks how
 * ForCurrentContext keeps one such table per GL context. Most tests call LoadFrom directly with
 * FakeLookup and reuse one fixture object across several loads, so each load must overwrite what
 * the previous one set. The last two tests go through real offscreen contexts instead.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/render/GLExtensions.h"
#include "platform/gl/OffscreenGLContext.h"

namespace {

// Hands out a distinct non-null address per name it knows, null otherwise.
void Marker() {}
// Returns &Marker for any name beginning with "gl" and null otherwise, so every entry point a load
// asks for resolves unless a test wraps this lookup to drop one.
void (*FakeLookup(const char *name))()
{
    return std::strncmp(name, "gl", 2) == 0 ? &Marker : nullptr;
}

class GLExtensionsTest : public ::testing::Test {
protected:
    GLExtensions m_ext;
};

TEST_F(GLExtensionsTest, WithoutMultitextureNoExtensionCountsAndNoEntryPointIsFetched)
{
    const char *list = "GL_ARB_vertex_buffer_object GL_EXT_blend_color GL_EXT_blend_minmax GL_ARB_shadow ";
    // GL_ARB_multitexture is the gate: without it LoadFrom reports failure, leaves every other
    // listed extension unset, keeps one texture unit and fetches no pointer.
    EXPECT_FALSE(m_ext.LoadFrom(list, 4, &FakeLookup));
    EXPECT_FALSE(m_ext.m_bVertexBufferObject) << "listed, but multitexture is missing";
    EXPECT_FALSE(m_ext.m_bBlendColor);
    EXPECT_FALSE(m_ext.m_bBlendMinmax);
    EXPECT_FALSE(m_ext.m_bShadow);
    EXPECT_EQ(m_ext.m_nTextureUnits, 1);
    EXPECT_EQ(m_ext.m_pfnActiveTextureARB, nullptr);
}

TEST_F(GLExtensionsTest, EachFlagFollowsItsNameInTheList)
{
    struct Case {
        const char *name;
        bool GLExtensions::*flag;
    };
    const Case cases[] = {
        {"GL_ARB_vertex_buffer_object", &GLExtensions::m_bVertexBufferObject},
        {"GL_ARB_texture_env_combine", &GLExtensions::m_bTextureEnvCombine},
        {"GL_EXT_blend_subtract", &GLExtensions::m_bBlendSubtract},
        {"GL_EXT_blend_minmax", &GLExtensions::m_bBlendMinmax},
        {"GL_EXT_blend_color", &GLExtensions::m_bBlendColor},
        {"GL_EXT_blend_func_separate", &GLExtensions::m_bBlendFuncSeparate},
        {"GL_ARB_depth_texture", &GLExtensions::m_bDepthTexture},
        {"GL_ARB_shadow ", &GLExtensions::m_bShadow},
    };
    // One fixture object is loaded again for each case, so the inner loop also proves that a flag
    // set by an earlier load is cleared once its name is no longer listed.
    for (const Case &c : cases) {
        const std::string list = std::string("GL_ARB_multitexture ") + c.name;
        EXPECT_TRUE(m_ext.LoadFrom(list.c_str(), 2, &FakeLookup));
        for (const Case &other : cases)
            EXPECT_EQ(m_ext.*other.flag, other.flag == c.flag) << other.name << " with only " << c.name << " listed";
    }
}

TEST_F(GLExtensionsTest, ShadowNeedsTheWholeWordNotAPrefix)
{
    // GL_ARB_shadow_ambient begins with GL_ARB_shadow, so the flag stays false only if whole names
    // are compared rather than prefixes.
    m_ext.LoadFrom("GL_ARB_multitexture GL_ARB_shadow_ambient", 2, &FakeLookup);
    EXPECT_FALSE(m_ext.m_bShadow);
}

// Framebuffer objects count only with a packed depth and stencil buffer and
// every entry point they need; the offscreen context offers them (the
// shadows' capture of a large scene draws into one).
TEST_F(GLExtensionsTest, FramebufferObjectsNeedPackedDepthStencilAndTheirEntryPoints)
{
    struct Case {
        const char *list;
        bool offered;
    } cases[] = {
        {"GL_ARB_multitexture GL_EXT_framebuffer_object GL_EXT_packed_depth_stencil", true},
        {"GL_ARB_multitexture GL_EXT_framebuffer_object", false},
        {"GL_ARB_multitexture GL_EXT_packed_depth_stencil", false},
        {"GL_EXT_framebuffer_object GL_EXT_packed_depth_stencil", false},
    };
    // Both extensions are required, and the last case shows that even both are ignored without
    // multitexture.
    for (const Case &c : cases) {
        m_ext.LoadFrom(c.list, 2, &FakeLookup);
        EXPECT_EQ(m_ext.m_bFramebufferObject, c.offered) << c.list;
    }
    // Same list as the first case, but the lookup now fails for one framebuffer entry point; that
    // single null address is enough to withdraw the flag.
    m_ext.LoadFrom(cases[0].list, 2, [](const char *name) -> void (*)() {
        return std::strcmp(name, "glRenderbufferStorageEXT") == 0 ? nullptr : FakeLookup(name);
    });
    EXPECT_FALSE(m_ext.m_bFramebufferObject) << "an entry point is missing";

    OffscreenGLContext context(16, 16);
    ASSERT_TRUE(context.MakeCurrent());
    EXPECT_TRUE(GLExtensions::ForCurrentContext().m_bFramebufferObject);
    context.ReleaseCurrent();
}

TEST_F(GLExtensionsTest, MultitextureBringsUnitsAndEntryPoints)
{
    struct Case {
        int driverUnits;
        int units;
    };
    // Worked values: the driver's 4 is kept, 0 is raised to one unit, and 32 is clamped down to
    // kMaxUnits.
    for (const Case c : {Case{4, 4}, Case{0, 1}, Case{32, GLExtensions::kMaxUnits}}) {
        ASSERT_TRUE(m_ext.LoadFrom("GL_ARB_multitexture", c.driverUnits, &FakeLookup));
        EXPECT_EQ(m_ext.m_nTextureUnits, c.units) << "driver reports " << c.driverUnits;
    }
    // Only the last load is seen here; FakeLookup resolves every "gl" name, so each pointer is
    // &Marker.
    EXPECT_NE(m_ext.m_pfnActiveTextureARB, nullptr);
    EXPECT_NE(m_ext.m_pfnClientActiveTextureARB, nullptr);
    EXPECT_NE(m_ext.m_pfnGenBuffersARB, nullptr);
}

// Entry points are valid only in the context they were fetched in: two
// contexts of different sizes each keep their own table, which is found
// again (not reloaded) when its context is current again, and which goes
// with its context.
TEST(GLExtensionsPerContextTest, EachContextKeepsItsOwnTable)
{
    // Runs before either offscreen context exists; with no current context the returned table has
    // m_bLoaded false instead of being loaded.
    if (GLContext::GetCurrent() == nullptr) {
        EXPECT_FALSE(GLExtensions::ForCurrentContext().m_bLoaded) << "no context: an empty table";
    }
    OffscreenGLContext small(32, 16);
    auto large = std::make_unique<OffscreenGLContext>(200, 100);

    ASSERT_TRUE(small.MakeCurrent());
    const GLExtensions *inSmall = &GLExtensions::ForCurrentContext();
    EXPECT_TRUE(inSmall->m_bLoaded);
    EXPECT_EQ(small.GetAttachment(), inSmall) << "the table is kept with its context";

    ASSERT_TRUE(large->MakeCurrent());
    const GLExtensions *inLarge = &GLExtensions::ForCurrentContext();
    EXPECT_TRUE(inLarge->m_bLoaded);
    EXPECT_NE(inLarge, inSmall) << "another context, another table";
    EXPECT_EQ(large->GetAttachment(), inLarge);
    // Checked only when multitexture is available, since otherwise no entry point is fetched.
    if (inLarge->m_bMultitexture) {
        EXPECT_EQ(reinterpret_cast<GLContext::Proc>(inLarge->m_pfnActiveTextureARB),
                  large->GetProcAddress("glActiveTextureARB"))
            << "entry points come from the context's own lookup";
    }

    ASSERT_TRUE(small.MakeCurrent());
    EXPECT_EQ(&GLExtensions::ForCurrentContext(), inSmall) << "the first context finds its table again";
    // Destroying the large context while the small one is current must leave the small context's
    // attached table in place.
    large.reset();
    EXPECT_EQ(&GLExtensions::ForCurrentContext(), inSmall) << "the other context going leaves this table alone";
    small.ReleaseCurrent();
}

} // namespace
