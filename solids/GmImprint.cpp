#include "solids/GmImprint.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <optional>

#include "solids/GmError.h"
#include "solids/GmFaceIndex.h"
#include "solids/GmOctree.h"
#include "solids/GmPredicates.h"
#include "solids/GmTopology.h"

namespace solvane {

// ---------------------------------------------------------------- pool

// Cells of 16 tolerances: the ball around a point crosses into a second
// cell along an axis one time in eight, so a lookup mostly reads one cell
// (with cells of 4 tolerances, three and a half on average). Points that
// close together are rare, so cells stay nearly single.
GmVertexPool::GmVertexPool(double tolerance)
    : m_tol(tolerance), m_tol2(tolerance * tolerance), m_cell(tolerance * 16.0), m_perCell(1.0 / m_cell)
{
}

uint64_t GmVertexPool::key(int64_t x, int64_t y, int64_t z) const
{
    uint64_t h = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= static_cast<uint64_t>(z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    return h;
}

namespace {
// Slot of a cell key: the high bits of a multiplicative hash, so that keys
// differing in their low bits only still spread.
size_t SlotOf(uint64_t key, size_t mask)
{
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & mask;
}

// The head of a cell whose points all moved away: still a used slot (a
// free one, -1, would end the probes of the keys placed past it).
constexpr int kEmptyCell = -2;

// The chain link of a point no cell holds (GmVertexPool::addApart): below
// every id, so that no chain could run on through it.
constexpr int kNotInCell = -3;

// The grid is shifted off the origin by a fraction of a cell that no round
// number gives: points at 0 or at whole multiples of the cell width (a
// shape's axis and its mirror planes) would otherwise each lie on a cell
// border, and the lookup of every one read two cells along that axis.
// Which cells hold a point decides nothing but how many a lookup reads.
constexpr double kCellShift = 0.3819660112501051;

// The table's least size: a small pair's pool holds a few hundred points,
// and a table made for a thousand was cleared and read through at every
// boolean.
constexpr size_t kFewestSlots = 256;
}  // namespace

// By a product, not a quotient: six of these begin every lookup. Any
// monotone map of coordinates to cells finds the same points, as lookups
// and entries take the same one.
int64_t GmVertexPool::cellOf(double v) const
{
    return static_cast<int64_t>(std::floor(v * m_perCell + kCellShift));
}

int GmVertexPool::head(uint64_t key) const
{
    if (m_slots.empty()) {
        return -1;
    }
    const size_t mask = m_slots.size() - 1;
    for (size_t s = SlotOf(key, mask);; s = (s + 1) & mask) {
        if (m_slots[s].head == -1) {
            return -1;
        }
        if (m_slots[s].key == key) {
            return m_slots[s].head < 0 ? -1 : m_slots[s].head;
        }
    }
}

void GmVertexPool::grow(size_t slots)
{
    std::vector<Slot, GmLargeAllocator<Slot>> old = std::move(m_slots);
    m_slots.assign(std::max<size_t>({kFewestSlots, old.size() * 2, slots}), Slot{});
    const size_t mask = m_slots.size() - 1;
    for (const Slot &o : old) {
        if (o.head < 0) {
            continue;  // free, or a cell emptied by moves
        }
        size_t s = SlotOf(o.key, mask);
        while (m_slots[s].head >= 0) {
            s = (s + 1) & mask;
        }
        m_slots[s] = o;
    }
}

size_t GmVertexPool::claimSlot(uint64_t key)
{
    if ((m_slotsUsed + 1) * 2 > m_slots.size()) {
        grow();
    }
    const size_t mask = m_slots.size() - 1;
    size_t s = SlotOf(key, mask);
    while (m_slots[s].head != -1 && m_slots[s].key != key) {
        s = (s + 1) & mask;
    }
    if (m_slots[s].head == -1) {
        m_slots[s].key = key;
        ++m_slotsUsed;
    }
    return s;
}

void GmVertexPool::link(uint64_t key, int id)
{
    const size_t s = claimSlot(key);
    // An emptied cell (kEmptyCell) starts a chain of its own.
    m_next.push_back(m_slots[s].head < 0 ? -1 : m_slots[s].head);
    m_slots[s].head = id;
}

void GmVertexPool::reserve(size_t points)
{
    m_points.reserve(points);
    m_next.reserve(points);
    m_claims.reserve(points);
    // One table of the size asked for (a power of two), not every size
    // doubling up to it, each filled and moved into the next.
    const size_t wanted = std::max<size_t>(kFewestSlots, points * 2);
    if (m_slots.size() < wanted) {
        grow(std::bit_ceil(wanted));
    }
}

void GmVertexPool::freeze()
{
    std::vector<Slot, GmLargeAllocator<Slot>>().swap(m_slots);
    std::vector<int>().swap(m_next);
    m_slotsUsed = 0;
}

void GmVertexPool::prefetch(const Vec3 &p) const
{
    if (m_slots.empty() || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
        return;
    }
    const uint64_t k = key(cellOf(p.x), cellOf(p.y), cellOf(p.z));
    __builtin_prefetch(&m_slots[SlotOf(k, m_slots.size() - 1)]);
}

int GmVertexPool::add(const Vec3 &p)
{
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
        throw GmOperationFailed("imprint: a point is not finite");
    }
    // Only the cells that the tolerance ball around p touches: one cell
    // mostly, at most eight.
    int64_t lo[3], hi[3];
    for (int k = 0; k < 3; ++k) {
        lo[k] = cellOf(p[k] - m_tol);
        hi[k] = cellOf(p[k] + m_tol);
    }
    int best = -1;
    auto scan = [&](uint64_t cell) {
        for (int i = head(cell); i >= 0; i = m_next[static_cast<size_t>(i)]) {
            if ((m_points[static_cast<size_t>(i)] - p).Length2() < m_tol2 && (best < 0 || i < best)) {
                best = i;
            }
        }
    };
    // Most balls lie inside one cell, which is then also the point's own.
    if (lo[0] == hi[0] && lo[1] == hi[1] && lo[2] == hi[2]) {
        const uint64_t cell = key(lo[0], lo[1], lo[2]);
        scan(cell);
        if (best >= 0) {
            m_claims[static_cast<size_t>(best)] = 2;
            return best;
        }
        const int id = static_cast<int>(m_points.size());
        m_points.push_back(p);
        m_claims.push_back(1);
        link(cell, id);
        return id;
    }
    for (int64_t x = lo[0]; x <= hi[0]; ++x) {
        for (int64_t y = lo[1]; y <= hi[1]; ++y) {
            for (int64_t z = lo[2]; z <= hi[2]; ++z) {
                scan(key(x, y, z));
            }
        }
    }
    if (best >= 0) {
        m_claims[static_cast<size_t>(best)] = 2;
        return best;
    }
    int id = static_cast<int>(m_points.size());
    m_points.push_back(p);
    m_claims.push_back(1);
    link(key(cellOf(p.x), cellOf(p.y), cellOf(p.z)), id);
    return id;
}

int GmVertexPool::addApart(const Vec3 &p)
{
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
        throw GmOperationFailed("imprint: a point is not finite");
    }
    const int id = static_cast<int>(m_points.size());
    m_points.push_back(p);
    m_claims.push_back(1);
    m_next.push_back(kNotInCell);
    return id;
}

uint64_t GmVertexPool::keyOf(const Vec3 &p) const
{
    return key(cellOf(p.x), cellOf(p.y), cellOf(p.z));
}

void GmVertexPool::move(int i, const Vec3 &p)
{
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
        throw GmOperationFailed("imprint: a point is not finite");
    }
    const size_t id = static_cast<size_t>(i);
    const uint64_t from = keyOf(m_points[id]), to = keyOf(p);
    m_points[id] = p;
    m_claims[id] = 2;
    if (m_slots.empty()) {
        return;
    }
    // A point set apart and moved may now stand where lookups go: it
    // joins its new cell.
    if (m_next[id] == kNotInCell) {
        const size_t t = claimSlot(to);
        m_next[id] = m_slots[t].head < 0 ? -1 : m_slots[t].head;
        m_slots[t].head = i;
        return;
    }
    if (from == to) {
        return;
    }
    // Out of the chain of its old cell, into the head of its new one.
    const size_t mask = m_slots.size() - 1;
    size_t s = SlotOf(from, mask);
    while (m_slots[s].head != -1 && m_slots[s].key != from) {
        s = (s + 1) & mask;
    }
    if (m_slots[s].head == i) {
        m_slots[s].head = m_next[id];
    } else {
        for (int k = m_slots[s].head; k >= 0; k = m_next[static_cast<size_t>(k)]) {
            if (m_next[static_cast<size_t>(k)] == i) {
                m_next[static_cast<size_t>(k)] = m_next[id];
                break;
            }
        }
    }
    // An emptied slot stays claimed (its head -1 would end the probes of
    // the keys placed past it): it is given an impossible chain instead.
    if (m_slots[s].head < 0) {
        m_slots[s].head = kEmptyCell;
    }
    const size_t t = claimSlot(to);
    m_next[id] = m_slots[t].head < 0 ? -1 : m_slots[t].head;
    m_slots[t].head = i;
}

// ---------------------------------------------------------------- helpers

namespace {

struct P2 {
    double x = 0.0, y = 0.0;
};

double Cross2(const P2 &a, const P2 &b) { return a.x * b.y - a.y * b.x; }
P2 Sub(const P2 &a, const P2 &b) { return {a.x - b.x, a.y - b.y}; }

// Projection that drops the dominant axis of the normal, turned so that a
// loop counter-clockwise about the normal is counter-clockwise in 2D.
struct Proj {
    int u = 0, v = 1, w = 2;
    bool swap = false;
    Proj() = default;
    explicit Proj(const Vec3 &n)
    {
        GmAxes ax = axes_by_dominant(n);
        u = ax.u;
        v = ax.v;
        w = ax.w;
        swap = n[w] < 0.0;
    }
    P2 operator()(const Vec3 &p) const { return swap ? P2{p[v], p[u]} : P2{p[u], p[v]}; }
};

double SignedArea2D(const std::vector<P2> &pts)
{
    double a = 0.0;
    for (size_t i = 0; i < pts.size(); ++i) {
        a += Cross2(pts[i], pts[(i + 1) % pts.size()]);
    }
    return a / 2.0;
}

// Whether edge ab crosses p's row to the right of p: when p lies on its
// left going up (on its right going down), an exact sign, not a rounded
// crossing abscissa.
bool CrossesRowRightOf(const P2 &a, const P2 &b, const P2 &p)
{
    if ((a.y > p.y) == (b.y > p.y)) {
        return false;
    }
    const double side = orient2d(a.x, a.y, b.x, b.y, p.x, p.y);
    return b.y > a.y ? side > 0.0 : side < 0.0;
}

// Whether p lies inside the loop of these ids, each point read through
// `point` and projected as it is read: no copy of the loop.
template <typename Point>
bool LoopHolds(const Proj &proj, const int *ids, size_t count, const P2 &p, Point &&point)
{
    bool in = false;
    P2 a = proj(point(ids[count - 1]));
    for (size_t i = 0; i < count; ++i) {
        const P2 b = proj(point(ids[i]));
        in = in != CrossesRowRightOf(a, b, p);
        a = b;
    }
    return in;
}

// Whether p lies inside a face of these loops: within the first, outside
// every other (its holes).
template <typename Loops, typename Point>
bool LoopsHold(const Proj &proj, const Loops &loops, const P2 &p, Point &&point)
{
    for (size_t li = 0; li < loops.size(); ++li) {
        if (LoopHolds(proj, loops[li].data(), loops[li].size(), p, point) != (li == 0)) {
            return false;
        }
    }
    return true;
}

bool InsideLoop2D(const P2 *loop, size_t n, const P2 &p)
{
    bool inside = false;
    for (size_t i = 0; i < n; ++i) {
        inside = inside != CrossesRowRightOf(loop[i], loop[(i + 1) % n], p);
    }
    return inside;
}

bool InsideLoop2D(const std::vector<P2> &loop, const P2 &p) { return InsideLoop2D(loop.data(), loop.size(), p); }

double SegDist2D(const P2 &p, const P2 &a, const P2 &b)
{
    P2 d = Sub(b, a);
    double l2 = d.x * d.x + d.y * d.y;
    double t = l2 > 0.0 ? ((p.x - a.x) * d.x + (p.y - a.y) * d.y) / l2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    double dx = a.x + t * d.x - p.x, dy = a.y + t * d.y - p.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Distance of p from segment ab in 3D and the parameter of its foot.
double SegDist3D(const Vec3 &p, const Vec3 &a, const Vec3 &b, double *param)
{
    Vec3 d = b - a;
    double l2 = d.Length2();
    double t = l2 > 0.0 ? (p - a).Dot(d) / l2 : 0.0;
    *param = t;
    double tc = std::clamp(t, 0.0, 1.0);
    return (a + d * tc - p).Length();
}

// Boxes of a face's plane bucketed in a uniform grid of about as many cells
// as boxes, so that what may meet a segment or a point is found among its
// neighbours rather than among everything on the face: a face that a finely
// tessellated coplanar cap lies on carries tens of thousands of cuts, and
// comparing each with every other took minutes.
class BoxGrid2D {
public:
    struct Box {
        P2 lo, hi;
    };
    // The cells cover `focus`, where the queries are (boxes beyond it fall
    // into its outer cells): the cuts on a face may crowd a corner of it
    // (a small coplanar cap on a large face), and cells laid over the whole
    // face would put them all in one. The boxes that reach beyond it are
    // held in cells of their own too, laid over where they are: on a face
    // of a long boundary cut in a corner (the top of a slab a chain cuts
    // step after step), the boundary's nodes all fell into the outer cells
    // of the focus, and each of its segments asked about all of them.
    // Fewer boxes than this are all handed out by every query: cheaper
    // than cells, and their boxes need not be made.
    static constexpr size_t kGridFrom = 48;
    // Cells per box beyond the focus, up to a total.
    static constexpr size_t kBeyondFiner = 16;
    static constexpr size_t kBeyondCells = size_t{1} << 20;
    static bool Worth(size_t count) { return count >= kGridFrom; }

    // Every one of `count` boxes is a candidate of every query.
    explicit BoxGrid2D(size_t count) : m_count(static_cast<uint32_t>(count)) {}
    BoxGrid2D(const std::vector<Box> &boxes, const Box &focus) : m_count(static_cast<uint32_t>(boxes.size()))
    {
        if (!Worth(boxes.size())) {
            return;
        }
        m_focus = focus;
        std::vector<uint32_t> in, beyond;
        Box reach{{HUGE_VAL, HUGE_VAL}, {-HUGE_VAL, -HUGE_VAL}};
        for (uint32_t i = 0; i < boxes.size(); ++i) {
            const Box &b = boxes[i];
            if (Meets(b, focus)) {
                in.push_back(i);
            }
            if (!(b.lo.x >= focus.lo.x && b.hi.x <= focus.hi.x && b.lo.y >= focus.lo.y && b.hi.y <= focus.hi.y)) {
                beyond.push_back(i);
                reach = Joined(reach, b);
            }
        }
        m_in.fill(boxes, in, focus, in.size());
        if (!beyond.empty()) {
            // Finer: what reaches beyond is mostly a boundary's nodes, along
            // a line through cells laid over an area (a face's outline cut
            // in a corner), not over it.
            m_beyond.fill(boxes, beyond, reach, std::max(beyond.size(), std::min(kBeyondFiner * beyond.size(), kBeyondCells)));
        }
    }
    // Calls visit(i) for the boxes that share a cell with `b`, each once,
    // in ascending order (`scratch` holds them meanwhile); returns how many.
    template <typename Visit>
    size_t visit(const Box &b, std::vector<uint32_t> &scratch, Visit &&f) const
    {
        if (!m_in.made()) {
            for (uint32_t i = 0; i < m_count; ++i) {
                f(i);
            }
            return m_count;
        }
        query(b, scratch);
        for (uint32_t i : scratch) {
            f(i);
        }
        return scratch.size();
    }
    // The boxes that share a cell with `b`, each once, in ascending order:
    // every box that meets `b` among them. (One that meets it within the
    // focus is in the focus's cells, which `b` then meets; one that meets
    // it beyond reaches beyond, and is in the cells there.)
    void query(const Box &b, std::vector<uint32_t> &out) const
    {
        out.clear();
        if (!m_in.made()) {
            for (uint32_t i = 0; i < m_count; ++i) {
                out.push_back(i);
            }
            return;
        }
        if (Meets(b, m_focus)) {
            m_in.gather(b, out);
        }
        if (m_beyond.made()) {
            m_beyond.gather(b, out);
        }
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }

private:
    static bool Meets(const Box &a, const Box &b)
    {
        return !(a.hi.x < b.lo.x || b.hi.x < a.lo.x || a.hi.y < b.lo.y || b.hi.y < a.lo.y);
    }
    static Box Joined(const Box &a, const Box &b)
    {
        return {{std::min(a.lo.x, b.lo.x), std::min(a.lo.y, b.lo.y)}, {std::max(a.hi.x, b.hi.x), std::max(a.hi.y, b.hi.y)}};
    }

    // About `cells` square cells over an area; a box beyond the area falls
    // into its outer cells.
    class Cells {
    public:
        bool made() const { return !m_start.empty(); }
        void fill(const std::vector<Box> &boxes, const std::vector<uint32_t> &which, const Box &area, size_t cells)
        {
            m_lo = area.lo;
            const P2 hi = area.hi;
            const double w = std::max(hi.x - m_lo.x, 0.0), h = std::max(hi.y - m_lo.y, 0.0);
            const double size = std::max(w * h, 1e-300);
            m_cell = std::sqrt(size / static_cast<double>(std::max<size_t>(cells, 1)));
            if (!(m_cell > 0.0) || !std::isfinite(m_cell)) {
                m_cell = std::max({w, h, 1e-300});
            }
            m_nx = CellsAlong(w);
            m_ny = CellsAlong(h);
            m_start.assign(m_nx * m_ny + 1, 0);
            for (uint32_t i : which) {
                forCells(boxes[i], [&](size_t c) { ++m_start[c + 1]; });
            }
            for (size_t c = 0; c + 1 < m_start.size(); ++c) {
                m_start[c + 1] += m_start[c];
            }
            m_items.resize(m_start.back());
            std::vector<uint32_t> at(m_start.begin(), m_start.end() - 1);
            for (uint32_t i : which) {
                forCells(boxes[i], [&](size_t c) { m_items[at[c]++] = i; });
            }
        }
        void gather(const Box &b, std::vector<uint32_t> &out) const
        {
            forCells(b, [&](size_t c) { out.insert(out.end(), m_items.begin() + m_start[c], m_items.begin() + m_start[c + 1]); });
        }

    private:
        size_t CellsAlong(double length) const
        {
            const double n = std::ceil(length / m_cell);
            return n >= 1.0 && n < 4096.0 ? static_cast<size_t>(n) : (n >= 4096.0 ? 4096 : 1);
        }
        size_t Index(double v, double lo, size_t n) const
        {
            const double k = std::floor((v - lo) / m_cell);
            // Compared as a double first: a point far outside the grid (or a
            // huge coordinate) must clamp, not overflow the conversion.
            return k <= 0.0 ? 0 : (k >= static_cast<double>(n - 1) ? n - 1 : static_cast<size_t>(k));
        }
        template <typename Visit>
        void forCells(const Box &b, Visit &&visit) const
        {
            const size_t x0 = Index(b.lo.x, m_lo.x, m_nx), x1 = Index(b.hi.x, m_lo.x, m_nx);
            const size_t y0 = Index(b.lo.y, m_lo.y, m_ny), y1 = Index(b.hi.y, m_lo.y, m_ny);
            for (size_t y = y0; y <= y1; ++y) {
                for (size_t x = x0; x <= x1; ++x) {
                    visit(y * m_nx + x);
                }
            }
        }

        P2 m_lo;
        double m_cell = 1.0;
        size_t m_nx = 0, m_ny = 0;
        std::vector<uint32_t> m_start;
        std::vector<uint32_t> m_items;
    };

    uint32_t m_count;
    Box m_focus;
    Cells m_in;      // the boxes that meet the focus, over it
    Cells m_beyond;  // those that reach beyond it, over where they are
};

BoxGrid2D::Box SegmentBox(const P2 &a, const P2 &b, double widen)
{
    return {{std::min(a.x, b.x) - widen, std::min(a.y, b.y) - widen},
            {std::max(a.x, b.x) + widen, std::max(a.y, b.y) + widen}};
}

BoxGrid2D::Box Joined(const BoxGrid2D::Box &a, const BoxGrid2D::Box &b)
{
    return {{std::min(a.lo.x, b.lo.x), std::min(a.lo.y, b.lo.y)}, {std::max(a.hi.x, b.hi.x), std::max(a.hi.y, b.hi.y)}};
}

struct Cross {
    double t;
    int id;
};

}  // namespace

namespace {
// Newell's sums over a loop of points by id (the normal times twice the
// area), with the sum of the points for the centroid.
struct LoopSums {
    Vec3 normal;
    Vec3 pointSum;
};

template <typename Point>
LoopSums NewellSums(const int *ids, size_t count, Point &&point)
{
    LoopSums s;
    for (size_t i = 0; i < count; ++i) {
        const Vec3 &a = point(ids[i]);
        const Vec3 &b = point(ids[(i + 1 == count ? 0 : i + 1)]);
        s.normal.x += (a.y - b.y) * (a.z + b.z);
        s.normal.y += (a.z - b.z) * (a.x + b.x);
        s.normal.z += (a.x - b.x) * (a.y + b.y);
        s.pointSum += a;
    }
    return s;
}

// Appends the ids of a loop's nodes (given by node id; `resolve` gives a
// node's point id), a node repeated next to itself once, also across the
// loop's end; returns how many were appended. A loop of fewer than three
// uses (an isolated node, a chain) carries no area: nothing is appended.
template <typename Resolve>
size_t AppendLoopIds(const uint32_t *nodes, size_t count, std::vector<int> &out, Resolve &&resolve)
{
    if (count < 3) {
        return 0;
    }
    const size_t from = out.size();
    for (size_t u = 0; u < count; ++u) {
        const int id = resolve(nodes[u]);
        if (out.size() == from || out.back() != id) {
            out.push_back(id);
        }
    }
    while (out.size() > from + 1 && out[from] == out.back()) {
        out.pop_back();
    }
    return out.size() - from;
}

// GmImprint::hasArea, where the class's exported member would be a call:
// asked of every face of both operands.
inline bool HasArea(const Vec3 &newellNormal, double tolerance)
{
    // Compared squared, without a root, while the squares stay far from
    // the smallest doubles.
    const double t4 = tolerance * tolerance * tolerance * tolerance;
    if (t4 > 1e-280) {
        return newellNormal.Dot(newellNormal) > 4.0 * t4;
    }
    const double len = newellNormal.Length();
    return len / 2.0 > tolerance * tolerance && len >= 1e-300;
}
}  // namespace

bool GmImprint::hasArea(const Vec3 &newellNormal, double tolerance) { return HasArea(newellNormal, tolerance); }

uint64_t GmImprint::edgeKey(int a, int b)
{
    if (a > b) {
        std::swap(a, b);
    }
    return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
}

bool GmImprint::isCutEdge(int a, int b) const
{
    const size_t points = m_cutStart.empty() ? 0 : m_cutStart.size() - 1;
    if (static_cast<size_t>(a) >= points || static_cast<size_t>(b) >= points) {
        return false;
    }
    const uint32_t lo = static_cast<uint32_t>(std::min(a, b)), hi = static_cast<uint32_t>(std::max(a, b));
    for (uint32_t k = m_cutStart[lo], end = m_cutStart[lo + 1]; k < end; ++k) {
        if (m_cutUpper[k] >= hi) {
            return m_cutUpper[k] == hi;
        }
    }
    return false;
}

void GmImprint::tableCutEdges()
{
    // A counting sort by the lower point: each point's run is then a few
    // entries, sorted and made distinct in place.
    const size_t points = static_cast<size_t>(m_pool.size());
    std::vector<uint32_t> start(points + 1, 0);
    for (uint64_t k : m_cutEdges) {
        ++start[static_cast<size_t>(k >> 32) + 1];
    }
    for (size_t p = 0; p < points; ++p) {
        start[p + 1] += start[p];
    }
    std::vector<uint32_t> upper(m_cutEdges.size());
    {
        std::vector<uint32_t> fill(start.begin(), start.end() - 1);
        for (uint64_t k : m_cutEdges) {
            upper[fill[static_cast<size_t>(k >> 32)]++] = static_cast<uint32_t>(k & 0xFFFFFFFFu);
        }
    }
    std::vector<uint64_t>().swap(m_cutEdges);
    uint32_t kept = 0;
    for (size_t p = 0; p < points; ++p) {
        const uint32_t from = start[p], to = start[p + 1];
        start[p] = kept;
        std::sort(upper.begin() + from, upper.begin() + to);
        for (uint32_t k = from; k < to; ++k) {
            if (k == from || upper[k] != upper[k - 1]) {
                upper[kept++] = upper[k];
            }
        }
    }
    start[points] = kept;
    upper.resize(kept);
    upper.shrink_to_fit();
    m_cutStart = std::move(start);
    m_cutUpper = std::move(upper);
}

// ---------------------------------------------------------------- set-up

namespace {
struct Frame {
    Vec3 origin;
    double tolerance;
    double finest;  // where the pair stands
};

Frame FrameOf(const GmGeom &a, const GmGeom &b)
{
    const GmBox boxes[2] = {a.nodeBox(), b.nodeBox()};
    GmBox box = boxes[0];
    box.extend(boxes[1]);
    if (box.empty()) {
        return Frame{Vec3(), a.tolerance(), a.tolerance()};
    }
    auto largestSide = [](const GmBox &x) {
        double side = 0.0;
        for (int i = 0; i < 3; ++i) {
            side = std::max(side, x.max[i] - x.min[i]);
        }
        return side;
    };
    // The tolerance of where the two meet, not of the whole pair: a part of
    // 0.02 on a plate 10,000 across cut at the plate's tolerance (0.005)
    // lost its shape, where the plate's faces far from the part have no
    // use for a tolerance at all. The boxes' overlap is never larger than
    // either operand; apart, they meet nowhere, and the smaller one's size
    // stands for what the cut must keep. No finer than the doubles of the
    // pair's coordinates tell apart.
    double meeting = 0.0;
    if (!boxes[0].empty() && !boxes[1].empty()) {
        GmBox overlap;
        bool overlaps = true;
        for (int i = 0; i < 3; ++i) {
            overlap.min[i] = std::max(boxes[0].min[i], boxes[1].min[i]);
            overlap.max[i] = std::min(boxes[0].max[i], boxes[1].max[i]);
            overlaps = overlaps && overlap.min[i] <= overlap.max[i];
        }
        meeting = overlaps ? largestSide(overlap) : 0.0;
        if (!(meeting > 0.0)) {
            meeting = std::min(largestSide(boxes[0]), largestSide(boxes[1]));
        }
    }
    if (!(meeting > 0.0)) {
        meeting = largestSide(box);
    }
    double reach = 0.0;
    for (int i = 0; i < 3; ++i) {
        reach = std::max({reach, std::abs(box.min[i]), std::abs(box.max[i])});
    }
    return Frame{(box.min + box.max) * 0.5,
                 meeting > 0.0 ? GmGeom::ToleranceFor(meeting, reach) : a.tolerance(),
                 GmGeom::FinestToleranceAt(reach)};
}
}  // namespace

// The frame is found once, from the boxes of both operands' nodes.
GmImprint::GmImprint(GmGeom &a, GmGeom &b, double toleranceScale)
    : GmImprint(a, b, [&] {
          const Frame f = FrameOf(a, b);
          return Start{f.origin, std::max(f.tolerance * toleranceScale, f.finest), f.tolerance};
      }())
{
    m_scale = toleranceScale;
    m_layIntoPlanes = toleranceScale <= 1.0;
}

GmImprint::GmImprint(GmGeom &a, GmGeom &b, const Start &start)
    : m_a(a), m_b(b), m_origin(start.origin), m_tol(start.tolerance), m_ownTol(start.own), m_pool(m_tol)
{
}

int GmImprint::addNode(const GmNode *node)
{
    const int before = m_pool.size();
    const int id = m_pool.add(node->position - m_origin);
    if (id == before) {
        m_pointNodes.resize(static_cast<size_t>(id) + 1, nullptr);
        m_pointNodes[static_cast<size_t>(id)] = node;
    }
    return id;
}

Vec3 GmImprint::resultPoint(int id) const
{
    if (id < 0) {
        return m_wholeNodes[static_cast<size_t>(-1 - id)]->position;
    }
    return atNode(id) ? m_pointNodes[static_cast<size_t>(id)]->position : world(id);
}

bool GmImprint::atNode(int id) const
{
    return id < 0 || (static_cast<size_t>(id) < m_pointNodes.size() && m_pointNodes[static_cast<size_t>(id)] &&
                      m_pool.once(id));
}

int GmImprint::poolIdOf(int operand, uint32_t entry, std::vector<int> &nodeIds, std::vector<int> &farIds, size_t &apart)
{
    const FaceTable &table = m_table[operand];
    if (!farUse(entry)) {
        int &id = nodeIds[entry];
        if (id < 0) {
            id = addNode(table.byId[entry]);
        }
        return id;
    }
    const uint32_t k = entry & ~kFarUse;
    int &id = farIds[k];
    if (id < 0) {
        // A corner a face read also uses (a wall of the hole that comes near
        // B) is that face's point; any other is of the hole and the faces
        // left in place alone, far off every point the imprint takes in.
        const auto at = table.keys.find(table.farNodeIds[k]);
        if (at != table.keys.end()) {
            id = poolIdOf(operand, at->second, nodeIds, farIds, apart);
        } else {
            id = m_pool.addApart(table.farPoints[k]);
            m_pointNodes.resize(static_cast<size_t>(id) + 1, nullptr);
            m_pointNodes[static_cast<size_t>(id)] = table.farNodes[k];
            ++apart;
        }
    }
    return id;
}

void GmImprint::addNodesInFirstUseOrder(const std::vector<uint8_t> &near, int operand, std::vector<int> &nodeIds,
                                        std::vector<int> &farIds, size_t &apart)
{
    // The nodes as the near faces' loops of three uses or more first use
    // them, which numbers them in the pool as the extraction would; then
    // added with the pool's cell of a node some places ahead already on its
    // way to the cache. On large operands nearly every lookup in the pool's
    // table misses the cache, and one after the other they cost more than
    // the rest of the extraction. On smaller ones the table stays in the
    // cache and the extra pass only costs: the extraction adds their nodes.
    constexpr size_t kPrefetchFromNodes = 16384;
    if (nodeIds.size() < kPrefetchFromNodes) {
        return;
    }
    const FaceTable &table = m_table[operand];
    // By key: where A's far faces are left, nodes are keyed by the order
    // the faces read meet them, not by id.
    std::vector<uint32_t> order;
    for (size_t f = 0; f < near.size(); ++f) {
        if (!near[f]) {
            continue;
        }
        for (uint32_t l = table.faceLoops[f]; l < table.faceLoops[f + 1]; ++l) {
            if (table.loopUses[l + 1] - table.loopUses[l] < 3) {
                continue;
            }
            for (uint32_t u = table.loopUses[l]; u < table.loopUses[l + 1]; ++u) {
                const uint32_t key = table.nodeIds[u];
                // A far use is its own (its loop is plain): it takes its
                // place in the order as it is.
                if (farUse(key) || nodeIds[key] == -1) {
                    if (!farUse(key)) {
                        nodeIds[key] = -2;
                    }
                    order.push_back(key);
                }
            }
        }
    }
    constexpr size_t kAhead = 24;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i + kAhead < order.size() && !farUse(order[i + kAhead])) {
            m_pool.prefetch(table.byId[order[i + kAhead]]->position - m_origin);
        }
        // A node that a far use of it took in already stays where it is.
        if (farUse(order[i]) || nodeIds[order[i]] < 0) {
            poolIdOf(operand, order[i], nodeIds, farIds, apart);
        }
    }
}

namespace {
std::atomic<long> g_wholeFacesCopied{0};
std::atomic<long> g_insideTestFaceVisits{0};
std::atomic<long> g_nearNeighbourUses{0};
std::atomic<long> g_pairHoleUses{0};
std::atomic<long> g_aUsesKeyed{0};
std::atomic<long> g_nearSearchBoxesRanged{0};
}  // namespace

long operand_a_uses_keyed() { return g_aUsesKeyed.load(); }

long near_neighbour_uses_read() { return g_nearNeighbourUses.load(); }
long near_search_boxes_ranged() { return g_nearSearchBoxesRanged.load(); }
long pair_hole_uses_read() { return g_pairHoleUses.load(); }

void GmImprint::extract(const std::vector<GmFace *> &live, const std::vector<uint8_t> &near, int operand)
{
    const FaceTable &table = m_table[operand];
    const size_t poolBefore = static_cast<size_t>(m_pool.size());
    // Pool index of each node by node id, -1 until met: a flat table, as
    // every use of every face looks its node up.
    std::vector<int> nodeIds(table.byId.size(), -1);
    // The same of each far use, and how many of them the pool took apart.
    std::vector<int> farIds(table.farNodes.size(), -1);
    size_t apart = 0;
    addNodesInFirstUseOrder(near, operand, nodeIds, farIds, apart);
    const size_t nearCount = static_cast<size_t>(std::count(near.begin(), near.end(), 1));
    // Sized once: grown by doubling, the largest arrays of the imprint
    // would leave their earlier copies as holes in the heap.
    m_faces[operand].reserve(m_faces[operand].size() + nearCount);
    m_nearSources[operand].reserve(m_nearSources[operand].size() + nearCount);
    m_polySources[operand].reserve(m_polySources[operand].size() + nearCount);
    GmPolyFaces &faces = m_faces[operand];
    for (size_t fi = 0; fi < live.size(); ++fi) {
        if (!near[fi]) {
            continue;
        }
        const GmFace *f = live[fi];
        m_nearSources[operand].push_back(f);
        // Filled where it stays (a face found degenerate is taken back):
        // the record is written once, not built aside and moved.
        GmPolyFace &pf = faces.emplace_back();
        m_polySources[operand].push_back(f);
        pf.operand = operand;
        pf.attributes = f->attributes;
        pf.group = f->group();
        pf.mark = f->mark;
        pf.sourceId = f->id;
        bool degenerate = false;
        auto poolId = [&](uint32_t entry) { return poolIdOf(operand, entry, nodeIds, farIds, apart); };
        for (uint32_t l = table.faceLoops[fi]; l < table.faceLoops[fi + 1]; ++l) {
            const uint32_t uses = table.loopUses[l + 1] - table.loopUses[l];
            std::vector<int> ids;
            ids.reserve(uses);
            if (AppendLoopIds(table.nodeIds.data() + table.loopUses[l], uses, ids, poolId) < 3) {
                degenerate = degenerate || l == table.faceLoops[fi];
                continue;
            }
            pf.loops.push_back(std::move(ids));
        }
        if (degenerate || pf.loops.empty()) {
            faces.pop_back();
            m_polySources[operand].pop_back();
            continue;  // fewer than 3 uses: healed away before the imprint
        }
        const auto &outer = pf.loops[0];
        const LoopSums sums = NewellSums(outer.data(), outer.size(), [this](int id) -> const Vec3 & { return m_pool[id]; });
        if (!hasArea(sums.normal, m_tol)) {
            faces.pop_back();
            m_polySources[operand].pop_back();
            continue;  // zero area: healed away before the imprint
        }
        pf.normal = sums.normal / sums.normal.Length();
        pf.d = pf.normal.Dot(sums.pointSum / static_cast<double>(outer.size()));
        for (const auto &l : pf.loops) {
            for (int id : l) {
                pf.box.extend(m_pool[id]);
            }
        }
        pf.box = pf.box.widened(m_tol);
    }
    if (operand == 0) {
        // Two nodes of A closer than the tolerance are one point of the
        // pool: the faces of A about them are no longer as they were.
        const size_t pooled =
            apart + static_cast<size_t>(std::count_if(nodeIds.begin(), nodeIds.end(), [](int id) { return id >= 0; }));
        m_nodesOfAMerged = pooled != static_cast<size_t>(m_pool.size()) - poolBefore;
    }
    // The whole faces last: every point they share with a near face is in
    // the pool by now.
    std::vector<int> wholeIds;
    // Their arrays sized once (grown by doubling, they would be copied and
    // faulted in about twice over).
    size_t loops = 0, uses = 0;
    for (size_t i = 0; i < live.size(); ++i) {
        if (!near[i]) {
            loops += table.faceLoops[i + 1] - table.faceLoops[i];
            uses += table.loopUses[table.faceLoops[i + 1]] - table.loopUses[table.faceLoops[i]];
        }
    }
    GmWholeFaces &whole = m_whole[operand];
    if (m_dropFar[operand]) {
        size_t outside = 0;
        for (size_t i = 0; i < live.size(); ++i) {
            outside += !near[i] && m_outsideOther[operand][i];
        }
        m_far[operand].triangles.reserve(outside);
    }
    const size_t facesBefore = whole.faces.size();
    whole.faces.reserve(whole.faces.size() + live.size() - nearCount);
    whole.loopStart.reserve(whole.loopStart.size() + loops);
    whole.ids.reserve(whole.ids.size() + uses);
    whole.edgeIds.reserve(whole.edgeIds.size() + uses);
    for (size_t i = 0; i < live.size(); ++i) {
        if (!near[i] && !(m_dropFar[operand] && keepFar(live[i], operand, i, nodeIds))) {
            keepWhole(live[i], operand, i, nodeIds, wholeIds);
        }
    }
    g_wholeFacesCopied += static_cast<long>(whole.faces.size() - facesBefore);
    m_table[operand] = FaceTable();
    std::vector<uint8_t>().swap(m_outsideOther[operand]);
}

void GmImprint::keepWhole(const GmFace *f, int operand, size_t face, std::vector<int> &nodeIds,
                          std::vector<int> &wholeIds)
{
    const FaceTable &table = m_table[operand];
    GmWholeFaces &whole = m_whole[operand];
    // As a near face is extracted: repeated nodes go, loops of fewer than
    // three nodes carry no area, and a face without area is dropped.
    const size_t loopsBefore = whole.loopStart.size(), idsBefore = whole.ids.size();
    auto dropFace = [&] {
        whole.loopStart.resize(loopsBefore);
        whole.ids.resize(idsBefore);
    };
    // Inline: three calls per triangle, and most faces of a large operand
    // that an intersection keeps or classifies come this way.
    auto wholeId = [&](uint32_t node) __attribute__((always_inline)) {
        if (nodeIds[node] >= 0) {
            // Shared with a near face: a pool point (which may stand for
            // more nodes than this one, or a cut may yet find it).
            return nodeIds[node];
        }
        if (wholeIds.empty()) {
            wholeIds.assign(nodeIds.size(), 0);
        }
        if (wholeIds[node] == 0) {
            const GmNode *n = table.byId[node];
            m_wholePoints.push_back(n->position - m_origin);
            m_wholeNodes.push_back(n);
            wholeIds[node] = -static_cast<int>(m_wholePoints.size());
        }
        return wholeIds[node];
    };
    // Judged by the operand's own tolerance, not the pair's: nothing cuts a
    // whole face, and the pair's tolerance grows with the distance between
    // the operands, so that far apart it took the small faces of a fine
    // tessellation (the inner rings of a cone's cap) for slivers and left
    // the operand open.
    const double own = (operand == 0 ? m_a : m_b).tolerance();
    const bool outside = m_outsideOther[operand][face] != 0;
    auto pointOf = [this](int id) -> const Vec3 & { return point(id); };
    // Most whole faces are triangles of three distinct nodes: written as
    // they are, the loop of the general case below (a check per use for a
    // repeated node, an append at a time) would cost more than the face.
    const uint32_t firstLoop = table.faceLoops[face];
    if (table.faceLoops[face + 1] == firstLoop + 1 && table.loopUses[firstLoop + 1] - table.loopUses[firstLoop] == 3) {
        const uint32_t *nodes = table.nodeIds.data() + table.loopUses[firstLoop];
        const int ids[3] = {wholeId(nodes[0]), wholeId(nodes[1]), wholeId(nodes[2])};
        if (ids[0] != ids[1] && ids[1] != ids[2] && ids[2] != ids[0]) {
            // Newell's normal as NewellSums sums it (the same terms in the
            // same order: the same bits), without the point sum.
            const Vec3 *p[3] = {&point(ids[0]), &point(ids[1]), &point(ids[2])};
            Vec3 normal;
            for (int i = 0; i < 3; ++i) {
                const Vec3 &a = *p[i], &b = *p[i == 2 ? 0 : i + 1];
                normal.x += (a.y - b.y) * (a.z + b.z);
                normal.y += (a.z - b.z) * (a.x + b.x);
                normal.z += (a.x - b.x) * (a.y + b.y);
            }
            if (!HasArea(normal, own)) {
                return;  // zero area
            }
            whole.ids.insert(whole.ids.end(), ids, ids + 3);
            whole.loopStart.push_back(static_cast<uint32_t>(whole.ids.size()));
            GmWholeFace &wf = whole.faces.emplace_back();
            wf.firstLoop = static_cast<uint32_t>(loopsBefore - 1);
            wf.attributes = f->attributes;
            wf.group = f->group();
            wf.mark = f->mark;
            wf.verbatim = true;
            wf.outside = outside;
            wf.apart = outside && ids[0] < 0 && ids[1] < 0 && ids[2] < 0;
            wf.source = f;
            const uint32_t *edges = table.edgeIds.data() + table.loopUses[firstLoop];
            whole.edgeIds.insert(whole.edgeIds.end(), edges, edges + 3);
            return;
        }
        // A repeated node: the general case drops it (the ids it found
        // stay found, as there).
    }
    for (uint32_t l = table.faceLoops[face]; l < table.faceLoops[face + 1]; ++l) {
        const uint32_t uses = table.loopUses[l + 1] - table.loopUses[l];
        if (AppendLoopIds(table.nodeIds.data() + table.loopUses[l], uses, whole.ids, wholeId) < 3) {
            if (l == table.faceLoops[face]) {
                dropFace();
                return;
            }
            whole.ids.resize(whole.loopStart.back());
            continue;
        }
        whole.loopStart.push_back(static_cast<uint32_t>(whole.ids.size()));
    }
    if (whole.loopStart.size() == loopsBefore) {
        return;  // no loop left
    }
    const int *outer = whole.ids.data() + whole.loopStart[loopsBefore - 1];
    const size_t count = whole.loopStart[loopsBefore] - whole.loopStart[loopsBefore - 1];
    if (!hasArea(NewellSums(outer, count, pointOf).normal, own)) {
        dropFace();
        return;  // zero area
    }
    GmWholeFace &wf = whole.faces.emplace_back();
    wf.firstLoop = static_cast<uint32_t>(loopsBefore - 1);
    wf.attributes = f->attributes;
    wf.group = f->group();
    wf.mark = f->mark;
    // Every loop of the face kept with every use of it.
    const uint32_t sourceLoops = table.faceLoops[face + 1] - table.faceLoops[face];
    const uint32_t sourceUses = table.loopUses[table.faceLoops[face + 1]] - table.loopUses[table.faceLoops[face]];
    wf.verbatim = whole.loopStart.size() - loopsBefore == sourceLoops && whole.ids.size() - idsBefore == sourceUses;
    wf.outside = outside;
    wf.apart = outside && std::all_of(whole.ids.begin() + static_cast<std::ptrdiff_t>(idsBefore), whole.ids.end(),
                                      [](int id) { return id < 0; });
    wf.source = f;
    if (wf.verbatim) {
        const uint32_t *edges = table.edgeIds.data() + table.loopUses[table.faceLoops[face]];
        whole.edgeIds.insert(whole.edgeIds.end(), edges, edges + sourceUses);
    } else {
        whole.edgeIds.resize(whole.ids.size(), 0);
    }
}

bool GmImprint::keepFar(const GmFace *f, int operand, size_t face, const std::vector<int> &nodeIds)
{
    const FaceTable &table = m_table[operand];
    if (!m_outsideOther[operand][face]) {
        return false;
    }
    const uint32_t firstLoop = table.faceLoops[face];
    if (table.faceLoops[face + 1] != firstLoop + 1 || table.loopUses[firstLoop + 1] - table.loopUses[firstLoop] != 3) {
        return false;
    }
    const uint32_t *nodes = table.nodeIds.data() + table.loopUses[firstLoop];
    if (nodes[0] == nodes[1] || nodes[1] == nodes[2] || nodes[2] == nodes[0] || nodeIds[nodes[0]] >= 0 ||
        nodeIds[nodes[1]] >= 0 || nodeIds[nodes[2]] >= 0) {
        return false;
    }
    // Its box, of the corners as whole points would hold them: the box the
    // table made of its one loop, of the same corners about the same origin
    // (an intersection takes most of a large operand's faces so, and going
    // back to their nodes cost a cache miss per corner). The corners
    // themselves, and whether the face has area, only when an inside test
    // comes near it (farCorners()).
    GmFarTriangles::Triangle &t = m_far[operand].triangles.emplace_back();
    t.box = table.loopBoxes[firstLoop];
    t.source = f;
    t.wholeBefore = static_cast<uint32_t>(m_whole[operand].size());
    return true;
}

bool GmImprint::farCorners(int operand, size_t triangle, Vec3 (&corners)[3]) const
{
    const GmFarTriangles::Triangle &t = m_far[operand].triangles[triangle];
    // The uses in their order, as the face table read them.
    const auto &uses = t.source->loops[0]->uses;
    for (int i = 0; i < 3; ++i) {
        corners[i] = uses[static_cast<size_t>(i)]->start()->position - m_origin;
    }
    // The face's area judged as keepWhole() judges a triangle's (the same
    // terms in the same order).
    Vec3 normal;
    for (int i = 0; i < 3; ++i) {
        const Vec3 &a = corners[i], &b = corners[i == 2 ? 0 : i + 1];
        normal.x += (a.y - b.y) * (a.z + b.z);
        normal.y += (a.z - b.z) * (a.x + b.x);
        normal.z += (a.x - b.x) * (a.y + b.y);
    }
    return HasArea(normal, (operand == 0 ? m_a : m_b).tolerance());
}

// ---------------------------------------------------------------- pairs

// Where the edges of each face of a pair cross the other's plane, kept
// from pair to pair.
struct GmImprint::Crossings {
    std::vector<Cross> a, b;
    // Per face of many loops met so far by this pass over the pairs: the
    // box of each loop.
    std::unordered_map<const GmPolyFace *, std::vector<GmBox>> loopBoxes;
};

namespace {
// A face of more loops than this (the top of a slab a chain drills step
// after step) has its holes read about the other face of a pair only.
constexpr size_t kLoopsReadWhole = 8;
}  // namespace

void GmImprint::intersectPair(int ia, int ib)
{
    GmPolyFace &fa = m_faces[0][static_cast<size_t>(ia)];
    GmPolyFace &fb = m_faces[1][static_cast<size_t>(ib)];
    auto signsOf = [&](const GmPolyFace &f, const GmPolyFace &plane, bool *allZero, bool *anyNeg, bool *anyNonNeg) {
        *allZero = true;
        *anyNeg = false;
        *anyNonNeg = false;
        for (const auto &l : f.loops) {
            for (int id : l) {
                double s = plane.normal.Dot(m_pool[id]) - plane.d;
                int sign = std::abs(s) < m_tol ? 0 : (s > 0 ? 1 : -1);
                if (sign != 0) {
                    *allZero = false;
                }
                if (sign < 0) {
                    *anyNeg = true;
                } else {
                    *anyNonNeg = true;
                }
            }
            // Both sides met: nothing further changes the answer (a face
            // of many holes has met them along its outer loop, mostly).
            if (*anyNeg && !*allZero && *anyNonNeg) {
                return;
            }
        }
    };
    bool zA, negA, posA, zB, negB, posB;
    signsOf(fa, fb, &zA, &negA, &posA);
    signsOf(fb, fa, &zB, &negB, &posB);
    if (zA || zB) {
        if (coplanarPair(fa, fb)) {
            meetingsOf(fa).coplanar.push_back(ib);
            meetingsOf(fb).coplanar.push_back(ia);
        }
        return;
    }
    if (!(negA && posA) || !(negB && posB)) {
        return;
    }
    Vec3 L = fa.normal.Cross(fb.normal);
    double len = L.Length();
    if (len < 1e-12) {
        return;
    }
    L /= len;
    if (!m_crossings) {
        m_crossings = std::make_shared<Crossings>();
    }
    // The holes of a face of many loops whose boxes miss the other face's
    // are passed over. Such a hole meets the other's plane on the line of
    // the two planes, if at all, an even number of times, all on one side
    // of where that line runs through the other face (a point of the hole
    // between two points of the other face on the line would lie in both
    // boxes, and so would the other face's part of the line, between two
    // of the hole's): it turns no interval there in or out.
    auto loopBoxes = [&](const GmPolyFace &f) -> const std::vector<GmBox> * {
        if (f.loops.size() <= kLoopsReadWhole) {
            return nullptr;
        }
        auto [at, fresh] = m_crossings->loopBoxes.try_emplace(&f);
        if (fresh) {
            at->second.resize(f.loops.size());
            for (size_t k = 0; k < f.loops.size(); ++k) {
                for (int id : f.loops[k]) {
                    at->second[k].extend(m_pool[id]);
                }
            }
        }
        return &at->second;
    };
    long holeUses = 0;
    auto crossings = [&](const GmPolyFace &f, const GmPolyFace &plane, std::vector<Cross> &out) {
        out.clear();
        const std::vector<GmBox> *boxes = loopBoxes(f);
        const GmBox about = plane.box.widened(4.0 * m_tol);
        for (size_t k = 0; k < f.loops.size(); ++k) {
            if (boxes && k > 0 && !(*boxes)[k].overlaps(about)) {
                continue;
            }
            const std::vector<int> &l = f.loops[k];
            holeUses += k > 0 ? static_cast<long>(l.size()) : 0;
            for (size_t i = 0; i < l.size(); ++i) {
                int p = l[i], q = l[(i + 1 == l.size() ? 0 : i + 1)];
                if (p > q) {
                    std::swap(p, q);  // canonical order: both faces of an edge agree
                }
                double sp = plane.normal.Dot(m_pool[p]) - plane.d;
                double sq = plane.normal.Dot(m_pool[q]) - plane.d;
                int gp = std::abs(sp) < m_tol ? 0 : (sp > 0 ? 1 : -1);
                int gq = std::abs(sq) < m_tol ? 0 : (sq > 0 ? 1 : -1);
                if ((gp < 0) == (gq < 0)) {
                    continue;
                }
                int id;
                if (gp == 0) {
                    id = p;
                } else if (gq == 0) {
                    id = q;
                } else {
                    Vec3 P = m_pool[p], Q = m_pool[q];
                    id = m_pool.add(P + (Q - P) * (sp / (sp - sq)));
                }
                out.push_back({m_pool[id].Dot(L), id});
            }
        }
        std::sort(out.begin(), out.end(), [](const Cross &a, const Cross &b) {
            return a.t != b.t ? a.t < b.t : a.id < b.id;
        });
    };
    std::vector<Cross> &ca = m_crossings->a;
    std::vector<Cross> &cb = m_crossings->b;
    crossings(fa, fb, ca);
    crossings(fb, fa, cb);
    g_pairHoleUses.fetch_add(holeUses, std::memory_order_relaxed);
    if ((ca.size() & 1) || (cb.size() & 1)) {
        throw GmOperationFailed("imprint: odd number of plane crossings");
    }
    size_t i = 0, j = 0;
    while (i + 1 < ca.size() && j + 1 < cb.size()) {
        const Cross &s = ca[i].t > cb[j].t ? ca[i] : cb[j];
        const Cross &e = ca[i + 1].t < cb[j + 1].t ? ca[i + 1] : cb[j + 1];
        if (e.t > s.t && s.id != e.id) {
            meetingsOf(fa).cuts.push_back({s.id, e.id});
            meetingsOf(fb).cuts.push_back({s.id, e.id});
        }
        if (ca[i + 1].t < cb[j + 1].t) {
            i += 2;
        } else {
            j += 2;
        }
    }
}

namespace {
// Whether a line through an edge of one outer loop has that loop on its
// inner side and every corner of the other more than `tol` beyond it: the
// faces then share no point. A coplanar pair of a long thin face and the
// fine faces around it is mostly such (their boxes overlap, they do not),
// and the clipping below is the costly part of a coplanar pair.
bool SeparatedInPlane(const std::vector<P2> &p, const std::vector<P2> &q, double tol)
{
    for (size_t i = 0, n = p.size(); i < n; ++i) {
        const P2 &a = p[i], &b = p[(i + 1) % n];
        const P2 e = Sub(b, a);
        const double len = std::sqrt(e.x * e.x + e.y * e.y);
        if (!(len > 0.0)) {
            continue;
        }
        // Distances to the left of the edge (the inside of a loop turning
        // counter-clockwise).
        auto left = [&](const P2 &x) { return Cross2(e, Sub(x, a)) / len; };
        bool apart = std::all_of(q.begin(), q.end(), [&](const P2 &x) { return left(x) < -tol; });
        if (apart && std::all_of(p.begin(), p.end(), [&](const P2 &x) { return left(x) >= -tol; })) {
            return true;
        }
    }
    return false;
}

// Loops longer than this are not tested for a separating edge: the test
// costs the product of the two lengths.
constexpr size_t kSeparationTestCorners = 64;
}  // namespace

bool GmImprint::coplanarPair(GmPolyFace &f, GmPolyFace &g)
{
    Proj proj(f.normal);
    if (f.loops[0].size() + g.loops[0].size() <= kSeparationTestCorners) {
        std::vector<P2> pf, pg;
        for (int id : f.loops[0]) {
            pf.push_back(proj(m_pool[id]));
        }
        for (int id : g.loops[0]) {
            pg.push_back(proj(m_pool[id]));
        }
        // Each loop's inside is on its left when it turns counter-clockwise
        // about f's normal; g may face the other way.
        if (SignedArea2D(pg) < 0.0) {
            std::reverse(pg.begin(), pg.end());
        }
        if (SignedArea2D(pf) < 0.0) {
            std::reverse(pf.begin(), pf.end());
        }
        if (SeparatedInPlane(pf, pg, m_tol) || SeparatedInPlane(pg, pf, m_tol)) {
            return false;
        }
    }
    // Clips the segment (u, v) to polygon P (closed: boundary included).
    auto clip = [&](int u, int v, const GmPolyFace &P, std::vector<std::pair<int, int>> &out) {
        P2 a = proj(m_pool[u]), b = proj(m_pool[v]);
        P2 d = Sub(b, a);
        double segLen = std::sqrt(d.x * d.x + d.y * d.y);
        if (segLen <= 0.0) {
            return;
        }
        std::vector<Cross> params{{0.0, u}, {1.0, v}};
        std::vector<std::vector<P2>> loops2;
        for (const auto &l : P.loops) {
            std::vector<P2> pts;
            for (int id : l) {
                pts.push_back(proj(m_pool[id]));
            }
            loops2.push_back(std::move(pts));
            for (size_t k = 0; k < l.size(); ++k) {
                int x = l[k], y = l[(k + 1) % l.size()];
                P2 x2 = proj(m_pool[x]), y2 = proj(m_pool[y]);
                P2 e = Sub(y2, x2);
                double eLen = std::sqrt(e.x * e.x + e.y * e.y);
                // Vertices of P on the segment.
                for (int z : {x, y}) {
                    double t;
                    if (SegDist3D(m_pool[z], m_pool[u], m_pool[v], &t) < m_tol && t > 0.0 && t < 1.0) {
                        params.push_back({t, z});
                    }
                }
                double den = Cross2(d, e);
                if (std::abs(den) <= 1e-15 * segLen * eLen) {
                    continue;
                }
                P2 w = Sub(x2, a);
                double t = Cross2(w, e) / den;
                double s = Cross2(w, d) / den;
                double et = m_tol / segLen, es = m_tol / std::max(eLen, 1e-300);
                if (t < -et || t > 1.0 + et || s < -es || s > 1.0 + es) {
                    continue;
                }
                int id;
                if (s * eLen < m_tol) {
                    id = x;
                } else if ((1.0 - s) * eLen < m_tol) {
                    id = y;
                } else if (t * segLen < m_tol) {
                    id = u;
                } else if ((1.0 - t) * segLen < m_tol) {
                    id = v;
                } else {
                    id = m_pool.add(m_pool[x] + (m_pool[y] - m_pool[x]) * s);
                }
                params.push_back({std::clamp(t, 0.0, 1.0), id});
            }
        }
        std::sort(params.begin(), params.end(), [](const Cross &p, const Cross &q) {
            return p.t != q.t ? p.t < q.t : p.id < q.id;
        });
        for (size_t k = 0; k + 1 < params.size(); ++k) {
            int p = params[k].id, q = params[k + 1].id;
            if (p == q) {
                continue;
            }
            Vec3 mid3 = (m_pool[p] + m_pool[q]) * 0.5;
            P2 mid = proj(mid3);
            bool on = false;
            for (const auto &l : loops2) {
                for (size_t z = 0; z < l.size() && !on; ++z) {
                    if (SegDist2D(mid, l[z], l[(z + 1) % l.size()]) < m_tol) {
                        on = true;
                    }
                }
            }
            bool inside = on;
            if (!inside && InsideLoop2D(loops2[0], mid)) {
                inside = true;
                for (size_t h = 1; h < loops2.size(); ++h) {
                    if (InsideLoop2D(loops2[h], mid)) {
                        inside = false;
                    }
                }
            }
            if (inside) {
                out.push_back({p, q});
            }
        }
    };
    for (const auto &l : g.loops) {
        for (size_t k = 0; k < l.size(); ++k) {
            clip(l[k], l[(k + 1) % l.size()], f, meetingsOf(f).cuts);
        }
    }
    for (const auto &l : f.loops) {
        for (size_t k = 0; k < l.size(); ++k) {
            clip(l[k], l[(k + 1) % l.size()], g, meetingsOf(g).cuts);
        }
    }
    return true;
}

GmFaceMeetings &GmImprint::meetingsOf(GmPolyFace &f)
{
    std::vector<GmFaceMeetings> &met = m_met[f.operand];
    if (f.met < 0) {
        if (met.empty()) {
            // Most near faces meet something: the list is not moved again
            // and again as it grows.
            met.reserve(m_faces[f.operand].size());
        }
        f.met = static_cast<int32_t>(met.size());
        // A face of a fine pair meets a few faces of the other: room for
        // their cuts in one allocation rather than three.
        met.emplace_back().cuts.reserve(4);
    }
    return met[static_cast<size_t>(f.met)];
}

const std::vector<int> &GmImprint::coplanarOf(int operand, int face) const
{
    static const std::vector<int> none;
    const int met = m_faces[operand][static_cast<size_t>(face)].met;
    return met < 0 ? none : m_met[operand][static_cast<size_t>(met)].coplanar;
}

// The boxes of the faces coplanar with one face, in its plane.
struct GmImprint::CoplanarIndex {
    int operand = -1;
    int face = -1;
    std::unique_ptr<BoxGrid2D> grid;
    std::vector<uint32_t> near;
};

namespace {
// Below this many coplanar faces a plain walk over them is as quick.
constexpr size_t kCoplanarIndexFrom = 32;
}  // namespace

int GmImprint::coplanarFaceAt(int operand, int face, const Vec3 &p)
{
    const std::vector<int> &coplanar = coplanarOf(operand, face);
    const GmPolyFaces &others = m_faces[1 - operand];
    auto holds = [&](int gi) {
        const GmPolyFace &g = others[static_cast<size_t>(gi)];
        return std::abs(g.normal.Dot(p) - g.d) < m_tol && insideFace(g, p);
    };
    const GmBox at{p, p};
    if (coplanar.size() < kCoplanarIndexFrom) {
        for (int gi : coplanar) {
            if (others[static_cast<size_t>(gi)].box.overlaps(at) && holds(gi)) {
                return gi;
            }
        }
        return -1;
    }
    const Proj proj(m_faces[operand][static_cast<size_t>(face)].normal);
    auto flat = [&](const GmBox &b) {
        const P2 lo = proj(b.min), hi = proj(b.max);
        return BoxGrid2D::Box{{std::min(lo.x, hi.x), std::min(lo.y, hi.y)}, {std::max(lo.x, hi.x), std::max(lo.y, hi.y)}};
    };
    if (!m_coplanarIndex) {
        m_coplanarIndex = std::make_shared<CoplanarIndex>();
    }
    CoplanarIndex &index = *m_coplanarIndex;
    if (index.operand != operand || index.face != face) {
        std::vector<BoxGrid2D::Box> boxes;
        boxes.reserve(coplanar.size());
        for (int gi : coplanar) {
            boxes.push_back(flat(others[static_cast<size_t>(gi)].box));
        }
        BoxGrid2D::Box all = boxes[0];
        for (const BoxGrid2D::Box &b : boxes) {
            all = Joined(all, b);
        }
        index.grid = std::make_unique<BoxGrid2D>(boxes, all);
        index.operand = operand;
        index.face = face;
    }
    // Ascending positions in the list: the first that holds p is the one
    // the plain walk would find.
    index.grid->query(flat(at), index.near);
    for (uint32_t k : index.near) {
        const int gi = coplanar[k];
        if (others[static_cast<size_t>(gi)].box.overlaps(at) && holds(gi)) {
            return gi;
        }
    }
    return -1;
}

// ---------------------------------------------------------------- arrangement

namespace {

// The planar graph of one cut face: its boundary and cut segments, split
// at every pool node on them, then traced into cycles. Its nodes are
// numbered locally, by their place among the sorted pool ids the segments
// may pass, so that the graph is flat arrays indexed by that number rather
// than maps keyed by pool id; the imprint keeps one graph and reuses it face
// after face, so that once its arrays have grown a cut face allocates
// nothing for it.
struct ArrFaceGraph {
    struct Seg {
        int a, b;
        bool cut;
    };
    // An edge between local nodes a < b; `order` tells when it was first
    // made, which is the order the graph takes its edges in.
    struct Edge {
        uint32_t a, b;
        uint32_t order;
        bool cut;
    };
    Proj proj;
    std::vector<Seg> segs;
    std::vector<int> ids;  // pool id of every local node, ascending
    std::vector<P2> pos;   // per local node
    std::vector<Edge> edges;      // distinct, in the order first made
    std::vector<uint8_t> alive;   // per edge: not pruned as dangling
    size_t aliveEdges = 0;
    // The neighbours of every local node (`adjStart` tells where each
    // one's start, and the end), counter-clockwise once ordered.
    std::vector<uint32_t> adjStart;
    std::vector<uint32_t> adj;
    std::vector<uint32_t> adjEdge;  // per neighbour: the edge to it
    std::vector<uint32_t> verts;    // local nodes with a neighbour, ascending
    // The cycles as runs of local nodes (`cycleStart` as `adjStart`).
    std::vector<uint32_t> cycleStart;
    std::vector<uint32_t> cycleNodes;
    std::vector<P2> cyclePts;  // per entry of cycleNodes
    std::vector<double> cycleArea;
    std::vector<uint32_t> cycleComp;
    // The holes of each cycle (`holeStart` as `adjStart`), ascending.
    std::vector<uint32_t> holeStart;
    std::vector<uint32_t> holes;
    BoxGrid2D::Box cutBox;  // where the cuts lie on the face
    // Pairs of elements compared (segment with segment, node with segment,
    // hole with cycle): what building the arrangement costs.
    size_t tests = 0;

    // Working room of the steps, kept between faces.
    std::vector<BoxGrid2D::Box> boxes;
    std::vector<uint32_t> near;
    std::vector<Cross> on;
    std::vector<uint32_t> degree;
    std::vector<uint32_t> stack;
    std::vector<uint8_t> used;
    std::vector<uint32_t> parent;
    std::vector<int32_t> holeOf;

    void reset(const Vec3 &normal)
    {
        proj = Proj(normal);
        segs.clear();
        ids.clear();
        edges.clear();
        verts.clear();
        cycleStart.assign(1, 0);
        cycleNodes.clear();
        cyclePts.clear();
        cycleArea.clear();
        cycleComp.clear();
        tests = 0;
    }
    uint32_t local(int id) const
    {
        return static_cast<uint32_t>(std::lower_bound(ids.begin(), ids.end(), id) - ids.begin());
    }
    size_t cycleCount() const { return cycleArea.size(); }
    size_t cycleSize(size_t c) const { return cycleStart[c + 1] - cycleStart[c]; }
};

// Where cut ab crosses segment xy, as a parameter along ab: none where
// they are apart or parallel, or meet within tol of an end of either (the
// split of the segments at the nodes on them finds those).
std::optional<double> ArrCrossing(const P2 &a, const P2 &b, const P2 &x, const P2 &y, double tol)
{
    if (std::max(x.x, y.x) < std::min(a.x, b.x) || std::min(x.x, y.x) > std::max(a.x, b.x) ||
        std::max(x.y, y.y) < std::min(a.y, b.y) || std::min(x.y, y.y) > std::max(a.y, b.y)) {
        return std::nullopt;
    }
    P2 d = Sub(b, a);
    double dl = std::sqrt(d.x * d.x + d.y * d.y);
    P2 e = Sub(y, x);
    double el = std::sqrt(e.x * e.x + e.y * e.y);
    double den = Cross2(d, e);
    if (std::abs(den) <= 1e-15 * dl * el) {
        return std::nullopt;
    }
    P2 w = Sub(x, a);
    double t = Cross2(w, e) / den;
    double s = Cross2(w, d) / den;
    if (t * dl <= tol || (1.0 - t) * dl <= tol || s * el <= tol || (1.0 - s) * el <= tol) {
        return std::nullopt;
    }
    return t;
}

// Whether node X lies on segment AB strictly between its ends, and where
// (t); `sb` is the segment's box widened by tol.
bool ArrOnSegment(const Vec3 &X, const Vec3 &A, const Vec3 &B, const GmBox &sb, double tol, double &t)
{
    if (X.x < sb.min.x || X.x > sb.max.x || X.y < sb.min.y || X.y > sb.max.y || X.z < sb.min.z || X.z > sb.max.z) {
        return false;
    }
    return SegDist3D(X, A, B, &t) < tol && t > 0.0 && t < 1.0;
}

// The face's loops and its cuts as segments, and the nodes of both with
// the crossings of every cut with the other segments.
void ArrCollectSegments(ArrFaceGraph &g, const GmPolyFace &f, const std::vector<std::pair<int, int>> &cuts,
                        GmVertexPool &pool, double tol)
{
    for (const auto &l : f.loops) {
        for (size_t i = 0; i < l.size(); ++i) {
            g.segs.push_back({l[i], l[i + 1 == l.size() ? 0 : i + 1], false});
        }
    }
    for (const auto &c : cuts) {
        if (c.first != c.second) {
            g.segs.push_back({c.first, c.second, true});
        }
    }
    for (const ArrFaceGraph::Seg &s : g.segs) {
        g.ids.push_back(s.a);
        g.ids.push_back(s.b);
    }
    const std::vector<ArrFaceGraph::Seg> &segs = g.segs;
    const size_t nSegs = segs.size();
    std::vector<BoxGrid2D::Box> &boxes = g.boxes;
    boxes.clear();
    std::optional<BoxGrid2D::Box> cutBox;
    for (size_t i = 0; BoxGrid2D::Worth(nSegs) && i < nSegs; ++i) {
        boxes.push_back(SegmentBox(g.proj(pool[segs[i].a]), g.proj(pool[segs[i].b]), 0.0));
        if (segs[i].cut) {
            cutBox = cutBox ? Joined(*cutBox, boxes[i]) : boxes[i];
        }
    }
    g.cutBox = cutBox ? *cutBox : (boxes.empty() ? BoxGrid2D::Box{} : boxes[0]);
    const BoxGrid2D grid = BoxGrid2D::Worth(nSegs) ? BoxGrid2D(boxes, g.cutBox) : BoxGrid2D(nSegs);
    for (size_t i = 0; i < nSegs; ++i) {
        if (!segs[i].cut) {
            continue;
        }
        P2 a = g.proj(pool[segs[i].a]), b = g.proj(pool[segs[i].b]);
        const BoxGrid2D::Box none;
        g.tests += grid.visit(boxes.empty() ? none : boxes[i], g.near, [&](uint32_t j) {
            if (j == i || (segs[j].cut && j < i)) {
                return;
            }
            const ArrFaceGraph::Seg &o = segs[j];
            if (o.a == segs[i].a || o.a == segs[i].b || o.b == segs[i].a || o.b == segs[i].b) {
                return;
            }
            const std::optional<double> t = ArrCrossing(a, b, g.proj(pool[o.a]), g.proj(pool[o.b]), tol);
            if (t) {
                Vec3 A = pool[segs[i].a], B = pool[segs[i].b];
                g.ids.push_back(pool.add(A + (B - A) * *t));
            }
        });
    }
    std::sort(g.ids.begin(), g.ids.end());
    g.ids.erase(std::unique(g.ids.begin(), g.ids.end()), g.ids.end());
    g.pos.resize(g.ids.size());
    for (size_t i = 0; i < g.ids.size(); ++i) {
        g.pos[i] = g.proj(pool[g.ids[i]]);
    }
}

// Every segment split at the nodes on it, into edges (a cut wins over a
// boundary edge on the same nodes).
void ArrSplitSegments(ArrFaceGraph &g, const GmVertexPool &pool, double tol)
{
    // Every piece of every segment first, then the pieces on the same
    // nodes made one edge, which keeps the place of the first.
    auto addEdge = [&](uint32_t a, uint32_t b, bool cut) {
        if (a != b) {
            g.edges.push_back({std::min(a, b), std::max(a, b), static_cast<uint32_t>(g.edges.size()), cut});
        }
    };
    // Indexed when the segments were (the cuts' box is known then).
    const bool indexed = BoxGrid2D::Worth(g.segs.size());
    std::vector<BoxGrid2D::Box> &points = g.boxes;
    points.clear();
    for (size_t i = 0; indexed && i < g.ids.size(); ++i) {
        points.push_back({g.pos[i], g.pos[i]});
    }
    const BoxGrid2D grid = indexed
                               ? BoxGrid2D(points, SegmentBox(g.cutBox.lo, g.cutBox.hi, tol))
                               : BoxGrid2D(g.ids.size());
    for (const ArrFaceGraph::Seg &s : g.segs) {
        const Vec3 &A = pool[s.a];
        const Vec3 &B = pool[s.b];
        GmBox sb;
        sb.extend(A);
        sb.extend(B);
        sb = sb.widened(tol);
        std::vector<Cross> &on = g.on;
        on.clear();
        const uint32_t la = g.local(s.a), lb = g.local(s.b);
        const BoxGrid2D::Box around = points.empty() ? BoxGrid2D::Box{} : SegmentBox(g.pos[la], g.pos[lb], tol);
        g.tests += grid.visit(around, g.near, [&](uint32_t k) {
            if (k == la || k == lb) {
                return;
            }
            double t;
            if (ArrOnSegment(pool[g.ids[k]], A, B, sb, tol, t)) {
                on.push_back({t, static_cast<int>(k)});  // local numbers sort as the pool ids
            }
        });
        std::sort(on.begin(), on.end(), [](const Cross &p, const Cross &q) { return p.t != q.t ? p.t < q.t : p.id < q.id; });
        uint32_t prev = la;
        for (const Cross &c : on) {
            addEdge(prev, static_cast<uint32_t>(c.id), s.cut);
            prev = static_cast<uint32_t>(c.id);
        }
        addEdge(prev, lb, s.cut);
    }
    auto &edges = g.edges;
    std::sort(edges.begin(), edges.end(), [](const ArrFaceGraph::Edge &p, const ArrFaceGraph::Edge &q) {
        return p.a != q.a ? p.a < q.a : (p.b != q.b ? p.b < q.b : p.order < q.order);
    });
    size_t kept = 0;
    for (size_t i = 0; i < edges.size();) {
        ArrFaceGraph::Edge e = edges[i];
        for (++i; i < edges.size() && edges[i].a == e.a && edges[i].b == e.b; ++i) {
            e.cut = e.cut || edges[i].cut;
        }
        edges[kept++] = e;
    }
    edges.resize(kept);
    std::sort(edges.begin(), edges.end(),
              [](const ArrFaceGraph::Edge &p, const ArrFaceGraph::Edge &q) { return p.order < q.order; });
}

// The adjacency of the edges, with dangling cut ends pruned away.
void ArrPruneDangling(ArrFaceGraph &g)
{
    const size_t n = g.ids.size();
    g.adjStart.assign(n + 1, 0);
    for (const ArrFaceGraph::Edge &e : g.edges) {
        ++g.adjStart[e.a + 1];
        ++g.adjStart[e.b + 1];
    }
    for (size_t v = 0; v < n; ++v) {
        g.adjStart[v + 1] += g.adjStart[v];
    }
    g.adj.resize(g.adjStart[n]);
    g.adjEdge.resize(g.adjStart[n]);
    g.degree.assign(g.adjStart.begin(), g.adjStart.end() - 1);  // first where each one's fill stands
    for (uint32_t i = 0; i < g.edges.size(); ++i) {
        const ArrFaceGraph::Edge &e = g.edges[i];
        g.adjEdge[g.degree[e.a]] = i;
        g.adj[g.degree[e.a]++] = e.b;
        g.adjEdge[g.degree[e.b]] = i;
        g.adj[g.degree[e.b]++] = e.a;
    }
    for (size_t v = 0; v < n; ++v) {
        g.degree[v] = g.adjStart[v + 1] - g.adjStart[v];
    }
    g.alive.assign(g.edges.size(), 1);
    g.stack.clear();
    for (uint32_t v = 0; v < n; ++v) {
        if (g.degree[v] == 1) {
            g.stack.push_back(v);
        }
    }
    while (!g.stack.empty()) {
        const uint32_t v = g.stack.back();
        g.stack.pop_back();
        if (g.degree[v] != 1) {
            continue;
        }
        uint32_t slot = g.adjStart[v];
        while (!g.alive[g.adjEdge[slot]]) {
            ++slot;
        }
        const uint32_t w = g.adj[slot];
        g.alive[g.adjEdge[slot]] = 0;
        g.degree[v] = 0;
        if (--g.degree[w] == 1) {
            g.stack.push_back(w);
        }
    }
    // The live neighbours moved to the front of the arrays, in the order
    // they had.
    uint32_t to = 0;
    for (size_t v = 0; v < n; ++v) {
        const uint32_t from = g.adjStart[v], end = g.adjStart[v + 1];
        g.adjStart[v] = to;
        for (uint32_t s = from; s < end; ++s) {
            if (g.alive[g.adjEdge[s]]) {
                g.adj[to] = g.adj[s];
                g.adjEdge[to++] = g.adjEdge[s];
            }
        }
    }
    g.adjStart[n] = to;
    g.adj.resize(to);
    g.adjEdge.resize(to);
    g.aliveEdges = to / 2;
}

// Whether the neighbour `a` of a node at `c` comes before `b` counter-
// clockwise: by angle from -pi up to pi, decided by exact signs, so that two
// nearly collinear edges keep their true order and regions trace closed;
// ties by number.
bool ArrTurnsFirst(const P2 &c, const P2 &pa, uint32_t a, const P2 &pb, uint32_t b)
{
    auto half = [&](const P2 &p) { return p.y < c.y ? 0 : (p.y > c.y || p.x > c.x ? 1 : 2); };
    const int ha = half(pa), hb = half(pb);
    if (ha != hb) {
        return ha < hb;
    }
    const double turn = orient2d(c.x, c.y, pa.x, pa.y, pb.x, pb.y);
    if (turn != 0.0) {
        return turn > 0.0;
    }
    return a < b;
}

// The neighbours of every node in counter-clockwise order.
void ArrOrderNeighbours(ArrFaceGraph &g)
{
    for (uint32_t v = 0; v + 1 < g.adjStart.size(); ++v) {
        if (g.adjStart[v + 1] > g.adjStart[v]) {
            g.verts.push_back(v);
        }
    }
    for (uint32_t v : g.verts) {
        const P2 c = g.pos[v];
        // The neighbours' edges (adjEdge) are not read from here on and
        // are left in the order they had.
        std::sort(g.adj.begin() + g.adjStart[v], g.adj.begin() + g.adjStart[v + 1],
                  [&](uint32_t a, uint32_t b) { return ArrTurnsFirst(c, g.pos[a], a, g.pos[b], b); });
    }
}

// The cycles of the graph, traced with the interior on the left.
void ArrTraceCycles(ArrFaceGraph &g)
{
    g.used.assign(g.adj.size(), 0);
    const size_t guardLimit = 4 * g.aliveEdges + 8;
    for (uint32_t v : g.verts) {
        for (uint32_t first = g.adjStart[v]; first < g.adjStart[v + 1]; ++first) {
            if (g.used[first]) {
                continue;
            }
            const size_t from = g.cycleNodes.size();
            uint32_t a = v, slot = first;
            size_t guard = 0;
            while (!g.used[slot]) {
                g.used[slot] = 1;
                g.cycleNodes.push_back(a);
                const uint32_t b = g.adj[slot];
                const uint32_t begin = g.adjStart[b], count = g.adjStart[b + 1] - begin;
                uint32_t idx = 0;
                while (g.adj[begin + idx] != a) {
                    ++idx;
                }
                slot = begin + (idx == 0 ? count - 1 : idx - 1);
                a = b;
                if (++guard > guardLimit) {
                    throw GmOperationFailed("imprint: face arrangement does not close");
                }
            }
            const size_t n = g.cycleNodes.size() - from;
            double area = 0.0;
            for (size_t i = 0; i < n; ++i) {
                const P2 &p = g.pos[g.cycleNodes[from + i]];
                g.cyclePts.push_back(p);
                area += Cross2(p, g.pos[g.cycleNodes[from + (i + 1 == n ? 0 : i + 1)]]);
            }
            g.cycleStart.push_back(static_cast<uint32_t>(g.cycleNodes.size()));
            g.cycleArea.push_back(area / 2.0);
        }
    }
}

// Each cycle's connected component of the graph (by its least node).
void ArrLabelComponents(ArrFaceGraph &g)
{
    std::vector<uint32_t> &parent = g.parent;
    parent.resize(g.ids.size());
    std::iota(parent.begin(), parent.end(), 0u);
    auto findRoot = [&](uint32_t x) {
        uint32_t r = x;
        while (parent[r] != r) {
            r = parent[r];
        }
        while (parent[x] != r) {
            uint32_t nx = parent[x];
            parent[x] = r;
            x = nx;
        }
        return r;
    };
    for (uint32_t v : g.verts) {
        for (uint32_t s = g.adjStart[v]; s < g.adjStart[v + 1]; ++s) {
            uint32_t ra = findRoot(v), rb = findRoot(g.adj[s]);
            if (ra != rb) {
                parent[std::max(ra, rb)] = std::min(ra, rb);
            }
        }
    }
    g.cycleComp.resize(g.cycleCount());
    for (size_t c = 0; c < g.cycleCount(); ++c) {
        g.cycleComp[c] = findRoot(g.cycleNodes[g.cycleStart[c]]);
    }
}

// For every negative cycle (a hole), the smallest positive cycle of
// another component around it: the holes of cycle c are
// holes[holeStart[c]] up to holeStart[c + 1], ascending.
void ArrAssignHoles(ArrFaceGraph &g, double areaFloor)
{
    const size_t cycles = g.cycleCount();
    const std::vector<double> &area = g.cycleArea;
    // Each cycle's box, so that a hole's probe is tested against the
    // cycles around it only (a finely cut face has thousands of cycles).
    const bool boxed = BoxGrid2D::Worth(cycles);
    std::vector<BoxGrid2D::Box> &boxes = g.boxes;
    boxes.clear();
    for (size_t i = 0; boxed && i < cycles; ++i) {
        const P2 *pts = g.cyclePts.data() + g.cycleStart[i];
        BoxGrid2D::Box b{pts[0], pts[0]};
        for (size_t k = 1; k < g.cycleSize(i); ++k) {
            b = Joined(b, BoxGrid2D::Box{pts[k], pts[k]});
        }
        boxes.push_back(b);
    }
    g.holeOf.assign(cycles, -1);
    g.holeStart.assign(cycles + 1, 0);
    for (size_t h = 0; h < cycles; ++h) {
        if (area[h] >= 0.0) {
            continue;
        }
        const P2 &probe = g.cyclePts[g.cycleStart[h]];
        long best = -1;
        for (size_t c = 0; c < cycles; ++c) {
            if (area[c] <= areaFloor || g.cycleComp[c] == g.cycleComp[h]) {
                continue;
            }
            if (best >= 0 && area[c] >= area[static_cast<size_t>(best)]) {
                continue;
            }
            ++g.tests;
            if (boxed && (probe.x < boxes[c].lo.x || probe.x > boxes[c].hi.x || probe.y < boxes[c].lo.y ||
                          probe.y > boxes[c].hi.y)) {
                continue;  // outside its box, so outside the cycle
            }
            if (InsideLoop2D(g.cyclePts.data() + g.cycleStart[c], g.cycleSize(c), probe)) {
                best = static_cast<long>(c);
            }
        }
        if (best >= 0) {
            g.holeOf[h] = static_cast<int32_t>(best);
            ++g.holeStart[static_cast<size_t>(best) + 1];
        }
    }
    for (size_t c = 0; c < cycles; ++c) {
        g.holeStart[c + 1] += g.holeStart[c];
    }
    g.holes.resize(g.holeStart[cycles]);
    std::vector<uint32_t> &fill = g.stack;
    fill.assign(g.holeStart.begin(), g.holeStart.end() - 1);
    for (size_t h = 0; h < cycles; ++h) {
        if (g.holeOf[h] >= 0) {
            g.holes[fill[static_cast<size_t>(g.holeOf[h])]++] = static_cast<uint32_t>(h);
        }
    }
}

}  // namespace

namespace {

// A point strictly inside a projected piece: `pts` holds its corners, the
// outer loop's `n` first, then its holes', `count` in all. The fattest ear
// of the outer loop that holds no corner, else the middle of an ear's tip
// and the corner inside it farthest from its base.
P2 InteriorPoint2D(const P2 *pts, size_t n, size_t count)
{
    const P2 *outer = pts;
    P2 result = outer[0];
    bool found = false;
    double bestScore = -1.0;
    for (size_t i = 0; i < n && !found; ++i) {
        const size_t ia = i == 0 ? n - 1 : i - 1, ic = i + 1 == n ? 0 : i + 1;
        const P2 &a = outer[ia];
        const P2 &b = outer[i];
        const P2 &c = outer[ic];
        double cr = Cross2(Sub(b, a), Sub(c, b));
        if (cr <= 0.0) {
            continue;  // reflex or flat corner
        }
        // Once an ear is chosen, one no fatter cannot take its place: an
        // empty ear scores its own fatness, one holding a corner nothing.
        // On the pieces of three or four corners most cuts leave, the
        // corners after the first are seldom fatter, and testing every
        // other corner against their ears was most of this work.
        if (bestScore >= 0.0 && cr <= bestScore) {
            continue;
        }
        // The vertex inside triangle abc farthest from line ac, if any.
        const P2 *q = nullptr;
        double qDist = -1.0;
        P2 ac = Sub(c, a);
        double acLen = 0.0;  // worked out at the first corner inside
        // Every vertex takes the three cross products: a test of the ear's
        // box first ran fewer instructions but branched unpredictably and
        // took longer.
        for (size_t k = 0; k < count; ++k) {
            if (k == ia || k == i || k == ic) {
                continue;  // the corners themselves (all three in the outer loop)
            }
            const P2 &p = pts[k];
            double c1 = Cross2(Sub(b, a), Sub(p, a));
            double c2 = Cross2(Sub(c, b), Sub(p, b));
            double c3 = Cross2(Sub(a, c), Sub(p, c));
            if (c1 > 0.0 && c2 > 0.0 && c3 > 0.0) {
                if (!q) {
                    acLen = std::sqrt(ac.x * ac.x + ac.y * ac.y);
                }
                double dist = std::abs(Cross2(ac, Sub(p, a))) / acLen;
                if (dist > qDist) {
                    qDist = dist;
                    q = &p;
                }
            }
        }
        P2 cand;
        double score;
        if (!q) {
            cand = {(a.x + b.x + c.x) / 3.0, (a.y + b.y + c.y) / 3.0};
            score = cr;  // prefer fat ears: far from the boundary
        } else {
            cand = {(b.x + q->x) / 2.0, (b.y + q->y) / 2.0};
            score = 0.0;
        }
        if (score > bestScore) {
            bestScore = score;
            result = cand;
            if (!q && i > 8) {
                found = true;  // good enough on big loops
            }
        }
    }
    return result;
}

// The region of positive cycle c (its outer loop, then its holes') as the
// piece's loops, in pool ids at the end of the store.
void ArrStoreRegion(const ArrFaceGraph &g, size_t c, GmPieceLoops &store, GmPiece &piece)
{
    auto storeLoop = [&](size_t cycle) {
        for (size_t k = 0; k < g.cycleSize(cycle); ++k) {
            store.ids.push_back(g.ids[g.cycleNodes[g.cycleStart[cycle] + k]]);
        }
        store.loopStart.push_back(static_cast<uint32_t>(store.ids.size()));
    };
    piece.firstLoop = static_cast<uint32_t>(store.loopStart.size() - 1);
    piece.storedLoops = 1 + g.holeStart[c + 1] - g.holeStart[c];
    storeLoop(c);
    for (uint32_t k = g.holeStart[c]; k < g.holeStart[c + 1]; ++k) {
        storeLoop(g.holes[k]);
    }
}

// The point of the face's plane over a projected one.
Vec3 OnFacePlane(const Proj &proj, const GmPolyFace &face, const P2 &q)
{
    double pu = proj.swap ? q.y : q.x;
    double pv = proj.swap ? q.x : q.y;
    Vec3 p;
    p[proj.u] = pu;
    p[proj.v] = pv;
    const Vec3 &N = face.normal;
    p[proj.w] = (face.d - N[proj.u] * pu - N[proj.v] * pv) / N[proj.w];
    return p;
}

// The regions (positive cycles of more than `areaFloor`) whose interior
// point lies inside the face, ascending. A region's corners are projected
// already, as its interior point takes them: one outside the face is told
// so before any list of its ids is made.
template <typename Inside>
void ArrRegionsInside(const ArrFaceGraph &g, double areaFloor, const GmPolyFace &f, std::vector<P2> &pts,
                      std::vector<size_t> &out, Inside &&inside)
{
    out.clear();
    for (size_t c = 0; c < g.cycleCount(); ++c) {
        if (g.cycleArea[c] <= areaFloor) {
            continue;
        }
        pts.assign(g.cyclePts.begin() + g.cycleStart[c], g.cyclePts.begin() + g.cycleStart[c + 1]);
        for (uint32_t k = g.holeStart[c]; k < g.holeStart[c + 1]; ++k) {
            const uint32_t h = g.holes[k];
            pts.insert(pts.end(), g.cyclePts.begin() + g.cycleStart[h], g.cyclePts.begin() + g.cycleStart[h + 1]);
        }
        if (inside(OnFacePlane(g.proj, f, InteriorPoint2D(pts.data(), g.cycleSize(c), pts.size())))) {
            out.push_back(c);
        }
    }
}

}  // namespace

namespace {
// Faces with more holes than this arrange only those a cut comes near.
constexpr size_t kHolesArrangedAlways = 8;
}  // namespace

namespace {

// A face of at most this many corners and cuts is arranged directly
// (arrangeDirect()); its graph then holds at most so many nodes and edges,
// each node at most so many neighbours. Fewer than BoxGrid2D::kGridFrom
// segments in all, so that the general arrangement compares every pair too.
constexpr size_t kDirectCorners = 8;
constexpr size_t kDirectCuts = 16;
constexpr size_t kDirectNodes = kDirectCorners + 2 * kDirectCuts;
constexpr size_t kDirectEdges = kDirectCorners + 3 * kDirectCuts;

std::atomic<long> g_facesArrangedDirectly{0};
std::atomic<bool> g_directArrangement{true};

// The graph of a small cut face in fixed room: nodes numbered as the
// general graph numbers them (by ascending pool id), so that walking them
// in that order finds the cycles in its order. Each step returns false
// where the face needs a step of the general graph this one has not.
class DirectGraph {
public:
    // The face's segments as the general graph takes them (its boundary's,
    // then the cuts), and their ends as nodes: false for too many or too
    // few, or a corner twice.
    bool take(const std::vector<int> &loop, const std::vector<std::pair<int, int>> &cuts, const GmVertexPool &pool,
              const Proj &proj);
    // No cut crosses another segment: the general graph would take the
    // crossing as a new node.
    bool crossesNothing(double tol);
    // The boundary's sides split at the nodes on them, each on one side at
    // most and none on a cut, then the cuts, as edges.
    bool split(double tol);
    // No edge twice, no loose end, no cuts apart from the boundary (a hole
    // or an island): the general graph would merge, prune or nest them.
    // The neighbours of every node in the general graph's order.
    bool link();
    // Every cycle (projected corners, pool ids, count) as the general
    // graph walks them, with the interior on the left.
    template <typename Cycle>
    void walk(Cycle &&cycle);

    size_t segments() const { return m_segCount; }
    size_t tests() const { return m_tests; }
    // The cuts' ends in their order, as the general graph's cut edges.
    template <typename Cut>
    void forCuts(Cut &&cut) const
    {
        for (uint32_t i = m_n; i < m_segCount; ++i) {
            cut(m_ids[std::min(m_segA[i], m_segB[i])], m_ids[std::max(m_segA[i], m_segB[i])]);
        }
    }

private:
    uint32_t local(int id) const
    {
        return static_cast<uint32_t>(std::lower_bound(m_ids, m_ids + m_nodeCount, id) - m_ids);
    }
    uint32_t root(uint32_t v)
    {
        while (m_parent[v] != v) {
            v = m_parent[v] = m_parent[m_parent[v]];
        }
        return v;
    }
    void addEdge(uint32_t a, uint32_t b)
    {
        m_edgeA[m_edgeCount] = a;
        m_edgeB[m_edgeCount++] = b;
    }

    // Every segment's two ends until they are sorted and made unique.
    int m_ids[2 * (kDirectCorners + kDirectCuts)];
    const Vec3 *m_at[kDirectNodes];
    P2 m_pos[kDirectNodes];
    uint32_t m_n = 0;  // corners
    uint32_t m_nodeCount = 0;
    uint32_t m_segCount = 0;
    uint32_t m_segA[kDirectCorners + kDirectCuts], m_segB[kDirectCorners + kDirectCuts];
    uint32_t m_edgeA[kDirectEdges], m_edgeB[kDirectEdges];
    uint32_t m_edgeCount = 0;
    // The neighbours of node v are m_adj[m_adjStart[v]] up to m_adjStart[v + 1].
    uint32_t m_adjStart[kDirectNodes + 1];
    uint32_t m_adj[2 * kDirectEdges];
    uint8_t m_used[2 * kDirectEdges];
    uint8_t m_corner[kDirectNodes];
    uint8_t m_onSide[kDirectNodes];
    uint32_t m_parent[kDirectNodes];
    P2 m_cyclePos[2 * kDirectEdges];
    int m_cycleIds[2 * kDirectEdges];
    size_t m_tests = 0;  // pairs of elements compared, as the general graph counts them
};

bool DirectGraph::take(const std::vector<int> &loop, const std::vector<std::pair<int, int>> &cuts,
                       const GmVertexPool &pool, const Proj &proj)
{
    m_n = static_cast<uint32_t>(loop.size());
    m_edgeCount = 0;
    m_tests = 0;
    if (m_n < 3 || m_n > kDirectCorners) {
        return false;
    }
    int segIds[2 * (kDirectCorners + kDirectCuts)];
    for (uint32_t i = 0; i < m_n; ++i) {
        segIds[2 * i] = loop[i];
        segIds[2 * i + 1] = loop[i + 1 == m_n ? 0 : i + 1];
    }
    m_segCount = m_n;
    for (const auto &c : cuts) {
        if (c.first != c.second) {
            if (m_segCount == m_n + kDirectCuts) {
                return false;
            }
            segIds[2 * m_segCount] = c.first;
            segIds[2 * m_segCount++ + 1] = c.second;
        }
    }
    if (m_segCount == m_n) {
        return false;
    }
    std::copy(segIds, segIds + 2 * m_segCount, m_ids);
    std::sort(m_ids, m_ids + 2 * m_segCount);
    m_nodeCount = static_cast<uint32_t>(std::unique(m_ids, m_ids + 2 * m_segCount) - m_ids);
    for (uint32_t i = 0; i < m_segCount; ++i) {
        m_segA[i] = local(segIds[2 * i]);
        m_segB[i] = local(segIds[2 * i + 1]);
    }
    for (uint32_t v = 0; v < m_nodeCount; ++v) {
        m_at[v] = &pool[m_ids[v]];
        m_pos[v] = proj(*m_at[v]);
    }
    std::fill_n(m_corner, m_nodeCount, 0);
    std::fill_n(m_onSide, m_nodeCount, 0);
    for (uint32_t i = 0; i < m_n; ++i) {
        if (m_corner[m_segA[i]]) {
            return false;
        }
        m_corner[m_segA[i]] = 1;
    }
    return true;
}

bool DirectGraph::crossesNothing(double tol)
{
    for (uint32_t i = m_n; i < m_segCount; ++i) {
        const uint32_t ia = m_segA[i], ib = m_segB[i];
        for (uint32_t j = 0; j < m_segCount; ++j) {
            if (j == i || (j >= m_n && j < i)) {
                continue;
            }
            ++m_tests;
            const uint32_t ja = m_segA[j], jb = m_segB[j];
            if (ja == ia || ja == ib || jb == ia || jb == ib) {
                continue;
            }
            if (ArrCrossing(m_pos[ia], m_pos[ib], m_pos[ja], m_pos[jb], tol)) {
                return false;
            }
        }
    }
    return true;
}

bool DirectGraph::split(double tol)
{
    Cross on[kDirectNodes];
    for (uint32_t i = 0; i < m_segCount; ++i) {
        const uint32_t ia = m_segA[i], ib = m_segB[i];
        const Vec3 &A = *m_at[ia];
        const Vec3 &B = *m_at[ib];
        GmBox sb;
        sb.extend(A);
        sb.extend(B);
        sb = sb.widened(tol);
        size_t onCount = 0;
        for (uint32_t v = 0; v < m_nodeCount; ++v) {
            if (v == ia || v == ib) {
                continue;
            }
            ++m_tests;
            double t;
            if (!ArrOnSegment(*m_at[v], A, B, sb, tol, t)) {
                continue;
            }
            if (i >= m_n || m_corner[v] || m_onSide[v]) {
                return false;
            }
            m_onSide[v] = 1;
            on[onCount++] = {t, static_cast<int>(v)};
        }
        std::sort(on, on + onCount, [](const Cross &p, const Cross &q) { return p.t != q.t ? p.t < q.t : p.id < q.id; });
        uint32_t prev = ia;
        for (size_t c = 0; c < onCount; ++c) {
            addEdge(prev, static_cast<uint32_t>(on[c].id));
            prev = static_cast<uint32_t>(on[c].id);
        }
        addEdge(prev, ib);
    }
    return true;
}

bool DirectGraph::link()
{
    // Only a cut can repeat an edge: the boundary's are all apart. The
    // boundary is one piece; the cuts must reach it.
    const uint32_t firstCutEdge = m_edgeCount - (m_segCount - m_n);
    const uint32_t boundary = m_segA[0];
    for (uint32_t v = 0; v < m_nodeCount; ++v) {
        m_parent[v] = m_corner[v] || m_onSide[v] ? boundary : v;
    }
    std::fill_n(m_adjStart, m_nodeCount + 1, 0);
    for (uint32_t e = 0; e < m_edgeCount; ++e) {
        const uint32_t a = m_edgeA[e], b = m_edgeB[e];
        if (e >= firstCutEdge) {
            for (uint32_t d = 0; d < e; ++d) {
                if ((m_edgeA[d] == a && m_edgeB[d] == b) || (m_edgeA[d] == b && m_edgeB[d] == a)) {
                    return false;
                }
            }
            const uint32_t ra = root(a), rb = root(b);
            if (ra != rb) {
                if (rb == boundary) {
                    m_parent[ra] = rb;
                } else {
                    m_parent[rb] = ra;
                }
            }
        }
        ++m_adjStart[a + 1];
        ++m_adjStart[b + 1];
    }
    for (uint32_t v = 0; v < m_nodeCount; ++v) {
        if (m_adjStart[v + 1] < 2 || root(v) != boundary) {
            return false;
        }
        m_adjStart[v + 1] += m_adjStart[v];
    }
    uint32_t fill[kDirectNodes];
    std::copy(m_adjStart, m_adjStart + m_nodeCount, fill);
    for (uint32_t e = 0; e < m_edgeCount; ++e) {
        m_adj[fill[m_edgeA[e]]++] = m_edgeB[e];
        m_adj[fill[m_edgeB[e]]++] = m_edgeA[e];
    }
    // A node has two or three neighbours, seldom more: sorted in place.
    for (uint32_t v = 0; v < m_nodeCount; ++v) {
        const P2 &c = m_pos[v];
        uint32_t *first = m_adj + m_adjStart[v], *last = m_adj + m_adjStart[v + 1];
        for (uint32_t *x = first + 1; x < last; ++x) {
            const uint32_t moved = *x;
            uint32_t *y = x;
            for (; y > first && ArrTurnsFirst(c, m_pos[moved], moved, m_pos[y[-1]], y[-1]); --y) {
                *y = y[-1];
            }
            *y = moved;
        }
    }
    return true;
}

template <typename Cycle>
void DirectGraph::walk(Cycle &&cycle)
{
    std::fill_n(m_used, 2 * m_edgeCount, 0);
    for (uint32_t v = 0; v < m_nodeCount; ++v) {
        for (uint32_t first = m_adjStart[v]; first < m_adjStart[v + 1]; ++first) {
            if (m_used[first]) {
                continue;
            }
            size_t count = 0;
            uint32_t a = v, slot = first;
            while (!m_used[slot]) {
                m_used[slot] = 1;
                m_cyclePos[count] = m_pos[a];
                m_cycleIds[count++] = m_ids[a];
                const uint32_t b = m_adj[slot];
                uint32_t idx = m_adjStart[b];
                while (m_adj[idx] != a) {
                    ++idx;
                }
                slot = idx == m_adjStart[b] ? m_adjStart[b + 1] - 1 : idx - 1;
                a = b;
            }
            cycle(m_cyclePos, m_cycleIds, count);
        }
    }
}

}  // namespace

// The graphs a cut face is arranged in, kept from one face to the next.
struct GmImprint::Arrangement {
    ArrFaceGraph graph;
    DirectGraph direct;
    std::vector<GmPiece> candidates;
    std::vector<size_t> pieceCycles;
    std::vector<P2> corners;  // of the region being asked about
};

void set_direct_arrangement(bool on) { g_directArrangement = on; }
long faces_arranged_directly() { return g_facesArrangedDirectly.load(); }

// Most cut faces are a triangle or quad that the other operand's surface
// crosses in a chain or two of a few cuts, from side to side. The general
// graph's growable arrays, sorts and searches cost more than the handful
// of nodes such a face has, so its graph is built here in fixed room: the
// same tests decide what it holds (crossings, nodes on segments), and it is
// walked by the same rule in the same order, to the same cycles. Whatever
// would take a step the general graph has and this has not (a crossing to
// add, a node on a cut, a loose end to prune, a part apart from the
// boundary that may be a hole, two segments made one edge) returns false
// with nothing changed, for the general arrangement.
bool GmImprint::arrangeDirect(int operand, int fi)
{
    const GmPolyFace &f = m_faces[operand][static_cast<size_t>(fi)];
    if (!g_directArrangement.load(std::memory_order_relaxed) || f.loops.size() != 1) {
        return false;
    }
    if (!m_arrangement) {
        m_arrangement = std::make_shared<Arrangement>();
    }
    // Kept with the general graph: its arrays are not cleared face by face.
    DirectGraph &g = m_arrangement->direct;
    const Proj proj(f.normal);
    if (!g.take(f.loops[0], m_met[operand][static_cast<size_t>(f.met)].cuts, m_pool, proj) ||
        !g.crossesNothing(m_tol) || !g.split(m_tol) || !g.link()) {
        return false;
    }
    m_arrangedSegments += g.segments();
    m_arrangeTests += g.tests();
    g.forCuts([this](int a, int b) {
        m_cutEdges.push_back(edgeKey(a, b));
        m_cutNodes.push_back(a);
        m_cutNodes.push_back(b);
    });
    // The regions (cycles of more area than the floor) inside the face are
    // its pieces; the one component has no holes.
    const double areaFloor = m_tol * m_tol;
    g.walk([&](const P2 *pts, const int *ids, size_t count) {
        double area = 0.0;
        for (size_t i = 0; i < count; ++i) {
            area += Cross2(pts[i], pts[i + 1 == count ? 0 : i + 1]);
        }
        // As insideFace() of the point on the plane over it, whose
        // projection is this point again.
        if (area / 2.0 <= areaFloor ||
            !LoopsHold(proj, f.loops, InteriorPoint2D(pts, count, count), [this](int id) { return point(id); })) {
            return;
        }
        GmPiece &piece = m_pieces[operand].emplace_back();
        piece.face = fi;
        piece.firstLoop = static_cast<uint32_t>(m_pieceLoops.loopStart.size() - 1);
        piece.storedLoops = 1;
        m_pieceLoops.ids.insert(m_pieceLoops.ids.end(), ids, ids + count);
        m_pieceLoops.loopStart.push_back(static_cast<uint32_t>(m_pieceLoops.ids.size()));
    });
    ++g_facesArrangedDirectly;
    return true;
}

void GmImprint::arrange(int operand, int fi)
{
    GmPolyFace &f = m_faces[operand][static_cast<size_t>(fi)];
    if (f.met < 0 || m_met[operand][static_cast<size_t>(f.met)].cuts.empty()) {
        GmPiece whole;
        whole.face = fi;
        whole.sharesFace = true;
        m_pieces[operand].push_back(std::move(whole));
        return;
    }
    if (arrangeDirect(operand, fi)) {
        return;
    }
    if (!m_arrangement) {
        m_arrangement = std::make_shared<Arrangement>();
    }
    ArrFaceGraph &g = m_arrangement->graph;
    g.reset(f.normal);
    const std::vector<std::pair<int, int>> &cuts = m_met[operand][static_cast<size_t>(f.met)].cuts;
    // A face that many booleans cut gathers a hole from each (the top of a
    // slab drilled along a chain): arranging all of them with every cut
    // made each step cost as much as the steps before it together. Holes
    // whose box no cut comes near take no part in the arrangement; each is
    // given afterwards to the piece around it.
    std::vector<size_t> apart;
    GmPolyFace near;
    const GmPolyFace *arranged = &f;
    if (f.loops.size() > kHolesArrangedAlways) {
        GmBox cutBox;
        for (const auto &c : cuts) {
            cutBox.extend(m_pool[c.first]);
            cutBox.extend(m_pool[c.second]);
        }
        cutBox = cutBox.widened(4.0 * m_tol);
        near.loops.push_back(f.loops[0]);
        for (size_t li = 1; li < f.loops.size(); ++li) {
            GmBox loopBox;
            for (int id : f.loops[li]) {
                loopBox.extend(point(id));
            }
            if (loopBox.overlaps(cutBox)) {
                near.loops.push_back(f.loops[li]);
            } else {
                apart.push_back(li);
            }
        }
        if (!apart.empty()) {
            near.normal = f.normal;
            near.d = f.d;
            near.box = f.box;
            arranged = &near;
        }
    }
    ArrCollectSegments(g, *arranged, cuts, m_pool, m_tol);
    m_arrangedSegments += g.segs.size();
    ArrSplitSegments(g, m_pool, m_tol);
    ArrPruneDangling(g);
    for (size_t i = 0; i < g.edges.size(); ++i) {
        if (g.alive[i] && g.edges[i].cut) {
            const int a = g.ids[g.edges[i].a], b = g.ids[g.edges[i].b];
            m_cutEdges.push_back(edgeKey(a, b));
            m_cutNodes.push_back(a);
            m_cutNodes.push_back(b);
        }
    }
    ArrOrderNeighbours(g);
    ArrTraceCycles(g);
    ArrLabelComponents(g);
    // Regions: positive cycles with the negative cycles they hold as holes;
    // those inside the original face are its pieces.
    const double areaFloor = m_tol * m_tol;
    ArrAssignHoles(g, areaFloor);
    m_arrangeTests += g.tests;
    auto poolIds = [&g](size_t c) {
        std::vector<int> loop(g.cycleSize(c));
        for (size_t k = 0; k < loop.size(); ++k) {
            loop[k] = g.ids[g.cycleNodes[g.cycleStart[c] + k]];
        }
        return loop;
    };
    auto newPiece = [&](size_t c) {
        GmPiece piece;
        piece.face = fi;
        piece.loops.reserve(1 + g.holeStart[c + 1] - g.holeStart[c]);
        piece.loops.push_back(poolIds(c));
        for (uint32_t k = g.holeStart[c]; k < g.holeStart[c + 1]; ++k) {
            piece.loops.push_back(poolIds(g.holes[k]));
        }
        return piece;
    };
    if (apart.empty()) {
        std::vector<size_t> &inside = m_arrangement->pieceCycles;
        ArrRegionsInside(g, areaFloor, f, m_arrangement->corners, inside,
                         [&](const Vec3 &p) { return insideFace(f, p); });
        for (size_t c : inside) {
            GmPiece &piece = m_pieces[operand].emplace_back();
            piece.face = fi;
            ArrStoreRegion(g, c, m_pieceLoops, piece);
        }
        return;
    }
    // Kept from face to face with the graph: no allocation for the lists
    // themselves once they have grown.
    std::vector<GmPiece> &candidates = m_arrangement->candidates;
    std::vector<size_t> &pieceCycles = m_arrangement->pieceCycles;
    candidates.clear();
    pieceCycles.clear();
    for (size_t c = 0; c < g.cycleCount(); ++c) {
        if (g.cycleArea[c] <= areaFloor) {
            continue;
        }
        pieceCycles.push_back(c);
        candidates.push_back(newPiece(c));
    }
    // Each hole left out goes to the smallest piece whose outer loop holds
    // it: holes of one face never meet, and no cut crosses it.
    if (!apart.empty()) {
        Proj proj(f.normal);
        auto holds = [&](const std::vector<int> &loop, const P2 &q) {
            return LoopHolds(proj, loop.data(), loop.size(), q, [this](int id) { return point(id); });
        };
        for (size_t li : apart) {
            const P2 q = proj(point(f.loops[li].front()));
            size_t best = candidates.size();
            for (size_t k = 0; k < candidates.size(); ++k) {
                if ((best == candidates.size() || g.cycleArea[pieceCycles[k]] < g.cycleArea[pieceCycles[best]]) &&
                    holds(candidates[k].loops.front(), q)) {
                    best = k;
                }
            }
            if (best < candidates.size()) {
                GmPiece &held = candidates[best];
                held.asInFace.resize(held.loops.size(), 0);
                held.loops.push_back(f.loops[li]);
                held.asInFace.push_back(1);
            }
        }
    }
    for (GmPiece &piece : candidates) {
        Vec3 p = interiorPoint(piece, f);
        if (insideFace(f, p)) {
            m_pieces[operand].push_back(std::move(piece));
        }
    }
}

Vec3 GmImprint::interiorPoint(const GmPiece &piece, const GmPolyFace &face) const
{
    Proj proj(face.normal);
    // The projected corners of all loops in one run, the outer loop first,
    // held inside the call for the small pieces that most are: asked once
    // or twice per piece, a list per loop was most of what it cost.
    const GmLoopsView loops = piece.loopsIn(face, m_pieceLoops);
    size_t count = 0;
    for (const auto &l : loops) {
        count += l.size();
    }
    constexpr size_t kInline = 32;
    P2 inlinePts[kInline];
    std::vector<P2> heapPts(count > kInline ? count : 0);
    P2 *const pts = count > kInline ? heapPts.data() : inlinePts;
    size_t at = 0;
    for (const auto &l : loops) {
        for (int id : l) {
            pts[at++] = proj(point(id));
        }
    }
    return OnFacePlane(proj, face, InteriorPoint2D(pts, loops[0].size(), count));
}

bool GmImprint::insideFace(const GmPolyFace &face, const Vec3 &p) const
{
    const Proj proj(face.normal);
    return LoopsHold(proj, face.loops, proj(p), [this](int id) { return point(id); });
}

namespace {
// Twice the solid angle a loop (as a fan from its first node) spans about p.
template <typename Point>
double LoopSolidAngle(const int *ids, size_t count, const Vec3 &p, Point &&point)
{
    double total = 0.0;
    Vec3 a = point(ids[0]) - p;
    double la = a.Length();
    for (size_t i = 1; i + 1 < count; ++i) {
        Vec3 b = point(ids[i]) - p;
        Vec3 c = point(ids[i + 1]) - p;
        double lb = b.Length(), lc = c.Length();
        double num = a.Dot(b.Cross(c));
        double den = la * lb * lc + a.Dot(b) * lc + b.Dot(c) * la + c.Dot(a) * lb;
        total += 2.0 * std::atan2(num, den);
    }
    return total;
}
}  // namespace

Vec3 GmImprint::interiorPointOfWhole(int operand, size_t face) const
{
    const GmWholeFaces &whole = m_whole[operand];
    GmPolyFace f;
    for (size_t k = 0; k < whole.loopCount(face); ++k) {
        f.loops.emplace_back(whole.loopBegin(face, k), whole.loopEnd(face, k));
    }
    const auto &outer = f.loops[0];
    const LoopSums sums = NewellSums(outer.data(), outer.size(), [this](int id) -> const Vec3 & { return point(id); });
    f.normal = sums.normal / sums.normal.Length();  // a whole face has area
    f.d = f.normal.Dot(sums.pointSum / static_cast<double>(outer.size()));
    GmPiece piece;
    piece.sharesFace = true;
    return interiorPoint(piece, f);
}

namespace {
// The box of a face's outer loop about the origin, as a whole face's is
// made: what tells whether a ray may meet it before more of it is read.
GmBox OuterBoxAbout(const GmFace *f, const Vec3 &origin)
{
    GmBox box;
    if (!f->loops.empty()) {
        for (const GmEdgeRef *u : f->loops[0]->uses) {
            box.extend(u->start()->position - origin);
        }
    }
    return box;
}

// A face of A left in place, read about the imprint's origin as a whole
// face holds it: its loops' corners in order, each point once per use.
struct LeftLoops {
    std::vector<Vec3> points;
    std::vector<int> ids;
    std::vector<uint32_t> loopStart{0};

    LeftLoops(const GmFace *f, const Vec3 &origin)
    {
        for (const GmLoop *l : f->loops) {
            for (const GmEdgeRef *u : l->uses) {
                ids.push_back(static_cast<int>(points.size()));
                points.push_back(u->start()->position - origin);
            }
            loopStart.push_back(static_cast<uint32_t>(ids.size()));
        }
    }
    size_t loopCount() const { return loopStart.size() - 1; }
    std::pair<const int *, const int *> loop(size_t k) const
    {
        return {ids.data() + loopStart[k], ids.data() + loopStart[k + 1]};
    }
    const Vec3 &point(int id) const { return points[static_cast<size_t>(id)]; }
    // The box of its outer loop, as a whole face's is made.
    GmBox outerBox() const
    {
        GmBox box;
        for (uint32_t i = loopStart[0]; i < loopStart[1]; ++i) {
            box.extend(points[i]);
        }
        return box;
    }
};
}  // namespace

void GmImprint::addLeftSolidAngle(const GmFace *f, const Vec3 &p, double &total) const
{
    // As addSolidAngle() takes a whole face.
    const LeftLoops left(f, m_origin);
    auto pointOf = [&left](int id) -> const Vec3 & { return left.point(id); };
    if (left.outerBox().widened(m_tol).overlaps(GmBox{p, p})) {
        GmPolyFace plane;
        for (size_t k = 0; k < left.loopCount(); ++k) {
            const auto [begin, end] = left.loop(k);
            plane.loops.emplace_back(begin, end);
        }
        const LoopSums sums = NewellSums(plane.loops[0].data(), plane.loops[0].size(), pointOf);
        const double length = sums.normal.Length();
        if (length > 0.0) {
            plane.normal = sums.normal / length;
            plane.d = plane.normal.Dot(sums.pointSum / static_cast<double>(plane.loops[0].size()));
            if (std::abs(plane.normal.Dot(p) - plane.d) < m_tol) {
                // insideFace() for its loops.
                const Proj proj(plane.normal);
                if (!LoopsHold(proj, plane.loops, proj(p), pointOf)) {
                    return;
                }
            }
        }
    }
    for (size_t k = 0; k < left.loopCount(); ++k) {
        const auto [begin, end] = left.loop(k);
        total += LoopSolidAngle(begin, static_cast<size_t>(end - begin), p, pointOf);
    }
}

void GmImprint::addSolidAngle(int operand, size_t face, const Vec3 &p, double &total) const
{
    auto pointOf = [this](int id) -> const Vec3 & { return point(id); };
    // A face whose plane p lies in, and which does not hold p, spans no
    // solid angle about it; summed as a fan, each of its triangles over p
    // gave a turn of either sign by the sign of a rounded zero (the inner
    // point of a piece lying in the mouth of a hole, in the plane of the
    // face the hole opens in, was taken for one inside).
    const GmPolyFaces &faces = m_faces[operand];
    if (face < faces.size()) {
        const GmPolyFace &f = faces[face];
        if (std::abs(f.normal.Dot(p) - f.d) < m_tol && !insideFace(f, p)) {
            return;
        }
        for (const auto &l : f.loops) {
            total += LoopSolidAngle(l.data(), l.size(), p, pointOf);
        }
        return;
    }
    const GmWholeFaces &whole = m_whole[operand];
    if (face - faces.size() >= whole.size()) {
        const size_t past = face - faces.size() - whole.size();
        if (past >= m_far[operand].size()) {
            addLeftSolidAngle(leftFaces()[past - m_far[operand].size()], p, total);
            return;
        }
        addFarSolidAngle(operand, past, p, total);
        return;
    }
    const size_t f = face - faces.size();
    GmBox box;
    for (const int *id = whole.idsBegin(f); id != whole.idsEnd(f); ++id) {
        box.extend(point(*id));
    }
    if (box.widened(m_tol).overlaps(GmBox{p, p})) {
        GmPolyFace plane;
        for (size_t k = 0; k < whole.loopCount(f); ++k) {
            plane.loops.emplace_back(whole.loopBegin(f, k), whole.loopEnd(f, k));
        }
        const LoopSums sums = NewellSums(plane.loops[0].data(), plane.loops[0].size(), pointOf);
        const double length = sums.normal.Length();
        if (length > 0.0) {
            plane.normal = sums.normal / length;
            plane.d = plane.normal.Dot(sums.pointSum / static_cast<double>(plane.loops[0].size()));
            if (std::abs(plane.normal.Dot(p) - plane.d) < m_tol && !insideFace(plane, p)) {
                return;
            }
        }
    }
    for (size_t k = 0; k < whole.loopCount(f); ++k) {
        const int *ids = whole.loopBegin(f, k);
        total += LoopSolidAngle(ids, static_cast<size_t>(whole.loopEnd(f, k) - ids), p, pointOf);
    }
}

void GmImprint::addFarSolidAngle(int operand, size_t t, const Vec3 &p, double &total) const
{
    // As addSolidAngle() takes a whole face, its corners read from the
    // triangle rather than through ids.
    Vec3 c[3];
    if (!farCorners(operand, t, c)) {
        return;
    }
    static constexpr int kIds[3] = {0, 1, 2};
    auto cornerOf = [c](int k) -> const Vec3 & { return c[k]; };
    if (m_far[operand].boxOf(t).widened(m_tol).overlaps(GmBox{p, p})) {
        const LoopSums sums = NewellSums(kIds, 3, cornerOf);
        const double length = sums.normal.Length();
        if (length > 0.0) {
            const Vec3 normal = sums.normal / length;
            const double d = normal.Dot(sums.pointSum / 3.0);
            if (std::abs(normal.Dot(p) - d) < m_tol) {
                // insideFace() for the triangle.
                const Proj proj(normal);
                if (!LoopHolds(proj, kIds, 3, proj(p), cornerOf)) {
                    return;
                }
            }
        }
    }
    total += LoopSolidAngle(kIds, 3, p, cornerOf);
}

double GmImprint::winding(int operand, const Vec3 &p) const
{
    double total = 0.0;
    const size_t faces = m_faces[operand].size() + m_whole[operand].size() + m_far[operand].size() +
                         (leaving(operand) ? leftFaces().size() : 0);
    for (size_t f = 0; f < faces; ++f) {
        addSolidAngle(operand, f, p, total);
    }
    m_solidAnglesSummed += faces;
    return total / (4.0 * M_PI);
}

namespace {
// What a ray along +x from p meets on one face: nothing, a crossing (its
// sign: +1 leaving an outward surface, -1 entering), or a pass too close to
// an edge, to the face's plane or along it to tell.
enum class RayMeets { Nothing, Leaves, Enters, Unclear };

// `loop(k)` gives the ids of the face's loop k as [begin, end).
template <typename Loop, typename Point>
RayMeets RayAlongXMeets(const Vec3 &p, const Vec3 &normal, double d, double margin, size_t loopCount, Loop &&loop,
                        Point &&point)
{
    if (std::abs(normal.x) < 1e-3) {
        // Nearly parallel to the ray: the face seen along the ray is nearly
        // a line, and where the ray meets its plane is known only to
        // margin / |normal.x|. A ray lying in the plane, or meeting it
        // within the face's reach along x, is left to the solid angles: a
        // face tilted 1e-5 off the ray a few tolerances from p was passed
        // as missed, and a point outside a turned copy counted inside.
        if (std::abs(normal.Dot(p) - d) <= margin) {
            return RayMeets::Unclear;
        }
        if (normal.x == 0.0) {
            return RayMeets::Nothing;
        }
        const double t = (d - normal.Dot(p)) / normal.x;
        if (!(t >= -margin)) {
            return RayMeets::Nothing;
        }
        double lo = HUGE_VAL, hi = -HUGE_VAL;
        const auto [begin, end] = loop(0);
        for (const int *id = begin; id != end; ++id) {
            lo = std::min(lo, point(*id).x);
            hi = std::max(hi, point(*id).x);
        }
        const double x = p.x + t;
        return x < lo - margin || x > hi + margin ? RayMeets::Nothing : RayMeets::Unclear;
    }
    const double t = (d - normal.Dot(p)) / normal.x;
    if (t < -margin) {
        return RayMeets::Nothing;
    }
    const Vec3 q(p.x + std::max(t, 0.0), p.y, p.z);
    bool inside = false;
    for (size_t k = 0; k < loopCount; ++k) {
        const auto [begin, end] = loop(k);
        const size_t n = static_cast<size_t>(end - begin);
        bool inLoop = false;
        for (size_t i = 0; i < n; ++i) {
            const Vec3 &a = point(begin[i]);
            const Vec3 &b = point(begin[(i + 1 == n ? 0 : i + 1)]);
            double param;
            if (SegDist3D(q, a, b, &param) <= margin) {
                return RayMeets::Unclear;  // through an edge or a node
            }
            // Parity in the plane across the ray (y, z): the projection along
            // x keeps the face's shape, as its normal has an x part.
            if ((a.z > q.z) != (b.z > q.z)) {
                const double side = orient2d(a.y, a.z, b.y, b.z, q.y, q.z);
                if (b.z > a.z ? side > 0.0 : side < 0.0) {
                    inLoop = !inLoop;
                }
            }
        }
        if (k == 0 && !inLoop) {
            return RayMeets::Nothing;
        }
        if (k > 0 && inLoop) {
            return RayMeets::Nothing;  // in a hole
        }
        inside = true;
    }
    if (!inside) {
        return RayMeets::Nothing;
    }
    if (t <= margin) {
        return RayMeets::Unclear;  // p lies on the face
    }
    return normal.x > 0.0 ? RayMeets::Leaves : RayMeets::Enters;
}
}  // namespace

namespace {
constexpr int kTriangleIds[3] = {0, 1, 2};

// A far triangle's plane, made as a whole face's is from its outer loop.
struct TrianglePlane {
    Vec3 normal;
    double d = 0.0;

    explicit TrianglePlane(const Vec3 *c)
    {
        const LoopSums sums = NewellSums(kTriangleIds, 3, [c](int k) -> const Vec3 & { return c[k]; });
        normal = sums.normal / sums.normal.Length();
        d = normal.Dot(sums.pointSum / 3.0);
    }
    RayMeets meets(const Vec3 *c, const Vec3 &p, double margin) const
    {
        auto loop = [](size_t) { return std::pair<const int *, const int *>(kTriangleIds, kTriangleIds + 3); };
        return RayAlongXMeets(p, normal, d, margin, 1, loop, [c](int k) -> const Vec3 & { return c[k]; });
    }
};
}  // namespace

namespace {
std::atomic<long> g_leftFacesPassed{0};
}  // namespace

long left_faces_rays_passed() { return g_leftFacesPassed.load(); }

namespace {
// The axes turned so that `Axis` becomes x: (x, y, z) -> (y, z, x) for y,
// -> (z, x, y) for z. A cyclic turn keeps every face's orientation, so a
// ray along the turned x crosses faces as the ray along that axis does.
template <int Axis>
Vec3 TurnedToX(const Vec3 &v)
{
    if constexpr (Axis == 0) {
        return v;
    } else if constexpr (Axis == 1) {
        return Vec3(v.y, v.z, v.x);
    } else {
        return Vec3(v.z, v.x, v.y);
    }
}

// The same for the six directions of a ray (0..2: +x, +y, +z; 3..5: -x,
// -y, -z): a ray towards minus an axis is turned half a turn more about
// the new z, a rotation still, so that a Newell normal of the turned
// corners is the turned normal and every crossing keeps its sign.
template <int Dir>
Vec3 TurnedAlong(const Vec3 &v)
{
    if constexpr (Dir < 3) {
        return TurnedToX<Dir>(v);
    } else {
        const Vec3 t = TurnedToX<Dir - 3>(v);
        return Vec3(-t.x, -t.y, t.z);
    }
}

template <int Dir>
GmBox TurnedAlong(const GmBox &box)
{
    const Vec3 a = TurnedAlong<Dir>(box.min), b = TurnedAlong<Dir>(box.max);
    GmBox turned;
    turned.min = Vec3(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
    turned.max = Vec3(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
    return turned;
}
}  // namespace

template <int Axis>
std::optional<int> GmImprint::rayWindingOn(int operand, const Vec3 &p) const
{
    const double margin = 16.0 * m_tol;
    auto pointOf = [this](int id) -> Vec3 { return TurnedToX<Axis>(point(id)); };
    const Vec3 q = TurnedToX<Axis>(p);
    int winding = 0;
    auto count = [&winding](RayMeets m) {
        if (m == RayMeets::Unclear) {
            return false;
        }
        winding += m == RayMeets::Leaves ? 1 : m == RayMeets::Enters ? -1 : 0;
        return true;
    };
    // A face whose box the ray misses (across it, or all behind p).
    auto missed = [&](const GmBox &box) {
        const Vec3 lo = TurnedToX<Axis>(box.min), hi = TurnedToX<Axis>(box.max);
        return q.y < lo.y - margin || q.y > hi.y + margin || q.z < lo.z - margin || q.z > hi.z + margin ||
               hi.x < q.x - margin;
    };
    for (const GmPolyFace &f : m_faces[operand]) {
        if (missed(f.box)) {
            continue;
        }
        auto loop = [&f](size_t k) {
            return std::pair<const int *, const int *>(f.loops[k].data(), f.loops[k].data() + f.loops[k].size());
        };
        if (!count(RayAlongXMeets(q, TurnedToX<Axis>(f.normal), f.d, margin, f.loops.size(), loop, pointOf))) {
            return std::nullopt;
        }
    }
    // Asked while the cut runs too, when the points may still move: each
    // whole face's box is made here, not taken from wholeBoxes().
    const GmWholeFaces &whole = m_whole[operand];
    for (size_t w = 0; w < whole.size(); ++w) {
        // The outer loop bounds the face: its box first, its plane only when
        // the ray may meet it.
        const int *outer = whole.loopBegin(w, 0), *outerEnd = whole.loopEnd(w, 0);
        GmBox box;
        for (const int *id = outer; id != outerEnd; ++id) {
            box.extend(point(*id));
        }
        if (missed(box)) {
            continue;
        }
        const size_t outerCount = static_cast<size_t>(outerEnd - outer);
        const LoopSums sums = NewellSums(outer, outerCount, pointOf);
        const Vec3 n = sums.normal / sums.normal.Length();
        const double d = n.Dot(sums.pointSum / static_cast<double>(outerCount));
        auto loop = [&whole, w](size_t k) {
            return std::pair<const int *, const int *>(whole.loopBegin(w, k), whole.loopEnd(w, k));
        };
        if (!count(RayAlongXMeets(q, n, d, margin, whole.loopCount(w), loop, pointOf))) {
            return std::nullopt;
        }
    }
    const GmFarTriangles &far = m_far[operand];
    for (size_t t = 0; t < far.size(); ++t) {
        Vec3 c[3];
        if (missed(far.boxOf(t)) || !farCorners(operand, t, c)) {
            continue;
        }
        for (Vec3 &corner : c) {
            corner = TurnedToX<Axis>(corner);
        }
        if (!count(TrianglePlane(c).meets(c, q, margin))) {
            return std::nullopt;
        }
    }
    if (leaving(operand)) {
        // The faces left in place whose boxes the ray may meet: from p on
        // along the axis, a margin about it across.
        GmBox reach = GmBox{p, p}.widened(margin);
        reach.max[Axis] = HUGE_VAL;
        bool unclear = false;
        forLeftFaces(reach, [&](const GmFace *f) {
            if (unclear) {
                return;
            }
            if (missed(OuterBoxAbout(f, m_origin))) {
                return;
            }
            const LeftLoops left(f, m_origin);
            auto leftPoint = [&left](int id) -> Vec3 { return TurnedToX<Axis>(left.point(id)); };
            const auto [outer, outerEnd] = left.loop(0);
            const size_t outerCount = static_cast<size_t>(outerEnd - outer);
            const LoopSums sums = NewellSums(outer, outerCount, leftPoint);
            const Vec3 n = sums.normal / sums.normal.Length();
            const double d = n.Dot(sums.pointSum / static_cast<double>(outerCount));
            unclear = !count(RayAlongXMeets(q, n, d, margin, left.loopCount(), [&left](size_t k) { return left.loop(k); },
                                            leftPoint));
        });
        if (unclear) {
            return std::nullopt;
        }
    }
    return winding;
}

std::optional<int> GmImprint::rayWinding(int operand, const Vec3 &p) const { return rayWindingOn<0>(operand, p); }

std::optional<int> GmImprint::rayWindingAlong(int axis, int operand, const Vec3 &p) const
{
    return axis == 1 ? rayWindingOn<1>(operand, p) : rayWindingOn<2>(operand, p);
}

std::vector<GmWindingTree::Face> GmImprint::windingFaces(int operand) const
{
    auto pointOf = [this](int id) -> const Vec3 & { return point(id); };
    std::vector<GmWindingTree::Face> out;
    const GmWholeFaces &whole = m_whole[operand];
    out.reserve(m_faces[operand].size() + whole.size() + m_far[operand].size());
    // Newell's sum over the loops is twice the area vector (a hole's runs
    // the other way round and takes its area off); the centre is the outer
    // loop's mean corner.
    auto add = [&](size_t loopCount, auto &&loop) {
        GmWindingTree::Face face;
        Vec3 sum;
        for (size_t k = 0; k < loopCount; ++k) {
            const auto [begin, end] = loop(k);
            const LoopSums sums = NewellSums(begin, static_cast<size_t>(end - begin), pointOf);
            sum += sums.normal;
            if (k == 0 && end > begin) {
                face.centre = sums.pointSum / static_cast<double>(end - begin);
            }
        }
        face.area = sum * 0.5;
        for (size_t k = 0; k < loopCount; ++k) {
            const auto [begin, end] = loop(k);
            for (const int *id = begin; id != end; ++id) {
                face.reach = std::max(face.reach, (point(*id) - face.centre).Length());
            }
        }
        out.push_back(face);
    };
    for (const GmPolyFace &f : m_faces[operand]) {
        add(f.loops.size(), [&f](size_t k) {
            return std::pair<const int *, const int *>(f.loops[k].data(), f.loops[k].data() + f.loops[k].size());
        });
    }
    for (size_t w = 0; w < whole.size(); ++w) {
        add(whole.loopCount(w), [&whole, w](size_t k) {
            return std::pair<const int *, const int *>(whole.loopBegin(w, k), whole.loopEnd(w, k));
        });
    }
    const GmFarTriangles &far = m_far[operand];
    for (size_t t = 0; t < far.size(); ++t) {
        static constexpr int kIds[3] = {0, 1, 2};
        Vec3 c[3];
        GmWindingTree::Face face;
        if (!farCorners(operand, t, c)) {
            // No area: no solid angle (addFarSolidAngle() adds none).
            face.centre = c[0];
            out.push_back(face);
            continue;
        }
        auto cornerOf = [&c](int k) -> const Vec3 & { return c[k]; };
        const LoopSums sums = NewellSums(kIds, 3, cornerOf);
        face.centre = sums.pointSum / 3.0;
        face.area = sums.normal * 0.5;
        for (int k = 0; k < 3; ++k) {
            face.reach = std::max(face.reach, (c[k] - face.centre).Length());
        }
        out.push_back(face);
    }
    if (leaving(operand)) {
        for (const GmFace *f : leftFaces()) {
            const LeftLoops left(f, m_origin);
            auto leftPoint = [&left](int id) -> const Vec3 & { return left.point(id); };
            GmWindingTree::Face face;
            Vec3 sum;
            for (size_t k = 0; k < left.loopCount(); ++k) {
                const auto [begin, end] = left.loop(k);
                const LoopSums sums = NewellSums(begin, static_cast<size_t>(end - begin), leftPoint);
                sum += sums.normal;
                if (k == 0 && end > begin) {
                    face.centre = sums.pointSum / static_cast<double>(end - begin);
                }
            }
            face.area = sum * 0.5;
            for (const Vec3 &q : left.points) {
                face.reach = std::max(face.reach, (q - face.centre).Length());
            }
            out.push_back(face);
        }
    }
    return out;
}

namespace {
// The points of an inside test bucketed by where their rays run across
// (y, z): a face visits only the points whose ray may meet its box. The
// pieces of two surfaces that nearly coincide are thousands of points, and
// a test of every point against every face's box was a sixth of a boolean
// of such a pair.
class RayColumns {
public:
    // From this many points on, bucketing costs less than it spares: also
    // the few dozen corners a result is held to on a small pair, each
    // otherwise tested against the box of every face of the other operand.
    static constexpr size_t kFromPoints = 8;

    explicit RayColumns(const std::vector<Vec3> &points)
    {
        const size_t n = points.size();
        m_cells = static_cast<int>(std::clamp(std::sqrt(static_cast<double>(n) / 2.0), 1.0, 512.0));
        for (const Vec3 &p : points) {
            m_lo[0] = std::min(m_lo[0], p.y);
            m_hi[0] = std::max(m_hi[0], p.y);
            m_lo[1] = std::min(m_lo[1], p.z);
            m_hi[1] = std::max(m_hi[1], p.z);
        }
        for (int k = 0; k < 2; ++k) {
            const double size = m_hi[k] - m_lo[k];
            m_scale[k] = size > 0.0 ? m_cells / size : 0.0;
        }
        const size_t cells = static_cast<size_t>(m_cells) * static_cast<size_t>(m_cells);
        m_start.assign(cells + 1, 0);
        for (const Vec3 &p : points) {
            ++m_start[cell(p.y, p.z) + 1];
        }
        for (size_t c = 0; c < cells; ++c) {
            m_start[c + 1] += m_start[c];
        }
        m_items.resize(n);
        std::vector<uint32_t> at(m_start.begin(), m_start.end() - 1);
        for (size_t i = 0; i < n; ++i) {
            m_items[at[cell(points[i].y, points[i].z)]++] = static_cast<uint32_t>(i);
        }
    }

    // Calls visit(i) for every point whose (y, z) may lie in the ranges
    // (each once; a point outside them may be visited too).
    template <typename Visit>
    void forEach(double ylo, double yhi, double zlo, double zhi, Visit &&visit) const
    {
        if (yhi < m_lo[0] || ylo > m_hi[0] || zhi < m_lo[1] || zlo > m_hi[1]) {
            return;
        }
        const int y0 = index(ylo, 0), y1 = index(yhi, 0), z0 = index(zlo, 1), z1 = index(zhi, 1);
        for (int y = y0; y <= y1; ++y) {
            const size_t row = static_cast<size_t>(y) * static_cast<size_t>(m_cells);
            for (uint32_t k = m_start[row + static_cast<size_t>(z0)]; k < m_start[row + static_cast<size_t>(z1) + 1]; ++k) {
                visit(static_cast<size_t>(m_items[k]));
            }
        }
    }

private:
    // Cells by a monotone map clamped to the grid (what is not a number
    // goes to the first).
    int index(double v, int k) const
    {
        const double c = (v - m_lo[k]) * m_scale[k];
        return !(c > 0.0) ? 0 : (c >= m_cells - 1 ? m_cells - 1 : static_cast<int>(c));
    }
    size_t cell(double y, double z) const
    {
        return static_cast<size_t>(index(y, 0)) * static_cast<size_t>(m_cells) + static_cast<size_t>(index(z, 1));
    }

    int m_cells = 1;
    double m_lo[2] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    double m_hi[2] = {-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    double m_scale[2] = {0.0, 0.0};
    std::vector<uint32_t> m_start;  // per cell (row by row along y) where its points start, and the end
    std::vector<uint32_t> m_items;
};
}  // namespace

template <int Dir, typename Visit>
void GmImprint::visitLeftFaces(const GmBox *span, double margin, Visit &&visit) const
{
    // The faces whose boxes some ray from the span may meet (all of them
    // where a point is not finite: no span).
    GmBox reach;
    if (span) {
        reach = span->widened(margin);
        if constexpr (Dir < 3) {
            reach.max[Dir] = HUGE_VAL;
        } else {
            reach.min[Dir - 3] = -HUGE_VAL;
        }
    } else {
        reach.min = Vec3(-HUGE_VAL, -HUGE_VAL, -HUGE_VAL);
        reach.max = Vec3(HUGE_VAL, HUGE_VAL, HUGE_VAL);
    }
    forLeftFaces(reach, [&](const GmFace *f) {
        // Its loops and plane only when some ray may meet the face.
        std::optional<LeftLoops> read;
        auto leftPoint = [&read](int id) -> Vec3 { return TurnedAlong<Dir>(read->point(id)); };
        bool planeMade = false;
        Vec3 normal;
        double d = 0.0;
        visit(TurnedAlong<Dir>(OuterBoxAbout(f, m_origin)), [&](const Vec3 &p) {
            if (!planeMade) {
                read.emplace(f, m_origin);
                const LeftLoops &left = *read;
                const auto [outer, outerEnd] = left.loop(0);
                const size_t outerCount = static_cast<size_t>(outerEnd - outer);
                const LoopSums sums = NewellSums(outer, outerCount, leftPoint);
                normal = sums.normal / sums.normal.Length();
                d = normal.Dot(sums.pointSum / static_cast<double>(outerCount));
                planeMade = true;
            }
            return RayAlongXMeets(p, normal, d, margin, read->loopCount(), [&read](size_t k) { return read->loop(k); },
                                  leftPoint);
        });
    });
}

const std::vector<GmBox> &GmImprint::wholeBoxes(int operand) const
{
    // Made once the cut is done: run() drops them as it ends (its points
    // may move until then), and no whole face is added after it.
    std::vector<GmBox> &boxes = m_wholeBoxes[operand];
    const GmWholeFaces &whole = m_whole[operand];
    if (boxes.size() != whole.size()) {
        boxes.assign(whole.size(), GmBox());
        for (size_t w = 0; w < whole.size(); ++w) {
            GmBox &box = boxes[w];
            for (const int *id = whole.loopBegin(w, 0), *end = whole.loopEnd(w, 0); id != end; ++id) {
                box.extend(point(*id));
            }
        }
    }
    return boxes;
}

std::vector<uint8_t> GmImprint::insideEach(int operand, const std::vector<Vec3> &points) const
{
    const double margin = 16.0 * m_tol;
    // A point beyond all the operand's faces on y or z, or past them along
    // x, fails every face's test below: it is outside, and only the others
    // are asked of the faces (the corners of a box asked of a ring that the
    // box cuts through lie clear of it; each took a test per face).
    const GmBox &about = m_facesAbout[operand];
    if (!about.empty() && !points.empty()) {
        std::vector<size_t> mayMeet;
        for (size_t i = 0; i < points.size(); ++i) {
            const Vec3 &p = points[i];
            if (!(p.y > about.max.y + margin || p.y < about.min.y - margin || p.z > about.max.z + margin ||
                  p.z < about.min.z - margin || p.x > about.max.x + margin)) {
                mayMeet.push_back(i);
            }
        }
        if (mayMeet.size() < points.size()) {
            std::vector<Vec3> asked;
            asked.reserve(mayMeet.size());
            for (size_t i : mayMeet) {
                asked.push_back(points[i]);
            }
            const std::vector<uint8_t> inAsked = asked.empty() ? std::vector<uint8_t>() : insideEachOf(operand, asked);
            std::vector<uint8_t> in(points.size(), 0);
            for (size_t k = 0; k < mayMeet.size(); ++k) {
                in[mayMeet[k]] = inAsked[k];
            }
            return in;
        }
    }
    return insideEachOf(operand, points);
}

namespace {
std::atomic<long> g_insideTestFaceVisitsLeft{0};
}  // namespace

long inside_test_left_face_visits() { return g_insideTestFaceVisitsLeft.load(); }

std::vector<uint8_t> GmImprint::insideEachOf(int operand, const std::vector<Vec3> &points) const
{
    // Where A's far faces are left in place, A is the solid a chain grew (a
    // long slab of primitives in a row), and a ray along +x from the points
    // about B passed the faces of every primitive up to the slab's far end:
    // each step's inside tests grew with the steps before it. The rays go
    // toward the side of A's box nearest to the points instead. A ray that
    // can tell counts the same winding whichever way it runs, and one that
    // cannot is left to the same slower questions, so the answers are those
    // of rays along +x.
    const GmBox &about = m_facesAbout[operand];
    int dir = 0;
    if (leaving(operand) && !about.empty() && !points.empty()) {
        GmBox span;
        for (const Vec3 &p : points) {
            span.extend(p);
        }
        double shortest = HUGE_VAL;
        for (int k = 0; k < 6; ++k) {
            const int axis = k % 3;
            const double length = k < 3 ? about.max[axis] - span.min[axis] : span.max[axis] - about.min[axis];
            if (length < shortest) {
                shortest = length;
                dir = k;
            }
        }
    }
    switch (dir) {
    case 1:
        return insideEachAlong<1>(operand, points);
    case 2:
        return insideEachAlong<2>(operand, points);
    case 3:
        return insideEachAlong<3>(operand, points);
    case 4:
        return insideEachAlong<4>(operand, points);
    case 5:
        return insideEachAlong<5>(operand, points);
    default:
        return insideEachAlong<0>(operand, points);
    }
}

// One pass over the operand's faces for all the points: a face's box is
// made once, not once per point, and most faces are told apart from every
// ray by it. The rays run along direction Dir (TurnedAlong), each face and
// point turned so that it is +x.
template <int Dir>
std::vector<uint8_t> GmImprint::insideEachAlong(int operand, const std::vector<Vec3> &asked) const
{
    const double margin = 16.0 * m_tol;
    auto pointOf = [this](int id) -> Vec3 { return TurnedAlong<Dir>(point(id)); };
    std::vector<Vec3> points;
    points.reserve(asked.size());
    for (const Vec3 &p : asked) {
        points.push_back(TurnedAlong<Dir>(p));
    }
    const size_t n = points.size();
    std::vector<int> winding(n, 0);
    std::vector<uint8_t> unclear(n, 0);
    std::optional<RayColumns> columns;
    if (n >= RayColumns::kFromPoints) {
        columns.emplace(points);
    }
    // The box of all the points, when all are finite (a point not finite
    // passes every face's test): a face whose box, widened as each point's
    // test widens it, misses it on y or z or lies all behind it along x
    // fails the test of every point, and is passed over at once.
    GmBox span;
    for (const Vec3 &p : points) {
        span.extend(p);
    }
    const bool spanKnown = n > 0 && std::all_of(points.begin(), points.end(), [](const Vec3 &p) {
                               return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
                           });
    long visits = 0, leftVisits = 0;
    auto visit = [&](const GmBox &box, auto &&meets) {
        ++visits;
        if (spanKnown && (span.max.y < box.min.y - margin || span.min.y > box.max.y + margin ||
                          span.max.z < box.min.z - margin || span.min.z > box.max.z + margin ||
                          box.max.x < span.min.x - margin)) {
            return;
        }
        // Each point's crossings are counted face after face in the faces'
        // order, whichever points a face visits: the same counts either way.
        auto one = [&](size_t i) {
            const Vec3 &p = points[i];
            if (unclear[i] || p.y < box.min.y - margin || p.y > box.max.y + margin || p.z < box.min.z - margin ||
                p.z > box.max.z + margin || box.max.x < p.x - margin) {
                return;
            }
            const RayMeets m = meets(p);
            if (m == RayMeets::Unclear) {
                unclear[i] = 1;
            } else {
                winding[i] += m == RayMeets::Leaves ? 1 : m == RayMeets::Enters ? -1 : 0;
            }
        };
        if (columns) {
            columns->forEach(box.min.y - margin, box.max.y + margin, box.min.z - margin, box.max.z + margin, one);
            return;
        }
        for (size_t i = 0; i < n; ++i) {
            one(i);
        }
    };
    for (const GmPolyFace &f : m_faces[operand]) {
        auto loop = [&f](size_t k) {
            return std::pair<const int *, const int *>(f.loops[k].data(), f.loops[k].data() + f.loops[k].size());
        };
        const Vec3 normal = TurnedAlong<Dir>(f.normal);
        visit(TurnedAlong<Dir>(f.box),
              [&](const Vec3 &p) { return RayAlongXMeets(p, normal, f.d, margin, f.loops.size(), loop, pointOf); });
    }
    const GmWholeFaces &whole = m_whole[operand];
    const std::vector<GmBox> &boxes = wholeBoxes(operand);
    for (size_t w = 0; w < whole.size(); ++w) {
        const int *outer = whole.loopBegin(w, 0), *outerEnd = whole.loopEnd(w, 0);
        const GmBox box = TurnedAlong<Dir>(boxes[w]);
        // The plane only when some ray may meet the face.
        bool planeMade = false;
        Vec3 normal;
        double d = 0.0;
        auto loop = [&whole, w](size_t k) {
            return std::pair<const int *, const int *>(whole.loopBegin(w, k), whole.loopEnd(w, k));
        };
        visit(box, [&](const Vec3 &p) {
            if (!planeMade) {
                const size_t outerCount = static_cast<size_t>(outerEnd - outer);
                const LoopSums sums = NewellSums(outer, outerCount, pointOf);
                normal = sums.normal / sums.normal.Length();
                d = normal.Dot(sums.pointSum / static_cast<double>(outerCount));
                planeMade = true;
            }
            return RayAlongXMeets(p, normal, d, margin, whole.loopCount(w), loop, pointOf);
        });
    }
    const GmFarTriangles &far = m_far[operand];
    for (size_t t = 0; t < far.size(); ++t) {
        // Its corners and plane only when some ray may meet it.
        Vec3 c[3];
        bool read = false, hasArea = false;
        std::optional<TrianglePlane> plane;
        visit(TurnedAlong<Dir>(far.boxOf(t)), [&](const Vec3 &p) {
            if (!read) {
                read = true;
                hasArea = farCorners(operand, t, c);
                for (Vec3 &corner : c) {
                    corner = TurnedAlong<Dir>(corner);
                }
                if (hasArea) {
                    plane.emplace(c);
                }
            }
            return hasArea ? plane->meets(c, p, margin) : RayMeets::Nothing;
        });
    }
    if (leaving(operand) && n > 0) {
        const long before = visits;
        GmBox spanAsked;
        for (const Vec3 &p : asked) {
            spanAsked.extend(p);
        }
        visitLeftFaces<Dir>(spanKnown ? &spanAsked : nullptr, margin, visit);
        leftVisits = visits - before;
    }
    g_insideTestFaceVisits.fetch_add(visits, std::memory_order_relaxed);
    g_insideTestFaceVisitsLeft.fetch_add(leftVisits, std::memory_order_relaxed);
    return answers(operand, Dir < 3 ? Dir : -1, asked, winding, unclear);
}

std::vector<uint8_t> GmImprint::answers(int operand, int rayAxis, const std::vector<Vec3> &asked,
                                        const std::vector<int> &winding, const std::vector<uint8_t> &unclear) const
{
    const size_t n = asked.size();
    std::vector<uint8_t> in(n, 0);
    // The solid angles of the faces are summed only where the ray passed
    // too close to an edge or a face to tell: of every face for a few such
    // points, of those near each point when there are many (the pieces of
    // two surfaces that nearly coincide), a sum that lands off a whole
    // number of turns asked of every face after all.
    std::optional<GmWindingTree> tree;
    const size_t unclearCount = static_cast<size_t>(std::count(unclear.begin(), unclear.end(), 1));
    if (unclearCount > kWindingsSummedWhole) {
        tree.emplace(windingFaces(operand));
    }
    for (size_t i = 0; i < n; ++i) {
        if (!unclear[i]) {
            in[i] = winding[i] != 0;
            continue;
        }
        // A few such points are each asked of a ray along y, then along z,
        // first: a box test per face, where the sum of every face's solid
        // angle cost hundreds of instructions per face (the corners of a
        // sphere asked of a sphere like it: rows of nodes along x on both,
        // rings of them across y).
        if (!tree) {
            // The positive axes other than that of the ray taken first.
            std::optional<int> w;
            for (int axis = 0; axis < 3 && !w; ++axis) {
                if (axis != rayAxis) {
                    w = axis == 0 ? rayWinding(operand, asked[i]) : rayWindingAlong(axis, operand, asked[i]);
                }
            }
            if (w) {
                in[i] = *w != 0;
                continue;
            }
        }
        if (tree) {
            const double turns = tree->winding(
                asked[i], [&](size_t face, double &total) { addSolidAngle(operand, face, asked[i], total); },
                m_solidAnglesSummed);
            const double whole = std::round(turns);
            if (std::abs(turns - whole) <= GmWindingTree::kWholeTurnSlack) {
                in[i] = whole != 0.0;
                continue;
            }
        }
        in[i] = std::abs(this->winding(operand, asked[i])) > 0.5;
    }
    return in;
}

bool GmImprint::inside(int operand, const Vec3 &p) const
{
    // A ray costs a box test per face; the solid angles of every face are
    // summed only when the ray passes too close to an edge or a face to tell.
    if (const std::optional<int> w = rayWinding(operand, p)) {
        return *w != 0;
    }
    return std::abs(winding(operand, p)) > 0.5;
}

// ---------------------------------------------------------------- T-junctions

namespace {
// Removes repeated neighbours and there-and-back spikes from a cyclic loop.
void CleanLoop(std::vector<int> &loop)
{
    bool changed = true;
    while (changed && loop.size() >= 2) {
        changed = false;
        std::vector<int> out;
        for (size_t i = 0; i < loop.size(); ++i) {
            if (loop[i] != loop[(i + 1) % loop.size()]) {
                out.push_back(loop[i]);
            }
        }
        if (out.size() != loop.size()) {
            changed = true;
        }
        loop = std::move(out);
        for (size_t i = 0; loop.size() >= 3 && i < loop.size(); ++i) {
            size_t n = loop.size();
            if (loop[(i + n - 1) % n] == loop[(i + 1) % n]) {
                // u v u: drop v and the second u.
                size_t a = i, b = (i + 1) % n;
                if (a > b) {
                    std::swap(a, b);
                }
                loop.erase(loop.begin() + static_cast<long>(b));
                loop.erase(loop.begin() + static_cast<long>(a));
                changed = true;
                break;
            }
        }
    }
}
}  // namespace

namespace {
// A coarse grid over a box marking the cells that some of the given boxes
// touch. A box that touches no marked cell overlaps none of them: most
// faces of a large pair, far from the other operand's surface, are told so
// by a few bit tests.
class CellOccupancy {
public:
    static constexpr int kCells = 64;  // per axis at most: 32 KB of bits

    // Marking stops at `budget` cells in all, and from then on every box
    // counts as near: a few boxes as large as the grid would otherwise
    // cost more than the tests they save.
    explicit CellOccupancy(const GmBox &all, int cells = kCells, size_t budget = SIZE_MAX)
        : m_box(all), m_cells(std::clamp(cells, 1, kCells)),
          m_bits((static_cast<size_t>(m_cells) * m_cells * m_cells + 63) / 64, 0), m_budget(budget)
    {
        for (int k = 0; k < 3; ++k) {
            const double size = all.max[k] - all.min[k];
            m_scale[k] = size > 0.0 ? m_cells / size : 0.0;
        }
    }
    // The cells a box touches, by a monotone map clamped to the grid: boxes
    // that overlap get ranges that overlap. Two grids over the same box of
    // the same cells give a box the same range.
    struct Range {
        int lo[3], hi[3];
    };
    Range rangeOf(const GmBox &b) const
    {
        ++m_ranged;
        Range r;
        for (int k = 0; k < 3; ++k) {
            r.lo[k] = index(b.min[k], k);
            r.hi[k] = index(b.max[k], k);
        }
        return r;
    }

    // How many boxes this grid found the cells of.
    size_t ranged() const { return m_ranged; }

    void mark(const GmBox &b) { mark(rangeOf(b)); }
    void mark(const Range &r)
    {
        if (m_full) {
            return;
        }
        const size_t cells = static_cast<size_t>(r.hi[0] - r.lo[0] + 1) * static_cast<size_t>(r.hi[1] - r.lo[1] + 1) *
                             static_cast<size_t>(r.hi[2] - r.lo[2] + 1);
        if (cells > m_budget) {
            m_full = true;
            return;
        }
        m_budget -= cells;
        const size_t run = static_cast<size_t>(r.hi[2] - r.lo[2] + 1);
        for (int x = r.lo[0]; x <= r.hi[0]; ++x) {
            for (int y = r.lo[1]; y <= r.hi[1]; ++y) {
                const size_t i = cell(x, y, r.lo[2]);
                const uint64_t mask = RunMask(run);
                m_bits[i >> 6] |= mask << (i & 63);
                if ((i & 63) + run > 64) {
                    m_bits[(i >> 6) + 1] |= mask >> (64 - (i & 63));
                }
            }
        }
    }

    // Whether the box touches a marked cell (the box overlaps the grid's).
    bool any(const GmBox &b) const { return m_full || any(rangeOf(b)); }
    bool any(const Range &r) const
    {
        if (m_full) {
            return true;
        }
        const size_t run = static_cast<size_t>(r.hi[2] - r.lo[2] + 1);
        const uint64_t mask = RunMask(run);
        for (int x = r.lo[0]; x <= r.hi[0]; ++x) {
            for (int y = r.lo[1]; y <= r.hi[1]; ++y) {
                const size_t i = cell(x, y, r.lo[2]);
                if ((m_bits[i >> 6] & (mask << (i & 63))) != 0 ||
                    ((i & 63) + run > 64 && (m_bits[(i >> 6) + 1] & (mask >> (64 - (i & 63)))) != 0)) {
                    return true;
                }
            }
        }
        return false;
    }

private:
    // The cells of one row along z are consecutive bits (at most 64, in one
    // word or across two): a row is read and marked a word at a time, not
    // cell by cell, so a large face's box costs its rows, not its cells.
    static uint64_t RunMask(size_t run) { return run >= 64 ? ~uint64_t{0} : (uint64_t{1} << run) - 1; }

    int index(double v, int k) const
    {
        // Truncation is the floor on the positive side that remains (and
        // costs no call of the library's floor).
        const double c = (v - m_box.min[k]) * m_scale[k];
        return c <= 0.0 ? 0 : (c >= m_cells - 1 ? m_cells - 1 : static_cast<int>(c));
    }
    size_t cell(int x, int y, int z) const
    {
        const size_t n = static_cast<size_t>(m_cells);
        return (static_cast<size_t>(x) * n + static_cast<size_t>(y)) * n + static_cast<size_t>(z);
    }
    GmBox m_box;
    int m_cells;
    double m_scale[3] = {0.0, 0.0, 0.0};
    std::vector<uint64_t> m_bits;
    size_t m_budget;
    bool m_full = false;
    mutable size_t m_ranged = 0;
};
}  // namespace

namespace {

// A node of the cut near an edge of a piece's loop.
struct TjHit {
    size_t edge;
    double t;
    double dist;
    int id;
    uint32_t entry = 0;  // the node's entry in the search
    size_t order = 0;    // where the walk over the edge's whole box meets it first
};

// The walk the T-junction search takes (set_cut_node_walk).
std::atomic<GmCutNodeWalk> g_cutNodeWalk{GmCutNodeWalk::Chosen};
std::atomic<long> g_cutNodeEdgesAsked{0};
std::atomic<long> g_cutNodeBoxesRead{0};
std::atomic<long> g_cutNodeEdgesSearched{0};

// The cut nodes, searchable by box: their tolerance boxes bucketed in a
// uniform grid of cells about half as wide as the pieces' faces (an edge
// or a face box then reads a few cells). Most boxes asked about lie in
// empty cells and are told so by the bucket sizes alone.
// A uniform grid of cells over a box, holding boxes by number: each box is
// entered in every cell it overlaps, a cell's entries stored together.
// Cells come by a monotone map clamped to the grid, so boxes that overlap
// share a cell. The T-junction search and the face-pair search keep their
// boxes in one each.
class BoxCells {
public:
    // Cells about `cell` wide over `all`, at most `maxCells` an axis, made
    // twice as wide until there are at most `budget` in all. A cell of no
    // size (all at one point, a flat or empty box) gives one cell.
    void shape(const GmBox &all, double cell, int maxCells, size_t budget)
    {
        m_all = all;
        const Vec3 size = all.max - all.min;
        if (!(cell > 0.0) || !std::isfinite(cell)) {
            cell = 1.0;
        }
        for (;;) {
            size_t total = 1;
            for (int k = 0; k < 3; ++k) {
                m_cells[k] = static_cast<int>(std::clamp(std::ceil(size[k] / cell), 1.0, double(maxCells)));
                m_scale[k] = size[k] > 0.0 ? m_cells[k] / size[k] : 0.0;
                total *= static_cast<size_t>(m_cells[k]);
            }
            if (total <= budget) {
                m_start.assign(total + 1, 0);
                return;
            }
            cell *= 2.0;
        }
    }

    // Enters each box i that take(i) accepts.
    template <typename Boxes, typename Take>
    void fill(const Boxes &boxes, Take &&take)
    {
        for (size_t i = 0; i < boxes.size(); ++i) {
            if (take(i)) {
                forCells(boxes[i], [&](size_t c) {
                    ++m_start[c + 1];
                    return false;
                });
            }
        }
        for (size_t c = 0; c + 1 < m_start.size(); ++c) {
            m_start[c + 1] += m_start[c];
        }
        m_items.resize(m_start.back());
        std::vector<uint32_t> at(m_start.begin(), m_start.end() - 1);
        for (size_t i = 0; i < boxes.size(); ++i) {
            if (take(i)) {
                forCells(boxes[i], [&](size_t c) {
                    m_items[at[c]++] = static_cast<uint32_t>(i);
                    return false;
                });
            }
        }
    }

    // How many cells a box would be entered in.
    size_t cellCount(const GmBox &b) const
    {
        size_t n = 1;
        for (int k = 0; k < 3; ++k) {
            n *= static_cast<size_t>(index(b.max[k], k) - index(b.min[k], k) + 1);
        }
        return n;
    }

    // Whether a cell a box overlaps holds an entry.
    bool occupied(const GmBox &b) const
    {
        return forCells(b, [&](size_t c) { return m_start[c + 1] > m_start[c]; });
    }

    // Calls visit(entry) for the entries of the cells a box overlaps (an
    // entry once per cell it is in) until it returns true; returns whether
    // one did.
    template <typename Visit>
    bool forEntries(const GmBox &b, Visit &&visit) const
    {
        return forEntries(cellsOf(b), visit);
    }

    // The cells a box overlaps, per axis the first and the last: found once
    // where one box is both counted and read.
    struct Cells {
        int from[3];
        int to[3];
    };
    Cells cellsOf(const GmBox &b) const
    {
        return {{index(b.min.x, 0), index(b.min.y, 1), index(b.min.z, 2)},
                {index(b.max.x, 0), index(b.max.y, 1), index(b.max.z, 2)}};
    }

    template <typename Visit>
    bool forEntries(const Cells &cells, Visit &&visit) const
    {
        return forSlots(cells, [&](uint32_t at) { return visit(m_items[at]); });
    }

    // As forEntries, with the place of each entry in the cells' list
    // (items()[at] is the entry): a caller may keep what it reads of
    // each entry in that order, and read it there in one run.
    template <typename Visit>
    bool forSlots(const Cells &cells, Visit &&visit) const
    {
        return forCells(cells, [&](size_t c) {
            for (uint32_t at = m_start[c]; at < m_start[c + 1]; ++at) {
                if (visit(at)) {
                    return true;
                }
            }
            return false;
        });
    }
    const std::vector<uint32_t> &items() const { return m_items; }
    // Per cell where its entries start in items(), and the end.
    const std::vector<uint32_t> &starts() const { return m_start; }
    // Calls visit(cell) for the cells until it returns true; returns
    // whether one did.
    template <typename Visit>
    bool forCellsOf(const Cells &cells, Visit &&visit) const
    {
        return forCells(cells, visit);
    }

    // Calls visit(entry) for the entries of those cells of the box `b`
    // (which holds the segment a-b) that the segment, widened by `widen`,
    // may pass through: every cell holding a point of the segment is among
    // them. A long slanting edge's box spans many cells its edge never
    // comes near.
    template <typename Visit>
    void forEntriesAlong(const GmBox &b, const Vec3 &a, const Vec3 &e, double widen, Visit &&visit) const
    {
        forSlotsAlong(b, a, e, widen, [&](uint32_t at) { visit(m_items[at]); });
    }
    template <typename Visit>
    void forSlotsAlong(const GmBox &b, const Vec3 &a, const Vec3 &e, double widen, Visit &&visit) const
    {
        const int x0 = index(b.min.x, 0), x1 = index(b.max.x, 0);
        const int y0 = index(b.min.y, 1), y1 = index(b.max.y, 1);
        const int z0 = index(b.min.z, 2), z1 = index(b.max.z, 2);
        const Vec3 d = e - a;
        // Narrows [t0, t1] to the part of the segment in slab i of axis k
        // (widened); false when none of it is.
        auto clip = [&](int k, int i, double &t0, double &t1) {
            if (m_cells[k] == 1) {
                return true;
            }
            const double lo = i == 0 ? -HUGE_VAL : m_all.min[k] + i / m_scale[k] - widen;
            const double hi = i == m_cells[k] - 1 ? HUGE_VAL : m_all.min[k] + (i + 1) / m_scale[k] + widen;
            if (d[k] == 0.0) {
                return a[k] >= lo && a[k] <= hi;
            }
            double u = (lo - a[k]) / d[k], v = (hi - a[k]) / d[k];
            if (u > v) {
                std::swap(u, v);
            }
            t0 = std::max(t0, u);
            t1 = std::min(t1, v);
            return t0 <= t1;
        };
        // The cells of axis k the segment's part [t0, t1] spans, within [lo, hi].
        auto span = [&](int k, double t0, double t1, int lo, int hi, int &from, int &to) {
            const double p = a[k] + t0 * d[k], q = a[k] + t1 * d[k];
            from = std::max(lo, index(std::min(p, q) - widen, k));
            to = std::min(hi, index(std::max(p, q) + widen, k));
        };
        for (int x = x0; x <= x1; ++x) {
            double tx0 = 0.0, tx1 = 1.0;
            if (!clip(0, x, tx0, tx1)) {
                continue;
            }
            int ya = 0, yb = 0;
            span(1, tx0, tx1, y0, y1, ya, yb);
            for (int y = ya; y <= yb; ++y) {
                double ty0 = tx0, ty1 = tx1;
                if (!clip(1, y, ty0, ty1)) {
                    continue;
                }
                int za = 0, zb = 0;
                span(2, ty0, ty1, z0, z1, za, zb);
                const size_t row = (static_cast<size_t>(x) * static_cast<size_t>(m_cells[1]) + static_cast<size_t>(y)) *
                                   static_cast<size_t>(m_cells[2]);
                for (int z = za; z <= zb; ++z) {
                    const size_t c = row + static_cast<size_t>(z);
                    for (uint32_t at = m_start[c]; at < m_start[c + 1]; ++at) {
                        visit(at);
                    }
                }
            }
        }
    }

    // The first cell, in forEntries' order, that both boxes overlap: where
    // forEntries(a) meets the entry of box b first.
    size_t firstSharedCell(const GmBox &a, const GmBox &b) const
    {
        const int x = std::max(index(a.min.x, 0), index(b.min.x, 0));
        const int y = std::max(index(a.min.y, 1), index(b.min.y, 1));
        const int z = std::max(index(a.min.z, 2), index(b.min.z, 2));
        return (static_cast<size_t>(x) * static_cast<size_t>(m_cells[1]) + static_cast<size_t>(y)) *
                   static_cast<size_t>(m_cells[2]) +
               static_cast<size_t>(z);
    }

private:
    int index(double v, int k) const
    {
        const double c = (v - m_all.min[k]) * m_scale[k];
        return c <= 0.0 ? 0 : (c >= m_cells[k] - 1 ? m_cells[k] - 1 : static_cast<int>(c));
    }
    // Calls visit(cell) for the cells of a box until it returns true;
    // returns whether one did.
    template <typename Visit>
    bool forCells(const GmBox &b, Visit &&visit) const
    {
        return forCells(cellsOf(b), visit);
    }
    template <typename Visit>
    bool forCells(const Cells &cells, Visit &&visit) const
    {
        for (int x = cells.from[0]; x <= cells.to[0]; ++x) {
            for (int y = cells.from[1]; y <= cells.to[1]; ++y) {
                const size_t row = (static_cast<size_t>(x) * static_cast<size_t>(m_cells[1]) + static_cast<size_t>(y)) *
                                   static_cast<size_t>(m_cells[2]);
                for (int z = cells.from[2]; z <= cells.to[2]; ++z) {
                    if (visit(row + static_cast<size_t>(z))) {
                        return true;
                    }
                }
            }
        }
        return false;
    }

    GmBox m_all;
    int m_cells[3] = {1, 1, 1};
    double m_scale[3] = {0.0, 0.0, 0.0};
    std::vector<uint32_t> m_start;  // per cell where its entries start, and the end
    std::vector<uint32_t> m_items;
};

class TjCutNodeSearch {
public:
    // Cells per axis at most, and in all at most this many per cut node
    // (beyond a floor): the cut of a fine pair stays a few cells per node.
    static constexpr int kMaxCells = 64;
    static constexpr size_t kCellsPerNode = 16;
    static constexpr size_t kCellsFloor = 4096;
    // Cells per axis at most of the grid edges are followed through.
    static constexpr int kFineCells = 128;
    // Entries in the cells of an edge's box up to which they are all read.
    static constexpr size_t kEntriesReadWhole = 128;

    // `edgeSize`: about how long the edges asked about are.
    TjCutNodeSearch(const std::vector<int> &cutNodes, const GmVertexPool &pool, double tol, double edgeSize)
        : m_cutNodes(cutNodes), m_pool(pool), m_tol(tol), m_boxes(BoxesOf(cutNodes, pool, tol, m_all))
    {
        const Vec3 size = m_all.max - m_all.min;
        const double span = std::max({size.x, size.y, size.z});
        m_grid.shape(m_all, std::max(edgeSize / 2.0, span / kMaxCells), kMaxCells,
                     kCellsPerNode * cutNodes.size() + kCellsFloor);
        m_grid.fill(m_boxes, [](size_t) { return true; });
        m_gridBoxes = BoxesInSlotOrder(m_grid);
        m_seen.assign(m_boxes.size(), 0);
        sortCells();
    }

    // Whether a box may hold a cut node (false: it holds none).
    bool near(const GmBox &b) const
    {
        return b.overlaps(m_all) && m_grid.occupied(b);
    }

    // The cut nodes near each edge of a loop.
    std::vector<TjHit> hitsOf(const GmLoopsView::Loop &loop)
    {
        std::vector<TjHit> hits;
        long asked = 0, read = 0;  // as chosen
        for (size_t i = 0; i < loop.size(); ++i) {
            int a = loop[i], b = loop[(i + 1 == loop.size() ? 0 : i + 1)];
            const Vec3 &pa = m_pool[a], &pb = m_pool[b];
            GmBox eb;  // the edge's box widened by the tolerance
            for (int k = 0; k < 3; ++k) {
                eb.min[k] = std::min(pa[k], pb[k]) - m_tol;
                eb.max[k] = std::max(pa[k], pb[k]) + m_tol;
            }
            if (!eb.overlaps(m_all)) {
                continue;
            }
            const size_t first = hits.size();
            const GmCutNodeWalk walk = g_cutNodeWalk.load(std::memory_order_relaxed);
            EdgeNodes *known = nullptr;
            if (walk == GmCutNodeWalk::Chosen) {
                known = &edgeNodes(static_cast<uint32_t>(std::min(a, b)), static_cast<uint32_t>(std::max(a, b)));
                if (hitsAsBefore(*known, i, pa, pb, eb, hits)) {
                    ++asked;
                    read += known->count;
                    continue;
                }
            }
            ++m_edgesSearched;
            // The nodes of the cells the box reads, each once (a node's box
            // may lie in several cells): marked with the edge's stamp as
            // met, not gathered and sorted.
            if (++m_stamp == 0) {
                std::fill(m_seen.begin(), m_seen.end(), 0);
                m_stamp = 1;
            }
            // Most nodes read lie off the edge's box: that test comes
            // first, and only a node inside it is marked as met (one off
            // it is passed over wherever it is read again). The test reads
            // the nodes' boxes in the grid's own order, one run per cell.
            auto meet = [&](uint32_t k) {
                if (m_seen[k] == m_stamp) {
                    return false;
                }
                m_seen[k] = m_stamp;
                const int x = m_cutNodes[k];
                if (x == a || x == b) {
                    return false;
                }
                if (known) {
                    m_edgeNodeStore.push_back(k);
                }
                double t;
                const double dist = SegDist3D(m_pool[x], pa, pb, &t);
                if (dist < m_tol && t > 0.0 && t < 1.0) {
                    hits.push_back({i, t, dist, x, k});
                }
                return false;
            };
            auto meetIn = [&](const BoxCells &grid, const std::vector<GmBox> &boxes) {
                return [&](uint32_t at) { return boxes[at].overlaps(eb) && meet(grid.items()[at]); };
            };
            // Few nodes in the edge's box are read at once: following the
            // edge cell by cell costs more than it spares there. As chosen,
            // a crowded cell is read only where its nodes' boxes may reach
            // the edge's along the axis they are sorted on.
            const BoxCells::Cells cells = m_grid.cellsOf(eb);
            const bool crowded = !m_cellAxis.empty();  // some cell sorted
            if (walk == GmCutNodeWalk::WholeBoxes) {
                m_grid.forSlots(cells, meetIn(m_grid, m_gridBoxes));
                continue;
            }
            if (walk == GmCutNodeWalk::Chosen) {
                ++asked;
                // The cells read one by one as their entries are counted:
                // most edges read a few, and a count of them all first
                // walked the cells twice. Past kEntriesReadWhole what was
                // met is taken back (a fresh stamp forgets it) and the edge
                // is followed instead, as if it had been counted first.
                const std::vector<uint32_t> &start = m_grid.starts();
                size_t entries = 0;
                long readHere = 0;
                bool sorted = false;  // whether a cell was read out of the grid's order
                const bool over = m_grid.forCellsOf(cells, [&](size_t c) {
                    const uint32_t from = start[c], to = start[c + 1];
                    entries += to - from;
                    if (entries > kEntriesReadWhole) {
                        return true;
                    }
                    if (!crowded) {
                        for (uint32_t at = from; at < to; ++at) {
                            if (m_gridBoxes[at].overlaps(eb)) {
                                meet(m_grid.items()[at]);
                            }
                        }
                        readHere += to - from;
                    } else {
                        sorted = readCell(c, eb, meet, readHere) || sorted;
                    }
                    return false;
                });
                if (!over) {
                    read += readHere;
                    if (sorted) {
                        inWalkOrder(hits, first, eb);
                    }
                    keepNodes(known);
                    continue;
                }
                hits.erase(hits.begin() + static_cast<std::ptrdiff_t>(first), hits.end());
                if (known) {
                    m_edgeNodeStore.resize(known->start);
                }
                if (++m_stamp == 0) {
                    std::fill(m_seen.begin(), m_seen.end(), 0);
                    m_stamp = 1;
                }
            }
            // Only the cells along the edge: a node near the edge lies in
            // one of them (the hits put in the plain walk's order).
            if (!m_fineMade) {
                // Edges are followed cell by cell through a finer grid of
                // its own: cells as wide as the faces hold hundreds of
                // nodes each where a cut runs along long faces (a turned
                // copy of a cylinder), and an edge through them read every
                // one.
                const Vec3 size = m_all.max - m_all.min;
                const double span = std::max({size.x, size.y, size.z});
                m_fine.shape(m_all, span / kFineCells, kFineCells, kCellsPerNode * m_boxes.size() + kCellsFloor);
                m_fine.fill(m_boxes, [](size_t) { return true; });
                m_fineBoxes = BoxesInSlotOrder(m_fine);
                m_fineMade = true;
            }
            m_fine.forSlotsAlong(eb, pa, pb, m_tol, [&](uint32_t at) {
                ++read;
                return m_fineBoxes[at].overlaps(eb) && meet(m_fine.items()[at]);
            });
            inWalkOrder(hits, first, eb);
            keepNodes(known);
        }
        if (asked > 0) {
            g_cutNodeEdgesAsked.fetch_add(asked, std::memory_order_relaxed);
            g_cutNodeBoxesRead.fetch_add(read, std::memory_order_relaxed);
        }
        return hits;
    }

    ~TjCutNodeSearch() { g_cutNodeEdgesSearched.fetch_add(m_edgesSearched, std::memory_order_relaxed); }

private:
    // Cells holding more entries than this are read through their sorted
    // copy; fewer are read whole.
    static constexpr uint32_t kSortedFrom = 32;

    // The nodes an edge's box holds (its ends aside), by the edge's ends:
    // nearly every edge near the cut is asked about twice, once from the
    // piece on each side, and its box is the same both ways. The nodes are
    // a run of m_edgeNodeStore.
    static constexpr uint32_t kNotSearched = ~0u;
    struct EdgeNodes {
        uint64_t key = ~0ull;  // ~0: a free slot
        uint32_t start = 0;
        uint32_t count = kNotSearched;
    };
    EdgeNodes &edgeNodes(uint32_t lo, uint32_t hi)
    {
        if (2 * (m_edgesKnown + 1) > m_edges.size()) {
            std::vector<EdgeNodes> old = std::move(m_edges);
            m_edges.assign(std::max<size_t>(1024, 2 * old.size()), EdgeNodes());
            m_edgesKnown = 0;
            for (const EdgeNodes &e : old) {
                if (e.key != ~0ull) {
                    EdgeNodes &slot = edgeNodes(static_cast<uint32_t>(e.key >> 32), static_cast<uint32_t>(e.key));
                    slot.start = e.start;
                    slot.count = e.count;
                }
            }
        }
        const uint64_t key = (static_cast<uint64_t>(lo) << 32) | hi;
        const size_t mask = m_edges.size() - 1;
        const uint64_t h = key * 0x9E3779B97F4A7C15ull;
        size_t s = static_cast<size_t>(h ^ (h >> 32)) & mask;
        while (m_edges[s].key != key && m_edges[s].key != ~0ull) {
            s = (s + 1) & mask;
        }
        if (m_edges[s].key != key) {
            m_edges[s].key = key;
            ++m_edgesKnown;
        }
        return m_edges[s];
    }

    // An edge asked about before, from the piece on its other side, has
    // the nodes its box holds (its ends aside) read from what that search
    // kept; only their distances are worked out again, along this edge's
    // own direction. Returns false for an edge not searched yet, whose
    // nodes are then kept from m_edgeNodeStore's end on.
    bool hitsAsBefore(EdgeNodes &known, size_t i, const Vec3 &pa, const Vec3 &pb, const GmBox &eb,
                      std::vector<TjHit> &hits)
    {
        if (known.count == kNotSearched) {
            known.start = static_cast<uint32_t>(m_edgeNodeStore.size());
            return false;
        }
        const size_t first = hits.size();
        for (uint32_t n = known.start; n < known.start + known.count; ++n) {
            const uint32_t k = m_edgeNodeStore[n];
            const int x = m_cutNodes[k];
            double t;
            const double dist = SegDist3D(m_pool[x], pa, pb, &t);
            if (dist < m_tol && t > 0.0 && t < 1.0) {
                hits.push_back({i, t, dist, x, k});
            }
        }
        inWalkOrder(hits, first, eb);
        return true;
    }
    // Once an edge's nodes are all met, what its record keeps of them.
    void keepNodes(EdgeNodes *known) const
    {
        if (known) {
            known->count = static_cast<uint32_t>(m_edgeNodeStore.size()) - known->start;
        }
    }

    // The hits of one edge from `first` on put in the order the plain walk
    // over the edge's whole box finds them (by the first cell of the box
    // that holds the node, then by the node's entry), on which the choice
    // between equally near edges rests.
    void inWalkOrder(std::vector<TjHit> &hits, size_t first, const GmBox &eb) const
    {
        if (hits.size() - first > 1) {
            for (size_t h = first; h < hits.size(); ++h) {
                hits[h].order = m_grid.firstSharedCell(eb, m_boxes[hits[h].entry]);
            }
            std::sort(hits.begin() + static_cast<std::ptrdiff_t>(first), hits.end(),
                      [](const TjHit &p, const TjHit &q) {
                          return p.order != q.order ? p.order < q.order : p.entry < q.entry;
                      });
        }
    }

    // Where a cut runs as a ring through a box mostly empty, the grid's
    // budget of cells left each cell holding dozens of nodes, nearly all
    // of them read and passed over for every short edge asked about. A
    // copy of each crowded cell's entries sorted along the axis its nodes
    // spread most on lets an edge read only those whose boxes may reach
    // its own along that axis.
    void sortCells()
    {
        const std::vector<uint32_t> &start = m_grid.starts();
        bool crowded = false;
        for (size_t c = 0; c + 1 < start.size() && !crowded; ++c) {
            crowded = start[c + 1] - start[c] > kSortedFrom;
        }
        if (!crowded) {
            return;  // every cell is read whole, in the grid's order
        }
        m_sortedEntries = m_grid.items();
        m_sortedBoxes = m_gridBoxes;
        m_cellAxis.assign(start.size() - 1, 0);
        // The widest of the boxes on each axis, doubled: a box reaching
        // past a coordinate starts at most that far before it.
        for (const GmBox &b : m_boxes) {
            for (int k = 0; k < 3; ++k) {
                m_reach[k] = std::max(m_reach[k], 2.0 * (b.max[k] - b.min[k]));
            }
        }
        std::vector<uint32_t> order;
        std::vector<uint32_t> entries;
        std::vector<GmBox> boxes;
        for (size_t c = 0; c + 1 < start.size(); ++c) {
            const uint32_t from = start[c], to = start[c + 1];
            if (to - from <= kSortedFrom) {
                continue;
            }
            GmBox spread;
            for (uint32_t at = from; at < to; ++at) {
                spread.extend(m_gridBoxes[at].min);
            }
            const Vec3 size = spread.max - spread.min;
            const int axis = size.x >= size.y && size.x >= size.z ? 0 : (size.y >= size.z ? 1 : 2);
            m_cellAxis[c] = static_cast<uint8_t>(axis);
            order.resize(to - from);
            std::iota(order.begin(), order.end(), from);
            std::sort(order.begin(), order.end(), [&](uint32_t p, uint32_t q) {
                const double u = m_gridBoxes[p].min[axis], v = m_gridBoxes[q].min[axis];
                return u != v ? u < v : p < q;
            });
            for (size_t k = 0; k < order.size(); ++k) {
                m_sortedEntries[from + k] = m_grid.items()[order[k]];
                m_sortedBoxes[from + k] = m_gridBoxes[order[k]];
            }
        }
    }
    // Calls meet(entry) for the entries of cell c whose boxes overlap b,
    // adding to `read` how many boxes it read; returns whether it read them
    // in their sorted order.
    template <typename Meet>
    bool readCell(size_t c, const GmBox &b, Meet &&meet, long &read) const
    {
        const std::vector<uint32_t> &start = m_grid.starts();
        uint32_t at = start[c];
        const uint32_t to = start[c + 1];
        if (to - at > kSortedFrom) {
            const int axis = m_cellAxis[c];
            const double lo = b.min[axis] - m_reach[axis];
            at = static_cast<uint32_t>(
                std::partition_point(m_sortedBoxes.begin() + at, m_sortedBoxes.begin() + to,
                                     [&](const GmBox &box) { return box.min[axis] < lo; }) -
                m_sortedBoxes.begin());
            const uint32_t from = at;
            for (; at < to && m_sortedBoxes[at].min[axis] <= b.max[axis]; ++at) {
                if (m_sortedBoxes[at].overlaps(b)) {
                    meet(m_sortedEntries[at]);
                }
            }
            read += at - from;
            return true;
        }
        read += to - at;
        for (; at < to; ++at) {
            if (m_gridBoxes[at].overlaps(b)) {
                meet(m_grid.items()[at]);
            }
        }
        return false;
    }

    std::vector<GmBox> BoxesInSlotOrder(const BoxCells &grid) const
    {
        std::vector<GmBox> boxes;
        boxes.reserve(grid.items().size());
        for (uint32_t k : grid.items()) {
            boxes.push_back(m_boxes[k]);
        }
        return boxes;
    }
    static std::vector<GmBox> BoxesOf(const std::vector<int> &cutNodes, const GmVertexPool &pool, double tol,
                                      GmBox &all)
    {
        std::vector<GmBox> boxes;
        boxes.reserve(cutNodes.size());
        for (int id : cutNodes) {
            GmBox b;
            b.extend(pool[id]);
            b = b.widened(tol);
            all.extend(b);
            boxes.push_back(b);
        }
        return boxes;
    }
    const std::vector<int> &m_cutNodes;
    const GmVertexPool &m_pool;
    double m_tol;
    GmBox m_all;
    std::vector<GmBox> m_boxes;
    BoxCells m_grid;
    BoxCells m_fine;  // made when an edge is first followed
    bool m_fineMade = false;
    // The cut nodes' boxes in each grid's order of entries.
    std::vector<GmBox> m_gridBoxes;
    // The grid's entries and their boxes again, those of a crowded cell
    // sorted along m_cellAxis of it (sortCells; empty while no cell is).
    std::vector<uint32_t> m_sortedEntries;
    std::vector<GmBox> m_sortedBoxes;
    std::vector<uint8_t> m_cellAxis;
    double m_reach[3] = {0.0, 0.0, 0.0};
    std::vector<GmBox> m_fineBoxes;
    std::vector<uint32_t> m_seen;  // per cut node: the stamp of the edge that last met it
    uint32_t m_stamp = 0;
    std::vector<EdgeNodes> m_edges;  // open addressing on the edge's ends
    size_t m_edgesKnown = 0;
    std::vector<uint32_t> m_edgeNodeStore;
    long m_edgesSearched = 0;
};

// The hits of every loop of the pieces, in piece order (most loops have
// none: they are kept apart, `slot` telling for each loop where its hits
// are or -1). A node within the tolerance of two edges of one loop that
// meet at a node v cannot be told from v: it is aliased to v.
struct TjLoopHits {
    std::vector<std::vector<TjHit>> hits;
    std::vector<int32_t> slot;
};

TjLoopHits TjFindHits(GmImprint &im, TjCutNodeSearch &search, double tol, std::unordered_map<int, int> &alias)
{
    TjLoopHits out;
    for (int op = 0; op < 2; ++op) {
        for (GmPiece &piece : im.pieces(op)) {
            // A piece's nodes lie in its face's box (widened by the
            // tolerance) up to the tolerance points merge by, and its edges'
            // boxes are widened by one more: a face box clear of the cut
            // cells by three tolerances has no cut node near any edge.
            const bool nearCut = search.near(im.faces(op)[static_cast<size_t>(piece.face)].box.widened(3.0 * tol));
            for (const auto &loop : im.loopsOf(op, piece)) {
                std::vector<TjHit> hits = nearCut ? search.hitsOf(loop) : std::vector<TjHit>();
                if (hits.empty()) {
                    out.slot.push_back(-1);
                    continue;
                }
                for (size_t i = 0; i < hits.size(); ++i) {
                    for (size_t j = i + 1; j < hits.size(); ++j) {
                        if (hits[i].id != hits[j].id || hits[i].edge == hits[j].edge) {
                            continue;
                        }
                        size_t n = loop.size();
                        size_t e1 = hits[i].edge, e2 = hits[j].edge;
                        int shared = -1;
                        if ((e1 + 1) % n == e2) {
                            shared = loop[e2];
                        } else if ((e2 + 1) % n == e1) {
                            shared = loop[e1];
                        }
                        if (shared >= 0 && !alias.count(hits[i].id)) {
                            alias[hits[i].id] = shared;
                        }
                    }
                }
                out.slot.push_back(static_cast<int32_t>(out.hits.size()));
                out.hits.push_back(std::move(hits));
            }
        }
    }
    return out;
}

int TjResolve(const std::unordered_map<int, int> &alias, int id)
{
    for (int guard = 0; guard < 8; ++guard) {
        auto it = alias.find(id);
        if (it == alias.end()) {
            break;
        }
        id = it->second;
    }
    return id;
}

// Puts the aliases into the pieces' loops (and cleans them; a piece whose
// outer loop collapses goes). Returns, per loop of the pieces after it,
// the index of its hits found before when the loop came through
// unchanged, else -1 (to be found again).
std::vector<long> TjApplyAliases(GmImprint &im, const std::unordered_map<int, int> &alias)
{
    std::vector<long> hitsAt;
    std::vector<uint8_t> aliased(static_cast<size_t>(im.pool().size()), 0);
    for (const auto &[from, to] : alias) {
        aliased[static_cast<size_t>(from)] = 1;
    }
    // Whether aliasing or cleaning changes the loop: only such loops are
    // copied and rebuilt, the rest (nearly all) stay as they are.
    auto changes = [&](const auto &l) {
        const size_t n = l.size();
        for (size_t i = 0; i < n; ++i) {
            if (aliased[static_cast<size_t>(l[i])] || l[i] == l[(i + 1) % n] ||
                (n >= 3 && l[(i + n - 1) % n] == l[(i + 1) % n])) {
                return true;
            }
        }
        return false;
    };
    long original = 0;
    for (int op = 0; op < 2; ++op) {
        GmPieces kept;
        kept.reserve(im.pieces(op).size());
        for (GmPiece &piece : im.pieces(op)) {
            bool touched = false;
            for (const auto &l : im.loopsOf(op, piece)) {
                touched = touched || changes(l);
            }
            if (!touched) {
                for (size_t li = 0; li < im.loopsOf(op, piece).size(); ++li) {
                    hitsAt.push_back(original++);
                }
                kept.push_back(std::move(piece));
                continue;
            }
            im.ownLoops(op, piece);
            std::vector<std::vector<int>> loops;
            std::vector<uint8_t> asInFace;
            std::vector<long> at;
            for (size_t li = 0; li < piece.loops.size(); ++li) {
                const long index = original++;
                if (!changes(piece.loops[li])) {
                    loops.push_back(std::move(piece.loops[li]));
                    asInFace.push_back(piece.loopAsInFace(li));
                    at.push_back(index);
                    continue;
                }
                std::vector<int> l = piece.loops[li];
                for (int &id : l) {
                    id = TjResolve(alias, id);
                }
                CleanLoop(l);
                if (l.size() >= 3) {
                    loops.push_back(std::move(l));
                    asInFace.push_back(0);
                    at.push_back(-1);
                } else if (li == 0) {
                    loops.clear();
                    asInFace.clear();
                    at.clear();
                    original += static_cast<long>(piece.loops.size() - li - 1);
                    break;
                }
            }
            if (!loops.empty()) {
                piece.loops = std::move(loops);
                if (std::find(asInFace.begin(), asInFace.end(), 1) == asInFace.end()) {
                    asInFace.clear();
                }
                piece.asInFace = std::move(asInFace);
                hitsAt.insert(hitsAt.end(), at.begin(), at.end());
                kept.push_back(std::move(piece));
            }
        }
        im.pieces(op) = std::move(kept);
    }
    return hitsAt;
}

// Puts each hit node (not aliased away) into the one edge of the loop
// nearest to it, in order along the edge.
void TjInsertHits(std::vector<int> &loop, const std::vector<TjHit> &hits, const std::unordered_map<int, int> &alias)
{
    std::unordered_map<int, size_t> best;
    for (size_t i = 0; i < hits.size(); ++i) {
        if (alias.count(hits[i].id)) {
            continue;
        }
        auto it = best.find(hits[i].id);
        if (it == best.end() || hits[i].dist < hits[it->second].dist) {
            best[hits[i].id] = i;
        }
    }
    std::vector<std::vector<TjHit>> perEdge(loop.size());
    for (auto &[id, i] : best) {
        if (std::find(loop.begin(), loop.end(), id) == loop.end()) {
            perEdge[hits[i].edge].push_back(hits[i]);
        }
    }
    std::vector<int> out;
    for (size_t i = 0; i < loop.size(); ++i) {
        out.push_back(loop[i]);
        auto &h = perEdge[i];
        // Two nodes at the same place along the edge in the order of their
        // ids, whatever order they were found in.
        std::sort(h.begin(), h.end(), [](const TjHit &p, const TjHit &q) { return p.t != q.t ? p.t < q.t : p.id < q.id; });
        for (const TjHit &x : h) {
            out.push_back(x.id);
        }
    }
    loop = std::move(out);
}

}  // namespace

void set_cut_node_walk(GmCutNodeWalk walk) { g_cutNodeWalk = walk; }

long whole_faces_copied() { return g_wholeFacesCopied.load(); }
long inside_test_face_visits() { return g_insideTestFaceVisits.load(); }
long cut_node_edges_asked() { return g_cutNodeEdgesAsked.load(); }
long cut_node_boxes_read() { return g_cutNodeBoxesRead.load(); }
long cut_node_edges_searched() { return g_cutNodeEdgesSearched.load(); }

void GmImprint::fixTJunctions()
{
    std::sort(m_cutNodes.begin(), m_cutNodes.end());
    m_cutNodes.erase(std::unique(m_cutNodes.begin(), m_cutNodes.end()), m_cutNodes.end());
    if (m_cutNodes.empty()) {
        return;
    }
    // The pieces' edges are no longer than their faces' boxes are wide.
    double faceSize = 0.0;
    size_t faceCount = 0;
    for (int op = 0; op < 2; ++op) {
        for (const GmPolyFace &f : m_faces[op]) {
            faceSize += std::max({f.box.max.x - f.box.min.x, f.box.max.y - f.box.min.y, f.box.max.z - f.box.min.z});
        }
        faceCount += m_faces[op].size();
    }
    TjCutNodeSearch search(m_cutNodes, m_pool, m_tol, faceCount > 0 ? faceSize / static_cast<double>(faceCount) : 0.0);
    // Aliased nodes become their node everywhere (both operands), so that
    // neighbouring faces agree on where they lie.
    std::unordered_map<int, int> alias;
    TjLoopHits loopHits = TjFindHits(*this, search, m_tol, alias);
    std::vector<long> hitsAt;
    if (!alias.empty()) {
        hitsAt = TjApplyAliases(*this, alias);
        std::vector<uint64_t> cut;
        cut.reserve(m_cutEdges.size());
        for (uint64_t k : m_cutEdges) {
            int a = TjResolve(alias, static_cast<int>(k >> 32)), b = TjResolve(alias, static_cast<int>(k & 0xFFFFFFFFu));
            if (a != b) {
                cut.push_back(edgeKey(a, b));
            }
        }
        m_cutEdges = std::move(cut);
    }
    size_t loopAt = 0;
    for (int op = 0; op < 2; ++op) {
        for (GmPiece &piece : m_pieces[op]) {
            const size_t loopCount = loopsOf(op, piece).size();
            for (size_t li = 0; li < loopCount; ++li) {
                const long at = alias.empty() ? static_cast<long>(loopAt) : hitsAt[loopAt];
                ++loopAt;
                std::vector<TjHit> hits;
                if (at < 0) {
                    hits = search.hitsOf(loopsOf(op, piece)[li]);
                } else if (loopHits.slot[static_cast<size_t>(at)] >= 0) {
                    hits = std::move(loopHits.hits[static_cast<size_t>(loopHits.slot[static_cast<size_t>(at)])]);
                }
                if (hits.empty()) {
                    continue;
                }
                ownLoops(op, piece);  // its own copy, to take the nodes
                TjInsertHits(piece.loops[li], hits, alias);
                if (li < piece.asInFace.size()) {
                    piece.asInFace[li] = 0;  // nodes of a cut now lie on it
                }
            }
        }
    }
}

std::vector<std::vector<int>> &GmImprint::ownLoops(int operand, GmPiece &piece)
{
    if (piece.sharesFace || piece.storedLoops > 0) {
        piece.loops = loopsOf(operand, piece).lists();
        piece.sharesFace = false;
        piece.storedLoops = 0;
    }
    return piece.loops;
}

std::vector<std::vector<int>> GmImprint::takeLoops(int operand, GmPiece &piece)
{
    if (piece.storedLoops > 0) {
        return loopsOf(operand, piece).lists();
    }
    return std::move(piece.sharesFace ? m_faces[operand][static_cast<size_t>(piece.face)].loops : piece.loops);
}

void GmImprint::releaseWork()
{
    for (int op = 0; op < 2; ++op) {
        GmPolyFaces().swap(m_faces[op]);
        GmPieces().swap(m_pieces[op]);
        std::vector<GmFaceMeetings>().swap(m_met[op]);
    }
    m_pieceLoops = GmPieceLoops();
    std::vector<uint64_t>().swap(m_cutEdges);
    std::vector<uint32_t>().swap(m_cutStart);
    std::vector<uint32_t>().swap(m_cutUpper);
    std::vector<int>().swap(m_cutNodes);
    m_pool.freeze();
}

// Which faces of each operand may meet the other's surface: those whose
// box, widened by a margin past every tolerance the imprint meets, pairs
// and matches nodes by, touches a cell of the coarse grid that a face of
// the other operand touches. The test is one-sided (a face it calls near
// may meet nothing) and misses none: the others are whole.
void GmImprint::tableFaces(const std::vector<GmFace *> &live, int op, double margin,
                           std::vector<GmBox, GmLargeAllocator<GmBox>> &boxes, GmBox &all, double &faceSize)
{
    boxes.reserve(live.size());
    FaceTable &table = m_table[op];
    table = FaceTable();
    // About a loop of three or four uses per face.
    table.faceLoops.reserve(live.size() + 1);
    table.loopUses.reserve(live.size() + 1);
    table.nodeIds.reserve(4 * live.size());
    table.edgeIds.reserve(4 * live.size());
    // Where A's far faces are left, its nodes are keyed by the order the
    // faces read meet them, not by id: the tables by key (here and in the
    // extraction) follow the faces read, not every node A ever numbered.
    const bool dense = leaving(op);
    std::unordered_map<uint32_t, uint32_t> &keys = table.keys;
    if (dense) {
        keys.reserve(4 * live.size());
    }
    table.loopBoxes.reserve(live.size());
    table.farEdge2.reserve(live.size());
    // Holes are set apart from the cut on a face of many (arrange()): those
    // of A off B's box need no key, where B's box is known first.
    const bool holesApart = dense && m_holesApartInTable && !m_aboutB.empty();
    for (const GmFace *f : live) {
        GmBox b;
        double farEdge2 = HUGE_VAL;
        if (holesApart && f->loops.size() > kHolesArrangedAlways) {
            const size_t firstLoop = table.loopBoxes.size();
            tableFaceApart(f, table, farEdge2);
            for (size_t l = firstLoop; l < table.loopBoxes.size(); ++l) {
                b.extend(table.loopBoxes[l]);
            }
        } else {
            for (const GmLoop *l : f->loops) {
                GmBox &loopBox = table.loopBoxes.emplace_back();
                for (const GmEdgeRef *u : l->uses) {
                    const GmNode *n = u->start();
                    uint32_t key = n->id;
                    if (dense) {
                        const auto [at, fresh] = keys.try_emplace(n->id, static_cast<uint32_t>(table.byId.size()));
                        key = at->second;
                        if (fresh) {
                            table.byId.push_back(n);
                        }
                    } else {
                        if (n->id >= table.byId.size()) {
                            table.byId.resize(std::max<size_t>(n->id + 1, 2 * table.byId.size()), nullptr);
                        }
                        table.byId[n->id] = n;
                    }
                    table.nodeIds.push_back(key);
                    table.edgeIds.push_back(u->edge->id);
                    loopBox.extend(n->position - m_origin);
                }
                b.extend(loopBox);
                table.loopUses.push_back(static_cast<uint32_t>(table.nodeIds.size()));
            }
        }
        table.farEdge2.push_back(farEdge2);
        table.faceLoops.push_back(static_cast<uint32_t>(table.loopUses.size() - 1));
        if (!b.empty()) {
            b = b.widened(margin);
            all.extend(b);
            faceSize += std::max({b.max.x - b.min.x, b.max.y - b.min.y, b.max.z - b.min.z});
        }
        boxes.push_back(b);
    }
    if (op == 0) {
        g_aUsesKeyed += static_cast<long>(table.nodeIds.size() - table.farNodes.size());
    }
}

void GmImprint::tableFaceApart(const GmFace *f, FaceTable &table, double &farEdge2)
{
    // The face's loops read once into scratch lists, stage by stage (the
    // loops' uses, their edges, the edges' nodes), each pass fetching the
    // records a few places ahead: the loops, uses, edges and nodes of a face
    // drilled step after step lie all over the heap, and read one use after
    // the other every record was a cache miss waited for.
    constexpr size_t kAhead = 16;
    const size_t loopCount = f->loops.size();
    std::vector<const GmEdgeRef *> refs;
    std::vector<uint32_t> loopStart;
    loopStart.reserve(loopCount + 1);
    loopStart.push_back(0);
    for (size_t li = 0; li < loopCount; ++li) {
        if (li + kAhead < loopCount) {
            __builtin_prefetch(f->loops[li + kAhead]);
        }
        const GmLoop *l = f->loops[li];
        refs.insert(refs.end(), l->uses.begin(), l->uses.end());
        loopStart.push_back(static_cast<uint32_t>(refs.size()));
    }
    const size_t useCount = refs.size();
    std::vector<const GmEdge *> edges(useCount);
    std::vector<uint8_t> reversed(useCount);
    for (size_t k = 0; k < useCount; ++k) {
        if (k + kAhead < useCount) {
            __builtin_prefetch(refs[k + kAhead]);
        }
        edges[k] = refs[k]->edge;
        reversed[k] = refs[k]->reversed;
    }
    struct Use {
        const GmNode *node;
        uint32_t edge;
    };
    std::vector<Use> uses(useCount);
    for (size_t k = 0; k < useCount; ++k) {
        if (k + kAhead < useCount) {
            __builtin_prefetch(edges[k + kAhead]);
        }
        uses[k] = {reversed[k] ? edges[k]->node2 : edges[k]->node1, edges[k]->id};
    }
    for (size_t k = 0; k < std::min(kAhead, useCount); ++k) {
        __builtin_prefetch(&uses[k].node->position);
        __builtin_prefetch(&uses[k].node->id);
    }
    // Each node's position and id as read here: the pass that tables the
    // loops reads them off these lists, not off the nodes again.
    std::vector<Vec3> at(useCount);
    std::vector<uint32_t> ids(useCount);
    // Per loop its box and whether it is plain (three uses or more, no
    // node next to itself): a hole is far only on a face that sets holes
    // apart, which takeNeighboursOfNear() and arrange() tell by its plain
    // loops.
    std::vector<GmBox> loopBoxes(loopCount);
    std::vector<uint8_t> plain(loopCount);
    size_t plainLoops = 0;
    for (size_t li = 0; li < loopCount; ++li) {
        const uint32_t begin = loopStart[li], end = loopStart[li + 1];
        bool isPlain = end - begin >= 3;
        for (uint32_t k = begin; k < end; ++k) {
            if (k + kAhead < useCount) {
                __builtin_prefetch(&uses[k + kAhead].node->position);
                __builtin_prefetch(&uses[k + kAhead].node->id);
            }
            isPlain = isPlain && uses[k].node != uses[k == begin ? end - 1 : k - 1].node;
            at[k] = uses[k].node->position;
            ids[k] = uses[k].node->id;
            loopBoxes[li].extend(at[k] - m_origin);
        }
        plain[li] = isPlain;
        plainLoops += isPlain;
    }
    const bool setsHolesApart = plainLoops > kHolesArrangedAlways;
    std::unordered_map<uint32_t, uint32_t> &keys = table.keys;
    for (size_t li = 0; li < loopBoxes.size(); ++li) {
        table.loopBoxes.push_back(loopBoxes[li]);
        const bool far =
            setsHolesApart && li > 0 && plain[li] && !loopBoxes[li].empty() && !loopBoxes[li].overlaps(m_aboutB);
        const uint32_t begin = loopStart[li], end = loopStart[li + 1];
        for (uint32_t k = begin; k < end; ++k) {
            const GmNode *n = uses[k].node;
            if (far) {
                table.nodeIds.push_back(kFarUse | static_cast<uint32_t>(table.farNodes.size()));
                table.farNodes.push_back(n);
                table.farNodeIds.push_back(ids[k]);
                table.farPoints.push_back(at[k] - m_origin);
                // As keepNearFeatures() measures the edges of a loop read.
                const Vec3 &p = at[k], &q = at[k == begin ? end - 1 : k - 1];
                const double d2 = (p - q).Dot(p - q);
                if (d2 > 0.0 && d2 < farEdge2) {
                    farEdge2 = d2;
                }
            } else {
                const auto [key, fresh] = keys.try_emplace(ids[k], static_cast<uint32_t>(table.byId.size()));
                if (fresh) {
                    table.byId.push_back(n);
                }
                table.nodeIds.push_back(key->second);
            }
            table.edgeIds.push_back(uses[k].edge);
        }
        table.loopUses.push_back(static_cast<uint32_t>(table.nodeIds.size()));
    }
}

namespace {
// A box about the imprint's origin where the operand stands, a little
// wider: each box about the origin that meets `box` meets it (the
// subtraction of the origin rounds).
GmBox WorldBoxAbout(const GmBox &box, const Vec3 &origin)
{
    if (box.empty()) {
        return box;
    }
    double reach = std::max({std::abs(origin.x), std::abs(origin.y), std::abs(origin.z)});
    for (int k = 0; k < 3; ++k) {
        for (double v : {box.min[k], box.max[k]}) {
            if (std::isfinite(v)) {
                reach = std::max(reach, std::abs(v));
            }
        }
    }
    const double slack = 1e-12 * (1.0 + reach);
    GmBox world;
    world.min = box.min + origin;
    world.max = box.max + origin;
    return world.widened(slack);
}
}  // namespace

void GmImprint::leaveFarFacesOfA(std::shared_ptr<const GmFaceBoxIndex> index) { m_leftIndex = std::move(index); }

bool GmImprint::leftInPlace(const GmFace *f) const
{
    return m_leftIndex && m_leftIndex->holds(f) && !std::binary_search(m_readOfA.begin(), m_readOfA.end(), f->id);
}

template <typename Visit>
void GmImprint::forLeftFaces(const GmBox &box, Visit &&visit) const
{
    m_leftIndex->query(WorldBoxAbout(box, m_origin), [&](const GmFace *f) {
        if (!std::binary_search(m_readOfA.begin(), m_readOfA.end(), f->id)) {
            ++g_leftFacesPassed;
            visit(f);
        }
    });
}

const std::vector<const GmFace *> &GmImprint::leftFaces() const
{
    if (!m_leftListed) {
        m_leftListed = true;
        m_leftList.reserve(m_leftCount);
        m_leftIndex->forEach([&](const GmFace *f) {
            if (!std::binary_search(m_readOfA.begin(), m_readOfA.end(), f->id)) {
                m_leftList.push_back(f);
            }
        });
    }
    return m_leftList;
}

// Which faces of each operand may meet the other's surface: those whose
// box, widened by a margin past every tolerance the imprint meets, pairs
// and matches nodes by, touches a cell of the coarse grid that a face of
// the other operand touches. The test is one-sided (a face it calls near
// may meet nothing) and misses none: the others are whole. Where A's far
// faces are left in place, only A's faces whose boxes may meet B's are
// read; the index tells the box and the sizes of all of them, as reading
// them would.
void GmImprint::findNearFaces(std::vector<GmFace *> (&live)[2], std::vector<uint8_t> (&near)[2])
{
    const double margin = 4.0 * m_tol;
    std::vector<GmBox, GmLargeAllocator<GmBox>> boxes[2];
    GmBox all[2];
    double faceSize = 0.0;
    size_t faceCount[2] = {live[0].size(), live[1].size()};
    if (m_leftIndex) {
        tableFaces(live[1], 1, margin, boxes[1], all[1], faceSize);
        m_aboutB = all[1].widened(margin);
        m_leftIndex->query(WorldBoxAbout(all[1].widened(margin), m_origin), [&](const GmFace *f) { live[0].push_back(const_cast<GmFace *>(f)); });
        std::sort(live[0].begin(), live[0].end(), [](const GmFace *a, const GmFace *b) { return a->id < b->id; });
        m_readOfA.reserve(live[0].size());
        for (const GmFace *f : live[0]) {
            m_readOfA.push_back(f->id);
        }
        faceCount[0] = m_leftIndex->size();
        m_leftCount = faceCount[0] - live[0].size();
        GmBox ignored;
        double ignoredSize = 0.0;
        tableFaces(live[0], 0, margin, boxes[0], ignored, ignoredSize);
        const GmBox &world = m_leftIndex->all();
        if (!world.empty()) {
            GmBox about;
            about.min = world.min - m_origin;
            about.max = world.max - m_origin;
            all[0] = about.widened(margin);
        }
        faceSize += m_leftIndex->sizeSum() + 2.0 * margin * static_cast<double>(m_leftIndex->size());
    } else {
        for (int op = 0; op < 2; ++op) {
            tableFaces(live[op], op, margin, boxes[op], all[op], faceSize);
        }
    }
    for (int op = 0; op < 2; ++op) {
        near[op].assign(live[op].size(), 0);
    }
    // Both boxes are widened by the margin: a face whose box misses the
    // other operand's lies that far outside every point of it.
    for (int op = 0; op < 2; ++op) {
        const GmBox &other = all[1 - op];
        m_outsideOther[op].assign(boxes[op].size(), 0);
        for (size_t i = 0; i < boxes[op].size(); ++i) {
            m_outsideOther[op][i] = !boxes[op][i].empty() && !boxes[op][i].overlaps(other);
        }
    }
    // Widened once more: pooled points and cut nodes stand within a
    // tolerance of the nodes the boxes were made of, corners laid into a
    // nearly coplanar face's plane within kSnapTolerances of theirs.
    for (int op = 0; op < 2; ++op) {
        m_facesAbout[op] = all[op].empty() ? GmBox() : all[op].widened(margin);
    }
    if (all[0].empty() || all[1].empty() || !all[0].overlaps(all[1])) {
        return;  // apart: every face is whole
    }
    GmBox search;
    for (int i = 0; i < 3; ++i) {
        search.min[i] = std::max(all[0].min[i], all[1].min[i]);
        search.max[i] = std::min(all[0].max[i], all[1].max[i]);
    }
    faceSize /= static_cast<double>(std::max<size_t>(1, faceCount[0] + faceCount[1]));
    const double span = std::max({search.max.x - search.min.x, search.max.y - search.min.y, search.max.z - search.min.z});
    const int cells = faceSize > 0.0 ? static_cast<int>(std::min(span / faceSize, double{CellOccupancy::kCells})) : 1;
    const size_t budget = 16 * (faceCount[0] + faceCount[1]) + 4096;
    CellOccupancy nearA(search, cells, budget), nearB(search, cells, budget);
    // A's faces about the search box, with their cells: both grids are over
    // that box, of as many cells, so each such face's cells are found once,
    // and A's other faces (most of a large operand that meets a small one)
    // are not tested again.
    struct AboutSearch {
        size_t face;
        CellOccupancy::Range cells;
    };
    std::vector<AboutSearch> aboutSearch;
    aboutSearch.reserve(boxes[0].size());
    for (size_t i = 0; i < boxes[0].size(); ++i) {
        const GmBox &b = boxes[0][i];
        if (!b.empty() && b.overlaps(search)) {
            const AboutSearch &at = aboutSearch.emplace_back(AboutSearch{i, nearA.rangeOf(b)});
            nearA.mark(at.cells);
        }
    }
    for (size_t i = 0; i < boxes[1].size(); ++i) {
        const GmBox &b = boxes[1][i];
        if (!b.empty() && b.overlaps(search) && nearA.any(b)) {
            near[1][i] = 1;
            nearB.mark(b);
        }
    }
    for (const AboutSearch &at : aboutSearch) {
        near[0][at.face] = nearB.any(at.cells);
    }
    g_nearSearchBoxesRanged.fetch_add(static_cast<long>(nearA.ranged() + nearB.ranged()), std::memory_order_relaxed);
}

// A face of A that shares a node with a near face's loop that the cut may
// change (its outer loop, a hole whose box meets B's) is read as a whole
// face, left in place or not: where the cut changes a point of it, the
// result makes it again with the pieces about that point (CollectKept),
// as the heal of the pieces must see every face about it. A hole off B's
// box on a face of many holes is given to its piece as it was (GmPiece::
// asInFace): its points do not change, and the faces about it (the walls of every earlier hole of
// a face a chain drills step after step) stay unread. Such a face lies off
// B's box (it would be read otherwise): whole, outside B.
void GmImprint::takeNeighboursOfNear(std::vector<GmFace *> &live, std::vector<uint8_t> &near, const GmBox &nearB)
{
    const FaceTable &table = m_table[0];
    std::vector<GmFace *> extra;
    // Each node's faces once: most nodes are corners of several loops.
    std::vector<uint8_t> walked(table.byId.size(), 0);
    for (size_t f = 0; f < near.size(); ++f) {
        if (!near[f]) {
            continue;
        }
        // Holes are set apart from the cut only on a face of many (arrange()):
        // counted as the extraction keeps them, those with a node next to
        // itself left out (it may drop them).
        size_t plainLoops = 0;
        for (uint32_t l = table.faceLoops[f]; l < table.faceLoops[f + 1]; ++l) {
            const uint32_t begin = table.loopUses[l], end = table.loopUses[l + 1];
            bool plain = end - begin >= 3;
            for (uint32_t u = begin; u < end && plain; ++u) {
                plain = table.nodeIds[u] != table.nodeIds[u + 1 == end ? begin : u + 1];
            }
            plainLoops += plain;
        }
        const bool holesApart = plainLoops > kHolesArrangedAlways;
        auto aboutB = [&](uint32_t l) {
            const GmBox &loopBox = table.loopBoxes[l];
            return loopBox.empty() || loopBox.overlaps(nearB);
        };
        for (uint32_t l = table.faceLoops[f]; l < table.faceLoops[f + 1]; ++l) {
            if ((holesApart && l != table.faceLoops[f] && !aboutB(l)) ||
                (table.loopUses[l] < table.loopUses[l + 1] && farUse(table.nodeIds[table.loopUses[l]]))) {
                continue;
            }
            g_nearNeighbourUses += static_cast<long>(table.loopUses[l + 1] - table.loopUses[l]);
            for (uint32_t u = table.loopUses[l]; u < table.loopUses[l + 1]; ++u) {
                if (walked[table.nodeIds[u]]) {
                    continue;
                }
                walked[table.nodeIds[u]] = 1;
                for (const GmEdge *e : table.byId[table.nodeIds[u]]->edges) {
                    for (const GmEdgeRef *use : e->uses) {
                        GmFace *g = use->loop->face;
                        if (!std::binary_search(m_readOfA.begin(), m_readOfA.end(), g->id) && m_leftIndex->holds(g)) {
                            extra.push_back(g);
                        }
                    }
                }
            }
        }
    }
    if (extra.empty()) {
        return;
    }
    auto byId = [](const GmFace *a, const GmFace *b) { return a->id < b->id; };
    std::sort(extra.begin(), extra.end(), byId);
    extra.erase(std::unique(extra.begin(), extra.end()), extra.end());
    tableAlso(live, extra);
    std::vector<GmFace *> merged;
    std::vector<uint8_t> mergedNear, mergedOutside;
    merged.reserve(live.size() + extra.size());
    mergedNear.reserve(merged.capacity());
    mergedOutside.reserve(merged.capacity());
    size_t i = 0, k = 0;
    while (i < live.size() || k < extra.size()) {
        if (k == extra.size() || (i < live.size() && live[i]->id < extra[k]->id)) {
            merged.push_back(live[i]);
            mergedNear.push_back(near[i]);
            mergedOutside.push_back(m_outsideOther[0][i]);
            ++i;
        } else {
            merged.push_back(extra[k++]);
            mergedNear.push_back(0);
            mergedOutside.push_back(1);
        }
    }
    live = std::move(merged);
    near = std::move(mergedNear);
    m_outsideOther[0] = std::move(mergedOutside);
    m_readOfA.clear();
    for (const GmFace *f : live) {
        m_readOfA.push_back(f->id);
    }
    m_leftCount -= extra.size();
}

void GmImprint::keyHolesOfWholeFaces(const std::vector<GmFace *> &live, const std::vector<uint8_t> &near)
{
    const FaceTable &table = m_table[0];
    if (table.farNodes.empty()) {
        return;
    }
    for (size_t f = 0; f < near.size(); ++f) {
        if (near[f]) {
            continue;
        }
        for (uint32_t l = table.faceLoops[f]; l < table.faceLoops[f + 1]; ++l) {
            if (table.loopUses[l] < table.loopUses[l + 1] && farUse(table.nodeIds[table.loopUses[l]])) {
                // Seldom: a face read for its box that meets no cell of B's
                // faces. Made again as if no hole were apart.
                m_holesApartInTable = false;
                std::vector<GmBox, GmLargeAllocator<GmBox>> boxes;
                GmBox all;
                double faceSize = 0.0;
                tableFaces(live, 0, 4.0 * m_tol, boxes, all, faceSize);
                return;
            }
        }
    }
}

void GmImprint::tableAlso(const std::vector<GmFace *> &live, const std::vector<GmFace *> &extra)
{
    const FaceTable &old = m_table[0];
    FaceTable merged;
    merged.faceLoops.reserve(old.faceLoops.size() + extra.size());
    merged.loopUses.reserve(old.loopUses.size() + extra.size());
    merged.loopBoxes.reserve(old.loopBoxes.size() + extra.size());
    merged.nodeIds.reserve(old.nodeIds.size() + 4 * extra.size());
    merged.edgeIds.reserve(old.edgeIds.size() + 4 * extra.size());
    merged.byId.reserve(old.byId.size() + 2 * extra.size());
    // Keys are given again in the order the merged faces first use the
    // nodes, as tableFaces() gives them: the old table's by its key, a node
    // only the extra faces use by its id.
    constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
    std::vector<uint32_t> keyOfOld(old.byId.size(), kNone);
    auto keyFor = [&merged](uint32_t &key, const GmNode *n) {
        if (key == kNone) {
            key = static_cast<uint32_t>(merged.byId.size());
            merged.byId.push_back(n);
        }
        return key;
    };
    // The old table's keys by node id, those only the extra faces use
    // numbered on after them: one lookup per use of an extra face.
    std::unordered_map<uint32_t, uint32_t> &keyById = m_table[0].keys;
    size_t i = 0, k = 0;
    while (i < live.size() || k < extra.size()) {
        if (k == extra.size() || (i < live.size() && live[i]->id < extra[k]->id)) {
            for (uint32_t l = old.faceLoops[i]; l < old.faceLoops[i + 1]; ++l) {
                for (uint32_t u = old.loopUses[l]; u < old.loopUses[l + 1]; ++u) {
                    const uint32_t key = old.nodeIds[u];
                    // A far use keeps its place among the far nodes, which
                    // go over as they are.
                    merged.nodeIds.push_back(farUse(key) ? key : keyFor(keyOfOld[key], old.byId[key]));
                    merged.edgeIds.push_back(old.edgeIds[u]);
                }
                merged.loopUses.push_back(static_cast<uint32_t>(merged.nodeIds.size()));
                merged.loopBoxes.push_back(old.loopBoxes[l]);
            }
            merged.farEdge2.push_back(old.farEdge2[i]);
            ++i;
        } else {
            for (const GmLoop *l : extra[k]->loops) {
                GmBox &loopBox = merged.loopBoxes.emplace_back();
                for (const GmEdgeRef *u : l->uses) {
                    const GmNode *n = u->start();
                    const auto [at, fresh] = keyById.try_emplace(n->id, static_cast<uint32_t>(keyOfOld.size()));
                    if (fresh) {
                        keyOfOld.push_back(kNone);
                    }
                    merged.nodeIds.push_back(keyFor(keyOfOld[at->second], n));
                    merged.edgeIds.push_back(u->edge->id);
                    loopBox.extend(n->position - m_origin);
                    ++g_aUsesKeyed;
                }
                merged.loopUses.push_back(static_cast<uint32_t>(merged.nodeIds.size()));
            }
            merged.farEdge2.push_back(HUGE_VAL);
            ++k;
        }
        merged.faceLoops.push_back(static_cast<uint32_t>(merged.loopUses.size() - 1));
    }
    // A far use is told from a node of the faces read by their keys
    // (poolIdOf()), which are the merged table's now.
    if (!m_table[0].farNodes.empty()) {
        merged.keys.reserve(keyById.size());
        for (const auto &[id, at] : keyById) {
            if (keyOfOld[at] != kNone) {
                merged.keys.emplace(id, keyOfOld[at]);
            }
        }
    }
    merged.farNodes = std::move(m_table[0].farNodes);
    merged.farNodeIds = std::move(m_table[0].farNodeIds);
    merged.farPoints = std::move(m_table[0].farPoints);
    m_table[0] = std::move(merged);
}

// The pair's tolerance follows where the operands' boxes meet; an operand
// may bring a feature near the cut far smaller than that, made at a finer
// tolerance of its own (a void a millionth of it, a bump on a face). Cut at
// the pair's tolerance its corners were welded, its faces dropped as
// without area and the result went on without it. So the tolerance is no
// coarser than a share of the shortest edge of the faces near the cut (a
// larger one on a coarser try, up to a limit that still keeps it), and
// no finer on that account than the operand's own tolerance: an edge below
// that is below what the operand itself tells apart. On most pairs every
// edge is thousands of tolerances long and nothing changes.
void GmImprint::keepNearFeatures(const std::vector<uint8_t> (&near)[2])
{
    for (int op = 0; op < 2; ++op) {
        const FaceTable &table = m_table[op];
        double shortest2 = HUGE_VAL;
        for (size_t f = 0; f < near[op].size(); ++f) {
            if (!near[op][f]) {
                continue;
            }
            // Its far holes' edges were measured as they were tabled.
            if (f < table.farEdge2.size() && table.farEdge2[f] < shortest2) {
                shortest2 = table.farEdge2[f];
            }
            for (uint32_t l = table.faceLoops[f]; l < table.faceLoops[f + 1]; ++l) {
                const uint32_t begin = table.loopUses[l], end = table.loopUses[l + 1];
                if (end - begin < 3 || farUse(table.nodeIds[begin])) {
                    continue;
                }
                const Vec3 *previous = &table.byId[table.nodeIds[end - 1]]->position;
                for (uint32_t u = begin; u < end; ++u) {
                    const Vec3 &p = table.byId[table.nodeIds[u]]->position;
                    const double d2 = (p - *previous).Dot(p - *previous);
                    // A node repeated next to itself is no edge.
                    if (d2 > 0.0 && d2 < shortest2) {
                        shortest2 = d2;
                    }
                    previous = &p;
                }
            }
        }
        if (!(shortest2 < HUGE_VAL)) {
            continue;
        }
        const double edge = std::sqrt(shortest2);
        const double share = std::min(kFeatureShare * m_scale, kFeatureLimit);
        const double need = std::max(share * edge, (op == 0 ? m_a : m_b).tolerance());
        if (need < m_tol) {
            m_tol = need;
            m_featureBound = FeatureBound{op, edge, share >= kFeatureLimit};
        }
    }
    if (m_featureBound.operand >= 0) {
        m_pool = GmVertexPool(m_tol);  // nothing is in it yet
    }
}

namespace {
// Near faces of B up to which their grid has at most 32 cells a side.
constexpr size_t kFacesInGrid = 8192;

// Boxes bucketed in a uniform grid over the search box, cells about as wide
// as the boxes on average (at most 32 a side, or 128 for many boxes, and a
// few cells per box in all); a query gives the boxes that overlap the one asked about, each
// once, in ascending order.
class FaceBoxGrid {
public:
    // `fine`: cells as small as the faces on the widest axis too (a large
    // pair), not a 32nd of it at most.
    FaceBoxGrid(const GmBox &search, const std::vector<GmBox, GmLargeAllocator<GmBox>> &boxes, bool fine)
        : m_seen(boxes.size(), 0)
    {
        const Vec3 size = search.max - search.min;
        double mean = 0.0;
        size_t inside = 0;
        for (const GmBox &b : boxes) {
            if (b.overlaps(search)) {
                mean += std::max({b.max.x - b.min.x, b.max.y - b.min.y, b.max.z - b.min.z});
                ++inside;
            }
        }
        mean = inside > 0 ? mean / static_cast<double>(inside) : 0.0;
        const double span = std::max({size.x, size.y, size.z});
        const int maxCells = fine ? kMaxFineCells : kMaxCells;
        m_grid.shape(search, std::max(mean, span / maxCells), maxCells, (fine ? 16 : 4) * inside + 64);
        // Boxes much larger than the cells (long faces of a coarse solid
        // beside a fine one) would be entered in many cells each: the grid
        // is not made, and the caller takes the tree, whose entries are
        // bounded.
        size_t entries = 0;
        for (const GmBox &b : boxes) {
            if (b.overlaps(search)) {
                entries += m_grid.cellCount(b);
            }
        }
        if (entries > kEntriesPerBox * inside + 256) {
            return;
        }
        m_usable = true;
        m_grid.fill(boxes, [&](size_t i) { return boxes[i].overlaps(search); });
        m_slotBoxes.reserve(m_grid.items().size());
        for (uint32_t i : m_grid.items()) {
            m_slotBoxes.push_back(boxes[i]);
        }
    }

    // Whether the grid was made (see above).
    bool usable() const { return m_usable; }

    void query(const GmBox &box, std::vector<int> &out)
    {
        out.clear();
        ++m_stamp;
        // The boxes are read in the grid's order, one run per cell; only
        // one that overlaps is looked up by its face and marked as met.
        const std::vector<uint32_t> &items = m_grid.items();
        m_grid.forSlots(m_grid.cellsOf(box), [&](uint32_t at) {
            if (m_slotBoxes[at].overlaps(box)) {
                const uint32_t i = items[at];
                if (m_seen[i] != m_stamp) {
                    m_seen[i] = m_stamp;
                    out.push_back(static_cast<int>(i));
                }
            }
            return false;
        });
        std::sort(out.begin(), out.end());
    }

private:
    static constexpr int kMaxCells = 32;
    static constexpr int kMaxFineCells = 128;
    static constexpr size_t kEntriesPerBox = 8;
    BoxCells m_grid;
    std::vector<GmBox> m_slotBoxes;  // the boxes in the grid's order of entries
    std::vector<uint32_t> m_seen;  // per box: the query that last met it
    uint32_t m_stamp = 0;
    bool m_usable = false;
};
}  // namespace

// Each face of A with the faces of B whose boxes overlap its box. The
// faces here are the near ones only (findNearFaces): a tree of all of them.
void GmImprint::findPairs(const GmBox &search, std::vector<std::pair<int, int>> &pairs, double widen) const
{
    pairs.clear();
    // A box per face of B: megabytes on a large pair.
    std::vector<GmBox, GmLargeAllocator<GmBox>> boxes;
    boxes.reserve(m_faces[1].size());
    for (const auto &f : m_faces[1]) {
        boxes.push_back(widen > 0.0 ? f.box.widened(widen) : f.box);
    }
    // Up to some thousands of faces a side, B's boxes go into a uniform
    // grid of cells about a face wide: filling and reading it costs a few
    // tests per face, where a tree costs an allocation per cell and a walk
    // per query (most of the search on a small pair). Both give the same
    // pairs in the same order (ascending in B for each face of A). Past
    // that, a grid as fine as the faces (up to 128 cells an axis) still
    // reads a few dozen boxes a query, where the tree's walk and the sort
    // of what it gathers cost twice as much (a sphere and its turned copy
    // at 256 segments); where faces of very different sizes leave it no
    // bound on its entries, the tree takes over as before.
    std::optional<FaceBoxGrid> grid;
    grid.emplace(search, boxes, boxes.size() > kFacesInGrid);
    std::optional<GmOctree> tree;
    if (!grid || !grid->usable()) {
        tree.emplace(search, boxes.data(), boxes.size());
        ++m_pairTreeSearches;
    }
    std::vector<int> candidates;
    for (size_t ia = 0; ia < m_faces[0].size(); ++ia) {
        if (!m_faces[0][ia].box.overlaps(search)) {
            continue;
        }
        if (tree) {
            tree->query(m_faces[0][ia].box, candidates);
        } else {
            grid->query(m_faces[0][ia].box, candidates);
        }
        for (int ib : candidates) {
            pairs.emplace_back(static_cast<int>(ia), ib);
        }
    }
}

void GmImprint::meetFaces(const GmBox &search)
{
    std::vector<std::pair<int, int>> pairs;
    findPairs(search, pairs);
    if (m_layIntoPlanes && snapNearCoplanar(pairs, search)) {
        // Faces moved by a few tolerances: their boxes, and so the pairs,
        // are found again.
        findPairs(search, pairs);
    }
    if (m_crossings) {
        m_crossings->loopBoxes.clear();  // a snap may have moved their points
    }
    for (const auto &[ia, ib] : pairs) {
        ++m_pairs;
        intersectPair(ia, ib);
    }
}

namespace {
// How far from a face's plane the corners of a face at a slight angle to
// it may lie to be laid into it, in tolerances: as far as a face is taken
// to be near another at all. A cylinder turned a quarter turn as a user
// writes it (1.5708) has the ends of its caps up to 3.7 tolerances off the
// plane of a slab it is to drill through.
constexpr double kSnapTolerances = 4.0;
// Faces further from parallel than this are never laid into each other
// (the cosine of their normals' angle, about 1.4e-3 rad).
constexpr double kSnapParallel = 1.0 - 1e-6;
}  // namespace

// A face at an angle of a few millionths of a radian to a face of the
// other operand, its corners a few tolerances off that face's plane, is
// cut by it into a wedge a few tolerances thick (valid, but what the next
// cut that meets it cannot close: a slab drilled by cylinders turned by a
// rounded quarter turn, one hole overlapping another), or, its corners on
// the plane and just off one side, not cut at all, and the pieces around
// it taken for one side (a hole left undrilled, the result valid). Such a
// face is laid into the other's plane before any pair is cut, so that every
// pair sees the same corners: B's faces into A's, then A's into B's (the
// smaller of two faces into the larger's plane), each corner moved once, by
// at most the distance nodes are matched within, and never a point the
// other operand uses. Where one is left (its corners cannot all move), the
// pair cannot be cut at this tolerance: the try is refused, and a coarser
// one takes the face for coplanar.
bool GmImprint::snapNearCoplanar(const std::vector<std::pair<int, int>> &cutPairs, const GmBox &search)
{
    const double reach = kSnapTolerances * m_tol;
    // How far the corners of face g lie off face f's plane at most, or -1
    // when the two are not near parallel.
    auto farthest = [&](const GmPolyFace &f, const GmPolyFace &g) {
        if (std::abs(f.normal.Dot(g.normal)) < kSnapParallel) {
            return -1.0;
        }
        double far = 0.0;
        for (const auto &l : g.loops) {
            for (int id : l) {
                far = std::max(far, std::abs(f.normal.Dot(m_pool[id]) - f.d));
            }
        }
        return far;
    };
    // Of two such faces the smaller is laid into the larger's plane: a cap
    // into the face of a slab, never the slab's face (its far corners off
    // the cap's plane by the angle times its size) into the cap's.
    auto smaller = [](const GmPolyFace &g, const GmPolyFace &f) {
        return (g.box.max - g.box.min).Length2() <= (f.box.max - f.box.min).Length2();
    };
    // Whether g, the smaller, is tilted through f's plane: corners beyond
    // the tolerance on both sides, or on the plane and beyond it. A face off
    // the plane by a few tolerances all along (a copy moved a little) meets
    // nothing and is left alone.
    auto tilted = [&](const GmPolyFace &f, const GmPolyFace &g) {
        if (!smaller(g, f)) {
            return false;
        }
        const double far = farthest(f, g);
        if (far < m_tol || far > reach) {
            return false;
        }
        bool below = false, above = false, on = false;
        for (const auto &l : g.loops) {
            for (int id : l) {
                const double s = f.normal.Dot(m_pool[id]) - f.d;
                below = below || s <= -m_tol;
                above = above || s >= m_tol;
                on = on || std::abs(s) < m_tol;
            }
        }
        return (below && above) || (on && (below || above));
    };
    auto anyTilted = [&](const std::vector<std::pair<int, int>> &pairs) {
        return std::any_of(pairs.begin(), pairs.end(), [&](const std::pair<int, int> &p) {
            const GmPolyFace &a = m_faces[0][static_cast<size_t>(p.first)], &b = m_faces[1][static_cast<size_t>(p.second)];
            // Most pairs are told apart by their normals alone.
            return std::abs(a.normal.Dot(b.normal)) >= kSnapParallel && (tilted(a, b) || tilted(b, a));
        });
    };
    if (!anyTilted(cutPairs)) {
        return false;
    }
    // Every face within reach of a plane of the other operand is laid in,
    // those whose boxes stop short of the other's face too (the far end of
    // a cap that dips under the face it is tilted through).
    std::vector<std::pair<int, int>> pairs;
    findPairs(search, pairs, reach);
    std::vector<uint8_t> moved(static_cast<size_t>(m_pool.size()), 0);
    bool anyMoved = false;
    for (int mover = 1; mover >= 0; --mover) {
        // The points the other operand uses stay.
        std::vector<uint8_t> fixed(moved.size(), 0);
        for (const GmPolyFace &o : m_faces[1 - mover]) {
            for (const auto &l : o.loops) {
                for (int id : l) {
                    fixed[static_cast<size_t>(id)] = 1;
                }
            }
        }
        for (int id : m_whole[1 - mover].ids) {
            if (id >= 0) {
                fixed[static_cast<size_t>(id)] = 1;
            }
        }
        bool movedHere = false;
        for (const auto &[ia, ib] : pairs) {
            const GmPolyFace &f = mover == 1 ? m_faces[0][static_cast<size_t>(ia)] : m_faces[1][static_cast<size_t>(ib)];
            const GmPolyFace &g = mover == 1 ? m_faces[1][static_cast<size_t>(ib)] : m_faces[0][static_cast<size_t>(ia)];
            // Off the plane by more than the tolerance somewhere, by no more
            // than the reach anywhere.
            const double far = farthest(f, g);
            if (far < m_tol || far > reach || !smaller(g, f)) {
                continue;
            }
            // Every corner must be free to move, or on the plane already.
            bool movable = true;
            for (const auto &l : g.loops) {
                for (int id : l) {
                    const double off = f.normal.Dot(m_pool[id]) - f.d;
                    movable = movable && ((fixed[static_cast<size_t>(id)] == 0 && moved[static_cast<size_t>(id)] == 0) ||
                                          std::abs(off) < 0.5 * m_tol);
                }
            }
            if (!movable) {
                continue;
            }
            for (const auto &l : g.loops) {
                for (int id : l) {
                    if (fixed[static_cast<size_t>(id)] || moved[static_cast<size_t>(id)]) {
                        continue;
                    }
                    const Vec3 &p = m_pool[id];
                    m_pool.move(id, p - f.normal * (f.normal.Dot(p) - f.d));
                    moved[static_cast<size_t>(id)] = 1;
                    movedHere = true;
                }
            }
        }
        if (!movedHere) {
            continue;
        }
        anyMoved = true;
        // The planes and boxes of the faces with a moved corner.
        for (GmPolyFace &g : m_faces[mover]) {
            bool touched = false;
            for (const auto &l : g.loops) {
                for (int id : l) {
                    touched = touched || moved[static_cast<size_t>(id)];
                }
            }
            if (!touched) {
                continue;
            }
            const auto &outer = g.loops[0];
            const LoopSums sums =
                NewellSums(outer.data(), outer.size(), [this](int id) -> const Vec3 & { return m_pool[id]; });
            const double length = sums.normal.Length();
            if (length > 0.0) {
                g.normal = sums.normal / length;
                g.d = g.normal.Dot(sums.pointSum / static_cast<double>(outer.size()));
            }
            g.box = GmBox();
            for (const auto &l : g.loops) {
                for (int id : l) {
                    g.box.extend(m_pool[id]);
                }
            }
            g.box = g.box.widened(m_tol);
        }
    }
    if (anyTilted(pairs)) {
        throw GmOperationFailed("imprint: faces at a slight angle cannot be cut at this tolerance");
    }
    return anyMoved;
}

// ---------------------------------------------------------------- run

void GmImprint::run()
{
    std::vector<GmFace *> live[2] = {m_leftIndex ? std::vector<GmFace *>() : m_a.liveFaces(), m_b.liveFaces()};
    std::vector<uint8_t> near[2];
    findNearFaces(live, near);
    if (m_leftIndex) {
        takeNeighboursOfNear(live[0], near[0], m_aboutB);
        keyHolesOfWholeFaces(live[0], near[0]);
    }
    keepNearFeatures(near);
    // About a node per near face, with room for the cut points: as many
    // again on a small pair (whose pool ends at one to five times its near
    // faces; it grows where that is short), at most a thousand.
    const size_t nearFaces = static_cast<size_t>(std::count(near[0].begin(), near[0].end(), 1) +
                                                 std::count(near[1].begin(), near[1].end(), 1));
    m_pool.reserve(nearFaces + std::min<size_t>(nearFaces + 64, 1024));
    extract(live[0], near[0], 0);
    extract(live[1], near[1], 1);
    GmBox boxA, boxB;
    for (const auto &f : m_faces[0]) {
        boxA.extend(f.box);
    }
    for (const auto &f : m_faces[1]) {
        boxB.extend(f.box);
    }
    if (!boxA.empty() && !boxB.empty() && boxA.overlaps(boxB)) {
        // The search box: the overlap of both boxes, widened by the tolerance.
        GmBox search;
        for (int i = 0; i < 3; ++i) {
            search.min[i] = std::max(boxA.min[i], boxB.min[i]) - m_tol;
            search.max[i] = std::min(boxA.max[i], boxB.max[i]) + m_tol;
        }
        meetFaces(search);
    }
    for (int op = 0; op < 2; ++op) {
        // A piece per face and about one more per cut: the array is not
        // moved to twice its size for the few faces cut into several.
        size_t cuts = 0;
        for (const GmFaceMeetings &m : m_met[op]) {
            cuts += m.cuts.size();
        }
        m_pieces[op].reserve(m_faces[op].size() + cuts);
        for (size_t i = 0; i < m_faces[op].size(); ++i) {
            arrange(op, static_cast<int>(i));
        }
    }
    fixTJunctions();
    tableCutEdges();
    // An inside test asked during the cut saw points that may have moved since.
    for (std::vector<GmBox> &boxes : m_wholeBoxes) {
        boxes.clear();
    }
}

}  // namespace solvane
