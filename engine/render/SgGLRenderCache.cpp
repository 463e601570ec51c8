#include "engine/render/SgGLRenderCache.h"

#include <unordered_map>

#include "platform/gl/GLContext.h"

namespace {

// The lists that exist, by number; made once and kept to the end of the
// process, since caches are destroyed as late as the nodes that hold them.
std::unordered_map<std::uint64_t, const SgGLRenderCache *> &LiveLists()
{
    static auto *live = new std::unordered_map<std::uint64_t, const SgGLRenderCache *>;
    return *live;
}

// Lists whose cache let go of them while another context was current, by
// the serial of the space they live in: each is deleted the next time a
// context of that space is current and a list is made there. A view drawn
// in turn with another would otherwise leave one list per separator behind
// every frame. The lists of a space that went went with it: their numbers
// are forgotten then, so a view opened and closed keeps nothing here.
std::unordered_map<std::uint64_t, std::vector<GLuint>> &OrphanedLists()
{
    static auto *orphans = new std::unordered_map<std::uint64_t, std::vector<GLuint>>;
    return *orphans;
}

std::uint64_t CurrentSerial()
{
    const GLContext *current = GLContext::GetCurrent();
    return current ? current->GetSerial() : 0;
}

void DeleteOrphansOfCurrentContext()
{
    std::erase_if(OrphanedLists(), [](const auto &entry) { return !GLContext::IsLive(entry.first); });
    const auto found = OrphanedLists().find(CurrentSerial());
    if (found == OrphanedLists().end())
        return;
    for (GLuint list : found->second)
        glDeleteLists(list, 1);
    OrphanedLists().erase(found);
}

} // namespace

std::size_t SgGLRenderCache::GetOrphanedListCount()
{
    std::size_t count = 0;
    for (const auto &[serial, lists] : OrphanedLists())
        count += lists.size();
    return count;
}

SgGLRenderCache::~SgGLRenderCache()
{
    SgGLRenderCache::DestroyCache();
}

bool SgGLRenderCache::InCurrentContext() const
{
    return m_nContextSerial != 0 && m_nContextSerial == CurrentSerial();
}

void SgGLRenderCache::LetGoOfList()
{
    if (m_nListID == 0)
        return;
    if (InCurrentContext())
        glDeleteLists(m_nListID, 1);
    else if (GLContext::IsLive(m_nContextSerial))
        OrphanedLists()[m_nContextSerial].push_back(m_nListID);
    m_nListID = 0;
    m_nContextSerial = 0;
}

void SgGLRenderCache::BeginCompiledList()
{
    static std::uint64_t s_next = 1;
    if (m_nSerial != 0)
        LiveLists().erase(m_nSerial);
    m_nSerial = s_next++;
    LiveLists()[m_nSerial] = this;
    m_calls.clear();
}

void SgGLRenderCache::NoteCall(const SgGLRenderCache &inner)
{
    if (inner.m_nSerial != 0)
        m_calls.push_back(inner.m_nSerial);
}

bool SgGLRenderCache::CallsLiveLists() const
{
    // The lists called are asked in turn: a hole anywhere below shows.
    const auto &live = LiveLists();
    for (std::uint64_t serial : m_calls) {
        const auto found = live.find(serial);
        if (found == live.end() || !found->second->CallsLiveLists())
            return false;
    }
    return true;
}

void SgGLRenderCache::DestroyCache()
{
    if (m_nSerial != 0)
        LiveLists().erase(m_nSerial);
    m_nSerial = 0;
    m_calls.clear();
    LetGoOfList();
    SetValid(false);
}

GLuint SgGLRenderCache::EnsureList()
{
    if (m_nListID != 0 && !InCurrentContext()) {
        // The list belongs to a context that is not current: its id means
        // nothing in this one, and it goes once its own context is current.
        LetGoOfList();
        SetValid(false);
    }
    if (m_nListID == 0) {
        DeleteOrphansOfCurrentContext();
        m_nListID = glGenLists(1);
        m_nContextSerial = m_nListID != 0 ? CurrentSerial() : 0;
    }
    return m_nListID;
}
