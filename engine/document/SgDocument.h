#pragma once
// The edited model: the scene graph under "ROOT" with its default nodes, the
// selection handler, the animation manager, the copy buffer, the
// persistent-id table and the layout tree that scene files keep, and the
// services that work on them, each a class of its own that a caller takes
// from the document and whose header it includes: the undo history
// (History(), SgUndoHistory.h), the files (Files(), SgDocumentFiles.h), the
// layer table (Layers(), SgDocumentLayers.h), the selection (Selection(),
// SgDocumentSelection.h), the viewers (Viewers(), SgDocumentViewers.h), the
// formulas' interpreter (Formulas(), SgDocumentFormulas.h) and the events
// (GetEvents(), SgDocumentEvents.h). The document holds them together and
// keeps what is its own: the scene, names, the host's choices and context.
// Nodes reach the whole model through SgNode::GetDocument.
//
// The object model calls four things of it: IsUndoRecording, SetUndoRecording,
// AddUndoInfo and UpdateSceneManager. A default-constructed document is bare
// (no scene, no members) so that the object model's own tests can stand one up
// without the rest of the engine; SgDocument::Create builds the full one.
// scripts/check-member-count (the structure.* tests) keeps the class at 60
// member functions or fewer.
#include <cstdint>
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
class SgDocumentFiles;
class SgDocumentFormulas;
class SgDocumentLayers;
class SgDocumentSelection;
class SgDocumentViewers;
class SgField;
class SgFont;
class SgGeometricShape;
class SgGroup;
class SgLayoutNode;
class SgNode;
class SgObject;
class SgSelectionHandler;
class SgSeparator;
class SgStorageManager;
class SgTextureManager;
class SgUndoHistory;
class SgUndoInfo;

class NODARA_API SgDocument {
public:
    // Types of the services, as callers name them through the document.
    using ViewerChangedFn = SgDocumentEvents::ViewerChangedFn;
    using ToolNotifyFn = SgDocumentEvents::ToolNotifyFn;
    using FieldEditKind = SgDocumentEvents::FieldEditKind;
    static constexpr FieldEditKind kEditFieldValue = SgDocumentEvents::kEditFieldValue;
    static constexpr FieldEditKind kEditDoubleFields = SgDocumentEvents::kEditDoubleFields;
    using FieldEditFn = SgDocumentEvents::FieldEditFn;
    // Makes (or hands out) the texture manager of the document's GL context;
    // `renew` as SgTextureManager::CTextureManagerFactory takes it.
    using TextureMngrFactory = SgTextureManager *(*)(int renew);

    // A bare document: no scene root, no members. Undo recording is off.
    SgDocument();
    SgDocument(const SgDocument &) = delete;
    SgDocument &operator=(const SgDocument &) = delete;
    virtual ~SgDocument();

    // The full document with its default scene; null when construction fails.
    static SgDocument *Create();
    static void Destroy(SgDocument *document);

    // ---- What the object model calls ---------------------------------------
    // They go to the document's undo history and viewers.
    bool IsUndoRecording() const;
    void SetUndoRecording(bool record);
    // Takes ownership of the record (deletes it when recording is off).
    virtual void AddUndoInfo(SgUndoInfo *info);
    // Tells the document's listeners, then passes a changed node on to the
    // scene manager of every viewer.
    virtual void UpdateSceneManager(SgNode *node);

    // ---- The services the document owns ------------------------------------------
    // Each has a header of its own; a caller includes the one it uses.
    // The undo list, key points, origins and the saved point (SgUndoHistory.h).
    SgUndoHistory &History() const { return *m_history; }
    // Reading and saving scene files, the file's name (SgDocumentFiles.h).
    SgDocumentFiles &Files() const { return *m_files; }
    // The layer table and the current layer (SgDocumentLayers.h).
    SgDocumentLayers &Layers() const { return *m_layers; }
    // The selected paths and fields (SgDocumentSelection.h).
    SgDocumentSelection &Selection() const { return *m_selection; }
    // The viewers, the active one, handles and the GL context (SgDocumentViewers.h).
    SgDocumentViewers &Viewers() const { return *m_viewers; }
    // The interpreter of the scene's formulas (SgDocumentFormulas.h).
    SgDocumentFormulas &Formulas() const { return *m_formulas; }
    // Any number of panels, dialogs and controls listen to one document
    // (SgDocumentEvents.h: Subscribe; keep the token as long as the listener
    // should hear), and the owner's single callbacks are listeners there too.
    SgDocumentEvents &GetEvents() const { return m_events; }

    // ---- Scene ----------------------------------------------------------------
    SgSeparator *GetRoot() const { return m_root.get(); }
    // Installs a new scene root (recording goes off; the previous root is released).
    void SetRoot(SgSeparator *root);
    SgNode *FindNode(const char *name, SgNode *start = nullptr);
    SgField *FindField(SgGroup *group, const char *nodeName, const char *fieldName);
    // Removes every child of the root but event handlers (and the layers node
    // when `keepLayers`), then clears the scenario from track 1 on. Without the
    // layers node the document has no layer table until EnsureLayersNode.
    void ClearScene(bool keepLayers);
    int RemoveChild(SgGroup *group, SgNode *node);
    void Refresh(int code);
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

    // ---- Members that other parts of the engine own -----------------------------
    SgStorageManager *GetStorageManager() const { return m_pStorage.get(); }
    SgSelectionHandler *GetSelectionHandler() const { return m_selectionHandler.get(); }
    SgAnimationMngr *GetAnimationMngr() const { return m_animationMngr.get(); }
    SgCopy *GetCopyBuffer() const { return m_pCopy.get(); }
    SgFont *GetDefaultFont() const { return m_font.get(); }
    std::vector<SgObject *> &GetObjectList() { return m_objectList; }

    // ---- Layout ---------------------------------------------------------------------
    SgLayoutNode *GetLayoutRoot() const { return m_layout.get(); }
    // Empties the layout to a single new node (kind 1).
    void ResetLayout();

    // ---- The owner's texture manager ---------------------------------------------------
    void SetTextureMngrFactory(TextureMngrFactory factory) { m_pfnTextureMngr = factory; }
    SgTextureManager *GetTextureMngr() const;

private:
    struct FullTag {};
    explicit SgDocument(FullTag);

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

    // Declared before the services, which tell it and hold its tokens.
    mutable SgDocumentEvents m_events;
    std::unique_ptr<SgUndoHistory> m_history;
    std::unique_ptr<SgDocumentSelection> m_selection;
    std::unique_ptr<SgDocumentFormulas> m_formulas;
    std::unique_ptr<SgDocumentLayers> m_layers;
    std::unique_ptr<SgDocumentViewers> m_viewers;
    std::unique_ptr<SgDocumentFiles> m_files;

    SgRef<SgSelectionHandler> m_selectionHandler;
    SgRef<SgAnimationMngr> m_animationMngr;
    std::unique_ptr<SgCopy> m_pCopy;
    SgRef<SgFont> m_font;
    ShapeActionIdFn m_pfnShapeActionId = nullptr;
    void *m_pShapeActionIdData = nullptr;
    bool m_bValidateSolids = true;
    std::unique_ptr<SgLayoutNode> m_layout;

    TextureMngrFactory m_pfnTextureMngr = nullptr;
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
