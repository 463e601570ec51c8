#pragma once
// The object model sits below the document, yet every edit of a node in a
// document is recorded for undo and reported to the document's scene manager.
// The document layer implements SgDocumentLink::Calls (SgDocumentLinkCalls)
// and installs it at start-up; until then, and for nodes outside any
// document, edits are neither recorded nor reported.
#include <memory>
#include "engine/core/NodaraExport.h"

class SgDocument;
class SgField;
class SgFieldChange;
class SgNode;

namespace SgDocumentLink {

// Frees one value buffer of a field record.
using ReleaseFn = void (*)(void *buffer);

// What the object model asks of the document a node belongs to. The free
// functions below call it only with a document, so an implementation never
// sees a node outside one.
class NODARA_API Calls {
public:
    virtual bool IsUndoRecording(const SgDocument &document) const = 0;
    // Takes ownership of both buffers, also when it fails.
    virtual void RecordField(SgDocument &document, SgField *field, void *before, void *after,
                             ReleaseFn release) = 0;
    // Takes ownership of the change, also when it fails.
    virtual void RecordFieldChange(SgDocument &document, SgField *field, std::unique_ptr<SgFieldChange> change) = 0;
    // `added` false records a removal; `previous` is the sibling before the
    // child, `index` the child's place in the list (-1: found from `previous`).
    virtual void RecordChild(SgDocument &document, bool added, SgNode *group, SgNode *child, SgNode *previous,
                             int index) = 0;
    virtual void UpdateSceneManager(SgDocument &document, SgNode *node) = 0;
    virtual void SetUndoRecording(SgDocument &document, bool on) = 0;
    // Opens a key point and returns its number, -1 when recording is off.
    virtual int StartKeyPoint(SgDocument &document) = 0;
    virtual void EndKeyPoint(SgDocument &document) = 0;
    // The layer new objects of the document join.
    virtual int CurrentLayer(const SgDocument &document) const = 0;
    // The selection handler's list changed.
    virtual void SelectionChanged(SgDocument &document) = 0;
    // The engine the document's host chooses for a shape that joins it
    // without one of its own; -1 when the host chooses none. The node is a
    // geometric shape (a class of the node layer, which this one cannot name).
    virtual int ShapeActionId(SgDocument &document, SgNode *shape) = 0;
    // A node joined the document (formulas it holds or is driven by move
    // into the document's interpreter). Never null.
    virtual void NodeJoined(SgDocument &document, SgNode *node) = 0;

protected:
    // Installed for the life of the process: nobody deletes it through this.
    ~Calls() = default;
};

// The calls stay with the caller, which keeps them alive as long as the
// process may edit nodes (a static of the document layer).
NODARA_API void Install(Calls &calls);

NODARA_API bool IsUndoRecording(const SgDocument *document);
NODARA_API void RecordField(SgDocument *document, SgField *field, void *before, void *after, ReleaseFn release);
NODARA_API void RecordFieldChange(SgDocument *document, SgField *field, std::unique_ptr<SgFieldChange> change);
NODARA_API void RecordChild(SgDocument *document, bool added, SgNode *group, SgNode *child, SgNode *previous,
                            int index = -1);
NODARA_API void UpdateSceneManager(SgDocument *document, SgNode *node);
NODARA_API void SetUndoRecording(SgDocument *document, bool on);
NODARA_API int StartKeyPoint(SgDocument *document);
NODARA_API void EndKeyPoint(SgDocument *document);
// 0 without a document.
NODARA_API int CurrentLayer(const SgDocument *document);
NODARA_API void SelectionChanged(SgDocument *document);
// -1 without a document or a host's choice.
NODARA_API int ShapeActionId(SgDocument *document, SgNode *shape);
NODARA_API void NodeJoined(SgDocument *document, SgNode *node);

} // namespace SgDocumentLink
