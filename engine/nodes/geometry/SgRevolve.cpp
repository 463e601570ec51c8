/*
 * Builds a lathe mesh by sweeping the profile, moved out by kPathRadius along x, around a closed
 * ring of "sides" points in the XY plane, leaving the meshing to the extrusion. Both
 * BuildRevolution overloads end in the one that takes ExtrudeParams, which a derived shape can
 * fill itself; the node's cap fields always override the caps in those params.
 */
#include "engine/nodes/geometry/SgRevolve.h"

#include <cmath>
#include <vector>

#include "utilities/math/PolyVec.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgShapeDescriptor.h"
#include "engine/nodes/geometry/ExtrudeBuilder.h"
#include "engine/nodes/geometry/SgGenPolyLine.h"
#include "engine/nodes/geometry/SgPolyLine.h"

namespace {
constexpr double kTwoPi = 6.283185307179586;
} // namespace

SgRevolve::SgRevolve()
{
    AddField(m_sides, "sides", 32);
    m_twistAngle.SetIgnored(true);
}

void SgRevolve::DoExtrude(SgFaceSet *faceSet, SgAction *action)
{
    BuildRevolution(faceSet, action, m_sides.Get());
}

void SgRevolve::BuildRevolution(SgFaceSet *faceSet, SgAction *action, int sides)
{
    BuildRevolution(faceSet, action, sides, GetParams());
}

void SgRevolve::BuildRevolution(SgFaceSet *faceSet, SgAction *action, int sides, const ExtrudeParams &base)
{
    const double crease = CreaseAngle(action);
    // The counts are clamped before the profile is checked, with a floor of 3 sides and 1 segment.
    const int s = ClampedCount(this, "sides", sides, 3);
    const int segments = ClampedCount(this, "segments", m_segments.Get(), 1);
    SgGenPolyLine *profile = GetProfile();
    if (!profile || !faceSet)
        return;

    PolyVec circle;
    circle.SetClosed(true);
    circle.Reserve(s);
    // Ring point k lies at angle 2πk/s. For example, s = 4 gives (r,0), (0,r), (−r,0) and (0,−r),
    // where r = kPathRadius.
    for (int k = 0; k < s; ++k) {
        const double angle = kTwoPi * k / s;
        circle.AddPoint(Vec3(kPathRadius * std::cos(angle), kPathRadius * std::sin(angle), 0.0));
    }

    // The profile is sampled at the segment count first, so that the loops read below are its
    // sampled points.
    profile->sample(segments);
    // This is a scratch polyline that is owned by the SgRef, so undo is disabled on it.
    SgRef<SgPolyLine> shifted = new SgPolyLine;
    shifted->DisableUndo();
    const Vec3 offset(kPathRadius, 0.0, 0.0);
    for (int i = 0; i < profile->NumLoops(); ++i) {
        const int n = profile->LoopSize(i);
        // Empty loops are skipped, so the shifted polyline may hold fewer loops than the profile.
        const Vec3 *points = n > 0 ? profile->GetLoop(i) : nullptr;
        if (!points)
            continue;
        // The points are copied, so the shift leaves the profile's own loops untouched.
        std::vector<Vec3> moved(points, points + n);
        for (Vec3 &p : moved)
            p += offset;
        shifted->AddLoop(n, moved.data());
    }
    // The closedness is carried over because the sweep builds from the shifted copy, not from the
    // profile.
    shifted->m_closed.Set(profile->IsClosed() ? 1 : 0);

    ExtrudeParams params = base;
    params.cap0 = m_cap0.Get();
    params.cap1 = m_cap1.Get();
    // The circle is a plain point list, which does not count as curved:
    // the sweep is made smooth explicitly.
    extrude(faceSet, &params, shifted.get(), &circle, nullptr, nullptr, 0.0, crease, m_segments.Get(), nullptr,
            ExtrudeBuilder::kPathSmooth);
}

SG_SHAPE_SOURCE(SgRevolve, SgExtrude, "SgRevolve", {.picture = SgShapePicture::kExtrude})
