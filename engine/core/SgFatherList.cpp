/*
 * Keeps a node's fathers in one of two forms. A single father sits in the word itself. Otherwise
 * the word points to a heap block whose size and capacity header is followed by the pointers, with
 * the word's low bit set to mark it. push_back switches to a block when a second father comes, or
 * one that cannot stand in the word. EraseFirst switches back once one father that fits is left.
 */
#include "engine/core/SgFatherList.h"

#include <cstring>
#include <new>

SgFatherList::Block *SgFatherList::NewBlock(std::uint32_t capacity)
{
    // The header and the item array share one allocation, which the callers free with ::operator
    // delete.
    void *memory = ::operator new(sizeof(Block) + capacity * sizeof(SgNode *));
    Block *block = static_cast<Block *>(memory);
    block->size = 0;
    block->capacity = capacity;
    return block;
}

void SgFatherList::push_back(SgNode *father)
{
    if (!m_one && CanHoldInPlace(father)) {
        m_one = father;
        return;
    }
    Block *block = IsBlock() ? Held() : nullptr;
    if (!block || block->size == block->capacity) {
        const std::uint32_t size = block ? block->size : (m_one ? 1u : 0u);
        // Example: a second father after one held in place gives size 1, so the new capacity is 4.
        // A full block of 4 grows to 8.
        Block *grown = NewBlock(size < 2 ? 4u : size * 2u);
        if (block)
            std::memcpy(grown->Items(), block->Items(), size * sizeof(SgNode *));
        else if (m_one)
            grown->Items()[0] = m_one;
        grown->size = size;
        if (block)
            ::operator delete(block);
        block = grown;
        // Memory from operator new is aligned well beyond 2, so the low bit is free to tag the
        // word as a block.
        m_one = reinterpret_cast<SgNode *>(reinterpret_cast<std::uintptr_t>(block) | 1u);
    }
    block->Items()[block->size++] = father;
}

bool SgFatherList::EraseFirst(SgNode *father)
{
    if (!IsBlock()) {
        if (!m_one || m_one != father)
            return false;
        m_one = nullptr;
        return true;
    }
    Block *block = Held();
    SgNode **items = block->Items();
    for (std::uint32_t i = 0; i < block->size; ++i) {
        if (items[i] != father)
            continue;
        // Shifts the later entries down, so the rest keep their order; only the first match goes.
        std::memmove(items + i, items + i + 1, (block->size - i - 1) * sizeof(SgNode *));
        --block->size;
        // Back to the word alone once one father is left: a node shared for
        // a while (a copy, an undo record) keeps no block after.
        if (block->size == 0 || (block->size == 1 && CanHoldInPlace(items[0]))) {
            // A single null or odd entry fails CanHoldInPlace and keeps its block.
            SgNode *last = block->size ? items[0] : nullptr;
            ::operator delete(block);
            m_one = last;
        }
        return true;
    }
    return false;
}

void SgFatherList::Clear()
{
    if (IsBlock())
        ::operator delete(Held());
    m_one = nullptr;
}
