#include "platform/wx/SgWxGLWindow.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <GL/glxext.h>

#include <cstring>

#include <wx/dcclient.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "platform/gl/GLContext.h"
#include "platform/window/SgKeyState.h"
#include "platform/window/SgWindowMessages.h"

namespace {

// One context for every canvas of the process, made with the first canvas
// that draws and deleted with the last canvas.
wxGLContext *s_sharedContext = nullptr;
// The space of its GL objects: every canvas's lists and textures live there.
std::uint64_t s_sharedSerial = 0;
int s_canvasCount = 0;

// The contexts of the other keys (a document that keeps one of its own):
// each is made with the first canvas of its key that draws and deleted when
// no canvas draws with that key any more.
struct SgWxKeyedContext {
    wxGLContext *context = nullptr;
    std::uint64_t serial = 0;
    int canvases = 0;
};
std::map<const void *, SgWxKeyedContext> s_keyedContexts;

int s_withheldSwaps = 0;

// The X error of the calls made while an XErrorTrap stands; 0 for none.
int s_trappedXError = 0;

int KeepXError(Display *, XErrorEvent *error)
{
    if (s_trappedXError == 0)
        s_trappedXError = error->error_code;
    return 0;
}

// Takes the X errors of the calls made while it stands (a window gone
// between the check and the call) as their failure: the toolkit's own
// handler ends the program at any X error.
class XErrorTrap {
public:
    explicit XErrorTrap(Display *display) : m_display(display)
    {
        // Errors of earlier calls still go to the handler they belong to.
        XSync(m_display, False);
        s_trappedXError = 0;
        m_previous = XSetErrorHandler(KeepXError);
    }
    ~XErrorTrap() { End(); }
    XErrorTrap(const XErrorTrap &) = delete;
    XErrorTrap &operator=(const XErrorTrap &) = delete;

    // The first error of the trapped calls, once the server has answered
    // them all; 0 for none.
    int End()
    {
        if (m_standing) {
            XSync(m_display, False);
            XSetErrorHandler(m_previous);
            m_standing = false;
        }
        return s_trappedXError;
    }

private:
    Display *m_display;
    XErrorHandler m_previous = nullptr;
    bool m_standing = true;
};

void SgWxLeaveKeyedContext(const void *key)
{
    auto found = s_keyedContexts.find(key);
    if (found == s_keyedContexts.end() || --found->second.canvases > 0)
        return;
    delete found->second.context;
    GLContext::Retire(found->second.serial);
    s_keyedContexts.erase(found);
}

// The engine's virtual-key code of a toolkit key; 0 for keys it has none for.
int VirtualKey(int code)
{
    if (code >= 'a' && code <= 'z')
        return code - 'a' + 'A';
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9'))
        return code;
    if (code >= WXK_F1 && code <= WXK_F24)
        return SgVK::kF1 + (code - WXK_F1);
    switch (code) {
    case WXK_BACK: return SgVK::kBack;
    case WXK_TAB: return SgVK::kTab;
    case WXK_RETURN: return SgVK::kReturn;
    case WXK_NUMPAD_ENTER: return SgVK::kReturn;
    case WXK_ESCAPE: return SgVK::kEscape;
    case WXK_SPACE: return SgVK::kSpace;
    case WXK_DELETE: return SgVK::kDelete;
    case WXK_INSERT: return SgVK::kInsert;
    case WXK_SHIFT: return SgVK::kShift;
    case WXK_CONTROL: return SgVK::kControl;
    case WXK_ALT: return SgVK::kMenu;
    case WXK_PAGEUP: return SgVK::kPrior;
    case WXK_PAGEDOWN: return SgVK::kNext;
    case WXK_END: return SgVK::kEnd;
    case WXK_HOME: return SgVK::kHome;
    case WXK_LEFT: return SgVK::kLeft;
    case WXK_UP: return SgVK::kUp;
    case WXK_RIGHT: return SgVK::kRight;
    case WXK_DOWN: return SgVK::kDown;
    // The trackball turns by steps on these two.
    case ',': return SgVK::kOemComma;
    case '.': return SgVK::kOemPeriod;
    // The manipulators grow and shrink on these.
    case '=': return SgVK::kOemPlus;
    case '+': return SgVK::kOemPlus;
    case '-': return SgVK::kOemMinus;
    default: return 0;
    }
}

// The key bits of a mouse message from the toolkit's mouse state.
std::uintptr_t KeyBits(const wxMouseEvent &event)
{
    std::uintptr_t bits = 0;
    if (event.LeftIsDown())
        bits |= SgWM::kLeftButtonBit;
    if (event.RightIsDown())
        bits |= SgWM::kRightButtonBit;
    if (event.MiddleIsDown())
        bits |= SgWM::kMiddleButtonBit;
    if (event.ShiftDown())
        bits |= SgWM::kShiftBit;
    if (event.ControlDown())
        bits |= SgWM::kControlBit;
    return bits;
}

unsigned MouseMessage(const wxMouseEvent &event)
{
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_MOTION) return SgWM::kMouseMove;
    if (type == wxEVT_LEFT_DOWN) return SgWM::kLButtonDown;
    if (type == wxEVT_LEFT_UP) return SgWM::kLButtonUp;
    if (type == wxEVT_LEFT_DCLICK) return SgWM::kLButtonDblClk;
    if (type == wxEVT_RIGHT_DOWN) return SgWM::kRButtonDown;
    if (type == wxEVT_RIGHT_UP) return SgWM::kRButtonUp;
    if (type == wxEVT_RIGHT_DCLICK) return SgWM::kRButtonDblClk;
    if (type == wxEVT_MIDDLE_DOWN) return SgWM::kMButtonDown;
    if (type == wxEVT_MIDDLE_UP) return SgWM::kMButtonUp;
    if (type == wxEVT_MIDDLE_DCLICK) return SgWM::kMButtonDblClk;
    if (type == wxEVT_MOUSEWHEEL) return SgWM::kMouseWheel;
    return 0;
}

} // namespace

// The GL context as the engine sees it: the shared toolkit context bound to
// this canvas.
class SgWxGLWindow::Context : public GLContext {
public:
    explicit Context(SgWxGLWindow &canvas) : m_canvas(canvas) {}
    ~Context() override
    {
        ReleaseCurrent();
        if (m_bKeyed)
            SgWxLeaveKeyedContext(m_key);
    }

    bool MakeCurrent() override
    {
        // A canvas that is not on screen has no drawable to bind yet.
        if (!m_canvas.IsShownOnScreen())
            return false;
        ReleaseOtherCurrent();
        std::uint64_t space = 0;
        wxGLContext *context = ContextOfKey(m_canvas.GetContextKey(), space);
        if (!context->IsOK() || !context->SetCurrent(m_canvas))
            return false;
        // What is made now lives in the toolkit context every canvas of the
        // key binds: a list one canvas compiled draws in the others, and
        // goes when that context goes, not when this canvas does.
        UseSpace(space);
        SetCurrent(this);
        // Once for each toolkit context this canvas binds.
        if (m_reservedSpace != space) {
            m_reservedSpace = space;
            ReserveAttributeStack();
        }
        return true;
    }
    void ReleaseCurrent() override
    {
        if (!IsCurrent())
            return;
        glFinish();
        if (Display *display = glXGetCurrentDisplay())
            glXMakeCurrent(display, None, nullptr);
        SetCurrent(nullptr);
    }
    int GetWidth() const override { return m_canvas.GetClientSize().x; }
    int GetHeight() const override { return m_canvas.GetClientSize().y; }
    // The surface follows the window.
    bool Resize(int, int) override { return true; }
    GLPixelFormat GetPixelFormat() const override { return m_format; }
    bool ChoosePixelFormat(const GLPixelFormat &request, GLPixelFormat &chosen) const override
    {
        chosen = m_format;
        return m_format.Satisfies(request);
    }
    // The visual of a toolkit window is fixed when the window is made.
    bool SetPixelFormat(const GLPixelFormat &format) override { return format == m_format; }
    void SetDrawBuffer(Buffer buffer) override
    {
        MakeCurrent();
        m_drawBuffer = buffer;
        glDrawBuffer(buffer == Buffer::Front ? GL_FRONT : GL_BACK);
    }
    Buffer GetDrawBuffer() const override { return m_drawBuffer; }
    void SwapBuffers() override
    {
        if (!m_canvas.PictureFitsWindow()) {
            // What the back buffer holds was drawn for another size: it is
            // not shown, nor kept as the picture.
            m_backKept = false;
            return;
        }
        m_canvas.SwapBuffers();
        m_backKept = BackBufferAge() == 1;
    }
    bool IsBackKept() const { return m_backKept; }
    Proc GetProcAddress(const char *name) const override
    {
        return glXGetProcAddressARB(reinterpret_cast<const GLubyte *>(name));
    }

    GLPixelFormat m_format;

private:
    // How many swaps ago the back buffer's contents were drawn: 1 when a swap
    // copies (the back buffer still holds what is shown), 0 when unknown.
    static unsigned BackBufferAge()
    {
        Display *display = glXGetCurrentDisplay();
        const GLXDrawable drawable = glXGetCurrentDrawable();
        if (!display || !drawable)
            return 0;
        const char *extensions = glXQueryExtensionsString(display, DefaultScreen(display));
        if (!extensions || !std::strstr(extensions, "GLX_EXT_buffer_age"))
            return 0;
        unsigned age = 0;
        glXQueryDrawable(display, drawable, GLX_BACK_BUFFER_AGE_EXT, &age);
        return age;
    }

    // The toolkit context for the key and the serial of its space, made on
    // first use; the canvas counts among the users of a keyed one until it
    // draws with another key.
    wxGLContext *ContextOfKey(const void *key, std::uint64_t &space)
    {
        if (m_bKeyed && m_key != key) {
            SgWxLeaveKeyedContext(m_key);
            m_bKeyed = false;
        }
        if (!key) {
            if (!s_sharedContext) {
                s_sharedContext = new wxGLContext(&m_canvas);
                s_sharedSerial = GLContext::NewSerial();
            }
            space = s_sharedSerial;
            return s_sharedContext;
        }
        SgWxKeyedContext &entry = s_keyedContexts[key];
        if (!entry.context) {
            entry.context = new wxGLContext(&m_canvas);
            entry.serial = GLContext::NewSerial();
        }
        space = entry.serial;
        if (!m_bKeyed) {
            ++entry.canvases;
            m_bKeyed = true;
            m_key = key;
        }
        return entry.context;
    }

    SgWxGLWindow &m_canvas;
    Buffer m_drawBuffer = Buffer::Back;
    bool m_backKept = false;
    // The space whose attribute stack this canvas made (0: none yet).
    std::uint64_t m_reservedSpace = 0;
    // The key of the keyed context this canvas counts among the users of.
    const void *m_key = nullptr;
    bool m_bKeyed = false;
};

class SgWxGLWindow::Timer : public wxTimer {
public:
    Timer(SgWxGLWindow &window, std::uintptr_t id) : m_window(window), m_id(id) {}
    void Notify() override { m_window.OnTimerTick(m_id); }

private:
    SgWxGLWindow &m_window;
    std::uintptr_t m_id;
};

SgWxGLWindow *SgWxGLWindow::Create(wxWindow *parent)
{
    wxGLAttributes full;
    full.PlatformDefaults().RGBA().DoubleBuffer().Depth(24).Stencil(8).MinAcumRGBA(16, 16, 16, 16).EndList();
    if (wxGLCanvas::IsDisplaySupported(full))
        return new SgWxGLWindow(parent, full, true);
    wxGLAttributes plain;
    plain.PlatformDefaults().RGBA().DoubleBuffer().Depth(24).EndList();
    if (wxGLCanvas::IsDisplaySupported(plain))
        return new SgWxGLWindow(parent, plain, false);
    return nullptr;
}

SgWxGLWindow::SgWxGLWindow(wxWindow *parent, const wxGLAttributes &attributes, bool accumulation)
    : wxGLCanvas(parent, attributes, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS),
      m_context(std::make_unique<Context>(*this)), m_bAccumulation(accumulation)
{
    ++s_canvasCount;
    m_context->m_format.stencilBits = accumulation ? 8 : 0;
    m_context->m_format.accumBits = accumulation ? 16 : 0;
    // Painting is ours alone: the toolkit must not clear the window first.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &SgWxGLWindow::OnPaint, this);
    Bind(wxEVT_SIZE, &SgWxGLWindow::OnSize, this);
    Bind(wxEVT_MOTION, &SgWxGLWindow::OnMouse, this);
    Bind(wxEVT_LEFT_DOWN, &SgWxGLWindow::OnMouse, this);
    Bind(wxEVT_LEFT_UP, &SgWxGLWindow::OnMouse, this);
    Bind(wxEVT_LEFT_DCLICK, &SgWxGLWindow::OnMouse, this);
    Bind(wxEVT_RIGHT_DOWN, &SgWxGLWindow::OnMouse, this);
    Bind(wxEVT_RIGHT_UP, &SgWxGLWindow::OnMouse, this);
    Bind(wxEVT_RIGHT_DCLICK, &SgWxGLWindow::OnMouse, this);
    Bind(wxEVT_MIDDLE_DOWN, &SgWxGLWindow::OnMouse, this);
    Bind(wxEVT_MIDDLE_UP, &SgWxGLWindow::OnMouse, this);
    Bind(wxEVT_MIDDLE_DCLICK, &SgWxGLWindow::OnMouse, this);
    Bind(wxEVT_MOUSEWHEEL, &SgWxGLWindow::OnMouse, this);
    Bind(wxEVT_KEY_DOWN, &SgWxGLWindow::OnKey, this);
    Bind(wxEVT_KEY_UP, &SgWxGLWindow::OnKey, this);
    Bind(wxEVT_SET_FOCUS, &SgWxGLWindow::OnFocus, this);
    Bind(wxEVT_KILL_FOCUS, &SgWxGLWindow::OnFocus, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &SgWxGLWindow::OnCaptureLost, this);
    Bind(wxEVT_DESTROY, &SgWxGLWindow::OnWindowDestroy, this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent &) {
        FollowPointer();
        // While a tool holds the canvas or a drag runs, the pointer is
        // asked for again and again: moves the toolkit never hands over
        // (none of a batch at all) still reach the tool.
        if (!m_bDestroyed && (m_bCaptured || m_heldButtons != 0) && !m_followTimer.IsRunning())
            m_followTimer.StartOnce(kFollowAgainMs);
    }, m_followTimer.GetId());
    // The server paints a new window's background the moment it is mapped,
    // before the first picture is drawn: a full-screen view showed a black
    // screen for a moment. With no background the screen keeps what it
    // showed until the picture is swapped in.
    Bind(wxEVT_CREATE, [this](wxWindowCreateEvent &event) {
        event.Skip();
        if (event.GetWindow() == this)
            DropBackground();
    });
    DropBackground();
    m_pTopLevel = wxGetTopLevelParent(parent);
    if (m_pTopLevel)
        m_pTopLevel->Bind(wxEVT_ACTIVATE, &SgWxGLWindow::OnActivate, this);
}

void SgWxGLWindow::DropBackground()
{
    Display *display = wxGetX11Display();
    if (const unsigned long window = GetXWindow(); display && window)
        XSetWindowBackgroundPixmap(display, window, None);
}

SgWxGLWindow::~SgWxGLWindow()
{
    // The toolkit must not see a window go that still holds the mouse.
    if (wxGLCanvas::HasCapture())
        ReleaseMouse();
    if (!m_bDestroyed) {
        m_bDestroyed = true;
        Send(SgWM::kDestroy, 0, 0);
    }
    m_timers.clear();
    m_followTimer.Stop();
    m_context.reset();
    if (--s_canvasCount == 0) {
        delete s_sharedContext;
        s_sharedContext = nullptr;
        GLContext::Retire(s_sharedSerial);
        s_sharedSerial = 0;
    }
}

GLContext *SgWxGLWindow::GetGLContext()
{
    return m_context.get();
}

SgRect SgWxGLWindow::GetClientRect() const
{
    // The toolkit reports a new size before it has laid the window out on
    // the server (a full-screen window coming up), and a picture drawn for
    // that size in a window of the old one shows bands, stripes or the
    // scene repeated: the size is the server's where it has one.
    int width = 0, height = 0;
    if (ServerSize(width, height))
        return {0, 0, width, height};
    const wxSize size = GetClientSize();
    return {0, 0, size.x, size.y};
}

bool SgWxGLWindow::ServerSize(int &width, int &height) const
{
    Display *display = wxGetX11Display();
    const unsigned long window = GetXWindow();
    if (!display || !window || m_bDestroyed)
        return false;
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    XErrorTrap trap(display);
    const Status got = XGetGeometry(display, window, &root, &x, &y, &w, &h, &border, &depth);
    if (trap.End() != 0 || !got)
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

bool SgWxGLWindow::TellServerSize()
{
    int width = 0, height = 0;
    if (m_bDestroyed || !ServerSize(width, height) || (width == m_toldWidth && height == m_toldHeight))
        return false;
    m_toldWidth = width;
    m_toldHeight = height;
    Send(SgWM::kSize, 0, SgWM::MakePoint(width, height));
    return true;
}

bool SgWxGLWindow::PictureFitsWindow()
{
    int width = 0, height = 0;
    if (m_toldWidth < 0 || !ServerSize(width, height) || (width == m_toldWidth && height == m_toldHeight))
        return true;
    ++s_withheldSwaps;
    // Once the drawing under way has returned: the engine is told the size
    // and draws for it.
    CallAfter([this] {
        if (TellServerSize())
            Refresh(false);
    });
    return false;
}

int SgWxGLWindow::GetWithheldSwapCount()
{
    return s_withheldSwaps;
}

void SgWxGLWindow::InvalidateNow()
{
    if (m_bDestroyed)
        return;
    Refresh(false);
    Update();
}

void SgWxGLWindow::InvalidateLater()
{
    // The pacer's timer paints at once (InvalidateNow) when it is due: a
    // paint left to the toolkit's own redraw would come only once no socket
    // or timer of the loop wants a turn, never while a script keeps sending.
    if (!m_bDestroyed)
        InvalidatePaced();
}

bool SgWxGLWindow::BackBufferKeptBySwap() const
{
    return m_context && m_context->IsBackKept();
}

void SgWxGLWindow::SetTimer(std::uintptr_t id, int milliseconds)
{
    auto &timer = m_timers[id];
    if (!timer)
        timer = std::make_unique<Timer>(*this, id);
    timer->Start(milliseconds > 0 ? milliseconds : 1);
}

void SgWxGLWindow::KillTimer(std::uintptr_t id)
{
    auto it = m_timers.find(id);
    if (it != m_timers.end())
        it->second->Stop();
}

void SgWxGLWindow::OnTimerTick(std::uintptr_t id)
{
    Send(SgWM::kTimer, id, 0);
}

void SgWxGLWindow::SetCapture()
{
    m_bCaptured = true;
    if (!m_bDestroyed && !m_followTimer.IsRunning())
        m_followTimer.StartOnce(kFollowAgainMs);
    // Between presses the pointer stays free: a tool that holds the capture
    // from one click to the next (a curve drawn point by point) must not
    // take the clicks that go to the menus and toolbars.
    if (m_heldButtons != 0)
        GrabPointer();
}

void SgWxGLWindow::ReleaseCapture()
{
    m_bCaptured = false;
    UngrabPointer();
}

bool SgWxGLWindow::HasCapture() const
{
    return m_bCaptured;
}

void SgWxGLWindow::GrabPointer()
{
    // The toolkit refuses a second capture by the same window.
    if (!wxGLCanvas::HasCapture())
        CaptureMouse();
}

void SgWxGLWindow::UngrabPointer()
{
    if (wxGLCanvas::HasCapture())
        ReleaseMouse();
}

void SgWxGLWindow::ClientToScreen(int &x, int &y) const
{
    wxGLCanvas::ClientToScreen(&x, &y);
}

void SgWxGLWindow::ScreenToClient(int &x, int &y) const
{
    wxGLCanvas::ScreenToClient(&x, &y);
}

void SgWxGLWindow::DestroyWindow()
{
    if (m_pTopLevel)
        m_pTopLevel->Close();
    else
        wxGLCanvas::Destroy();
}

void SgWxGLWindow::OnPaint(wxPaintEvent &)
{
    wxPaintDC dc(this);
    // A size the toolkit never reported (the window laid out after its
    // size event): the picture is drawn for the size the window has.
    TellServerSize();
    const wxRect box = GetUpdateRegion().GetBox();
    m_clipBox = {box.x, box.y, box.x + box.width, box.y + box.height};
    Send(SgWM::kPaint, 0, 0);
    m_clipBox = SgRect{};
}

void SgWxGLWindow::OnSize(wxSizeEvent &event)
{
    const SgRect size = GetClientRect();
    m_toldWidth = size.Width();
    m_toldHeight = size.Height();
    Send(SgWM::kSize, 0, SgWM::MakePoint(size.Width(), size.Height()));
    event.Skip();
}

void SgWxGLWindow::OnMouse(wxMouseEvent &event)
{
    const unsigned message = MouseMessage(event);
    if (message == 0) {
        event.Skip();
        return;
    }
    // A modifier released while a menu held the keyboard (Alt after a menu
    // key) never reached this window; the mouse event knows it is up.
    const struct {
        bool down;
        int key, left;
    } modifiers[] = {{event.AltDown(), SgVK::kMenu, SgVK::kLMenu},
                     {event.ControlDown(), SgVK::kControl, SgVK::kLControl},
                     {event.ShiftDown(), SgVK::kShift, SgVK::kLShift}};
    for (const auto &modifier : modifiers) {
        if (!modifier.down && SgKeyState::IsDown(modifier.key)) {
            SgKeyState::SetDown(modifier.key, false);
            SgKeyState::SetDown(modifier.left, false);
        }
    }
    std::uintptr_t wParam = KeyBits(event);
    const std::intptr_t point = SgWM::MakePoint(event.GetX(), event.GetY());
    const bool release = message == SgWM::kLButtonUp || message == SgWM::kRButtonUp || message == SgWM::kMButtonUp;
    if (release && m_heldButtons != 0 && point != m_lastPoint && !m_bDestroyed) {
        // The toolkit merges the moves of a quick drag and may drop the last
        // ones before the release: the drag is first taken to where the
        // button was let go, with the button still down.
        Send(SgWM::kMouseMove, (wParam & ~(SgWM::kLeftButtonBit | SgWM::kRightButtonBit | SgWM::kMiddleButtonBit)) |
                                   m_heldButtons,
             point);
    }
    const std::uintptr_t held = wParam & (SgWM::kLeftButtonBit | SgWM::kRightButtonBit | SgWM::kMiddleButtonBit);
    if (message == SgWM::kMouseMove && (m_heldButtons & ~held) != 0) {
        // A button went up where this window could not see it (hidden
        // between press and release, with no capture-lost notice): the drag
        // it began ends here, where it was last seen, as its release would.
        ReleaseHeldButtons(m_heldButtons & ~held);
        if (m_bDestroyed)
            return;
    }
    m_heldButtons = held;
    m_lastPoint = point;
    if (message == SgWM::kMouseWheel) {
        // Whole notches of 120, whatever the device reports per notch.
        const int perNotch = event.GetWheelDelta() > 0 ? event.GetWheelDelta() : SgWM::kWheelDelta;
        int delta = event.GetWheelRotation() * SgWM::kWheelDelta / perNotch;
        if (event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL)
            delta = 0;
        wParam = SgWM::MakeWheelParam(delta, static_cast<unsigned>(wParam));
    }
    const bool press = message == SgWM::kLButtonDown || message == SgWM::kRButtonDown ||
                       message == SgWM::kMButtonDown;
    if (press) {
        wxGLCanvas::SetFocus();
        // A press while a tool holds the capture: the drag it begins keeps
        // the pointer until its release, wherever the pointer goes.
        if (m_bCaptured)
            GrabPointer();
    }
    const int handled = Send(message, wParam, SgWM::MakePoint(event.GetX(), event.GetY()));
    if (!m_bDestroyed && m_heldButtons == 0)
        UngrabPointer();
    if (message == SgWM::kMouseMove)
        FollowPointerLater();
    if (handled == 0)
        event.Skip();
}

void SgWxGLWindow::FollowPointerLater()
{
    // Moves that reach the toolkit together (a quick hand, or a machine too
    // busy to read them as they came) are handed over up to the first, and
    // the rest may never come, even once the program is idle: a tool would
    // stay where that first move left it. So after the events waiting now,
    // the pointer's own place is asked for; one check stands for any
    // number of moves before it. A check that ran before the rest of a
    // batch was sent (the program stopped in between) is made again a
    // little later, once the moves stop.
    if (m_bDestroyed)
        return;
    m_followTimer.StartOnce(kFollowAgainMs);
    if (m_bFollowQueued)
        return;
    m_bFollowQueued = true;
    CallAfter([this] {
        m_bFollowQueued = false;
        FollowPointer();
    });
}

void SgWxGLWindow::FollowPointer()
{
    Display *display = wxGetX11Display();
    const unsigned long window = GetXWindow();
    // A modal dialog holds the input: the canvas hears no moves then.
    if (m_bDestroyed || !display || !window || !IsEnabled())
        return;
    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    XErrorTrap trap(display);
    const Bool sameScreen = XQueryPointer(display, window, &root, &child, &rootX, &rootY, &x, &y, &mask);
    if (trap.End() != 0 || !sameScreen)
        return;
    std::uintptr_t held = 0;
    if (mask & Button1Mask)
        held |= SgWM::kLeftButtonBit;
    if (mask & Button2Mask)
        held |= SgWM::kMiddleButtonBit;
    if (mask & Button3Mask)
        held |= SgWM::kRightButtonBit;
    // A press or a release still on its way brings its own place, and the
    // drag it begins or ends must see it first.
    if (held != m_heldButtons)
        return;
    const std::intptr_t point = SgWM::MakePoint(x, y);
    if (point == m_lastPoint)
        return;
    // Outside the window the pointer's moves are another window's (the
    // menus', a toolbar's, between a creation's clicks), unless a drag
    // holds the pointer.
    const SgRect client = GetClientRect();
    const bool inside = x >= client.left && x < client.right && y >= client.top && y < client.bottom;
    if (!inside && !wxGLCanvas::HasCapture())
        return;
    std::uintptr_t bits = held;
    if (mask & ShiftMask)
        bits |= SgWM::kShiftBit;
    if (mask & ControlMask)
        bits |= SgWM::kControlBit;
    m_lastPoint = point;
    Send(SgWM::kMouseMove, bits, point);
    // The pointer may have gone on while the move was handled.
    FollowPointerLater();
}

void SgWxGLWindow::OnKey(wxKeyEvent &event)
{
    const bool down = event.GetEventType() == wxEVT_KEY_DOWN;
    const int key = VirtualKey(event.GetKeyCode());
    if (key == 0) {
        event.Skip();
        return;
    }
    SgKeyState::SetDown(key, down);
    if (key == SgVK::kMenu) {
        // The toolkit does not tell left from right Alt: the left one is assumed.
        SgKeyState::SetDown(SgVK::kLMenu, down);
        Send(down ? SgWM::kSysKeyDown : SgWM::kSysKeyUp, static_cast<std::uintptr_t>(key), 0);
        return;
    }
    if (Send(down ? SgWM::kKeyDown : SgWM::kKeyUp, static_cast<std::uintptr_t>(key), 0) == 0)
        event.Skip();
}

void SgWxGLWindow::OnFocus(wxFocusEvent &event)
{
    if (event.GetEventType() == wxEVT_KILL_FOCUS) {
        // Releases that happen elsewhere never reach this window.
        SgKeyState::ReleaseAll();
        Send(SgWM::kKillFocus, 0, 0);
    } else {
        Send(SgWM::kSetFocus, 0, 0);
    }
    event.Skip();
}

void SgWxGLWindow::ReleaseHeldButtons(std::uintptr_t buttons)
{
    // A release for each of `buttons` the last mouse message had down, where the
    // mouse was last seen: whatever that press began ends as if the user had
    // let go.
    static constexpr struct {
        std::uintptr_t bit;
        unsigned message;
    } kReleases[] = {{SgWM::kLeftButtonBit, SgWM::kLButtonUp},
                     {SgWM::kMiddleButtonBit, SgWM::kMButtonUp},
                     {SgWM::kRightButtonBit, SgWM::kRButtonUp}};
    for (const auto &release : kReleases) {
        if (m_bDestroyed || !(m_heldButtons & buttons & release.bit))
            continue;
        m_heldButtons &= ~release.bit;
        Send(release.message, m_heldButtons, m_lastPoint);
    }
}

void SgWxGLWindow::EndInteraction()
{
    if (m_bDestroyed)
        return;
    if (m_bCaptured || wxGLCanvas::HasCapture()) {
        // Escape first: a creation between its clicks or a rubber band is
        // dropped rather than finished.
        SgKeyState::SetDown(SgVK::kEscape, true);
        Send(SgWM::kKeyDown, SgVK::kEscape, 0);
        SgKeyState::SetDown(SgVK::kEscape, false);
        Send(SgWM::kKeyUp, SgVK::kEscape, 0);
    }
    ReleaseHeldButtons();
    if (!m_bDestroyed)
        ReleaseCapture();
}

void SgWxGLWindow::OnCaptureLost(wxMouseCaptureLostEvent &)
{
    // The capture is gone (another grab, the window hidden): the releases
    // will never come here, so the drag ends now as a release would end it.
    ReleaseHeldButtons();
}

void SgWxGLWindow::OnActivate(wxActivateEvent &event)
{
    Send(SgWM::kActivate, event.GetActive() ? 1u : 0u, 0);
    event.Skip();
}

void SgWxGLWindow::OnWindowDestroy(wxWindowDestroyEvent &event)
{
    if (event.GetEventObject() == this && !m_bDestroyed) {
        if (wxGLCanvas::HasCapture())
            ReleaseMouse();
        m_bDestroyed = true;
        for (auto &[id, timer] : m_timers)
            timer->Stop();
        m_followTimer.Stop();
        if (m_pTopLevel) {
            m_pTopLevel->Unbind(wxEVT_ACTIVATE, &SgWxGLWindow::OnActivate, this);
            m_pTopLevel = nullptr;
        }
        Send(SgWM::kDestroy, 0, 0);
    }
    event.Skip();
}
