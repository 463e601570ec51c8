/*
 * Hides and shows objects by setting their hide field through the document's selection handler.
 * Each button applies HideOp or UnhideOp to the selected, unselected or all nodes and then redraws
 * the views. OnHideByHit subscribes to selections until one click hides an object; OK, Cancel and
 * closing the dialog reset that subscription.
 */
#include "dialogs/CDisplayDlg.h"

#include "engine/core/SgPath.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentViewers.h"
#include "engine/nodes/object/SgObject.h"

void HideOp::operator()(SgNode *node)
{
    // Nodes that are not SgObject are passed over and keep their fields.
    if (auto *object = dynamic_cast<SgObject *>(node))
        object->m_hide = m_value;
}

void UnhideOp::operator()(SgNode *node)
{
    auto *object = dynamic_cast<SgObject *>(node);
    // Only a hide field equal to m_value is cleared, so with the default 1 an object whose field
    // holds 2 stays hidden.
    if (object && object->m_hide.Get() == m_value)
        object->m_hide = 0;
}

CDisplayDlg::CDisplayDlg(SgDocument *document, void *parent) : CCadDlg(document, kDialogId, parent) {}

void CDisplayDlg::OnHideSelected()
{
    SgSelectionHandler *selection = GetDocument() ? GetDocument()->GetSelectionHandler() : nullptr;
    if (!selection)
        return;
    HideOp hide;
    selection->ApplyToSelection(&hide);
    RedrawViewers();
}

void CDisplayDlg::OnHideUnselected()
{
    SgSelectionHandler *selection = GetDocument() ? GetDocument()->GetSelectionHandler() : nullptr;
    // This needs GetFirstFather to return something, as OnUnhideAll does; OnHideSelected does not
    // ask for it.
    if (!selection || !selection->GetFirstFather())
        return;
    HideOp hide;
    selection->ApplyToUnSelected(&hide);
    RedrawViewers();
}

void CDisplayDlg::OnUnhideAll()
{
    SgSelectionHandler *selection = GetDocument() ? GetDocument()->GetSelectionHandler() : nullptr;
    if (!selection || !selection->GetFirstFather())
        return;
    UnhideOp unhide;
    selection->ApplyToAll(&unhide);
    RedrawViewers();
}

void CDisplayDlg::OnHideByHit()
{
    SgSelectionHandler *selection = GetDocument() ? GetDocument()->GetSelectionHandler() : nullptr;
    if (!selection)
        return;
    // The selection is cleared and any active tool removed first, so the coming click starts from
    // an empty selection.
    selection->DeselectAll();
    if (m_deleteActiveTool)
        m_deleteActiveTool();
    // The subscription stays while clicks return false (no path, or no object in it); the first
    // click that hides an object resets it, so later clicks hide nothing.
    m_hideByHit = selection->SubscribeSelections([this](SgPath &path, const char *) {
        // One object per arming.
        if (HideByHit(&path))
            m_hideByHit.Reset();
    });
    RedrawViewers();
}

bool CDisplayDlg::HideByHit(SgPath *path)
{
    if (!path || path->IsEmpty())
        return false;
    SgSeparator *object = path->GetObject(true);
    auto *hidden = dynamic_cast<SgObject *>(object);
    if (!hidden)
        return false;
    hidden->m_hide = 1;
    // This redraws only the views of the document found in the path, and only when that document
    // has any.
    if (SgDocument *document = path->FindDocInPath())
        if (document->Viewers().GetViewerCount() > 0)
            document->Viewers().RedrawAllViewers();
    return true;
}

void CDisplayDlg::OnOK()
{
    m_hideByHit.Reset();
    CCadDlg::OnOK();
}

void CDisplayDlg::OnCancel()
{
    m_hideByHit.Reset();
    CCadDlg::OnCancel();
}

void CDisplayDlg::OnClose()
{
    m_hideByHit.Reset();
    CCadDlg::OnClose();
}
