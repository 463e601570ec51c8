#pragma once
// What reaches the offscreen driver while a log stands: the corners of each
// array draw (each index of an indexed one), the triangles they make and the
// vertices the driver reads for them, the flushes between them, and
// the display lists compiled with the corners drawn into them. Every other GL call goes to the library the
// offscreen context loaded, as before.
#include <GL/gl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstring>

#include "platform/glentry/GLEntryPoints.h"

namespace rendertest {

class DriverDrawLog {
public:
    DriverDrawLog()
    {
        s_log = this;
        s_drawArrays = reinterpret_cast<DrawArrays>(GLEntry::Target("glDrawArrays"));
        s_drawElements = reinterpret_cast<DrawElements>(GLEntry::Target("glDrawElements"));
        s_drawRange = reinterpret_cast<DrawRange>(GLEntry::Target("glDrawRangeElements"));
        s_flush = reinterpret_cast<Flush>(GLEntry::Target("glFlush"));
        s_newList = reinterpret_cast<NewList>(GLEntry::Target("glNewList"));
        s_endList = reinterpret_cast<Flush>(GLEntry::Target("glEndList"));
        s_accum = reinterpret_cast<Accum>(GLEntry::Target("glAccum"));
        Dl_info info{};
        if (s_drawArrays && dladdr(reinterpret_cast<void *>(s_drawArrays), &info) && info.dli_fname)
            s_library = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
        // An entry point the process has not called yet has no target so
        // far: it is found in the library itself.
        if (s_library && !s_drawRange)
            s_drawRange = reinterpret_cast<DrawRange>(dlsym(s_library, "glDrawRangeElements"));
        if (s_library && !s_accum)
            s_accum = reinterpret_cast<Accum>(dlsym(s_library, "glAccum"));
        if (s_library)
            GLEntry::SetSource(&Lookup);
    }
    ~DriverDrawLog()
    {
        // Back to the offscreen library alone (which the process keeps
        // loaded: the entry points look their targets up again later).
        if (s_library)
            GLEntry::SetSource(&Library);
        s_log = nullptr;
    }
    DriverDrawLog(const DriverDrawLog &) = delete;
    DriverDrawLog &operator=(const DriverDrawLog &) = delete;

    bool Watching() const { return s_library != nullptr; }
    // Corners of every array draw, inside lists or not.
    int Corners() const { return m_corners; }
    // Triangles those corners make (a quad's corners make two).
    int Triangles() const { return m_triangles; }
    // Vertices the driver reads for them: every corner of a plain draw, the
    // range an indexed draw names.
    int Vertices() const { return m_vertices; }
    // The most corners the driver held unflushed at any draw.
    int MostUnflushed() const { return m_mostUnflushed; }
    int Flushes() const { return m_flushes; }
    // Lists compiled, and the corners their compilation drew into them:
    // what the lists hold beside their calls of one another.
    int ListsCompiled() const { return m_listsCompiled; }
    int ListCorners() const { return m_listCorners; }
    // Calls of the accumulation buffer (glAccum), of any operation.
    int Accumulations() const { return m_accumulations; }

private:
    using DrawArrays = void(GLAPIENTRY *)(GLenum, GLint, GLsizei);
    using DrawElements = void(GLAPIENTRY *)(GLenum, GLsizei, GLenum, const void *);
    using DrawRange = void(GLAPIENTRY *)(GLenum, GLuint, GLuint, GLsizei, GLenum, const void *);
    using Flush = void(GLAPIENTRY *)();
    using NewList = void(GLAPIENTRY *)(GLuint, GLenum);
    using Accum = void(GLAPIENTRY *)(GLenum, GLfloat);

    static void *Library(const char *name) { return dlsym(s_library, name); }
    static void *Lookup(const char *name)
    {
        if (std::strcmp(name, "glDrawArrays") == 0)
            return reinterpret_cast<void *>(&LoggedDrawArrays);
        if (std::strcmp(name, "glDrawElements") == 0)
            return reinterpret_cast<void *>(&LoggedDrawElements);
        if (std::strcmp(name, "glDrawRangeElements") == 0)
            return reinterpret_cast<void *>(&LoggedDrawRange);
        if (std::strcmp(name, "glFlush") == 0)
            return reinterpret_cast<void *>(&LoggedFlush);
        if (std::strcmp(name, "glNewList") == 0)
            return reinterpret_cast<void *>(&LoggedNewList);
        if (std::strcmp(name, "glEndList") == 0)
            return reinterpret_cast<void *>(&LoggedEndList);
        if (std::strcmp(name, "glAccum") == 0)
            return reinterpret_cast<void *>(&LoggedAccum);
        return Library(name);
    }
    void Drawn(GLenum mode, int count, int vertices)
    {
        m_corners += count;
        m_vertices += vertices;
        m_triangles += mode == GL_TRIANGLES ? count / 3 : mode == GL_QUADS ? count / 4 * 2 : 0;
        m_unflushed += count;
        m_mostUnflushed = std::max(m_mostUnflushed, m_unflushed);
        if (m_compiling)
            m_listCorners += count;
    }
    static void GLAPIENTRY LoggedDrawArrays(GLenum mode, GLint first, GLsizei count)
    {
        s_log->Drawn(mode, count, count);
        s_drawArrays(mode, first, count);
    }
    static void GLAPIENTRY LoggedDrawElements(GLenum mode, GLsizei count, GLenum type, const void *indices)
    {
        s_log->Drawn(mode, count, count);
        s_drawElements(mode, count, type, indices);
    }
    static void GLAPIENTRY LoggedDrawRange(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type,
                                           const void *indices)
    {
        s_log->Drawn(mode, count, static_cast<int>(end - start + 1));
        s_drawRange(mode, start, end, count, type, indices);
    }
    static void GLAPIENTRY LoggedFlush()
    {
        s_log->m_unflushed = 0;
        ++s_log->m_flushes;
        s_flush();
    }
    static void GLAPIENTRY LoggedNewList(GLuint list, GLenum mode)
    {
        s_log->m_compiling = true;
        ++s_log->m_listsCompiled;
        s_newList(list, mode);
    }
    static void GLAPIENTRY LoggedEndList()
    {
        s_log->m_compiling = false;
        s_endList();
    }

    static void GLAPIENTRY LoggedAccum(GLenum op, GLfloat value)
    {
        ++s_log->m_accumulations;
        s_accum(op, value);
    }

    static inline DriverDrawLog *s_log = nullptr;
    static inline void *s_library = nullptr;
    static inline DrawArrays s_drawArrays = nullptr;
    static inline DrawElements s_drawElements = nullptr;
    static inline DrawRange s_drawRange = nullptr;
    static inline Flush s_flush = nullptr;
    static inline NewList s_newList = nullptr;
    static inline Flush s_endList = nullptr;
    static inline Accum s_accum = nullptr;
    int m_corners = 0;
    int m_triangles = 0;
    int m_vertices = 0;
    int m_unflushed = 0;
    int m_mostUnflushed = 0;
    int m_flushes = 0;
    bool m_compiling = false;
    int m_listsCompiled = 0;
    int m_listCorners = 0;
    int m_accumulations = 0;
};

} // namespace rendertest
