#pragma once
// The view commands of the facade: navigation (the viewing tool's modes),
// the standard views, flips and focus, the camera, draw style, light model
// and override colours of the current view, cameras of the scene attached
// to it, the full-screen view and the menus over a view. It owns the flip
// index, whether navigation stays after a tool, what an attached camera's
// view holds on to, and which viewer shows the view full screen.
#include "engine/core/SgRef.h"
#include "engine/document/SgDocumentEvents.h"
#include "facade/ActiveTool.h"
#include "facade/DrevonExport.h"
#include "platform/SgSubscribers.h"

class SgDocument;
class SgNode;
class SgPlatformWindow;
class SgViewer;
class SgViewport;

namespace drevon {

class ButtonTable;
class Shortcuts;
class Workspace;

class DREVON_API Viewing {
public:
    Viewing(Workspace &workspace, ButtonTable &buttons, Shortcuts &shortcuts);
    ~Viewing();
    Viewing(const Viewing &) = delete;
    Viewing &operator=(const Viewing &) = delete;

    // Finds or makes the viewing tool of the current viewer.
    SgNode *ViewingTool();
    // The navigation mode of the viewing tool (0 before one exists).
    int GetNavigationMode() const;
    void OnRotateScene(int keep);
    void OnPan();
    void OnZoom();
    void OnFlyThrough();
    // The viewing tool's modes (SgExamineViewHandler's main modes).
    enum NavigationMode : int { kRotate = 1, kPan = 2, kFly = 3, kZoom = 4 };
    // The left button navigates in that mode, and its command's button shows it.
    void UseViewTool(NavigationMode mode);

    // The standard directions, in the order of their buttons.
    enum ViewDirection : int { kBottom, kTop, kLeft, kRight, kBack, kFront };
    void Look(ViewDirection direction);
    // -1: the next of the three flips.
    void FlipViewDir(int which);
    int GetFlipIndex() const { return m_flipIndex; }
    void StraightenUp();
    // The whole scene, or the selection, in the view.
    void Focus(bool selected);
    // Prints the current view on the platform's printer; false when the
    // user cancelled, there is no view, or it failed (then it tells why).
    bool PrintView();
    // The view a window opening a scene without a view of its own shows:
    // from the front and a little above, the scene's z axis up (so that a
    // horizontal drag turns it about the picture's vertical), the whole
    // scene framed. The camera's kind and angle stay.
    static constexpr double kOpeningTiltDegrees = 25.0;
    static constexpr double kOpeningFrameFactor = 1.1;
    static void ShowOpenedScene(SgViewport &viewport);
    void FocusAllViewer(double scale);
    // What ModifyView does (a host's numbers are these codes).
    enum ViewMove : int { kMoveForward = 1, kMoveRight = 2, kTurnScene = 8, kMoveRightAndUp = 16 };
    // False, with the view as it was, when the move would leave the camera
    // at a place or turn no number holds (a file could not keep it).
    bool ModifyView(int op, double a, double b);
    bool SetCameraLocation(double x, double y, double z, SgViewer *viewer);
    // kToggleProjection toggles, 0 and 1 set; any other number only shows
    // the projection on its button.
    static constexpr int kToggleProjection = -1;
    static constexpr int kShowProjection = -2;
    void ViewPerspective(int how);
    // The projection's button: toggles, or shows the projection when the
    // button table sets its states up.
    void PerspectiveButton(int button);
    // A style code up to 6 sets that style; kNextStyle (any code above 6)
    // goes on from filled to wire frame to points.
    static constexpr int kNextStyle = 7;
    // False when it cannot act: no draw style in the view, or a cycling
    // value (7 or more) while the style is none of 2, 6 and 4 (it stays).
    bool ToggleStyle(int style);
    void TogleLightModel(int button);
    // 0: the next override colour; 1 to 3 one of them.
    void ToggleFilledWire(int which);
    bool SetViewerBGColor(SgViewer *viewer, const float *rgb);
    // The first camera inside the first selected object becomes the current
    // view's camera, placed by the object's transform (made when missing).
    // Without a camera only the transform is made; without a selection
    // nothing happens.
    void AttachCameraToCurrView();
    // The attached camera's nodes go with their document.
    void ForgetAttachedCamera();

    // ---- Viewers and their windows (facade/ViewingWindows.cpp) ----
    // A viewer on the host's window; it becomes the current viewer, grey.
    SgViewer *CreateViewer(SgPlatformWindow *window);
    // A window of its own ("fullscreen", any case, covers the screen); null
    // when the window factory cannot make one.
    static SgPlatformWindow *CreateGraphicWindow(const char *name, int width, int height);
    // A viewer in a window of its own; a full-screen name opens the
    // full-screen view (OpenFullScreen).
    SgViewer *CreateWinViewer(const char *name, int width, int height);
    // Whether a window name asks for full screen ("fullscreen", any case).
    static bool IsFullScreenName(const char *name);
    // A viewer in a window of its own covering the screen that takes over
    // the current viewer's view tree; null with a message without a current
    // viewer or a window. `name` goes to the window factory.
    SgViewer *OpenFullScreen(const char *name, int width, int height);
    // False again once the full-screen viewer's window has closed.
    bool IsFullScreen() const;
    // Esc's and B's: leaves full screen (closing the window of the key being
    // handled) or goes to it.
    void ToggleFullScreen();
    // Follows the document's viewers (null: none), so that a closed
    // full-screen window gives the view back; the full-screen state goes.
    void ListenTo(SgDocument *document);
    // A viewer about to be deleted is no longer the one to give the view back to.
    void ForgetViewer(const SgViewer *viewer);

    // ---- Menus over the view (facade/ViewingWindows.cpp) ----
    // Pops up a menu over the default viewer with two checked items under
    // the next number of a counter that starts at 15; the chosen item's id,
    // 0 for none (and without a viewer).
    int TestPopup();
    int GetPopupCounter() const { return m_iPopupCounter; }
    // Adds a handler named "RightMouseMenu" to the scene root: a right
    // button release picks at the cursor and is consumed; no menu shows.
    void ActivateRightMouseMenu();

private:
    void SetNavigation(NavigationMode mode, bool keep);
    void OnToolChanged(ActiveTool::Change change);
    // The document's viewers changed: a closed full-screen window gives
    // the view back to the previous viewer.
    static void OnViewerEvent(const SgDocumentEvent &event, void *viewing);
    void NoticeClosedFullScreen(SgDocument *document);

    Workspace &m_workspace;
    ButtonTable &m_buttons;
    Shortcuts &m_shortcuts;
    // While a tool of the scene is active the left button is the scene's.
    SgSubscription m_toolChanged;
    int m_flipIndex = 0;
    bool m_viewToolKeep = false;
    SgRef<SgNode> m_attachedCamera;
    SgRef<SgNode> m_attachedCameraTransform;
    bool m_bFullScreen = false;
    // The full-screen viewer; when it goes (its window closed) the view is
    // the previous viewer's again.
    SgViewer *m_pFullScreenViewer = nullptr;
    SgViewer *m_pFullScreenPrevious = nullptr;
    SgDocumentSubscription m_viewerChanged;
    int m_iPopupCounter = 15;
};

} // namespace drevon
