#include "engine/render/GLCoverage.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace {

// llvmpipe snaps corners to the nearest 256th of a pixel, moving each by a
// 512th at most: a corner is taken as reaching eight times that further.
constexpr double kFineSnapping = 1.0 / 64.0;
// GL maps the corner in single precision (the matrices' product, the
// vertex transform, the division and the viewport), each step rounding by
// at most about 6e-8 of the largest term it adds, which may cancel: the
// corner reaches further by this share of the terms' magnitudes, over ten
// times what those roundings can add up to.
constexpr double kRelativeMargin = 1e-5;
// Corners further out than this many pixels keep their triangles.
constexpr double kFarthest = 1e8;
// A triangle whose rectangle holds more pixel centres than this is kept
// without testing them one by one: it is large on screen, and such a
// triangle nearly always covers one.
constexpr long long kMostCentres = 6;
// A triangle's doubled area below this share of the product of two of its
// sides' lengths has no sure orientation: its sides tell nothing.
constexpr double kFlat = 1e-9;

// The greatest whole number at or below `value`, for values within twice
// kFarthest of 0: shifted to be positive, truncation rounds down (one
// instruction where std::floor is a call or a sequence).
int Floor(double value)
{
    constexpr double kShift = 1 << 30;
    static_assert(kShift > 2 * kFarthest + 2 * GLCoverage::kCoarseSnapping);
    return int(static_cast<long long>(value + kShift) - static_cast<long long>(kShift));
}

// What the Keeps of a thread count and note as they go, kept from call to
// call in one place: a thread-local of a shared library costs a lookup each.
struct ThreadNotes {
    std::uint64_t boxesTested = 0;
    std::uint64_t pointsMapped = 0;
    std::uint64_t groupedKeeps = 0;
    // Which points of the mesh the current grouped Keep has mapped: the
    // number of the call that mapped each, so that nothing is cleared
    // between calls.
    std::vector<std::uint32_t> calls;
    std::uint32_t last = 0;
    // Which triangles it keeps, a bit each, so that they are written in the
    // mesh's order by one pass over the words that clears them again
    // (sorting their numbers cost a third of what testing the groups cost).
    std::vector<std::uint64_t> kept;
    // The number of a new grouped call over a mesh of `count` points and
    // `triangles` triangles.
    std::uint32_t Next(std::size_t count, std::size_t triangles)
    {
        if (calls.size() < count)
            calls.resize(count, 0);
        if (kept.size() < (triangles + 63) / 64)
            kept.resize((triangles + 63) / 64, 0);
        if (++last == 0) {
            // Numbers come round again after four billion calls.
            std::fill(calls.begin(), calls.end(), 0);
            last = 1;
        }
        return last;
    }
};
thread_local ThreadNotes t_notes;

} // namespace

std::uint64_t GLCoverage::PointsMappedOnThisThread()
{
    return t_notes.pointsMapped;
}

std::uint64_t GLCoverage::BoxesTestedOnThisThread()
{
    return t_notes.boxesTested;
}

std::uint64_t GLCoverage::GroupedKeepsOnThisThread()
{
    return t_notes.groupedKeeps;
}

GLCoverage::GLCoverage(const GLfloat modelview[16], const GLfloat projection[16], const GLint viewport[4],
                       double snapping)
    : m_snapping(std::clamp(snapping, kFineSnapping, kCoarseSnapping))
{
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            double sum = 0.0;
            double magnitude = 0.0;
            for (int k = 0; k < 4; ++k) {
                sum += double(projection[k * 4 + row]) * double(modelview[column * 4 + k]);
                magnitude += std::fabs(double(projection[k * 4 + row]) * double(modelview[column * 4 + k]));
            }
            m_toClip[column * 4 + row] = sum;
            m_magnitude[column * 4 + row] = magnitude;
            m_reachOfClip[column * 4 + row] = std::fabs(sum);
        }
    for (int i = 0; i < 4; ++i)
        m_viewport[i] = viewport[i];
}

std::optional<GLCoverage> GLCoverage::Current(double snapping)
{
    GLint value = 0;
    glGetIntegerv(GL_LIST_INDEX, &value);
    if (value != 0)
        return std::nullopt;
    glGetIntegerv(GL_RENDER_MODE, &value);
    if (value != GL_RENDER)
        return std::nullopt;
    GLint modes[2] = {0, 0};
    glGetIntegerv(GL_POLYGON_MODE, modes);
    if (modes[0] != GL_FILL || modes[1] != GL_FILL)
        return std::nullopt;
    if (glIsEnabled(GL_POLYGON_SMOOTH))
        return std::nullopt;
    // A vertex program of someone else's would place the corners itself.
    glGetIntegerv(GL_CURRENT_PROGRAM, &value);
    if (value != 0)
        return std::nullopt;
    if (glIsEnabled(GL_MULTISAMPLE)) {
        GLint sampleBuffers = 0;
        glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
        if (sampleBuffers != 0)
            return std::nullopt;
    }
    GLfloat modelview[16];
    GLfloat projection[16];
    GLint viewport[4];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    return GLCoverage(modelview, projection, viewport, snapping);
}

bool GLCoverage::RasterisesInSoftware(const char *renderer)
{
    if (!renderer)
        return false;
    for (const char *name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "SwiftShader"})
        if (std::strstr(renderer, name))
            return true;
    return false;
}

double GLCoverage::Snapping(const char *renderer)
{
    return renderer && std::strstr(renderer, "llvmpipe") ? kFineSnapping : kCoarseSnapping;
}

namespace {

// GLCoverage::ToWindow, inlined into the loop over a mesh's points.
[[gnu::always_inline]] inline bool MapToWindow(const double *m, const double *viewport, const Vec3f &point, double &x,
                                               double &y, double &w)
{
    const double px = point.x, py = point.y, pz = point.z;
    w = m[3] * px + m[7] * py + m[11] * pz + m[15];
    if (!(w > 0.0))
        return false;
    const double cx = m[0] * px + m[4] * py + m[8] * pz + m[12];
    const double cy = m[1] * px + m[5] * py + m[9] * pz + m[13];
    const double inverse = 1.0 / w;
    // Pixel centres lie at half pixels; shifted by half a pixel they are the
    // whole numbers.
    x = viewport[0] + (cx * inverse + 1.0) * 0.5 * viewport[2] - 0.5;
    y = viewport[1] + (cy * inverse + 1.0) * 0.5 * viewport[3] - 0.5;
    return std::fabs(x) < kFarthest && std::fabs(y) < kFarthest;
}

} // namespace

bool GLCoverage::ToWindow(const Vec3f &point, double &x, double &y, double &w) const
{
    return MapToWindow(m_toClip, m_viewport, point, x, y, w);
}

bool GLCoverage::Frame(const Vec3f &low, const Vec3f &high, std::size_t triangles)
{
    m_framed = false;
    m_coversNothing = false;
    double minX = std::numeric_limits<double>::max(), maxX = std::numeric_limits<double>::lowest();
    double minY = minX, maxY = maxX;
    double leastW = std::numeric_limits<double>::max();
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3f point{(corner & 1) ? high.x : low.x, (corner & 2) ? high.y : low.y, (corner & 4) ? high.z : low.z};
        double x = 0.0, y = 0.0, w = 0.0;
        if (!ToWindow(point, x, y, w))
            return false;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        leastW = std::min(leastW, w);
    }
    if (!((maxX - minX) * (maxY - minY) < double(triangles)))
        return false;
    m_span = std::max(maxX - minX, maxY - minY);
    // Clip w is affine and x / w, y / w are ratios of affine functions with
    // a positive denominator over the box: every point of the box lies in
    // front of the eye, within the corners' window rectangle, and its terms
    // are no larger than those of the box's largest magnitudes.
    const double ax = std::max(std::fabs(low.x), std::fabs(high.x));
    const double ay = std::max(std::fabs(low.y), std::fabs(high.y));
    const double az = std::max(std::fabs(low.z), std::fabs(high.z));
    const double *a = m_magnitude;
    const double termsW = a[3] * ax + a[7] * ay + a[11] * az + a[15];
    const double termsX = a[0] * ax + a[4] * ay + a[8] * az + a[12];
    const double termsY = a[1] * ax + a[5] * ay + a[9] * az + a[13];
    const double halfWidth = 0.5 * m_viewport[2];
    const double halfHeight = 0.5 * m_viewport[3];
    // The normalised device position's magnitude over the box: its
    // distance from the viewport's centre in half viewports.
    const double centreX = m_viewport[0] + halfWidth - 0.5;
    const double centreY = m_viewport[1] + halfHeight - 0.5;
    const double farX = std::max(std::fabs(minX - centreX), std::fabs(maxX - centreX)) / halfWidth;
    const double farY = std::max(std::fabs(minY - centreY), std::fabs(maxY - centreY)) / halfHeight;
    // A point off by dx in clip x and dw in w lands off by about
    // (dx + |x / w| dw) / w in the normalised window.
    m_reachX = m_snapping + kRelativeMargin * (halfWidth * (termsX + farX * termsW) / leastW +
                                            std::max(std::fabs(minX), std::fabs(maxX)) + std::fabs(m_viewport[0]) + halfWidth);
    m_reachY = m_snapping + kRelativeMargin * (halfHeight * (termsY + farY * termsW) / leastW +
                                            std::max(std::fabs(minY), std::fabs(maxY)) + std::fabs(m_viewport[1]) + halfHeight);
    m_framed = m_reachX < 1.0 && m_reachY < 1.0;
    // Every corner of every triangle lies within the box, so a triangle's
    // reach lies within the box's: a box that falls between pixel centres
    // (as most of a crowd of objects a pixel or two across does, along one
    // axis or the other) draws nothing, and its points need no mapping.
    // A point inside maps within the corners' rectangle up to the last bit
    // of our own arithmetic, which the slack covers.
    constexpr double kSlack = 1e-9;
    const double reachX = m_reachX + kSlack;
    const double reachY = m_reachY + kSlack;
    m_coversNothing = m_framed && (Floor(maxX + reachX) < -Floor(reachX - minX) ||
                                   Floor(maxY + reachY) < -Floor(reachY - minY));
    return m_framed;
}

void GLCoverage::Keep(const Vec3f *points, std::size_t count, const GLuint *triangles, std::size_t corners,
                      std::vector<WindowPoint> &window, std::vector<GLuint> &kept, GLuint &lowest, GLuint &highest) const
{
    KeepTriples(points, count, triangles, corners, window, kept, lowest, highest);
}

void GLCoverage::Keep(const Vec3f *points, std::size_t count, const GLushort *triangles, std::size_t corners,
                      std::vector<WindowPoint> &window, std::vector<GLuint> &kept, GLuint &lowest, GLuint &highest) const
{
    KeepTriples(points, count, triangles, corners, window, kept, lowest, highest);
}

bool GLCoverage::ReachesACentre(const WindowPoint &p, const WindowPoint &q, const WindowPoint &r) const
{
    const long long firstX = std::min({p.ceilX, q.ceilX, r.ceilX});
    const long long lastX = std::max({p.floorX, q.floorX, r.floorX});
    const long long firstY = std::min({p.ceilY, q.ceilY, r.ceilY});
    const long long lastY = std::max({p.floorY, q.floorY, r.floorY});
    // Each span alone first: two spans of a triangle far off the window
    // would overflow their product.
    const long long spanX = lastX - firstX + 1, spanY = lastY - firstY + 1;
    if (spanX > 0 && spanY > 0 && (spanX > kMostCentres || spanY > kMostCentres || spanX * spanY > kMostCentres))
        return true;
    const double area = (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
    const double sides = (std::fabs(q.x - p.x) + std::fabs(q.y - p.y)) * (std::fabs(r.x - p.x) + std::fabs(r.y - p.y));
    if (!(std::fabs(area) > kFlat * sides))
        return true;
    const double sign = area > 0.0 ? 1.0 : -1.0;
    // GL's corners lie within the reach of ours, so its triangle lies within
    // ours widened by the reach rectangle: each side moved out by the
    // rectangle's extent across it. A centre beyond one moved side is
    // certainly not covered.
    const WindowPoint *corners[3] = {&p, &q, &r};
    double edgeX[3], edgeY[3], moved[3];
    for (int k = 0; k < 3; ++k) {
        const WindowPoint &from = *corners[k], &to = *corners[(k + 1) % 3];
        edgeX[k] = sign * (to.x - from.x);
        edgeY[k] = sign * (to.y - from.y);
        moved[k] = m_reachX * std::fabs(edgeY[k]) + m_reachY * std::fabs(edgeX[k]);
    }
    for (long long row = firstY; row <= lastY; ++row)
        for (long long column = firstX; column <= lastX; ++column) {
            bool within = true;
            for (int k = 0; k < 3 && within; ++k) {
                const WindowPoint &from = *corners[k];
                const double side = edgeX[k] * (double(row) - from.y) - edgeY[k] * (double(column) - from.x);
                within = side >= -moved[k];
            }
            if (within)
                return true;
        }
    return false;
}

namespace {

// The window position of a point as KeepTriples records it.
[[gnu::always_inline]] inline GLCoverage::WindowPoint Placed(double x, double y, double reachX, double reachY)
{
    return {Floor(x + reachX), -Floor(reachX - x), Floor(y + reachY), -Floor(reachY - y), x, y};
}

// A corner without a window position reaches every pixel centre.
constexpr GLCoverage::WindowPoint kEverywhere{std::numeric_limits<int>::max(), std::numeric_limits<int>::min(),
                                              std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), 0.0,
                                              0.0};

// Whether the rectangle the corners reach holds a pixel centre: the
// greatest whole number at or below its far side is not below the least at
// or above its near side, along both axes.
[[gnu::always_inline]] inline bool RectangleReachesACentre(const GLCoverage::WindowPoint &p,
                                                           const GLCoverage::WindowPoint &q,
                                                           const GLCoverage::WindowPoint &r)
{
    const bool acrossX =
        std::max(p.floorX, std::max(q.floorX, r.floorX)) >= std::min(p.ceilX, std::min(q.ceilX, r.ceilX));
    const bool acrossY =
        std::max(p.floorY, std::max(q.floorY, r.floorY)) >= std::min(p.ceilY, std::min(q.ceilY, r.ceilY));
    return acrossX && acrossY;
}

void LowestAndHighest(const std::vector<GLuint> &kept, GLuint &lowest, GLuint &highest)
{
    lowest = std::numeric_limits<GLuint>::max();
    highest = 0;
    for (GLuint index : kept) {
        lowest = std::min(lowest, index);
        highest = std::max(highest, index);
    }
}

} // namespace

template <class Index>
void GLCoverage::KeepTriples(const Vec3f *points, std::size_t count, const Index *triangles, std::size_t corners,
                             std::vector<WindowPoint> &window, std::vector<GLuint> &kept, GLuint &lowest,
                             GLuint &highest) const
{
    if (m_coversNothing) {
        kept.clear();
        LowestAndHighest(kept, lowest, highest);
        return;
    }
    // Grown only: one array serves meshes of many sizes in turn, and each
    // growth would fill the places past the last size again.
    if (window.size() < count)
        window.resize(count);
    t_notes.pointsMapped += m_framed ? count : 0;
    const double reachX = m_reachX, reachY = m_reachY;
    for (std::size_t i = 0; i < count; ++i) {
        double x = 0.0, y = 0.0, w = 0.0;
        // Within the framed box every point maps; this only guards a point
        // outside it.
        if (!m_framed || !MapToWindow(m_toClip, m_viewport, points[i], x, y, w)) {
            window[i] = kEverywhere;
            continue;
        }
        window[i] = Placed(x, y, reachX, reachY);
    }
    kept.resize(corners - corners % 3);
    std::size_t written = 0;
    for (std::size_t at = 0; at + 2 < corners; at += 3) {
        const GLuint a = triangles[at], b = triangles[at + 1], c = triangles[at + 2];
        bool covers = true;
        if (a < count && b < count && c < count) {
            const WindowPoint &p = window[a], &q = window[b], &r = window[c];
            // Most triangles of a mesh small on screen reach no centre even
            // with their rectangle; of those that do, most miss it.
            covers = RectangleReachesACentre(p, q, r) && ReachesACentre(p, q, r);
        }
        kept[written] = a;
        kept[written + 1] = b;
        kept[written + 2] = c;
        written += covers ? 3 : 0;
    }
    kept.resize(written);
    LowestAndHighest(kept, lowest, highest);
}

void GLCoverage::Keep(const Vec3f *points, std::size_t count, const GLuint *triangles, std::size_t corners,
                      const Groups &groups, std::vector<WindowPoint> &window, std::vector<GLuint> &kept,
                      GLuint &lowest, GLuint &highest) const
{
    KeepGroups(points, count, triangles, corners, groups, window, kept, lowest, highest);
}

void GLCoverage::Keep(const Vec3f *points, std::size_t count, const GLushort *triangles, std::size_t corners,
                      const Groups &groups, std::vector<WindowPoint> &window, std::vector<GLuint> &kept,
                      GLuint &lowest, GLuint &highest) const
{
    KeepGroups(points, count, triangles, corners, groups, window, kept, lowest, highest);
}

bool GLCoverage::BoxReachesACentre(const Vec3f &middle, const Vec3f &half) const
{
    // Clip x, y and w are affine: over the box each lies within its value
    // at the middle give or take the sum of its terms' reaches; x / w and
    // y / w, with w positive, lie between the ratios of those bounds.
    const double mx = middle.x, my = middle.y, mz = middle.z, hx = half.x, hy = half.y, hz = half.z;
    const double *m = m_toClip, *a = m_reachOfClip;
    const auto range = [&](int row, double &centre, double &reach) {
        centre = m[row] * mx + m[4 + row] * my + m[8 + row] * mz + m[12 + row];
        reach = a[row] * hx + a[4 + row] * hy + a[8 + row] * hz;
    };
    double cx = 0, rx = 0, cy = 0, ry = 0, cw = 0, rw = 0;
    range(0, cx, rx);
    range(1, cy, ry);
    range(3, cw, rw);
    const double nearW = cw - rw, farW = cw + rw;
    if (!(nearW > 0.0))
        return true;
    const double toNear = 1.0 / nearW, toFar = 1.0 / farW;
    const auto window = [&](double centre, double reach, int axis, double &least, double &most) {
        const double low = centre - reach, high = centre + reach;
        const double scale = 0.5 * m_viewport[2 + axis], offset = m_viewport[axis] + scale - 0.5;
        least = offset + scale * std::min(low * toNear, low * toFar);
        most = offset + scale * std::max(high * toNear, high * toFar);
    };
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    window(cx, rx, 0, minX, maxX);
    window(cy, ry, 1, minY, maxY);
    if (!(std::fabs(minX) < kFarthest && std::fabs(maxX) < kFarthest && std::fabs(minY) < kFarthest &&
          std::fabs(maxY) < kFarthest))
        return true;
    constexpr double kSlack = 1e-9;
    const double reachX = m_reachX + kSlack, reachY = m_reachY + kSlack;
    return Floor(maxX + reachX) >= -Floor(reachX - minX) && Floor(maxY + reachY) >= -Floor(reachY - minY);
}

bool GLCoverage::GroupsPay(const Groups &groups) const
{
    // A closed mesh lies over its window rectangle about twice, so a group
    // spans about the root of twice the rectangle's area over the groups. A
    // box a pixel or more across holds a centre: where most do, the groups
    // cost their boxes' tests and the gathering of their triangles on top of
    // what looking at every triangle costs. Counted in instructions over
    // spheres of 32, 128 and 512 groups, the two cost the same where the
    // groups are 3.3 to 3.8 times the span squared.
    return m_span * m_span * kGroupsPerSquarePixel <= double(groups.size());
}

template <class Index>
void GLCoverage::KeepGroups(const Vec3f *points, std::size_t count, const Index *triangles, std::size_t corners,
                            const Groups &groups, std::vector<WindowPoint> &window, std::vector<GLuint> &kept,
                            GLuint &lowest, GLuint &highest) const
{
    const std::size_t all = corners / 3;
    // Groups made of another mesh than this one could name triangles past
    // its end: its triangles are then looked at one by one.
    if (m_coversNothing || !m_framed || groups.empty() || groups.m_numbers.size() + groups.m_unmapped.size() != all ||
        !GroupsPay(groups)) {
        KeepTriples(points, count, triangles, corners, window, kept, lowest, highest);
        return;
    }
    ThreadNotes &notes = t_notes;
    const std::uint32_t call = notes.Next(count, all);
    std::uint32_t *mapped = notes.calls.data();
    std::uint64_t *keptBits = notes.kept.data();
    const auto keep = [keptBits](GLuint number) { keptBits[number >> 6] |= std::uint64_t(1) << (number & 63); };
    for (GLuint number : groups.m_unmapped)
        keep(number);
    std::size_t triples = groups.m_unmapped.size();
    const double reachX = m_reachX, reachY = m_reachY;
    // A point lies in two or three groups, and groups that reach a centre
    // lie side by side: each point is mapped once a call, into its place
    // of `window`, which `mapped` marks with the call's number.
    if (window.size() < count)
        window.resize(count);
    std::uint64_t mappedNow = 0;
    // A tile's box holds its groups' boxes with room to spare, so a tile
    // whose box reaches no centre holds no group whose box reaches one.
    // Tiles pay where they are small beside the pixel spacing, so that most
    // of them fall between centres: about a tile's side is the span over the
    // root of the tiles (half of them lie behind the other half).
    const bool tiled = m_span * m_span * 4.0 <= double(groups.m_tiles.size());
    std::uint64_t boxes = 0;
    for (const Groups::Tile &tile : groups.m_tiles) {
        if (tiled && tile.groups > 1) {
            ++boxes;
            if (!BoxReachesACentre(tile.middle, tile.half))
                continue;
        }
        for (std::uint32_t g = tile.firstGroup; g < tile.firstGroup + tile.groups; ++g) {
            const Groups::Group &group = groups.m_groups[g];
            ++boxes;
            if (!BoxReachesACentre(group.middle, group.half))
                continue;
            const GLuint *own = groups.m_points.data() + group.firstPoint;
            for (std::uint32_t i = 0; i < group.points; ++i) {
                const GLuint index = own[i];
                if (mapped[index] == call)
                    continue;
                mapped[index] = call;
                ++mappedNow;
                double x = 0.0, y = 0.0, w = 0.0;
                window[index] = MapToWindow(m_toClip, m_viewport, points[index], x, y, w)
                                    ? Placed(x, y, reachX, reachY)
                                    : kEverywhere;
            }
            const std::uint8_t *corner = groups.m_corners.data() + std::size_t(group.firstTriangle) * 3;
            const GLuint *number = groups.m_numbers.data() + group.firstTriangle;
            for (std::uint32_t t = 0; t < group.triangles; ++t, corner += 3) {
                const WindowPoint &p = window[own[corner[0]]], &q = window[own[corner[1]]],
                                  &r = window[own[corner[2]]];
                if (RectangleReachesACentre(p, q, r) && ReachesACentre(p, q, r)) {
                    keep(number[t]);
                    ++triples;
                }
            }
        }
    }
    notes.pointsMapped += mappedNow;
    notes.boxesTested += boxes;
    ++notes.groupedKeeps;
    // The kept triangles' corners in the mesh's order, each word of bits
    // cleared for the next call as it is read.
    kept.resize(triples * 3);
    GLuint *out = kept.data();
    for (std::size_t word = 0; word < (all + 63) / 64; ++word) {
        std::uint64_t bits = keptBits[word];
        keptBits[word] = 0;
        for (; bits != 0; bits &= bits - 1) {
            const std::size_t at = (word * 64 + std::size_t(std::countr_zero(bits))) * 3;
            out[0] = triangles[at];
            out[1] = triangles[at + 1];
            out[2] = triangles[at + 2];
            out += 3;
        }
    }
    LowestAndHighest(kept, lowest, highest);
}

GLCoverage::Groups::Groups(const Vec3f *points, std::size_t count, const GLuint *triangles, std::size_t corners)
{
    Make(points, count, triangles, corners);
}

GLCoverage::Groups::Groups(const Vec3f *points, std::size_t count, const GLushort *triangles, std::size_t corners)
{
    Make(points, count, triangles, corners);
}

template <class Index>
void GLCoverage::Groups::Make(const Vec3f *points, std::size_t count, const Index *triangles, std::size_t corners)
{
    const std::size_t all = corners / 3;
    std::vector<GLuint> order;
    std::vector<Vec3f> middles(all);
    for (std::size_t t = 0; t < all; ++t) {
        const Index *c = triangles + t * 3;
        if (c[0] >= count || c[1] >= count || c[2] >= count) {
            m_unmapped.push_back(GLuint(t));
            continue;
        }
        order.push_back(GLuint(t));
        middles[t] = (points[c[0]] + points[c[1]] + points[c[2]]) * (1.0f / 3.0f);
    }
    // Cut the triangles in two along the longest side of their middles'
    // box until each part is small enough to be a group.
    std::vector<std::pair<std::size_t, std::size_t>> parts{{0, order.size()}};
    std::vector<GLuint> local(count, ~GLuint(0));
    while (!parts.empty()) {
        const auto [begin, end] = parts.back();
        parts.pop_back();
        if (begin == end)
            continue;
        if (end - begin > kTriangles) {
            Vec3f low = middles[order[begin]], high = low;
            for (std::size_t i = begin; i < end; ++i)
                for (int axis = 0; axis < 3; ++axis) {
                    low[axis] = std::min(low[axis], middles[order[i]][axis]);
                    high[axis] = std::max(high[axis], middles[order[i]][axis]);
                }
            int axis = 0;
            for (int k = 1; k < 3; ++k)
                if (high[k] - low[k] > high[axis] - low[axis])
                    axis = k;
            const std::size_t middle = begin + (end - begin) / 2;
            std::nth_element(order.begin() + std::ptrdiff_t(begin), order.begin() + std::ptrdiff_t(middle),
                             order.begin() + std::ptrdiff_t(end),
                             [&](GLuint a, GLuint b) { return middles[a][axis] < middles[b][axis]; });
            parts.push_back({begin, middle});
            parts.push_back({middle, end});
            continue;
        }
        Group group{};
        group.firstPoint = std::uint32_t(m_points.size());
        group.firstTriangle = std::uint32_t(m_numbers.size());
        Vec3f low = points[triangles[std::size_t(order[begin]) * 3]], high = low;
        for (std::size_t i = begin; i < end; ++i) {
            const GLuint t = order[i];
            m_numbers.push_back(t);
            for (int k = 0; k < 3; ++k) {
                const GLuint index = triangles[std::size_t(t) * 3 + std::size_t(k)];
                if (local[index] == ~GLuint(0)) {
                    local[index] = GLuint(m_points.size()) - group.firstPoint;
                    m_points.push_back(index);
                    for (int axis = 0; axis < 3; ++axis) {
                        low[axis] = std::min(low[axis], points[index][axis]);
                        high[axis] = std::max(high[axis], points[index][axis]);
                    }
                }
                m_corners.push_back(std::uint8_t(local[index]));
            }
        }
        // The middle and half extent in single precision hold the box
        // within a few parts in ten million, which the half grows by.
        for (int axis = 0; axis < 3; ++axis) {
            group.middle[axis] = float((double(low[axis]) + high[axis]) / 2);
            group.half[axis] = float((double(high[axis]) - low[axis]) / 2 * (1.0 + 1e-6) +
                                     1e-6 * std::max(std::fabs(low[axis]), std::fabs(high[axis])));
        }
        group.points = std::uint32_t(m_points.size()) - group.firstPoint;
        group.triangles = std::uint32_t(m_numbers.size()) - group.firstTriangle;
        for (std::uint32_t i = 0; i < group.points; ++i)
            local[m_points[group.firstPoint + i]] = ~GLuint(0);
        m_groups.push_back(group);
    }
    // The groups come in the order their cuts made them, so that runs of
    // them are neighbours. A tile's box is widened as a group's is, past
    // the rounding of the tests that compare it with its groups'.
    for (std::size_t first = 0; first < m_groups.size(); first += kGroupsPerTile) {
        const std::size_t last = std::min(m_groups.size(), first + kGroupsPerTile);
        double low[3], high[3];
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = std::numeric_limits<double>::max();
            high[axis] = std::numeric_limits<double>::lowest();
        }
        for (std::size_t g = first; g < last; ++g)
            for (int axis = 0; axis < 3; ++axis) {
                low[axis] = std::min(low[axis], double(m_groups[g].middle[axis]) - double(m_groups[g].half[axis]));
                high[axis] = std::max(high[axis], double(m_groups[g].middle[axis]) + double(m_groups[g].half[axis]));
            }
        Tile tile{};
        for (int axis = 0; axis < 3; ++axis) {
            tile.middle[axis] = float((low[axis] + high[axis]) / 2);
            tile.half[axis] = float((high[axis] - low[axis]) / 2 * (1.0 + 1e-6) +
                                    1e-6 * std::max(std::fabs(low[axis]), std::fabs(high[axis])));
        }
        tile.firstGroup = std::uint32_t(first);
        tile.groups = std::uint32_t(last - first);
        m_tiles.push_back(tile);
    }
    m_tiles.shrink_to_fit();
    m_groups.shrink_to_fit();
    m_points.shrink_to_fit();
    m_corners.shrink_to_fit();
    m_numbers.shrink_to_fit();
    m_unmapped.shrink_to_fit();
}
