#include "solids/GmCoplanarMerge.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <unordered_map>
#include <utility>

#include "solids/GmElements.h"

namespace solvane {

namespace {

struct Plane {
    Vec3 normal;        // unit, or zero where the loop encloses no area
    Vec3 at;            // the loop's mean corner
    double area = 0.0;  // twice the loop's area
};

// The corner after corner i of a loop of n.
size_t Next(size_t i, size_t n) { return i + 1 == n ? 0 : i + 1; }

// Newell's sum: twice the area vector of the loop, whatever its shape.
Vec3 AreaVector(const std::vector<GmNode *> &loop)
{
    Vec3 n{0, 0, 0};
    for (size_t i = 0; i < loop.size(); ++i) {
        const Vec3 &p = loop[i]->position, &q = loop[Next(i, loop.size())]->position;
        n += Vec3((p.y - q.y) * (p.z + q.z), (p.z - q.z) * (p.x + q.x), (p.x - q.x) * (p.y + q.y));
    }
    return n;
}

Plane PlaneOf(const std::vector<GmNode *> &loop)
{
    Plane plane{AreaVector(loop), {0, 0, 0}};
    const double length = plane.normal.Length();
    plane.normal = length > 0.0 ? plane.normal / length : Vec3(0, 0, 0);
    plane.area = length;
    for (GmNode *n : loop)
        plane.at += n->position;
    plane.at /= static_cast<double>(loop.size());
    return plane;
}

bool OnPlane(const Plane &plane, const std::vector<GmNode *> &loop, double tolerance)
{
    for (GmNode *n : loop)
        if (std::fabs((n->position - plane.at).Dot(plane.normal)) > tolerance)
            return false;
    return true;
}

bool Mergeable(const GmFaceLoops &f) { return f.loops.size() == 1 && f.loops[0].size() >= 3; }

// Every directed edge of the faces with the face that runs along it,
// bucketed by the node it leaves: an edge is found among the few that leave
// its first node. The nodes take slots by their ids, which a geometry gives
// in creation order, so the nodes of one shape fill a range of them; no
// sort of the edges, which was half the merge of a cap of 160,000 faces.
class DirectedEdges {
public:
    static constexpr long kAbsent = -2;
    static constexpr long kShared = -1;  // one direction used by two faces: no merge across it

    explicit DirectedEdges(const std::vector<GmFaceLoops> &faces)
    {
        size_t corners = 0;
        uint32_t low = UINT32_MAX, high = 0;
        for (const GmFaceLoops &f : faces) {
            if (!Mergeable(f))
                continue;
            corners += f.loops[0].size();
            for (const GmNode *n : f.loops[0]) {
                low = std::min(low, n->id);
                high = std::max(high, n->id);
            }
        }
        if (corners == 0)
            return;
        m_low = low;
        // Ids far apart (nodes of a long-lived geometry) are numbered
        // densely in their order instead.
        if (high - low > 4 * corners + 1024) {
            for (const GmFaceLoops &f : faces)
                if (Mergeable(f))
                    for (const GmNode *n : f.loops[0])
                        m_sparse.push_back(n->id);
            std::sort(m_sparse.begin(), m_sparse.end());
            m_sparse.erase(std::unique(m_sparse.begin(), m_sparse.end()), m_sparse.end());
            m_start.assign(m_sparse.size() + 1, 0);
        } else {
            m_start.assign(size_t(high - low) + 2, 0);
        }
        auto eachEdge = [&](auto &&visit) {
            for (size_t f = 0; f < faces.size(); ++f) {
                if (!Mergeable(faces[f]))
                    continue;
                const std::vector<GmNode *> &loop = faces[f].loops[0];
                for (size_t i = 0; i < loop.size(); ++i)
                    visit(loop[i], loop[Next(i, loop.size())], f);
            }
        };
        eachEdge([&](const GmNode *from, const GmNode *, size_t) { ++m_start[slot(from) + 1]; });
        for (size_t k = 1; k < m_start.size(); ++k)
            m_start[k] += m_start[k - 1];
        m_edges.resize(corners);
        std::vector<uint32_t> fill(m_start.begin(), m_start.end() - 1);
        eachEdge([&](const GmNode *from, const GmNode *to, size_t f) {
            m_edges[fill[slot(from)]++] = {to, long(f)};
        });
        // Both faces of a direction used twice lose it.
        for (size_t s = 0; s + 1 < m_start.size(); ++s) {
            const auto first = m_edges.begin() + m_start[s], last = m_edges.begin() + m_start[s + 1];
            if (last - first > 16)
                std::sort(first, last, [](const Entry &a, const Entry &b) { return a.to->id < b.to->id; });
            for (auto a = first; a != last; ++a)
                for (auto b = a + 1; b != last && (last - first <= 16 || b->to == a->to); ++b)
                    if (b->to == a->to)
                        a->face = b->face = kShared;
        }
    }

    long faceAlong(const GmNode *from, const GmNode *to) const
    {
        const size_t s = slot(from);
        if (s + 1 >= m_start.size())
            return kAbsent;
        for (uint32_t k = m_start[s]; k < m_start[s + 1]; ++k)
            if (m_edges[k].to == to)
                return m_edges[k].face;
        return kAbsent;
    }

private:
    struct Entry {
        const GmNode *to;
        long face;
    };

    // The node's bucket; one past the last for a node no face has.
    size_t slot(const GmNode *n) const
    {
        if (m_sparse.empty()) {
            return n->id >= m_low ? size_t(n->id - m_low) : m_start.size();
        }
        const auto at = std::lower_bound(m_sparse.begin(), m_sparse.end(), n->id);
        return at != m_sparse.end() && *at == n->id ? size_t(at - m_sparse.begin()) : m_start.size();
    }

    uint32_t m_low = 0;
    std::vector<uint32_t> m_sparse;
    std::vector<uint32_t> m_start;
    std::vector<Entry> m_edges;
};

struct Sets {
    std::vector<size_t> parent;
    explicit Sets(size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), size_t(0)); }
    size_t find(size_t i)
    {
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    }
};

// The outline of a set of faces: its directed edges whose reverse belongs
// to no face of the set, chained into loops, each begun at its first edge
// in the members' order. Empty when a corner starts two of them (the
// outline touches itself) or a chain does not close.
std::vector<std::vector<GmNode *>> Outline(const std::vector<size_t> &members, const std::vector<GmFaceLoops> &faces,
                                           const DirectedEdges &edges, Sets &sets, size_t root)
{
    std::unordered_map<GmNode *, GmNode *> next;
    std::vector<GmNode *> starts;
    for (size_t m : members) {
        const std::vector<GmNode *> &loop = faces[m].loops[0];
        for (size_t i = 0; i < loop.size(); ++i) {
            GmNode *a = loop[i], *b = loop[Next(i, loop.size())];
            const long reverse = edges.faceAlong(b, a);
            if (reverse >= 0 && sets.find(size_t(reverse)) == root)
                continue;
            if (!next.emplace(a, b).second)
                return {};
            starts.push_back(a);
        }
    }
    std::vector<std::vector<GmNode *>> loops;
    for (GmNode *start : starts) {
        if (next.find(start) == next.end())
            continue;
        std::vector<GmNode *> loop;
        GmNode *at = start;
        do {
            const auto step = next.find(at);
            if (step == next.end())
                return {};
            loop.push_back(at);
            at = step->second;
            next.erase(step);
        } while (at != start);
        loops.push_back(std::move(loop));
    }
    return loops;
}

// The outline as a face's loops: exactly one runs counter-clockwise about
// the normal (the outer one, put first); the others are holes.
bool OrderLoops(std::vector<std::vector<GmNode *>> &loops, const Vec3 &normal)
{
    size_t outer = loops.size();
    for (size_t k = 0; k < loops.size(); ++k) {
        if (AreaVector(loops[k]).Dot(normal) > 0.0) {
            if (outer != loops.size())
                return false;
            outer = k;
        }
    }
    if (outer == loops.size())
        return false;
    std::swap(loops[0], loops[outer]);
    return true;
}

}  // namespace

size_t merge_coplanar_faces(std::vector<GmFaceLoops> &faces, double tolerance)
{
    const size_t count = faces.size();
    std::vector<Plane> planes(count);
    for (size_t f = 0; f < count; ++f)
        if (Mergeable(faces[f]))
            planes[f] = PlaneOf(faces[f].loops[0]);
    const DirectedEdges edges(faces);
    // Each set is known by its first face, whatever order its faces are
    // joined in.
    Sets sets(count);
    for (size_t f = 0; f < count; ++f) {
        if (!Mergeable(faces[f]) || planes[f].normal.Length2() == 0.0)
            continue;
        const std::vector<GmNode *> &loop = faces[f].loops[0];
        for (size_t i = 0; i < loop.size(); ++i) {
            const GmNode *from = loop[i], *to = loop[Next(i, loop.size())];
            const long reverse = edges.faceAlong(to, from);
            if (reverse < 0 || edges.faceAlong(from, to) < 0)
                continue;
            const size_t g = size_t(reverse);
            if (g == f || faces[g].tag != faces[f].tag || planes[g].normal.Length2() == 0.0 ||
                planes[g].normal.Dot(planes[f].normal) <= 0.0 || !OnPlane(planes[f], faces[g].loops[0], tolerance))
                continue;
            const size_t x = sets.find(f), y = sets.find(g);
            if (x != y)
                sets.parent[std::max(x, y)] = std::min(x, y);
        }
    }
    // The faces of each set side by side, in order (its first is its
    // root), counted out by root.
    std::vector<uint32_t> start(count + 1, 0);
    for (size_t f = 0; f < count; ++f)
        if (Mergeable(faces[f]))
            ++start[sets.find(f) + 1];
    for (size_t f = 0; f < count; ++f)
        start[f + 1] += start[f];
    std::vector<size_t> members(start[count]);
    {
        std::vector<uint32_t> fill(start.begin(), start.end() - 1);
        for (size_t f = 0; f < count; ++f)
            if (Mergeable(faces[f]))
                members[fill[sets.find(f)]++] = f;
    }
    std::vector<bool> gone(count, false);
    size_t removed = 0;
    std::vector<size_t> set;
    for (size_t root = 0; root < count; ++root) {
        if (start[root + 1] - start[root] < 2)
            continue;
        set.assign(members.begin() + start[root], members.begin() + start[root + 1]);
        // The widest face's plane stands for the set: a chain of faces each
        // within the tolerance of the next may still bend away from it.
        size_t widest = root;
        double area = 0.0;
        for (size_t m : set) {
            if (planes[m].area > area) {
                area = planes[m].area;
                widest = m;
            }
        }
        bool flat = true;
        for (size_t m : set)
            flat = flat && OnPlane(planes[widest], faces[m].loops[0], tolerance);
        if (!flat)
            continue;
        std::vector<std::vector<GmNode *>> outline = Outline(set, faces, edges, sets, root);
        if (outline.empty() || !OrderLoops(outline, planes[widest].normal))
            continue;
        for (size_t m : set)
            gone[m] = m != root;
        faces[root].loops = std::move(outline);
        removed += set.size() - 1;
    }
    size_t kept = 0;
    for (size_t f = 0; f < count; ++f) {
        if (gone[f])
            continue;
        if (kept != f)
            faces[kept] = std::move(faces[f]);
        ++kept;
    }
    faces.resize(kept);
    return removed;
}

}  // namespace solvane
