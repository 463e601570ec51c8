#pragma once
// The boolean fixtures of the solid benchmarks: pairs of triangulated
// shapes written as OFF files of our own writing and read back, so that
// every benchmark, ours and the other kernels', works on the same
// triangles. The first pair, "sphere", is two UV spheres (the second
// shifted by (0.4, 0.3, 0.2)); the others pair different kinds, and a shape
// with its own copy turned by a tenth of a radian (FixturePairs()).
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace fixtures {

struct Tri {
    std::vector<double> xyz;  // 3 per point
    std::vector<int> tris;    // 3 per triangle, counter-clockwise from outside
};

inline Tri UvSphere(double cx, double cy, double cz, double r, int segments)
{
    Tri m;
    int rings = segments / 2;
    auto add = [&](double x, double y, double z) {
        m.xyz.insert(m.xyz.end(), {cx + x, cy + y, cz + z});
        return static_cast<int>(m.xyz.size() / 3 - 1);
    };
    int north = add(0, 0, r);
    for (int i = 1; i < rings; ++i) {
        double phi = M_PI * i / rings;
        for (int j = 0; j < segments; ++j) {
            double th = 2.0 * M_PI * j / segments;
            add(r * std::sin(phi) * std::cos(th), r * std::sin(phi) * std::sin(th), r * std::cos(phi));
        }
    }
    int south = add(0, 0, -r);
    auto at = [&](int ring, int j) { return 1 + (ring - 1) * segments + (j % segments); };
    for (int j = 0; j < segments; ++j) {
        m.tris.insert(m.tris.end(), {north, at(1, j), at(1, j + 1)});
        m.tris.insert(m.tris.end(), {south, at(rings - 1, j + 1), at(rings - 1, j)});
    }
    for (int i = 1; i < rings - 1; ++i) {
        for (int j = 0; j < segments; ++j) {
            m.tris.insert(m.tris.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            m.tris.insert(m.tris.end(), {at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    }
    return m;
}

// The file takes its name only when it is whole (written beside it under a
// name of this process's own, then renamed): benchmark processes of one
// pair may write it while another kernel's process reads it.
inline void WriteOff(const std::string &path, const Tri &m)
{
    static std::atomic<int> written{0};
    const std::string temporary = path + ".part" + std::to_string(::getpid()) + "_" + std::to_string(++written);
    {
        std::ofstream out(temporary, std::ios::trunc);
        out.precision(17);
        out << "OFF\n" << m.xyz.size() / 3 << " " << m.tris.size() / 3 << " 0\n";
        for (size_t i = 0; i < m.xyz.size(); i += 3) {
            out << m.xyz[i] << " " << m.xyz[i + 1] << " " << m.xyz[i + 2] << "\n";
        }
        for (size_t i = 0; i < m.tris.size(); i += 3) {
            out << "3 " << m.tris[i] << " " << m.tris[i + 1] << " " << m.tris[i + 2] << "\n";
        }
        out.close();
        if (!out) {
            std::filesystem::remove(temporary);
            throw std::runtime_error("cannot write " + temporary);
        }
    }
    std::filesystem::rename(temporary, path);
}

// A fixture that is not a whole OFF file of polygons over its own points is
// refused naming the file: a mesh read short would be timed as another.
inline Tri ReadOff(std::istream &in, const std::string &path)
{
    auto fail = [&](const std::string &why) { return std::runtime_error(path + ": " + why); };
    Tri m;
    std::string magic;
    long long nv = -1, nf = -1, ne = -1;
    if (!(in >> magic) || magic != "OFF") {
        throw fail("not an OFF file");
    }
    if (!(in >> nv >> nf >> ne) || nv < 0 || nf < 0 || ne < 0) {
        throw fail("no counts of points and faces");
    }
    m.xyz.resize(static_cast<size_t>(nv) * 3);
    for (double &v : m.xyz) {
        if (!(in >> v) || !std::isfinite(v)) {
            throw fail("point " + std::to_string((&v - m.xyz.data()) / 3) + " of " + std::to_string(nv) +
                       " is cut short or not a number");
        }
    }
    for (long long f = 0; f < nf; ++f) {
        long long k = 0;
        if (!(in >> k) || k < 3 || k > nv) {
            throw fail("face " + std::to_string(f) + " of " + std::to_string(nf) + " has no corner count of 3 to " +
                       std::to_string(nv));
        }
        std::vector<int> idx(static_cast<size_t>(k));
        for (int &i : idx) {
            if (!(in >> i) || i < 0 || i >= nv) {
                throw fail("face " + std::to_string(f) + " of " + std::to_string(nf) +
                           " is cut short or names a point it does not have");
            }
        }
        for (size_t i = 1; i + 1 < idx.size(); ++i) {
            m.tris.insert(m.tris.end(), {idx[0], idx[i], idx[i + 1]});
        }
    }
    return m;
}

inline Tri ReadOff(const std::string &path)
{
    std::ifstream in(path);
    if (!in) {
        throw std::runtime_error(path + ": cannot be opened");
    }
    return ReadOff(in, path);
}

// A closed cylinder along z: `segments` slices, one ring of points at each
// end and a fan around each end's centre.
inline Tri Cylinder(double cx, double cy, double cz, double r, double height, int segments)
{
    Tri m;
    const double h = height / 2;
    for (int j = 0; j < segments; ++j) {
        double th = 2.0 * M_PI * j / segments;
        m.xyz.insert(m.xyz.end(), {cx + r * std::cos(th), cy + r * std::sin(th), cz - h});
        m.xyz.insert(m.xyz.end(), {cx + r * std::cos(th), cy + r * std::sin(th), cz + h});
    }
    const int bottom = 2 * segments, top = bottom + 1;
    m.xyz.insert(m.xyz.end(), {cx, cy, cz - h, cx, cy, cz + h});
    for (int j = 0; j < segments; ++j) {
        int b0 = 2 * j, t0 = b0 + 1, b1 = 2 * ((j + 1) % segments), t1 = b1 + 1;
        m.tris.insert(m.tris.end(), {b0, b1, t1, b0, t1, t0, bottom, b1, b0, top, t0, t1});
    }
    return m;
}

// A cone along z: its base circle of `segments` points (a fan around the
// base's centre) at z = cz, its apex at cz + height.
inline Tri Cone(double cx, double cy, double cz, double r, double height, int segments)
{
    Tri m;
    for (int j = 0; j < segments; ++j) {
        double th = 2.0 * M_PI * j / segments;
        m.xyz.insert(m.xyz.end(), {cx + r * std::cos(th), cy + r * std::sin(th), cz});
    }
    const int centre = segments, apex = segments + 1;
    m.xyz.insert(m.xyz.end(), {cx, cy, cz, cx, cy, cz + height});
    for (int j = 0; j < segments; ++j) {
        int a = j, b = (j + 1) % segments;
        m.tris.insert(m.tris.end(), {a, b, apex, centre, b, a});
    }
    return m;
}

// A torus around the z axis: `segments` steps around the axis, half as many
// around the tube.
inline Tri Torus(double cx, double cy, double cz, double major, double minor, int segments)
{
    Tri m;
    const int around = segments, tube = std::max(3, segments / 2);
    for (int i = 0; i < around; ++i) {
        double th = 2.0 * M_PI * i / around;
        for (int k = 0; k < tube; ++k) {
            double ph = 2.0 * M_PI * k / tube;
            double rr = major + minor * std::cos(ph);
            m.xyz.insert(m.xyz.end(), {cx + rr * std::cos(th), cy + rr * std::sin(th), cz + minor * std::sin(ph)});
        }
    }
    auto at = [&](int i, int k) { return (i % around) * tube + (k % tube); };
    for (int i = 0; i < around; ++i) {
        for (int k = 0; k < tube; ++k) {
            m.tris.insert(m.tris.end(), {at(i, k), at(i + 1, k), at(i + 1, k + 1), at(i, k), at(i + 1, k + 1),
                                         at(i, k + 1)});
        }
    }
    return m;
}

// An axis-aligned box of 12 triangles.
inline Tri Box(double cx, double cy, double cz, double sx, double sy, double sz)
{
    Tri m;
    for (int i = 0; i < 8; ++i) {
        m.xyz.insert(m.xyz.end(), {cx + ((i & 1) ? sx : -sx) / 2, cy + ((i & 2) ? sy : -sy) / 2,
                                   cz + ((i & 4) ? sz : -sz) / 2});
    }
    m.tris = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
              2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
    return m;
}

// The mesh turned by `angle` radians about the x axis through (0, cy, cz).
inline Tri TurnedAboutX(Tri m, double cy, double cz, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    for (size_t i = 0; i < m.xyz.size(); i += 3) {
        double y = m.xyz[i + 1] - cy, z = m.xyz[i + 2] - cz;
        m.xyz[i + 1] = cy + c * y - s * z;
        m.xyz[i + 2] = cz + s * y + c * z;
    }
    return m;
}

// The pairs of operands, by name, at a resolution of `segments`.
inline const std::vector<std::string> &FixturePairs()
{
    static const std::vector<std::string> names = {"sphere",     "sphere_cylinder", "torus_cube",
                                                   "cone_sphere", "sphere_turned",  "cylinder_turned"};
    return names;
}

inline std::pair<Tri, Tri> FixturePair(const std::string &name, int segments)
{
    if (name == "sphere") {
        return {UvSphere(0, 0, 0, 1.0, segments), UvSphere(0.4, 0.3, 0.2, 1.0, segments)};
    }
    if (name == "sphere_cylinder") {
        // A rod through the sphere, off its axis.
        return {UvSphere(0, 0, 0, 1.0, segments), Cylinder(0.3, 0.2, 0.1, 0.5, 3.0, segments)};
    }
    if (name == "torus_cube") {
        // A block cutting through one side of the ring.
        return {Torus(0, 0, 0, 1.0, 0.35, segments), Box(0.9, 0.3, 0.1, 1.1, 0.9, 1.3)};
    }
    if (name == "cone_sphere") {
        return {Cone(0, 0, -0.8, 1.0, 2.0, segments), UvSphere(0.3, 0.2, 0.5, 0.7, segments)};
    }
    if (name == "sphere_turned") {
        Tri s = UvSphere(0, 0, 0, 1.0, segments);
        return {s, TurnedAboutX(s, 0, 0, 0.1)};
    }
    if (name == "cylinder_turned") {
        Tri c = Cylinder(0, 0, 0, 0.5, 2.0, segments);
        return {c, TurnedAboutX(c, 0, 0, 0.1)};
    }
    throw std::invalid_argument("no fixture pair named " + name);
}

// Writes and reads back the OFF files of a pair at a resolution:
// TMP/fennix_solid_fixtures/PAIR_{a,b}_SEGMENTS.off.
inline std::pair<std::string, std::string> FixturePaths(int segments, const std::string &pair = "sphere")
{
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "fennix_solid_fixtures";
    std::filesystem::create_directories(dir);
    std::string a = (dir / (pair + "_a_" + std::to_string(segments) + ".off")).string();
    std::string b = (dir / (pair + "_b_" + std::to_string(segments) + ".off")).string();
    auto [ta, tb] = FixturePair(pair, segments);
    WriteOff(a, ta);
    WriteOff(b, tb);
    return {a, b};
}

}  // namespace fixtures
