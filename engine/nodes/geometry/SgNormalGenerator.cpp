#include "engine/nodes/geometry/SgNormalGenerator.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <numbers>
#include <string>

#include "engine/nodes/geometry/SgFaceRuns.h"
#include "platform/SgDiagnostics.h"
#include "platform/SgError.h"
#include "platform/SgHeap.h"
#include "utilities/math/Lanes.h"

namespace {

// Below this length a face has no direction; it faces +x rather than
// producing a division by zero.
constexpr double kMinFaceNormal = 1e-22;

// Up to this many corners a face finds a corner it passes twice by comparing
// it with the corners before it; larger faces mark the coordinates they met.
constexpr int kSmallFace = 8;

// How far (in radians) inside half the crease angle the faces around a
// coordinate must lie for the sum of all of them to be taken without
// comparing every pair, and the smallest such half angle: both well above
// what single precision resolves near a dot product of 1, so that every
// pair passes the pair test too.
constexpr double kConeMargin = 1e-3;
constexpr double kMinConeAngle = 1e-2;

// Up to this many faces around a coordinate (the bits of a word), which of
// them lie within the crease limit of each other is tested once a pair.
constexpr int kMostPaired = 64;
// Up to this many (the bits of a byte), each pair is tested once rather
// than from both ends: the dot product of two normals is the same products
// summed in the same order from either end, so the test has the same
// outcome.
constexpr int kFewPaired = 8;

// Whether two normals have the same bits (-0 and +0 differ, as GL's
// vertices may).
bool SameBits(const Vec3f &a, const Vec3f &b)
{
    return std::bit_cast<std::uint32_t>(a.x) == std::bit_cast<std::uint32_t>(b.x) &&
           std::bit_cast<std::uint32_t>(a.y) == std::bit_cast<std::uint32_t>(b.y) &&
           std::bit_cast<std::uint32_t>(a.z) == std::bit_cast<std::uint32_t>(b.z);
}

// Whether the corner at position k of the run is the first there of its
// coordinate.
bool FirstInRun(const int *run, int k)
{
    for (int j = 0; j < k; ++j)
        if (run[j] == run[k])
            return false;
    return true;
}

// Huge pages: the size and alignment of the blocks in which a list that is
// written whole and soon freed is taken whole.
constexpr size_t kHugePage = size_t(2) << 20;

struct FreeBlock {
    void operator()(int *block) const { std::free(block); }
};
using IntBlock = std::unique_ptr<int[], FreeBlock>;

// Room for `count` ints, mapped in at once from kSgHeapFilledBlockBytes
// on. Such a block is whole huge pages, aligned to them: on a virtual
// machine a small page costs tens of microseconds when it is first
// written, mapped in before or not, and a huge page not much more; the
// small pages at the ends of a block in the heap took most of a large
// mesh's list's time. What rounding the block up to a huge page adds is
// held only while the block lives.
IntBlock TakeFilledBlock(size_t count)
{
    size_t bytes = count * sizeof(int);
    void *block = nullptr;
    if (bytes >= kSgHeapFilledBlockBytes) {
        bytes = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        block = std::aligned_alloc(kHugePage, bytes);
    } else {
        block = std::malloc(bytes);
    }
    if (!block)
        throw std::bad_alloc();
    MapInBlockToFill(block, bytes);
    return IntBlock(static_cast<int *>(block));
}

// Two lists in one block, mapped in at once for a large mesh (rather than
// faulted in page by page), for a mesh of triangles: where each
// coordinate's corners start (coordinates + 1 entries), then each corner as
// 3 * face + its place in the face, those of each coordinate together in
// face order. The corners around each coordinate are counted into
// start[v], summed so that start[v] ends v's run, then filled from the last
// face back so that each run ends up in face order and start[v] begins it;
// every corner entry is written there, so none is cleared first.
IntBlock CornersAround(const SgNormalGenerator::FaceRecord *faces, int faceCount, const int *indexes,
                       size_t coordinates)
{
    const size_t cornerCount = static_cast<size_t>(faceCount) * 3;
    IntBlock lists = TakeFilledBlock(coordinates + 1 + cornerCount);
    // The two lists do not overlap, nor the index list: told so, the
    // compiler keeps a face's corners in registers across the stores.
    int *__restrict const start = lists.get();
    std::fill(start, start + coordinates + 1, 0);
    for (int f = 0; f < faceCount; ++f) {
        const int *run = indexes + faces[f].firstIndex;
        const int a = run[0], b = run[1], c = run[2];
        ++start[static_cast<size_t>(a)];
        ++start[static_cast<size_t>(b)];
        ++start[static_cast<size_t>(c)];
    }
    for (size_t v = 1; v <= coordinates; ++v)
        start[v] += start[v - 1];
    int *__restrict const list = start + coordinates + 1;
    for (int f = faceCount - 1; f >= 0; --f) {
        const int *run = indexes + faces[f].firstIndex;
        const int a = run[0], b = run[1], c = run[2];
        list[--start[static_cast<size_t>(c)]] = 3 * f + 2;
        list[--start[static_cast<size_t>(b)]] = 3 * f + 1;
        list[--start[static_cast<size_t>(a)]] = 3 * f;
    }
    return lists;
}

// The vertices MakeSharedCorners makes, into the caller's two lists, those
// of each coordinate together. The lists start with room for a vertex a
// coordinate; a thirty-second of the way through, the coordinates visited
// foretell how many all of them make, and the room either grows to that
// count or, where it holds them, is mapped in for the rest. Room that has
// to grow later grows to the count foretold then (doubling copied the
// vertices of a rough mesh, some four a coordinate, twice). A grown block
// is mapped in before the vertices made are copied there, so that neither
// the copy nor the vertices written after it fault in page by page, and
// the first room is written little before it is left behind.
class SharedVertices {
public:
    SharedVertices(std::vector<int> &point, std::vector<Vec3f> &normal, size_t coordinates, size_t most)
        : m_point(point), m_normal(normal), m_coordinates(coordinates), m_most(most)
    {
        m_point.reserve(std::min(coordinates, most));
        m_normal.reserve(std::min(coordinates, most));
        m_room = std::min(m_point.capacity(), m_normal.capacity());
    }

    // Counted here rather than asked of the lists: a list of normals tells
    // its length by a division by their size, and a vertex is a few dozen
    // operations.
    size_t Made() const { return m_made; }
    // Where the room is foretold: before the visit of this coordinate.
    size_t Checkpoint() const { return std::max<size_t>(m_coordinates / 32, 1); }
    void Foretell(size_t visited)
    {
        const size_t made = Made();
        const size_t want = Foretold(visited);
        if (want > m_point.capacity()) {
            Grow(std::min(std::max(want, made + 1), m_most));
            return;
        }
        MapInBlockToFill(m_point.data() + made, (m_point.capacity() - made) * sizeof(int));
        MapInBlockToFill(m_normal.data() + made, (m_normal.capacity() - made) * sizeof(Vec3f));
    }
    // A vertex at coordinate `point`, which no vertex before lies past.
    unsigned Add(int point, const Vec3f &normal)
    {
        if (m_made == m_room)
            MakeRoom(static_cast<size_t>(point));
        m_point.push_back(point);
        m_normal.push_back(normal);
        return static_cast<unsigned>(m_made++);
    }
    // The vertex of those from `first` on with the same normal, or a new one.
    unsigned Share(size_t first, int point, const Vec3f &normal)
    {
        const Vec3f *madeNormals = m_normal.data();
        const size_t made = m_made;
        for (size_t vertex = first; vertex < made; ++vertex)
            if (SameBits(madeNormals[vertex], normal))
                return static_cast<unsigned>(vertex);
        return Add(point, normal);
    }

private:
    // Room past a full list, met at coordinate `visited` (the vertices made
    // so far lie at it and before it).
    void MakeRoom(size_t visited)
    {
        const size_t made = Made();
        Grow(std::min(std::max({Foretold(visited), made + made / 2, made + 1}), m_most));
    }
    // The vertices all coordinates make, from those made up to `visited`,
    // and a sixteenth more.
    size_t Foretold(size_t visited) const
    {
        if (visited == 0)
            return 0;
        const size_t foretold = Made() * m_coordinates / visited;
        return foretold + foretold / 16;
    }
    template <class T>
    static void GrowList(std::vector<T> &list, size_t room)
    {
        if (list.capacity() >= room)
            return;
        std::vector<T> grown;
        grown.reserve(room);
        MapInBlockToFill(grown.data(), room * sizeof(T));
        grown.assign(list.begin(), list.end());
        list.swap(grown);
    }
    void Grow(size_t room)
    {
        GrowList(m_point, room);
        GrowList(m_normal, room);
        m_room = std::min(m_point.capacity(), m_normal.capacity());
    }

    std::vector<int> &m_point;
    std::vector<Vec3f> &m_normal;
    size_t m_coordinates;
    size_t m_most;
    size_t m_made = 0;
    size_t m_room = 0;
};

using Lanes::Double2;
using Lanes::Float2;
using Lanes::Float4;
using Lanes::Int4;
using Lanes::LaneBits;
using Lanes::Load4;
using Lanes::Long2;
using Lanes::Store4;

// The normals of the faces around one coordinate, in face order, gathered
// once for its visit: whole (a zero in the fourth lane) for the sums, and
// component by component, with four zeros past the last, for the tests of
// four faces at once. The pointers lead to room on the stack for a
// coordinate of no more than kMostPaired faces (nearly every one: a visit
// is a few dozen operations, which a vector's growth check would add to),
// else to lists grown for the largest such coordinate met.
struct AroundNormals {
    Float4 *whole;
    float *x, *y, *z;

    void Gather(const SgNormalGenerator::FaceRecord *faces, const int *around, int count)
    {
        for (int i = 0; i < count; ++i) {
            const Vec3f &n = faces[around[i] / 3].normal;
            whole[i] = Float4{n.x, n.y, n.z, 0.0f};
            x[i] = n.x;
            y[i] = n.y;
            z[i] = n.z;
        }
        const float zeros[4] = {};
        std::memcpy(x + count, zeros, sizeof zeros);
        std::memcpy(y + count, zeros, sizeof zeros);
        std::memcpy(z + count, zeros, sizeof zeros);
    }
};

// The 8 x 8 bits of a word, one byte a row, turned about the diagonal: bit
// j of byte i becomes bit i of byte j.
inline std::uint64_t Transposed8x8(std::uint64_t x)
{
    std::uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAULL;
    x ^= t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCULL;
    x ^= t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ULL;
    x ^= t ^ (t << 28);
    return x;
}

// Unit long where it has a length, else as it is.
[[gnu::always_inline]] inline Vec3f Normalized(const Float4 &s)
{
    const float sx = s[0], sy = s[1], sz = s[2];
    const float length = std::sqrt(sx * sx + sy * sy + sz * sz);
    if (!(length > 0.0f))
        return Vec3f(sx, sy, sz);
    const Float4 unit = s / length;
    return Vec3f(unit[0], unit[1], unit[2]);
}

// Whether the faces after the first lie within the cone about it: each
// test the scalar one, four faces at once, the lanes past the last cut off.
bool InCone(const AroundNormals &n, int count, float coneLimit)
{
    const float fx = n.x[0], fy = n.y[0], fz = n.z[0];
    const Float4 limits = {coneLimit, coneLimit, coneLimit, coneLimit};
    // Lane 0 of the first four is the first face itself.
    unsigned want = count >= 4 ? 0xe : ((1u << count) - 1) & 0xe;
    for (int j = 0; j < count; j += 4) {
        const Float4 dot = Load4(n.x + j) * fx + Load4(n.y + j) * fy + Load4(n.z + j) * fz;
        if ((LaneBits(dot > limits) & want) != want)
            return false;
        // Past the last four the loop ends: no shift by a negative count.
        const int left = count - (j + 4);
        want = left >= 4 ? 0xfu : left > 0 ? (1u << left) - 1 : 0u;
    }
    return true;
}

// The vertices of the corners around one coordinate, from the normals n of
// its faces (no more than kMostPaired of them): each corner its face's
// normal and those of the faces around within the crease limit, in face
// order; corners whose normals have the same bits share a vertex.
// `around` names the corners, `corner` takes their vertices. Which faces
// lie within the limit of each other is one bit a pair, each face tested
// against four others at once (the test is symmetric, bit for bit: the
// same products summed in the same order).
//
// Up to kFewPaired faces (a grid's six and nearly every other coordinate)
// each pair is tested once: the tests of the pairs past the diagonal, one
// byte a face, are mirrored by a transpose of the 8 x 8 bits.
void BlendPaired(const AroundNormals &n, int count, float limit, int point, SharedVertices &made, unsigned *corner,
                 const int *around)
{
    const std::uint64_t faces = count == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << count) - 1;
    const Float4 limits = {limit, limit, limit, limit};
    // The corners' sums by component, four past the last zero, made unit
    // long four at a time.
    float sx[kMostPaired + 4], sy[kMostPaired + 4], sz[kMostPaired + 4];
    const auto sumInto = [&](int i, std::uint64_t within) {
        Float4 sum = n.whole[i];
        for (; within != 0; within &= within - 1)
            sum += n.whole[std::countr_zero(within)];
        sx[i] = sum[0];
        sy[i] = sum[1];
        sz[i] = sum[2];
    };
    if (count <= kFewPaired) {
        // Face i's tests against the faces after it, j = i + 1 on, land in
        // bits j of byte i; the lanes past the last face are cut off, as
        // the zeros there pass a negative limit.
        std::uint64_t upper = 0;
        for (int i = 0; i + 1 < count; ++i) {
            const float ax = n.x[i], ay = n.y[i], az = n.z[i];
            const Float4 dot = ax * Load4(n.x + i + 1) + ay * Load4(n.y + i + 1) + az * Load4(n.z + i + 1);
            unsigned bits = LaneBits(dot > limits);
            if (i + 5 < count) {
                const Float4 more = ax * Load4(n.x + i + 5) + ay * Load4(n.y + i + 5) + az * Load4(n.z + i + 5);
                bits |= LaneBits(more > limits) << 4;
            }
            bits &= static_cast<unsigned>(faces) >> (i + 1);
            upper |= std::uint64_t(bits) << (9 * i + 1);
        }
        const std::uint64_t within = upper | Transposed8x8(upper);
        for (int i = 0; i < count; ++i)
            sumInto(i, (within >> (8 * i)) & 0xff);
    } else {
        for (int i = 0; i < count; ++i) {
            const float ax = n.x[i], ay = n.y[i], az = n.z[i];
            std::uint64_t within = 0;
            for (int j = 0; j < count; j += 4) {
                const Float4 dot = ax * Load4(n.x + j) + ay * Load4(n.y + j) + az * Load4(n.z + j);
                within |= std::uint64_t(LaneBits(dot > limits)) << j;
            }
            sumInto(i, within & faces & ~(std::uint64_t(1) << i));
        }
    }
    const float zeros[4] = {};
    std::memcpy(sx + count, zeros, sizeof zeros);
    std::memcpy(sy + count, zeros, sizeof zeros);
    std::memcpy(sz + count, zeros, sizeof zeros);
    for (int i = 0; i < count; i += 4) {
        const Float4 x = Load4(sx + i), y = Load4(sy + i), z = Load4(sz + i);
        const Float4 length = Lanes::Sqrt(x * x + y * y + z * z);
        const Int4 has = length > Float4{};
        Store4(sx + i, has ? x / length : x);
        Store4(sy + i, has ? y / length : y);
        Store4(sz + i, has ? z / length : z);
    }
    const size_t first = made.Made();
    for (int i = 0; i < count; ++i)
        corner[around[i]] = made.Share(first, point, Vec3f(sx[i], sy[i], sz[i]));
}

// As BlendPaired, for more faces than a word has bits: every pair tested
// from both ends.
void BlendMany(const AroundNormals &n, int count, float limit, int point, SharedVertices &made, unsigned *corner,
               const int *around)
{
    const size_t first = made.Made();
    for (int i = 0; i < count; ++i) {
        const float ox = n.x[i], oy = n.y[i], oz = n.z[i];
        Float4 sum = n.whole[i];
        for (int j = 0; j < count; ++j)
            if (j != i && n.x[j] * ox + n.y[j] * oy + n.z[j] * oz > limit)
                sum += n.whole[j];
        corner[around[i]] = made.Share(first, point, Normalized(sum));
    }
}

// The separators (negative entries) of an index list, eight entries at a
// time: a large mesh's list is several hundred thousand entries long.
size_t CountSeparators(const int *indexes, size_t total)
{
    size_t k = 0;
    Int4 negatives = {};
    // Each lane counts down by one a negative entry; a lane is bounded by
    // 2^31 entries, more than an int list holds here.
    for (; k + 8 <= total; k += 8) {
        Int4 a, b;
        std::memcpy(&a, indexes + k, sizeof a);
        std::memcpy(&b, indexes + k + 4, sizeof b);
        negatives += (a < 0) + (b < 0);
    }
    size_t count = static_cast<size_t>(-(static_cast<std::int64_t>(negatives[0]) + negatives[1] + negatives[2] +
                                         negatives[3]));
    for (; k < total; ++k)
        count += indexes[k] < 0;
    return count;
}

// The normals of two triangles at once, one a lane: each difference,
// product, sum, square root and quotient is the scalar one of
// ComputeFaceNormals, in the same order, so the bits are the same.
void TwoTriangleNormals(const Vec3 *points, const int *const runs[2], double orientation, Vec3f &first,
                        Vec3f &second)
{
    const Vec3 &a0 = points[runs[0][0]], &b0 = points[runs[0][1]], &c0 = points[runs[0][2]];
    const Vec3 &a1 = points[runs[1][0]], &b1 = points[runs[1][1]], &c1 = points[runs[1][2]];
    const Double2 ax = {a0.x, a1.x}, ay = {a0.y, a1.y}, az = {a0.z, a1.z};
    const Double2 bx = {b0.x, b1.x}, by = {b0.y, b1.y}, bz = {b0.z, b1.z};
    const Double2 cx = {c0.x, c1.x}, cy = {c0.y, c1.y}, cz = {c0.z, c1.z};
    const Double2 ux = bx - ax, uy = by - ay, uz = bz - az;
    const Double2 vx = cx - bx, vy = cy - by, vz = cz - bz;
    const Double2 nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const Double2 squared = nx * nx + ny * ny + nz * nz;
    const Double2 length = Lanes::Sqrt(squared);
    const Double2 scale = Double2{orientation, orientation} / length;
    const Long2 has = length > Double2{kMinFaceNormal, kMinFaceNormal};
    const Float2 x = __builtin_convertvector(has ? nx * scale : Double2{1.0, 1.0}, Float2);
    const Float2 y = __builtin_convertvector(has ? ny * scale : Double2{}, Float2);
    const Float2 z = __builtin_convertvector(has ? nz * scale : Double2{}, Float2);
    first = Vec3f(x[0], y[0], z[0]);
    second = Vec3f(x[1], y[1], z[1]);
}

} // namespace

SgNormalGenerator::SgNormalGenerator(double creaseAngleDegrees) : m_dCreaseAngle(creaseAngleDegrees) {}

SgNormalGenerator::~SgNormalGenerator() = default;

void SgNormalGenerator::SetInput(int indexCount, const int *indexes, int coordCount, const Vec3 *coordinates)
{
    if (m_bFaceNormalsDone || m_bVertexNormalsDone)
        return;
    const bool usable = indexCount > 0 && indexes && coordCount > 0 && coordinates;
    m_aroundStart.clear();
    m_around.clear();
    m_faces.clear();
    m_pIndexes = usable ? indexes : nullptr;
    m_nIndexes = usable ? indexCount : 0;
    m_pCoordinates = usable ? coordinates : nullptr;
    m_nCoordinates = usable ? coordCount : 0;
    m_dOrientation = -1.0;
}

void SgNormalGenerator::SetCreaseAngle(double degrees)
{
    if (degrees == m_dCreaseAngle)
        return;
    m_dCreaseAngle = degrees;
    m_bVertexNormalsDone = false;
    m_vertexNormals.clear();
}

void SgNormalGenerator::GenerateFaceNormals()
{
    if (!m_bFaceNormalsDone)
        ComputeFaceNormals();
    ReportDroppedFaces();
}

void SgNormalGenerator::ReportDroppedFaces()
{
    if (!m_bReportPending)
        return;
    m_bReportPending = false;
    SgDiagWarning("Geometry",
                  "%sSgNormalGenerator: %d faces refer to coordinates outside 0..%d (first at index %d); "
                  "they are left out",
                  m_place.empty() ? "" : (m_place + ": ").c_str(), m_nDropped, m_nCoordinates - 1, m_nFirstDropped);
}

bool SgNormalGenerator::PrepareVertexNormals() noexcept
{
    try {
        if (!m_bVertexNormalsDone)
            ComputeVertexNormals();
        return true;
    } catch (...) {
        // Left as before the first computation, so that the next call on the
        // caller's thread computes again and reports what went wrong there.
        m_bFaceNormalsDone = false;
        m_bVertexNormalsDone = false;
        m_bReportPending = false;
        m_faces.clear();
        m_aroundStart.clear();
        m_around.clear();
        m_vertexNormals.clear();
        return false;
    }
}

void SgNormalGenerator::ComputeFaceNormals()
{
    m_bFaceNormalsDone = true;
    m_nDropped = 0;
    int firstDropped = -1;
    // Read through locals: the stores into the face array could otherwise
    // be taken to change them.
    const int *indexes = m_pIndexes;
    const int total = m_nIndexes;
    // A face record for each run: no more runs than separators and a last
    // one. Counted, the records of a large mesh are mapped in at once
    // rather than faulted in page by page, and a mesh of larger faces holds
    // no room for triangles it does not have.
    const size_t runs = CountSeparators(indexes, static_cast<size_t>(total)) + 1;
    m_faces.reserve(runs);
    MapInBlockToFill(m_faces.data(), runs * sizeof(FaceRecord));
    const Vec3 *points = m_pCoordinates;
    const int pointCount = m_nCoordinates;
    const double orientation = m_dOrientation;
    // Whether every face kept is a triangle of three distinct corners (what
    // MakeSharedCorners takes), told on the way.
    bool distinctTriangles = true;
    SgFaceRuns::ForEach(indexes, static_cast<size_t>(total), [&](size_t start, size_t corners) {
        if (corners < 3)
            return;
        const int first = static_cast<int>(start);
        const int count = static_cast<int>(corners);
        // Most faces are triangles: their highest corner without a loop.
        int highest = -1;
        bool distinct = false;
        if (count == 3) {
            const int a = indexes[first], b = indexes[first + 1], c = indexes[first + 2];
            highest = std::max(std::max(a, b), c);
            distinct = (a != b) & (b != c) & (a != c);
        } else {
            for (int k = first; k < first + count; ++k)
                highest = std::max(highest, indexes[k]);
        }
        if (highest >= pointCount) {
            if (firstDropped < 0)
                firstDropped = first;
            ++m_nDropped;
            return;
        }
        distinctTriangles &= distinct;
        m_faces.push_back(FaceRecord{Vec3f(), first, count});
    });
    // The normals apart from the walk above: a loop over independent faces
    // that nothing else in it holds up, two triangles at a time where two
    // follow each other.
    FaceRecord *records = m_faces.data();
    const int faceCount = GetFaceCount();
    int f = 0;
    while (f < faceCount) {
        if (f + 1 < faceCount && records[f].count == 3 && records[f + 1].count == 3) {
            const int *runs2[2] = {indexes + records[f].firstIndex, indexes + records[f + 1].firstIndex};
            TwoTriangleNormals(points, runs2, orientation, records[f].normal, records[f + 1].normal);
            f += 2;
            continue;
        }
        FaceRecord &face = records[f++];
        const int *run = indexes + face.firstIndex;
        const int count = face.count;
        Vec3 n;
        if (count == 3) {
            const Vec3 &a = points[run[0]];
            const Vec3 &b = points[run[1]];
            const Vec3 &c = points[run[2]];
            n = (b - a).Cross(c - b);
        } else {
            for (int k = 0; k < count; ++k) {
                const Vec3 &s = points[run[k]];
                const Vec3 &t = points[run[k + 1 < count ? k + 1 : 0]];
                n.x += (s.y - t.y) * (s.z + t.z);
                n.y += (s.z - t.z) * (s.x + t.x);
                n.z += (s.x - t.x) * (s.y + t.y);
            }
        }
        const double length = n.Length();
        face.normal = Vec3f(length > kMinFaceNormal ? n * (orientation / length) : Vec3(1.0, 0.0, 0.0));
    }
    m_bDistinctTriangles = distinctTriangles;
    m_nFirstDropped = firstDropped;
    m_bReportPending = m_nDropped > 0;
}

void SgNormalGenerator::ReleaseVertexNormals()
{
    m_bVertexNormalsDone = false;
    std::vector<Vec3f>().swap(m_vertexNormals);
    std::vector<int>().swap(m_around);
    std::vector<int>().swap(m_aroundStart);
}

void SgNormalGenerator::GenerateVertexNormals()
{
    if (!m_bVertexNormalsDone)
        ComputeVertexNormals();
    ReportDroppedFaces();
}

// What the steps of ComputeVertexNormals hand on: per coordinate, how many
// faces pass it and, where all of them lie within the crease angle of each
// other, the one normal its corners share.
struct SgNormalGenerator::CornerSharing {
    explicit CornerSharing(size_t coordinates) : valence(coordinates, 0), smooth(coordinates, 0) {}

    std::vector<int> valence;
    std::vector<unsigned char> smooth;
    std::vector<Vec3f> shared;
    size_t smoothCount = 0;
    // Which face last passed each coordinate, for faces too large to look
    // back along their own run; filled when first needed, -1 between uses.
    std::vector<int> seenBy;
};

void SgNormalGenerator::ComputeVertexNormals()
{
    if (!m_bFaceNormalsDone)
        ComputeFaceNormals();
    m_bVertexNormalsDone = true;
    const double angle = CreaseRadians();
    CornerSharing sharing(static_cast<size_t>(m_nCoordinates));
    ShareSmoothCoordinates(angle, sharing);
    ListFacesAround(sharing);
    BlendCornerNormals(static_cast<float>(std::cos(angle)), sharing);
    // The lists served the blending alone.
    std::vector<int>().swap(m_around);
    std::vector<int>().swap(m_aroundStart);
}

double SgNormalGenerator::CreaseRadians() const
{
    double angle = m_dCreaseAngle * std::numbers::pi / 180.0;
    if (!(angle > 0.0))
        angle = 0.0;
    if (angle > std::numbers::pi)
        angle = std::numbers::pi;
    return angle;
}

float SgNormalGenerator::ConeLimit(double angle)
{
    const double half = angle / 2.0 - kConeMargin;
    return half > kMinConeAngle ? static_cast<float>(std::cos(half)) : 2.0f;
}

// The walk of ComputeVertexNormals turned round: coordinate by coordinate
// over the corners around each (listed once, in face order, by one count
// and one fill), so that a smooth coordinate's sum, a crease's blends and
// the sharing of equal normals are made in one visit, and no normal is
// held per corner. Every sum and test is the one ComputeVertexNormals
// makes, in the same order, so the normals have the same bits.
bool SgNormalGenerator::MakeSharedCorners(std::vector<int> &vertexPoint, std::vector<Vec3f> &vertexNormal,
                                          std::vector<unsigned> &triangles)
{
    vertexPoint.clear();
    vertexNormal.clear();
    triangles.clear();
    GenerateFaceNormals();
    const FaceRecord *faces = m_faces.data();
    const int faceCount = GetFaceCount();
    const int *indexes = m_pIndexes;
    const size_t coordinates = static_cast<size_t>(m_nCoordinates);
    // Triangles of three distinct corners alone, known before the lists
    // for them are taken.
    if (faceCount == 0 || !m_bDistinctTriangles)
        return false;
    const size_t cornerCount = static_cast<size_t>(faceCount) * 3;
    const IntBlock lists = CornersAround(faces, faceCount, indexes, coordinates);
    const int *const start = lists.get();
    const int *const list = start + coordinates + 1;

    const double angle = CreaseRadians();
    const float coneLimit = ConeLimit(angle);
    const float limit = static_cast<float>(std::cos(angle));
    triangles.reserve(cornerCount);
    MapInBlockToFill(triangles.data(), cornerCount * sizeof(unsigned));
    triangles.resize(cornerCount);
    unsigned *corner = triangles.data();
    SharedVertices made(vertexPoint, vertexNormal, coordinates, cornerCount);
    Float4 fewWhole[kMostPaired];
    float fewX[kMostPaired + 4], fewY[kMostPaired + 4], fewZ[kMostPaired + 4];
    std::vector<Float4> manyWhole;
    std::vector<float> manyX, manyY, manyZ;
    const size_t checkpoint = made.Checkpoint();
    for (size_t v = 0; v < coordinates; ++v) {
        if (v == checkpoint)
            made.Foretell(v);
        const int b = start[v];
        const int count = start[v + 1] - b;
        if (count == 0)
            continue;
        AroundNormals n{fewWhole, fewX, fewY, fewZ};
        if (count > kMostPaired) {
            const size_t room = static_cast<size_t>(count) + 4;
            if (manyX.size() < room) {
                manyWhole.resize(room);
                manyX.resize(room);
                manyY.resize(room);
                manyZ.resize(room);
            }
            n = AroundNormals{manyWhole.data(), manyX.data(), manyY.data(), manyZ.data()};
        }
        n.Gather(faces, list + b, count);
        // A coordinate whose faces all lie in the cone: one vertex of their
        // sum. On a rough mesh most fail the test at the first faces, so the
        // sum waits for the test to pass.
        if (coneLimit <= 1.0f) {
            if (InCone(n, count, coneLimit)) {
                // From zero, as the walk sums: a first component of -0 adds up to +0.
                Float4 sum = {0.0f, 0.0f, 0.0f, 0.0f};
                for (int i = 0; i < count; ++i)
                    sum += n.whole[i];
                const float length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
                if (length > 0.0f) {
                    const Float4 unit = sum / length;
                    const unsigned vertex = made.Add(static_cast<int>(v), Vec3f(unit[0], unit[1], unit[2]));
                    for (int i = 0; i < count; ++i)
                        corner[list[b + i]] = vertex;
                    continue;
                }
            }
        }
        if (count <= kMostPaired)
            BlendPaired(n, count, limit, static_cast<int>(v), made, corner, list + b);
        else
            BlendMany(n, count, limit, static_cast<int>(v), made, corner, list + b);
    }
    return true;
}

// Calls visit(f, v) once for every face f and every coordinate v it passes,
// in face order: a face that passes a corner twice counts once there.
template <class Visit>
void SgNormalGenerator::EachCorner(CornerSharing &sharing, const Visit &visit) const
{
    const FaceRecord *faces = m_faces.data();
    const int faceCount = GetFaceCount();
    const size_t coordinates = static_cast<size_t>(m_nCoordinates);
    std::vector<int> &seenBy = sharing.seenBy;
    for (int f = 0; f < faceCount; ++f) {
        const int *run = m_pIndexes + faces[f].firstIndex;
        const int count = faces[f].count;
        if (count <= kSmallFace) {
            visit(f, run[0]);
            for (int k = 1; k < count; ++k)
                if (FirstInRun(run, k))
                    visit(f, run[k]);
        } else {
            if (seenBy.empty())
                seenBy.assign(coordinates, -1);
            for (int k = 0; k < count; ++k) {
                int &seen = seenBy[static_cast<size_t>(run[k])];
                if (seen != f) {
                    seen = f;
                    visit(f, run[k]);
                }
            }
        }
    }
    if (!seenBy.empty())
        seenBy.assign(coordinates, -1);
}

// Where every two faces around a coordinate are within the crease angle of
// each other (the usual case on a smooth surface), each corner there takes
// the sum of all of them: it is made once per coordinate rather than once
// per corner, and differs from what the per-corner loop gives only by the
// rounding of the order of the sum. Every two are within the angle when all
// lie within half of it (less a margin) of the first. Both the test and the
// sum are made in one walk over the faces, face by face as the faces around
// a coordinate are ordered, so only the coordinates where the test fails
// need their faces listed.
void SgNormalGenerator::ShareSmoothCoordinates(double angle, CornerSharing &sharing) const
{
    const FaceRecord *faces = m_faces.data();
    const size_t coordinates = static_cast<size_t>(m_nCoordinates);
    const float coneLimit = ConeLimit(angle);
    if (coneLimit > 1.0f) {
        EachCorner(sharing, [&](int, int v) { ++sharing.valence[static_cast<size_t>(v)]; });
        return;
    }
    // What the walk keeps of a coordinate, together so that a corner touches
    // one place: the first face's normal, the sum, and whether every face so
    // far lies within the cone of the first.
    struct Seen {
        Vec3f first;
        Vec3f sum;
        int faces = 0;
        bool inCone = true;
    };
    std::vector<Seen> seen(coordinates);
    Seen *at = seen.data();
    EachCorner(sharing, [&](int f, int v) {
        Seen &c = at[v];
        const Vec3f &b = faces[f].normal;
        if (c.faces++ == 0) {
            c.first = b;
        } else if (c.inCone) {
            const Vec3f &a = c.first;
            c.inCone = b.x * a.x + b.y * a.y + b.z * a.z > coneLimit;
        }
        c.sum.x += b.x;
        c.sum.y += b.y;
        c.sum.z += b.z;
    });
    sharing.shared.resize(coordinates);
    for (size_t v = 0; v < coordinates; ++v) {
        const Seen &c = seen[v];
        sharing.valence[v] = c.faces;
        if (c.faces == 0 || !c.inCone)
            continue;
        const Vec3f sum = c.sum;
        const float length = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
        if (length > 0.0f) {
            sharing.shared[v] = Vec3f(sum.x / length, sum.y / length, sum.z / length);
            sharing.smooth[v] = 1;
            ++sharing.smoothCount;
        }
    }
}

// The faces around each coordinate not smoothed as a whole, in one array,
// those of coordinate v in [m_aroundStart[v], m_aroundStart[v + 1]), in face
// order.
void SgNormalGenerator::ListFacesAround(CornerSharing &sharing)
{
    const FaceRecord *faces = m_faces.data();
    const int faceCount = GetFaceCount();
    const size_t coordinates = static_cast<size_t>(m_nCoordinates);
    m_aroundStart.assign(coordinates + 1, 0);
    for (size_t v = 0; v < coordinates; ++v)
        m_aroundStart[v + 1] = m_aroundStart[v] + (sharing.smooth[v] ? 0 : sharing.valence[v]);
    m_around.assign(static_cast<size_t>(m_aroundStart[coordinates]), 0);
    if (m_around.empty())
        return;
    std::vector<int> &seenBy = sharing.seenBy;
    std::vector<int> next(m_aroundStart.begin(), m_aroundStart.end() - 1);
    int *place = next.data();
    int *list = m_around.data();
    const unsigned char *isSmooth = sharing.smooth.data();
    // Most corners of a smooth mesh are passed over at the first test.
    for (int f = 0; f < faceCount; ++f) {
        const int *run = m_pIndexes + faces[f].firstIndex;
        const int count = faces[f].count;
        for (int k = 0; k < count; ++k) {
            const int v = run[k];
            if (isSmooth[v])
                continue;
            if (count <= kSmallFace) {
                if (!FirstInRun(run, k))
                    continue;
            } else {
                if (seenBy.empty())
                    seenBy.assign(coordinates, -1);
                int &seen = seenBy[static_cast<size_t>(v)];
                if (seen == f)
                    continue;
                seen = f;
            }
            list[place[v]++] = f;
        }
    }
}

// Each corner's normal: the shared one of a smooth coordinate, else its
// face's normal plus those of the faces around within the crease limit.
void SgNormalGenerator::BlendCornerNormals(float limit, const CornerSharing &sharing)
{
    const FaceRecord *faces = m_faces.data();
    const int faceCount = GetFaceCount();
    const int *indexes = m_pIndexes;
    const size_t coordinates = static_cast<size_t>(m_nCoordinates);
    const int *around = m_around.data();
    const int *start = m_aroundStart.data();

    // Where many corners are left to the per-corner loop, the face normals
    // are packed together for it: its inner loop reads nothing else.
    std::vector<Vec3f> packed;
    if (sharing.smoothCount < coordinates - coordinates / 8) {
        packed.reserve(static_cast<size_t>(faceCount));
        for (int f = 0; f < faceCount; ++f)
            packed.push_back(faces[f].normal);
    }

    // Zero at separators and at the corners of left-out runs; every other
    // entry belongs to one face.
    m_vertexNormals.assign(static_cast<size_t>(m_nIndexes), Vec3f());
    Vec3f *out = m_vertexNormals.data();
    const unsigned char *isSmooth = sharing.smooth.data();
    const Vec3f *sharedNormal = sharing.shared.data();
    const auto corners = [&](auto normalOf) {
        for (int f = 0; f < faceCount; ++f) {
            const FaceRecord &face = faces[f];
            const float ox = face.normal.x, oy = face.normal.y, oz = face.normal.z;
            const int last = face.firstIndex + face.count;
            for (int k = face.firstIndex; k < last; ++k) {
                const int v = indexes[k];
                if (isSmooth[v]) {
                    out[k] = sharedNormal[v];
                    continue;
                }
                float sx = ox, sy = oy, sz = oz;
                for (int i = start[v], e = start[v + 1]; i < e; ++i) {
                    const int g = around[i];
                    const Vec3f &other = normalOf(g);
                    if (g != f && other.x * ox + other.y * oy + other.z * oz > limit) {
                        sx += other.x;
                        sy += other.y;
                        sz += other.z;
                    }
                }
                const float length = std::sqrt(sx * sx + sy * sy + sz * sz);
                out[k] = length > 0.0f ? Vec3f(sx / length, sy / length, sz / length) : Vec3f(sx, sy, sz);
            }
        }
    };
    if (packed.empty()) {
        corners([faces](int g) -> const Vec3f & { return faces[g].normal; });
    } else {
        const Vec3f *normal = packed.data();
        corners([normal](int g) -> const Vec3f & { return normal[g]; });
    }
}

const SgNormalGenerator::FaceRecord &SgNormalGenerator::GetFace(int face) const
{
    if (face < 0 || face >= GetFaceCount())
        throw SgInvalidArgument("SgNormalGenerator: no face " + std::to_string(face));
    return m_faces[face];
}

const Vec3f &SgNormalGenerator::GetVertexNormal(int position) const
{
    if (position < 0 || position >= GetVertexNormalCount())
        throw SgInvalidArgument("SgNormalGenerator: no corner at index " + std::to_string(position));
    return m_vertexNormals[position];
}
