#pragma once
// The document a facade works on and the viewers that show it: what every
// command family reads (the document, its root and selection, the current
// viewer) and how it asks for a redraw. The facade (facade/CDrevon.h) owns
// this object and installs the document in it; the families are given it,
// and the other families they call, instead of the whole facade, so that an
// edit of the facade's header recompiles none of them.
#include <string>
#include <utility>

#include "facade/ActiveTool.h"
#include "facade/DrevonExport.h"

class SgDocument;
class SgSelectionHandler;
class SgSeparator;
class SgViewer;
class SgViewport;

namespace drevon {

class DREVON_API Workspace {
public:
    Workspace() = default;
    Workspace(const Workspace &) = delete;
    Workspace &operator=(const Workspace &) = delete;

    SgDocument *GetDocument() const { return m_pDocument; }
    // The facade's alone to call: it also wires the families to the document.
    void SetDocument(SgDocument *document) { m_pDocument = document; }
    SgSeparator *GetRoot() const;
    // The document's selection handler, or null.
    SgSelectionHandler *Selection() const;

    // The active viewer, else the first one, or null.
    SgViewer *GetCurrentViewer() const;
    // The first viewer; null with a message when there is none.
    SgViewer *GetDefaultViewer() const;
    // The first viewport of the current viewer, or null.
    SgViewport *CurrentViewport() const;
    // Draws the current view again (`whole`: the viewer's full redraw).
    void RedrawCurrent(bool whole);
    void Redraw() { RedrawCurrent(true); }
    int GetRedrawCount() const { return m_iRedraws; }

    // What the operation just run did, in a few words ("2 objects pasted"),
    // for a status line; taking it clears it. Silent where nobody asks.
    void SetDoneText(std::string text) { m_doneText = std::move(text); }
    std::string TakeDoneText() { return std::exchange(m_doneText, std::string()); }
    const std::string &PeekDoneText() const { return m_doneText; }

    // The tool the mouse works with in the scene, and who hears it change.
    ActiveTool &Tool() { return m_activeTool; }
    const ActiveTool &Tool() const { return m_activeTool; }

private:
    SgDocument *m_pDocument = nullptr;
    int m_iRedraws = 0;
    std::string m_doneText;
    ActiveTool m_activeTool{*this};
};

} // namespace drevon
