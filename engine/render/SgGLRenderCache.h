#pragma once
// A separator's drawing compiled into an OpenGL display list. A list lives in
// the context that compiled it: in any other context the cache counts as
// missing, and its list is deleted only while that context is current: a
// list let go of elsewhere waits for the next list made in its context (a
// context that goes away takes its lists with it).
#include <GL/gl.h>

#include <cstdint>
#include <vector>

#include "engine/core/SgCache.h"
#include "engine/core/NodaraExport.h"


class NODARA_API SgGLRenderCache : public SgCache {
public:
    SgGLRenderCache() = default;
    ~SgGLRenderCache() override;

    // Deletes the list (when its context is current) and forgets it; the
    // cache is then invalid.
    void DestroyCache() override;

    GLuint GetListID() const { return m_nListID; }
    // Whether the list, if any, belongs to the context current now.
    bool InCurrentContext() const;
    // A list id in the current context, generated when the cache has none
    // (or has one of another context, which is forgotten); 0 when GL gives
    // none.
    GLuint EnsureList();
    // Lists let go of in another context that still wait to be deleted in
    // their own.
    static std::size_t GetOrphanedListCount();

    // Set while the list is being compiled or the subtree walked for it.
    bool IsInUse() const { return m_bInUse; }
    void SetInUse(bool inUse) { m_bInUse = inUse; }

    // Set when the separator was drawn without a list: met again while the
    // cache stays valid (nothing below changed), it gets its list then.
    bool WasSeen() const { return m_bSeen; }
    void MarkSeen()
    {
        m_bSeen = true;
        SetValid(true);
    }
    // Drawn for one view only: met again, it is drawn directly again.
    void ForgetSeen() { m_bSeen = false; }

    // A list calls the lists of the separators below it by their ids. Each
    // compiled list is numbered; a list notes the numbers of the lists it
    // calls, and counts as broken once one of them, or one they call, is gone
    // (a separator below cleared its caches without its parents hearing of
    // it), so that it is compiled again rather than called with a hole in it.
    void BeginCompiledList();
    void NoteCall(const SgGLRenderCache &inner);
    bool CallsLiveLists() const;

private:
    // Deletes the list now, or keeps it for its own context.
    void LetGoOfList();

    std::uint64_t m_nSerial = 0;
    std::vector<std::uint64_t> m_calls;
    GLuint m_nListID = 0;
    std::uint64_t m_nContextSerial = 0;  // the context's the list is; 0: none
    bool m_bInUse = false;
    bool m_bSeen = false;
};
