#pragma once
// Transforms' translation limits made as the dataflow library's movement
// constraint (DxMove). SgEngineClasses::InstallHooks installs one.
#include "engine/nodes/properties/SgTransform.h"

class DxMoveLimitFactory final : public SgTransform::LimitModuleFactory {
public:
    SgTransform::LimitModule *MakeLimitModule(SgField *translation) const override;
};
