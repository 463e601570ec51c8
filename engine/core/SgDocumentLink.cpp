/*
 * Passes object-model edits to the single installed Calls implementation, which is kept behind a
 * function-local static pointer. Each free function acts only when both a document and installed
 * calls are present. Otherwise it does nothing or returns a neutral value: false, -1 or 0. Install
 * overwrites any earlier pointer and never deletes it.
 */
#include "engine/core/SgDocumentLink.h"

#include "engine/core/SgFieldChange.h"

namespace SgDocumentLink {
namespace {

Calls *&Installed()
{
    // Null until Install runs; a later Install replaces it.
    static Calls *calls = nullptr;
    return calls;
}

} // namespace

void Install(Calls &calls)
{
    Installed() = &calls;
}

bool IsUndoRecording(const SgDocument *document)
{
    Calls *calls = Installed();
    return document && calls && calls->IsUndoRecording(*document);
}

void RecordField(SgDocument *document, SgField *field, void *before, void *after, ReleaseFn release)
{
    if (Calls *calls = Installed(); document && calls) {
        calls->RecordField(*document, field, before, after, release);
        return;
    }
    // Without a recipient, the buffers still belong to this function, so both are freed here;
    // RecordField consumes them on every path.
    release(before);
    release(after);
}

void RecordFieldChange(SgDocument *document, SgField *field, std::unique_ptr<SgFieldChange> change)
{
    // With no document or no calls, the change is destroyed when this function returns.
    if (Calls *calls = Installed(); document && calls)
        calls->RecordFieldChange(*document, field, std::move(change));
}

void RecordChild(SgDocument *document, bool added, SgNode *group, SgNode *child, SgNode *previous, int index)
{
    if (Calls *calls = Installed(); document && calls)
        calls->RecordChild(*document, added, group, child, previous, index);
}

void UpdateSceneManager(SgDocument *document, SgNode *node)
{
    if (Calls *calls = Installed(); document && calls)
        calls->UpdateSceneManager(*document, node);
}

void SetUndoRecording(SgDocument *document, bool on)
{
    if (Calls *calls = Installed(); document && calls)
        calls->SetUndoRecording(*document, on);
}

int StartKeyPoint(SgDocument *document)
{
    Calls *calls = Installed();
    // The -1 here is the same value the header gives for recording off, so callers cannot tell the
    // two cases apart.
    return document && calls ? calls->StartKeyPoint(*document) : -1;
}

void EndKeyPoint(SgDocument *document)
{
    if (Calls *calls = Installed(); document && calls)
        calls->EndKeyPoint(*document);
}

int CurrentLayer(const SgDocument *document)
{
    Calls *calls = Installed();
    return document && calls ? calls->CurrentLayer(*document) : 0;
}

void SelectionChanged(SgDocument *document)
{
    if (Calls *calls = Installed(); document && calls)
        calls->SelectionChanged(*document);
}

int ShapeActionId(SgDocument *document, SgNode *shape)
{
    Calls *calls = Installed();
    return document && calls ? calls->ShapeActionId(*document, shape) : -1;
}

void NodeJoined(SgDocument *document, SgNode *node)
{
    // Unlike the other forwarders, this one also filters a null node, which keeps the never-null
    // promise made to Calls::NodeJoined.
    if (Calls *calls = Installed(); document && node && calls)
        calls->NodeJoined(*document, node);
}

} // namespace SgDocumentLink
