/*
 * A wind effect: inside its region it accelerates particles along its local +Z toward the wind
 * speed along that direction, leaving sideways velocity alone.
 */
#include "engine/nodes/particles/SgWind.h"

#include <cmath>

#include "engine/core/SgShapeDescriptor.h"

SgWind::SgWind()
{
    AddField(m_velocity, "velocity", 10.0f);
}

void SgWind::InitDynamics(EffectorInfo *info)
{
    // Local +Z as a difference of transformed points; a length under 1e-5 is left unnormalised
    // rather than divided by.
    Vec3 d = info->relative.TransformPoint(Vec3(0, 0, 1)) - info->relative.TransformPoint(Vec3(0, 0, 0));
    const double length = d.Length();
    if (length >= 1e-5)
        d = d * (1.0 / length);
    const Vec3 pull = d * double(m_velocity.Get(true));
    // Parameters 0 to 2 hold the direction, 3 to 5 the wind velocity.
    info->params[0] = d.x;
    info->params[1] = d.y;
    info->params[2] = d.z;
    info->params[3] = pull.x;
    info->params[4] = pull.y;
    info->params[5] = pull.z;
}

int SgWind::EvalDynamics(const Vec3 &position, const Vec3 &velocity, Vec3 &acceleration, Vec3 &, Vec3 &,
                         EffectorInfo *info)
{
    if (!Included(info, position))
        return 0;
    const Vec3 d(info->params[0], info->params[1], info->params[2]);
    const double along = velocity.x * d.x + velocity.y * d.y + velocity.z * d.z;
    // The direction times wind speed minus velocity along it: speed 10 and 4 along it give 6.
    acceleration = Vec3(info->params[3], info->params[4], info->params[5]) - d * along;
    return kAcceleration;
}

SG_SHAPE_SOURCE(SgWind, SgDynamicEffect, "SgWind", {.picture = SgShapePicture::kShape})
