// The OFF files bench_solid_pairs writes, read into a Manifold mesh (faces
// fanned into triangles) by the native harnesses of this folder. Built
// outside the project with them; never part of the project's build.
#pragma once
#include <manifold/manifold.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

inline bool ReadOff(const std::string &path, manifold::MeshGL &mesh)
{
    std::ifstream in(path);
    std::string magic;
    size_t points = 0, faces = 0, edges = 0;
    if (!(in >> magic >> points >> faces >> edges) || magic != "OFF") {
        return false;
    }
    mesh.numProp = 3;
    mesh.vertProperties.resize(points * 3);
    for (float &v : mesh.vertProperties) {
        double d = 0;
        in >> d;
        v = static_cast<float>(d);
    }
    for (size_t f = 0; f < faces; ++f) {
        int corners = 0;
        in >> corners;
        std::vector<uint32_t> loop(static_cast<size_t>(std::max(corners, 0)));
        for (uint32_t &i : loop) {
            in >> i;
        }
        for (size_t i = 1; i + 1 < loop.size(); ++i) {
            mesh.triVerts.insert(mesh.triVerts.end(), {loop[0], loop[i], loop[i + 1]});
        }
    }
    return static_cast<bool>(in);
}
