/*
 * A wedge: SgPrizm swept over a three-sided circle profile sized from "radius", capped by default.
 */
#include "engine/nodes/geometry/SgWedge.h"

#include "engine/core/SgShapeDescriptor.h"
#include "engine/nodes/geometry/SgCircle.h"

SgWedge::SgWedge()
{
    AddField(m_radius, "radius", 0.5);
    SetQuietly(m_capping, 1);
    SetBuiltinMacro(true);
    InstallCurve(new SgCircle, kProfileSlot);
}

void SgWedge::DoExtrude(SgFaceSet *faceSet, SgAction *action)
{
    // The profile must be sized before the prism sweeps it.
    PrepareCircleProfile(m_radius.Get(), 3);
    SgPrizm::DoExtrude(faceSet, action);
}

SG_SHAPE_SOURCE(SgWedge, SgPrizm, "SgWedge", {.picture = SgShapePicture::kExtrude})
