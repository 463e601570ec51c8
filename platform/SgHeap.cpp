#include "platform/SgHeap.h"

#include <atomic>
#include <cstdint>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

// Older system headers lack the advice that maps pages in (Linux 5.14).
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace {
std::atomic<std::size_t> s_mappedInBytes{0};
} // namespace

void KeepFreedHeapForReuse()
{
    static const bool kept = [] {
        return mallopt(M_MMAP_THRESHOLD, kSgHeapLargestBlockBytes) == 1 &&
               mallopt(M_TRIM_THRESHOLD, kSgHeapKeptFreeBytes) == 1;
    }();
    (void)kept;
}

bool MapInBlockToFill(void *data, std::size_t bytes)
{
    if (!data || bytes < kSgHeapFilledBlockBytes)
        return false;
    static const std::uintptr_t kPage = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    // Only the pages wholly inside the block: the ones it shares at its ends
    // may hold the heap's own records or another block.
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(data) + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kPage - 1);
    if (last <= first)
        return false;
    void *const start = reinterpret_cast<void *>(first);
    const std::size_t length = last - first;
    // Huge pages first, so that mapping in takes them where the block spans
    // whole ones; without them (a system that refuses) small pages serve.
    (void)madvise(start, length, MADV_HUGEPAGE);
    if (madvise(start, length, MADV_POPULATE_WRITE) != 0)
        return false;
    s_mappedInBytes.fetch_add(length, std::memory_order_relaxed);
    return true;
}

std::size_t MappedInBlockBytes()
{
    return s_mappedInBytes.load(std::memory_order_relaxed);
}
