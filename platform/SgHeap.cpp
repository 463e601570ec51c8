#include "platform/SgHeap.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

// Older system headers lack the advice that maps pages in (Linux 5.14).
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace {
std::atomic<std::size_t> s_mappedInBytes{0};
std::atomic<bool> s_policySet{false};
} // namespace

void KeepFreedHeapForReuse()
{
    static const bool kept = [] {
        const bool set = mallopt(M_MMAP_THRESHOLD, kSgHeapLargestBlockBytes) == 1 &&
                         mallopt(M_TRIM_THRESHOLD, kSgHeapKeptFreeBytes) == 1;
        s_policySet.store(set, std::memory_order_release);
        return set;
    }();
    (void)kept;
}

void TakeSparseBlocks(const std::function<void()> &work)
{
    if (!work)
        return;
    // Mappings of their own for blocks from the threshold down, and the
    // heap's free top held meanwhile: the heap serves a block from its top
    // (the room kept for frames) before it maps one, whatever the threshold.
    // Both are put back however the work ends. Another thread's blocks come
    // from an arena of its own, which keeps no such room.
    struct Lowered {
        bool active = false;
        void *heldTop = nullptr;
        ~Lowered()
        {
            std::free(heldTop);
            if (active)
                mallopt(M_MMAP_THRESHOLD, kSgHeapLargestBlockBytes);
        }
    } lowered;
    if (s_policySet.load(std::memory_order_acquire) && gettid() == getpid()) {
        lowered.active = mallopt(M_MMAP_THRESHOLD, kSgHeapSparseBlockBytes) == 1;
        const std::size_t top = mallinfo2().keepcost;
        if (lowered.active && top > 2 * std::size_t{kSgHeapSparseBlockBytes})
            lowered.heldTop = std::malloc(top - kSgHeapSparseBlockBytes);
    }
    work();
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
