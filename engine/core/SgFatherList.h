#pragma once
// The fathers of a node: the groups that hold it and the nodes that refer to
// it. Almost every node of a scene has exactly one, so that one is held in
// place in a single word; a node with more keeps them in a block of its own.
// A list reads like a vector of node pointers (begin/end, size, front, index).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/NodaraExport.h"

class SgNode;

class NODARA_API SgFatherList {
public:
    using value_type = SgNode *;
    using const_iterator = SgNode *const *;
    using iterator = const_iterator;
    using size_type = std::size_t;

    SgFatherList() = default;
    // A node's fathers are its own: a copy of the node starts without any.
    SgFatherList(const SgFatherList &) = delete;
    SgFatherList &operator=(const SgFatherList &) = delete;
    ~SgFatherList() { Clear(); }

    const_iterator begin() const { return IsBlock() ? Held()->Items() : (m_one ? &m_one : nullptr); }
    const_iterator end() const { return IsBlock() ? Held()->Items() + Held()->size : (m_one ? &m_one + 1 : nullptr); }
    std::size_t size() const { return IsBlock() ? Held()->size : (m_one ? 1 : 0); }
    bool empty() const { return !m_one; }
    SgNode *front() const { return *begin(); }
    SgNode *operator[](std::size_t index) const { return begin()[index]; }

    void push_back(SgNode *father);
    // Takes out the first entry of `father`; false when there is none.
    bool EraseFirst(SgNode *father);
    void Clear();

    // A copy, for the callers that keep the fathers as they were before a change.
    std::vector<SgNode *> ToVector() const { return std::vector<SgNode *>(begin(), end()); }

    friend bool operator==(const SgFatherList &list, const std::vector<SgNode *> &nodes)
    {
        if (list.size() != nodes.size())
            return false;
        for (std::size_t i = 0; i < nodes.size(); ++i)
            if (list[i] != nodes[i])
                return false;
        return true;
    }

private:
    struct Block {
        std::uint32_t size;
        std::uint32_t capacity;
        SgNode **Items() { return reinterpret_cast<SgNode **>(this + 1); }
    };
    static_assert(sizeof(Block) == sizeof(SgNode *), "the items follow the header without padding");

    // Nodes lie at even addresses: the low bit of the word marks a block.
    bool IsBlock() const { return reinterpret_cast<std::uintptr_t>(m_one) & 1u; }
    Block *Held() const { return reinterpret_cast<Block *>(reinterpret_cast<std::uintptr_t>(m_one) & ~std::uintptr_t(1)); }
    static Block *NewBlock(std::uint32_t capacity);
    // Null (empty) and an odd address (a block) cannot stand for themselves
    // in the word; no node has either, but the list keeps whatever it is given.
    static bool CanHoldInPlace(const SgNode *father)
    {
        return father && !(reinterpret_cast<std::uintptr_t>(father) & 1u);
    }

    SgNode *m_one = nullptr;
};
