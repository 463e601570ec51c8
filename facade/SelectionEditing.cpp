// The selection and clipboard family: what the Edit and Selection menus do
// to the document's selection, copy buffer and undo list.
#include "facade/SelectionEditing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/actions/SgNodeNavigation.h"
#include "engine/core/SgKeyPoint.h"
#include "engine/core/SgPathList.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgCopy.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentViewers.h"
#include "engine/document/SgUndoHistory.h"
#include "engine/handlers/SgSelectionHandler.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgMaterial.h"
#include "facade/Workspace.h"
#include "facade/CommandRecord.h"
#include "facade/CommandStatus.h"
#include "facade/Creation.h"
#include "platform/SgChoosers.h"

namespace drevon {

namespace {

// Maps a colour channel to a byte: the value is clamped to 0..1, scaled by 255 and rounded to the
// nearest whole number. So 0.5 gives 127.5 and then 128, 1.2 gives 255, and -0.1 gives 0.
std::uint8_t HighlightChannelByte(float value)
{
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

} // namespace

SelectionEditing::SelectionEditing(Workspace &workspace, Creation &creation)
    : m_workspace(workspace), m_creation(creation) {}

// The workspace's selection handler, which can be null. Every method below checks it before using
// it.
SgSelectionHandler *SelectionEditing::Selection() const
{
    return m_workspace.Selection();
}

// ---- Selection ----------------------------------------------------------------------------------

void SelectionEditing::ChangeSelection(int how)
{
    // how 0 selects everything below the scene root, 1 selects nothing and 2 inverts the
    // selection. Any other value changes nothing.
    if (SgSelectionHandler *selection = Selection()) {
        if (how == 0)
            selection->SelectAll(m_workspace.GetRoot());
        else if (how == 1)
            selection->SelectNone();
        else if (how == 2)
            selection->SelectInvert(m_workspace.GetRoot());
    }
    // The redraw happens even when there is no selection handler or `how` matched nothing.
    m_workspace.Redraw();
}

// The argument is ignored. The result is true only for two or more selected paths.
bool SelectionEditing::MoreThanOneSelected(int)
{
    return Selection() && Selection()->GetSelCount() >= 2;
}

bool SelectionEditing::NonemptySelection(int)
{
    return Selection() && Selection()->GetSelCount() >= 1;
}

void SelectionEditing::GroupSelection()
{
    if (Selection())
        Selection()->GroupSelection();
    m_workspace.Redraw();
}

void SelectionEditing::UnGroupSelection()
{
    if (Selection())
        Selection()->UnGroupSelection();
    m_workspace.Redraw();
}

int SelectionEditing::AttachToGroup(SgObject *group, SgObject *object, bool link)
{
    // Returns 1 when the object joined the group. Returns 0 for a null argument or when the object
    // refuses.
    if (!group || !object)
        return 0;
    // The object is attached through a path built up from the group's node and cut with
    // CutToRoot(0), not through the group pointer itself.
    SgPath path;
    path.CreateFromNode(group);
    path.CutToRoot(0);
    return object->AttachToGroup(path, link) ? 1 : 0;
}

void SelectionEditing::AttachToGroupSelection(bool link)
{
    if (Selection())
        Selection()->AttachToGroupSelection(link);
    m_workspace.Redraw();
}

int SelectionEditing::DetachFromGroup(SgObject *)
{
    return 1;
}

namespace {
// The group that holds the object in its content, when the object is a
// member of `group`; null otherwise.
SgGroup *HolderIn(const SgObject *group, const SgObject *object)
{
    if (!group || !object)
        return nullptr;
    // A member can hang under three holders: the group itself, its inner group or its group
    // holder. A father of the object counts only when it is one of these and is a group.
    const SgNode *holders[] = {group, group->GetInnerGroup(), group->GetGroupHolder(true)};
    // The first matching father wins. An object held twice is reported through whichever father
    // comes first in its list.
    for (SgNode *father : object->GetFatherList())
        for (const SgNode *holder : holders)
            if (holder && father == holder && father->IsGroup())
                return static_cast<SgGroup *>(father);
    return nullptr;
}
} // namespace

bool SelectionEditing::IsInGroup(const SgObject *group, const SgObject *object)
{
    return HolderIn(group, object) != nullptr;
}

int SelectionEditing::DetachFromGroup(SgObject *group, SgObject *object)
{
    // Returns 0 when the object is no member of `group`. Nothing is redrawn then.
    SgGroup *holder = HolderIn(group, object);
    if (!holder)
        return 0;
    SgGroup *parent = nullptr;
    // The object's new parent is the first of the group's fathers that is a group. A group with no
    // such father returns 0 before anything changes.
    for (SgNode *father : group->GetFatherList())
        if (father->IsGroup()) {
            parent = static_cast<SgGroup *>(father);
            break;
        }
    if (!parent)
        return 0;
    // The path down to the object through the holder it leaves, so that
    // its place in the world is measured where it stands.
    SgPath path;
    path.CreateFromNode(holder);
    path.CutToRoot(0);
    path.Append(object);
    const int done = SgObject::DetachFromGroup(path, parent) ? 1 : 0;
    // A redraw happens once the detach has been tried, whether it worked or not.
    m_workspace.Redraw();
    return done;
}

void SelectionEditing::DetachSelection()
{
    if (Selection())
        Selection()->DetachGroupSelection();
    m_workspace.Redraw();
}

namespace {

} // namespace

void SelectionEditing::OnDeleteSelection()
{
    SgDocument *document = m_workspace.GetDocument();
    SgSelectionHandler *selection = Selection();
    if (!selection)
        return;
    // Sub-object deletion belongs to the sub-object tool, which is not
    // offered here; while it edits, objects are not deleted under it.
    if (selection->m_bSubObject)
        return;
    // Each selected path gives its object, and paths without one are skipped.
    std::vector<const SgNode *> deleted;
    for (POSITION at = selection->GetPathList().GetFirst(); at;)
        if (const SgNode *object = selection->GetPathList().GetNext(at).GetObject(true))
            deleted.push_back(object);
    // The text naming the objects is made before Delete runs, while the collected objects are
    // still in the scene.
    const std::string what = WhatObjects(deleted);
    {
        // Every selected object goes in one step to undo.
        SgKeyPoint step(document);
        selection->Delete();
    }
    // With nothing selected, nothing is said as done. The redraw still happens.
    if (!deleted.empty())
        m_workspace.SetDoneText(what + " deleted");
    m_workspace.Redraw();
}

void SelectionEditing::OnClone(bool deep)
{
    SgDocument *document = m_workspace.GetDocument();
    if (!document || !Selection())
        return;
    // The path list is taken by value, so cloning works on a copy of the selection.
    const SgPathList list = Selection()->GetPathList();
    SgCopy *copy = document->GetCopyBuffer();
    // The copy mode is set even when the selection is empty. In that case the buffer keeps its
    // earlier content under the new mode.
    copy->SetCopyMode(deep);
    if (!list.IsEmpty())
        copy->Clone(list);
}

void SelectionEditing::OnPasteClone()
{
    Paste(false);
}

void SelectionEditing::OnPasteLinked()
{
    Paste(true);
}

void SelectionEditing::Paste(bool linked)
{
    SgDocument *document = m_workspace.GetDocument();
    if (!document)
        return;
    SgCopy *copy = document->GetCopyBuffer();
    // The copy buffer gets the current selection handler before it pastes. That handler may be
    // null.
    copy->SetSelectionHandler(Selection());
    SgSeparator *root = m_workspace.GetRoot();
    // `linked` pastes through PasteClone, and otherwise through Paste, both under the scene root.
    const std::vector<SgObject *> pasted = linked ? copy->PasteClone(root) : copy->Paste(root);
    if (!pasted.empty())
        m_workspace.SetDoneText(WhatObjects({pasted.begin(), pasted.end()}) + " pasted");
    SelectPasted(pasted);
}

void SelectionEditing::SelectPasted(const std::vector<SgObject *> &pasted)
{
    // What was pasted is what the next move or delete acts on.
    if (SgSelectionHandler *selection = Selection(); selection && !pasted.empty()) {
        // An empty paste leaves the selection as it was. Otherwise each pasted object is selected
        // by the path from the scene root down to it.
        selection->DeselectAll();
        for (SgObject *object : pasted) {
            SgPath path(*m_workspace.GetRoot());
            path.Append(object);
            selection->Select(path, 0);
        }
    }
    m_workspace.Redraw();
}

bool SelectionEditing::UpdateClonePaste(int)
{
    SgDocument *document = m_workspace.GetDocument();
    // Paste is offered only when the copy buffer holds at least one entry.
    return document && document->GetCopyBuffer()->GetCount() > 0;
}

void SelectionEditing::Edit(EditCommand command)
{
    switch (command) {
    case kUndo:
        Undo(false);
        break;
    case kRedo:
        Undo(true);
        break;
    case kGroup:
        GroupSelection();
        break;
    case kUngroup:
        UnGroupSelection();
        break;
    case kDelete:
        OnDeleteSelection();
        break;
    case kCopy:
        OnClone(false);
        break;
    case kPaste:
        OnPasteClone();
        break;
    }
    // Each command redraws on its own as well. This redraw also covers the case where an undo
    // returned early.
    m_workspace.Redraw();
}

void SelectionEditing::Undo(bool redo)
{
    SgDocument *document = m_workspace.GetDocument();
    if (!document)
        return;
    SgSelectionHandler *selection = Selection();
    // Order matters here. The sub-object tool is removed and the manipulator restored first. Then
    // a drawing under way is dropped and the call ends without touching the history. Only after
    // that is the creation tool removed.
    if (selection && selection->m_bSubObject) {
        m_creation.DeleteActiveTool();
        m_creation.RestoreManipulator();
    }
    // An object being drawn is no step of the undo list yet: undoing drops
    // it and nothing else.
    if (m_creation.DropCreationUnderWay())
        return;
    // Otherwise undoing returns to selecting.
    if (m_creation.GetCreationButton() != 0)
        m_creation.DeleteActiveTool();
    // The selection is emptied before the history moves, so after an undo or redo nothing is
    // selected.
    if (selection)
        selection->DeselectAll();
    if (redo)
        document->History().Redo();
    else
        document->History().Undo();
    m_workspace.Redraw();
}

void SelectionEditing::UndoOp(int op)
{
    SgDocument *document = m_workspace.GetDocument();
    if (!document)
        return;
    switch (op) {
    // Both start requests behave the same way.
    case kStartKeyPoint:
    case kStartKeyPointAlso: {
        // A host marks where each of its steps starts and never says where
        // one ends: were its key points left open, each mark would only
        // deepen the first one, and every later edit would join that one
        // step (two settings of one field even merging into one record).
        // So a mark first ends the key point the previous mark opened,
        // when that one is still the open one.
        SgUndoHistory &history = document->History();
        // The stored key point is only trusted for the document it came from. It is ended only
        // when it is still the open one. For example, mark A opens key point 5, and the next mark
        // finds 5 open, ends it and opens 6. If an edit in between left key point 7 open, that one
        // is not ended by the mark.
        if (m_hostKeyPointDocument == document && m_hostKeyPoint > 0 && history.GetOpenKeyPoint() == m_hostKeyPoint)
            history.EndKeyPoint();
        m_hostKeyPoint = history.StartKeyPoint();
        m_hostKeyPointDocument = document;
        break;
    }
    case kPauseRecording:
        document->SetUndoRecording(false);
        break;
    case kResumeRecording:
        document->SetUndoRecording(true);
        break;
    case kResetUndo:
        document->History().ResetUndo();
        break;
    // Unknown operations are ignored.
    default:
        break;
    }
}

bool SelectionEditing::CanUndo(bool redo)
{
    SgDocument *document = m_workspace.GetDocument();
    if (!document)
        return false;
    // Each answer comes straight from the history: redo checks whether the redo stack is
    // non-empty, and undo checks the undo stack.
    return redo ? document->History().IsRedoStackNonEmpty() : document->History().IsUndoStackNonEmpty();
}

void SelectionEditing::Go(NavigationStep step)
{
    if (SgSelectionHandler *selection = Selection()) {
        // The navigation works on a copy of the current path list. An empty selection or an
        // unknown step moves nothing but still redraws.
        SgNodeNavigation navigation(selection);
        const SgPathList list = selection->GetPathList();
        switch (step) {
        case kNextSibling:
            navigation.NavigateToSibling(list, true);
            break;
        case kPreviousSibling:
            navigation.NavigateToSibling(list, false);
            break;
        case kFirstChild:
            navigation.NavigateToSon(list);
            break;
        case kParent:
            navigation.NavigateToParent(list);
            break;
        }
    }
    m_workspace.Redraw();
}

bool SelectionEditing::CanGo(NavigationStep step)
{
    SgSelectionHandler *selection = Selection();
    // The answer is true only when every selected path can take the step. The first path that
    // cannot take it gives false. An empty selection gives false.
    if (!selection || selection->GetSelCount() == 0)
        return false;
    SgNodeNavigation navigation(selection);
    const SgPathList &list = selection->GetPathList();
    POSITION position = list.GetFirst();
    while (position) {
        SgPath path = list.GetNext(position);
        SgPath target;
        // For siblings, GetSibling's own answer decides. For the first child and the parent, the
        // step counts only when it yields a path with nodes.
        if (step == kNextSibling || step == kPreviousSibling) {
            if (!navigation.GetSibling(path, step == kNextSibling))
                return false;
        } else if (step == kFirstChild) {
            navigation.GetSon(path, target);
            if (target.GetNodes().empty())
                return false;
        } else {
            navigation.GetParent(path, target);
            if (target.GetNodes().empty())
                return false;
        }
    }
    return true;
}

// ---- Highlight colour ---------------------------------------------------------------------------

void SelectionEditing::OnChangeSelectionColor()
{
    SgSelectionHandler *selection = Selection();
    if (!selection)
        return;
    // The chooser starts at red unless the highlight material has a diffuse colour. In that case
    // its first colour is converted byte by byte, so (0.5, 0, 1) becomes (128, 0, 255).
    SgRgb8 initial{255, 0, 0};
    if (SgMaterial *material = selection->GetHighlightMaterial(); material && material->m_diffuseColor.GetCount() > 0) {
        const Color &current = material->m_diffuseColor.GetValues().front();
        initial = SgRgb8{HighlightChannelByte(current.r), HighlightChannelByte(current.g),
                         HighlightChannelByte(current.b)};
    }
    const std::optional<SgRgb8> chosen = ChooseColor(initial);
    // Cancelling the chooser leaves the colour, the selection and the views untouched.
    if (!chosen)
        return;
    // The chosen bytes are divided by 255, so 128 becomes about 0.502, and alpha is always 1. The
    // selection is then re-selected with the new colour, and every viewer of the document is
    // redrawn.
    selection->SetColor(Color(chosen->r / 255.0, chosen->g / 255.0, chosen->b / 255.0, 1.0));
    selection->ReselectAll();
    m_workspace.GetDocument()->Viewers().RedrawAllViewers();
}

} // namespace drevon
