/*
 * Ties formula nodes that join a document to that document's LISP interpreter, which the first
 * GetLispContext call makes. Bind hands it to a parametric model directly and, when a field is fed
 * through a module, to each LISP script among the connected engines, counting the fields it tests
 * in m_fieldsAsked. Close gives the interpreter back once, and the destructor calls it.
 */
#include "engine/document/SgDocumentFormulas.h"

#include "engine/core/SgField.h"
#include "engine/core/SgNode.h"
#include "engine/engines/SgEngine.h"
#include "engine/engines/SgLispScript.h"
#include "engine/engines/SgParametric.h"
#include "engine/engines/lisp/Lisp.h"

namespace {

// Stops at the first field with a module source, and `asked` grows by the fields tested: a node of
// 5 fields whose third is fed adds 3, and a node with no module adds 0.
bool DrivenByAModule(SgNode *node, std::uint64_t &asked)
{
    // A formula upstream reaches a field through the field's module.
    if (!node->AnyFieldHasModule())
        return false;
    const int count = node->GetFieldsCount();
    for (int i = 0; i < count; ++i) {
        ++asked;
        SgField *field = node->GetFieldAddress(i);
        if (field && field->GetModuleSource())
            return true;
    }
    return false;
}

int BindScript(SgFieldMngr *engine, void *data)
{
    if (auto *script = dynamic_cast<SgLispScript *>(engine))
        script->BindLispContext(*static_cast<const LispContextRef *>(data));
    return 0;
}

} // namespace

void SgDocumentFormulas::Bind(SgNode *node)
{
    if (!node)
        return;
    // The class test first: a cast across the libraries compares type
    // names, and every node that joins a document comes through here.
    const int modelClass = SgParametricModel::ClassID();
    auto *model = modelClass == 0 || node->IsDerivedFrom(modelClass) ? dynamic_cast<SgParametricModel *>(node) : nullptr;
    // Worked out for a model as well, so that the scripts upstream of a model are bound too.
    const bool driven = DrivenByAModule(node, m_fieldsAsked);
    if (!model && !driven)
        return;
    const LispContextRef &context = GetLispContext();
    if (model)
        model->BindLispContext(context);
    if (driven)
        ForEachConnectedEngine(node, &BindScript, const_cast<LispContextRef *>(&context));
}

SgDocumentFormulas::SgDocumentFormulas() = default;

SgDocumentFormulas::~SgDocumentFormulas()
{
    Close();
}

const std::shared_ptr<LispState> &SgDocumentFormulas::GetLispContext()
{
    if (!m_lispContext)
        m_lispContext = LispNewContext(kLispDocumentHeapLimit);
    return m_lispContext;
}

void SgDocumentFormulas::Close()
{
    // A second call, such as the destructor's after an explicit Close, does nothing.
    if (m_closed)
        return;
    m_closed = true;
    LispCloseContext(m_lispContext);
}
