/*
 * A rotation effect turning particles inside its region about the Z axis of its frame by angular
 * velocity times step length. EvalDynamics reports the turn as a position offset; Turn applies it
 * to position and velocity in place.
 */
#include "engine/nodes/particles/SgRotation.h"

#include <cmath>

#include "engine/core/SgShapeDescriptor.h"

SgRotation::SgRotation()
{
    AddField(m_angularVelocity, "angularVelocity", 5.0f);
}

int SgRotation::EvalDynamics(const Vec3 &position, const Vec3 &, Vec3 &, Vec3 &, Vec3 &positionOut,
                             EffectorInfo *info)
{
    if (!Included(info, position))
        return 0;
    // The angle of this step: 5 per unit of time over a step of 0.1 gives 0.5.
    const double a = double(m_angularVelocity.Get(true)) * info->dt;
    // Into the effect's frame, where the axis is Z; z is kept.
    const Vec3 q = info->inverseRelative.TransformPoint(position);
    const Vec3 turned(q.x * std::cos(a) - q.y * std::sin(a), q.x * std::sin(a) + q.y * std::cos(a), q.z);
    // The offset from the present position to the turned one, back in the particle frame.
    positionOut = info->relative.TransformPoint(turned) - position;
    return kOffset;
}

bool SgRotation::Turn(const EffectorInfo *info, Vec3 &position, Vec3 &velocity) const
{
    if (!Included(info, position))
        return false;
    const double a = double(m_angularVelocity.Get(true)) * info->dt;
    const double c = std::cos(a), s = std::sin(a);
    auto turn = [&](const Vec3 &q) { return Vec3(q.x * c - q.y * s, q.x * s + q.y * c, q.z); };
    const Vec3 q = info->inverseRelative.TransformPoint(position);
    // As a vector, so only the frame's linear part acts and the velocity turns with the path.
    const Vec3 w = info->inverseRelative.TransformVector(velocity);
    position = info->relative.TransformPoint(turn(q));
    velocity = info->relative.TransformVector(turn(w));
    return true;
}

SG_SHAPE_SOURCE(SgRotation, SgDynamicEffect, "SgRotation", {.picture = SgShapePicture::kShape})
