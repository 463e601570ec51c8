/*
 * Builds a cylinder by sizing a circular profile from "radius" and "slices" and handing it to the
 * prism sweep. Capping is on from construction, and the circle curve is deferred: until it is
 * made, the standard circle stands in for the profile slot. The tool hooks turn handle drags into
 * "radius" and "height", and bound the shape by its two end discs.
 */
#include "engine/nodes/geometry/SgCylinder.h"

#include "engine/core/SgFieldNumbers.h"
#include "engine/core/SgShapeDescriptor.h"
#include "engine/nodes/geometry/SgCircle.h"

SgCylinder::SgCylinder()
{
    AddField(m_radius, "radius", 0.5);
    AddField(m_slices, "slices", 36);
    SetQuietly(m_capping, 1);
    SetBuiltinMacro(true);
    DeferHeldNodes();
}

void SgCylinder::MakeHeldNodes()
{
    InstallCurve(new SgCircle, kProfileSlot);
}

SgNode *SgCylinder::DeferredSlotNode(int slot) const
{
    return slot == kProfileSlot ? StandardNode<SgCircle>() : nullptr;
}

void SgCylinder::DoExtrude(SgFaceSet *faceSet, SgAction *action)
{
    PrepareCircleProfile(m_radius.Get(), m_slices.Get());
    SgPrizm::DoExtrude(faceSet, action);
}

std::string SgCylinder::ResultKey(SgAction *action)
{
    return PrimitiveResultKey(action, SgCircle::ClassID());
}

std::string SgCylinder::UnitResultKey(SgAction *action, Vec3 &scale)
{
    // -1 names no own slot, where the cone passes its scale slot.
    return RoundUnitKey(action, m_radius, scale, -1);
}

// What the tools ask of the shape: how a drag sizes it, its handles, its box.
namespace {
Vec3 CylinderHandle(SgNode *s, int i)
{
    // The height handle sits at the height divided by HandleHeightShare, and setting it multiplies
    // back, so position and set agree: with a share of 2, a height of 4 puts the handle at z = 2,
    // and dragging it to 3 sets a height of 6.
    return i == 0 ? Vec3(SgFieldNumbers::GetDouble(s, "radius"), 0, 0)
                  : Vec3(0, 0, SgFieldNumbers::GetDouble(s, "height") / SgPrizm::HandleHeightShare(s));
}
void SetCylinderHandle(SgNode *s, int i, double d)
{
    if (i == 0)
        SgFieldNumbers::SetDouble(s, "radius", d);
    else
        SgFieldNumbers::SetDouble(s, "height", SgPrizm::HandleHeightShare(s) * d);
}
const SgShapeHandles kCylinderHandles{
    .count = 2, .position = CylinderHandle, .set = SetCylinderHandle, .fields = {"radius", "height"}};
Range<Vec3f> CylinderBox(SgNode *s, bool)
{
    return static_cast<SgCylinder *>(s)->BoundingBox();
}
// Its two end discs.
Range<Vec3f> CylinderExtent(SgNode *s, const Mat4 &toFrame)
{
    auto *cylinder = static_cast<SgCylinder *>(s);
    const Range<Vec3f> box = cylinder->BoundingBox();
    const double r = cylinder->m_radius.Get();
    return SgRoundExtent::Join(SgRoundExtent::Disc(toFrame, r, box.GetMin().z),
                               SgRoundExtent::Disc(toFrame, r, box.GetMax().z));
}
} // namespace

SG_SHAPE_SOURCE(SgCylinder, SgPrizm, "SgCylinder", {.picture = SgShapePicture::kCylinder, .handles = &kCylinderHandles, .box = CylinderBox, .extent = CylinderExtent})
