#pragma once
#include "engine/core/NodaraExport.h"
// Tools sit below the viewer, yet they pick under the cursor, hold the mouse
// capture of the viewer's window and ask the viewer to redraw. The viewer
// layer implements SgToolLink::Calls (SgToolLinkCalls) and installs it at
// start-up; until then (and for an action that carries no event) a tool
// starts without picking and without a capture.
class PickedPointQuery;
class SgDocument;
class SgEventHandler;
class SgHandleEventAction;
class SgPath;
class SgPickedPoint;
class SgViewer;
class Vec3;

namespace SgToolLink {

// What a tool asks of the event action it is called with and of the viewer
// that drives it. The free functions below call it only with an action or a
// viewer, so an implementation never sees a null one.
class NODARA_API Calls {
public:
    // The action carries an event; its window position.
    virtual bool EventPoint(SgHandleEventAction &action, int &x, int &y) = 0;
    virtual SgViewer *Viewer(SgHandleEventAction &action) = 0;
    // The view ray through a window point, in the coordinates of the path's last node.
    virtual bool ObjectRay(SgHandleEventAction &action, int x, int y, const SgPath &path, Vec3 &start,
                           Vec3 &end) = 0;
    // The nearest point of the event's ray pick that the query accepts.
    virtual bool PickNearest(SgHandleEventAction &action, double radius, PickedPointQuery *query,
                             SgPickedPoint &hit) = 0;
    virtual bool WorldToObject(SgHandleEventAction &action, const Vec3 &world, const SgPath &path,
                               Vec3 &local) = 0;
    // The path the action is at (it ends at the handler being asked).
    virtual bool CurrentPath(SgHandleEventAction &action, SgPath &path) = 0;
    virtual SgEventHandler *Grabbing(SgHandleEventAction &action) = 0;
    virtual void SetGrabbing(SgHandleEventAction &action, SgEventHandler *handler) = 0;
    virtual void SetCapture(SgViewer &viewer) = 0;
    virtual void ReleaseCapture(SgViewer &viewer) = 0;
    virtual void Redraw(SgViewer &viewer, bool all) = 0;
    virtual SgDocument *Document(SgViewer &viewer) = 0;
    // The Ctrl key was down when the event's message was sent.
    virtual bool CtrlDown(SgHandleEventAction &action) = 0;
    // The viewer's own tool-active flag.
    virtual void SetToolActive(SgViewer &viewer, bool active) = 0;
    virtual bool IsToolActive(SgViewer &viewer) = 0;

protected:
    // Installed for the life of the process: nobody deletes it through this.
    ~Calls() = default;
};

// The calls stay with the caller, which keeps them alive as long as tools
// may run (a static of the viewer layer).
NODARA_API void Install(Calls &calls);

NODARA_API bool EventPoint(SgHandleEventAction *action, int &x, int &y);
NODARA_API SgViewer *Viewer(SgHandleEventAction *action);
NODARA_API bool ObjectRay(SgHandleEventAction *action, int x, int y, const SgPath &path, Vec3 &start, Vec3 &end);
NODARA_API bool PickNearest(SgHandleEventAction *action, double radius, PickedPointQuery *query, SgPickedPoint &hit);
NODARA_API bool WorldToObject(SgHandleEventAction *action, const Vec3 &world, const SgPath &path, Vec3 &local);
NODARA_API bool CurrentPath(SgHandleEventAction *action, SgPath &path);
NODARA_API SgEventHandler *Grabbing(SgHandleEventAction *action);
NODARA_API void SetGrabbing(SgHandleEventAction *action, SgEventHandler *handler);
NODARA_API void SetCapture(SgViewer *viewer);
NODARA_API void ReleaseCapture(SgViewer *viewer);
NODARA_API void Redraw(SgViewer *viewer, bool all);
NODARA_API SgDocument *Document(SgViewer *viewer);
NODARA_API bool CtrlDown(SgHandleEventAction *action);
// A null viewer has no flag: raising it does nothing, and it reads false.
NODARA_API void SetToolActive(SgViewer *viewer, bool active);
NODARA_API bool IsToolActive(SgViewer *viewer);

} // namespace SgToolLink
