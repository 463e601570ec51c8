#pragma once
// Storage of a geometry's element records: records are appended in chunks
// that never move, so pointers to them stay valid for the geometry's life.
// Chunks start small (a primitive's few records) and double up to about
// 2 MB: a solid of a hundred thousand faces holds a few chunks per kind of
// record instead of a block per three faces, and its largest chunks take
// large pages (GmLargeAllocator), so that building a boolean's result does
// not pay a page fault per 4 KB of records.
#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>
#include "solids/GmLargeAllocator.h"
#include "solids/SolvaneExport.h"

namespace solvane {

template <typename T>
class SOLVANE_API GmStore {
public:
    static constexpr size_t kFirstChunk = 8;
    static constexpr size_t kLastChunk = std::max<size_t>(kFirstChunk, (size_t{2} << 20) / sizeof(T));

    GmStore() = default;
    ~GmStore() { destroyRecords(); }
    GmStore(const GmStore &) = delete;
    GmStore &operator=(const GmStore &) = delete;

    template <typename... Args>
    T &emplace_back(Args &&...args)
    {
        if (m_chunks.empty() || m_chunks.back().size() == m_chunks.back().capacity()) {
            const size_t next = m_chunks.empty() ? kFirstChunk : std::min(kLastChunk, m_chunks.back().capacity() * 2);
            // Moving a chunk keeps its buffer: the records never move.
            m_chunks.emplace_back();
            m_chunks.back().reserve(next);
        }
        m_chunks.back().emplace_back(std::forward<Args>(args)...);
        ++m_size;
        return m_chunks.back().back();
    }
    void push_back(T value) { emplace_back(std::move(value)); }
    // Room for this many more records in one chunk: a store whose final size
    // is known takes one block for it (a large one, kept for reuse when it
    // goes: GmLargeAllocator) instead of a dozen doubling chunks.
    void reserve(size_t more)
    {
        const size_t room = m_chunks.empty() ? 0 : m_chunks.back().capacity() - m_chunks.back().size();
        if (more > room) {
            m_chunks.emplace_back();
            m_chunks.back().reserve(std::max(more, kFirstChunk));
        }
    }
    // Gives back the room of the last chunk that no record uses yet (records
    // added later take it again): for a geometry that is complete and stays.
    void releaseSpareRoom() noexcept
    {
        if (!m_chunks.empty()) {
            auto &last = m_chunks.back();
            gm_large_release_spare(last.data(), last.capacity() * sizeof(T), last.size() * sizeof(T));
        }
    }
    T &back() { return m_chunks.back().back(); }
    size_t size() const { return m_size; }
    void swap(GmStore &other) noexcept
    {
        m_chunks.swap(other.m_chunks);
        std::swap(m_size, other.m_size);
    }

private:
    // The chunks leave their records' destructors to the store: a record
    // whose only non-trivial members are small lists (it says so with a
    // static listsOnHeap()) owns nothing while no such list anywhere holds a
    // heap block, and then the store skips reading its records one by one.
    struct ChunkAllocator : GmLargeAllocator<T> {
        template <typename U>
        struct rebind {
            using other = std::conditional_t<std::is_same_v<U, T>, ChunkAllocator, GmLargeAllocator<U>>;
        };
        template <typename U>
        void destroy(U *) noexcept
        {
        }
    };
    void destroyRecords() noexcept
    {
        if constexpr (!std::is_trivially_destructible_v<T>) {
            if constexpr (requires { T::listsOnHeap(); }) {
                if (!T::listsOnHeap()) {
                    return;
                }
            }
            for (auto &chunk : m_chunks) {
                for (T &record : chunk) {
                    record.~T();
                }
            }
        }
    }

    std::vector<std::vector<T, ChunkAllocator>> m_chunks;
    size_t m_size = 0;
};

}  // namespace solvane
