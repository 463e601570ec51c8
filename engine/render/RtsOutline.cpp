#include "engine/render/RtsOutline.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

// Keys to small integers by open addressing: the outline of a large mesh
// looks up millions of corners and edges, where a node per entry would cost
// more than everything else the capture does.
class RtsOutline::Table {
public:
    explicit Table(size_t expected) { Resize(SizeFor(expected)); }

    // The value kept for the key; a missing key is added with `initial`.
    int32_t &At(uint64_t key, int32_t initial)
    {
        if ((m_count + 1) * 2 > m_keys.size())
            Resize(m_keys.size() * 2);
        size_t slot = Hash(key) & m_mask;
        while (m_used[slot]) {
            if (m_keys[slot] == key)
                return m_values[slot];
            slot = (slot + 1) & m_mask;
        }
        m_used[slot] = 1;
        m_keys[slot] = key;
        m_values[slot] = initial;
        ++m_count;
        return m_values[slot];
    }

    template <class Visit>
    void ForEach(Visit visit) const
    {
        for (size_t slot = 0; slot < m_keys.size(); ++slot)
            if (m_used[slot])
                visit(m_keys[slot], m_values[slot]);
    }

private:
    static size_t SizeFor(size_t expected)
    {
        size_t size = 64;
        while (size < expected * 2)
            size *= 2;
        return size;
    }

    static uint64_t Hash(uint64_t key)
    {
        key ^= key >> 33;
        key *= 0xff51afd7ed558ccdULL;
        key ^= key >> 33;
        key *= 0xc4ceb9fe1a85ec53ULL;
        key ^= key >> 33;
        return key;
    }

    void Resize(size_t size)
    {
        std::vector<uint64_t> keys(size);
        std::vector<int32_t> values(size);
        std::vector<uint8_t> used(size, 0);
        const size_t mask = size - 1;
        for (size_t slot = 0; slot < m_keys.size(); ++slot) {
            if (!m_used[slot])
                continue;
            size_t to = Hash(m_keys[slot]) & mask;
            while (used[to])
                to = (to + 1) & mask;
            used[to] = 1;
            keys[to] = m_keys[slot];
            values[to] = m_values[slot];
        }
        m_keys.swap(keys);
        m_values.swap(values);
        m_used.swap(used);
        m_mask = mask;
    }

    std::vector<uint64_t> m_keys;
    std::vector<int32_t> m_values;
    std::vector<uint8_t> m_used;
    size_t m_count = 0;
    size_t m_mask = 0;
};

namespace {

// A chain longer than this many times the window's side gives way to a
// raster of its polygons: the volume's sides cost pixels in proportion to
// the chain's length, and a scatter of polygons that cover one another
// leaves every one of its edges. A mesh's silhouette stays well below it (a
// sphere's runs about twice the side).
constexpr double kTracedChainLength = 8;
// Nor may the fan cover the window more than this many times over: a chain
// of many loops apart from the apex is drawn many times over by its fan.
constexpr double kTracedFanCover = 1;

uint32_t Bits(float value)
{
    // -0 and 0 are one place.
    value += 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

double Cross(const RtsOutline::Corner &o, const RtsOutline::Corner &a, const RtsOutline::Corner &b)
{
    return (double(a.x) - o.x) * (double(b.y) - o.y) - (double(a.y) - o.y) * (double(b.x) - o.x);
}

} // namespace

RtsOutline::RtsOutline() : m_cornerTable(new Table(0)), m_edgeTable(new Table(0)) {}

RtsOutline::~RtsOutline() = default;
RtsOutline::RtsOutline(RtsOutline &&) noexcept = default;
RtsOutline &RtsOutline::operator=(RtsOutline &&) noexcept = default;

void RtsOutline::Reserve(size_t triangles)
{
    // A closed mesh has about half as many corners as triangles and one and
    // a half times as many edges.
    m_cornerTable.reset(new Table(triangles / 2 + 16));
    m_edgeTable.reset(new Table(triangles + triangles / 2 + 16));
    m_corners.reserve(triangles / 2 + 16);
    m_triangles.reserve(3 * triangles);
}

uint32_t RtsOutline::CornerIndex(float x, float y)
{
    const uint64_t key = uint64_t(Bits(x)) << 32 | Bits(y);
    int32_t &index = m_cornerTable->At(key, -1);
    if (index < 0) {
        index = int32_t(m_corners.size());
        m_corners.push_back({x, y});
    }
    return uint32_t(index);
}

void RtsOutline::AddEdge(uint32_t from, uint32_t to)
{
    // Keyed by the lower index first; the count is how often the edge runs
    // from the lower to the higher index, less how often it runs back.
    if (from < to)
        ++m_edgeTable->At(uint64_t(from) << 32 | to, 0);
    else
        --m_edgeTable->At(uint64_t(to) << 32 | from, 0);
}

void RtsOutline::AddPolygon(const float *xy, int count, int stride, bool traced)
{
    if (!xy || count < 3)
        return;
    const uint32_t first = CornerIndex(xy[0], xy[1]);
    uint32_t previous = CornerIndex(xy[stride], xy[stride + 1]);
    for (int k = 2; k < count; ++k) {
        const uint32_t next = CornerIndex(xy[k * stride], xy[k * stride + 1]);
        const double area = Cross(m_corners[first], m_corners[previous], m_corners[next]);
        if (area != 0) {
            uint32_t a = first, b = previous, c = next;
            if (area < 0)
                std::swap(b, c);
            AddEdge(a, b);
            AddEdge(b, c);
            AddEdge(c, a);
            m_triangles.insert(m_triangles.end(), {a, b, c});
            if (!traced && m_untraced.empty())
                m_untraced.assign(m_triangleCount, 0);
            if (!m_untraced.empty())
                m_untraced.push_back(traced ? 0 : 1);
            m_triangleArea += std::abs(area) / 2;
            ++m_triangleCount;
        }
        previous = next;
    }
}

void RtsOutline::Finish(float apexX, float apexY, float extent)
{
    struct Edge {
        uint32_t from;
        uint32_t to;
        int count;
    };
    std::vector<Edge> edges;
    int common = 0;
    m_edgeTable->ForEach([&](uint64_t key, int32_t count) {
        if (count == 0)
            return;
        const uint32_t low = uint32_t(key >> 32), high = uint32_t(key);
        edges.push_back(count > 0 ? Edge{low, high, count} : Edge{high, low, -count});
        common = std::gcd(common, count < 0 ? -count : count);
    });
    m_edgeTable.reset(new Table(0));
    m_cornerTable.reset(new Table(0));

    // A closed mesh covers every point of its outline twice (a face toward
    // the light and one away from it): halved, the chain says the same with
    // smaller numbers.
    const Corner apex{apexX, apexY};
    double fanArea = 0;
    double length = 0;
    for (Edge &edge : edges) {
        edge.count /= common;
        const Corner &a = m_corners[edge.from], &b = m_corners[edge.to];
        fanArea += edge.count * std::abs(Cross(apex, a, b)) / 2;
        length += edge.count * std::hypot(double(b.x) - a.x, double(b.y) - a.y);
    }
    if (extent > 0 && (length > kTracedChainLength * extent || fanArea > kTracedFanCover * extent * extent)) {
        Trace(extent);
        return;
    }
    // The polygons close the chain only as it was before halving.
    m_capIsFan = common > 1 || fanArea <= m_triangleArea;

    std::vector<Corner> corners;
    std::vector<uint32_t> renumbered;
    if (m_capIsFan) {
        renumbered.assign(m_corners.size(), UINT32_MAX);
        auto use = [&](uint32_t index) {
            if (renumbered[index] == UINT32_MAX) {
                renumbered[index] = uint32_t(corners.size());
                corners.push_back(m_corners[index]);
            }
            return renumbered[index];
        };
        for (const Edge &edge : edges) {
            const uint32_t from = use(edge.from), to = use(edge.to);
            for (int k = 0; k < edge.count; ++k)
                m_sides.insert(m_sides.end(), {from, to});
        }
        m_corners.swap(corners);
        AddFan(apex);
        std::vector<uint32_t>().swap(m_triangles);
    } else {
        for (const Edge &edge : edges)
            for (int k = 0; k < edge.count; ++k)
                m_sides.insert(m_sides.end(), {edge.from, edge.to});
        m_cap.swap(m_triangles);
    }
}

void RtsOutline::AddFan(const Corner &apex)
{
    m_capIsFan = true;
    const uint32_t centre = uint32_t(m_corners.size());
    m_corners.push_back(apex);
    m_cap.clear();
    m_cap.reserve(m_sides.size() / 2 * 3);
    for (size_t s = 0; s + 1 < m_sides.size(); s += 2)
        m_cap.insert(m_cap.end(), {centre, m_sides[s], m_sides[s + 1]});
}

void RtsOutline::Trace(float extent)
{
    // Every pixel of the raster that a polygon touches at all is covered:
    // a polygon thinner than a pixel still casts its (slightly wider) shadow.
    const int size = kTraceResolution;
    const double scale = size / double(extent);
    std::vector<uint8_t> covered(size_t(size) * size, 0);
    // floor and ceil to an int, for the values an int holds (window places),
    // without the library's calls.
    const auto floorToInt = [](double v) {
        const int i = int(v);
        return double(i) > v ? i - 1 : i;
    };
    const auto ceilToInt = [](double v) {
        const int i = int(v);
        return double(i) < v ? i + 1 : i;
    };
    auto mark = [&](int row, double x0, double x1) {
        const int first = std::max(0, floorToInt(x0 * scale));
        const int last = std::min(size - 1, std::max(first, ceilToInt(x1 * scale) - 1));
        if (row < 0 || row >= size || first >= size)
            return;
        std::memset(&covered[size_t(row) * size + size_t(first)], 1, size_t(last - first + 1));
    };
    struct Point {
        double x;
        double y;
    };
    // Where the side p -> q crosses the height y (within its reach), both
    // of its ends when it lies along it.
    auto widen = [](const Point &p, const Point &q, double y, double &x0, double &x1) {
        if (p.y == q.y) {
            x0 = std::min({x0, p.x, q.x});
            x1 = std::max({x1, p.x, q.x});
            return;
        }
        const double x = p.x + (q.x - p.x) * ((y - p.y) / (q.y - p.y));
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
    };
    for (size_t t = 0; t + 2 < m_triangles.size(); t += 3) {
        if (!m_untraced.empty() && m_untraced[t / 3])
            continue;
        ++m_tracedCount;
        Point p[3];
        for (int k = 0; k < 3; ++k) {
            const Corner &c = m_corners[m_triangles[t + size_t(k)]];
            p[k] = {c.x, c.y};
        }
        // Lowest first: a, b, c.
        if (p[1].y < p[0].y)
            std::swap(p[0], p[1]);
        if (p[2].y < p[1].y)
            std::swap(p[1], p[2]);
        if (p[1].y < p[0].y)
            std::swap(p[0], p[1]);
        const Point &a = p[0], &b = p[1], &c = p[2];
        // The reach in x of the triangle's cross-section at the height y.
        const auto crossing = [&](double y, double &x0, double &x1) {
            x0 = HUGE_VAL;
            x1 = -HUGE_VAL;
            widen(a, c, y, x0, x1);
            if (y <= b.y)
                widen(a, b, y, x0, x1);
            if (y >= b.y)
                widen(b, c, y, x0, x1);
        };
        const int firstRow = std::max(0, int(std::floor(a.y * scale)));
        const int endRow = std::min(size, int(std::ceil(c.y * scale)) + 1);
        // Where a band ends the next begins: its cross-section is carried
        // over, not computed twice (the same height, the same sides).
        double carriedY = HUGE_VAL, carried0 = 0, carried1 = 0;
        for (int row = firstRow; row < endRow; ++row) {
            // The triangle's reach in x within the row's band: being
            // convex, that of its cross-sections where the band (kept to
            // the triangle's height) begins and ends, and of its middle
            // corner when the band holds it.
            const double low = std::max(row / scale, a.y), high = std::min((row + 1) / scale, c.y);
            if (low > high)
                continue;
            double low0, low1, high0, high1;
            if (low == carriedY) {
                low0 = carried0;
                low1 = carried1;
            } else {
                crossing(low, low0, low1);
            }
            crossing(high, high0, high1);
            carriedY = high;
            carried0 = high0;
            carried1 = high1;
            double x0 = std::min(low0, high0), x1 = std::max(low1, high1);
            if (b.y >= low && b.y <= high) {
                x0 = std::min(x0, b.x);
                x1 = std::max(x1, b.x);
            }
            if (x0 <= x1)
                mark(row, x0, x1);
        }
    }
    // The border stays uncovered: whoever reads the raster beyond the
    // window reads its border there.
    for (int i = 0; i < size; ++i) {
        covered[size_t(i)] = covered[size_t(size - 1) * size + size_t(i)] = 0;
        covered[size_t(i) * size] = covered[size_t(i) * size + size_t(size - 1)] = 0;
    }
    std::vector<uint32_t>().swap(m_triangles);
    std::vector<uint8_t>().swap(m_untraced);
    std::vector<Corner>().swap(m_corners);
    m_sides.clear();
    m_cap.clear();
    m_raster.swap(covered);
    m_traced = true;
}

int RtsOutline::WindingAt(double x, double y) const
{
    int winding = 0;
    for (size_t s = 0; s + 1 < m_sides.size(); s += 2) {
        const Corner &a = m_corners[m_sides[s]], &b = m_corners[m_sides[s + 1]];
        const double side = (double(b.x) - a.x) * (y - a.y) - (x - a.x) * (double(b.y) - a.y);
        if (a.y <= y && b.y > y && side > 0)
            ++winding;
        else if (b.y <= y && a.y > y && side < 0)
            --winding;
    }
    return winding;
}
