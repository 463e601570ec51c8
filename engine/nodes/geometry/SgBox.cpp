#include "engine/nodes/geometry/SgBox.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/core/SgFieldNumbers.h"
#include "engine/core/SgShapeDescriptor.h"
#include "engine/nodes/geometry/CrossSectionFunction.h"
#include "engine/nodes/geometry/SgPolygon.h"
#include "platform/SgError.h"

SgBox::SgBox()
{
    AddField(m_width, "width", 1.0);
    AddField(m_depth, "depth", 1.0);
    AddField(m_widthSegs, "widthSegs", 1);
    AddField(m_depthSegs, "depthSegs", 1);
    SetQuietly(m_capping, 2);
    SetQuietly(m_capSegments, 0);
    SetBuiltinMacro(true);
    DeferHeldNodes();
}

void SgBox::MakeHeldNodes()
{
    InstallCurve(new SgPolygon, kProfileSlot);
}

SgNode *SgBox::DeferredSlotNode(int slot) const
{
    return slot == kProfileSlot ? StandardNode<SgPolygon>() : nullptr;
}

void SgBox::DoExtrude(SgFaceSet *faceSet, SgAction *action)
{
    // A size given negative names the same box; a box of no width or depth
    // bounds nothing, and its flat faces would lie back to back. The unit
    // box is one wide: its depth keeps the ratio, which the texture's share
    // of each side follows.
    const double width = std::fabs(m_width.Get());
    const double hw = IsUnitBuild() ? 0.5 : 0.5 * width;
    const double hd = IsUnitBuild() ? 0.5 * std::fabs(m_depth.Get()) / width : 0.5 * std::fabs(m_depth.Get());
    if (!(hw > 0.0) || !(hd > 0.0))
        throw SgInvalidArgument("SgBox: a box of width or depth 0 has no faces");
    const int w = ClampedCount(this, "widthSegs", m_widthSegs.Get(), 1);
    const int d = ClampedCount(this, "depthSegs", m_depthSegs.Get(), 1);

    if (auto *profile = dynamic_cast<SgPolyLine *>(GetSlotNode(kProfileSlot))) {
        // Counter-clockwise from the corner (-hw, -hd), each side's start
        // and its inner division points.
        std::vector<Vec3> points;
        points.reserve(size_t(2 * (w + d)));
        const Vec3 corners[4] = {{-hw, -hd, 0.0}, {hw, -hd, 0.0}, {hw, hd, 0.0}, {-hw, hd, 0.0}};
        for (int side = 0; side < 4; ++side) {
            const Vec3 &from = corners[side];
            const Vec3 &to = corners[(side + 1) % 4];
            const int parts = side % 2 == 0 ? w : d;
            for (int k = 0; k < parts; ++k)
                points.push_back(Interpolate(from, to, double(k) / parts));
        }
        if (profile->m_jumps.GetCount() > 0)
            profile->m_jumps.RemoveAll();
        if (profile->m_coordinates.GetValues() != points)
            profile->m_coordinates.SetVals(int(points.size()), points.data());
    }

    GridCrossSectionFunction grid(w, d);
    BuildPrism(faceSet, action, m_capping.Get() == 2 ? &grid : nullptr);
}

Range<Vec3f> SgBox::BoundingBox()
{
    const float x = float(0.5 * std::fabs(m_width.Get()));
    const float y = float(0.5 * std::fabs(m_depth.Get()));
    float low = 0.0f;
    float high = 0.0f;
    SpineRange(low, high);
    return Range<Vec3f>(Vec3f(-x, -y, low), Vec3f(x, y, high));
}

std::string SgBox::ResultKey(SgAction *action)
{
    return PrimitiveResultKey(action, SgPolygon::ClassID());
}

std::string SgBox::UnitResultKey(SgAction *action, Vec3 &scale)
{
    // Scaled alike across: the texture runs round the sides by length, so
    // a box of another width-to-depth ratio is another mesh.
    const double width = std::fabs(m_width.Get());
    const double depth = std::fabs(m_depth.Get());
    if (!(width > 0.0) || !(depth > 0.0))
        return {};
    scale = Vec3(width, width, GetSpineHeight());
    return WithSizeRatio(UnitPrimitiveKey(action, SgPolygon::ClassID(), {&m_width, &m_depth, &m_height}, false), depth / width);
}

// What the tools ask of the shape: how a drag sizes it, its handles, its box.
namespace {
void SizeBoxBase(SgNode *s, SgCreationDrag &drag)
{
    SgFieldNumbers::SetDouble(s, "width", std::abs(drag.delta.x));
    SgFieldNumbers::SetDouble(s, "depth", std::abs(drag.delta.y));
    SgFieldNumbers::SetDouble(s, "height", 0.0);
    drag.baseSide = std::min(std::abs(drag.delta.x), std::abs(drag.delta.y));
}
const SgCreationSizing kBoxDrag{.extent = SizeBoxBase};
Vec3 BoxHandle(SgNode *s, int i)
{
    switch (i) {
    case 0: return {SgFieldNumbers::GetDouble(s, "width") / 2, 0, 0};
    case 1: return {0, SgFieldNumbers::GetDouble(s, "depth") / 2, 0};
    default: return {0, 0, SgFieldNumbers::GetDouble(s, "height") / SgPrizm::HandleHeightShare(s)};
    }
}
void SetBoxHandle(SgNode *s, int i, double d)
{
    if (i == 0)
        SgFieldNumbers::SetDouble(s, "width", 2 * d);
    else if (i == 1)
        SgFieldNumbers::SetDouble(s, "depth", 2 * d);
    else if (i == 2)
        SgFieldNumbers::SetDouble(s, "height", SgPrizm::HandleHeightShare(s) * d);
}
} // namespace

const SgShapeHandles SgBox::kSizeHandles{
    .count = 3, .position = BoxHandle, .set = SetBoxHandle, .fields = {"width", "depth", "height"}};

SG_SHAPE_SOURCE(SgBox, SgPrizm, "SgBox", {.picture = SgShapePicture::kExtrude, .creation = &kBoxDrag, .handles = &SgBox::kSizeHandles})
