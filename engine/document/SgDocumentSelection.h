#pragma once
// A document's selection as its callers see it: the selected paths of the
// document's selection handler, and the selected fields (a field and the
// index of one of its values) that the editing tools and the numbers under
// edit work on. It is given the handler, which the document owns; a bare
// document has none, and then selects nothing.
#include <vector>

#include "engine/core/NodaraExport.h"
#include "engine/core/SgRef.h"

class SgField;
class SgFieldMngr;
class SgPathList;
class SgSelectionHandler;

class NODARA_API SgDocumentSelection {
public:
    SgDocumentSelection();
    SgDocumentSelection(const SgDocumentSelection &) = delete;
    SgDocumentSelection &operator=(const SgDocumentSelection &) = delete;
    ~SgDocumentSelection();

    // The handler whose paths are the selection (null: none).
    void SetHandler(SgSelectionHandler *handler) { m_handler = handler; }
    SgPathList *GetSelectionList() const;
    void DeselectAll();

    // A selected field keeps its node alive while it is listed.
    struct SelectedField {
        SgField *field = nullptr;
        int value = 0;
        SgRef<SgFieldMngr> keep;
    };
    void AddToSelectedFieldsList(SgField *field, int value);
    const std::vector<SelectedField> &GetSelectedFields() const { return m_selectedFields; }
    void ClearSelectedFields();

private:
    SgSelectionHandler *m_handler = nullptr;
    std::vector<SelectedField> m_selectedFields;
};
