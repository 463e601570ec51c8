/*
 * Reads an event action's pending message and forwards handler removal to the action class.
 */
#include "engine/viewer/SgViewerEventSource.h"

#include "engine/viewer/SgEvent.h"
#include "engine/viewer/SgHandleEventAction.h"

int SgViewerEventSource::ReadMessage(SgHandleEventAction *action) const
{
    // Null action or event yields kNoMessage.
    return action && action->m_pEvent ? action->m_pEvent->m_nMessage : kNoMessage;
}

void SgViewerEventSource::HandlerGone(SgEventHandler *handler) const
{
    SgHandleEventAction::ForgetHandler(handler);
}
