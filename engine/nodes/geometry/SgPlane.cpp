/*
 * Builds a plane as an extrusion. Each build writes two straight polylines into the held slots: a
 * spine along y and a profile along x. The extrusion then sweeps the profile along the spine. A
 * unit build makes a 1 by 1 plane, which the scale from UnitResultKey stretches to size. The file
 * also tells the creation tools how a drag sizes the plane and where its two handles sit.
 */
#include "engine/nodes/geometry/SgPlane.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/SgFieldNumbers.h"
#include "engine/core/SgShapeDescriptor.h"
#include "engine/nodes/geometry/SgPolyLine.h"

namespace {

double AtLeast(double value, double minimum)
{
    // Returns the size of value, or minimum when the size is not larger: -2 gives 2, 0.0005 gives
    // 0.001, and NaN gives minimum because the comparison fails.
    const double size = std::fabs(value);
    return size > minimum ? size : minimum;
}

// Gives the polyline exactly these points, as one open loop; a polyline
// that has them already is not touched.
void SetPoints(SgPolyLine *line, const std::vector<Vec3> &points)
{
    if (!line)
        return;
    // The points must form one loop, so any jumps that would split them are removed first.
    if (line->m_jumps.GetCount() > 0)
        line->m_jumps.RemoveAll();
    if (line->m_coordinates.GetValues() != points)
        line->m_coordinates.SetVals(int(points.size()), points.data());
}

} // namespace

SgPlane::SgPlane()
{
    AddField(m_width, "width", 1.0);
    AddField(m_height, "height", 1.0);
    AddField(m_widthSegs, "widthSegs", 5);
    SetQuietly(m_segments, 5);
    SetBuiltinMacro(true);
    DeferHeldNodes();
}

void SgPlane::MakeHeldNodes()
{
    InstallCurve(new SgPolyLine, kSpineSlot);
    InstallCurve(new SgPolyLine, kProfileSlot);
}

SgNode *SgPlane::DeferredSlotNode(int slot) const
{
    return slot == kProfileSlot || slot == kSpineSlot ? StandardNode<SgPolyLine>() : nullptr;
}

void SgPlane::DoExtrude(SgFaceSet *faceSet, SgAction *action)
{
    const double h = IsUnitBuild() ? 1.0 : AtLeast(m_height.Get(), kMinSize);
    const double w = IsUnitBuild() ? 1.0 : AtLeast(m_width.Get(), kMinSize);
    const int n = ClampedCount(this, "segments", m_segments.Get(), 1);
    const int m = ClampedCount(this, "widthSegs", m_widthSegs.Get(), 1);

    std::vector<Vec3> spine;
    // Makes n + 1 spine points from -h/2 to h/2: with h 1 and n 5, y runs -0.5, -0.3, ..., 0.5.
    for (int i = 0; i <= n; ++i)
        spine.emplace_back(0.0, i * h / n - 0.5 * h, 0.0);
    SetPoints(dynamic_cast<SgPolyLine *>(GetSlotNode(kSpineSlot)), spine);

    std::vector<Vec3> profile;
    // The profile runs from +w/2 down to -w/2, so m + 1 points divide the width into m cells.
    for (int j = 0; j <= m; ++j)
        profile.emplace_back(0.5 * w - j * w / m, 0.0, 0.0);
    SetPoints(dynamic_cast<SgPolyLine *>(GetSlotNode(kProfileSlot)), profile);

    SgExtrude::DoExtrude(faceSet, action);
}

std::string SgPlane::ResultKey(SgAction *action)
{
    return PrimitiveResultKey(action, SgPolyLine::ClassID(), {}, -1, kSpineSlot);
}

std::string SgPlane::UnitResultKey(SgAction *action, Vec3 &scale)
{
    // Uses the same sizes DoExtrude would take, so the unit plane times this scale matches a plane
    // built at full size; z stays 1.
    scale = Vec3(AtLeast(m_width.Get(), kMinSize), AtLeast(m_height.Get(), kMinSize), 1.0);
    return UnitPrimitiveKey(action, SgPolyLine::ClassID(), {&m_width, &m_height}, false, -1, kSpineSlot);
}

// What the tools ask of the shape: how a drag sizes it, its handles, its box.
namespace {
void SizePlane(SgNode *s, SgCreationDrag &drag)
{
    SgFieldNumbers::SetDouble(s, "width", std::abs(drag.delta.x));
    SgFieldNumbers::SetDouble(s, "height", std::abs(drag.delta.y));
    // A drag of (3, -2) gives width 3, height 2 and a base side of 2, the shorter of the two.
    drag.baseSide = std::min(std::abs(drag.delta.x), std::abs(drag.delta.y));
}
const SgCreationSizing kPlaneDrag{.extent = SizePlane};
Vec3 PlaneHandle(SgNode *s, int i)
{
    return i == 0 ? Vec3(SgFieldNumbers::GetDouble(s, "width") / 2, 0, 0)
                  : Vec3(0, SgFieldNumbers::GetDouble(s, "height") / 2, 0);
}
void SetPlaneHandle(SgNode *s, int i, double d)
{
    // The plane is centred, so a handle at distance d from the centre means a size of 2d: d 1.5
    // gives width 3.
    SgFieldNumbers::SetDouble(s, i == 0 ? "width" : "height", 2 * d);
}
const SgShapeHandles kPlaneHandles{
    .count = 2, .position = PlaneHandle, .set = SetPlaneHandle, .fields = {"width", "height"}};
} // namespace

SG_SHAPE_SOURCE(SgPlane, SgExtrude, "SgPlane", {.picture = SgShapePicture::kExtrude, .creation = &kPlaneDrag, .handles = &kPlaneHandles})
