#include "engine/nodes/geometry/SgCircle.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/SgFieldNumbers.h"
#include "engine/core/SgShapeDescriptor.h"
#include "platform/SgDiagnostics.h"
#include "utilities/math/Angles.h"

namespace {
constexpr double kTwoPi = 6.283185307179586;
} // namespace

SgCircle::SgCircle()
{
    AddField(m_radius, "radius", 1.0);
    AddField(m_segments, "segments", 32);
}

void SgCircle::sample(int)
{
    m_dStartAngle = 0.0;
    m_dSweep = kTwoPi;
    m_dHeight = 0.0;
    SampleArc();
}

void SgCircle::OnChange(SgField *field)
{
    if (m_bSampled && field != &m_outPoints && field != &m_samples)
        sample(0);
    SgGenPolyLine::OnChange(field);
}

void SgCircle::SampleArc()
{
    const int segments = m_segments.Get(true);
    if (segments < 1)
        SgDiagWarning("Geometry", "%s: \"segments\" %d is below 1; the curve takes 2", GetClassName(),
                      segments);
    const double radius = m_radius.Get(true);
    const double fraction = std::fabs(m_dSweep) / kTwoPi;
    const bool closed = IsClosed();

    // The interval count is worked out in double precision: a long helix or
    // a huge "segments" must not wrap around the int range.
    double intervals = closed ? double(segments) : std::trunc((segments + 0.5) * fraction);
    if (!(intervals >= 2.0))
        intervals = 2.0;
    const double limit = double(kMaxSamplePoints - 1);
    if (intervals > limit) {
        SgDiagWarning("Geometry", "%s: %.17g intervals are more than a curve holds; it takes %.17g",
                      GetClassName(), intervals, limit);
        intervals = limit;
    }
    const int k = int(intervals);
    const int count = closed ? k : k + 1;
    AllocSamples(count);

    const double step = m_dSweep / k;
    const double dz = m_dHeight / k;
    double angle = m_dStartAngle;
    double z = -0.5 * m_dHeight;
    Vec3 *out = SampleData();
    for (int i = 0; i < count; ++i) {
        out[i] = Vec3(radius * std::cos(angle), radius * std::sin(angle), z);
        angle += step;
        z += dz;
    }
    m_nSampleCount = count;
    m_bSampled = true;
}

SgArc::SgArc()
{
    AddField(m_startAngle, "startAngle", 0.0);
    AddField(m_angle, "angle", 360.0);
}

void SgArc::sample(int)
{
    m_dStartAngle = m_startAngle.Get(true) * kDegree;
    m_dSweep = m_angle.Get(true) * kDegree;
    m_dHeight = 0.0;
    SampleArc();
}

SgHelix::SgHelix()
{
    AddField(m_height, "height", 0.0);
    AddField(m_turns, "turns", 4.0);
}

void SgHelix::sample(int)
{
    m_dStartAngle = m_startAngle.Get(true) * kDegree;
    m_dHeight = m_height.Get(true);
    m_dSweep = 2.0 * m_turns.Get(true) * 3.141592653589793;
    SampleArc();
}

// What the tools ask of the shape: how a drag sizes it, its handles, its box.
namespace {
// A circle's box has this half depth unless its true extent is asked: a
// box of no depth is taken for an empty one.
constexpr double kCircleHalfDepth = 0.001;
Range<Vec3f> CircleBox(SgNode *s, bool trueExtent)
{
    const double r = static_cast<SgCircle *>(s)->m_radius.Get(true);
    const double z = trueExtent ? 0.0 : kCircleHalfDepth;
    return Range<Vec3f>(Vec3f(Vec3(-r, -r, -z)), Vec3f(Vec3(r, r, z)));
}

void SizeArc(SgNode *s, SgCreationDrag &drag)
{
    double angle = std::atan2(drag.delta.y, drag.delta.x) * 180.0 / std::numbers::pi;
    if (drag.stage == 1) {
        SgFieldNumbers::SetDouble(s, "radius", drag.distance);
        SgFieldNumbers::SetDouble(s, "startAngle", angle);
        SgFieldNumbers::SetDouble(s, "angle", 360.0);
    } else {
        // The sweep stays continuous when the drag crosses the start direction.
        if (std::abs(drag.carried - angle) > 180.0)
            angle += drag.carried > angle ? 360.0 : -360.0;
        SgFieldNumbers::SetDouble(s, "angle",
                                  std::clamp(angle - SgFieldNumbers::GetDouble(s, "startAngle"), -360.0, 360.0));
    }
    drag.carried = angle;
}
const SgCreationSizing kArcDrag{.extent = SizeArc};

constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;
Vec3 ArcHandle(SgNode *s, int i)
{
    const double start = SgFieldNumbers::GetDouble(s, "startAngle");
    const double sweep = SgFieldNumbers::GetDouble(s, "angle");
    const double t = (i == 0 ? start + sweep / 2 : i == 1 ? start : start + sweep) / kDegreesPerRadian;
    return Vec3(std::cos(t), std::sin(t), 0) * SgFieldNumbers::GetDouble(s, "radius");
}
void SetArcHandle(SgNode *s, int i, double d)
{
    // The end handles sit at the radius: a distance along their line sets no
    // angle (their drag turns them about the centre, TurnArcHandle).
    if (i == 0)
        SgFieldNumbers::SetDouble(s, "radius", d);
}
// The value of `angle` plus or minus whole turns that lies nearest to `near`.
double Unwrap(double angle, double near)
{
    return angle + 360.0 * std::round((near - angle) / 360.0);
}
// An end handle of the arc turned to the direction `a` (degrees, in the
// arc's plane): the start handle moves the start and keeps the end where it
// is; the end handle moves the end. Each follows the cursor continuously
// (no jump by a whole turn) and the sweep stays within one turn either way.
void TurnArcHandle(SgNode *s, int i, double a)
{
    const double start = SgFieldNumbers::GetDouble(s, "startAngle");
    const double sweep = SgFieldNumbers::GetDouble(s, "angle");
    if (i == 1) {
        const double end = start + sweep;
        const double newStart = Unwrap(a, start);
        SgFieldNumbers::SetDouble(s, "startAngle", newStart);
        SgFieldNumbers::SetDouble(s, "angle", std::clamp(end - newStart, -360.0, 360.0));
    } else if (i == 2) {
        SgFieldNumbers::SetDouble(s, "angle", std::clamp(Unwrap(a, start + sweep) - start, -360.0, 360.0));
    }
}
const SgShapeHandles kArcHandles{.count = 3,
                                 .position = ArcHandle,
                                 .set = SetArcHandle,
                                 .turn = TurnArcHandle,
                                 .fields = {"radius", "startAngle", "angle"}};

void SizeHelix(SgNode *s, SgCreationDrag &drag)
{
    SgFieldNumbers::SetDouble(s, "radius", drag.distance);
    SgFieldNumbers::SetDouble(s, "height", 0.0);
}
bool StepHelixTurns(SgNode *s, int step)
{
    const double turns = SgFieldNumbers::GetDouble(s, "turns") + step;
    if (turns > 0.0)
        SgFieldNumbers::SetDouble(s, "turns", turns);
    return true;
}
const SgCreationSizing kHelixDrag{.extent = SizeHelix, .step = StepHelixTurns};
Vec3 HelixHandle(SgNode *s, int i)
{
    return i == 0 ? Vec3(SgFieldNumbers::GetDouble(s, "radius"), 0, 0)
                  : Vec3(0, 0, SgFieldNumbers::GetDouble(s, "height"));
}
void SetHelixHandle(SgNode *s, int i, double d)
{
    SgFieldNumbers::SetDouble(s, i == 0 ? "radius" : "height", d);
}
const SgShapeHandles kHelixHandles{
    .count = 2, .position = HelixHandle, .set = SetHelixHandle, .fields = {"radius", "height"}};
} // namespace

SG_SHAPE_SOURCE(SgCircle, SgGenPolyLine, "SgCircle", {.picture = SgShapePicture::kCircle, .creation = &SgCreationSizing::kRadius, .handles = &SgShapeHandles::kRadius, .box = CircleBox})
SG_SHAPE_SOURCE(SgArc, SgCircle, "SgArc", {.picture = SgShapePicture::kCircle, .creation = &kArcDrag, .handles = &kArcHandles, .box = CircleBox})
SG_SHAPE_SOURCE(SgHelix, SgArc, "SgHelix", {.picture = SgShapePicture::kCircle, .creation = &kHelixDrag, .handles = &kHelixHandles})
