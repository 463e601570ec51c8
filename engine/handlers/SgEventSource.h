#pragma once
// What event handlers ask of the event action that carries the window's
// events, which the viewer layer defines above them: the window message of the
// action's current event, and to forget a handler that goes away. The viewer
// layer installs its implementation while the event action registers
// (engine/viewer/SgViewerEventSource). With none installed a handler handles
// nothing and its going away concerns no action.
#include "engine/core/NodaraExport.h"

class SgEventHandler;
class SgHandleEventAction;

class NODARA_API SgEventSource {
public:
    // The message read for an action that carries no event.
    static constexpr int kNoMessage = 0;

    virtual ~SgEventSource() = default;

    // The window message of the action's current event; kNoMessage for an
    // action without one.
    virtual int ReadMessage(SgHandleEventAction *action) const = 0;
    // Every event action that names the handler as the one holding the
    // events forgets it: the handler is going away.
    virtual void HandlerGone(SgEventHandler *handler) const = 0;

    // Process-wide wiring, installed once at class initialisation: each call
    // names the action or the handler it is about, so every viewer of every
    // control shares it safely. Null uninstalls.
    static void Install(const SgEventSource *source);
    // The installed source, or null.
    static const SgEventSource *Installed() { return s_pInstalled; }

private:
    static const SgEventSource *s_pInstalled;
};
