#include "engine/nodes/geometry/SgCone.h"

#include <cmath>

#include "engine/core/SgFieldNumbers.h"
#include "engine/core/SgShapeDescriptor.h"
#include "engine/nodes/geometry/SgCircle.h"
#include "engine/nodes/geometry/SgPolyLine.h"

SgCone::SgCone()
{
    AddField(m_bottomRadius, "bottomRadius", 0.5);
    AddField(m_slices, "slices", 36);
    SetQuietly(m_capping, 1);
    SetBuiltinMacro(true);
    DeferHeldNodes();
}

namespace {
// Full size at the base, next to nothing at the top.
SgPolyLine *NewScaleCurve()
{
    auto *scale = new SgPolyLine;
    const Vec3 points[2] = {{0.0, 1.0, 0.0}, {1.0, 0.0001, 0.0}};
    scale->DisableUndo();
    scale->AddLoop(2, points);
    return scale;
}
} // namespace

void SgCone::MakeHeldNodes()
{
    InstallCurve(new SgCircle, kProfileSlot);
    InstallCurve(NewScaleCurve(), kScaleSlot);
}

SgNode *SgCone::DeferredSlotNode(int slot) const
{
    // Made once and kept for the life of the process: keys of every cone
    // read the scale curve's fields.
    if (slot == kProfileSlot)
        return StandardNode<SgCircle>();
    if (slot != kScaleSlot)
        return nullptr;
    static SgPolyLine *const s_standard = [] {
        SgPolyLine *scale = NewScaleCurve();
        scale->AddRef();
        return scale;
    }();
    return s_standard;
}

void SgCone::DoExtrude(SgFaceSet *faceSet, SgAction *action)
{
    PrepareCircleProfile(m_bottomRadius.Get(), m_slices.Get());
    SgPrizm::DoExtrude(faceSet, action);
}

std::string SgCone::ResultKey(SgAction *action)
{
    return PrimitiveResultKey(action, SgCircle::ClassID(), {}, kScaleSlot);
}

std::string SgCone::UnitResultKey(SgAction *action, Vec3 &scale)
{
    return RoundUnitKey(action, m_bottomRadius, scale, kScaleSlot);
}

// What the tools ask of the shape: how a drag sizes it, its handles, its box.
namespace {
void SizeConeBase(SgNode *s, SgCreationDrag &drag)
{
    SgFieldNumbers::SetDouble(s, "bottomRadius", drag.distance);
    SgFieldNumbers::SetDouble(s, "height", 0.0);
}
void SizeConeHeight(SgNode *s, SgCreationDrag &drag)
{
    SgFieldNumbers::SetDouble(s, "height", std::abs(drag.height));
    // A cone dragged below its base plane points down.
    drag.pointsDown = drag.height < 0.0;
}
const SgCreationSizing kConeDrag{.extent = SizeConeBase, .height = SizeConeHeight};

double ConeBaseZ(SgNode *s)
{
    return SgFieldNumbers::GetDouble(s, "zeroBase") == 0.0 ? -SgFieldNumbers::GetDouble(s, "height") / 2 : 0.0;
}
Vec3 ConeHandle(SgNode *s, int i)
{
    return i == 0 ? Vec3(SgFieldNumbers::GetDouble(s, "bottomRadius"), 0, ConeBaseZ(s))
                  : Vec3(0, 0, SgFieldNumbers::GetDouble(s, "height") / SgPrizm::HandleHeightShare(s));
}
Vec3 ConeHandleOrigin(SgNode *s, int i)
{
    // The rim point is measured from the centre of the cone's base.
    return i == 0 ? Vec3(0, 0, ConeBaseZ(s)) : Vec3();
}
void SetConeHandle(SgNode *s, int i, double d)
{
    if (i == 0)
        SgFieldNumbers::SetDouble(s, "bottomRadius", d);
    else
        SgFieldNumbers::SetDouble(s, "height", SgPrizm::HandleHeightShare(s) * d);
}
const SgShapeHandles kConeHandles{.count = 2,
                                  .position = ConeHandle,
                                  .origin = ConeHandleOrigin,
                                  .set = SetConeHandle,
                                  .fields = {"bottomRadius", "height"}};
Range<Vec3f> ConeBox(SgNode *s, bool)
{
    return static_cast<SgCone *>(s)->BoundingBox();
}
// Its base disc and its tip.
Range<Vec3f> ConeExtent(SgNode *s, const Mat4 &toFrame)
{
    auto *cone = static_cast<SgCone *>(s);
    const Range<Vec3f> box = cone->BoundingBox();
    return SgRoundExtent::Join(SgRoundExtent::Disc(toFrame, cone->m_bottomRadius.Get(), box.GetMin().z),
                               SgRoundExtent::Point(toFrame, box.GetMax().z));
}
} // namespace

SG_SHAPE_SOURCE(SgCone, SgPrizm, "SgCone", {.picture = SgShapePicture::kCone, .creation = &kConeDrag, .handles = &kConeHandles, .box = ConeBox, .extent = ConeExtent})
