#pragma once
// A GL rendering context together with the surface it draws on: the small
// interface through which the renderer reaches whichever context stands
// behind a window or an offscreen image.
//
// Every surface looks double-buffered to its users: drawing goes to the back
// image unless SetDrawBuffer(Front) asks for the visible one, and SwapBuffers
// shows the back image. Contexts that only have one colour buffer emulate this.
#include <memory>
#include <cstdint>

#include "platform/gl/GLPixelFormat.h"
#include "platform/PlatformExport.h"

class PLATFORM_API GLContext {
public:
    enum class Buffer { Front, Back };

    // An entry point as the GL libraries hand it out; cast it to its own type.
    using Proc = void (*)();

    virtual ~GLContext();
    GLContext(const GLContext &) = delete;
    GLContext &operator=(const GLContext &) = delete;

    // Binds this context and its surface to the calling thread; false when
    // the surface cannot be bound (the previous binding is then gone too).
    virtual bool MakeCurrent() = 0;
    // Leaves the calling thread without a context when this one is current,
    // after finishing the GL work queued on it.
    virtual void ReleaseCurrent() = 0;
    bool IsCurrent() const { return s_current == this; }

    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    // A new surface size; the contents of both images are undefined after it.
    virtual bool Resize(int width, int height) = 0;

    // The format the surface has now.
    virtual GLPixelFormat GetPixelFormat() const = 0;
    // The closest format this surface can provide for `request`; false when
    // it cannot provide one that satisfies it.
    virtual bool ChoosePixelFormat(const GLPixelFormat &request, GLPixelFormat &chosen) const = 0;
    // Gives the surface a format chosen by ChoosePixelFormat; false on failure.
    virtual bool SetPixelFormat(const GLPixelFormat &format) = 0;

    // Where drawing goes: the back image (the default) or the visible one.
    // Makes this context current.
    virtual void SetDrawBuffer(Buffer buffer) = 0;
    virtual Buffer GetDrawBuffer() const = 0;
    // Shows the back image; the back image keeps its contents.
    virtual void SwapBuffers() = 0;

    // The entry point of a GL function or extension for this context; null
    // when the libraries do not know the name.
    virtual Proc GetProcAddress(const char *name) const = 0;

    // The context current on the calling thread, null when none of ours is.
    static GLContext *GetCurrent() { return s_current; }

    // What a higher layer learns about this context and keeps with it (the
    // renderer's extension entry points, which are valid only in the context
    // they were fetched in). It goes when the context goes, and when a
    // context replaces the GL context behind it.
    class Attachment {
    public:
        virtual ~Attachment() = default;
    };
    Attachment *GetAttachment() const { return m_attachment.get(); }
    void SetAttachment(std::unique_ptr<Attachment> attachment) { m_attachment = std::move(attachment); }
    // The serial of the space the GL objects made while this context is
    // current live in (display lists, textures): a number no other space of
    // the process has had, so that names are kept under it (a later context
    // may be made at the same address). Contexts bound to one toolkit
    // context share its space, and its serial.
    std::uint64_t GetSerial() const { return m_serial; }
    // The window that drew last through this context (an identity, never
    // dereferenced): windows sharing a context share its images, so a
    // window's kept frame is its own only while no other drew since.
    const void *GetLastDrawer() const { return m_lastDrawer; }
    void SetLastDrawer(const void *drawer) { m_lastDrawer = drawer; }

    // A new space's serial, live until Retire.
    static std::uint64_t NewSerial();
    // The space's objects went with the GL context that held them: names
    // kept under its serial name nothing any more.
    static void Retire(std::uint64_t serial);
    // Whether the space still holds its objects: what is kept under a
    // retired serial is to be forgotten, never deleted.
    static bool IsLive(std::uint64_t serial);
    // The spaces live now: one per context and per toolkit context bound.
    static std::size_t GetLiveCount();

protected:
    // Makes a space of its own, which goes with the context.
    GLContext();
    // The objects made from now on live in the space of `serial` (a toolkit
    // context this one binds), not in the context's own.
    void UseSpace(std::uint64_t serial) { m_serial = serial; }
    // Subclasses record what they bind and release.
    static void SetCurrent(GLContext *context) { s_current = context; }
    // Makes every level of the current GL context's attribute stack that is
    // not in use yet, so that the save areas the GL library keeps for them
    // cost only the pages pushes write. Subclasses call it once per GL
    // context, when it is first bound.
    static void ReserveAttributeStack();
    // Releases the context current on this thread when it is another one, so
    // that its queued work is finished before a new binding replaces it.
    void ReleaseOtherCurrent()
    {
        if (s_current != nullptr && s_current != this)
            s_current->ReleaseCurrent();
    }

private:
    std::unique_ptr<Attachment> m_attachment;
    static thread_local GLContext *s_current;
    std::uint64_t m_serial;
    std::uint64_t m_ownSerial;
    const void *m_lastDrawer = nullptr;
};

// Sets the process's heap up for drawing large frames (see GLContext.cpp);
// every context does this when it is made. A process that builds a large
// scene before its first context calls it first, so that the scene's
// arrays get the same treatment.
PLATFORM_API void PrepareHeapForDrawing();

// The entry point of `name` for the context current on the calling thread;
// without one of ours current, through the window system's lookup. Null when
// the name is unknown.
PLATFORM_API GLContext::Proc GetGLProcAddress(const char *name);
