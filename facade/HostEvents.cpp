// What the facade tells its hosts: the lists of listeners, the clicks and
// custom events of the installed document relayed to them, and the current
// viewer's frames.
#include "facade/HostEvents.h"

#include <string>

#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentEvents.h"
#include "engine/handlers/SgSelectionHandler.h"
#include "engine/viewer/SgViewer.h"
#include "facade/Workspace.h"
#include "facade/FacadePackage.h"
#include "platform/SgDiagnostics.h"

namespace drevon {

namespace {
// The AddEventCallback kind that makes a frame hook on the current viewer rather than a click
// listener.
constexpr int kViewerHookKind = 3;
} // namespace

HostEvents::HostEvents(Workspace &workspace) : m_workspace(workspace) {}

void HostEvents::ListenTo(SgDocument *document)
{
    // Drops every subscription to the previous document first, so a null document leaves nothing
    // heard and a new one is never heard twice.
    m_toolStarted.Reset();
    m_toolFinished.Reset();
    m_customEvent.Reset();
    m_editDoneEvent.Reset();
    if (!document)
        return;
    m_toolStarted = document->GetEvents().Subscribe(SgDocumentEventKind::kToolStarted, &HostEvents::OnToolEvent, this);
    m_toolFinished = document->GetEvents().Subscribe(SgDocumentEventKind::kToolFinished, &HostEvents::OnToolEvent, this);
    m_customEvent = document->GetEvents().Subscribe(SgDocumentEventKind::kCustomEvent, &HostEvents::OnCustomEvent, this);
    m_editDoneEvent = document->GetEvents().Subscribe(SgDocumentEventKind::kEditDone, &HostEvents::OnEditDone, this);
}

void HostEvents::OnEditDone(const SgDocumentEvent &event, void *data)
{
    // A null text reaches the listeners as an empty string.
    static_cast<HostEvents *>(data)->m_editDone.Notify(std::string(event.text ? event.text : ""));
}

void HostEvents::OnToolEvent(const SgDocumentEvent &event, void *data)
{
    auto *self = static_cast<HostEvents *>(data);
    // Tool events are dropped unless SetPlugedIn was called.
    if (!self->m_bPlugedIn)
        return;
    self->m_tools.Notify(event.kind == SgDocumentEventKind::kToolStarted, event.code, event.tool);
}

bool HostEvents::ShowDockable(int slot, int show)
{
    // No slot listener means nobody shows panes, so the caller is told false and nothing is
    // notified.
    if (m_dockableSlot.IsEmpty())
        return false;
    m_dockableSlot.Notify(slot, show);
    return true;
}

bool HostEvents::AddEventCallback(int kind, EventCallback fn, void *data)
{
    if (kind == kViewerHookKind) {
        // Nothing reaches the host: it only follows the viewer.
        SgSubscription token = SubscribeFrames([](std::int64_t) {});
        if (!token.IsActive())
            return false;
        // A second call with the same data keeps one entry, holding the newest token.
        for (FrameHook &hook : m_frameHooks) {
            if (hook.data == data) {
                hook.token = std::move(token);
                return true;
            }
        }
        m_frameHooks.push_back(FrameHook{data, std::move(token)});
        return true;
    }
    SgSubscription token = SubscribeClicks(fn, data);
    if (!token.IsActive())
        return false;
    // Hooks are matched on both fn and data, so the same function with other data is a separate
    // listener.
    for (ClickHook &hook : m_clickHooks) {
        if (hook.fn == fn && hook.data == data) {
            hook.token = std::move(token);
            return true;
        }
    }
    m_clickHooks.push_back(ClickHook{fn, data, std::move(token)});
    return true;
}

SgSubscription HostEvents::SubscribeFrames(FrameListener listener)
{
    SgViewer *viewer = m_workspace.GetCurrentViewer();
    if (!viewer) {
        SgDiagWarning(kPackage, "there is no viewer whose events could be taken");
        return {};
    }
    if (!listener)
        return {};
    // The adapter drops the viewer's first argument and the statistics, passing on only the render
    // milliseconds.
    return viewer->SubscribeStatistics(
        [listener = std::move(listener)](int, const SgViewer::Statistics *, std::int64_t renderMs) {
            listener(renderMs);
        });
}

SgSubscription HostEvents::SubscribePictures(PictureListener listener)
{
    SgViewer *viewer = m_workspace.GetCurrentViewer();
    if (!viewer) {
        SgDiagWarning(kPackage, "there is no viewer whose pictures could be followed");
        return {};
    }
    if (!listener)
        return {};
    return viewer->SubscribePictures(std::move(listener));
}

SgSubscription HostEvents::SubscribeClicks(EventCallback fn, void *data)
{
    SgSelectionHandler *selection = m_workspace.Selection();
    if (!selection || !fn)
        return {};
    // The name is copied into a std::string because EventCallback takes a writable char*. A null
    // name becomes empty, and the value argument is always 0.
    return selection->SubscribeClicks([fn, data](SgPath &path, const char *name) {
        std::string text = name ? name : "";
        fn(&path, text.data(), 0, data);
    });
}

SgDocumentSubscription HostEvents::SubscribeCustomEvent(CustomEventCallback fn, void *data)
{
    if (!fn)
        return {};
    // The listener joins the facade's own event list, not a document's, which is why it outlives
    // ListenTo switching documents.
    return m_customEvents.Subscribe(SgDocumentEventKind::kCustomEvent,
                                  [fn, data](const SgDocumentEvent &event) { fn(event.text ? event.text : "", data); });
}

void HostEvents::OnCustomEvent(const SgDocumentEvent &event, void *data)
{
    // Republishes the installed document's custom event to the listeners gathered by
    // SubscribeCustomEvent.
    static_cast<HostEvents *>(data)->m_customEvents.Publish(event);
}

} // namespace drevon
