/*
 * Computes where a selected path leads one step up, sideways or down, and moves the selection of a
 * selection handler there. GetParent, GetSibling and GetSon only compute a target path or node.
 * Each Navigate method wraps its step in InFrame, which switches off the handler's path fix-up,
 * clears the current manipulator, and lets the step deselect the old path and select the new one.
 * InFrame then makes the object enclosing the new selection the handler's context parent. Going
 * down expands the object and explodes its Boolean, and going up undoes both, so the two are
 * paired.
 */
#include "engine/actions/SgNodeNavigation.h"

#include "engine/core/SgPathList.h"
#include "engine/actions/SgSelectionHandlerInterface.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/geometry/SgGeometricShape.h"

namespace {

// The Boolean (a user-built procedural shape) the object holds, if any.
SgGeometricShape *BooleanOf(SgObject *object)
{
    // A null object yields null rather than a call on it.
    SgNode *boolean = object ? object->GetBoolean() : nullptr;
    // Only a Boolean that is a geometric shape counts; any other node gives null, so callers skip
    // the explode step.
    return boolean && boolean->IsGeometricShape() ? static_cast<SgGeometricShape *>(boolean) : nullptr;
}

// Puts the handler's path fix-up back however the step ends.
class FixupRestorer {
public:
    // The saved fix-up is taken before clearing, so the destructor can restore the exact value
    // that was in place.
    explicit FixupRestorer(SgSelectionHandlerInterface *handler)
        : m_pHandler(handler), m_fixup(handler->GetPathFixup())
    {
        m_pHandler->SetPathFixup(nullptr);
    }
    // Restores on every exit from the scope, including the early returns of a step.
    ~FixupRestorer() { m_pHandler->SetPathFixup(m_fixup); }
    // Not copyable, so the fix-up is restored once only.
    FixupRestorer(const FixupRestorer &) = delete;
    FixupRestorer &operator=(const FixupRestorer &) = delete;

private:
    SgSelectionHandlerInterface *m_pHandler;
    SgSelectionHandlerInterface::PathFixup m_fixup;
};

} // namespace

void SgNodeNavigation::GetParent(const SgPath &path, SgPath &out) const
{
    // An empty result means there is no parent; NavigateToParent checks for this.
    out = path;
    out.CutToObject(-1, true, false);
    out.CutToObject(0, true, false);
}

SgNode *SgNodeNavigation::GetSibling(SgPath &path, bool next) const
{
    SgSeparator *object = path.GetObject(true);
    SgPath p = path;
    p.CutToObject(-1, true, false);
    // A path with nothing above its object, or with no object, has no siblings.
    if (p.IsEmpty() || !object)
        return nullptr;
    SgNode *last = p.GetLastElement();
    // The root has no enclosing object, so it is itself the container of top-level objects.
    SgNode *container = last->IsRoot() ? last : p.GetObject(true);
    if (!container || !container->IsGroup())
        return nullptr;
    // An object's children are its content, which its child view walks.
    const SgGroup *siblings = static_cast<SgGroup *>(container);
    SgGroup::Position at = siblings->GetChildPosition(object);
    // A falsy position means the object is not a child of this container.
    if (!at)
        return nullptr;
    if (next)
        siblings->GetChildNext(at);
    else
        siblings->GetChildPrev(at);
    SgNode *neighbour = siblings->GetChildAt(at);
    // A neighbour that is not an object ends the step; it is not skipped over to reach a later
    // object.
    return neighbour && neighbour->IsObject() ? neighbour : nullptr;
}

void SgNodeNavigation::GetSon(SgPath &path, SgPath &out) const
{
    SgObject *object = AsSgObject(path.GetObject(true));
    if (!object)
        return;
    SgNode *boolean = nullptr;
    // A group of objects is entered directly; any other object can be entered only through its
    // Boolean.
    if (!object->IsObjectsGroup()) {
        boolean = object->GetBoolean();
        if (!boolean)
            return;
    }
    SgGroup::Position position = object->GetChildFirst();
    // The first child comes from GetChildNext applied to the start position; with no children,
    // `out` stays untouched.
    SgNode *first = object->GetChildNext(position);
    if (!first)
        return;
    SgPath result = path;
    result.CutToObject(0, true, false);
    // The new path runs through the group holder, then the Boolean if there is one, then the first
    // child.
    result.Append(object->GetGroupHolder(false));
    if (boolean)
        result.Append(boolean);
    result.Append(first);
    out = result;
}

template <class Step>
void SgNodeNavigation::InFrame(Step &&step)
{
    SgSelectionHandlerInterface *handler = m_pSelectionHandler;
    // Without a handler there is nothing to select, so the step never runs.
    if (!handler)
        return;
    {
        FixupRestorer restore(handler);
        handler->ClearCurrentManipulator();
        SgPath selected = step(*handler);
        // An empty path means the step selected nothing, so the context parent keeps whatever the
        // step left.
        if (!selected.IsEmpty()) {
            selected.CutToObject(-1, true, false);
            handler->SetContextParent(AsSgObject(selected.GetObject(true)));
        }
    }
    handler->ClearCurrentManipulator();
}

void SgNodeNavigation::NavigateToParent(SgPath &path)
{
    InFrame([&](SgSelectionHandlerInterface &handler) {
        SgPath q;
        GetParent(path, q);
        // A root parent is never selected, so the top level stays the highest level.
        if (q.IsEmpty() || q.GetLastElement()->IsRoot())
            return SgPath();
        handler.Deselect(path, true);
        if (SgObject *object = AsSgObject(path.GetObject(true))) {
            // Leaving a Boolean shows its result again instead of its operands.
            if (SgGeometricShape *boolean = BooleanOf(object))
                boolean->SetExploded(false);
            // Finishes the auto centre align started by NavigateToSon before the object collapses.
            object->FinishAutoCenterAlign();
            object->SetExpanded(false);
        }
        handler.Select(q, kSelectMode);
        return q;
    });
}

void SgNodeNavigation::NavigateToSibling(SgPath &path, bool next)
{
    InFrame([&](SgSelectionHandlerInterface &handler) {
        SgNode *sibling = GetSibling(path, next);
        if (!sibling)
            return SgPath();
        SgPath q = path;
        q.CutToObject(0, true, false);
        q.ReplaceLast(sibling);
        // When the new path holds no object, the context parent is cleared here, and the empty
        // return stops InFrame from setting it again.
        if (!q.GetObject(true)) {
            handler.SetContextParent(nullptr);
            return SgPath();
        }
        handler.Deselect(path, true);
        handler.Select(q, kSelectMode);
        return q;
    });
}

void SgNodeNavigation::NavigateToSon(SgPath &path)
{
    InFrame([&](SgSelectionHandlerInterface &handler) {
        SgPath q;
        GetSon(path, q);
        if (q.IsEmpty())
            return SgPath();
        handler.Deselect(path, true);
        if (SgObject *object = AsSgObject(path.GetObject(true))) {
            object->StartAutoCenterAlign();
            // Entering a Boolean shows its operands.
            if (SgGeometricShape *boolean = BooleanOf(object))
                boolean->SetExploded(true);
            object->SetExpanded(true);
        }
        handler.Select(q, kSelectMode);
        return q;
    });
}

void SgNodeNavigation::NavigateToParent(const SgPathList &paths)
{
    const SgPathList copy(paths);
    for (POSITION pos = copy.GetFirst(); pos;) {
        // A local copy is needed because the single-path methods take a non-const path.
        SgPath path = copy.GetNext(pos);
        NavigateToParent(path);
    }
}

void SgNodeNavigation::NavigateToSibling(const SgPathList &paths, bool next)
{
    const SgPathList copy(paths);
    for (POSITION pos = copy.GetFirst(); pos;) {
        SgPath path = copy.GetNext(pos);
        NavigateToSibling(path, next);
    }
}

void SgNodeNavigation::NavigateToSon(const SgPathList &paths)
{
    const SgPathList copy(paths);
    for (POSITION pos = copy.GetFirst(); pos;) {
        SgPath path = copy.GetNext(pos);
        NavigateToSon(path);
    }
}
