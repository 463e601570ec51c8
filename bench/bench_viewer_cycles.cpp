// What a view costs once it is gone: COUNT cycles of a script's
// CreateViewer, a Redraw and the view's window closed, beside the control's
// own view of the sample scene, as a host script opens and closes views for
// hours. Prints the heap in use (glibc's count of allocated bytes) and the
// resident size after a warm-up and at the end, and what each cycle kept; a
// view closed should keep nothing (under 1 KB a cycle, the rest being the
// allocator's own bookkeeping).
//
//   bench_viewer_cycles [COUNT [wx|headless [SCENE]]]   (2,000 cycles, wx, the sample scene)
//
// wx: the windows are the toolkit's frames, whose canvases draw with one
// shared GL context, closed as a person closes them (a close request, the
// frame destroyed by the loop); needs an X display:
// `xvfb-run -a build/bin/bench_viewer_cycles`. headless: offscreen windows
// destroyed in place, each with a GL context of its own, as in
// `fennix --stdio`.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/toplevel.h>

#include "control/FennixControl.h"
#include "engine/SgNodara.h"
#include "engine/core/SgHandleTable.h"
#include "engine/viewer/SgViewer.h"
#include "facade/CDrevon.h"
#include "platform/window/SgHeadlessWindow.h"
#include "platform/window/SgPlatformWindow.h"
#include "platform/window/SgWindowFactory.h"
#include "platform/wx/SgWxGLWindow.h"
#include "platform/wx/SgWxWindowFactory.h"
#include "solids/Solvane.h"
#include "bench/ProcessMemory.h"

namespace {

constexpr int kWarmUp = 50;
constexpr const char *kTitle = "cycle";

// Lets the toolkit's loop take what is pending: the windows' X events, the
// frames a close destroys.
void RunLoop(bool wx)
{
    if (!wx)
        return;
    wxTheApp->Yield(true);
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
}

// Closes the view's window as its user would: a close request to the wx
// frame (destroyed by the loop), or the offscreen window destroyed.
bool CloseView(std::int64_t handle, bool wx)
{
    SgViewer *viewer = SgHandleTable::LookupViewer(handle);
    if (!viewer)
        return false;
    auto *window = static_cast<SgPlatformWindow *>(viewer->GetWindow());
    if (!window)
        return false;
    if (wx) {
        // The view's frame is the one top-level window the cycle opened.
        wxWindow *frame = nullptr;
        for (wxWindow *open : wxTopLevelWindows)
            if (open->GetLabel() == kTitle && !open->IsBeingDeleted())
                frame = open;
        if (!frame)
            return false;
        frame->Close(true);
    } else {
        window->DestroyWindow();
    }
    RunLoop(wx);
    return SgHandleTable::LookupViewer(handle) == nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    const long count = argc > 1 ? std::atol(argv[1]) : 2000;
    const bool wx = !(argc > 2 && std::strcmp(argv[2], "headless") == 0);
    const std::string scene = argc > 3 ? argv[3] : FENNIX_SOURCE_DIR "/tests/data/sample_scene.kvrx";
    SgNodara::Init();
    solvane::Solvane::Init();
    std::unique_ptr<SgWxWindowFactory> frames;
    if (wx) {
        int wxArgc = 1;
        wxApp::SetInstance(new wxApp);
        if (!wxEntryStart(wxArgc, argv) || !wxTheApp->CallOnInit()) {
            std::fprintf(stderr, "bench_viewer_cycles: no display (run it under xvfb-run -a, or ask for headless)\n");
            return 1;
        }
        frames = std::make_unique<SgWxWindowFactory>(nullptr);
        SetWindowFactory(frames.get());
    }
    // The control's own view stays open throughout, as the window's does:
    // its canvas keeps the GL context the views share alive.
    std::unique_ptr<SgHeadlessWindow> offscreenMain;
    SgPlatformWindow *main = nullptr;
    if (wx) {
        auto *frame = new wxFrame(nullptr, wxID_ANY, "main");
        SgWxGLWindow *canvas = SgWxGLWindow::Create(frame);
        if (!canvas) {
            std::fprintf(stderr, "bench_viewer_cycles: the display has no GL visual\n");
            return 1;
        }
        frame->SetClientSize(200, 150);
        frame->Show();
        main = canvas;
    } else {
        offscreenMain = std::make_unique<SgHeadlessWindow>(200, 150);
        main = offscreenMain.get();
    }
    fennix::FennixControl control;
    control.Properties().fileName = scene;
    if (!control.Create(main) || control.GetFacade()->GetCurrentFile().empty()) {
        std::fprintf(stderr, "bench_viewer_cycles: %s could not be shown\n", scene.c_str());
        return 1;
    }
    RunLoop(wx);
    long failures = 0;
    double heapStart = 0;
    double residentStart = 0;
    for (long k = 0; k < count + kWarmUp; ++k) {
        if (k == kWarmUp) {
            malloc_trim(0);
            heapStart = HeapInUseMegabytes();
            residentStart = ResidentMegabytes();
        }
        const fennix::DispResult opened =
            control.Call("CreateViewer", {fennix::DispValue::Str(kTitle), fennix::DispValue::Int(200),
                                          fennix::DispValue::Int(150)});
        if (!opened.ok) {
            std::fprintf(stderr, "cycle %ld: %s\n", k, opened.message.c_str());
            ++failures;
            continue;
        }
        RunLoop(wx);
        failures += control.Call("Redraw", {}).ok ? 0 : 1;
        failures += CloseView(opened.value.integer, wx) ? 0 : 1;
    }
    malloc_trim(0);
    const double heapEnd = HeapInUseMegabytes();
    const double residentEnd = ResidentMegabytes();
    std::printf("%ld cycles (%s windows, %ld failed): heap in use %.1f -> %.1f MB, resident %.1f -> %.1f MB\n", count,
                wx ? "wx" : "offscreen", failures, heapStart, heapEnd, residentStart, residentEnd);
    std::printf("per cycle: %.0f bytes of heap, %.0f bytes resident\n", (heapEnd - heapStart) * 1048576.0 / count,
                (residentEnd - residentStart) * 1048576.0 / count);
    control.Destroy();
    if (wx) {
        SetWindowFactory(nullptr);
        frames.reset();
        wxEntryCleanup();
    }
    return failures == 0 ? 0 : 1;
}
