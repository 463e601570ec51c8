#include "engine/render/GLSharedCorners.h"

#include <cstring>
#include <limits>
#include <vector>

#include "engine/nodes/geometry/SgNormalGenerator.h"
#include "platform/SgHeap.h"
#include "utilities/math/Lanes.h"

namespace {

using Lanes::Float4;
using Lanes::Int4;
using Lanes::Pick;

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
        const Float4 x = Pick<0, 3, 0, 2>(p[0], Pick<2, 0, 1, 0>(p[1], p[2]));
        const Float4 y = Pick<0, 2, 0, 2>(Pick<1, 1, 0, 0>(p[0], p[1]), Pick<3, 3, 2, 2>(p[1], p[2]));
        const Float4 z = Pick<0, 2, 0, 3>(Pick<2, 2, 1, 1>(p[0], p[1]), p[2]);
        const Float4 squared = x * x + y * y + z * z;
        const Float4 length = Lanes::Sqrt(squared);
        const Int4 has = length > Float4{};
        const Float4 ux = has ? x / length : x, uy = has ? y / length : y, uz = has ? z / length : z;
        p[0] = Pick<0, 2, 0, 2>(Pick<0, 0, 0, 0>(ux, uy), Pick<0, 0, 1, 1>(uz, ux));
        p[1] = Pick<0, 2, 0, 2>(Pick<1, 1, 1, 1>(uy, uz), Pick<2, 2, 2, 2>(ux, uy));
        p[2] = Pick<0, 2, 0, 2>(Pick<2, 2, 3, 3>(uz, ux), Pick<3, 3, 3, 3>(uy, uz));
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
