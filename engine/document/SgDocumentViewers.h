#pragma once
// The viewers that show a document: the list, the active one, the view
// trees they draw, and what their tools and GL windows share per document
// (the active handle of each transform tool, the pivot mode, the GL
// context). The document does not own a viewer: a viewer leaves the list
// when it is deleted, and viewers outlive the document (each forgets it).
// What is done to a viewer itself (making, redrawing, scene changes, view
// trees) goes through SgViewerDriver, which the viewer layer installs.
#include <vector>

#include "engine/core/NodaraExport.h"

class SgDocument;
class SgDocumentEvents;
class SgNode;
class SgSeparator;
class SgViewer;

class NODARA_API SgDocumentViewers {
public:
    // Active-handle slots, one per transform-tool kind.
    enum HandleKind { kMoveHandle = 0, kTrackballHandle = 1, kScaleHandle = 2, kSpareHandle = 3 };
    static constexpr int kHandleKinds = 4;
    using ViewerVisitor = void (*)(SgViewer *viewer, void *user);

    // The viewers of `document`, which they are given; `events` (the
    // document's) tells its listeners when the active viewer changes.
    SgDocumentViewers(SgDocument &document, SgDocumentEvents &events);
    SgDocumentViewers(const SgDocumentViewers &) = delete;
    SgDocumentViewers &operator=(const SgDocumentViewers &) = delete;
    ~SgDocumentViewers();

    // A new viewer of `scene` (the root when null) with its default view,
    // listed once and attached to the window (none: a windowless viewer that
    // draws into the current GL context).
    SgViewer *CreateDefaultViewer(void *window, SgSeparator *scene);
    int GetViewerCount() const { return static_cast<int>(m_viewers.size()); }
    // Out of range raises SgInvalidArgument.
    SgViewer *GetViewer(int index) const;
    SgViewer *GetActiveViewer() const { return m_pActiveViewer; }
    void SetActiveViewer(SgViewer *viewer);
    // Appends once; false when already listed.
    bool AddViewer(SgViewer *viewer);
    bool RemoveViewer(SgViewer *viewer);
    void RedrawAllViewers(SgViewer *viewer = nullptr);
    void EnumViewers(ViewerVisitor visit, void *user) const;
    // Makes `tree` the view tree of the viewer (the current one when null);
    // takes the tree over, and frees it when there is no viewer to take it.
    void ReplaceViewTree(SgSeparator *tree, SgViewer *viewer, int version);
    // Passes a changed node on to the scene manager of every viewer.
    void UpdateSceneManagers(SgNode *node);
    // The document goes: every viewer forgets it, and the list is empty.
    void DetachViewers();

    // ---- Active handles, GL context -------------------------------------------------
    // An index of 4 or more reads -1 and writes nothing.
    int GetActiveHandle(int kind) const;
    void SetActiveHandle(int kind, int handle);
    // What a transform tool's drag acts on: 0 the object, 1 and 2 its pivot
    // (the transform's "center"; 2 moves it against the drag).
    int GetPivotMode() const { return m_iPivotMode; }
    void SetPivotMode(int mode) { m_iPivotMode = mode; }
    void *GetRenderContext() const { return m_pRenderContext; }
    void SetRenderContext(void *context) { m_pRenderContext = context; }
    bool GetShareContext() const { return m_bShareContext; }
    void SetShareContext(bool share) { m_bShareContext = share; }
    // The GL context the document's viewers draw with, as the key their
    // windows take: null for the process's shared one, else the document's
    // own, made for the first of its windows that draws.
    const void *GetContextKey() const { return m_bShareContext ? nullptr : &m_document; }

private:
    SgDocument &m_document;
    SgDocumentEvents &m_events;
    std::vector<SgViewer *> m_viewers;
    SgViewer *m_pActiveViewer = nullptr;
    int m_activeHandles[kHandleKinds] = {5, 2, 6, 0};
    int m_iPivotMode = 0;
    void *m_pRenderContext = nullptr;
    bool m_bShareContext = true;
};
