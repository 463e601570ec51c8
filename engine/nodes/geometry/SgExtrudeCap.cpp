/*
 * Extrudes a profile along an open spine and finishes each end separately: left open, flat, or
 * rounded by an arc. The first sweep runs with each rounded end set to store its boundary rings
 * rather than cap them. Then, for each such end, a second sweep takes a quarter or half arc as its
 * profile and the stored rings as its path: it welds the arc's first ring to the rim and closes
 * the last one flat. A closed spine has no ends and gets the base build.
 */
#include "engine/nodes/geometry/SgExtrudeCap.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SgRef.h"
#include "engine/core/SgShapeDescriptor.h"
#include "engine/nodes/geometry/ExtrudeBuilder.h"
#include "engine/nodes/geometry/GeometryLog.h"
#include "engine/nodes/geometry/SgFaceSet.h"
#include "engine/nodes/geometry/SgPolyLine.h"
#include "engine/nodes/geometry/SgPolygon.h"
#include "utilities/math/Angles.h"

namespace {
constexpr double kHalfPi = 1.5707963267948966;
} // namespace

SgExtrudeCap::SgExtrudeCap()
{
    AddField(m_capType1, "capType1", 2);
    AddField(m_capType2, "capType2", 2);
    AddField(m_capRadius1, "capRadius1", 0.2);
    AddField(m_capRadius2, "capRadius2", 0.2);
    AddField(m_capSteps1, "capSteps1", 4);
    AddField(m_capSteps2, "capSteps2", 4);
}

// Points of the cap's cross-section in the plane z = 0, starting at the origin; angle a moves a
// quarter turn over `steps`. Types 8..13 use the shapes of 2..7 with twice the points, so a
// reaches half a turn. Example, radius 0.2 and steps 4: type 2 ends at (0.2, 0.2), type 8 at (0.4,
// 0). With steps 0 the arc is the origin alone.
std::vector<Vec3> SgExtrudeCap::CapArc(int capType, double radius, int steps)
{
    steps = std::clamp(steps, 0, kMaxCapSteps);
    const bool half = capType >= 8;
    const int shape = half ? capType - 6 : capType;
    const int count = half ? 2 * steps : steps;
    std::vector<Vec3> arc;
    arc.reserve(size_t(count) + 1);
    arc.emplace_back(0.0, 0.0, 0.0);
    for (int k = 1; k <= count; ++k) {
        const double a = k * kHalfPi / steps;
        const double c = radius * (1.0 - std::cos(a));
        const double d = radius * std::sin(a);
        switch (shape) {
        case 2: arc.emplace_back(c, d, 0.0); break;
        case 3: arc.emplace_back(d, c, 0.0); break;
        case 4: arc.emplace_back(d, -c, 0.0); break;
        case 5: arc.emplace_back(c, -d, 0.0); break;
        case 6: arc.emplace_back(-d, c, 0.0); break;
        case 7: arc.emplace_back(-c, d, 0.0); break;
        default: arc.emplace_back(0.0, 0.0, 0.0); break;
        }
    }
    return arc;
}

int SgExtrudeCap::CheckedCapType(int type) const
{
    // 0 none, 1 flat, 2..7 quarter arcs, 8..13 half arcs; any other number
    // would give an arc of one repeated point and an open end.
    if (type >= 0 && type <= kLastCapType)
        return type;
    GeometryLog(ReportMngr::LEVEL_WARN, "%s: cap type %d is none of 0..%d; the end gets a flat cap", GetClassName(),
                type, kLastCapType);
    return 1;
}

void SgExtrudeCap::DoExtrude(SgFaceSet *faceSet, SgAction *action)
{
    // The profile first: a node read from a file fills its slots then.
    SgGenPolyLine *profile = GetProfile();
    SgGenPolyLine *spine = GetSpine();
    // No spine or no face set: nothing is built.
    if (!spine || !faceSet)
        return;
    // A closed spine has no ends to cap.
    if (spine->IsClosed()) {
        SgExtrude::DoExtrude(faceSet, action);
        return;
    }
    if (!profile)
        return;
    SgGenPolyLine *scale = GetScale();
    SgGenPolyLine *endProfile = GetEndProfile();
    // Only a node of a curve class in the slot counts; any other node there gives no second scale
    // curve.
    auto *scale2 = dynamic_cast<SgGenPolyLine *>(GetSlotNode(kScale2Slot));
    const double crease = CreaseAngle(action);
    const double twist = m_twistAngle.Get() * kDegree;

    // A fresh record rather than the node's own: of the fields, only the texture mapping goes into
    // it.
    ExtrudeParams params;
    params.textureMapType = m_textureMapType.Get();
    const int type1 = CheckedCapType(m_capType1.Get());
    const int type2 = CheckedCapType(m_capType2.Get());
    // Type 0 leaves the end open and 1 keeps the builder's flat cap. Types 2..13 make the builder
    // store the end's boundary rings (startRings, endRings) for the arc sweep below.
    if (type1 == 0)
        params.cap0 = 0;
    else if (type1 != 1)
        params.startCapType = ExtrudeParams::kStoreRing;
    if (type2 == 0)
        params.cap1 = 0;
    else if (type2 != 1)
        params.endCapType = ExtrudeParams::kStoreRing;

    extrude(faceSet, &params, profile, spine, scale, scale2, twist, crease, m_segments.Get(), endProfile,
            ExtrudeBuilder::kPathAuto);

    for (int end = 0; end < 2; ++end) {
        const int type = end == 0 ? type1 : type2;
        if (type <= 1)
            continue;
        const double radius = end == 0 ? m_capRadius1.Get() : m_capRadius2.Get();
        int steps = end == 0 ? m_capSteps1.Get() : m_capSteps2.Get();
        // Warned here; CapArc would clamp silently as well.
        if (steps < 0 || steps > kMaxCapSteps) {
            GeometryLog(ReportMngr::LEVEL_WARN, "%s: cap steps %d are outside 0..%d and are clamped", GetClassName(),
                        steps, kMaxCapSteps);
            steps = std::clamp(steps, 0, kMaxCapSteps);
        }
        const std::vector<std::vector<int>> &rings = end == 0 ? params.startRings : params.endRings;
        // An end whose ring was not stored has nothing to cap.
        bool any = false;
        for (const std::vector<int> &ring : rings)
            any = any || ring.size() >= 3;
        if (!any)
            continue;
        // The same record drives the cap sweep: its first ring is welded to the rim, its last is
        // closed flat.
        params.startCapType = ExtrudeParams::kWeldRing;
        params.endCapType = ExtrudeParams::kFlatCap;

        SgRef<SgPolyLine> arc = new SgPolyLine;
        arc->DisableUndo();
        const std::vector<Vec3> points = CapArc(type, radius, steps);
        arc->m_coordinates.SetVals(int(points.size()), points.data());

        // Each stored ring of three or more indexes becomes one loop of a polygon, at the face
        // set's vertex positions; that polygon is the path the arc sweeps around.
        SgRef<SgPolygon> ring = new SgPolygon;
        ring->DisableUndo();
        std::vector<std::vector<int>> used;
        for (const std::vector<int> &list : rings) {
            if (list.size() < 3)
                continue;
            std::vector<Vec3> loop;
            loop.reserve(list.size());
            for (int index : list)
                loop.push_back(faceSet->m_vertices.GetValue(index, false));
            ring->AddLoop(int(loop.size()), loop.data());
            used.push_back(list);
        }
        // The arc is oriented by the normal of the first loop, and useAxis tells the builder to
        // use it.
        params.axis = ring->GetNormal(0);
        params.useAxis = true;
        // Only the rings that became loops, in loop order, so loop k welds to ring k.
        params.startRings = used;
        // The end cap is swept with flip set, the start cap without it.
        if (end == 1)
            params.flip = true;
        // The arc is the profile and the rim polygon the path, with no scale curves, no twist and
        // one segment.
        extrude(faceSet, &params, arc.get(), ring.get(), nullptr, nullptr, 0.0, crease, 1, nullptr,
                ExtrudeBuilder::kPathAuto);
    }
}

SG_SHAPE_SOURCE(SgExtrudeCap, SgExtrude, "SgExtrudeCap", {.picture = SgShapePicture::kExtrude})
