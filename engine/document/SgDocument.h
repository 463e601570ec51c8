#pragma once
// The edited model: the scene graph under "ROOT" with its default nodes, the
// layer table, the selection handler, the animation manager, the copy buffer,
// the persistent-id table, the viewers that show the scene, the undo list and
// the layout tree that scene files keep. Nodes reach the whole model through
// SgNode::GetDocument.
//
// The object model calls four things of it: IsUndoRecording, SetUndoRecording,
// AddUndoInfo and UpdateSceneManager. A default-constructed document is bare
// (no scene, no members) so that the object model's own tests can stand one up
// without the rest of the engine; SgDocument::Create builds the full one.
#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/SgRef.h"
#include "engine/document/SgDocumentEvents.h"
#include "engine/core/NodaraExport.h"

class SgAnimationMngr;
class SgCopy;
class SgDocumentFormulas;
class SgDocumentSelection;
class SgField;
class SgFieldMngr;
class SgFont;
class SgGeometricShape;
class SgGroup;
class SgLayers;
class SgLayoutNode;
class SgNode;
class SgObject;
class SgSaveAction;
class SgPathList;
class SgSelectionHandler;
class SgSeparator;
class SgStorageManager;
class SgTextureManager;
class SgUndoHistory;
class SgUndoInfo;
class SgViewer;
class Vrml1InStream;
class Vrml1Stream;

// One layer as the old "Layers" section and the layer dialogs pass it: only
// the name reaches the table; a new layer always starts with flags 0.
struct NODARA_API CLayer {
    int flags = 0;
    std::string name;
};

class NODARA_API SgDocument {
public:
    // Active-handle slots, one per transform-tool kind.
    enum HandleKind { kMoveHandle = 0, kTrackballHandle = 1, kScaleHandle = 2, kSpareHandle = 3 };
    static constexpr int kHandleKinds = 4;

    using TextureMngrFactory = SgTextureManager *(*)(void *context, int);
    using ViewerChangedFn = void (*)(void *context);
    using ToolNotifyFn = void (*)(SgDocument *document, int code, void *tool);
    using ViewerVisitor = void (*)(SgViewer *viewer, void *user);

    // A bare document: no scene root, no members. Undo recording is off.
    SgDocument();
    SgDocument(const SgDocument &) = delete;
    SgDocument &operator=(const SgDocument &) = delete;
    virtual ~SgDocument();

    // The full document with its default scene; null when construction fails.
    static SgDocument *Create();
    static void Destroy(SgDocument *document);
    // Lets the object model record undo and report changes through documents;
    // called once at engine start-up.
    static void LinkObjectModel();

    // ---- What the object model calls ---------------------------------------
    // They go to the document's undo history and viewers.
    bool IsUndoRecording() const;
    void SetUndoRecording(bool record);
    // Takes ownership of the record (deletes it when recording is off).
    virtual void AddUndoInfo(SgUndoInfo *info);
    // Passes a changed node on to the scene manager of every viewer.
    virtual void UpdateSceneManager(SgNode *node);

    // ---- The services the document owns ------------------------------------------
    // Each has a header of its own; a caller includes the one it uses.
    // The undo list, key points, origins and the saved point (SgUndoHistory.h).
    SgUndoHistory &History() const { return *m_history; }
    // The selected paths and fields (SgDocumentSelection.h).
    SgDocumentSelection &Selection() const { return *m_selection; }
    // The interpreter of the scene's formulas (SgDocumentFormulas.h).
    SgDocumentFormulas &Formulas() const { return *m_formulas; }

    // ---- Scene ----------------------------------------------------------------
    SgSeparator *GetNodara() const { return m_root.get(); }
    SgSeparator *GetRoot() const { return m_root.get(); }
    // Installs a new scene root (recording goes off; the previous root is released).
    void SetNodara(SgSeparator *root);
    SgNode *FindNode(const char *name, SgNode *start = nullptr);
    SgField *FindField(SgGroup *group, const char *nodeName, const char *fieldName);
    // Removes every child of the root but event handlers (and the layers node
    // when `keepLayers`), then clears the scenario from track 1 on. Without the
    // layers node the document has no layer table until EnsureLayersNode.
    void ClearScene(bool keepLayers);
    int RemoveChild(SgGroup *group, SgNode *node);
    void Refresh(int code);

    // ---- Layers ---------------------------------------------------------------
    SgLayers *GetLayers() const { return m_layers.get(); }
    // Makes the "Layers" node below the root the document's layer table, or,
    // when there is none, puts a new one with "Layer0" at the front of the root
    // (after a read that replaced the scene).
    SgLayers *EnsureLayersNode();
    int AddLayer(const CLayer &layer);
    // The current layer follows: it keeps naming the layer it named (or,
    // when that one goes, the one before it), and Undo gives it back with
    // the table.
    void DeleteLayer(int index);
    int GetLayerCount() const;
    // Out of range raises SgInvalidArgument.
    const std::string &GetLayerName(int index) const;
    int GetLayerFlags(int index) const;
    void SetLayerName(int index, const char *name);
    void SetLayerFlags(int index, int flags);
    void SetLayerFlag(int layer, int bits, int on);
    int GetCurrentLayer() const { return m_iCurrentLayer; }
    // Choosing the layer new objects join is no edit of the scene: no undo.
    void SetCurrentLayer(int layer) { m_iCurrentLayer = layer; }
    // The current layer changed with an edit of the layer table (a layer
    // added and made current): undone and redone with that edit, so that
    // no new object joins a layer the table no longer has.
    void ChangeCurrentLayer(int layer);
    int GetLastAddedLayers() const { return m_iLastAddedLayers; }
    // The lights at the top level of the file the last read inserted (one
    // that did not replace the scene), which it left out: they would light
    // the whole scene, as the file's materials and hints would colour it.
    int GetLightsLeftOut() const { return m_iLightsLeftOut; }
    // The cameras at the top level of the file the last read inserted, which
    // it left out: one would become the view of the whole scene.
    int GetCamerasLeftOut() const { return m_iCamerasLeftOut; }
    // The number a new object's default name carries after `prefix` (its
    // class name): one past the highest that names a node of the scene so,
    // 1 when none does. It follows what the scene holds, so that a creation
    // dropped half way or undone leaves no gap and no name comes twice.
    int NextNameNumber(const std::string &prefix) const;
    // The host's choice of engine for the Boolean nodes that join this
    // document without one of their own (SgBoolean asks when it joins); null
    // leaves them at their default. Another document has its own.
    using ShapeActionIdFn = int (*)(SgGeometricShape *shape, void *data);
    void SetShapeActionIdFunc(ShapeActionIdFn fn, void *data)
    {
        m_pfnShapeActionId = fn;
        m_pShapeActionIdData = data;
    }
    ShapeActionIdFn GetShapeActionIdFunc() const { return m_pfnShapeActionId; }
    void *GetShapeActionIdData() const { return m_pShapeActionIdData; }
    // Whether the solid booleans evaluated for this document check every
    // result (on unless a host turns it off, as benchmarks do).
    void SetValidateSolids(bool on) { m_bValidateSolids = on; }
    bool GetValidateSolids() const { return m_bValidateSolids; }
    // Layer indices of a file being inserted, mapped to the document's
    // (filled while "Layers" of an inserted file are merged).
    std::vector<int> &GetLayerMap() { return m_layerMap; }

    // ---- Members that other parts of the engine own -----------------------------
    SgStorageManager *GetStorageManager() const { return m_pStorage.get(); }
    SgSelectionHandler *GetSelectionHandler() const { return m_selectionHandler.get(); }
    SgAnimationMngr *GetAnimationMngr() const { return m_animationMngr.get(); }
    SgCopy *GetCopyBuffer() const { return m_pCopy.get(); }
    SgFont *GetDefaultFont() const { return m_font.get(); }
    std::vector<SgObject *> &GetObjectList() { return m_objectList; }

    // ---- Viewers (SgDocumentViewers.cpp) ---------------------------------------------
    // A new viewer of `scene` (the root when null) with its default view,
    // listed once and attached to the window (none: a windowless viewer that
    // draws into the current GL context). The document does not own it: a
    // viewer leaves the list when it is deleted.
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

    // ---- Files (SgDocumentFiles.cpp) ------------------------------------------------
    // Results as SgDocumentFiles::Result lists them (engine/document/SgDocumentFiles.h).
    int OpenFile(const char *name, bool replace, SgNode *parent = nullptr);
    int ReadFile(const char *path, bool replace, SgNode *parent = nullptr);
    int ReadFileStream(std::istream &stream, const char *name, bool replace, SgSeparator *target = nullptr);
    int ReadView(Vrml1InStream &stream, SgRef<SgSeparator> *trees, bool keyword);
    int Save(const char *path, const char *kind);
    int SaveStream(SgNode *root, std::ostream *stream, const char *kind);
    // `scene`, when given, is the action that wrote the scene before it: a
    // scene node a view tree shares is named by USE, not written again.
    void SaveView(Vrml1Stream &stream, bool allViewers, const SgSaveAction *scene = nullptr);
    // View trees read when no viewer can show them; written back by SaveView.
    void KeepUnviewedTrees(std::vector<SgRef<SgNode>> trees);
    int SaveSelection(SgSelectionHandler *handler, const char *path);

    const std::string &GetFileName() const { return m_fileName; }
    // Whether the scene file read last (replacing the scene) was written by
    // another program: its header named no format version of this system.
    bool IsForeignFile() const { return m_bForeignFile; }
    void SetFileName(const std::string &name) { m_fileName = name; }
    // 1: downloads may come from the cache; 0: every download bypasses it.
    unsigned char GetCachedDownload() const { return m_bCachedDownload; }
    void SetCachedDownload(unsigned char cached) { m_bCachedDownload = cached; }
    // Whether scene content may reach the network (external files named by
    // an address); off unless the host allows it.
    bool IsRemoteContentAllowed() const { return m_bAllowRemoteContent; }
    void SetRemoteContentAllowed(bool allowed) { m_bAllowRemoteContent = allowed; }
    // The file that a cabinet scene was unpacked to while it is read.
    std::string &GetCabinetPath() { return m_cabinetPath; }

    // ---- Layout ---------------------------------------------------------------------
    SgLayoutNode *GetLayoutRoot() const { return m_layout.get(); }
    // Empties the layout to a single new node (kind 1).
    void ResetLayout();

    // ---- Listeners -----------------------------------------------------------------
    // Any number of panels, dialogs and controls listen to one document; see
    // engine/document/SgDocumentEvents.h. Keep the token as long as the
    // listener should hear.
    [[nodiscard]] SgDocumentSubscription Subscribe(SgDocumentEventKind kind, SgDocumentEvents::Listener listener,
                                                   void *context)
    {
        return m_events.Subscribe(kind, listener, context);
    }
    [[nodiscard]] SgDocumentSubscription Subscribe(SgDocumentEventKind kind,
                                                   std::function<void(const SgDocumentEvent &)> listener)
    {
        return m_events.Subscribe(kind, std::move(listener));
    }
    SgDocumentEvents &GetEvents() { return m_events; }
    // The selection handler calls this after each change of the selection
    // (once per operation, however many paths it changed).
    void NotifySelectionChanged();
    // Tells the listeners which viewer is active now.
    void NotifyViewerChanged();
    // The whole scene changed (a new root, a cleared scene, a file read into it).
    void NotifySceneChanged(SgNode *node = nullptr);
    // Passes a text (and a number) to whoever hosts the document: the
    // custom-event listeners (kCustomEvent).
    void NotifyCustomEvent(const std::string &text, int value = 0);
    // Tells the kEditDone listeners what an edit outside a command did.
    void NotifyEditDone(const std::string &text);

    // What the document's dialogs remember from one opening to the next (the
    // texture browser's folder and file type), by name; empty until set. It
    // is the document's, so two documents in one process keep their own.
    std::string GetDialogMemory(const std::string &name) const;
    void SetDialogMemory(const std::string &name, const std::string &value) { m_dialogMemory[name] = value; }

    // ---- Owner's callbacks and context ---------------------------------------------
    // The single callbacks below are listeners like any other: setting one
    // replaces only what was set through the same call before.
    void *GetContext() const { return m_pContext; }
    void SetContext(void *context) { m_pContext = context; }
    void SetTextureMngrFactory(TextureMngrFactory factory) { m_pfnTextureMngr = factory; }
    SgTextureManager *GetTextureMngr() const;
    // Called with the document's context.
    void SetViewerChangedCallback(ViewerChangedFn fn);
    ViewerChangedFn GetViewerChangedCallback() const { return m_pfnViewerChanged; }
    // What a tool reports after each step of an edit, so that the owner can
    // show the values as they change: the values, how many there are, their
    // kind, the edited fields, the index of the edited value in an array
    // field (0 for single-value fields) and the tool's frame mode. Kind
    // kEditFieldValue: the components of one field's value (a vector, a
    // rotation as axis and angle); kEditDoubleFields: one double per field.
    // The values may be null: the fields then hold them.
    enum FieldEditKind : int { kEditFieldValue = 0, kEditDoubleFields = 4 };
    using FieldEditFn = void (*)(SgDocument *document, const double *values, int valueCount, int kind,
                                 int fieldCount, SgField *const *fields, int index, int mode);
    void SetFieldEditCallback(FieldEditFn fn);
    FieldEditFn GetFieldEditCallback() const { return m_pfnFieldEdit; }
    // Tells the field-edit listeners.
    void ReportFieldEdit(const double *values, int valueCount, int kind, int fieldCount, SgField *const *fields,
                         int index = 0, int mode = 0);
    // An editing dialog reports that it closes (OK, Cancel, its close box) by
    // calling this with the owner given here and itself, once per closing;
    // the owner (the facade) frees its slot. Null: nobody listens.
    using CloseDialogFn = void (*)(void *owner, void *dialog);
    void SetCloseDialogCallback(CloseDialogFn fn, void *owner)
    {
        m_pfnCloseDialog = fn;
        m_pCloseDialogOwner = owner;
    }
    CloseDialogFn GetCloseDialogCallback() const { return m_pfnCloseDialog; }
    void *GetCloseDialogOwner() const { return m_pCloseDialogOwner; }
    // Creation tools call these when they start (slot 0) or finish (slot 1)
    // an object; a finished one that was dropped comes with no object.
    void SetToolNotify(int slot, ToolNotifyFn fn);
    ToolNotifyFn GetToolNotify(int slot) const;
    void NotifyTool(int slot, int code, void *tool);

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
    const void *GetContextKey() const { return m_bShareContext ? nullptr : this; }

private:
    struct FullTag {};
    explicit SgDocument(FullTag);
    // Viewers outlive the document: each forgets it.
    void DetachViewers();
    // The scene reader's run under ReadFileStream, with undo recording off.
    int ReadSceneUnrecorded(std::istream &stream, const char *name, bool replace, SgSeparator &into);
    // Records the children of `into` that are not in `before` as added, in
    // one key point: an inserted scene is undone in one step.
    void RecordInserted(SgSeparator &into, const std::vector<SgNode *> &before);
    std::unique_ptr<SgStorageManager> m_pStorage;
    std::vector<SgObject *> m_objectList;
    SgRef<SgSeparator> m_root;
    // What searches by name from the root found (null for none), while no
    // node anywhere was renamed, linked or unlinked: a script naming its
    // node in every request pays for one search of the scene, not one each.
    struct NameLookups {
        static constexpr size_t kMaxNames = 4096;
        const SgNode *root = nullptr;
        uint64_t epoch = 0;
        std::map<std::string, SgNode *, std::less<>> found;
    };
    NameLookups m_nameLookups;

    std::unique_ptr<SgUndoHistory> m_history;
    std::unique_ptr<SgDocumentSelection> m_selection;
    std::unique_ptr<SgDocumentFormulas> m_formulas;

    std::vector<SgViewer *> m_viewers;
    SgViewer *m_pActiveViewer = nullptr;
    SgRef<SgSelectionHandler> m_selectionHandler;
    std::string m_fileName;
    SgRef<SgAnimationMngr> m_animationMngr;
    std::unique_ptr<SgCopy> m_pCopy;
    SgRef<SgFont> m_font;
    int m_activeHandles[kHandleKinds] = {5, 2, 6, 0};
    int m_iCurrentLayer = 0;
    int m_iPivotMode = 0;
    int m_iLastAddedLayers = 0;
    int m_iLightsLeftOut = 0;
    int m_iCamerasLeftOut = 0;
    ShapeActionIdFn m_pfnShapeActionId = nullptr;
    void *m_pShapeActionIdData = nullptr;
    bool m_bValidateSolids = true;
    SgRef<SgLayers> m_layers;
    std::vector<int> m_layerMap;
    std::unique_ptr<SgLayoutNode> m_layout;
    // View trees read while no viewer could take them (a conversion): kept
    // as read, so that saving writes back what was read.
    std::vector<SgRef<SgNode>> m_unviewedTrees;

    std::map<std::string, std::string> m_dialogMemory;
    void *m_pContext = nullptr;
    TextureMngrFactory m_pfnTextureMngr = nullptr;
    ViewerChangedFn m_pfnViewerChanged = nullptr;
    CloseDialogFn m_pfnCloseDialog = nullptr;
    void *m_pCloseDialogOwner = nullptr;
    std::string m_cabinetPath;
    // The file a Save is writing now: the names of parts relative to the
    // file that named them are written relative to it.
    std::string m_savingTo;
    bool m_bForeignFile = false;
    unsigned char m_bCachedDownload = 1;
    bool m_bAllowRemoteContent = false;
    static constexpr int kToolNotifySlots = 8;
    ToolNotifyFn m_toolNotify[kToolNotifySlots] = {};
    FieldEditFn m_pfnFieldEdit = nullptr;
    // Declared before the tokens of the single callbacks, which it outlives.
    SgDocumentEvents m_events;
    SgDocumentSubscription m_viewerChangedToken;
    SgDocumentSubscription m_fieldEditToken;
    SgDocumentSubscription m_toolNotifyTokens[kToolNotifySlots];
    void *m_pRenderContext = nullptr;
    bool m_bShareContext = true;
};

// Makes `origin` the document's undo origin for its lifetime, then restores
// the previous one (no document: nothing).
class NODARA_API SgUndoOriginScope {
public:
    SgUndoOriginScope(SgDocument *document, int origin);
    ~SgUndoOriginScope();
    SgUndoOriginScope(const SgUndoOriginScope &) = delete;
    SgUndoOriginScope &operator=(const SgUndoOriginScope &) = delete;

private:
    SgUndoHistory *m_pHistory;
    int m_iPrevious;
};
