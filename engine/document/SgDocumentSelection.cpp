/*
 * Keeps a document's selection. Paths are read and cleared through the selection handler given to
 * it, and do nothing while it has none. The selected fields are kept in a list of its own.
 */
#include "engine/document/SgDocumentSelection.h"

#include <utility>

#include "engine/core/SgField.h"
#include "engine/core/SgFieldMngr.h"
#include "engine/handlers/SgSelectionHandler.h"

SgDocumentSelection::SgDocumentSelection() = default;

SgDocumentSelection::~SgDocumentSelection() = default;

SgPathList *SgDocumentSelection::GetSelectionList() const
{
    return m_handler ? &m_handler->GetPathList() : nullptr;
}

void SgDocumentSelection::DeselectAll()
{
    if (m_handler)
        m_handler->DeselectAll();
}

void SgDocumentSelection::AddToSelectedFieldsList(SgField *field, int value)
{
    if (!field)
        return;
    SelectedField entry;
    entry.field = field;
    entry.value = value;
    // A reference to the field's container is taken only when it already counts references.
    // Otherwise keep stays empty and nothing in the entry holds the node alive.
    if (SgFieldMngr *container = field->GetContainer(); container && container->GetRefCount() > 0)
        entry.keep = container;
    m_selectedFields.push_back(std::move(entry));
}

void SgDocumentSelection::ClearSelectedFields()
{
    m_selectedFields.clear();
}
