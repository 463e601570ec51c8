#pragma once
// What a document tells the panels, dialogs and controls that show it: the
// selection changed, the scene changed, a tool reported an edited value, the
// active viewer changed, a tool started or finished. Any number of listeners
// hear each kind; each listener is given back its own context, and the token
// Subscribe returns takes the listener off when it goes (or on Reset), so a
// panel that closes simply drops its token. A token may outlive the
// document: it then has nothing left to take off.
//
// Listeners run on the caller's thread, in the order they subscribed. A
// listener may subscribe or unsubscribe (itself or others) while it runs: one
// taken off is not called again, one added hears the next event. An
// exception a listener throws is reported and stops neither the others nor
// the edit that published the event.
#include <array>
#include <functional>
#include <string>

#include "engine/core/NodaraExport.h"
#include "engine/core/SgSubscribers.h"

class SgDocument;
class SgField;
class SgNode;
class SgViewer;

enum class SgDocumentEventKind : int {
    kSelectionChanged = 0,
    kSceneChanged,
    kFieldEdited,
    kViewerChanged,
    kToolStarted,
    kToolFinished,
    // A tool's notice on one of the other slots of SgDocumentEvents::NotifyTool.
    kToolNotice,
    // A text for the host from a dialog or the scene's own logic (the custom
    // spline dialog's wire changes and resets); see SgDocumentEvents::NotifyCustomEvent.
    kCustomEvent,
    // An edit made outside a command ended (a manipulator's drag); the text
    // says what it did, for the status line ("Moved box", "Moved 40 objects").
    kEditDone,
};

// The values a tool shows while it edits (see SgDocumentEvents::ReportFieldEdit).
struct NODARA_API SgFieldEdit {
    const double *values = nullptr;
    int valueCount = 0;
    int kind = 0;
    int fieldCount = 0;
    SgField *const *fields = nullptr;
    int index = 0;
    int mode = 0;
};

struct NODARA_API SgDocumentEvent {
    SgDocumentEventKind kind = SgDocumentEventKind::kSceneChanged;
    SgDocument *document = nullptr;
    // kSceneChanged: the node that changed; null when the whole scene did.
    SgNode *node = nullptr;
    // kViewerChanged: the viewer that is active now (null when none is left).
    SgViewer *viewer = nullptr;
    // Tool events: the object the tool made (or null), the tool's code and
    // the notice slot it used.
    void *tool = nullptr;
    int code = 0;
    int slot = 0;
    // kFieldEdited.
    const SgFieldEdit *edit = nullptr;
    // kCustomEvent: the text (never null; valid while listeners run); its
    // number is in `code`. kEditDone: what the edit did.
    const char *text = nullptr;
};

// Unsubscribes when destroyed or reset; move-only. IsActive: still
// listening (subscribed, not reset, and the document is still there).
using SgDocumentSubscription = SgSubscription;

class NODARA_API SgDocumentEvents {
public:
    using Listener = void (*)(const SgDocumentEvent &event, void *context);
    // The single callbacks of a document's owner (below).
    using ViewerChangedFn = void (*)(SgDocument *document);
    using ToolNotifyFn = void (*)(SgDocument *document, int code, void *tool);
    // What a tool reports after each step of an edit, so that the owner can
    // show the values as they change: the values, how many there are, their
    // kind, the edited fields, the index of the edited value in an array
    // field (0 for single-value fields) and the tool's frame mode. Kind
    // kEditFieldValue: the components of one field's value (a vector, a
    // rotation as axis and angle); kEditDoubleFields: one double per field.
    // The values may be null: the fields then hold them.
    enum FieldEditKind : int { kEditFieldValue = 0, kEditDoubleFields = 4 };
    using FieldEditFn = void (*)(SgDocument *document, const double *values, int valueCount, int kind,
                                 int fieldCount, SgField *const *fields, int index, int mode);

    // The events of `document`, which each one names (none: listener lists
    // alone, as a facade keeps for its hosts). The events only pass the
    // document on.
    explicit SgDocumentEvents(SgDocument *document = nullptr);
    SgDocumentEvents(const SgDocumentEvents &) = delete;
    SgDocumentEvents &operator=(const SgDocumentEvents &) = delete;
    ~SgDocumentEvents();

    // A null listener subscribes nothing (the token is inactive).
    [[nodiscard]] SgDocumentSubscription Subscribe(SgDocumentEventKind kind, Listener listener, void *context);
    [[nodiscard]] SgDocumentSubscription Subscribe(SgDocumentEventKind kind,
                                                   std::function<void(const SgDocumentEvent &)> listener);
    void Publish(const SgDocumentEvent &event) const;
    int GetListenerCount(SgDocumentEventKind kind) const;

    // ---- What the document tells ----------------------------------------------
    // The selection handler calls this after each change of the selection
    // (once per operation, however many paths it changed).
    void NotifySelectionChanged();
    // Tells the listeners which viewer is active now.
    void NotifyViewerChanged(SgViewer *active);
    // The whole scene changed (a new root, a cleared scene, a file read into
    // it), or the node given.
    void NotifySceneChanged(SgNode *node = nullptr);
    // Passes a text (and a number) to whoever hosts the document: the
    // custom-event listeners (kCustomEvent).
    void NotifyCustomEvent(const std::string &text, int value = 0);
    // Tells the kEditDone listeners what an edit outside a command did.
    void NotifyEditDone(const std::string &text);
    // Tells the field-edit listeners.
    void ReportFieldEdit(const double *values, int valueCount, int kind, int fieldCount, SgField *const *fields,
                         int index = 0, int mode = 0);
    // Creation tools call this when they start (slot 0) or finish (slot 1)
    // an object; a finished one that was dropped comes with no object.
    void NotifyTool(int slot, int code, void *tool);

    // ---- The owner's single callbacks ---------------------------------------------
    // Listeners like any other: setting one replaces only what was set
    // through the same call before. The viewer-changed callback is called
    // with the document.
    void SetViewerChangedCallback(ViewerChangedFn fn);
    ViewerChangedFn GetViewerChangedCallback() const { return m_pfnViewerChanged; }
    void SetFieldEditCallback(FieldEditFn fn);
    FieldEditFn GetFieldEditCallback() const { return m_pfnFieldEdit; }
    void SetToolNotify(int slot, ToolNotifyFn fn);
    ToolNotifyFn GetToolNotify(int slot) const;

private:
    static constexpr int kKindCount = static_cast<int>(SgDocumentEventKind::kEditDone) + 1;
    void PublishText(SgDocumentEventKind kind, const std::string &text, int value);
    SgDocument *m_pDocument = nullptr;
    // One list per kind, on the listener lists every level uses.
    std::array<SgSubscribers<const SgDocumentEvent &>, kKindCount> m_lists;
    // The single callbacks and their tokens, which the lists outlive.
    static constexpr int kToolNotifySlots = 8;
    ViewerChangedFn m_pfnViewerChanged = nullptr;
    FieldEditFn m_pfnFieldEdit = nullptr;
    ToolNotifyFn m_toolNotify[kToolNotifySlots] = {};
    SgDocumentSubscription m_viewerChangedToken;
    SgDocumentSubscription m_fieldEditToken;
    SgDocumentSubscription m_toolNotifyTokens[kToolNotifySlots];
};
