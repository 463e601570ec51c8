/*
 * Turns points through the wrap mapping and copies wave parameters into a function. Apply works
 * one point at a time: it remaps the along coordinate, then scales, turns and shifts the cross
 * coordinates in that order before placing them on the path.
 */
#include "engine/nodes/geometry/WrapMapping.h"

#include <cmath>

#include "engine/core/RxFunc.h"
#include "engine/nodes/geometry/PathWrapper.h"

void WrapMapping::Apply(int count, const Vec3 *in, Vec3 *out) const
{
    // The cross axes follow the along axis cyclically: axis 2 gives 0 and 1.
    const int a = axis, b = (a + 1) % 3, c = (a + 2) % 3;
    // A turn this small is no turn: the points keep their exact values.
    const bool constTurn = std::fabs(rotationConst) > 1e-10;
    const double cosC = constTurn ? std::cos(rotationConst) : 1.0;
    // Worked out once, since without a rotation function the same turn applies to every point.
    const double sinC = constTurn ? std::sin(rotationConst) : 0.0;
    for (int i = 0; i < count; ++i) {
        // Copied first because in and out may be the same array.
        const Vec3 p = in[i];
        const double t = p[a] * scaleConst + offsetConst;
        double u = p[b], v = p[c];
        const double s = t - phase;
        if (scale) {
            const Vec2 k = (*scale)(s);
            u *= k.x;
            v *= k.y;
        }
        if (rotation) {
            const double theta = (*rotation)(s) + rotationConst;
            const double cs = std::cos(theta), sn = std::sin(theta);
            const double nu = u * cs - v * sn, nv = v * cs + u * sn;
            u = nu;
            v = nv;
        } else if (constTurn) {
            const double nu = u * cosC - v * sinC, nv = v * cosC + u * sinC;
            u = nu;
            v = nv;
        }
        if (offset) {
            const Vec2 d = (*offset)(s);
            u += d.x;
            v += d.y;
        }
        // The along value comes first, whatever the axis was.
        out[i] = path ? (*path)(Vec3(t, u, v)) : Vec3(t, u, v);
    }
}

bool WrapMapping::CopyParams(RxFunc *function, const std::vector<float> &params)
{
    if (!function)
        return true;
    const size_t n = params.size();
    if (n > 0)
        function->setAmp(params[0]);
    if (n > 1)
        function->setPhase(params[1]);
    if (n > 2) {
        // Amplitude and phase are already set when the zero period is refused.
        if (params[2] == 0.0f)
            return false;
        function->setPeriod(params[2]);
    }
    return true;
}
