/*
 * Implements the array-field base, where at most one dataflow module serves the whole array as
 * entry 0. That module is created the first time the field is taken as a port, and it must be a
 * GeneicFieldModule. EvaluateAll lets a stale driving module copy its values in, InvalidateModule
 * tells everything downstream of a change, and NotifyParent stays silent while notices are
 * suspended. The destructor removes the module through DeleteModules.
 */
#include "engine/core/SgGenVecField.h"

#include <string>

#include "engine/core/DxModule.h"
#include "engine/core/SgFieldMngr.h"
#include "platform/SgError.h"

SgGenVecField &SgGenVecField::operator=(const SgGenVecField &other)
{
    // The modules stay: each serves the field that created it.
    SgField::operator=(other);
    return *this;
}

SgGenVecField::~SgGenVecField()
{
    DeleteModules();
}

void SgGenVecField::DeleteModules()
{
    RemoveModule();
}

void SgGenVecField::NotifyParent()
{
    if (m_iNoticeSuspend == 0)
        SgField::NotifyParent();
}

// This base keeps no size, so setting one here does nothing.
void SgGenVecField::SetSize(int) {}

int SgGenVecField::FindModule(int index) const
{
    return index == 0 && GetModule() ? 0 : -1;
}

std::vector<SgGenVecField::ModuleEntry> SgGenVecField::GetModuleEntries() const
{
    std::vector<ModuleEntry> entries;
    if (DxModule *module = GetModule())
        entries.push_back({0, module});
    return entries;
}

GeneicFieldModule *SgGenVecField::GetFieldModule() const
{
    return dynamic_cast<GeneicFieldModule *>(GetModule());
}

void SgGenVecField::EvaluateAll()
{
    DxModule *module = GetModule();
    if (!module)
        return;
    // A pull copies the source only when it changed since the last one:
    // reading a driven array element by element must not copy it each time.
    auto *fieldModule = dynamic_cast<GeneicFieldModule *>(module);
    // A module of another kind has no staleness test and is evaluated on every call.
    if (!fieldModule || fieldModule->IsStale())
        module->Evaluate();
}

void SgGenVecField::InvalidateModule()
{
    if (DxModule *module = GetModule())
        module->InvalidateOutputs(false);
}

GeneicFieldModule *SgGenVecField::ModuleForPort()
{
    if (!GetModule()) {
        DxModule *module = CreateModule();
        auto *fieldModule = dynamic_cast<GeneicFieldModule *>(module);
        // A created module of another kind is deleted before the error is thrown, so no module
        // stays attached and a later call tries again.
        if (!fieldModule) {
            delete module;
            throw SgError(std::string("field of class ") + GetClassName() +
                          " cannot be taken as a dataflow port");
        }
        SetModule(fieldModule);
    }
    return static_cast<GeneicFieldModule *>(GetModule());
}

DxOutBase &SgGenVecField::AsOutput()
{
    return *ModuleForPort()->GetOutput();
}

DxInBase &SgGenVecField::AsInput()
{
    return *ModuleForPort()->GetInput();
}
