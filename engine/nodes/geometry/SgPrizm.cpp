/*
 * Builds a prism by sweeping the profile along a straight spine on the z axis, "height" long. The
 * spine starts at z 0 when "zeroBase" is set and is centred on the origin otherwise. Each build
 * makes its own spine and lends it, with a cap function, to Sweep. Helpers serve round prisms and
 * the tools' height handle: they set a circle profile, give a unit key and give a box.
 */
#include "engine/nodes/geometry/SgPrizm.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/SgFieldNumbers.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgShapeDescriptor.h"
#include "engine/nodes/geometry/CrossSectionFunction.h"
#include "engine/nodes/geometry/SgCircle.h"
#include "engine/nodes/geometry/SgPolyLine.h"

SgPrizm::SgPrizm()
{
    AddField(m_height, "height", 1.0);
    AddField(m_zeroBase, "zeroBase", static_cast<unsigned short>(0));
    AddField(m_capSegments, "capSegments", 1);
    SetQuietly(m_segments, 1);
}

double SgPrizm::GetSpineHeight() const
{
    if (IsUnitBuild())
        return 1.0;
    const double h = std::fabs(m_height.Get());
    // A height not above kShortestHeight, infinite or NaN becomes kMinHeight; a negative height
    // counts by its size.
    return h > kShortestHeight && std::isfinite(h) ? h : kMinHeight;
}

double SgPrizm::GetBaseZ() const
{
    // A height of 2 spans -1..1 when centred and 0..2 from a zero base.
    return m_zeroBase.Get() != 0 ? 0.0 : -0.5 * GetSpineHeight();
}

void SgPrizm::DoExtrude(SgFaceSet *faceSet, SgAction *action)
{
    BuildPrism(faceSet, action, nullptr);
}

void SgPrizm::BuildPrism(SgFaceSet *faceSet, SgAction *action, CrossSectionFunction *caps)
{
    // The spine and the cap function are lent to this build's record only.
    ExtrudeParams params = GetParams();
    if (caps)
        params.crossSectionFunction = caps;
    const double h = GetSpineHeight();
    const double base = GetBaseZ();
    const int n = ClampedCount(this, "segments", m_segments.Get(), 1);

    SgRef<SgPolyLine> spine = new SgPolyLine;
    spine->DisableUndo();
    std::vector<Vec3> points;
    points.reserve(size_t(n) + 1);
    // With base -1, height 2 and n 2, the spine points lie at z -1, 0 and 1.
    for (int i = 0; i <= n; ++i)
        points.emplace_back(0.0, 0.0, base + i * h / n);
    spine->m_coordinates.SetVals(int(points.size()), points.data());
    params.pathOverride = spine.get();

    RadialCrossSectionFunction radial(ClampedCount(this, "capSegments", m_capSegments.Get(), 0));
    // Capping 1 takes the radial function, even over caps passed in.
    if (m_capping.Get() == 1)
        params.crossSectionFunction = &radial;
    // spine and radial live until Sweep returns, which covers the whole time params points at
    // them.
    Sweep(faceSet, action, params);
}

void SgPrizm::PrepareCircleProfile(double radius, int slices)
{
    auto *circle = dynamic_cast<SgCircle *>(GetSlotNode(kProfileSlot));
    if (!circle)
        return;
    const int segments = ClampedCount(this, "slices", slices, 3);
    if (IsUnitBuild())
        radius = 1.0;
    // Only fields that differ are set, so an unchanged profile is left as it is.
    if (circle->m_radius.Get() != radius)
        circle->m_radius.Set(radius);
    if (circle->m_segments.Get() != segments)
        circle->m_segments.Set(segments);
}

std::string SgPrizm::RoundUnitKey(SgAction *action, const SgFDouble &radius, Vec3 &scale, int ownSlot)
{
    // A circle of negative radius runs from the other side: the unit
    // circle turned half round, which the scale would mirror instead.
    const double r = radius.Get();
    // Zero and NaN also fail this test and give an empty key.
    if (!(r > 0.0))
        return {};
    // The unit circle's mesh times (r, r, height) gives the round prism of radius r.
    scale = Vec3(r, r, GetSpineHeight());
    return UnitPrimitiveKey(action, SgCircle::ClassID(), {&radius, &m_height}, false, ownSlot);
}

void SgPrizm::SpineRange(float &low, float &high) const
{
    const double base = GetBaseZ();
    low = float(base);
    high = float(base + GetSpineHeight());
}

Range<Vec3f> SgPrizm::RoundBox(double radius) const
{
    const float r = float(std::fabs(radius));
    float low = 0.0f;
    float high = 0.0f;
    SpineRange(low, high);
    return Range<Vec3f>(Vec3f(-r, -r, low), Vec3f(r, r, high));
}

// What the tools ask of the shape: how a drag sizes it, its handles, its box.
double SgPrizm::HandleHeightShare(SgNode *shape)
{
    // A centred prism's top lies at height / 2 and a zero-based one's at height. The handle's
    // distance times this share gives the height, so d 1.5 makes a centred prism 3 high.
    return SgFieldNumbers::GetDouble(shape, "zeroBase") == 0.0 ? 2.0 : 1.0;
}

namespace {
Vec3 PrismHandle(SgNode *s, int)
{
    return {0, 0, SgFieldNumbers::GetDouble(s, "height") / SgPrizm::HandleHeightShare(s)};
}
void SetPrismHandle(SgNode *s, int, double d)
{
    SgFieldNumbers::SetDouble(s, "height", std::abs(SgPrizm::HandleHeightShare(s) * d));
}
const SgShapeHandles kPrismHandles{.count = 2, .position = PrismHandle, .set = SetPrismHandle, .fields = {"height"}};
} // namespace

SG_SHAPE_SOURCE(SgPrizm, SgExtrude, "SgPrizm", {.picture = SgShapePicture::kExtrude, .handles = &kPrismHandles})
