/*
 * Manages the cache slots of one entry: slot 0 lives in m_first and the rest in m_more, both
 * reached through At. Clear releases results and deletes only caches that are not kept, while the
 * destructor and a shrinking SetMaxCaches delete caches outright.
 */
#include "engine/core/CacheEntry.h"

#include <string>

#include "engine/core/SgCache.h"
#include "platform/SgError.h"

CacheEntry::~CacheEntry()
{
    // Kept caches survive Clear, not the entry that owns them.
    Clear();
    for (int i = 0; i < m_nMaxCaches; ++i) {
        delete At(i);
        At(i) = nullptr;
    }
}

SgCache *&CacheEntry::GetCache()
{
    if (m_nMaxCaches == 0)
        throw SgInvalidArgument("CacheEntry::GetCache: the entry holds no cache slot");
    return m_first;
}

SgCache *CacheEntry::GetCacheAt(int i) const
{
    if (i < 0 || i >= GetSize())
        throw SgInvalidArgument("CacheEntry: no cache slot " + std::to_string(i));
    return i == 0 ? m_first : m_more[i - 1];
}

void CacheEntry::Clear()
{
    for (int i = 0; i < m_nMaxCaches; ++i) {
        SgCache *&cache = At(i);
        // A false return from ClearCache means the cache is not kept, so it is deleted and its
        // slot nulled; a kept cache stays for reuse.
        if (cache && !cache->ClearCache()) {
            delete cache;
            cache = nullptr;
        }
    }
}

void CacheEntry::Invalidate()
{
    for (int i = 0; i < m_nMaxCaches; ++i) {
        if (SgCache *cache = At(i))
            cache->SetValid(false);
    }
}

void CacheEntry::SetMaxCaches(int n)
{
    if (n < 0)
        throw SgInvalidArgument("CacheEntry::SetMaxCaches: negative count " + std::to_string(n));
    // Shrinking deletes the caches in the dropped slots before the array is rebuilt, e.g. going
    // from 4 to 2 deletes slots 2 and 3.
    for (int i = n; i < m_nMaxCaches; ++i) {
        delete At(i);
        At(i) = nullptr;
    }
    // For n of 0 or 1 no overflow array is needed, since slot 0 is m_first.
    if (n > 1) {
        // The caches below both sizes move over; new slots start null.
        auto more = std::make_unique<SgCache *[]>(static_cast<size_t>(n - 1));
        for (int i = 1; i < n && i < m_nMaxCaches; ++i)
            more[i - 1] = m_more[i - 1];
        m_more = std::move(more);
    } else {
        m_more.reset();
    }
    m_nMaxCaches = n;
}
