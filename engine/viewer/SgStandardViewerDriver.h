#pragma once
// The viewer layer's side of a document's viewer list: makes the default
// viewer, redraws, passes scene changes to the scene managers, and puts the
// view trees that the "View" section of a scene file keeps into the viewports.
// Installed by SgViewerClasses::InstallHooks.
#include "engine/document/SgViewerDriver.h"

class SgStandardViewerDriver final : public SgViewerDriver {
public:
    SgViewer *CreateDefaultViewer(SgDocumentViewers &list, SgDocument &document, void *window,
                                  SgSeparator *scene) const override;
    void ForgetDocument(SgViewer *viewer) const override;
    void Redraw(SgViewer *viewer) const override;
    void SceneChanged(SgViewer *viewer, SgPathList &changed) const override;
    void ReplaceViewTree(SgViewer *target, SgSeparator *tree, int version) const override;
    SgSeparator *ViewTree(SgViewer *viewer) const override;
};
