/*
 * Builds a torus knot: the torus's tube circle swept along a polyline sampled from one of three
 * parametric curves. DoExtrude checks the turns and radii, sizes the tube through PrepareTube,
 * writes the samples into the polyline in the spine slot, then leaves the sweep to SgExtrude. The
 * shape descriptor reuses the torus's drag sizing with a box of its own.
 */
#include "engine/nodes/geometry/SgTorusKnot.h"

#include <cmath>
#include <numeric>
#include <vector>

#include "engine/core/SgFieldNumbers.h"
#include "engine/core/SgShapeDescriptor.h"
#include "engine/nodes/geometry/SgPolyLine.h"
#include "platform/SgDiagnostics.h"
#include "platform/SgError.h"
#include "utilities/math/Angles.h"

namespace {
} // namespace

SgTorusKnot::SgTorusKnot()
{
    AddField(m_P, "P", 3.0f);
    AddField(m_Q, "Q", 5.0f);
    AddField(m_type, "type", 0);
    AddField(m_ratio, "ratio", 0.5f);
    AddField(m_heightRatio, "heightRatio", 2.0f);
    SetQuietly(m_segments, 240);
    // The spine is a polyline that DoExtrude refills on each build, in place of the torus's ring
    // circle.
    InstallCurve(new SgPolyLine, kSpineSlot);
}

void SgTorusKnot::DoExtrude(SgFaceSet *faceSet, SgAction *action)
{
    // Only both at 0 is refused; with just one of them at 0 the formulas below still trace a
    // curve.
    if (m_P.Get() == 0.0f && m_Q.Get() == 0.0f)
        throw SgInvalidArgument("SgTorusKnot: a knot of no turns (P and Q 0) has no faces");
    if (m_radius1.Get() == 0.0 || m_radius2.Get() == 0.0)
        throw SgInvalidArgument("SgTorusKnot: a knot of radius 0 has no faces");
    PrepareTube();
    auto *path = dynamic_cast<SgPolyLine *>(GetSlotNode(kSpineSlot));
    if (path) {
        const int n = ClampedCount(this, "segments", m_segments.Get(), 3);
        const double bigR = m_radius1.Get();
        const double r = double(m_ratio.Get()) * bigR;
        const double hz = double(m_heightRatio.Get()) * r;
        const double p = m_P.Get();
        const double q = m_Q.Get();
        int type = m_type.Get();
        if (type < 0 || type > 2) {
            SgDiagWarning("Geometry", "%s: knot \"type\" %d is not 0, 1 or 2; 0 is used", GetClassName(), type);
            type = 0;
        }
        // Whole winding numbers with a common factor g trace a curve that
        // closes after 1/g of the turn, g times over: the tube would run
        // through itself. One trace is sampled instead.
        double share = 1.0;
        // The gcd is taken only for whole values under 1e6, where the cast to long is exact; for P
        // 3 and Q 6, g is 3 and a third of the turn is sampled.
        if (p == std::round(p) && q == std::round(q) && std::abs(p) < 1e6 && std::abs(q) < 1e6) {
            const long g = std::gcd(long(std::abs(p)), long(std::abs(q)));
            if (g > 1)
                share = 1.0 / double(g);
        }
        std::vector<Vec3> points;
        points.reserve(size_t(n) + 1);
        // t runs from 0 to 2π·share over n+1 samples: with P 3 and Q 5, share is 1, so a ends at
        // 10π and b at 6π, back at the start.
        const double step = share / n;
        for (int i = 0; i <= n; ++i) {
            const double t = (i * step + i * step) * kPi;
            const double a = q * t;
            const double b = p * t;
            switch (type) {
            // A point on a torus of ring bigR and tube r, turned b about z and a round the tube,
            // lifted by hz·sin a.
            case 1: {
                const double w = bigR + r * std::cos(a);
                points.emplace_back(w * std::sin(b), w * std::cos(b), hz * std::sin(a));
                break;
            }
            // The sum of a circle of r at angle a and one of bigR at angle b.
            case 2:
                points.emplace_back(r * std::cos(a) + bigR * std::cos(b), r * std::sin(a) + bigR * std::sin(b),
                                    hz * std::sin(a + b));
                break;
            default:
                points.emplace_back(r * std::sin(a - b) + bigR * std::sin(b), r * std::cos(a - b) - bigR * std::cos(b),
                                    hz * std::sin(a));
                break;
            }
        }
        // Whole windings end where they start, so the repeated last sample is dropped and the path
        // closed; P 2.5 with Q 5 ends with b at 5π, away from the start, and stays open.
        const bool closed = (points.front() - points.back()).Length() < kClosingDistance;
        if (closed)
            points.pop_back();
        // Fields are written only when they differ, so an unchanged knot sends no notices;
        // clearing the jumps keeps the spine one run.
        if (path->m_jumps.GetCount() > 0)
            path->m_jumps.RemoveAll();
        if (path->m_coordinates.GetValues() != points)
            path->m_coordinates.SetVals(int(points.size()), points.data());
        if (path->m_closed.Get() != (closed ? 1 : 0))
            path->m_closed.Set(closed ? 1 : 0);
    }
    SgExtrude::DoExtrude(faceSet, action);
}

// What the tools ask of the shape: how a drag sizes it, its handles, its box.
namespace {
// A bound rather than the tight box; with the inherited radii 1 and 0.25, ratio 0.5 and
// heightRatio 2, a is 0.5, xy 1.75 and z 1.25.
Range<Vec3f> TorusKnotBox(SgNode *s, bool)
{
    auto *knot = static_cast<SgTorusKnot *>(s);
    const double r1 = knot->m_radius1.Get();
    const double r2 = knot->m_radius2.Get();
    const double a = knot->m_ratio.Get() * r1;
    const double xy = r1 + r2 + a;
    const double z = knot->m_heightRatio.Get() * a + r2;
    return Range<Vec3f>(Vec3f(Vec3(-xy, -xy, -z)), Vec3f(Vec3(xy, xy, z)));
}
} // namespace

SG_SHAPE_SOURCE(SgTorusKnot, SgTorus, "SgTorusKnot", {.picture = SgShapePicture::kTorus, .creation = &SgTorus::kDrag, .box = TorusKnotBox})
