#include "engine/document/SgUndoInfo.h"

#include <algorithm>
#include <vector>

#include "engine/core/SgField.h"
#include "engine/core/SgFieldChange.h"
#include "engine/core/SgGroup.h"
#include "engine/core/SgNode.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/core/SgKeyPoint.h"
#include "engine/nodes/properties/SgTransform.h"

namespace {
// A reference is only taken on an object whose lifetime is already counted:
// adding the first reference to an uncounted one would make the record its
// owner and free an object whose maker has yet to hand it to a parent.
template <class T>
SgRef<T> KeepIfCounted(T *object)
{
    return object && object->GetRefCount() > 0 ? SgRef<T>(object) : SgRef<T>();
}

SgGroup *AsGroup(SgNode *node)
{
    return node && node->IsGroup() ? static_cast<SgGroup *>(node) : nullptr;
}

SgObject *AsObject(SgNode *node)
{
    return node && node->IsDerivedFrom(SgObject::ClassID()) ? static_cast<SgObject *>(node) : nullptr;
}

// The entries the group holds of the child, as the child's fathers count
// them (a group holding a node twice is its father twice).
int EntriesOf(const SgNode *group, const SgNode *child)
{
    if (!group || !child)
        return 0;
    const SgFatherList &fathers = child->GetFatherList();
    return static_cast<int>(std::count(fathers.begin(), fathers.end(), group));
}
} // namespace

SgUndoInfo::SgUndoInfo(Type, SgField *field, void *before, void *after, ReleaseFn release)
    : m_type(kField), m_pField(field), m_pBefore(before), m_pAfter(after), m_release(std::move(release))
{
    if (m_pField)
        m_keepContainer = KeepIfCounted(m_pField->GetContainer());
}

SgUndoInfo::SgUndoInfo(SgField *field, std::unique_ptr<SgFieldChange> change)
    : m_type(kField), m_pField(field), m_pChange(std::move(change))
{
    if (m_pField)
        m_keepContainer = KeepIfCounted(m_pField->GetContainer());
}

SgUndoInfo::SgUndoInfo(int operation, SgNode *group, SgNode *child, SgNode *previousSibling, int index)
    : m_type(kChildList), m_iOperation(operation), m_pGroup(group), m_pChild(child), m_pPrevious(previousSibling),
      m_iIndex(index), m_keepGroup(KeepIfCounted(group)), m_keepPrevious(KeepIfCounted(previousSibling))
{
    if (const SgGroup *list = AsGroup(group); list && index < 0)
        m_iIndex = previousSibling ? list->IndexOf(previousSibling) + 1 : 0;
    // Recorded once the change is made: an added child's entry is counted.
    m_iEntriesWhileOut = EntriesOf(group, child) - (operation == kChildAdded ? 1 : 0);
}

SgUndoInfo::SgUndoInfo(SgFieldMngr *subject, ApplyFn apply)
    : m_type(kAction), m_keepSubject(KeepIfCounted(subject)), m_apply(std::move(apply))
{
}

SgUndoInfo::~SgUndoInfo()
{
    if (m_type == kAction)
        return;
    if (m_type == kField) {
        Free(m_pAfter);
        Free(m_pBefore);
        // A change may hold node elements: they go while the field's node is kept.
        m_pChange.reset();
        return;
    }
    if (!m_pChild)
        return;
    if (m_iOperation == kChildDeleted) {
        // A deleted child that dies with its record must not record its own end.
        SgNode *child = m_pChild.get();
        const bool survives = child->GetRefCount() > 1;
        child->DisableUndo();
        m_pChild.reset();
        if (survives)
            child->EnableUndo();
    } else {
        m_pChild.reset();
    }
}

void SgUndoInfo::Free(void *&buffer)
{
    if (buffer && m_release)
        m_release(buffer);
    // Without a release function the buffer's type is unknown here; the
    // object model always gives one, so nothing else is freed blindly.
    buffer = nullptr;
}

void SgUndoInfo::TakeAfter(SgUndoInfo &other)
{
    if (&other == this || other.m_pAfter == m_pAfter || !HoldsWholeValues() || !other.HoldsWholeValues())
        return;
    Free(m_pAfter);
    m_pAfter = other.m_pAfter;
    other.m_pAfter = nullptr;
    // The buffer now freed here must be freed the way its maker said.
    if (!m_release)
        m_release = other.m_release;
}

std::size_t SgUndoInfo::GetHeldBytes() const
{
    if (m_type != kField)
        return 0;
    if (m_pChange)
        return m_pChange->HeldBytes();
    return m_pField ? m_pField->UndoBufferBytes(m_pBefore) + m_pField->UndoBufferBytes(m_pAfter) : 0;
}

void SgUndoInfo::Undo()
{
    if (m_type == kAction) {
        if (m_apply)
            m_apply(false);
        return;
    }
    if (m_type == kField) {
        if (m_pField && m_pChange)
            m_pChange->Apply(*m_pField, false);
        else if (m_pField && m_pBefore)
            m_pField->SetValuePtr(m_pBefore, -1, false, false);
        return;
    }
    if (m_iOperation == kChildAdded)
        UnlinkChild();
    else
        RelinkChild();
}

void SgUndoInfo::Redo()
{
    if (m_type == kAction) {
        if (m_apply)
            m_apply(true);
        return;
    }
    if (m_type == kField) {
        if (m_pField && m_pChange)
            m_pChange->Apply(*m_pField, true);
        else if (m_pField && m_pAfter)
            m_pField->SetValuePtr(m_pAfter, -1, false, false);
        return;
    }
    if (m_iOperation == kChildAdded)
        RelinkChild();
    else
        UnlinkChild();
}

bool SgUndoInfo::ChildHeldOnce() const
{
    return EntriesOf(m_pGroup, m_pChild.get()) <= 1;
}

SgGroup *SgUndoInfo::UnlinksFromPlainGroup(bool forward) const
{
    return PlainGroupChanged(forward, false);
}

SgGroup *SgUndoInfo::LinksIntoPlainGroup(bool forward) const
{
    return PlainGroupChanged(forward, true);
}

SgGroup *SgUndoInfo::PlainGroupChanged(bool forward, bool links) const
{
    if (m_type != kChildList || !m_pChild || ((m_iOperation == kChildAdded) == forward) != links)
        return nullptr;
    // An object forgets its pointers to what it loses: its records go one by one.
    return AsObject(m_pGroup) ? nullptr : AsGroup(m_pGroup);
}

// Both directions work on the very group that recorded the change, through the
// group's own list operations, so that an object's redirection of new children
// into its inner group cannot send the child somewhere else on replay.
void SgUndoInfo::RelinkChild()
{
    SgGroup *group = AsGroup(m_pGroup);
    // Back already (an unrecorded change put it there): not twice. A node
    // the group holds in other entries too still comes back to this one.
    // Undoing the deletion of thousands of children asks this of each: the
    // fathers answer it, not a search of the list.
    if (!group || !m_pChild || EntriesOf(group, m_pChild) > m_iEntriesWhileOut)
        return;
    SgUndoRecordingPause pause(group->GetDocument());
    const std::vector<SgNode *> &children = group->GetChildList();
    // Its old place when the entry it followed still stands just before it
    // (where that entry's node is held more than once, only the index
    // tells which).
    const bool placeKept = m_pPrevious && m_iIndex > 0 && static_cast<size_t>(m_iIndex) <= children.size() &&
                           children[static_cast<size_t>(m_iIndex) - 1] == m_pPrevious;
    if (placeKept && group->SgGroup::InsertChildrenAt({{static_cast<size_t>(m_iIndex), m_pChild.get()}})) {
        // Back in its place.
    } else if (m_pPrevious && group->IndexOf(m_pPrevious) >= 0)
        group->SgGroup::AddChildAfter(m_pChild, m_pPrevious);
    else if (m_pPrevious && m_iIndex >= static_cast<int>(children.size()))
        group->SgGroup::AddChildAfter(m_pChild, nullptr);
    else if (m_pPrevious && m_iIndex > 0)
        group->SgGroup::AddChildBefore(m_pChild, children[static_cast<size_t>(m_iIndex)]);
    else
        group->SgGroup::AddChildBefore(m_pChild, nullptr);
    // An object keeps a pointer to its transform; a transform put back takes
    // that place again so the object does not make a second one.
    SgObject *object = AsObject(m_pGroup);
    if (object && !object->GetTransform(false) && m_pChild->GetClassID() == SgTransform::ClassID())
        object->SetTransform(static_cast<SgTransform *>(m_pChild.get()));
}

void SgUndoInfo::UnlinkChild()
{
    SgGroup *group = AsGroup(m_pGroup);
    if (!group || !m_pChild)
        return;
    SgUndoRecordingPause pause(group->GetDocument());
    // An object forgets its pointers to a property node it loses.
    if (SgObject *object = AsObject(m_pGroup)) {
        object->DeletePropertyNode(m_pChild);
        return;
    }
    // The entry the change made or took: after the sibling it followed, or
    // at its index; a node held twice keeps its other entry.
    const int after = m_pPrevious ? group->IndexOf(m_pPrevious) : -1;
    const std::vector<SgNode *> &children = group->GetChildList();
    const int at = after >= 0 && static_cast<size_t>(after) + 1 < children.size() &&
                           children[static_cast<size_t>(after) + 1] == m_pChild.get()
                       ? after + 1
                       : m_iIndex;
    group->SgGroup::DeleteChildAt(m_pChild, at);
}
