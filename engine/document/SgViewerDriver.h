#pragma once
// What the document's viewer list (SgDocumentViewers) asks of the viewers
// themselves: making one, redrawing it, passing it scene changes, and the view
// tree it draws. Viewers live a layer above the document; the viewer layer
// installs its implementation (engine/viewer/SgStandardViewerDriver) while it
// registers its classes, and the list reaches them only through this.
#include "engine/core/NodaraExport.h"

class SgDocument;
class SgDocumentViewers;
class SgPathList;
class SgSeparator;
class SgViewer;

class NODARA_API SgViewerDriver {
public:
    virtual ~SgViewerDriver() = default;

    // A new viewer of `scene` with its default view, listed in `list` once,
    // given the document and attached to the window (none: a windowless
    // viewer that draws into the current GL context).
    virtual SgViewer *CreateDefaultViewer(SgDocumentViewers &list, SgDocument &document, void *window,
                                          SgSeparator *scene) const = 0;
    // The viewer stops showing its document.
    virtual void ForgetDocument(SgViewer *viewer) const = 0;
    virtual void Redraw(SgViewer *viewer) const = 0;
    // The changed paths go to the viewer's scene manager, then the viewer
    // hears that its scene changed.
    virtual void SceneChanged(SgViewer *viewer, SgPathList &changed) const = 0;
    // Makes `tree` the view tree of the viewer's first viewport, keeping the
    // scene in it (the tree is held by the caller while this runs).
    virtual void ReplaceViewTree(SgViewer *viewer, SgSeparator *tree, int version) const = 0;
    // The view tree of the viewer's first viewport; null without one.
    virtual SgSeparator *ViewTree(SgViewer *viewer) const = 0;

    // Process-wide wiring like the document's other hooks; null uninstalls.
    static void Install(const SgViewerDriver *driver);
    // The installed driver, or null when the viewer layer never started.
    static const SgViewerDriver *Installed();
    // The installed driver; throws SgStateError when there is none.
    static const SgViewerDriver &Get();

private:
    static const SgViewerDriver *s_pInstalled;
};
