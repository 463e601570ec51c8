#pragma once
// The platform window on the toolkit: a wxGLCanvas whose events become the
// engine's window messages, with a GL context shared by every canvas of the
// process, or by the canvases given the same context key (SgPlatformWindow::
// SetContextKey). The canvas's top-level parent tells it about activation.
//
//   auto *frame = new wxFrame(nullptr, wxID_ANY, "scene");
//   auto *canvas = SgWxGLWindow::Create(frame);   // null without a GL visual
//   viewer->AttachWindow(static_cast<SgPlatformWindow *>(canvas));
#include <map>
#include <memory>

#include <wx/glcanvas.h>
#include <wx/timer.h>

#include "platform/window/SgPlatformWindow.h"
#include "platform/wx/PlatformWxExport.h"

class PLATFORMWX_API SgWxGLWindow : public wxGLCanvas, public SgPlatformWindow {
public:
    // A canvas with double buffer, depth 24, stencil 8 and accumulation 16
    // when the display has such a visual, else the best double-buffered one
    // with depth; null when the display has no GL at all.
    static SgWxGLWindow *Create(wxWindow *parent);
    ~SgWxGLWindow() override;

    GLContext *GetGLContext() override;
    SgRect GetClientRect() const override;
    SgRect GetPaintClipBox() const override { return m_clipBox; }
    void InvalidateNow() override;
    void InvalidateLater() override;
    // Known only where the display reports the back buffer's age.
    bool BackBufferKeptBySwap() const override;

    void SetTimer(std::uintptr_t id, int milliseconds) override;
    void KillTimer(std::uintptr_t id) override;

    // The capture a tool holds lasts until it lets go, but the pointer is
    // grabbed only while a button is down: between presses the menus,
    // toolbars and other windows take their own clicks.
    void SetCapture() override;
    void ReleaseCapture() override;
    bool HasCapture() const override;

    void SetFocus() override { wxGLCanvas::SetFocus(); }
    bool HasFocus() const override { return wxGLCanvas::HasFocus(); }
    bool IsVisible() const override { return IsShownOnScreen(); }

    void ClientToScreen(int &x, int &y) const override;
    void ScreenToClient(int &x, int &y) const override;
    // Closes the top-level window that holds the canvas.
    void DestroyWindow() override;

    // Ends what the mouse is doing before the window goes: Escape to a
    // running tool when the canvas holds the mouse, a release for each
    // button held, and the capture given back.
    void EndInteraction();

    // Whether the canvas got an accumulation buffer.
    bool HasAccumulation() const { return m_bAccumulation; }

    // Swaps held back because the picture was drawn for another size than
    // the window has on the server, over all canvases of the process.
    static int GetWithheldSwapCount();

private:
    // The window keeps no background of its own (see the constructor).
    void DropBackground();
    // The window's size on the X server; false before it is realized.
    bool ServerSize(int &width, int &height) const;
    // Tells the engine the size the server has when it was told another;
    // true when it told.
    bool TellServerSize();
    // Whether a picture drawn for the size last told may be shown: false
    // (and a picture for the size the server has asked for) when the
    // window has another size now.
    bool PictureFitsWindow();
    class Context;
    class Timer;

    SgWxGLWindow(wxWindow *parent, const wxGLAttributes &attributes, bool accumulation);

    void OnPaint(wxPaintEvent &event);
    void OnSize(wxSizeEvent &event);
    void OnMouse(wxMouseEvent &event);
    void OnKey(wxKeyEvent &event);
    void OnFocus(wxFocusEvent &event);
    void OnCaptureLost(wxMouseCaptureLostEvent &event);
    void OnActivate(wxActivateEvent &event);
    void OnWindowDestroy(wxWindowDestroyEvent &event);
    void OnTimerTick(std::uintptr_t id);
    void ReleaseHeldButtons(std::uintptr_t buttons = ~std::uintptr_t{0});
    // Once the events waiting now are handled, a move to where the pointer
    // is on the server when the last move handled was elsewhere (see
    // FollowPointer).
    void FollowPointerLater();
    // A move to the pointer's place on the server, with the buttons and
    // keys it has there, when the window was last told of another place
    // with the same buttons down; none while the pointer is outside the
    // window and no drag holds the pointer, nor while a modal dialog runs.
    void FollowPointer();
    void GrabPointer();
    void UngrabPointer();

    std::unique_ptr<Context> m_context;
    std::map<std::uintptr_t, std::unique_ptr<Timer>> m_timers;
    wxWindow *m_pTopLevel = nullptr;
    SgRect m_clipBox;
    // The size the engine was last told (kSize); the pictures it draws are
    // drawn for it. -1 before the first notice.
    int m_toldWidth = -1, m_toldHeight = -1;
    bool m_bAccumulation = false;
    bool m_bDestroyed = false;
    // A tool holds the capture (SetCapture until ReleaseCapture).
    bool m_bCaptured = false;
    // The buttons down and the position in the last mouse message.
    std::uintptr_t m_heldButtons = 0;
    std::intptr_t m_lastPoint = 0;
    // A FollowPointer is queued.
    bool m_bFollowQueued = false;
    // The pointer is asked for again this long after the last move, and
    // as often while a tool holds the capture or a button is down.
    static constexpr int kFollowAgainMs = 100;
    wxTimer m_followTimer{this};
};
