#pragma once
// Objects reach their document's selection through its selection handler.
// SgDocumentClasses::InstallHooks installs one while the document's classes
// start.
#include "engine/nodes/object/SgObjectSelection.h"

class SgDocumentObjectSelection final : public SgObjectSelection {
public:
    // Nothing for a document without a selection handler.
    void Deselect(SgDocument *document, SgPath &path) const override;
};
