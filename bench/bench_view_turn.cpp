// One step of turning and of panning the view of a 200,000-triangle mesh in
// a window: the examine handler's drag step and the frame after it. Turning
// should cost what panning costs: neither rebuilds the mesh's geometry. And
// the same turning step with 30,000 small spheres, each an object of its
// own: the frame of a crowded scene once its display lists are made.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "engine/SgNodara.h"
#include "engine/nodes/geometry/SgGeoSphere.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentFiles.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/render/SgViewport.h"
#include "engine/tools/SgExamineViewHandler.h"
#include "tests/engine/viewer/WindowHarness.h"

namespace {

using windowtest::Button;
using windowtest::WindowHarness;

// 20 x 100 x 100 triangles.
constexpr int kSegments = 100;

void ViewStep(benchmark::State &state, Button button)
{
    SgNodara::Init();
    WindowHarness h(640, 480);
    SgObject *object = h.AddCube(Color(0.8f, 0.2f, 0.2f, 1.0f), 0.001);
    auto *sphere = new SgGeoSphere;
    sphere->m_segments.Set(kSegments);
    object->AddChild(sphere);
    h.AddViewHandler(new SgExamineViewHandler);
    for (int i = 0; i < 3; ++i)
        h.Paint();
    int x = 320;
    for (auto _ : state) {
        h.Drag(button, {x, 240}, {x + 2, 240});
        h.Paint();
        x = x > 400 ? 320 : x + 2;
    }
}

void BM_TurnStepOf200kTriangles(benchmark::State &state) { ViewStep(state, Button::Left); }

void BM_TurnStepOf30kSpheres(benchmark::State &state)
{
    SgNodara::Init();
    WindowHarness h(640, 480);
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("bench-spheres-" + std::to_string(::getpid()) + ".wrl");
    {
        // As bench/spheres_scene.py writes them: radius 0.3 in a 100-unit cube.
        std::ofstream out(file);
        out << "#VRML V1.0 ascii\nSeparator {\n";
        std::mt19937 places(1);
        std::uniform_real_distribution<double> along(-50.0, 50.0);
        for (int i = 0; i < 30000; ++i)
            out << "Separator { Transform { translation " << along(places) << ' ' << along(places) << ' '
                << along(places) << " } Sphere { radius 0.3 } }\n";
        out << "}\n";
    }
    const int read = h.Document()->Files().OpenFile(file.string().c_str(), true);
    std::filesystem::remove(file);
    if (read != SgDocumentFiles::kReadDone) {
        state.SkipWithError("the spheres could not be read");
        return;
    }
    h.Viewport()->Focus(nullptr, 1.1);
    h.AddViewHandler(new SgExamineViewHandler);
    for (int i = 0; i < 3; ++i)
        h.Paint();
    int x = 320;
    const int framesBefore = h.RenderCount();
    for (auto _ : state) {
        h.Drag(Button::Left, {x, 240}, {x + 2, 240});
        h.Paint();
        x = x > 400 ? 320 : x + 2;
    }
    // A step may draw more than one frame (the drag's and the paint's).
    state.counters["frames_per_step"] =
        benchmark::Counter(double(h.RenderCount() - framesBefore) / double(state.iterations()));
}
void BM_PanStepOf200kTriangles(benchmark::State &state) { ViewStep(state, Button::Middle); }

} // namespace

BENCHMARK(BM_TurnStepOf200kTriangles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PanStepOf200kTriangles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TurnStepOf30kSpheres)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
