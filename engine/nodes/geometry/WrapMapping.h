#pragma once
// The point mapping shared by the nodes that lay a shape along a path: each
// point splits into a coordinate along one axis and two cross coordinates;
// the along coordinate is remapped linearly, the cross coordinates are
// scaled, turned and shifted by functions of it (less the phase), and the
// result is placed along the path frame when there is one.
#include <vector>

#include "utilities/math/Vec3.h"
#include "engine/core/NodaraExport.h"

class PathWrapper;
class R1Func;
class R2Func;
class RxFunc;

struct NODARA_API WrapMapping {
    const R2Func *scale = nullptr;
    const R1Func *rotation = nullptr;
    const R2Func *offset = nullptr;
    // No frame (or an invalid one) leaves the mapped point in object space.
    const PathWrapper *path = nullptr;
    double offsetConst = 0.0;
    double scaleConst = 1.0;
    double rotationConst = 0.0;
    double phase = 0.0;
    // 0..2; the callers settle what an axis outside that range means.
    int axis = 0;

    // in and out may be the same array.
    void Apply(int count, const Vec3 *in, Vec3 *out) const;

    // Amplitude, phase and period from the first three parameters; a short
    // list keeps the function's own values for what it lacks, and a period
    // of 0 is not taken. False when a period of 0 was refused.
    static bool CopyParams(RxFunc *function, const std::vector<float> &params);
};
