#include "engine/render/GLSharedCorners.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/nodes/geometry/SgNormalGenerator.h"
#include "platform/SgHeap.h"

namespace {

using Float4 = float __attribute__((vector_size(16)));
using Int4 = std::int32_t __attribute__((vector_size(16)));

// Each normal made unit long where it has a length (Vec3f::Normalize(0)),
// four at a time: the twelve floats of four normals are turned into their
// x, y and z, and each product, sum, root and quotient is the scalar one
// lane by lane, in the same order, so every bit is as Normalize makes it.
void NormalizeAll(Vec3f *normals, std::size_t count)
{
    static_assert(sizeof(Vec3f) == 3 * sizeof(float));
    std::size_t v = 0;
    for (; v + 4 <= count; v += 4) {
        Float4 p[3];
        std::memcpy(p, normals + v, sizeof p);
        // p: x0 y0 z0 x1 | y1 z1 x2 y2 | z2 x3 y3 z3
        const Float4 xy = __builtin_shuffle(p[0], p[1], Int4{0, 3, 6, 1});
        const Float4 x = __builtin_shuffle(xy, p[2], Int4{0, 1, 2, 5});
        const Float4 yz = __builtin_shuffle(p[0], p[1], Int4{1, 4, 7, 2});
        const Float4 y = __builtin_shuffle(yz, p[2], Int4{0, 1, 2, 6});
        const Float4 zx = __builtin_shuffle(p[0], p[1], Int4{2, 5, 0, 0});
        const Float4 z = __builtin_shuffle(zx, p[2], Int4{0, 1, 4, 7});
        const Float4 squared = x * x + y * y + z * z;
#if defined(__SSE__)
        const Float4 length = __builtin_ia32_sqrtps(squared);
#else
        const Float4 length = {std::sqrt(squared[0]), std::sqrt(squared[1]), std::sqrt(squared[2]),
                               std::sqrt(squared[3])};
#endif
        const Int4 has = length > Float4{};
        const Float4 ux = has ? x / length : x, uy = has ? y / length : y, uz = has ? z / length : z;
        const Float4 xy0 = __builtin_shuffle(ux, uy, Int4{0, 4, 0, 1});
        const Float4 zy1 = __builtin_shuffle(uz, uy, Int4{0, 5, 1, 6});
        const Float4 zx23 = __builtin_shuffle(uz, ux, Int4{2, 7, 3, 3});
        p[0] = __builtin_shuffle(xy0, uz, Int4{0, 1, 4, 3});
        p[1] = __builtin_shuffle(zy1, ux, Int4{1, 2, 6, 3});
        p[2] = __builtin_shuffle(zx23, uy, Int4{0, 1, 7, 2});
        std::memcpy(normals + v, p, sizeof p);
    }
    for (; v < count; ++v)
        normals[v].Normalize(0.0f);
}

} // namespace

bool GLSharedCorners::Build(SgNormalGenerator &normals, const Vec3 *points, int pointCount)
{
    mesh = {};
    if (pointCount <= 0)
        return false;
    std::vector<int> vertexPoint;
    std::vector<Vec3f> made;
    if (!normals.MakeSharedCorners(vertexPoint, made, mesh.triangles)) {
        mesh = {};
        return false;
    }
    // What the batch makes of a corner: the point in single precision, the
    // normal unit long where it has a direction, zero where it has none.
    const std::size_t count = vertexPoint.size();
    // Written whole below: a large mesh's points are mapped in at once. The
    // normals made are kept with the room they were made in, unless it is
    // more than an eighth too large: then they are copied into a list of
    // their own length, mapped in as well.
    mesh.points.reserve(count);
    MapInBlockToFill(mesh.points.data(), count * sizeof(Vec3f));
    mesh.points.resize(count);
    if (made.capacity() - count <= count / 8) {
        mesh.normals.swap(made);
    } else {
        mesh.normals.reserve(count);
        MapInBlockToFill(mesh.normals.data(), count * sizeof(Vec3f));
        mesh.normals.assign(made.begin(), made.end());
        std::vector<Vec3f>().swap(made);
    }
    for (std::size_t v = 0; v < count; ++v)
        mesh.points[v] = Vec3f(points[vertexPoint[v]]);
    NormalizeAll(mesh.normals.data(), count);
    if (count <= std::size_t(std::numeric_limits<GLushort>::max()) + 1) {
        mesh.shortTriangles.assign(mesh.triangles.begin(), mesh.triangles.end());
        std::vector<GLuint>().swap(mesh.triangles);
    }
    return true;
}
