/*
 * Samples a polyline through "coordinates" with its corners rounded by the radii in "filetRadius".
 * Each sample() call rebuilds the buffer from the fields: it sizes the buffer per corner, then
 * FilletPolyline writes the points and returns how many it wrote. Fewer than three points, or no
 * radius, leave the curve with no samples.
 */
#include "engine/nodes/geometry/SgFiletPolyLine.h"

#include <vector>

#include "engine/core/SgShapeDescriptor.h"
#include "engine/nodes/geometry/CornerFillet.h"
#include "engine/nodes/geometry/GeometryLog.h"

namespace {
constexpr double kStepsPerTurn = 24.0;
}

SgFiletPolyLine::SgFiletPolyLine()
{
    AddField(m_coordinates, "coordinates");
    AddField(m_jumps, "jumps");
    AddField(m_filetRadius, "filetRadius", 0.1);
}

void SgFiletPolyLine::sample(int)
{
    m_coordinates.EvaluateAll();
    m_filetRadius.EvaluateAll();
    const std::vector<Vec3> &points = *m_coordinates.GetValueArray();
    const std::vector<double> &radii = *m_filetRadius.GetValueArray();
    FreeSamples();
    const int n = int(points.size());
    if (n < 3) {
        m_nSampleCount = 0;
        return;
    }
    // The buffer was already freed above, so this early return hands out nothing.
    if (radii.empty()) {
        GeometryLog(ReportMngr::LEVEL_WARN, "%s: \"filetRadius\" is empty; the curve is left empty",
                    GetClassName());
        m_nSampleCount = 0;
        return;
    }
    // The product is formed in 64 bits, so a large point count reaches AllocSamples' limit check
    // instead of overflowing int.
    AllocSamples(int64_t(n) * FilletPointsPerCorner(kStepsPerTurn, 0));
    m_nSampleCount = FilletPolyline(n, points.data(), SampleData(), int(radii.size()), radii.data(), 0, false,
                                    kStepsPerTurn, nullptr);
}

SG_SHAPE_SOURCE(SgFiletPolyLine, SgGenPolyLine, "SgFiletPolyLine", {.picture = SgShapePicture::kShape})
