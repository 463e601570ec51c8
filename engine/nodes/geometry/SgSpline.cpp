/*
 * Samples spline curves into the polyline's sample buffer. SgSpline::sample evaluates a single
 * Bézier curve of degree count − 1 through all coordinates. SgBSpline and SgBezierSpline go
 * through SamplePiecewise instead: it validates the points and the curve type, sizes the buffer
 * with init, converts the points to Bézier control points with spline::ToBezier, and samples each
 * segment. FillGizmoLines writes vertex pairs for the editing lines, and the caller supplies the
 * room for them.
 */
#include "engine/nodes/geometry/SgSpline.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/SgShapeDescriptor.h"
#include "engine/nodes/geometry/SplineMath.h"
#include "platform/SgDiagnostics.h"
#include "platform/SgError.h"

SgSpline::SgSpline()
{
    AddField(m_interpolate, "interpolate", 1);
    AddField(m_curveType, "curveType", 1);
    AddField(m_maxAngle, "maxAngle", 5.0f);
    AddField(m_maxSegLen, "maxSegLen", 0.2f);
    AddField(m_nodeCache, "nodeCache", 0);
    // The node's change serial, new in every run: written to a file it would
    // make the text differ each time the scene is read and saved.
    m_nodeCache.SetOutputOnly(true);
    m_samples.Set(20);
}

void SgSpline::OnChange(SgField *field)
{
    // Changes to m_nodeCache itself are neither passed on nor stamped again.
    if (field == &m_nodeCache)
        return;
    SgPolyLine::OnChange(field);
    const int serial = int(GetNodeID());
    m_nodeCache.SetValuePtr(&serial, -1, false, true);
}

bool SgSpline::init(int s)
{
    FreeSamples();
    m_bSampled = false;
    m_control.clear();
    m_coordinates.EvaluateAll();
    const int n = m_coordinates.GetCount();
    // No coordinates is an error here, while sample() returns quietly on none.
    if (n == 0)
        throw SgInvalidArgument(std::string(GetClassName()) + ": there are no coordinates to sample");
    const bool closed = IsClosed() && n > 1;
    // Open curves share the end samples between segments. For example, 4 points at s = 10 give
    // 3·10 + 1 = 31 samples, while closed they give 4·10 = 40. int64_t keeps the product from
    // overflowing int.
    const int64_t count = closed ? int64_t(n) * s : int64_t(n - 1) * s + 1;
    AllocSamples(count);
    // A single point yields one sample and no control points; false tells the caller there is
    // nothing left to sample.
    if (n == 1) {
        SampleData()[0] = m_coordinates.GetValue(0, false);
        m_nSampleCount = 1;
        m_bSampled = true;
        return false;
    }
    m_control.assign(size_t(spline::ControlCount(n)), Vec3());
    m_nSampleCount = int(count);
    return true;
}

void SgSpline::sample(int n)
{
    FreeSamples();
    m_bSampled = false;
    m_coordinates.EvaluateAll();
    const int count = m_coordinates.GetCount();
    if (count > kMaxBezierPoints)
        throw SgCapacityError("zdfs");
    if (count == 0)
        return;
    // An n of −1 means 10 samples per point; any other value is clamped to 1 … kMaxSegmentSamples.
    const int per = n == -1 ? 10 : std::clamp(n, 1, kMaxSegmentSamples);
    const int total = per * count;
    AllocSamples(total);
    const Vec3 *p = GetCoordinates();
    std::vector<Vec3> q(static_cast<size_t>(count));
    double c = 1.0;
    // q[i] is p[i] times the binomial coefficient C(count−1, i), built up incrementally. For 4
    // points, c runs 1, 3, 3, 1.
    for (int i = 0; i < count; ++i) {
        q[size_t(i)] = p[i] * c;
        c = c * (count - 1 - i) / (i + 1);
    }
    Vec3 *out = SampleData();
    for (int j = 0; j < total; ++j) {
        // One sample stands at the start rather than at 0 / 0.
        const double t = total > 1 ? double(j) / (total - 1) : 0.0;
        const double s = 1.0 - t;
        Vec3 sum;
        for (int i = 0; i < count; ++i)
            sum += q[size_t(i)] * (std::pow(t, i) * std::pow(s, count - 1 - i));
        out[j] = sum;
    }
    m_nSampleCount = total;
    m_bSampled = true;
}

namespace {

bool AllFinite(const Vec3 *points, int count)
{
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y) || !std::isfinite(points[i].z))
            return false;
    return true;
}

} // namespace

void SgSpline::SamplePiecewise(int n, int kind, int weightCount, const float *weights, const Vec3 *handles)
{
    const int count = m_coordinates.GetCount();
    if (count == 0)
        return;
    // A point that is no number makes every sample near it none either.
    if (!AllFinite(GetCoordinates(), count) || (handles && !AllFinite(handles, 2 * count)))
        throw SgInvalidArgument(std::string(GetClassName()) + ": a point or handle is not a finite number");
    // An unknown kind falls back to approximating, and a handle kind without handles falls back to
    // straight segments; both fallbacks log a warning.
    if (kind < spline::kPolyline || kind > spline::kHandles) {
        SgDiagWarning("Geometry", "%s: there is no curve type %d; it is drawn as type %d", GetClassName(), kind,
                      int(spline::kApproximating));
        kind = spline::kApproximating;
    }
    if (kind == spline::kHandles && !handles) {
        SgDiagWarning("Geometry", "%s: curve type %d needs handles, which it has none of; its points are joined by "
                      "straight segments",
                      GetClassName(), kind);
        kind = spline::kPolyline;
    }
    // An n of −1 takes the "samples" field. The result is then clamped to 1 … kMaxSegmentSamples.
    int s = n == -1 ? m_samples.Get(true) : n;
    if (s <= 0)
        s = 1;
    if (s > kMaxSegmentSamples)
        s = kMaxSegmentSamples;
    // init also leaves m_control sized for ToBezier. A false return (one point) means the single
    // sample is already written.
    if (!init(s))
        return;
    const bool closed = IsClosed() && count > 1;
    const int segments = spline::ToBezier(kind, closed, count, GetCoordinates(), weightCount, weights,
                                          m_control.data(), handles);
    spline::SampleSegments(count, s, m_control.data(), SampleData(), closed, segments);
    // Swapping with an empty vector releases the control points' memory, not just their size.
    std::vector<Vec3>().swap(m_control);
    m_bSampled = true;
}

SgBSpline::SgBSpline()
{
    AddField(m_weights, "weights", 1.0f);
    m_samples.Set(15);
}

void SgBSpline::sample(int n)
{
    m_coordinates.EvaluateAll();
    m_weights.EvaluateAll();
    const std::vector<float> &w = *m_weights.GetValueArray();
    // Empty weights are passed as null, and the curve kind comes from "curveType".
    SamplePiecewise(n, m_curveType.Get(true), int(w.size()), w.empty() ? nullptr : w.data(), nullptr);
}

int SgBSpline::FillGizmoLines(Vec3f *out)
{
    const int n = m_coordinates.GetCount();
    const Vec3 *p = GetCoordinates();
    // This writes the control polygon, two vertices per edge, with one extra edge back to point 0
    // when the curve is closed.
    const int lines = IsClosed() ? n : n - 1;
    for (int i = 0; i < lines; ++i) {
        *out++ = Vec3f(p[i]);
        *out++ = Vec3f(p[(i + 1) % n]);
    }
    return n;
}

SgBezierSpline::SgBezierSpline()
{
    AddField(m_cntrlPoints, "cntrlPoints");
    m_curveType.Set(3);
    m_samples.Set(15);
}

void SgBezierSpline::sample(int n)
{
    m_coordinates.EvaluateAll();
    m_cntrlPoints.EvaluateAll();
    const int count = m_coordinates.GetCount();
    const std::vector<Vec3> &h = *m_cntrlPoints.GetValueArray();
    // A single point needs no handle check, because its sampling ends in init.
    if (count > 1 && int(h.size()) < 2 * count)
        throw SgInvalidArgument(std::string(GetClassName()) + ": " + std::to_string(count) +
                                " points need " + std::to_string(2 * count) + " handles in \"cntrlPoints\", not " +
                                std::to_string(h.size()));
    SamplePiecewise(n, spline::kHandles, 0, nullptr, h.empty() ? nullptr : h.data());
}

int SgBezierSpline::FillGizmoLines(Vec3f *out)
{
    const int n = m_coordinates.GetCount();
    if (m_cntrlPoints.GetCount() < 2 * n)
        throw SgInvalidArgument(std::string(GetClassName()) + ": \"cntrlPoints\" holds fewer than two handles per point");
    const Vec3 *p = GetCoordinates();
    // Handles are offsets from their point. Each point gets two lines, so the caller must give
    // room for 4n vertices.
    for (int i = 0; i < n; ++i) {
        *out++ = Vec3f(p[i]);
        *out++ = Vec3f(p[i] + m_cntrlPoints.GetValue(2 * i));
        *out++ = Vec3f(p[i]);
        *out++ = Vec3f(p[i] + m_cntrlPoints.GetValue(2 * i + 1));
    }
    return 2 * n;
}

// Registers each class under its parent, with SgBSpline and SgBezierSpline under SgSpline.
SG_SHAPE_SOURCE(SgSpline, SgPolyLine, "SgSpline", {.picture = SgShapePicture::kPolyLine})
SG_SHAPE_SOURCE(SgBSpline, SgSpline, "SgBSpline", {.picture = SgShapePicture::kPolyLine})
SG_SHAPE_SOURCE(SgBezierSpline, SgSpline, "SgBezierSpline", {.picture = SgShapePicture::kPolyLine})
