#pragma once
// A document's layer table: the "Layers" node below the scene root that
// names the layers and keeps their flags, the layer new objects join, and
// the map of a file's layers while it is inserted. Objects name their
// layer by number, so deleting a layer renumbers the objects above it.
#include <string>
#include <vector>

#include "engine/core/NodaraExport.h"
#include "engine/core/SgRef.h"

class SgLayers;
class SgNode;
class SgSeparator;
class SgUndoHistory;

// One layer as the old "Layers" section and the layer dialogs pass it: only
// the name reaches the table; a new layer always starts with flags 0.
struct NODARA_API CLayer {
    int flags = 0;
    std::string name;
};

class NODARA_API SgDocumentLayers {
public:
    // The table edits the scene under `root` (the document's slot, which a
    // new scene fills again) and records in `history`: it needs nothing
    // else of the document, and does not include it.
    SgDocumentLayers(const SgRef<SgSeparator> &root, SgUndoHistory &history);
    SgDocumentLayers(const SgDocumentLayers &) = delete;
    SgDocumentLayers &operator=(const SgDocumentLayers &) = delete;
    ~SgDocumentLayers();

    SgLayers *GetLayers() const;
    // Makes the "Layers" node below the root the document's layer table, or,
    // when there is none, puts a new one with "Layer0" at the front of the root
    // (after a read that replaced the scene).
    SgLayers *EnsureLayersNode();
    // The table EnsureLayersNode would take, without making one: null when
    // the scene holds none.
    SgNode *FindLayersNode() const;
    // The table left the scene (or the document goes): the next one is
    // found, or made, by EnsureLayersNode. `release` tells the node it is
    // no longer the document's.
    void ForgetLayersNode(bool release);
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
    // Layer indices of a file being inserted, mapped to the document's
    // (filled while "Layers" of an inserted file are merged).
    std::vector<int> &GetLayerMap() { return m_layerMap; }

private:
    const SgRef<SgSeparator> &m_root;
    SgUndoHistory &m_history;
    SgRef<SgLayers> m_layers;
    std::vector<int> m_layerMap;
    int m_iCurrentLayer = 0;
    int m_iLastAddedLayers = 0;
};
