/*
 * Drives a document's default viewer through a headless window, the way a user would, and reads
 * back what it draws. The constructor starts the engine, puts the harness's own clock in place of
 * the current one and clears held keys before it builds the window, the document and the viewer;
 * the destructor undoes this in reverse. Mouse, wheel and key helpers send window messages: the
 * buttons held so far go into each message's flags, and keys are also recorded in SgKeyState.
 * Advance moves the clock and fires the window's timers when they fall due. At and Project convert
 * between window coordinates, with y growing downward, and GL's coordinates, with y growing
 * upward.
 */
#include "tests/engine/viewer/WindowHarness.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "engine/SgNodara.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentViewers.h"
#include "engine/handlers/SgTool.h"
#include "engine/nodes/geometry/SgCube.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgLightModel.h"
#include "engine/nodes/properties/SgMaterial.h"
#include "engine/render/SgTextureManager.h"
#include "engine/render/SgViewport.h"
#include "engine/viewer/SgViewer.h"
#include "platform/window/SgKeyState.h"
#include "platform/window/SgWindowMessages.h"

namespace windowtest {

std::ostream &operator<<(std::ostream &out, const Pixel &p)
{
    return out << "(" << p[0] << ", " << p[1] << ", " << p[2] << ")";
}

bool IsRed(const Pixel &p)
{
    // Strong red with little green and blue: (200, 30, 30) passes, (200, 80, 30) does not.
    return p[0] > 120 && p[1] < 60 && p[2] < 60;
}

namespace {
struct ButtonMessages {
    unsigned down;
    unsigned up;
    unsigned doubleClick;
    unsigned bit;
};

// Left breaks out to the return below the switch, so any value other than Right or Middle also
// gets the left button's messages.
ButtonMessages MessagesOf(Button button)
{
    switch (button) {
    case Button::Right:
        return {SgWM::kRButtonDown, SgWM::kRButtonUp, SgWM::kRButtonDblClk, SgWM::kRightButtonBit};
    case Button::Middle:
        return {SgWM::kMButtonDown, SgWM::kMButtonUp, SgWM::kMButtonDblClk, SgWM::kMiddleButtonBit};
    case Button::Left:
        break;
    }
    return {SgWM::kLButtonDown, SgWM::kLButtonUp, SgWM::kLButtonDblClk, SgWM::kLeftButtonBit};
}
} // namespace

WindowHarness::WindowHarness(int width, int height)
{
    // Like every program that shows a document: the engine's start-up
    // installs what the document's viewers are made and driven through.
    SgNodara::Init();
    // The clock that was current is kept so the destructor can put it back; Advance moves only
    // m_clock.
    m_previousClock = SetClock(&m_clock);
    // Clears key state left over from an earlier test, so key checks start with nothing held.
    SgKeyState::ReleaseAll();
    m_window = std::make_unique<SgHeadlessWindow>(width, height);
    m_document = SgDocument::Create();
    m_document->SetTextureMngrFactory(&SgTextureManager::DocumentFactory);
    // The viewer is given the headless window, so it draws into that window's offscreen context.
    m_viewer = m_document->Viewers().CreateDefaultViewer(m_window.get(), nullptr);
}

WindowHarness::~WindowHarness()
{
    // The window is destroyed and freed before the document, then keys are released and the
    // earlier clock is restored.
    m_window->DestroyWindow();
    m_window.reset();
    SgDocument::Destroy(m_document);
    SgKeyState::ReleaseAll();
    SetClock(m_previousClock);
}

SgViewer *WindowHarness::Viewer() const
{
    // After the window is destroyed this returns null, and GLWindow, Viewport and the counters
    // below fall back to null, 0 or false.
    return m_window->IsDestroyed() ? nullptr : m_viewer;
}

SgGLWindow *WindowHarness::GLWindow() const
{
    return Viewer() ? Viewer()->GetGLWindow() : nullptr;
}

SgViewport *WindowHarness::Viewport() const
{
    return Viewer() ? Viewer()->GetViewport(0) : nullptr;
}

SgObject *WindowHarness::AddCube(const Color &colour, double size, double depth)
{
    // Light model 0 turns shading off, so the cube shows its diffuse colour. A depth of zero or
    // less gives a cube with all three sides equal to size.
    Viewport()->GetLightModel()->m_model.Set(0);
    auto *object = new SgObject(true, true);
    auto *material = new SgMaterial;
    material->m_diffuseColor.SetVals(1, &colour);
    object->AddPropertyNode(material, false);
    auto *cube = new SgCube;
    cube->m_width.Set(size);
    cube->m_height.Set(size);
    cube->m_depth.Set(depth > 0.0 ? depth : size);
    object->AddChild(cube);
    m_document->GetRoot()->AddChild(object);
    return object;
}

void WindowHarness::AddViewHandler(SgNode *handler)
{
    // Putting the handler in front of the existing children of the viewport's scene gives it the
    // first look at events.
    SgSeparator *root = Viewport()->GetNodara();
    if (root->GetNumChildren() > 0)
        root->AddChildBefore(handler, root->GetChild(0));
    else
        root->AddChild(handler);
}

int WindowHarness::Mouse(unsigned message, Vec2i at, unsigned keys)
{
    // The flags are the buttons still held, OR'd with any extra keys passed in.
    return m_window->Send(message, m_buttons | keys, SgWM::MakePoint(at.x, at.y));
}

int WindowHarness::Down(Button button, Vec2i at, unsigned keys)
{
    const ButtonMessages m = MessagesOf(button);
    // The bit is set before sending, so the down message already reports its own button as held;
    // Up clears the bit first, so the up message does not.
    m_buttons |= m.bit;
    return Mouse(m.down, at, keys);
}

int WindowHarness::Move(Vec2i at, unsigned keys)
{
    return Mouse(SgWM::kMouseMove, at, keys);
}

int WindowHarness::Up(Button button, Vec2i at, unsigned keys)
{
    const ButtonMessages m = MessagesOf(button);
    m_buttons &= ~m.bit;
    return Mouse(m.up, at, keys);
}

// The sequence is down, up, then the double-click message with the button held again, then a final
// up; no extra keys are sent.
void WindowHarness::DoubleClick(Button button, Vec2i at)
{
    const ButtonMessages m = MessagesOf(button);
    Down(button, at);
    Up(button, at);
    m_buttons |= m.bit;
    Mouse(m.doubleClick, at, 0);
    Up(button, at);
}

void WindowHarness::Drag(Button button, Vec2i from, Vec2i to, int steps, unsigned keys)
{
    Down(button, from, keys);
    for (int i = 1; i <= steps; ++i) {
        // Integer steps toward the end point: from (0,0) to (10,5) in 3 steps the moves are (3,1),
        // (6,3), (10,5), so the last move lands exactly on to. With steps of 0 the loop does not
        // run and no division happens.
        const Vec2i at(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
        Move(at, keys);
    }
    Up(button, to, keys);
}

int WindowHarness::Wheel(int notches, Vec2i at)
{
    // Each notch counts as kWheelDelta, and the buttons held are packed into the same parameter.
    return m_window->Send(SgWM::kMouseWheel, SgWM::MakeWheelParam(notches * SgWM::kWheelDelta, m_buttons),
                          SgWM::MakePoint(at.x, at.y));
}

int WindowHarness::KeyDown(int virtualKey)
{
    // The state is recorded before the message is sent, so a handler that checks SgKeyState sees
    // the key down.
    SgKeyState::SetDown(virtualKey, true);
    return m_window->Send(SgWM::kKeyDown, static_cast<std::uintptr_t>(virtualKey), 0);
}

int WindowHarness::KeyUp(int virtualKey)
{
    SgKeyState::SetDown(virtualKey, false);
    return m_window->Send(SgWM::kKeyUp, static_cast<std::uintptr_t>(virtualKey), 0);
}

int WindowHarness::SysKeyDown(int virtualKey)
{
    SgKeyState::SetDown(virtualKey, true);
    // Pressing the menu key also marks its left-hand key as down; SysKeyUp clears both.
    if (virtualKey == SgVK::kMenu)
        SgKeyState::SetDown(SgVK::kLMenu, true);
    return m_window->Send(SgWM::kSysKeyDown, static_cast<std::uintptr_t>(virtualKey), 0);
}

int WindowHarness::SysKeyUp(int virtualKey)
{
    SgKeyState::SetDown(virtualKey, false);
    if (virtualKey == SgVK::kMenu)
        SgKeyState::SetDown(SgVK::kLMenu, false);
    return m_window->Send(SgWM::kSysKeyUp, static_cast<std::uintptr_t>(virtualKey), 0);
}

void WindowHarness::Advance(int milliseconds)
{
    // Timers fire in the order they fall due, up to the target. For each timer the clock first
    // jumps to its due time, but never backward. Example: at 1000, Advance(50) with a timer due at
    // 1020 sets the clock to 1020, runs the timer, then ends at 1050.
    const std::int64_t target = m_clock.Milliseconds() + milliseconds;
    std::int64_t due = 0;
    while (m_window->NextTimerDue(due) && due <= target) {
        if (due > m_clock.Milliseconds())
            m_clock.SetMilliseconds(due);
        m_window->RunTimers();
    }
    m_clock.SetMilliseconds(target);
}

void WindowHarness::Paint()
{
    // This only invalidates the window to ask for a redraw; nothing is drawn inside this call.
    GLWindow()->Invalidate();
}

void WindowHarness::Expose(int left, int top, int right, int bottom)
{
    m_window->Expose({left, top, right, bottom});
}

Pixel WindowHarness::At(int x, int y)
{
    OffscreenGLContext &context = m_window->GetOffscreenContext();
    const std::vector<unsigned char> &image = context.ReadFrontPixels();
    // Converts a window row, counted from the top, to an image row, counted from the bottom: with
    // a height of 100, y = 0 reads image row 99.
    const int row = context.GetHeight() - 1 - y;
    const size_t at = (static_cast<size_t>(row) * context.GetWidth() + x) * 4;
    return {image[at], image[at + 1], image[at + 2]};
}

Vec2i WindowHarness::Project(const Vec3 &point)
{
    // The context is made current so the queries below read this viewport's matrices, which
    // UpdateModelProjViewMatrix has just loaded into GL.
    m_window->GetOffscreenContext().MakeCurrent();
    Viewport()->UpdateModelProjViewMatrix();
    GLdouble model[16];
    GLdouble projection[16];
    GLint view[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, view);
    GLdouble x = 0;
    GLdouble y = 0;
    GLdouble z = 0;
    gluProject(point[0], point[1], point[2], model, projection, view, &x, &y, &z);
    // Rounds to the nearest pixel and flips y into window coordinates, as Mouse expects them: with
    // a client height of 200, a GL y of 49.6 becomes 50, then 149.
    return Vec2i(static_cast<int>(x + 0.5), m_window->GetClientRect().Height() - 1 - static_cast<int>(y + 0.5));
}

bool WindowHarness::ToolActive() const
{
    // Reads m_viewer directly, without the destroyed-window check that Viewer applies.
    return m_viewer->IsToolActive();
}

int WindowHarness::RenderCount() const
{
    return GLWindow() ? GLWindow()->GetRenderCount() : 0;
}

int WindowHarness::SwapCount() const
{
    return GLWindow() ? GLWindow()->GetSwapCount() : 0;
}

bool WindowHarness::BackBuffer() const
{
    return GLWindow() && GLWindow()->HasBackBuffer();
}

} // namespace windowtest
