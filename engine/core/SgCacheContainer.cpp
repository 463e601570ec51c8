/*
 * Holds one CacheEntry per cache slot that existed when the container was built, and makes the
 * entries only on first use, so a container whose caches are never touched costs only a count.
 * Every slot argument is checked against that count and throws SgInvalidArgument outside it.
 * Reads, clears and invalidation skip the allocation when no entries exist yet.
 */
#include "engine/core/SgCacheContainer.h"

#include <string>

#include "engine/core/CacheEntry.h"
#include "platform/SgError.h"

int SgCacheContainer::s_iCacheSlots = 0;

// The count is fixed here: a slot taken later by NewCacheSlot has no entry in this container, even
// though s_iCacheSlots grows.
SgCacheContainer::SgCacheContainer() : m_nEntries(s_iCacheSlots) {}

SgCacheContainer::~SgCacheContainer() = default;

CacheEntry *SgCacheContainer::Entries()
{
    if (!m_pEntries && m_nEntries > 0) {
        m_pEntries.reset(new CacheEntry[m_nEntries]);
        for (int i = 0; i < m_nEntries; ++i)
            m_pEntries[i].SetMaxCaches(1);
    }
    return m_pEntries.get();
}

CacheEntry &SgCacheContainer::GetEntry(int slot)
{
    if (slot < 0 || slot >= m_nEntries)
        throw SgInvalidArgument("SgCacheContainer: no entry for cache slot " + std::to_string(slot));
    return Entries()[slot];
}

void SgCacheContainer::SetMaxCaches(int slot, int n)
{
    GetEntry(slot).SetMaxCaches(n);
}

SgCache *&SgCacheContainer::GetCache(int slot)
{
    return GetEntry(slot).GetCache();
}

SgCache *SgCacheContainer::PeekCache(int slot) const
{
    if (slot < 0 || slot >= m_nEntries)
        throw SgInvalidArgument("SgCacheContainer: no entry for cache slot " + std::to_string(slot));
    // If no entries were made, nothing was stored, so this returns null without allocating.
    if (!m_pEntries)
        return nullptr;
    const CacheEntry &entry = m_pEntries[slot];
    return entry.GetSize() > 0 ? entry.GetCacheAt(0) : nullptr;
}

void SgCacheContainer::ClearCaches(int slot)
{
    if (m_pEntries)
        GetEntry(slot).Clear();
    else if (slot < 0 || slot >= m_nEntries)
        throw SgInvalidArgument("SgCacheContainer: no entry for cache slot " + std::to_string(slot));
}

void SgCacheContainer::ClearCaches()
{
    for (int i = 0; m_pEntries && i < m_nEntries; ++i)
        m_pEntries[i].Clear();
}

void SgCacheContainer::InvalidateCaches()
{
    for (int i = 0; m_pEntries && i < m_nEntries; ++i)
        m_pEntries[i].Invalidate();
}
