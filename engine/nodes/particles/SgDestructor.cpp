/*
 * A dynamic effect that reports kDestroy for each particle Included finds in its region; with the
 * default shape and no exclusion, that is every particle.
 */
#include "engine/nodes/particles/SgDestructor.h"

#include <cmath>

#include "engine/core/SgShapeDescriptor.h"

SgDestructor::SgDestructor()
{
}

int SgDestructor::EvalDynamics(const Vec3 &position, const Vec3 &, Vec3 &, Vec3 &, Vec3 &, EffectorInfo *info)
{
    return Included(info, position) ? kDestroy : 0;
}

SG_SHAPE_SOURCE(SgDestructor, SgDynamicEffect, "SgDestructor", {.picture = SgShapePicture::kShape})
