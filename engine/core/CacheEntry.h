#pragma once
// The caches of one cache slot of a container: an array of caches, each null
// until a user stores one there. The entry owns what is stored. The first
// cache is held in the entry itself: nearly every entry has that one only,
// and every separator has an entry per slot, so a scene of many objects
// would otherwise make a list per slot of each.
#include <memory>
#include "engine/core/NodaraExport.h"

class SgCache;

class NODARA_API CacheEntry {
public:
    CacheEntry() = default;
    CacheEntry(const CacheEntry &) = delete;
    CacheEntry &operator=(const CacheEntry &) = delete;
    // Deletes every cache, kept ones included.
    ~CacheEntry();

    // The first cache slot, for the caller to read or store into. Throws
    // SgInvalidArgument when the entry has no slot.
    SgCache *&GetCache();
    // Releases every cache's result; caches without the keep flag are deleted
    // and their slots become null.
    void Clear();
    // Marks every cache invalid; results stay until rebuilt.
    void Invalidate();

    int GetMaxCaches() const { return m_nMaxCaches; }
    // Resizes the array to n slots (new ones null, dropped ones deleted).
    void SetMaxCaches(int n);
    int GetSize() const { return m_nMaxCaches; }
    SgCache *GetCacheAt(int i) const;

private:
    SgCache *&At(int i) { return i == 0 ? m_first : m_more[i - 1]; }

    int m_nMaxCaches = 0;
    SgCache *m_first = nullptr;
    // Caches 1 and on, as many as m_nMaxCaches - 1: a bare array, so that an
    // entry is 24 bytes (a vector's three words made it 40).
    std::unique_ptr<SgCache *[]> m_more;
};
