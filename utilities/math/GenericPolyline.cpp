/*
 * Gives every curve a loop normal by passing it to ComputeFaceNormal.
 */
#include "utilities/math/GenericPolyline.h"

#include "utilities/math/GeomUtil.h"

Vec3 GenericPolyline::GetNormal(int loop) { return ComputeFaceNormal(*this, loop); }
