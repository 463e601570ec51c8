// One boolean of two OFF files with a native build of the Manifold library,
// in a process of its own, written as binary STL: the peer of a whole
// `fennix --convert` of a scene with one boolean (bench/boolean_process.py).
// OP "none" writes both operands as they were read, the run that the
// boolean's own work is counted above.
//
//   manifold_native_once A.off B.off union|intersection|difference|none OUT.stl
//
// Built outside the project against Manifold compiled from its source
// (bench/README.md), as manifold_native_pairs.cpp is; never part of the
// project's build.
#include <manifold/manifold.h>

#include "off_mesh.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {


void WriteTriangles(std::FILE *out, const manifold::MeshGL &m)
{
    for (size_t t = 0; t < m.triVerts.size(); t += 3) {
        float record[12] = {};  // normal (left zero), then the corners
        for (int c = 0; c < 3; ++c) {
            for (int k = 0; k < 3; ++k) {
                record[3 + 3 * c + k] = m.vertProperties[m.triVerts[t + c] * m.numProp + k];
            }
        }
        const uint16_t attributes = 0;
        std::fwrite(record, sizeof(float), 12, out);
        std::fwrite(&attributes, sizeof attributes, 1, out);
    }
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: manifold_native_once A.off B.off union|intersection|difference|none OUT.stl\n");
        return 2;
    }
    manifold::MeshGL ma, mb;
    if (!ReadOff(argv[1], ma) || !ReadOff(argv[2], mb)) {
        std::fprintf(stderr, "cannot read %s or %s\n", argv[1], argv[2]);
        return 1;
    }
    const manifold::Manifold a(ma), b(mb);
    const std::string op = argv[3];
    std::vector<manifold::MeshGL> meshes;
    if (op == "none") {
        meshes.push_back(a.GetMeshGL());
        meshes.push_back(b.GetMeshGL());
    } else if (op == "union" || op == "intersection" || op == "difference") {
        const manifold::OpType type = op == "union"          ? manifold::OpType::Add
                                      : op == "intersection" ? manifold::OpType::Intersect
                                                             : manifold::OpType::Subtract;
        meshes.push_back(a.Boolean(b, type).GetMeshGL());
    } else {
        std::fprintf(stderr, "no operation named %s\n", argv[3]);
        return 2;
    }
    std::FILE *out = std::fopen(argv[4], "wb");
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[4]);
        return 1;
    }
    const char header[80] = {};
    std::fwrite(header, 1, sizeof header, out);
    uint32_t triangles = 0;
    for (const auto &m : meshes) {
        triangles += static_cast<uint32_t>(m.triVerts.size() / 3);
    }
    std::fwrite(&triangles, sizeof triangles, 1, out);
    for (const auto &m : meshes) {
        WriteTriangles(out, m);
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
