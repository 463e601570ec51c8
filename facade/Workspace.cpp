/*
 * Each accessor reads through the installed document and returns null when none is set. The
 * current viewer falls back from the active one to the first, and both CurrentViewport and
 * RedrawCurrent go through that choice.
 */
#include "facade/Workspace.h"

#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentViewers.h"
#include "engine/handlers/SgSelectionHandler.h"
#include "engine/render/SgViewport.h"
#include "engine/viewer/SgViewer.h"
#include "platform/SgDiagnostics.h"
#include "facade/FacadePackage.h"

namespace drevon {

SgSeparator *Workspace::GetRoot() const
{
    return m_pDocument ? m_pDocument->GetRoot() : nullptr;
}

SgSelectionHandler *Workspace::Selection() const
{
    return m_pDocument ? m_pDocument->GetSelectionHandler() : nullptr;
}

SgViewer *Workspace::GetCurrentViewer() const
{
    if (!m_pDocument)
        return nullptr;
    if (SgViewer *active = m_pDocument->Viewers().GetActiveViewer())
        return active;
    // With no active viewer and, say, three viewers, viewer 0 is returned; with none, null.
    return m_pDocument->Viewers().GetViewerCount() > 0 ? m_pDocument->Viewers().GetViewer(0) : nullptr;
}

SgViewer *Workspace::GetDefaultViewer() const
{
    // Unlike GetCurrentViewer, it ignores the active viewer and tells the user when it finds
    // nothing.
    if (!m_pDocument || m_pDocument->Viewers().GetViewerCount() == 0) {
        SgDiagTellUser(SgDiagLevel::Error, kPackage, "There is no viewer", "Error");
        return nullptr;
    }
    return m_pDocument->Viewers().GetViewer(0);
}

SgViewport *Workspace::CurrentViewport() const
{
    SgViewer *viewer = GetCurrentViewer();
    return viewer && viewer->GetViewportCount() > 0 ? viewer->GetViewport(0) : nullptr;
}

void Workspace::RedrawCurrent(bool whole)
{
    // Counted even when there is no viewer to redraw.
    ++m_iRedraws;
    if (SgViewer *viewer = GetCurrentViewer())
        viewer->Redraw(whole);
}

} // namespace drevon
