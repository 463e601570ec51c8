#include "solids/GmCoplanarMerge.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <unordered_map>
#include <utility>

#include "solids/GmElements.h"

namespace solvane {

namespace {

struct Plane {
    Vec3 normal;  // unit, or zero where the loop encloses no area
    Vec3 at;      // the loop's mean corner
};

// Newell's sum: twice the area vector of the loop, whatever its shape.
Vec3 AreaVector(const std::vector<GmNode *> &loop)
{
    Vec3 n{0, 0, 0};
    for (size_t i = 0; i < loop.size(); ++i) {
        const Vec3 &p = loop[i]->position, &q = loop[(i + 1) % loop.size()]->position;
        n += Vec3((p.y - q.y) * (p.z + q.z), (p.z - q.z) * (p.x + q.x), (p.x - q.x) * (p.y + q.y));
    }
    return n;
}

Plane PlaneOf(const std::vector<GmNode *> &loop)
{
    Plane plane{AreaVector(loop), {0, 0, 0}};
    const double length = plane.normal.Length();
    plane.normal = length > 0.0 ? plane.normal / length : Vec3(0, 0, 0);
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

// Every directed edge of the faces with the face that runs along it, sorted
// so that an edge is found by a binary search: a third of the memory of a
// hash map on a cap of 160,000 faces.
class DirectedEdges {
public:
    static constexpr long kAbsent = -2;
    static constexpr long kShared = -1;  // one direction used by two faces: no merge across it

    struct Edge {
        const GmNode *from, *to;
        long face;
        bool operator<(const Edge &o) const
        {
            const std::less<const GmNode *> before;
            return from != o.from ? before(from, o.from) : before(to, o.to);
        }
    };

    void reserve(size_t count) { m_edges.reserve(count); }
    void add(const GmNode *from, const GmNode *to, size_t face) { m_edges.push_back({from, to, long(face)}); }
    void sort()
    {
        std::sort(m_edges.begin(), m_edges.end());
        for (size_t i = 1; i < m_edges.size(); ++i) {
            if (m_edges[i].from == m_edges[i - 1].from && m_edges[i].to == m_edges[i - 1].to)
                m_edges[i].face = m_edges[i - 1].face = kShared;
        }
    }
    long faceAlong(const GmNode *from, const GmNode *to) const
    {
        const auto at = std::lower_bound(m_edges.begin(), m_edges.end(), Edge{from, to, 0});
        return at != m_edges.end() && at->from == from && at->to == to ? at->face : kAbsent;
    }
    const std::vector<Edge> &edges() const { return m_edges; }

private:
    std::vector<Edge> m_edges;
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

bool Mergeable(const GmFaceLoops &f) { return f.loops.size() == 1 && f.loops[0].size() >= 3; }

// The outline of a set of faces: its directed edges whose reverse belongs
// to no face of the set, chained into loops. Empty when a corner starts two
// of them (the outline touches itself) or a chain does not close.
std::vector<std::vector<GmNode *>> Outline(const std::vector<size_t> &members, const std::vector<GmFaceLoops> &faces,
                                           const DirectedEdges &edges, Sets &sets, size_t root)
{
    std::unordered_map<GmNode *, GmNode *> next;
    for (size_t m : members) {
        const std::vector<GmNode *> &loop = faces[m].loops[0];
        for (size_t i = 0; i < loop.size(); ++i) {
            GmNode *a = loop[i], *b = loop[(i + 1) % loop.size()];
            const long reverse = edges.faceAlong(b, a);
            if (reverse >= 0 && sets.find(size_t(reverse)) == root)
                continue;
            if (!next.emplace(a, b).second)
                return {};
        }
    }
    std::vector<std::vector<GmNode *>> loops;
    while (!next.empty()) {
        std::vector<GmNode *> loop;
        GmNode *start = next.begin()->first, *at = start;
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
    DirectedEdges edges;
    size_t corners = 0;
    for (const GmFaceLoops &f : faces)
        corners += Mergeable(f) ? f.loops[0].size() : 0;
    edges.reserve(corners);
    for (size_t f = 0; f < count; ++f) {
        if (!Mergeable(faces[f]))
            continue;
        const std::vector<GmNode *> &loop = faces[f].loops[0];
        planes[f] = PlaneOf(loop);
        for (size_t i = 0; i < loop.size(); ++i)
            edges.add(loop[i], loop[(i + 1) % loop.size()], f);
    }
    edges.sort();
    Sets sets(count);
    for (const DirectedEdges::Edge &edge : edges.edges()) {
        const long f = edge.face;
        if (f < 0 || planes[size_t(f)].normal.Length2() == 0.0)
            continue;
        const long reverse = edges.faceAlong(edge.to, edge.from);
        if (reverse < 0)
            continue;
        const size_t g = size_t(reverse);
        if (g == size_t(f) || faces[g].tag != faces[size_t(f)].tag || planes[g].normal.Length2() == 0.0 ||
            planes[g].normal.Dot(planes[size_t(f)].normal) <= 0.0 ||
            !OnPlane(planes[size_t(f)], faces[g].loops[0], tolerance))
            continue;
        sets.parent[sets.find(g)] = sets.find(size_t(f));
    }
    std::unordered_map<size_t, std::vector<size_t>> members;
    for (size_t f = 0; f < count; ++f)
        if (Mergeable(faces[f]) && sets.find(f) != f)
            members[sets.find(f)].push_back(f);
    std::vector<bool> gone(count, false);
    size_t removed = 0;
    for (auto &[root, set] : members) {
        set.push_back(root);
        // The widest face's plane stands for the set: a chain of faces each
        // within the tolerance of the next may still bend away from it.
        size_t widest = root;
        double area = 0.0;
        for (size_t m : set) {
            const double a = AreaVector(faces[m].loops[0]).Length();
            if (a > area) {
                area = a;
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
        const size_t first = *std::min_element(set.begin(), set.end());
        for (size_t m : set)
            gone[m] = m != first;
        faces[first].loops = std::move(outline);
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
