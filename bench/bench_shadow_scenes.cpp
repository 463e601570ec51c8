// Steady shadow frames against plain frames of the same scene at 640 x 480,
// over the scenes where shadows cost most: triangle soups (1,000 to 120,000
// scattered triangles), many small cubes (300 and 1,000), a DEF/USE chain of
// 4,096 sphere instances, single spheres of 100, 200 and 400 segments, and
// real VRML files from the tests' data. The scene is unchanged from frame to
// frame, so the outlines are captured once; the first shadow frame (which
// captures them) is reported apart. Times are of the wall and of the
// process's processor (the GL's drawing threads included); pin the bench to
// one processor so that the two tell the same story on a quiet machine.
//
//   taskset -c 2 build/bin/bench_shadow_scenes --benchmark_filter=Plain/0/
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "bench/ViewerFrame.h"

namespace {

// Corners of a soup's triangles: centres spread over a cube of this half
// side, corners within this reach of their centre, so that the triangles lie
// apart and their outlines hardly cancel.
constexpr double kSoupHalfSide = 2.0;
constexpr double kSoupTriangleReach = 0.1;

std::string Header()
{
    return "#VRML V1.0 ascii\n";
}

// A value in [-1, 1) from the generator, the same on every platform.
double Spread(std::mt19937 &random)
{
    return double(random()) / 2147483648.0 - 1.0;
}

std::string SoupText(int triangles)
{
    std::mt19937 random(7);
    std::ostringstream text;
    text << Header() << "Separator {\nCoordinate3 { point [\n";
    for (int t = 0; t < triangles; ++t) {
        const double c[3] = {kSoupHalfSide * Spread(random), kSoupHalfSide * Spread(random),
                             kSoupHalfSide * Spread(random)};
        for (int k = 0; k < 3; ++k)
            text << c[0] + kSoupTriangleReach * Spread(random) << " " << c[1] + kSoupTriangleReach * Spread(random)
                 << " " << c[2] + kSoupTriangleReach * Spread(random) << ",\n";
    }
    text << "] }\nIndexedFaceSet { coordIndex [\n";
    for (int t = 0; t < triangles; ++t)
        text << 3 * t << "," << 3 * t + 1 << "," << 3 * t + 2 << ",-1,\n";
    text << "] }\n}\n";
    return text.str();
}

// Cubes of side 0.3 on a grid one unit apart, ten a row, a hundred a layer.
std::string CubesText(int cubes)
{
    std::ostringstream text;
    text << Header() << "Separator {\n";
    for (int i = 0; i < cubes; ++i)
        text << "Separator { Transform { translation " << i % 10 - 4.5 << " " << i / 10 % 10 - 4.5 << " "
             << i / 100 - 4.5 << " } Cube { width 0.3 height 0.3 depth 0.3 } }\n";
    text << "}\n";
    return text.str();
}

// Twelve levels, each two instances of the one below side by side, the
// first defined where it is first used: 4,096 spheres, far fewer node visits
// than a pass may make.
std::string ChainLevel(int level)
{
    if (level == 0)
        return "DEF L0 Separator { Sphere { radius 0.4 } }";
    const int axis = (level - 1) % 3;
    const double step = double(1 << ((level - 1) / 3));
    std::ostringstream text;
    text << "DEF L" << level << " Separator {\n" << ChainLevel(level - 1) << "\nTransform { translation "
         << (axis == 0 ? step : 0.0) << " " << (axis == 1 ? step : 0.0) << " " << (axis == 2 ? step : 0.0)
         << " } USE L" << level - 1 << " }";
    return text.str();
}

std::string ChainText()
{
    return Header() + ChainLevel(12) + "\n";
}

std::string SphereText(int segments)
{
    return Header() + "Separator { Sphere { segments " + std::to_string(segments) + " } }\n";
}

struct SceneFile {
    const char *label;
    std::string (*text)(int);
    int size;
    const char *dataFile;  // from the tests' data instead of generated
};

const SceneFile kScenes[] = {
    {"soup of 1,000 triangles", SoupText, 1000, nullptr},
    {"soup of 2,000 triangles", SoupText, 2000, nullptr},
    {"soup of 30,000 triangles", SoupText, 30000, nullptr},
    {"soup of 120,000 triangles", SoupText, 120000, nullptr},
    {"300 cubes", CubesText, 300, nullptr},
    {"1,000 cubes", CubesText, 1000, nullptr},
    {"chain of 4,096 sphere instances", [](int) { return ChainText(); }, 4096, nullptr},
    {"sphere of 100 segments", SphereText, 100, nullptr},
    {"sphere of 200 segments", SphereText, 200, nullptr},
    {"sphere of 400 segments", SphereText, 400, nullptr},
    {"vrml1_workshop.wrl", nullptr, 0, "vrml1_workshop.wrl"},
    {"sample_scene.kvrx", nullptr, 0, "sample_scene.kvrx"},
};

std::string ScenePath(const SceneFile &scene, int index)
{
    if (scene.dataFile)
        return std::string(FENNIX_SOURCE_DIR) + "/tests/data/" + scene.dataFile;
    const std::string path =
        (std::filesystem::temp_directory_path() / ("bench_shadow_scene_" + std::to_string(index) + ".kvrx")).string();
    std::ofstream(path) << scene.text(scene.size);
    return path;
}

// Each iteration draws a plain frame and a shadow frame of the same
// unchanged scene, after one of each that built the caches and captured the
// outlines.
void BM_ShadowAgainstPlain(benchmark::State &state)
{
    const int index = int(state.range(0));
    const SceneFile &file = kScenes[index];
    ViewerFrame scene(ScenePath(file, index));
    scene.Frame(false);
    scene.Frame(false);
    const ViewerFrame::Times first = scene.Measure(true);
    ViewerFrame::Times plain, shadowed;
    for (auto _ : state) {
        const ViewerFrame::Times p = scene.Measure(false), s = scene.Measure(true);
        plain.wall += p.wall;
        plain.cpu += p.cpu;
        shadowed.wall += s.wall;
        shadowed.cpu += s.cpu;
    }
    const double n = double(state.iterations());
    state.counters["plain_ms"] = plain.wall / n;
    state.counters["shadow_ms"] = shadowed.wall / n;
    state.counters["plain_cpu_ms"] = plain.cpu / n;
    state.counters["shadow_cpu_ms"] = shadowed.cpu / n;
    state.counters["first_shadow_cpu_ms"] = first.cpu;
    state.counters["ratio"] = shadowed.wall / std::max(plain.wall, 1e-9);
    state.counters["cpu_ratio"] = shadowed.cpu / std::max(plain.cpu, 1e-9);
    state.SetLabel(file.label);
}
BENCHMARK(BM_ShadowAgainstPlain)
    ->DenseRange(0, int(std::size(kScenes)) - 1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
