#pragma once
#include <vector>
#include "facade/DrevonExport.h"
// The selection and clipboard commands of the facade: selecting all, none
// or the rest, grouping, deleting, copying and pasting, undo and redo, and
// walking the selection through the scene tree, and the highlight colour.
// What they act on is the document's selection handler and copy buffer; the
// family keeps no state but the key point a host's last undo mark opened.

class SgDocument;
class SgObject;
class SgSelectionHandler;

namespace drevon {

class Creation;
class Workspace;

class DREVON_API SelectionEditing {
public:
    SelectionEditing(Workspace &workspace, Creation &creation);
    SelectionEditing(const SelectionEditing &) = delete;
    SelectionEditing &operator=(const SelectionEditing &) = delete;

    // 0 all, 1 none, 2 invert.
    void ChangeSelection(int how);
    bool MoreThanOneSelected(int button);
    bool NonemptySelection(int button);
    void GroupSelection();
    void UnGroupSelection();
    int AttachToGroup(SgObject *group, SgObject *object, bool link);
    void AttachToGroupSelection(bool link);
    int DetachFromGroup(SgObject *object);
    // Whether the object is a member of the group object: held by its
    // content (the inner group, or the operands of its Boolean).
    static bool IsInGroup(const SgObject *group, const SgObject *object);
    // Takes a member of the group out into the group's own parent, where it
    // keeps its place in the world; 0, with nothing changed, for an object
    // that is no member or a group that stands in no parent.
    int DetachFromGroup(SgObject *group, SgObject *object);
    void DetachSelection();
    // Every selected object in one undo step; nothing while sub-objects are edited.
    void OnDeleteSelection();
    void OnClone(bool deep);
    // Independent copies of the copied objects, selected.
    void OnPasteClone();
    // Instances that show the copied objects themselves (a change of the
    // object shows in each), selected; the objects are not touched.
    void OnPasteLinked();
    bool UpdateClonePaste(int button);
    // The edit commands, in the order of their buttons (Undo to Paste).
    enum EditCommand : int { kUndo, kRedo, kGroup, kUngroup, kDelete, kCopy, kPaste };
    void Edit(EditCommand command);
    void Undo(bool redo);
    // What a host's UndoOp asks for (its numbers are these codes).
    enum UndoOpCode : int {
        kStartKeyPoint = 0,
        kStartKeyPointAlso = 1,
        kPauseRecording = 2,
        kResumeRecording = 3,
        kResetUndo = 4,
    };
    void UndoOp(int op);
    bool CanUndo(bool redo);
    // Where a navigation moves the selection, in the order of its buttons.
    enum NavigationStep : int { kNextSibling, kPreviousSibling, kFirstChild, kParent };
    void Go(NavigationStep step);
    // Whether every selected object has somewhere to go.
    bool CanGo(NavigationStep step);
    // Asks for a colour (platform/SgChoosers.h) starting at the highlight's;
    // the chosen one becomes the selection's highlight. Cancel changes nothing.
    void OnChangeSelectionColor();

private:
    SgSelectionHandler *Selection() const;
    // Copies or linked instances of the copy buffer's objects, selected.
    void Paste(bool linked);
    void SelectPasted(const std::vector<SgObject *> &pasted);

    Workspace &m_workspace;
    Creation &m_creation;
    // The key point the host's last UndoOp mark opened, and in which
    // document: the next mark ends it before it opens its own.
    const SgDocument *m_hostKeyPointDocument = nullptr;
    int m_hostKeyPoint = 0;
};

} // namespace drevon
