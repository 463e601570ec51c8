#pragma once
#include <cstdint>
#include <memory>
#include "engine/core/NodaraExport.h"
class SgNode;
struct LispState;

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
    // Formulas follow the document that holds them: a parametric model that
    // joins the document, and the LISP scripts upstream of a node that joins
    // it, run in this interpreter from then on, whoever made them (a file
    // read, which made them here already, a copy, the facade or a tool).
    void Bind(SgNode *node);
    // The fields Bind has looked at one by one for a formula upstream: only
    // those of a node that has a dataflow port at all.
    std::uint64_t FieldsAsked() const { return m_fieldsAsked; }
    // Gives the interpreter back: what the scene's formulas kept goes with
    // the document, also when nodes of it live on elsewhere.
    void Close();

private:
    std::shared_ptr<LispState> m_lispContext;
    bool m_closed = false;
    std::uint64_t m_fieldsAsked = 0;
};
