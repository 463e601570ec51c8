// A small wx program for the GL canvas's size test under a virtual X server
// (tests/gui/wx_gl_window_size_test.py starts the server and this program).
// The canvas's X window is resized behind the toolkit's back, as it is when
// the toolkit lays a window out later than it reports the new size (a
// full-screen window coming up): the engine's pictures must then be drawn
// for the size the server has, and a picture drawn for another size must
// never reach the screen.
// Prints one line per check, "name=value", and "done" at the end.
#include <GL/gl.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include "platform/gl/GLContext.h"
#include "platform/window/SgWindowMessages.h"
#include "platform/wx/SgWxGLWindow.h"
#include "tests/platform/wx/WxProbeSupport.h"

namespace {

using wxprobe::Expect;
using wxprobe::HandlePending;
using wxprobe::RunUntil;

struct Colour {
    float r, g, b;
};
constexpr Colour kGreen{0.0f, 1.0f, 0.0f};
constexpr Colour kRed{1.0f, 0.0f, 0.0f};

// Draws as a view does: for the size the canvas last told it, in one colour.
class Painter : public SgPlatformWindow::Listener {
public:
    int OnWindowMessage(SgPlatformWindow *window, unsigned message, std::uintptr_t, std::intptr_t lParam) override
    {
        if (message == SgWM::kSize) {
            width = static_cast<int>(lParam & 0xFFFF);
            height = static_cast<int>((lParam >> 16) & 0xFFFF);
        } else if (message == SgWM::kPaint) {
            Draw(window, kGreen);
            ++paints;
            paintedWidth = width;
            paintedHeight = height;
        }
        return 1;
    }

    void Draw(SgPlatformWindow *window, Colour colour)
    {
        GLContext *context = window->GetGLContext();
        if (!context || !context->MakeCurrent())
            return;
        glViewport(0, 0, width, height);
        glClearColor(colour.r, colour.g, colour.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
        context->SwapBuffers();
        glFinish();
    }

    int width = 0, height = 0;
    int paints = 0;
    int paintedWidth = 0, paintedHeight = 0;
};

// The colour the screen shows at `x`, `y` (screen coordinates), read from
// the server once it has done everything asked before.
unsigned long ScreenPixel(int x, int y)
{
    Display *display = wxGetX11Display();
    XSync(display, False);
    XImage *image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}

const char *ColourName(unsigned long pixel)
{
    const unsigned red = (pixel >> 16) & 0xFF, green = (pixel >> 8) & 0xFF, blue = pixel & 0xFF;
    if (red > 200 && green < 60 && blue < 60)
        return "red";
    if (green > 200 && red < 60 && blue < 60)
        return "green";
    return "other";
}

void ResizeBehindTheToolkit(SgWxGLWindow *canvas, int width, int height)
{
    Display *display = wxGetX11Display();
    XResizeWindow(display, canvas->GetXWindow(), static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(display, False);
}

class ProbeApp : public wxApp {
public:
    bool OnInit() override
    {
        auto *frame = new wxFrame(nullptr, wxID_ANY, "GL window size probe");
        SgWxGLWindow *canvas = SgWxGLWindow::Create(frame);
        if (!canvas) {
            std::printf("no-gl=1\ndone\n");
            return false;
        }
        auto *sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(canvas, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->SetClientSize(320, 240);
        Painter painter;
        canvas->SetListener(&painter);
        frame->Show();
        Expect(RunUntil([&] { return canvas->IsShownOnScreen() && painter.paints > 0; }), "the first paint");
        HandlePending();
        const wxPoint at = canvas->GetScreenPosition() + wxPoint(10, 10);
        std::printf("first=%s\n", ColourName(ScreenPixel(at.x, at.y)));

        // A picture drawn for the size the toolkit reports, swapped while
        // the window has another (a refinement pass drawn from a timer).
        ResizeBehindTheToolkit(canvas, 160, 120);
        painter.Draw(canvas, kRed);
        std::printf("other-size-shown=%s\n", ColourName(ScreenPixel(at.x, at.y)));
        // The canvas tells the engine the size the server has, and the
        // picture drawn for it comes.
        const int before = painter.paints;
        Expect(RunUntil([&] { return painter.paints > before && painter.paintedWidth == 160; }),
               "a paint for the size the server has");
        HandlePending();
        std::printf("after-swap-told=%dx%d\n", painter.paintedWidth, painter.paintedHeight);
        std::printf("after-swap-shown=%s\n", ColourName(ScreenPixel(at.x, at.y)));

        // A paint the toolkit asks for while the window has a size it was
        // never told: drawn for the window's own size.
        ResizeBehindTheToolkit(canvas, 200, 150);
        const int again = painter.paints;
        canvas->Refresh(false);
        Expect(RunUntil([&] { return painter.paints > again; }), "the paint asked for");
        std::printf("paint-told=%dx%d\n", painter.paintedWidth, painter.paintedHeight);

        // The canvas's X window gone behind the toolkit's back (a window
        // closed elsewhere while a paint is on its way): asking its size is a
        // refusal the canvas answers with the toolkit's size, not an X error
        // that ends the program.
        canvas->SetListener(nullptr);
        const wxSize known = canvas->GetClientSize();
        XDestroyWindow(wxGetX11Display(), canvas->GetXWindow());
        XSync(wxGetX11Display(), False);
        const SgRect gone = canvas->GetClientRect();
        std::printf("gone-size-is-toolkits=%d\n", gone.Width() == known.x && gone.Height() == known.y);
        std::printf("done\n");
        std::fflush(stdout);
        // The toolkit would now stumble over the window it still thinks it
        // has: the probe ends here, having said all it had to.
        std::_Exit(0);
    }
};

} // namespace

wxIMPLEMENT_APP(ProbeApp);
