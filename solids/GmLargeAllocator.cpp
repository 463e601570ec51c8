#include "solids/GmLargeAllocator.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <mutex>

namespace solvane {

namespace {
constexpr size_t kLargePage = size_t{2} << 20;
// Blocks from seven eighths of a large page up take whole large pages: a
// block sized as "2 MB of records" falls a few bytes short of 2 MB.
constexpr size_t kLargeBlock = kLargePage - kLargePage / 8;

size_t LargeBlockSpan(size_t bytes) { return (bytes + kLargePage - 1) & ~(kLargePage - 1); }

// The freed blocks kept mapped, oldest first. A block serves a request of
// its own span only: the same work asks for the same spans again, and
// blocks cut to fit a request left pieces that no later request took.
// Every span is a whole number of large pages, so the bound caps their
// number too; a fixed table, so that a release never allocates.
class KeptBlocks {
public:
    // The last kept block of `span` (its pages the likeliest still held
    // close), or null.
    void *take(size_t span) noexcept
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (size_t i = m_count; i-- > 0;) {
            if (m_blocks[i].span == span) {
                void *start = m_blocks[i].start;
                std::copy(m_blocks.begin() + static_cast<long>(i) + 1, m_blocks.begin() + static_cast<long>(m_count),
                          m_blocks.begin() + static_cast<long>(i));
                --m_count;
                m_bytes -= span;
                return start;
            }
        }
        return nullptr;
    }
    // Whether the block was kept (the oldest kept blocks go back to the
    // system to make room); the caller unmaps it otherwise.
    bool keep(void *start, size_t span) noexcept
    {
        if (span > kGmLargeKeptBytes) {
            return false;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        size_t evicted = 0;
        while (m_bytes + span > kGmLargeKeptBytes || m_count - evicted == m_blocks.size()) {
            munmap(m_blocks[evicted].start, m_blocks[evicted].span);
            m_bytes -= m_blocks[evicted].span;
            ++evicted;
        }
        std::copy(m_blocks.begin() + static_cast<long>(evicted), m_blocks.begin() + static_cast<long>(m_count),
                  m_blocks.begin());
        m_count -= evicted;
        m_blocks[m_count++] = Block{start, span};
        m_bytes += span;
        return true;
    }
    size_t bytes() noexcept
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_bytes;
    }
    void releaseAll() noexcept
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (size_t i = 0; i < m_count; ++i) {
            munmap(m_blocks[i].start, m_blocks[i].span);
        }
        m_count = 0;
        m_bytes = 0;
    }

private:
    struct Block {
        void *start;
        size_t span;
    };
    std::mutex m_mutex;
    std::array<Block, kGmLargeKeptBytes / kLargePage> m_blocks{};
    size_t m_count = 0;
    size_t m_bytes = 0;
};

// Never destroyed: blocks may be freed by destructors of statics that run
// after this one would have.
KeptBlocks &Kept()
{
    static KeptBlocks *kept = new KeptBlocks;
    return *kept;
}
}  // namespace

namespace {
// A large page that was partly given back (gm_large_release_spare) is
// split into small pages for good: a block kept with one would take a
// fault per 4 KB there each time it is used again. Such a large page is
// mapped afresh in place (empty, whole again); false when that fails.
bool MendSplitPages(void *block, size_t span) noexcept
{
    constexpr size_t kPage = 4096;
    unsigned char resident[kLargePage / kPage];
    for (size_t at = 0; at < span; at += kLargePage) {
        void *large = static_cast<char *>(block) + at;
        if (mincore(large, kLargePage, resident) != 0) {
            return false;
        }
        size_t held = 0;
        for (unsigned char r : resident) {
            held += r & 1;
        }
        if (held == 0 || held == std::size(resident)) {
            continue;
        }
        if (mmap(large, kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
            large) {
            return false;
        }
        madvise(large, kLargePage, MADV_HUGEPAGE);
    }
    return true;
}
}  // namespace

size_t gm_large_kept_bytes() noexcept { return Kept().bytes(); }

void gm_large_release_kept() noexcept { Kept().releaseAll(); }

void *gm_large_allocate(size_t bytes)
{
    if (bytes < kLargeBlock) {
        return ::operator new(bytes);
    }
    if (bytes > static_cast<size_t>(-1) - 2 * kLargePage) {
        throw std::bad_alloc();
    }
    // Mapped one large page longer than needed, then trimmed to the span
    // that starts on a large-page boundary.
    const size_t span = LargeBlockSpan(bytes);
    if (void *kept = Kept().take(span)) {
        return kept;
    }
    const size_t mapped = span + kLargePage;
    void *raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) {
        throw std::bad_alloc();
    }
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kLargePage - 1) & ~static_cast<uintptr_t>(kLargePage - 1);
    if (aligned > start) {
        munmap(raw, aligned - start);
    }
    const uintptr_t end = start + mapped, used = aligned + span;
    if (end > used) {
        munmap(reinterpret_cast<void *>(used), end - used);
    }
    void *block = reinterpret_cast<void *>(aligned);
    madvise(block, span, MADV_HUGEPAGE);  // advice only: without it the block still works
    return block;
}

void gm_large_release_spare(void *block, size_t bytes, size_t used) noexcept
{
    if (!block || bytes < kLargeBlock || used >= bytes) {
        return;
    }
    constexpr uintptr_t kPage = 4096;
    const uintptr_t start = reinterpret_cast<uintptr_t>(block);
    const uintptr_t spare = (start + used + kPage - 1) & ~(kPage - 1);
    const uintptr_t end = start + LargeBlockSpan(bytes);
    if (spare < end) {
        madvise(reinterpret_cast<void *>(spare), end - spare, MADV_DONTNEED);
    }
}

void gm_large_release(void *block, size_t bytes) noexcept
{
    if (!block) {
        return;
    }
    if (bytes < kLargeBlock) {
        ::operator delete(block);
        return;
    }
    const size_t span = LargeBlockSpan(bytes);
    if (!MendSplitPages(block, span) || !Kept().keep(block, span)) {
        munmap(block, span);
    }
}

}  // namespace solvane
