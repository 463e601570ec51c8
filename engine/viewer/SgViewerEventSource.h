#pragma once
// The event handlers' source of events: the event actions of the viewers.
// SgHandleEventAction::InitTables installs one while the action registers.
#include "engine/handlers/SgEventSource.h"

class SgViewerEventSource final : public SgEventSource {
public:
    int ReadMessage(SgHandleEventAction *action) const override;
    void HandlerGone(SgEventHandler *handler) const override;
};
