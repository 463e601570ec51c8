#include "engine/document/SgDocumentObjectSelection.h"

#include "engine/document/SgDocument.h"
#include "engine/handlers/SgSelectionHandler.h"

void SgDocumentObjectSelection::Deselect(SgDocument *document, SgPath &path) const
{
    if (SgSelectionHandler *handler = document ? document->GetSelectionHandler() : nullptr)
        handler->Deselect(path, true);
}
