/*
 * Carries out, for the tools, the calls they make through SgToolLink, each by reading or changing
 * the event action or viewer it is given. Install registers the one static instance. The methods
 * that answer through out-parameters return false without writing them when the event, viewer or
 * viewport they need is missing.
 */
#include "engine/viewer/SgToolLinkCalls.h"

#include "engine/actions/SgPickedPoint.h"
#include "engine/core/SgPath.h"
#include "engine/render/SgRayPickAction.h"
#include "engine/render/SgViewport.h"
#include "engine/viewer/SgEvent.h"
#include "engine/viewer/SgGLWindow.h"
#include "engine/viewer/SgHandleEventAction.h"
#include "engine/viewer/SgViewer.h"

void SgToolLinkCalls::Install()
{
    // A function-local static outlives every call, so the reference SgToolLink keeps stays valid,
    // and a second Install registers the same instance.
    static SgToolLinkCalls calls;
    SgToolLink::Install(calls);
}

bool SgToolLinkCalls::EventPoint(SgHandleEventAction &action, int &x, int &y)
{
    if (!action.m_pEvent)
        return false;
    x = action.m_pEvent->m_x;
    y = action.m_pEvent->m_y;
    return true;
}

SgViewer *SgToolLinkCalls::Viewer(SgHandleEventAction &action)
{
    return action.m_pViewer;
}

bool SgToolLinkCalls::ObjectRay(SgHandleEventAction &action, int x, int y, const SgPath &path, Vec3 &start,
                                Vec3 &end)
{
    // An action applied to the viewer as a whole carries no viewport: the
    // viewer's first one then stands for it.
    SgViewport *viewport = action.m_pViewport;
    if (!viewport && action.m_pViewer && action.m_pViewer->GetViewportCount() > 0)
        viewport = action.m_pViewer->GetViewport(0);
    if (!viewport)
        return false;
    const Segment ray = viewport->ObjectRay(Vec2i(x, y), path);
    start = ray.GetStart();
    end = ray.GetEnd();
    return true;
}

bool SgToolLinkCalls::PickNearest(SgHandleEventAction &action, double radius, PickedPointQuery *query,
                                  SgPickedPoint &hit)
{
    if (!action.m_pViewer || action.m_pViewer->GetViewportCount() == 0)
        return false;
    // GetPickAction throws when the viewer has no viewport, hence the check above; the pick is
    // made once per event and radius and shared by later calls. A hit with an empty path means
    // nothing was found.
    hit = action.GetPickAction(radius)->GetNearestPoint1(query);
    return !hit.m_Path.IsEmpty();
}

bool SgToolLinkCalls::WorldToObject(SgHandleEventAction &action, const Vec3 &world, const SgPath &path, Vec3 &local)
{
    SgViewport *viewport = action.m_pViewport;
    // Unlike ObjectRay, there is no fallback to the viewer's first viewport: without the action's
    // viewport nothing is converted.
    if (!viewport)
        return false;
    local = viewport->WorldToObject(world, path);
    return true;
}

bool SgToolLinkCalls::CurrentPath(SgHandleEventAction &action, SgPath &path)
{
    // Always true: the path is whatever the action holds at the moment of the call.
    path = action.GetCurrentPath();
    return true;
}

SgEventHandler *SgToolLinkCalls::Grabbing(SgHandleEventAction &action)
{
    return action.GetTool();
}

void SgToolLinkCalls::SetGrabbing(SgHandleEventAction &action, SgEventHandler *handler)
{
    action.SetTool(handler);
}

void SgToolLinkCalls::SetCapture(SgViewer &viewer)
{
    // A windowless viewer has no GL window, so capture is silently skipped.
    if (SgGLWindow *window = viewer.GetGLWindow())
        window->SetCapture();
}

void SgToolLinkCalls::ReleaseCapture(SgViewer &viewer)
{
    if (SgGLWindow *window = viewer.GetGLWindow())
        window->ReleaseCapture();
}

void SgToolLinkCalls::Redraw(SgViewer &viewer, bool all)
{
    viewer.Redraw(all);
}

SgDocument *SgToolLinkCalls::Document(SgViewer &viewer)
{
    return viewer.GetDocument();
}

bool SgToolLinkCalls::CtrlDown(SgHandleEventAction &action)
{
    // False without an event, so a tool called outside event handling sees Ctrl as up.
    return action.m_pEvent && action.m_pEvent->m_bCtrl;
}

void SgToolLinkCalls::SetToolActive(SgViewer &viewer, bool active)
{
    viewer.SetToolActive(active);
}

bool SgToolLinkCalls::IsToolActive(SgViewer &viewer)
{
    return viewer.IsToolActive();
}
