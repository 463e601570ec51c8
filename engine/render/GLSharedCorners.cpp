#include "engine/render/GLSharedCorners.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/nodes/geometry/SgNormalGenerator.h"

namespace {

// What the batch makes of a corner's normal: unit long where it has a
// direction, zero where it has none.
Vec3f UnitNormal(const Vec3f &n)
{
    Vec3f out = n;
    out.Normalize(0.0f);
    return out;
}

bool SameBits(const Vec3f &a, const Vec3f &b)
{
    return std::memcmp(&a, &b, sizeof(Vec3f)) == 0;
}

} // namespace

bool GLSharedCorners::Build(const SgNormalGenerator &normals, const int *coordIndex, const Vec3 *points,
                            int pointCount)
{
    mesh = {};
    const int faceCount = normals.GetFaceCount();
    const SgNormalGenerator::FaceRecord *faces = normals.GetFaces();
    const Vec3f *cornerNormals = normals.GetVertexNormals();
    if (faceCount == 0 || !cornerNormals || pointCount <= 0 ||
        normals.GetVertexNormalCount() < normals.GetInputIndexCount())
        return false;
    for (int f = 0; f < faceCount; ++f)
        if (faces[f].count != 3)
            return false;

    // Each corner's vertex: the first one made for its point whose normal
    // has the same bits, else a new one. A vertex is made from the first
    // corner that needs it; the vertices of one point are chained, newest
    // first (a smooth point has one, a point on a crease one per side).
    struct Made {
        int from;          // the corner's place in the index list
        GLuint samePoint;  // the vertex made before for the same point
    };
    constexpr GLuint kNone = std::numeric_limits<GLuint>::max();
    std::vector<GLuint> newest(static_cast<std::size_t>(pointCount), kNone);
    std::vector<Made> made;
    made.reserve(static_cast<std::size_t>(pointCount));
    std::vector<GLuint> &triangles = mesh.triangles;
    triangles.resize(static_cast<std::size_t>(faceCount) * 3);
    GLuint *write = triangles.data();
    for (int f = 0; f < faceCount; ++f) {
        const int first = faces[f].firstIndex;
        for (int position = first; position < first + 3; ++position) {
            const int point = coordIndex[position];
            const Vec3f &normal = cornerNormals[position];
            GLuint vertex = newest[static_cast<std::size_t>(point)];
            while (vertex != kNone && !SameBits(cornerNormals[made[vertex].from], normal))
                vertex = made[vertex].samePoint;
            if (vertex == kNone) {
                vertex = static_cast<GLuint>(made.size());
                made.push_back({position, newest[static_cast<std::size_t>(point)]});
                newest[static_cast<std::size_t>(point)] = vertex;
            }
            *write++ = vertex;
        }
    }
    std::vector<GLuint>().swap(newest);

    const std::size_t count = made.size();
    mesh.points.resize(count);
    mesh.normals.resize(count);
    for (std::size_t v = 0; v < count; ++v) {
        const int from = made[v].from;
        mesh.points[v] = Vec3f(points[coordIndex[from]]);
        mesh.normals[v] = UnitNormal(cornerNormals[from]);
    }
    std::vector<Made>().swap(made);
    if (count <= std::size_t(std::numeric_limits<GLushort>::max()) + 1) {
        mesh.shortTriangles.assign(triangles.begin(), triangles.end());
        std::vector<GLuint>().swap(triangles);
    }
    return true;
}
