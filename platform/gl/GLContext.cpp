#include "platform/gl/GLContext.h"
#include "platform/SgHeap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <unordered_set>

#include <GL/glx.h>

#include "platform/glentry/GLEntryPoints.h"

thread_local GLContext *GLContext::s_current = nullptr;

namespace {

// A frame of a large scene takes tens of megabytes of the heap (the
// software rasteriser's bins, the vertex arrays), and on a virtual machine
// every page fault costs tens of microseconds: faulting them in page by
// page cost a large scene's first picture more than its drawing. The heap
// keeps this much room at its top advised for huge pages, so that frames
// fault it in two megabytes at a time. Room, top and the block that makes
// the heap grow stay below the freed heap that the heap keeps
// (KeepFreedHeapForReuse), so the room is never handed back at once.
constexpr std::size_t kGLHugePageRoomBytes = 80 * 1024 * 1024;
constexpr std::uintptr_t kGLHugePageBytes = 2 * 1024 * 1024;
// The room is taken in blocks this large, below the threshold above which a
// block gets a mapping of its own instead of the heap's top.
constexpr std::size_t kGLRoomBlockBytes = kSgHeapLargestBlockBytes / 2;

void KeepRoomForAFrameInHugePages()
{
#if !defined(__SANITIZE_ADDRESS__)
    // The room is the main heap's, the one that ends at the break: another
    // thread's blocks come from an arena of its own.
    if (gettid() != getpid())
        return;
    std::size_t top = mallinfo2().keepcost;
    if (top < kGLHugePageRoomBytes) {
        // Blocks taken one after another from the top grow the heap by the
        // room; freed, they join its top again, which the freed heap kept
        // above holds. The heap's own padding is left as the host set it.
        constexpr int kMaxBlocks = int(kGLHugePageRoomBytes / kGLRoomBlockBytes) + 2;
        void *blocks[kMaxBlocks] = {};
        std::size_t taken = 0;
        for (int i = 0; i < kMaxBlocks && taken < kGLHugePageRoomBytes + kGLHugePageBytes; ++i) {
            // Volatile: a block nobody reads may otherwise never be asked for.
            void *volatile block = std::malloc(kGLRoomBlockBytes);
            blocks[i] = block;
            if (!blocks[i])
                break;
            taken += kGLRoomBlockBytes;
        }
        for (int i = kMaxBlocks - 1; i >= 0; --i)
            std::free(blocks[i]);
        top = mallinfo2().keepcost;
    }
    const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
    if (end == static_cast<std::uintptr_t>(-1) || top > end)
        return;
    const std::uintptr_t from = (end - top + kGLHugePageBytes - 1) & ~(kGLHugePageBytes - 1);
    const std::uintptr_t to = end & ~(kGLHugePageBytes - 1);
    // Only advice: where huge pages are off, nothing changes.
    if (to > from)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
#endif
}

} // namespace

void PrepareHeapForDrawing()
{
    // The rasteriser bins every frame's triangles in blocks of the heap and
    // frees them when the frame is done.
    KeepFreedHeapForReuse();
    KeepRoomForAFrameInHugePages();
}

namespace {

// The serials of the spaces of GL objects that exist: one per context that
// holds its own and one per toolkit context that windows share.
struct LiveSpaces {
    std::mutex mutex;
    std::unordered_set<std::uint64_t> serials;
};

LiveSpaces &Spaces()
{
    static auto *spaces = new LiveSpaces;
    return *spaces;
}

} // namespace

std::uint64_t GLContext::NewSerial()
{
    static std::atomic<std::uint64_t> s_next{1};
    const std::uint64_t serial = s_next++;
    LiveSpaces &spaces = Spaces();
    std::lock_guard<std::mutex> lock(spaces.mutex);
    spaces.serials.insert(serial);
    return serial;
}

void GLContext::Retire(std::uint64_t serial)
{
    LiveSpaces &spaces = Spaces();
    std::lock_guard<std::mutex> lock(spaces.mutex);
    spaces.serials.erase(serial);
}

bool GLContext::IsLive(std::uint64_t serial)
{
    LiveSpaces &spaces = Spaces();
    std::lock_guard<std::mutex> lock(spaces.mutex);
    return spaces.serials.count(serial) != 0;
}

std::size_t GLContext::GetLiveCount()
{
    LiveSpaces &spaces = Spaces();
    std::lock_guard<std::mutex> lock(spaces.mutex);
    return spaces.serials.size();
}

void GLContext::ReserveAttributeStack()
{
    // The GL library makes a level's save area when the level is first
    // pushed and keeps it while the context lives: megabytes (room for
    // every texture unit's objects), cleared when made, of which a push
    // writes a few pages. Taken from the room the heap keeps for frames,
    // each area was cleared and held whole, some 2.6 MB for every level a
    // scene nests. So every level is made now, where such blocks cost only
    // what is written into them; an empty push saves nothing.
    GLint depth = 0;
    GLint maxDepth = 0;
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
    glGetIntegerv(GL_MAX_ATTRIB_STACK_DEPTH, &maxDepth);
    const int levels = maxDepth - depth;
    if (levels <= 0)
        return;
    TakeSparseBlocks([levels] {
        for (int i = 0; i < levels; ++i)
            glPushAttrib(0);
        for (int i = 0; i < levels; ++i)
            glPopAttrib();
    });
}

GLContext::GLContext()
{
    PrepareHeapForDrawing();
    m_ownSerial = NewSerial();
    m_serial = m_ownSerial;
}

GLContext::~GLContext()
{
    if (s_current == this)
        s_current = nullptr;
    Retire(m_ownSerial);
}

GLContext::Proc GetGLProcAddress(const char *name)
{
    if (name == nullptr)
        return nullptr;
    if (GLContext *current = GLContext::GetCurrent())
        return current->GetProcAddress(name);
    // Through the entry points' handle on the window-system library, which
    // the process loads only when it draws.
    using GetProc = GLContext::Proc (*)(const GLubyte *);
    static const auto getProc = reinterpret_cast<GetProc>(GLEntry::WindowSystemFunction("glXGetProcAddressARB"));
    return getProc != nullptr ? getProc(reinterpret_cast<const GLubyte *>(name)) : nullptr;
}
