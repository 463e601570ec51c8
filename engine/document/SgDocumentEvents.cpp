/*
 * Keeps one listener list per event kind for a document and hands each event to the listeners of
 * its kind. Every Subscribe call wraps the listener so that an exception it throws is only
 * reported. The Notify and Report methods fill an SgDocumentEvent with this object's document and
 * publish it. The owner's single callbacks are ordinary subscriptions whose tokens are kept in
 * members, so setting a callback again drops the previous one first.
 */
#include "engine/document/SgDocumentEvents.h"

#include <exception>
#include <utility>

#include "platform/SgDiagnostics.h"

namespace {

// Maps a kind to its list index. A kind outside 0..count-1, such as a value cast from a bad int,
// gives -1, which every caller treats as "no list".
int KindIndex(SgDocumentEventKind kind, int count)
{
    const int index = static_cast<int>(kind);
    return index >= 0 && index < count ? index : -1;
}

} // namespace

SgDocumentEvents::SgDocumentEvents(SgDocument *document) : m_pDocument(document)
{
}

SgDocumentEvents::~SgDocumentEvents() = default;

SgDocumentSubscription SgDocumentEvents::Subscribe(SgDocumentEventKind kind, Listener listener, void *context)
{
    if (!listener)
        return {};
    // The function pointer and its context are captured by value, so the listener is called with
    // the same context on every event.
    return Subscribe(kind, [listener, context](const SgDocumentEvent &event) { listener(event, context); });
}

SgDocumentSubscription SgDocumentEvents::Subscribe(SgDocumentEventKind kind,
                                                   std::function<void(const SgDocumentEvent &)> listener)
{
    // A null listener or an unknown kind returns an empty token, which takes nothing off when it
    // is dropped.
    const int index = KindIndex(kind, kKindCount);
    if (!listener || index < 0)
        return {};
    // An exception a listener throws is reported and stops neither the
    // others nor the edit that published the event.
    return m_lists[index].Subscribe([listener = std::move(listener)](const SgDocumentEvent &event) {
        try {
            listener(event);
        } catch (const std::exception &error) {
            SgDiagError("Document", "a listener of document event %d failed: %s", static_cast<int>(event.kind),
                        error.what());
        } catch (...) {
            SgDiagError("Document", "a listener of document event %d failed", static_cast<int>(event.kind));
        }
    });
}

void SgDocumentEvents::Publish(const SgDocumentEvent &event) const
{
    // The list holds its listeners for the whole round: a listener may close
    // the document's last panel, or even the document, while it runs.
    const int index = KindIndex(event.kind, kKindCount);
    // An event of an unknown kind reaches nobody.
    if (index >= 0)
        m_lists[index].Notify(event);
}

int SgDocumentEvents::GetListenerCount(SgDocumentEventKind kind) const
{
    const int index = KindIndex(kind, kKindCount);
    // An unknown kind has no listeners, so the count is 0 rather than an error.
    return index >= 0 ? m_lists[index].GetCount() : 0;
}

namespace {

// Slots 0 and 1 have kinds of their own, and every other slot shares kToolNotice. For example,
// slots 2 and 5 both publish kToolNotice and are told apart only by event.slot.
SgDocumentEventKind ToolEventKind(int slot)
{
    switch (slot) {
    case 0:
        return SgDocumentEventKind::kToolStarted;
    case 1:
        return SgDocumentEventKind::kToolFinished;
    default:
        return SgDocumentEventKind::kToolNotice;
    }
}

} // namespace

void SgDocumentEvents::SetToolNotify(int slot, ToolNotifyFn fn)
{
    if (slot < 0 || slot >= kToolNotifySlots)
        return;
    m_toolNotify[slot] = fn;
    // The old subscription is dropped before the new one is made, so a slot never has two
    // callbacks. Passing a null fn only clears the slot.
    m_toolNotifyTokens[slot].Reset();
    if (!fn)
        return;
    m_toolNotifyTokens[slot] = Subscribe(ToolEventKind(slot), [fn, slot](const SgDocumentEvent &event) {
        // The shared kToolNotice list holds the callbacks of several slots, so each callback
        // answers only to its own slot.
        if (event.slot == slot)
            fn(event.document, event.code, event.tool);
    });
}

SgDocumentEvents::ToolNotifyFn SgDocumentEvents::GetToolNotify(int slot) const
{
    return slot >= 0 && slot < kToolNotifySlots ? m_toolNotify[slot] : nullptr;
}

void SgDocumentEvents::NotifyTool(int slot, int code, void *tool)
{
    SgDocumentEvent event;
    event.kind = ToolEventKind(slot);
    event.document = m_pDocument;
    event.tool = tool;
    event.code = code;
    event.slot = slot;
    Publish(event);
}

void SgDocumentEvents::SetViewerChangedCallback(ViewerChangedFn fn)
{
    m_pfnViewerChanged = fn;
    m_viewerChangedToken.Reset();
    if (fn)
        m_viewerChangedToken = Subscribe(SgDocumentEventKind::kViewerChanged, [this, fn](const SgDocumentEvent &) {
            fn(m_pDocument);
        });
}

void SgDocumentEvents::NotifyViewerChanged(SgViewer *active)
{
    SgDocumentEvent event;
    event.kind = SgDocumentEventKind::kViewerChanged;
    event.document = m_pDocument;
    event.viewer = active;
    Publish(event);
}

void SgDocumentEvents::NotifySelectionChanged()
{
    SgDocumentEvent event;
    event.kind = SgDocumentEventKind::kSelectionChanged;
    event.document = m_pDocument;
    Publish(event);
}

void SgDocumentEvents::NotifySceneChanged(SgNode *node)
{
    SgDocumentEvent event;
    event.kind = SgDocumentEventKind::kSceneChanged;
    event.document = m_pDocument;
    event.node = node;
    Publish(event);
}

void SgDocumentEvents::PublishText(SgDocumentEventKind kind, const std::string &text, int value)
{
    SgDocumentEvent event;
    event.kind = kind;
    event.document = m_pDocument;
    // The text points into the caller's string, so it is valid only until Publish returns. A
    // listener that keeps it must copy it.
    event.text = text.c_str();
    event.code = value;
    Publish(event);
}

void SgDocumentEvents::NotifyCustomEvent(const std::string &text, int value)
{
    PublishText(SgDocumentEventKind::kCustomEvent, text, value);
}

void SgDocumentEvents::NotifyEditDone(const std::string &text)
{
    PublishText(SgDocumentEventKind::kEditDone, text, 0);
}

void SgDocumentEvents::SetFieldEditCallback(FieldEditFn fn)
{
    m_pfnFieldEdit = fn;
    m_fieldEditToken.Reset();
    if (fn)
        m_fieldEditToken = Subscribe(SgDocumentEventKind::kFieldEdited, [fn](const SgDocumentEvent &event) {
            // event.edit points at the local record built in ReportFieldEdit, which is set for
            // every kFieldEdited event that ReportFieldEdit publishes.
            const SgFieldEdit &edit = *event.edit;
            fn(event.document, edit.values, edit.valueCount, edit.kind, edit.fieldCount, edit.fields, edit.index,
               edit.mode);
        });
}

void SgDocumentEvents::ReportFieldEdit(const double *values, int valueCount, int kind, int fieldCount,
                                 SgField *const *fields, int index, int mode)
{
    // The record lives on this stack frame, so listeners must copy any values they keep beyond the
    // call.
    const SgFieldEdit edit{values, valueCount, kind, fieldCount, fields, index, mode};
    SgDocumentEvent event;
    event.kind = SgDocumentEventKind::kFieldEdited;
    event.document = m_pDocument;
    event.edit = &edit;
    Publish(event);
}
