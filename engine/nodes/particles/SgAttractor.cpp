/*
 * A dynamic effect that gives every particle inside its region one constant acceleration, fixed
 * once per step in InitDynamics and read back in EvalDynamics.
 */
#include "engine/nodes/particles/SgAttractor.h"

#include <cmath>

#include "engine/core/SgShapeDescriptor.h"

SgAttractor::SgAttractor()
{
    AddField(m_acceleration, "acceleration", Vec3(0, 0, -10));
}

void SgAttractor::InitDynamics(EffectorInfo *info)
{
    // Only the rotation of the effect relative to the emitter applies, so the vector turns with
    // the effect but its translation never changes it.
    const Vec3 a = Transform3(info->relative.GetRotation()).TransformVector(m_acceleration.Get(true));
    info->params[0] = a.x;
    info->params[1] = a.y;
    info->params[2] = a.z;
}

int SgAttractor::EvalDynamics(const Vec3 &position, const Vec3 &, Vec3 &acceleration, Vec3 &, Vec3 &,
                              EffectorInfo *info)
{
    if (!Included(info, position))
        return 0;
    acceleration = Vec3(info->params[0], info->params[1], info->params[2]);
    return kAcceleration;
}

SG_SHAPE_SOURCE(SgAttractor, SgDynamicEffect, "SgAttractor", {.picture = SgShapePicture::kShape})
