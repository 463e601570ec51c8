#pragma once
#include <memory>
#include "engine/core/NodaraExport.h"
// Formulas follow the document that holds them: a parametric model that
// joins a document, and the LISP scripts upstream of a node that joins one,
// run in the document's interpreter from then on, whoever made them (a file
// read, which made them there already, a copy, the facade or a tool).
class SgDocument;
class SgNode;
struct LispState;

NODARA_API void SgBindFormulasToDocument(SgDocument *document, SgNode *node);

// The interpreter of one document's scene formulas (made on first use):
// models and scripts read into the document run in it, apart from every
// other document's; it is given back when the document goes. Code that
// makes formula nodes for the document puts it in force first
// (LispContextScope).
class NODARA_API SgDocumentFormulas {
public:
    SgDocumentFormulas();
    SgDocumentFormulas(const SgDocumentFormulas &) = delete;
    SgDocumentFormulas &operator=(const SgDocumentFormulas &) = delete;
    ~SgDocumentFormulas();

    const std::shared_ptr<LispState> &GetLispContext();
    // Gives the interpreter back: what the scene's formulas kept goes with
    // the document, also when nodes of it live on elsewhere.
    void Close();

private:
    std::shared_ptr<LispState> m_lispContext;
    bool m_closed = false;
};
