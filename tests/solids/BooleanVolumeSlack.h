// How far a boolean's volume may move from the exact one and still be
// right: what the random-pair tests and the refusal bench both judge by.
#pragma once

#include <algorithm>
#include <cmath>

#include "solids/GmGeom.h"
#include "solids/GmMeshBuilder.h"

namespace solvane::test {

inline double MeshArea(const GmMesh &m)
{
    double a = 0.0;
    for (const auto &p : m.polygons)
        for (size_t i = 1; i + 1 < p.size(); ++i)
            a += (m.points[size_t(p[i])] - m.points[size_t(p[0])])
                     .Cross(m.points[size_t(p[i + 1])] - m.points[size_t(p[0])])
                     .Length() /
                 2.0;
    return a;
}

inline double MeshSize(const GmMesh &a, const GmMesh &b)
{
    Vec3 lo = a.points.front(), hi = lo;
    for (const GmMesh *m : {&a, &b})
        for (const Vec3 &p : m->points)
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], p[k]);
                hi[k] = std::max(hi[k], p[k]);
            }
    return std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
}

// Points closer than the kernel's tolerance are one point: a surface may
// move by that much, and the volume with it. The tolerance is about a
// millionth of the pair's size near the origin, and never finer than the
// doubles of the pair's coordinates tell apart far from it (a part a
// millimetre across ten thousand kilometres out is cut at about a
// micrometre).
inline double VolumeSlack(const GmMesh &a, const GmMesh &b, double va, double vb)
{
    double reach = 0.0;
    for (const GmMesh *m : {&a, &b})
        for (const Vec3 &p : m->points)
            reach = std::max({reach, std::abs(p.x), std::abs(p.y), std::abs(p.z)});
    const double tolerance = GmGeom::ToleranceFor(MeshSize(a, b), reach);
    return 8.0 * tolerance * (MeshArea(a) + MeshArea(b)) + 1e-9 * std::max(va, vb);
}

} // namespace solvane::test
