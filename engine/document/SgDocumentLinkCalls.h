#pragma once
// The document's side of the object model's link: a node of a document
// records its edits in the document's undo history and tells its scene
// manager through these. The engine's start-up installs the one instance.
#include "engine/core/SgDocumentLink.h"

class SgDocumentLinkCalls final : public SgDocumentLink::Calls {
public:
    // Lets the object model record undo and report changes through
    // documents; called once at engine start-up.
    static void Install();

    bool IsUndoRecording(const SgDocument &document) const override;
    void RecordField(SgDocument &document, SgField *field, void *before, void *after,
                     SgDocumentLink::ReleaseFn release) override;
    void RecordFieldChange(SgDocument &document, SgField *field, std::unique_ptr<SgFieldChange> change) override;
    void RecordChild(SgDocument &document, bool added, SgNode *group, SgNode *child, SgNode *previous,
                     int index) override;
    void UpdateSceneManager(SgDocument &document, SgNode *node) override;
    void SetUndoRecording(SgDocument &document, bool on) override;
    int StartKeyPoint(SgDocument &document) override;
    void EndKeyPoint(SgDocument &document) override;
    int CurrentLayer(const SgDocument &document) const override;
    void SelectionChanged(SgDocument &document) override;
    int ShapeActionId(SgDocument &document, SgNode *shape) override;
    void NodeJoined(SgDocument &document, SgNode *node) override;
};
