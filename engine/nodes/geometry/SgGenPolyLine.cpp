/*
 * Storage side of the curve base: the sample buffer that sample() implementations size with
 * AllocSamples and empty with FreeSamples, the box over the points handed out, and the publishing
 * of those points in "outPoints". m_nSampleCount, not the buffer's size, says how many points are
 * handed out, because AllocSamples keeps any buffer that is already large enough and may add slack
 * when it grows.
 */
#include "engine/nodes/geometry/SgGenPolyLine.h"

#include <new>
#include <string>

#include "engine/core/SgShapeDescriptor.h"
#include "engine/nodes/geometry/SgPolyLine.h"
#include "platform/SgError.h"

SgGenPolyLine::SgGenPolyLine()
{
    AddField(m_samples, "samples", 1);
    AddField(m_outPoints, "outPoints");
    // Derived from the curve at each sampling: never written to a file.
    m_outPoints.SetOutputOnly(true);
}

// Both constructors declare the same fields: a class's field table is taken
// from whichever object of it is built first.
SgGenPolyLine::SgGenPolyLine(const Vec3 *points, int n) : SgGenPolyLine()
{
    // A null pointer or a count of zero or less leaves the curve empty, with no buffer.
    if (points && n > 0) {
        m_sampleBuffer.assign(points, points + n);
        m_nSampleCount = n;
    }
}

SgGenPolyLine::~SgGenPolyLine() = default;

Range<Vec3f> SgGenPolyLine::BoundingBox()
{
    const int n = GetSize();
    const Vec3 *points = n > 0 ? GetData() : nullptr;
    // With no points handed out, the base shape decides the box.
    if (!points)
        return SgShape::BoundingBox();
    Range<Vec3f> box = Range<Vec3f>::Empty();
    for (int i = 0; i < n; ++i)
        box.Extend(Vec3f(float(points[i].x), float(points[i].y), float(points[i].z)));
    return box;
}

void SgGenPolyLine::copySampleToOut()
{
    auto *polyline = dynamic_cast<SgPolyLine *>(this);
    if (polyline && m_samples.Get(true) == 1) {
        const int n = polyline->OrigLoopSize(0);
        m_outPoints.SetVals(n, n > 0 ? polyline->GetCoordinates() : nullptr);
        return;
    }
    m_outPoints.SetVals(m_nSampleCount, SampleData());
}

void SgGenPolyLine::AllocSamples(int64_t needed, int64_t slack)
{
    // The check runs before any allocation, so a refused request leaves the buffer as it was;
    // negative counts are refused too.
    if (needed < 0 || needed > kMaxSamplePoints)
        throw SgCapacityError(std::string(GetClassName()) + ": " + std::to_string(needed) +
                              " sample points are more than a curve holds (at most " +
                              std::to_string(kMaxSamplePoints) + ")");
    // Slack applies only when the buffer grows: needed 100 with slack 20 allocates 120 points,
    // while an existing buffer of 150 is kept.
    if (int64_t(m_sampleBuffer.size()) >= needed)
        return;
    const int64_t size = needed + (slack > 0 ? slack : 0);
    std::vector<Vec3> grown;
    try {
        grown.resize(size_t(size));
    } catch (const std::bad_alloc &) {
        throw SgOutOfMemory(std::string(GetClassName()) + ": no memory for " + std::to_string(size) +
                            " sample points");
    }
    m_sampleBuffer.swap(grown);
}

void SgGenPolyLine::FreeSamples()
{
    // Swapping with an empty vector gives the memory back, which clear() would not.
    std::vector<Vec3>().swap(m_sampleBuffer);
    m_nSampleCount = 0;
}

SG_SHAPE_SOURCE(SgGenPolyLine, SgShape, "SgGenPolyLine", {.picture = SgShapePicture::kShape})
