/*
 * Carries one input event through a scene so that event handler nodes can respond to it. Apply
 * first offers the event to the grabbing tool; if the tool does not stop it, the action traverses
 * the tree. A handler marked as postponed is only recorded in one of two state slots on the way
 * down and runs when its enclosing separator closes. The first non-zero result from any handler
 * ends the handling for that event. A process-wide set of live actions lets a handler that goes
 * away be cleared from every action's tool, and each action caches one pick action per event and
 * pick size.
 */
#include "engine/viewer/SgHandleEventAction.h"

#include <set>

#include "engine/core/SgElementClasses.h"
#include "engine/render/SgRayPickAction.h"
#include "engine/core/SgState.h"
#include "engine/core/SgGroup.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/core/SgSeparator.h"
#include "engine/viewer/SgEvent.h"
#include "engine/viewer/SgViewer.h"
#include "engine/viewer/SgViewerEventSource.h"
#include "engine/render/SgViewport.h"
#include "engine/nodes/geometry/SgExtrude.h"
#include "engine/nodes/geometry/SgGeometricShape.h"
#include "engine/nodes/properties/SgBehavior.h"
#include "engine/nodes/properties/SgFont.h"
#include "engine/nodes/properties/SgFormat.h"
#include "engine/nodes/properties/SgShapeHints.h"
#include "engine/handlers/SgEventHandler.h"
#include "engine/actions/SgPickedPoint.h"
#include "engine/viewer/SgToolLinkCalls.h"
#include "engine/viewer/SgGLWindow.h"
#include "platform/SgError.h"

SG_ACTION_SOURCE(SgHandleEventAction, "SgHandleEventAction")

namespace {
// Every event action alive, so that a handler that goes away while one of
// them names it as the grabbing handler is forgotten there.
std::set<SgHandleEventAction *> &LiveActions()
{
    // Created on first use and never destroyed; constructors and destructors keep its membership
    // exact.
    static std::set<SgHandleEventAction *> actions;
    return actions;
}

} // namespace

// Clears the tool in every action currently alive, not only in one action.
void SgHandleEventAction::ForgetHandler(SgEventHandler *handler)
{
    for (SgHandleEventAction *action : LiveActions()) {
        if (action->GetTool() == handler)
            action->SetTool(nullptr);
    }
}

void SgHandleEventAction::InitTables(ClassTables &tables)
{
    // Any node class not listed falls back to SgNode's entry and is skipped. The listed classes
    // traverse their children, while separators, geometric shapes and handlers get their own
    // visitors.
    tables.Visit(SgNode::ClassID(), VisitNothing);
    tables.Visit(SgGroup::ClassID(), VisitDefault);
    tables.Visit(SgSeparator::ClassID(), VisitSeparator);
    tables.Visit(SgObject::ClassID(), VisitDefault);
    tables.Visit(SgFormat::ClassID(), VisitDefault);
    tables.Visit(SgFont::ClassID(), VisitDefault);
    tables.Visit(SgShapeHints::ClassID(), VisitDefault);
    tables.Visit(SgBehavior::ClassID(), VisitDefault);
    tables.Visit(SgGeometricShape::ClassID(), VisitGeometricShape);
    tables.Visit(SgEventHandler::ClassID(), VisitHandler);
    tables.Enable<TransformElement>();
    tables.Enable<PostponedHandlerElement>();
    tables.Enable<PostponedHandler1Element>();
    tables.Enable<SelcctionBehaviorElement>();
    // The handlers read the window message of the event this action carries.
    static const SgViewerEventSource source;
    SgEventSource::Install(&source);
    // The tools below the viewer pick, capture and redraw through it.
    SgToolLinkCalls::Install();
}

SgHandleEventAction::SgHandleEventAction()
{
    InitState();
    LiveActions().insert(this);
}

SgHandleEventAction::~SgHandleEventAction()
{
    LiveActions().erase(this);
    delete m_pPick;
}

// Call this before each new event: it drops the cached pick and clears the stop flag left by the
// previous event.
void SgHandleEventAction::NewEvent()
{
    delete m_pPick;
    m_pPick = nullptr;
    m_nTerminate = 0;
}

bool SgHandleEventAction::Apply(SgNode *root)
{
    m_pState->Init(nullptr);
    m_pRoot = root;
    // An active tool sees the event first, and a non-zero result skips the traversal. An inactive
    // tool with a stop flag still set from an earlier Apply also skips it.
    if (m_pTool) {
        if (m_pTool->IsActive()) {
            m_nTerminate = m_pTool->HandleFunc(this);
            if (m_nTerminate)
                return true;
        } else if (m_nTerminate) {
            return true;
        }
    }
    if (!root)
        return true;
    return SgAction::Apply(root);
}

SgRayPickAction *SgHandleEventAction::GetPickAction(double size)
{
    // Reuse requires an exactly equal size; any other size deletes the cached pick and builds a
    // new one.
    if (m_pPick && m_dPickSize == size)
        return m_pPick;
    delete m_pPick;
    m_pPick = nullptr;
    // The old pick is already gone when this throws, so the cache is left empty.
    if (!m_pViewer || m_pViewer->GetViewportCount() == 0)
        throw SgInvalidArgument();
    SgViewport *viewport = m_pViewer->GetViewport(0);
    m_dPickSize = size;
    auto *pick = new SgRayPickAction(viewport);
    pick->m_dPickWidth = size;
    pick->m_dPickHeight = size;
    if (m_pEvent)
        pick->SetWindowPoint(m_pEvent->m_x, m_pEvent->m_y);
    m_pPick = pick;
    // The pick runs once, here, against the viewport's whole tree, with the event's point if there
    // is an event.
    pick->Apply(viewport->GetNodara());
    return pick;
}

void SgHandleEventAction::VisitHandler(SgAction *action, SgNode *node)
{
    auto *self = static_cast<SgHandleEventAction *>(action);
    auto *handler = static_cast<SgEventHandler *>(node);
    // A postponed handler does not run now. The first one goes into the empty first slot, and any
    // later one overwrites the second slot.
    if (handler->IsPostponed()) {
        const SgEventHandler *const *first = PostponedHandlerElement::Get(self->m_pState);
        if (!first || !*first)
            PostponedHandlerElement::Set(self->m_pState, nullptr, handler);
        else
            PostponedHandler1Element::Set(self->m_pState, nullptr, handler);
        return;
    }
    // Once any handler has returned non-zero, later handlers are skipped.
    if (self->m_nTerminate == 0 && handler->IsActive())
        self->m_nTerminate = handler->HandleFunc(self);
}

void SgHandleEventAction::VisitSeparator(SgAction *action, SgNode *node)
{
    auto *self = static_cast<SgHandleEventAction *>(action);
    auto read = [self](bool second) -> SgEventHandler * {
        SgEventHandler *const *value =
            second ? PostponedHandler1Element::Get(self->m_pState) : PostponedHandlerElement::Get(self->m_pState);
        return value ? *value : nullptr;
    };
    self->PushState();
    static_cast<SgGroup *>(node)->SgGroup::DoAction(action);
    // Both slots are read before PopState restores the outside values, so the comparison below can
    // tell which handlers were postponed inside this separator.
    SgEventHandler *stored[2] = {read(false), read(true)};
    self->PopState();
    // A handler that differs from the value outside was postponed inside
    // this separator: its turn has come.
    for (int i = 0; i < 2; ++i) {
        SgEventHandler *handler = stored[i];
        if (handler && handler != read(i == 1) && self->m_nTerminate == 0 && handler->IsActive())
            self->m_nTerminate = handler->HandleFunc(self);
    }
}

void SgHandleEventAction::VisitGeometricShape(SgAction *action, SgNode *node)
{
    auto *shape = static_cast<SgGeometricShape *>(node);
    // An exploded shape shows its operands, whose handlers see the event.
    if (shape->IsExploded() && !shape->IsDerivedFrom(SgExtrude::ClassID()) && shape->GetSeparator()) {
        action->m_CurrentPath.Append(shape->GetSeparator());
        shape->GetSeparator()->DoAction(action);
        action->m_CurrentPath.DeleteLast();
    }
}
