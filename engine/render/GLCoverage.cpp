#include "engine/render/GLCoverage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// A corner is taken as reaching this much further each way before pixel
// centres are looked for around it: the software rasteriser snaps corners
// to a 256th of a pixel, far below it.
constexpr double kMargin = 1.0 / 16.0;
// GL maps the corner in single precision (the matrices' product, the
// vertex transform, the division and the viewport), each step rounding by
// at most about 6e-8 of the largest term it adds, which may cancel: the
// corner reaches further by this share of the terms' magnitudes, over ten
// times what those roundings can add up to.
constexpr double kRelativeMargin = 1e-5;
// Corners further out than this many pixels keep their triangles.
constexpr double kFarthest = 1e8;

// The greatest whole number at or below `value`, for values within twice
// kFarthest of 0: shifted to be positive, truncation rounds down (one
// instruction where std::floor is a call or a sequence).
int Floor(double value)
{
    constexpr double kShift = 1 << 30;
    static_assert(kShift > 2 * kFarthest + 2 * kMargin);
    return int(static_cast<long long>(value + kShift) - static_cast<long long>(kShift));
}

} // namespace

GLCoverage::GLCoverage(const GLfloat modelview[16], const GLfloat projection[16], const GLint viewport[4])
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
        }
    for (int i = 0; i < 4; ++i)
        m_viewport[i] = viewport[i];
}

std::optional<GLCoverage> GLCoverage::Current()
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
    return GLCoverage(modelview, projection, viewport);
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
    m_reachX = kMargin + kRelativeMargin * (halfWidth * (termsX + farX * termsW) / leastW +
                                            std::max(std::fabs(minX), std::fabs(maxX)) + std::fabs(m_viewport[0]) + halfWidth);
    m_reachY = kMargin + kRelativeMargin * (halfHeight * (termsY + farY * termsW) / leastW +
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

template <class Index>
void GLCoverage::KeepTriples(const Vec3f *points, std::size_t count, const Index *triangles, std::size_t corners,
                             std::vector<WindowPoint> &window, std::vector<GLuint> &kept, GLuint &lowest,
                             GLuint &highest) const
{
    // A corner without a window position reaches every pixel centre.
    constexpr WindowPoint kEverywhere{std::numeric_limits<int>::max(), std::numeric_limits<int>::min(),
                                      std::numeric_limits<int>::max(), std::numeric_limits<int>::min()};
    if (m_coversNothing) {
        kept.clear();
        lowest = std::numeric_limits<GLuint>::max();
        highest = 0;
        return;
    }
    window.resize(count);
    const double reachX = m_reachX, reachY = m_reachY;
    for (std::size_t i = 0; i < count; ++i) {
        double x = 0.0, y = 0.0, w = 0.0;
        // Within the framed box every point maps; this only guards a point
        // outside it.
        if (!m_framed || !MapToWindow(m_toClip, m_viewport, points[i], x, y, w)) {
            window[i] = kEverywhere;
            continue;
        }
        window[i] = {Floor(x + reachX), -Floor(reachX - x), Floor(y + reachY), -Floor(reachY - y)};
    }
    // Every triple is written and the write position moves on only past
    // those kept: which are kept follows no pattern a branch could learn.
    kept.resize(corners - corners % 3);
    std::size_t written = 0;
    for (std::size_t at = 0; at + 2 < corners; at += 3) {
        const GLuint a = triangles[at], b = triangles[at + 1], c = triangles[at + 2];
        bool covers = true;
        if (a < count && b < count && c < count) {
            const WindowPoint &p = window[a], &q = window[b], &r = window[c];
            // The rectangle the corners reach holds a pixel centre when the
            // greatest whole number at or below its far side is not below
            // the least at or above its near side, along both axes.
            const bool acrossX = std::max(p.floorX, std::max(q.floorX, r.floorX)) >=
                                 std::min(p.ceilX, std::min(q.ceilX, r.ceilX));
            const bool acrossY = std::max(p.floorY, std::max(q.floorY, r.floorY)) >=
                                 std::min(p.ceilY, std::min(q.ceilY, r.ceilY));
            covers = acrossX & acrossY;
        }
        kept[written] = a;
        kept[written + 1] = b;
        kept[written + 2] = c;
        written += covers ? 3 : 0;
    }
    kept.resize(written);
    lowest = std::numeric_limits<GLuint>::max();
    highest = 0;
    for (GLuint index : kept) {
        lowest = std::min(lowest, index);
        highest = std::max(highest, index);
    }
}
