/*
 * Gives the object model its way into a document: each call forwards to the document's undo
 * recording, key points, current layer, selection events, scene manager, shape chooser or
 * formulas. Install registers one function-static instance with SgDocumentLink.
 */
#include "engine/document/SgDocumentLinkCalls.h"

#include <memory>

#include "engine/core/SgFieldChange.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentFormulas.h"
#include "engine/document/SgDocumentLayers.h"
#include "engine/document/SgUndoHistory.h"
#include "engine/document/SgUndoInfo.h"
#include "engine/nodes/geometry/SgGeometricShape.h"

void SgDocumentLinkCalls::Install()
{
    // Function-static, so the instance stays alive after Install returns.
    static SgDocumentLinkCalls calls;
    SgDocumentLink::Install(calls);
}

bool SgDocumentLinkCalls::IsUndoRecording(const SgDocument &document) const
{
    return document.IsUndoRecording();
}

void SgDocumentLinkCalls::RecordField(SgDocument &document, SgField *field, void *before, void *after,
                                      SgDocumentLink::ReleaseFn release)
{
    // The buffers are ours from here on: a record that cannot be made
    // (out of memory) must still free them.
    std::unique_ptr<void, SgDocumentLink::ReleaseFn> keepBefore(before, release);
    std::unique_ptr<void, SgDocumentLink::ReleaseFn> keepAfter(after, release);
    auto record = std::make_unique<SgUndoInfo>(SgUndoInfo::kField, field, before, after, release);
    // The guards are released only once the record exists and holds the buffers with `release`;
    // until then, a throw from make_unique frees both through the guards.
    keepBefore.release();
    keepAfter.release();
    // AddUndoInfo receives the raw pointer, so the document now owns the record.
    document.AddUndoInfo(record.release());
}

void SgDocumentLinkCalls::RecordFieldChange(SgDocument &document, SgField *field,
                                            std::unique_ptr<SgFieldChange> change)
{
    document.AddUndoInfo(new SgUndoInfo(field, std::move(change)));
}

void SgDocumentLinkCalls::RecordChild(SgDocument &document, bool added, SgNode *group, SgNode *child,
                                      SgNode *previous, int index)
{
    document.AddUndoInfo(new SgUndoInfo(added ? SgUndoInfo::kChildAdded : SgUndoInfo::kChildDeleted, group, child,
                                        previous, index));
}

void SgDocumentLinkCalls::UpdateSceneManager(SgDocument &document, SgNode *node)
{
    document.UpdateSceneManager(node);
}

void SgDocumentLinkCalls::SetUndoRecording(SgDocument &document, bool on)
{
    document.SetUndoRecording(on);
}

int SgDocumentLinkCalls::StartKeyPoint(SgDocument &document)
{
    return document.History().StartKeyPoint();
}

void SgDocumentLinkCalls::EndKeyPoint(SgDocument &document)
{
    document.History().EndKeyPoint();
}

int SgDocumentLinkCalls::CurrentLayer(const SgDocument &document) const
{
    return document.Layers().GetCurrentLayer();
}

void SgDocumentLinkCalls::SelectionChanged(SgDocument &document)
{
    document.GetEvents().NotifySelectionChanged();
}

int SgDocumentLinkCalls::ShapeActionId(SgDocument &document, SgNode *shape)
{
    const SgDocument::ShapeActionIdFn choose = document.GetShapeActionIdFunc();
    // Gives -1 when the document has no chooser, or the shape is null or not geometric; otherwise
    // it gives the chooser's answer, passing the document's own data pointer.
    if (!choose || !shape || !shape->IsGeometricShape())
        return -1;
    return choose(static_cast<SgGeometricShape *>(shape), document.GetShapeActionIdData());
}

void SgDocumentLinkCalls::NodeJoined(SgDocument &document, SgNode *node)
{
    // A joining node is bound to this document's interpreter: a parametric model directly, and the
    // LISP scripts upstream of the node through its connected engines.
    document.Formulas().Bind(node);
}
