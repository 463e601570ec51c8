/*
 * Evaluates a field's module by pulling its input into its output, and catches evaluation cycles.
 * A thread-local stack holds the modules whose GenEvaluate is running; re-entering one of them
 * marks it and every module pulled since as on a cycle, warns once, and leaves the field's stored
 * value in force. Scalar fields copy the source value into the output, while array fields write
 * the source elements into the field itself. The file also instantiates a module and registers its
 * factory for each field kind.
 */
#include "engine/core/FieldModule.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/SgDiagnostics.h"

namespace {

// The field modules whose evaluation is under way, innermost last.
thread_local std::vector<FieldModuleBase *> t_evaluating;

} // namespace

void FieldModuleBase::ReportCycle() const
{
    SgField *field = GetFieldContainer();
    const char *name = field ? field->GetFieldName() : nullptr;
    const SgFieldMngr *container = field ? field->GetContainer() : nullptr;
    std::string text = std::string("Evaluation cycle: field \"") + (name ? name : "?") + "\"";
    if (container)
        text += std::string(" of ") + container->GetClassName();
    text += " is driven by itself; every field on the cycle keeps its stored value";
    SgDiagWarning("Dataflow", "%s", text.c_str());
}

void FieldModuleBase::MarkCycleFrom()
{
    // Every module pulled since this one's evaluation began lies on the cycle.
    auto at = std::find(t_evaluating.begin(), t_evaluating.end(), this);
    // The warning is given only when some module on the cycle has not warned yet, so a cycle met
    // on every evaluation reports once.
    bool reported = true;
    for (auto it = at; it != t_evaluating.end(); ++it)
        reported = reported && (*it)->m_bCycleReported;
    if (!reported)
        ReportCycle();
    for (auto it = at; it != t_evaluating.end(); ++it) {
        (*it)->m_bInCycle = true;
        (*it)->m_bCycleReported = true;
    }
}

void FieldModuleBase::GenEvaluate(DxInBase *input, DxOutBase *output, int elementSize)
{
    SgField *field = GetFieldContainer();
    // Re-entered while its own evaluation is running: the cycle is marked and the output takes the
    // field's stored value instead of pulling again.
    if (m_bEvaluating) {
        MarkCycleFrom();
        if (field && field->IsVector())
            output->Validate(); // the output already shows the field's own array
        else
            output->set(field ? field->GetValuePtr(0, false) : nullptr);
        return;
    }
    m_bEvaluating = true;
    m_bInCycle = false;
    // Recorded for IsStale, which compares it with the input's present source.
    m_pPulledFrom = input->GetSource();
    t_evaluating.push_back(this);
    // Leave clears the flag and pops the stack on every exit, exceptions included, so the stack
    // always matches the evaluations under way.
    struct Leave {
        FieldModuleBase *module;
        ~Leave()
        {
            module->m_bEvaluating = false;
            t_evaluating.pop_back();
        }
    } leave{this};
    if (field && field->IsVector()) {
        EvaluateArray(input, output, elementSize);
    } else {
        const void *value = input->GetSource() ? input->GetData() : nullptr;
        // With no source, or when the pull came back round to this module, the field's own value
        // stands.
        if (!value || m_bInCycle) {
            if (field)
                value = field->GetValuePtr(0, false);
        }
        output->set(value);
    }
    // The flag clears once an evaluation completes off a cycle, so a cycle that forms again later
    // warns again.
    if (!m_bInCycle)
        m_bCycleReported = false;
}

void FieldModuleBase::EvaluateArray(DxInBase *input, DxOutBase *output, int elementSize)
{
    if (!input->GetSource()) {
        output->Validate();
        return;
    }
    auto *field = static_cast<SgGenVecField *>(GetFieldContainer());
    // The size first: reading it evaluates the source when it is not valid,
    // and may come back round to this field.
    const int count = input->GetSize();
    const auto *data = static_cast<const char *>(input->GetData());
    output->Validate();
    // On a cycle, the field's array stays as it was.
    if (m_bInCycle)
        return;
    // A null data pointer empties the field; otherwise element i is read at i times elementSize,
    // e.g. a count of 3 with an elementSize of 12 reads offsets 0, 12 and 24.
    field->SetSize(data ? count : 0);
    for (int i = 0; data && i < count; ++i)
        field->SetValuePtr(data + static_cast<size_t>(i) * elementSize, i, false, true);
    output->Validate();
}

#define SG_FIELD_MODULE_INSTANCE(T, Id, Name, Number, Text, Unit) template class FieldModule<T, Id>;
SG_FIELD_KINDS(SG_FIELD_MODULE_INSTANCE)
#undef SG_FIELD_MODULE_INSTANCE

namespace {
template <class T, int N>
void RegisterSingle()
{
    // The same factory is registered for both values of the flag.
    SgField::SetModuleFactory(N, false, &FieldModule<T, N>::Create);
    SgField::SetModuleFactory(N, true, &FieldModule<T, N>::Create);
}
} // namespace

void RegisterFieldModules()
{
#define SG_FIELD_MODULE_FACTORY(T, Id, Name, Number, Text, Unit) RegisterSingle<T, Id>();
    SG_FIELD_KINDS(SG_FIELD_MODULE_FACTORY)
#undef SG_FIELD_MODULE_FACTORY
}
