#pragma once
// How an object reaches the selection of its document, which lives above the
// object model: the document layer installs its implementation while it
// starts (engine/document/SgDocumentObjectSelection). With none installed an
// object leaves the selection alone.
#include "engine/core/NodaraExport.h"

class SgDocument;
class SgPath;

class NODARA_API SgObjectSelection {
public:
    virtual ~SgObjectSelection() = default;

    // Takes the path out of the document's selection, which drops the
    // manipulator the selection attached there.
    virtual void Deselect(SgDocument *document, SgPath &path) const = 0;

    // Process-wide wiring, installed once at class initialisation: every
    // call names the document it is about, so every document and every
    // control of the process shares it safely. Null uninstalls.
    static void Install(const SgObjectSelection *selection);
    // The installed implementation, or null.
    static const SgObjectSelection *Installed() { return s_pInstalled; }

private:
    static const SgObjectSelection *s_pInstalled;
};
