// The cost of one mouse move over a scene of 1,000 objects, one of them
// selected with its move tool hung in: the event goes through the window,
// the viewer and the handle-event action, the tool picks for its hover
// highlight and the selection handler waits behind. Reported per move.
//
// And the everyday commands on a scene of 5,000 objects (an object holding a
// transform and a box each): Select All, Deselect All, Delete and the undo of
// that delete, timed without the redraw, and the redraw that follows each
// (the software renderer's frame of the whole scene, with the selection's
// manipulators), and a drag of the one manipulator that stands in for the
// whole selection (press, five moves, release: every step moves 5,000
// transforms). Each command should return within 0.3 s; the iteration
// counts are small because the scene is put back between rounds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <sstream>

#include "engine/SgNodara.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentFiles.h"
#include "engine/document/SgUndoHistory.h"
#include "engine/handlers/SgManipulator.h"
#include "engine/handlers/SgSelectionHandler.h"
#include "engine/nodes/geometry/SgBox.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgTransform.h"
#include "engine/render/SgViewport.h"
#include "engine/nodes/properties/SgCamera.h"
#include "engine/tools/SgTransformTool.h"
#include "tests/engine/viewer/WindowHarness.h"

namespace {

using windowtest::Button;
using windowtest::WindowHarness;

constexpr int kSide = 10;

void BM_MouseMoveOverThousandObjectsWithASelection(benchmark::State &state)
{
    SgNodara::Init();
    WindowHarness h(640, 480);
    for (int i = 0; i < kSide; ++i)
        for (int j = 0; j < kSide; ++j)
            for (int k = 0; k < kSide; ++k) {
                SgObject *object = h.AddCube(Color(0.8f, 0.2f, 0.2f, 1.0f), 0.1);
                object->GetTransform(true)->m_translation.Set(
                    Vec3(0.25 * (i - kSide / 2), 0.25 * (j - kSide / 2), -0.25 * k));
            }
    h.Paint();
    const Vec2i centre = h.Project(Vec3(0, 0, 0));
    h.Down(Button::Left, centre);
    h.Up(Button::Left, centre);
    if (h.Document()->GetSelectionHandler()->GetSelCount() != 1) {
        state.SkipWithError("the click selected nothing");
        return;
    }
    h.Paint();
    const Vec2i a = h.Project(Vec3(-0.75, -0.75, 0));
    const Vec2i b = h.Project(Vec3(-0.5, -0.75, 0));
    bool flip = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(h.Move(flip ? a : b));
        flip = !flip;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MouseMoveOverThousandObjectsWithASelection)->Unit(benchmark::kMillisecond);

constexpr int kManyObjects = 5000;

// The window and document with 5,000 boxed objects in a row of rows, drawn once.
void FillWithManyObjects(WindowHarness &h)
{
    SgSeparator *root = h.Document()->GetRoot();
    for (int i = 0; i < kManyObjects; ++i) {
        auto *object = new SgObject(true, true);
        object->GetTransform(true)->m_translation.Set(Vec3(0.05 * (i % 70) - 1.75, 0.05 * (i / 70) - 1.75, -2.0));
        object->AddChild(new SgBox);
        root->AddChild(object);
    }
    h.Document()->History().ResetUndo();
    h.Paint();
}

enum class ManyObjectsStep { kSelectAll, kDelete, kUndoDelete, kDeselectAll, kRedrawSelected, kDragStandIn };

// A drag of the X arrow of the selection's stand-in by 50 pixels; false when
// there is no stand-in or the press misses its arrow.
bool DragStandIn(WindowHarness &h, SgSelectionHandler *selection)
{
    SgObject *standIn = selection->GetStandIn();
    auto *manipulator =
        standIn ? static_cast<SgManipulator *>(standIn->FindFirstNode(SgManipulator::ClassID(), {}, nullptr, true))
                : nullptr;
    auto *tool = manipulator ? static_cast<SgTransformTool *>(static_cast<SgNode *>(manipulator->GetTool())) : nullptr;
    if (!tool)
        return false;
    const Vec3 g = tool->GizmoScale();
    const Vec2i from = h.Project(standIn->GetTransform(true)->m_translation.Get(true) + Vec3(0.55 * g[0], 0, 0));
    h.Down(Button::Left, from);
    if (tool->GetCurrentHandle() != 0)
        return false;
    for (int step = 1; step <= 5; ++step)
        h.Move({from.x + 10 * step, from.y});
    h.Up(Button::Left, {from.x + 50, from.y});
    return true;
}

void BM_ManyObjects(benchmark::State &state, ManyObjectsStep step)
{
    SgNodara::Init();
    WindowHarness h(640, 480);
    FillWithManyObjects(h);
    SgDocument *document = h.Document();
    SgSelectionHandler *selection = document->GetSelectionHandler();
    SgSeparator *root = document->GetRoot();
    for (auto _ : state) {
        state.PauseTiming();
        if (step != ManyObjectsStep::kSelectAll)
            selection->SelectAll(root);
        if (step == ManyObjectsStep::kRedrawSelected || step == ManyObjectsStep::kDragStandIn)
            h.Paint();
        if (step == ManyObjectsStep::kUndoDelete)
            selection->Delete();
        state.ResumeTiming();
        switch (step) {
        case ManyObjectsStep::kSelectAll: selection->SelectAll(root); break;
        case ManyObjectsStep::kDelete: selection->Delete(); break;
        case ManyObjectsStep::kUndoDelete: document->History().Undo(); break;
        case ManyObjectsStep::kDeselectAll: selection->DeselectAll(); break;
        case ManyObjectsStep::kRedrawSelected: h.Paint(); break;
        case ManyObjectsStep::kDragStandIn:
            if (!DragStandIn(h, selection)) {
                state.SkipWithError("no stand-in arrow to drag");
                return;
            }
            break;
        }
        state.PauseTiming();
        h.Paint();
        if (step == ManyObjectsStep::kDelete || step == ManyObjectsStep::kDragStandIn)
            document->History().Undo();
        selection->DeselectAll();
        document->History().ResetUndo();
        if (root->GetNumChildren() < kManyObjects) {
            state.SkipWithError("the scene lost objects between rounds");
            return;
        }
        state.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(BM_ManyObjects, SelectAll, ManyObjectsStep::kSelectAll)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ManyObjects, DeselectAll, ManyObjectsStep::kDeselectAll)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ManyObjects, Delete, ManyObjectsStep::kDelete)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ManyObjects, UndoDelete, ManyObjectsStep::kUndoDelete)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ManyObjects, RedrawAllSelected, ManyObjectsStep::kRedrawSelected)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_ManyObjects, DragStandIn, ManyObjectsStep::kDragStandIn)->Unit(benchmark::kMillisecond)->Iterations(3);

// The scene of many equal objects as a file holds it: 30,000 spheres, each
// a separator with its translation, at random places in a 100-unit cube,
// opened into the window's document and seen whole.
constexpr int kSpheres = 30000;

void OpenManySpheres(WindowHarness &h)
{
    std::mt19937 places(1);
    std::uniform_real_distribution<double> along(-50.0, 50.0);
    std::ostringstream text;
    text << "#VRML V1.0 ascii\n\nSeparator {\n";
    for (int i = 0; i < kSpheres; ++i)
        text << "  Separator { Transform { translation " << along(places) << ' ' << along(places) << ' '
             << along(places) << " } Sphere { radius 0.3 } }\n";
    text << "}\n";
    std::istringstream in(text.str());
    h.Document()->Files().ReadFileStream(in, "spheres.wrl", true);
    h.Viewport()->Focus(nullptr, 1.0);
    h.Document()->History().ResetUndo();
    h.Paint();
}

enum class SpheresStep { kFirstFrame, kSteadyFrame, kSelectAll, kDelete, kUndoDelete };

// Each step of the many-objects scene alone; the frames around a step are
// not counted.
void BM_ManySpheres(benchmark::State &state, SpheresStep step)
{
    SgNodara::Init();
    for (auto _ : state) {
        state.PauseTiming();
        auto h = std::make_unique<WindowHarness>(640, 480);
        SgDocument *document = h->Document();
        SgSelectionHandler *selection = document->GetSelectionHandler();
        SgSeparator *root = document->GetRoot();
        if (step != SpheresStep::kFirstFrame) {
            OpenManySpheres(*h);
            h->Paint(); // the lists are compiled on the second frame
        }
        if (step == SpheresStep::kDelete || step == SpheresStep::kUndoDelete)
            selection->SelectAll(root);
        if (step == SpheresStep::kUndoDelete)
            selection->Delete();
        state.ResumeTiming();
        switch (step) {
        case SpheresStep::kFirstFrame: OpenManySpheres(*h); break;
        case SpheresStep::kSteadyFrame: h->Paint(); break;
        case SpheresStep::kSelectAll: selection->SelectAll(root); break;
        case SpheresStep::kDelete: selection->Delete(); break;
        case SpheresStep::kUndoDelete: document->History().Undo(); break;
        }
        state.PauseTiming();
        if (step == SpheresStep::kSelectAll || step == SpheresStep::kUndoDelete) {
            // What the step changed is drawn in the next frame: its cost
            // shows apart.
            const auto start = std::chrono::steady_clock::now();
            h->Paint();
            state.counters["next_frame_ms"] =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        }
        h.reset();
        state.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(BM_ManySpheres, OpenAndFirstFrame, SpheresStep::kFirstFrame)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_ManySpheres, SteadyFrame, SpheresStep::kSteadyFrame)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_ManySpheres, SelectAll, SpheresStep::kSelectAll)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_ManySpheres, Delete, SpheresStep::kDelete)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_ManySpheres, UndoDelete, SpheresStep::kUndoDelete)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
