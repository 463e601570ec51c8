/*
 * A friction effect: inside its region it slows particles with an acceleration of minus strength
 * times velocity, and offers that strength as a damping rate.
 */
#include "engine/nodes/particles/SgFriction.h"

#include <cmath>

#include "engine/core/SgShapeDescriptor.h"

SgFriction::SgFriction()
{
    AddField(m_strength, "strength", 10.0f);
}

int SgFriction::EvalDynamics(const Vec3 &position, const Vec3 &velocity, Vec3 &acceleration, Vec3 &, Vec3 &,
                             EffectorInfo *info)
{
    if (!Included(info, position))
        return 0;
    acceleration = velocity * -double(m_strength.Get(true));
    return kAcceleration;
}

double SgFriction::Damping(const EffectorInfo *info, const Vec3 &position) const
{
    const double strength = m_strength.Get(true);
    // A NaN, zero or negative strength gives no damping, so callers get 0 rather than a growth
    // rate.
    if (!(strength > 0.0) || !Included(info, position))
        return 0.0;
    return strength;
}

SG_SHAPE_SOURCE(SgFriction, SgDynamicEffect, "SgFriction", {.picture = SgShapePicture::kShape})
