// The allocator of the kernel's large arrays: small blocks from the heap,
// blocks of about 2 MB and more mapped on large-page boundaries; both hold
// what is written to them, and a request past the address space is refused
// with bad_alloc rather than wrapping around; the spare room of a block
// that stays alive goes back to the system.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "solids/GmLargeAllocator.h"
#include "solids/GmStore.h"

using namespace solvane;

TEST(LargeAllocator, BlocksHoldWhatIsWrittenAndLargeOnesStartOnALargePage)
{
    struct Case {
        size_t bytes;
        bool largePage;
    };
    const Case cases[] = {{1, false}, {4096, false}, {(size_t{7} << 20) / 4 - 8, false},
                          {(size_t{7} << 20) / 4, true}, {size_t{2} << 20, true}, {(size_t{5} << 20) + 3, true}};
    for (const Case &c : cases) {
        unsigned char *p = static_cast<unsigned char *>(gm_large_allocate(c.bytes));
        ASSERT_NE(p, nullptr) << c.bytes;
        p[0] = 1;
        p[c.bytes - 1] = 2;
        EXPECT_EQ(p[0], c.bytes == 1 ? 2 : 1) << c.bytes;
        EXPECT_EQ(p[c.bytes - 1], 2) << c.bytes;
        if (c.largePage) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % (uintptr_t{2} << 20), 0u) << c.bytes;
        }
        gm_large_release(p, c.bytes);
    }
}

TEST(LargeAllocator, AVectorGrowsThroughBothKindsOfBlockAndKeepsItsElements)
{
    std::vector<uint64_t, GmLargeAllocator<uint64_t>> v;
    for (uint64_t i = 0; i < 600000; ++i)  // past 4 MB: several moves between kinds
        v.push_back(i * 3);
    for (uint64_t i = 0; i < v.size(); i += 9973)
        ASSERT_EQ(v[i], i * 3);
}

TEST(LargeAllocator, ARequestPastTheAddressSpaceIsRefused)
{
    EXPECT_THROW(gm_large_allocate(static_cast<size_t>(-1) - 4096), std::bad_alloc);
    GmLargeAllocator<uint64_t> a;
    EXPECT_THROW(a.allocate(static_cast<size_t>(-1) / 4), std::bad_alloc);
}

namespace {
// Pages of [p, p + bytes) that the system holds for the process.
size_t ResidentPages(const unsigned char *p, size_t bytes)
{
    const size_t page = 4096;
    std::vector<unsigned char> in((bytes + page - 1) / page);
    if (mincore(const_cast<unsigned char *>(p), bytes, in.data()) != 0)
        return static_cast<size_t>(-1);
    size_t n = 0;
    for (unsigned char c : in)
        n += c & 1;
    return n;
}
}  // namespace

// The last block of an array that stays alive keeps only the pages its
// elements use: the rest go back, and the block still takes writes there.
TEST(LargeAllocator, SpareRoomOfALargeBlockGoesBackAndTakesWritesAgain)
{
    const size_t bytes = size_t{4} << 20, used = 10000;
    unsigned char *p = static_cast<unsigned char *>(gm_large_allocate(bytes));
    for (size_t i = 0; i < bytes; i += 4096)
        p[i] = static_cast<unsigned char>(i / 4096 + 1);
    ASSERT_EQ(ResidentPages(p, bytes), bytes / 4096);
    gm_large_release_spare(p, bytes, used);
    EXPECT_EQ(ResidentPages(p, bytes), 3u);  // the pages the first 10,000 bytes touch
    EXPECT_EQ(p[8192], 3);                   // kept
    EXPECT_EQ(p[bytes - 4096], 0);           // given back: reads as zero
    p[bytes - 1] = 7;
    EXPECT_EQ(p[bytes - 1], 7);
    gm_large_release(p, bytes);

    // A heap block is left alone.
    unsigned char *small = static_cast<unsigned char *>(gm_large_allocate(100000));
    std::fill(small, small + 100000, 5);
    gm_large_release_spare(small, 100000, 10);
    EXPECT_EQ(small[99999], 5);
    gm_large_release(small, 100000);
}

// A geometry store that gave its spare room back keeps its records where
// they were and grows on into that room.
TEST(LargeAllocator, AStoreKeepsItsRecordsAndGrowsAfterGivingBackItsSpareRoom)
{
    struct Record {
        uint64_t words[8];
    };
    GmStore<Record> store;
    std::vector<Record *> made;
    auto add = [&](size_t count) {
        for (size_t i = 0; i < count; ++i) {
            const uint64_t n = made.size();
            made.push_back(&store.emplace_back(Record{{n, n + 1, n + 2, n + 3, n + 4, n + 5, n + 6, n + 7}}));
        }
    };
    add(100000);  // 6.4 MB: its last chunks are large blocks
    store.releaseSpareRoom();
    add(50000);
    ASSERT_EQ(store.size(), made.size());
    for (size_t i = 0; i < made.size(); i += 997)
        ASSERT_EQ(made[i]->words[7], i + 7) << i;
    EXPECT_EQ(made.back()->words[0], made.size() - 1);
}

// A store told how many records come takes them in one block, whether it
// is empty or has records already: the records lie side by side.
TEST(LargeAllocator, AStoreToldItsSizeTakesOneBlockForIt)
{
    struct Record {
        uint64_t words[8];
    };
    struct Case {
        const char *name;
        size_t before, reserved;
    };
    const Case cases[] = {
        {"empty store, a large block", 0, 60000},
        {"empty store, a small chunk", 0, 100},
        {"after records of its own", 1000, 60000},
    };
    for (const Case &c : cases) {
        GmStore<Record> store;
        for (size_t i = 0; i < c.before; ++i)
            store.emplace_back();
        store.reserve(c.reserved);
        Record *first = &store.emplace_back();
        for (size_t i = 1; i < c.reserved; ++i)
            ASSERT_EQ(&store.emplace_back(), first + i) << c.name << ", record " << i;
        EXPECT_EQ(store.size(), c.before + c.reserved) << c.name;
    }
}

// A large block that goes is kept mapped for the next request of its span
// (a boolean frees its arrays and the next one asks for the same again,
// and a fresh mapping is faulted in page by page), but never more than a
// bound in all: the oldest kept blocks go back to make room.
TEST(LargeAllocator, FreedLargeBlocksAreKeptForReuseUpToABound)
{
    gm_large_release_kept();
    ASSERT_EQ(gm_large_kept_bytes(), 0u);
    const size_t block = size_t{2} << 20;

    // Kept, then handed out again, with what was written there, to a
    // request of the same span.
    auto *p = static_cast<unsigned char *>(gm_large_allocate(block));
    p[12345] = 42;
    gm_large_release(p, block);
    EXPECT_EQ(gm_large_kept_bytes(), block);
    auto *twice = static_cast<unsigned char *>(gm_large_allocate(2 * block));
    EXPECT_EQ(gm_large_kept_bytes(), block) << "a block of another span is left kept";
    auto *q = static_cast<unsigned char *>(gm_large_allocate(block - 100));
    EXPECT_EQ(q, p) << "the kept block is reused";
    EXPECT_EQ(q[12345], 42);
    EXPECT_EQ(gm_large_kept_bytes(), 0u);
    gm_large_release(q, block - 100);
    gm_large_release(twice, 2 * block);
    EXPECT_EQ(gm_large_kept_bytes(), 3 * block);

    // Freeing more than the bound keeps the bound at most, and the blocks
    // freed last.
    gm_large_release_kept();
    std::vector<void *> blocks;
    for (size_t held = 0; held < kGmLargeKeptBytes + 4 * block; held += block)
        blocks.push_back(gm_large_allocate(block));
    for (void *b : blocks) {
        gm_large_release(b, block);
        ASSERT_LE(gm_large_kept_bytes(), kGmLargeKeptBytes);
    }
    EXPECT_EQ(gm_large_kept_bytes(), kGmLargeKeptBytes);
    EXPECT_EQ(gm_large_allocate(block), blocks.back());
    gm_large_release(blocks.back(), block);
    // A block larger than the bound is never kept.
    void *huge = gm_large_allocate(kGmLargeKeptBytes + block);
    gm_large_release(huge, kGmLargeKeptBytes + block);
    EXPECT_EQ(gm_large_kept_bytes(), kGmLargeKeptBytes);
    gm_large_release_kept();
    EXPECT_EQ(gm_large_kept_bytes(), 0u);
}

// A large page partly given back is split into small pages for good; a
// block kept with one is mended (mapped afresh there), so that using it
// again takes the large page whole. What the block held elsewhere stays.
TEST(LargeAllocator, AKeptBlockWhoseSpareRoomWentBackIsWholeAgain)
{
    gm_large_release_kept();
    const size_t bytes = size_t{4} << 20, large = size_t{2} << 20;
    auto *p = static_cast<unsigned char *>(gm_large_allocate(bytes));
    std::fill(p, p + bytes, 9);
    gm_large_release_spare(p, bytes, large + 10000);
    ASSERT_EQ(ResidentPages(p + large, large), 3u);
    gm_large_release(p, bytes);
    auto *q = static_cast<unsigned char *>(gm_large_allocate(bytes));
    ASSERT_EQ(q, p);
    EXPECT_EQ(q[large - 1], 9) << "the whole large page is kept as it was";
    EXPECT_EQ(ResidentPages(q + large, large), 0u) << "the split large page is mapped afresh";
    gm_large_release(q, bytes);
    gm_large_release_kept();
}
