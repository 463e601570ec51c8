#pragma once
// The boxes of a geometry's faces, kept from one edit in place to the next.
//
// A chain of booleans edits its solid step after step, and each step's cut
// touches little of it: the faces whose boxes meet the other
// operand's, and those a ray of an inside test passes. Walking every face
// of the solid to find them cost each step as much as the solid had faces.
// The index holds each live face's box (of all its corners, where they
// stand) in a tree of boxes made once, the faces a later edit added in a
// short list beside it, and a flag per face removed since; an edit in place
// hands it the faces it removed and added. Of a face of holes it keeps the
// box of its holes apart, so that a face made that took them as they were
// is boxed without reading them again. The geometry keeps it for as
// long as nothing else changed (GmGeom::faceIndex()), and through its
// compaction, which copies the faces in their order; any other change lets
// it go, and the next step makes it again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "solids/GmGeom.h"
#include "solids/SolvaneExport.h"

namespace solvane {

class SOLVANE_API GmFaceBoxIndex {
public:
    // The geometry's own index where it holds one that is current, or one
    // made now of its live faces (and kept by it).
    static std::shared_ptr<GmFaceBoxIndex> Of(GmGeom &geom);
    // Indexes made of a whole geometry in the process: what a chain of
    // edits in place pays for its index.
    static long madeWhole();

    explicit GmFaceBoxIndex(const GmGeom &geom);

    // Calls visit(face) for each live face whose box meets `box` (each
    // once; in no particular order), and for each face that is not plain.
    template <typename Visit>
    void query(const GmBox &box, Visit &&visit) const
    {
        for (uint32_t e : m_odd) {
            if (!m_dead[e]) {
                visit(m_entries[e].face);
            }
        }
        if (!m_nodes.empty()) {
            uint32_t stack[64];
            int top = 0;
            stack[top++] = 0;
            while (top > 0) {
                const Node &n = m_nodes[stack[--top]];
                if (!n.box.overlaps(box)) {
                    continue;
                }
                if (n.count > 0) {
                    for (uint32_t k = n.first; k < n.first + n.count; ++k) {
                        const uint32_t e = m_order[k];
                        if (!m_dead[e] && m_entries[e].plain && m_entries[e].box.overlaps(box)) {
                            visit(m_entries[e].face);
                        }
                    }
                    continue;
                }
                stack[top++] = n.first;
                stack[top++] = n.first + 1;
            }
        }
        for (uint32_t e = m_indexed; e < m_entries.size(); ++e) {
            if (!m_dead[e] && m_entries[e].plain && m_entries[e].box.overlaps(box)) {
                visit(m_entries[e].face);
            }
        }
    }
    // Calls visit(face) for every live face, in the order they were made.
    template <typename Visit>
    void forEach(Visit &&visit) const
    {
        std::vector<const GmFace *> faces;
        faces.reserve(m_live);
        for (uint32_t e = 0; e < m_entries.size(); ++e) {
            if (!m_dead[e]) {
                faces.push_back(m_entries[e].face);
            }
        }
        std::sort(faces.begin(), faces.end(), [](const GmFace *a, const GmFace *b) { return a->id < b->id; });
        for (const GmFace *f : faces) {
            visit(f);
        }
    }

    // Whether the face is one of the live faces indexed.
    bool holds(const GmFace *f) const;
    // A face whose loops a boolean would not keep node for node (a loop
    // of fewer than three uses, a node next to itself), without area or
    // without a box: queries always give it, as if every box met it.
    bool plain(const GmFace *f) const;

    // A face an edit added that holds, after its first `own` loops, the
    // holes of a face it removes, handed over as they were (the slab's top,
    // cut step after step, holds one for most earlier steps): all of them
    // but those whose boxes are `left`.
    struct HolesTaken {
        const GmFace *to = nullptr;
        size_t own = 0;
        const GmFace *from = nullptr;
        std::vector<GmBox> left;
    };
    // The boxes of a face's loops after its first, one a loop.
    static std::vector<GmBox> HoleBoxes(const GmFace *f);
    // After an edit in place: the faces it removed go, those it added come.
    // A face of `taken` is boxed by its own loops and the box of the holes
    // of the face they came from less those left, which the index kept of
    // that face with how many holes reach each side of it: the holes taken
    // are not read again, unless the last on a side was left. It is as
    // plain as its own loops are where that face was.
    void update(const std::vector<GmFace *> &removed, const std::vector<GmFace *> &added,
                const std::vector<HolesTaken> &taken = {});
    // Corners the indexes of the process read for the faces edits added.
    static long cornersReadForAdded();

    // After the geometry gave back the records of what it removed
    // (GmGeom::compact): each live face `before[i]` is now `after[i]`, of
    // the same corners, with an id below `idLimit`. False (the index left
    // as it was) where the lists do not match the faces it holds.
    bool renamed(const std::vector<GmFace *> &before, const std::vector<GmFace *> &after, uint32_t idLimit);

    size_t size() const { return m_live; }
    // The box of every live face's box (world coordinates).
    const GmBox &all() const;
    // The sum of the largest side of every live face's box.
    double sizeSum() const { return m_sizeSum; }

private:
    struct Entry {
        GmBox box;
        const GmFace *face = nullptr;
        bool plain = true;
        uint32_t holes = 0;  // of a face of holes: its place in m_holes + 1
    };
    // The box of a face's loops after the first, and per side of it (min
    // x, y, z, then max) how many of those loops reach it.
    struct Holes {
        GmBox box;
        uint32_t onSide[6] = {0, 0, 0, 0, 0, 0};
    };
    struct Node {
        GmBox box;
        uint32_t first = 0;  // a leaf's first place in m_order; an inner node's first child
        uint32_t count = 0;  // 0 for an inner node
    };
    Entry entryOf(const GmFace *f, Holes &holes) const;
    // Of a face that took the holes of `from`'s entry but those `left`,
    // without reading them; false where the box of the holes taken is not
    // told so.
    bool entryOfTaken(const HolesTaken &t, const Entry &from, Entry &e, Holes &holes) const;
    // Whether the face's loops are plain and its outer loop has area, its
    // first `last` loops looked at (their corners boxed into `e`, those of
    // the loops after the first into `holes`).
    void plainAndBox(const GmFace *f, size_t last, Entry &e, Holes &holes) const;
    void add(const GmFace *f);
    void add(const GmFace *f, Entry entry, const Holes &holes);
    // The tree made again of every live entry, the dead ones dropped.
    void rebuild();
    uint32_t build(uint32_t first, uint32_t count);

    double m_tolerance;
    std::vector<Entry> m_entries;
    std::vector<uint8_t> m_dead;
    std::vector<uint32_t> m_byId;  // per face id: its entry + 1, 0 for none
    std::vector<uint32_t> m_odd;   // entries not plain
    std::vector<Holes> m_holes;    // of the entries of faces of holes
    std::vector<Node> m_nodes;
    std::vector<uint32_t> m_order;  // the entries of the tree, leaf by leaf
    uint32_t m_indexed = 0;         // entries below it are in the tree
    size_t m_live = 0;
    size_t m_deadCount = 0;
    double m_sizeSum = 0.0;
    mutable GmBox m_all;
    mutable bool m_allKnown = false;
    // Per side of m_all (min x, y, z, then max): how many live boxes reach
    // it. The top of a slab drilled step after step reaches four of them,
    // goes and comes back as a piece each step: the box of all is made
    // again only when no box reaches a side any more.
    mutable size_t m_onSide[6] = {0, 0, 0, 0, 0, 0};
    void countSides(const GmBox &b, int sign) const;
};

}  // namespace solvane
