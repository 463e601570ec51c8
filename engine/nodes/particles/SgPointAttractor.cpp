/*
 * An attractor pulling particles inside its region toward its origin with the attraction constant
 * over the squared distance; the origin is kept in the effect record's parameters.
 */
#include "engine/nodes/particles/SgPointAttractor.h"

#include <cmath>

#include "engine/core/SgShapeDescriptor.h"

SgPointAttractor::SgPointAttractor()
{
    AddField(m_attractionConstant, "attractionConstant", 10.0f);
}

void SgPointAttractor::InitDynamics(EffectorInfo *info)
{
    // The node's origin in the particles' frame, stored once so each evaluation needs no
    // transform.
    const Vec3 centre = info->relative.TransformPoint(Vec3(0, 0, 0));
    info->params[0] = centre.x;
    info->params[1] = centre.y;
    info->params[2] = centre.z;
}

int SgPointAttractor::EvalDynamics(const Vec3 &position, const Vec3 &, Vec3 &acceleration, Vec3 &, Vec3 &,
                                   EffectorInfo *info)
{
    if (!Included(info, position))
        return 0;
    const Vec3 r = Vec3(info->params[0], info->params[1], info->params[2]) - position;
    const double distance = r.Length();
    // At the centre the pull has no direction (and no finite size).
    if (!(distance > 0.0))
        return 0;
    // r over distance cubed is the unit direction over distance squared: distance 2 and constant
    // 10 give a pull of 2.5.
    acceleration = r * (double(m_attractionConstant.Get(true)) / (distance * distance * distance));
    return kAcceleration;
}

SG_SHAPE_SOURCE(SgPointAttractor, SgDynamicEffect, "SgPointAttractor", {.picture = SgShapePicture::kShape})
