/*
 * Records, per GL context, which extensions the driver lists and the entry points it hands out.
 * LoadGLExtensions asks the current context for its list and unit count and passes them to
 * LoadFrom. LoadFrom clears the table, sets each flag by a substring search and fetches the entry
 * points only once multitexture is found. ForCurrentContext loads a table the first time it meets
 * a context, attaches it there and returns the attached one after that; a shared empty table
 * stands in while no context is current or it cannot answer yet.
 */
#include "engine/render/GLExtensions.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/SgDiagnostics.h"
#include "platform/gl/GLContext.h"

namespace {

// A null list offers nothing.
bool Lists(const char *extensions, const char *name)
{
    return extensions && std::strstr(extensions, name) != nullptr;
}

// An unknown name leaves the target null, so checking the pointer later tells whether the driver
// has it.
template <class Fn>
void Fetch(Fn &target, GLExtensions::ProcLookup lookup, const char *name)
{
    target = reinterpret_cast<Fn>(lookup(name));
}

} // namespace

void GLExtensions::Reset()
{
    *this = GLExtensions();
}

void GLExtensions::FetchEntryPoints(ProcLookup lookup)
{
    // Without a lookup every pointer keeps the null Reset gave it, which also keeps
    // m_bFramebufferObject false.
    if (!lookup)
        return;
    Fetch(m_pfnBlendEquationEXT, lookup, "glBlendEquationEXT");
    Fetch(m_pfnBlendColorEXT, lookup, "glBlendColorEXT");
    Fetch(m_pfnBlendFuncSeparateEXT, lookup, "glBlendFuncSeparateEXT");
    Fetch(m_pfnActiveTextureARB, lookup, "glActiveTextureARB");
    Fetch(m_pfnClientActiveTextureARB, lookup, "glClientActiveTextureARB");
    Fetch(m_pfnMultiTexCoord1dARB, lookup, "glMultiTexCoord1dARB");
    Fetch(m_pfnMultiTexCoord1dvARB, lookup, "glMultiTexCoord1dvARB");
    Fetch(m_pfnMultiTexCoord1fARB, lookup, "glMultiTexCoord1fARB");
    Fetch(m_pfnMultiTexCoord1fvARB, lookup, "glMultiTexCoord1fvARB");
    Fetch(m_pfnMultiTexCoord2dARB, lookup, "glMultiTexCoord2dARB");
    Fetch(m_pfnMultiTexCoord2dvARB, lookup, "glMultiTexCoord2dvARB");
    Fetch(m_pfnMultiTexCoord2fARB, lookup, "glMultiTexCoord2fARB");
    Fetch(m_pfnMultiTexCoord2fvARB, lookup, "glMultiTexCoord2fvARB");
    Fetch(m_pfnBindBufferARB, lookup, "glBindBufferARB");
    Fetch(m_pfnBufferDataARB, lookup, "glBufferDataARB");
    Fetch(m_pfnGenBuffersARB, lookup, "glGenBuffersARB");
    Fetch(m_pfnGenFramebuffersEXT, lookup, "glGenFramebuffersEXT");
    Fetch(m_pfnBindFramebufferEXT, lookup, "glBindFramebufferEXT");
    Fetch(m_pfnDeleteFramebuffersEXT, lookup, "glDeleteFramebuffersEXT");
    Fetch(m_pfnCheckFramebufferStatusEXT, lookup, "glCheckFramebufferStatusEXT");
    Fetch(m_pfnFramebufferRenderbufferEXT, lookup, "glFramebufferRenderbufferEXT");
    Fetch(m_pfnGenRenderbuffersEXT, lookup, "glGenRenderbuffersEXT");
    Fetch(m_pfnBindRenderbufferEXT, lookup, "glBindRenderbufferEXT");
    Fetch(m_pfnDeleteRenderbuffersEXT, lookup, "glDeleteRenderbuffersEXT");
    Fetch(m_pfnRenderbufferStorageEXT, lookup, "glRenderbufferStorageEXT");
}

bool GLExtensions::LoadFrom(const char *extensions, int unitCount, ProcLookup lookup)
{
    Reset();
    // Set even when multitexture is missing, so ForCurrentContext still attaches this empty table
    // and does not ask that context again.
    m_bLoaded = true;
    m_bVertexBufferObject = Lists(extensions, "GL_ARB_vertex_buffer_object");
    if (!Lists(extensions, "GL_ARB_multitexture")) {
        // Without multitexture the renderer uses none of the others either.
        m_bVertexBufferObject = false;
        return false;
    }
    m_bMultitexture = true;
    // The builder and the texture code keep one record per unit up to this.
    m_nTextureUnits = std::clamp(unitCount, 1, kMaxUnits);
    m_bTextureEnvCombine = Lists(extensions, "GL_ARB_texture_env_combine");
    m_bBlendSubtract = Lists(extensions, "GL_EXT_blend_subtract");
    m_bBlendMinmax = Lists(extensions, "GL_EXT_blend_minmax");
    m_bBlendColor = Lists(extensions, "GL_EXT_blend_color");
    m_bBlendFuncSeparate = Lists(extensions, "GL_EXT_blend_func_separate");
    m_bDepthTexture = Lists(extensions, "GL_ARB_depth_texture");
    m_bShadow = Lists(extensions, "GL_ARB_shadow ");
    FetchEntryPoints(lookup);
    // Both extensions being listed is not enough: every one of the nine framebuffer and
    // renderbuffer entry points must also have been found.
    m_bFramebufferObject = Lists(extensions, "GL_EXT_framebuffer_object") &&
                           Lists(extensions, "GL_EXT_packed_depth_stencil") && m_pfnGenFramebuffersEXT &&
                           m_pfnBindFramebufferEXT && m_pfnDeleteFramebuffersEXT && m_pfnCheckFramebufferStatusEXT &&
                           m_pfnFramebufferRenderbufferEXT && m_pfnGenRenderbuffersEXT && m_pfnBindRenderbufferEXT &&
                           m_pfnDeleteRenderbuffersEXT && m_pfnRenderbufferStorageEXT;
    return true;
}

bool LoadGLExtensions(GLExtensions &into)
{
    const auto *extensions = reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS));
    if (!extensions)
        return false; // no context: nothing to learn yet
    // Stays 1 when multitexture is not listed, because the driver is then not asked.
    GLint units = 1;
    if (std::strstr(extensions, "GL_ARB_multitexture"))
        glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    if (!into.LoadFrom(extensions, units, &GetGLProcAddress)) {
        SgDiagWarning("GLExtensions", "ARB_multitexture unsupported!");
        return false;
    }
    return true;
}

const GLExtensions &GLExtensions::ForCurrentContext()
{
    // Never loaded: all flags false, one texture unit, no entry points.
    static const GLExtensions none;
    GLContext *context = GLContext::GetCurrent();
    if (!context)
        return none;
    if (auto *known = dynamic_cast<const GLExtensions *>(context->GetAttachment()))
        return *known;
    auto loaded = std::make_unique<GLExtensions>();
    LoadGLExtensions(*loaded);
    if (!loaded->m_bLoaded)
        return none; // the context could not answer yet; ask again next time
    // Taken before the move: the unique_ptr hands over the same object, so this reference stays
    // good while the context keeps the attachment.
    const GLExtensions &table = *loaded;
    context->SetAttachment(std::move(loaded));
    return table;
}
