#pragma once
// The viewer's side of the tools' link: a tool picks, takes the mouse
// capture and asks for a redraw through the event action and the viewer it
// is called with. The event action installs the one instance when its class
// starts.
#include "engine/handlers/SgToolLink.h"

class SgToolLinkCalls final : public SgToolLink::Calls {
public:
    // Gives the tools below the viewer their picking, capture and redraw
    // calls; called once as the event action's class starts.
    static void Install();

    bool EventPoint(SgHandleEventAction &action, int &x, int &y) override;
    SgViewer *Viewer(SgHandleEventAction &action) override;
    bool ObjectRay(SgHandleEventAction &action, int x, int y, const SgPath &path, Vec3 &start, Vec3 &end) override;
    bool PickNearest(SgHandleEventAction &action, double radius, PickedPointQuery *query,
                     SgPickedPoint &hit) override;
    bool WorldToObject(SgHandleEventAction &action, const Vec3 &world, const SgPath &path, Vec3 &local) override;
    bool CurrentPath(SgHandleEventAction &action, SgPath &path) override;
    SgEventHandler *Grabbing(SgHandleEventAction &action) override;
    void SetGrabbing(SgHandleEventAction &action, SgEventHandler *handler) override;
    void SetCapture(SgViewer &viewer) override;
    void ReleaseCapture(SgViewer &viewer) override;
    void Redraw(SgViewer &viewer, bool all) override;
    SgDocument *Document(SgViewer &viewer) override;
    bool CtrlDown(SgHandleEventAction &action) override;
    void SetToolActive(SgViewer &viewer, bool active) override;
    bool IsToolActive(SgViewer &viewer) override;
};
