#include "engine/render/GLSharedCorners.h"

#include <limits>
#include <vector>

#include "engine/nodes/geometry/SgNormalGenerator.h"
#include "platform/SgHeap.h"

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
    for (std::size_t v = 0; v < count; ++v) {
        mesh.points[v] = Vec3f(points[vertexPoint[v]]);
        mesh.normals[v].Normalize(0.0f);
    }
    if (count <= std::size_t(std::numeric_limits<GLushort>::max()) + 1) {
        mesh.shortTriangles.assign(mesh.triangles.begin(), mesh.triangles.end());
        std::vector<GLuint>().swap(mesh.triangles);
    }
    return true;
}
