// How often booleans of random pairs are refused, wherever the pair stands
// and whatever its size: seeded random pairs of meshes (boxes, UV spheres,
// cylinders and capped cones of random resolutions, turned and placed so
// that they overlap, touch or miss) and of the engine's own shapes written
// as scene text (Cube, Sphere, Cylinder, Cone with cap rings), each pair
// moved by an offset or scaled, all three operations per pair.
//
// Prints, per offset, per scale and per offset of parts a millimetre
// across, the runs, the refusals and the results
// that came back but are wrong (not a valid solid, or a volume that breaks
// union + intersection = A + B or intersection + difference = A).
//
//   bench_solid_refusals [PAIRS [ROW]]  (default 500 pairs per row; ROW
//                                        keeps the rows whose label holds it)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/scenetext/SgOpenAction.h"
#include "engine/scenetext/Vrml1InStream.h"
#include "engine/core/SgSeparator.h"
#include "engine/nodes/geometry/SgBoolean.h"
#include "platform/SgDiagHandler.h"
#include "tests/solids/BooleanVolumeSlack.h"
#include "tests/solids/FindBoolean.h"
#include "solids/GmBoolean.h"
#include "solids/GmMeshBuilder.h"
#include "solids/GmValidity.h"
#include "solids/SgGeomAction.h"
#include "solids/Solvane.h"
#include "utilities/math/Rotation.h"

using namespace solvane;

namespace {

constexpr double kPi = 3.141592653589793;

struct Row {
    int runs = 0, refused = 0, wrong = 0;
    std::string firstRefusal, firstWrong;
};

Mat3 RandomTurn(std::mt19937 &rng)
{
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Vec3 axis(u(rng), u(rng), u(rng));
    if (axis.Length() < 1e-3)
        axis = Vec3(0, 0, 1);
    return Rotation(axis / axis.Length(), kPi * u(rng)).GetMat3();
}

// A cone along z with `rings` cap rings on its base and a point on top.
GmMesh ConeMesh(double radius, double height, int slices, int rings)
{
    GmMesh m;
    m.points.push_back(Vec3(0, 0, height));  // apex
    m.points.push_back(Vec3(0, 0, 0));       // base centre
    auto at = [&](int ring, int k) { return 2 + (ring - 1) * slices + (k % slices); };
    for (int r = 1; r <= rings; ++r)
        for (int k = 0; k < slices; ++k) {
            const double a = 2 * kPi * k / slices, rr = radius * r / rings;
            m.points.push_back(Vec3(rr * std::cos(a), rr * std::sin(a), 0));
        }
    for (int k = 0; k < slices; ++k) {
        m.polygons.push_back({0, at(rings, k), at(rings, k + 1)});
        m.polygons.push_back({1, at(1, k + 1), at(1, k)});
        for (int r = 1; r < rings; ++r)
            m.polygons.push_back({at(r, k), at(r, k + 1), at(r + 1, k + 1), at(r + 1, k)});
    }
    return m;
}

GmMesh RandomMesh(std::mt19937 &rng)
{
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::uniform_int_distribution<int> kind(0, 3), res(6, 24);
    const double size = 0.3 + 0.7 * u(rng);
    GmMesh m;
    switch (kind(rng)) {
    case 0:
        m = boxMesh(Vec3(-size, -0.8 * size, -0.6 * size), Vec3(size, 0.8 * size, 0.6 * size));
        break;
    case 1:
        m = uvSphereMesh(Vec3(), size, 2 * (res(rng) / 2));
        break;
    case 2:
        m = cylinderMesh(Vec3(0, 0, -size / 2), size / 2, size, res(rng));
        break;
    default:
        m = ConeMesh(size / 2, size, res(rng), 1 + res(rng) / 4);
        break;
    }
    std::uniform_real_distribution<double> at(-0.6, 0.6);
    // One in four keeps the axes (faces often coplanar or touching).
    transformMesh(m, u(rng) < 0.25 ? Mat3::Identity() : RandomTurn(rng), Vec3(at(rng), at(rng), at(rng)));
    return m;
}

double Volume(GmGeom &g) { return check_validity(g).volume; }

// The three operations of one pair, checked against each other.
void RunPair(GmMesh a, GmMesh b, double scale, const Vec3 &offset, Row &row)
{
    const double k[3][3] = {{scale, 0, 0}, {0, scale, 0}, {0, 0, scale}};
    transformMesh(a, Mat3(k), offset);
    transformMesh(b, Mat3(k), offset);
    GmMeshResult ga = geom_from_mesh_request(a), gb = geom_from_mesh_request(b);
    if (!ga.ok || !gb.ok)
        return;  // not a pair of solids: nothing to count
    const double va = Volume(*ga.geom), vb = Volume(*gb.geom);
    const GmBoolOp ops[3] = {GmBoolOp::Union, GmBoolOp::Intersection, GmBoolOp::Difference};
    double v[3] = {-1, -1, -1};
    for (int i = 0; i < 3; ++i) {
        ++row.runs;
        GmBooleanResult r = boolean_request(ops[i], *ga.geom, *gb.geom);
        if (!r.ok) {
            ++row.refused;
            if (row.firstRefusal.empty())
                row.firstRefusal = r.message;
            continue;
        }
        GmValidityReport rep = check_validity(*r.geom);
        if (r.geom->faceCount() > 0 && !rep.ok) {
            ++row.wrong;
            if (row.firstWrong.empty())
                row.firstWrong = "not a valid solid: " + summary(rep);
            continue;
        }
        v[i] = r.geom->faceCount() > 0 ? rep.volume : 0.0;
    }
    const double size3 = scale * scale * scale;
    // What the kernel's tolerance there lets a surface move, never less than
    // a ten-thousandth of the pair's cube.
    const double slack = std::max(1e-4 * size3 + 1e-6 * std::max(va, vb), test::VolumeSlack(a, b, va, vb));
    if (v[0] >= 0 && v[1] >= 0 && std::abs(v[0] + v[1] - va - vb) > slack) {
        ++row.wrong;
        if (row.firstWrong.empty())
            row.firstWrong = "union + intersection " + std::to_string((v[0] + v[1]) / size3) + " against " +
                             std::to_string((va + vb) / size3);
    }
    if (v[1] >= 0 && v[2] >= 0 && std::abs(v[1] + v[2] - va) > slack) {
        ++row.wrong;
        if (row.firstWrong.empty())
            row.firstWrong = "intersection + difference " + std::to_string((v[1] + v[2]) / size3) + " against " +
                             std::to_string(va / size3);
    }
}

// One of the engine's shapes, turned and placed, as scene text.
std::string RandomShape(std::mt19937 &rng, double scale, const Vec3 &offset)
{
    std::uniform_real_distribution<double> u(0.0, 1.0), at(-0.6, 0.6), c(-1.0, 1.0);
    std::uniform_int_distribution<int> kind(0, 3), res(6, 40);
    const double size = (0.3 + 0.7 * u(rng)) * scale;
    std::ostringstream s;
    s.precision(17);
    const Vec3 t = Vec3(at(rng), at(rng), at(rng)) * scale + offset;
    s << "Separator { Transform { translation " << t.x << " " << t.y << " " << t.z;
    if (u(rng) > 0.25)
        s << " rotation " << c(rng) << " " << c(rng) << " " << c(rng) + 1.5 << " " << kPi * c(rng);
    s << " } ";
    switch (kind(rng)) {
    case 0:
        s << "Cube { width " << 2 * size << " height " << 1.6 * size << " depth " << 1.2 * size << " }";
        break;
    case 1:
        s << "Sphere { radius " << size << " }";
        break;
    case 2:
        s << "Cylinder { radius " << size / 2 << " height " << size << " slices " << res(rng) << " }";
        break;
    default:
        s << "Cone { bottomRadius " << size / 2 << " height " << size << " slices " << res(rng) << " capSegments "
          << 1 + res(rng) / 4 << " }";
        break;
    }
    s << " }";
    return s.str();
}

// The three operations of a pair of shapes evaluated as the scene does.
void RunShapePair(std::mt19937 &rng, double scale, const Vec3 &offset, Row &row)
{
    const std::string a = RandomShape(rng, scale, offset), b = RandomShape(rng, scale, offset);
    for (int op = 0; op < 3; ++op) {
        std::istringstream text("#VRML V1.0 ascii\nObject { Boolean { operation " + std::to_string(op) +
                                " Separator { " + a + " " + b + " } } }\n");
        Vrml1InStream stream(text, "pair.kvrx");
        stream.SetNotifyUser(false);
        SgRef<SgSeparator> root(new SgSeparator);
        if (!SgOpenAction::ReadScene(stream, *root))
            continue;
        ++row.runs;
        SgDiagCapture capture;
        GmGeom *g = SgGeomAction::EvaluateBoolean(FindBoolean(root.get()));
        if (capture.Contains("could not be evaluated") || capture.Contains("not a valid solid")) {
            ++row.refused;
            if (row.firstRefusal.empty())
                row.firstRefusal = capture.GetText();
            continue;
        }
        if (g && g->faceCount() > 0 && !check_validity(*g).ok) {
            ++row.wrong;
            if (row.firstWrong.empty())
                row.firstWrong = "not a valid solid: " + a + " " + b;
        }
    }
}

void Print(const char *family, const char *what, double value, const Row &row)
{
    std::printf("%-7s %-7s %-8g %6d runs %5d refused (%5.2f %%) %4d wrong\n", family, what, value, row.runs,
                row.refused, row.runs ? 100.0 * row.refused / row.runs : 0.0, row.wrong);
    if (!row.firstRefusal.empty())
        std::printf("        first refusal: %.200s\n", row.firstRefusal.c_str());
    if (!row.firstWrong.empty())
        std::printf("        first wrong: %.200s\n", row.firstWrong.c_str());
}

}  // namespace

int main(int argc, char **argv)
{
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
    Solvane::Init();
    set_boolean_validation(true);
    SgDiagCapture quiet;  // the shapes' messages are counted, not printed
    struct Setting {
        const char *what;
        double value, scale, offset;
    };
    const Setting settings[] = {{"offset", 0, 1, 0},      {"offset", 1e5, 1, 1e5}, {"offset", 1e6, 1, 1e6},
                                {"offset", 1e7, 1, 1e7},  {"scale", 1e-4, 1e-4, 0}, {"scale", 2e-5, 2e-5, 0},
                                {"scale", 1e-6, 1e-6, 0},  {"mm at", 0, 1e-3, 0},
                                {"mm at", 1e5, 1e-3, 1e5}, {"mm at", 1e6, 1e-3, 1e6}, {"mm at", 1e7, 1e-3, 1e7}};
    const std::string only = argc > 2 ? argv[2] : "";
    for (const Setting &s : settings) {
        char label[64];
        std::snprintf(label, sizeof label, "%s %g", s.what, s.value);
        if (std::string(label).find(only) == std::string::npos)
            continue;
        std::mt19937 rng(20261212);
        Row meshes, shapes;
        const Vec3 offset = Vec3(1.0, 0.7, 0.3) * s.offset;
        for (int i = 0; i < pairs; ++i) {
            GmMesh a = RandomMesh(rng), b = RandomMesh(rng);
            RunPair(a, b, s.scale, offset, meshes);
            RunShapePair(rng, s.scale, offset, shapes);
        }
        Print("meshes", s.what, s.value, meshes);
        Print("shapes", s.what, s.value, shapes);
        std::fflush(stdout);
    }
    return 0;
}
