/*
 * Turns an event action into at most one virtual call. HandleFunc asks the installed event source
 * for the action's window message, and DispatchMessage maps that message to the matching On method
 * and returns its answer. The destructor tells the same source that the handler is gone. The
 * constructor switches off undo recording for the handler itself.
 */
#include "engine/handlers/SgEventHandler.h"

#include "engine/handlers/SgEventSource.h"

SG_CLASS_SOURCE(SgEventHandler, SgNode, SgFieldMngr, "SgEventHandler")

SgEventHandler::SgEventHandler()
{
    // What a handler changes on itself is editing state, never an edit of the scene.
    DisableUndo();
}

SgEventHandler::~SgEventHandler()
{
    if (const SgEventSource *source = SgEventSource::Installed())
        source->HandlerGone(this);
}

void SgEventHandler::SetDocumentHack(SgDocument *document)
{
    ForgetOwnDocument();
    JoinDocumentWithMembers(document);
}

int SgEventHandler::HandleFunc(SgHandleEventAction *action)
{
    const SgEventSource *source = SgEventSource::Installed();
    if (!source || !action)
        return 0;
    return DispatchMessage(source->ReadMessage(action), action);
}

int SgEventHandler::DispatchMessage(int message, SgHandleEventAction *action)
{
    // Example: message 513 calls OnLButtonDown. Message 519, the middle button's down, falls to
    // the default and returns 0 without any call.
    switch (message) {
    case kKeyDown:
        return OnKeyDown(action);
    case kKeyUp:
        return OnKeyUp(action);
    case kTimer:
        return OnTimer(action);
    case kMouseMove:
        return OnMouseMove(action);
    case kLButtonDown:
        return OnLButtonDown(action);
    case kLButtonUp:
        return OnLButtonUp(action);
    case kLButtonDblClk:
        return OnLButtonDblClk(action);
    case kRButtonDown:
        return OnRButtonDown(action);
    case kRButtonUp:
        return OnRButtonUp(action);
    case kRButtonDblClk:
        return OnRButtonDblClk(action);
    case kMButtonDblClk:
        return OnMButtonDblClk(action);
    default:
        return 0;
    }
}

