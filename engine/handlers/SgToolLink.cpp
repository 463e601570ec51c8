/*
 * Passes each tool request on to the one set of calls the viewer layer installed, held in a
 * function-local static pointer. Every forwarder first checks that calls are installed and that
 * the action or viewer is non-null, so an implementation only ever gets a real reference. When a
 * check fails, the boolean queries return false, the pointer queries return null and the setters
 * do nothing. A second Install replaces the first.
 */
#include "engine/handlers/SgToolLink.h"

namespace SgToolLink {
namespace {

// Returns the pointer by reference so that Install can write it and the forwarders can read it; it
// starts null, so before Install every call takes its empty branch.
Calls *&Installed()
{
    static Calls *calls = nullptr;
    return calls;
}

} // namespace

void Install(Calls &calls)
{
    Installed() = &calls;
}

bool EventPoint(SgHandleEventAction *action, int &x, int &y)
{
    Calls *calls = Installed();
    // The && chain stops before the null action or missing calls is used, and x and y are then
    // left as they were.
    return action && calls && calls->EventPoint(*action, x, y);
}

SgViewer *Viewer(SgHandleEventAction *action)
{
    Calls *calls = Installed();
    return action && calls ? calls->Viewer(*action) : nullptr;
}

bool ObjectRay(SgHandleEventAction *action, int x, int y, const SgPath &path, Vec3 &start, Vec3 &end)
{
    Calls *calls = Installed();
    return action && calls && calls->ObjectRay(*action, x, y, path, start, end);
}

bool PickNearest(SgHandleEventAction *action, double radius, PickedPointQuery *query, SgPickedPoint &hit)
{
    Calls *calls = Installed();
    return action && calls && calls->PickNearest(*action, radius, query, hit);
}

bool WorldToObject(SgHandleEventAction *action, const Vec3 &world, const SgPath &path, Vec3 &local)
{
    Calls *calls = Installed();
    return action && calls && calls->WorldToObject(*action, world, path, local);
}

bool CurrentPath(SgHandleEventAction *action, SgPath &path)
{
    Calls *calls = Installed();
    return action && calls && calls->CurrentPath(*action, path);
}

SgEventHandler *Grabbing(SgHandleEventAction *action)
{
    Calls *calls = Installed();
    return action && calls ? calls->Grabbing(*action) : nullptr;
}

void SetGrabbing(SgHandleEventAction *action, SgEventHandler *handler)
{
    // The if-initialiser keeps calls local to this statement; with no action or no calls the
    // setter is a no-op.
    if (Calls *calls = Installed(); action && calls)
        calls->SetGrabbing(*action, handler);
}

void SetCapture(SgViewer *viewer)
{
    if (Calls *calls = Installed(); viewer && calls)
        calls->SetCapture(*viewer);
}

void ReleaseCapture(SgViewer *viewer)
{
    if (Calls *calls = Installed(); viewer && calls)
        calls->ReleaseCapture(*viewer);
}

void Redraw(SgViewer *viewer, bool all)
{
    if (Calls *calls = Installed(); viewer && calls)
        calls->Redraw(*viewer, all);
}

SgDocument *Document(SgViewer *viewer)
{
    Calls *calls = Installed();
    return viewer && calls ? calls->Document(*viewer) : nullptr;
}

bool CtrlDown(SgHandleEventAction *action)
{
    Calls *calls = Installed();
    return action && calls && calls->CtrlDown(*action);
}

void SetToolActive(SgViewer *viewer, bool active)
{
    if (Calls *calls = Installed(); viewer && calls)
        calls->SetToolActive(*viewer, active);
}

bool IsToolActive(SgViewer *viewer)
{
    Calls *calls = Installed();
    return viewer && calls && calls->IsToolActive(*viewer);
}

} // namespace SgToolLink
