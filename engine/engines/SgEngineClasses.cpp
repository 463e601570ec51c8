/*
 * Registers the engine node classes and wires the engine layer's process-wide hooks: transforms'
 * translation limits, the LISP field built-ins run at interpreter startup, and the parametric
 * actions.
 */
#include "engine/engines/SgEngineClasses.h"

#include "engine/engines/DxModules.h"
#include "engine/engines/DxMoveLimitFactory.h"
#include "engine/engines/SgEngine.h"
#include "engine/engines/SgLispScript.h"
#include "engine/engines/SgParametric.h"
#include "engine/engines/SgSplineEngine.h"

void SgEngineClasses::RegisterNodeClasses()
{
    SgEngine::InitClass();
    SgComposeVector<Vec3>::InitClass();
    SgApplyVector::InitClass();
    SgInputEngine::InitClass();
    SgLispScript::InitClass();
    SgParametricModel::InitClass();
    SgParametricObject::InitClass();
    SgStringInput::InitClass();
    SgSplineEngine::InitClass();
}

void SgEngineClasses::InstallHooks()
{
    // Static, so the pointer handed over stays valid for the rest of the process.
    static const DxMoveLimitFactory moveLimit;
    SgTransform::SetLimitModuleFactory(&moveLimit);
    // Before the prelude macros, which expand into these built-ins.
    LispAddStartupHook(&LispRegisterFieldFunctions);
    SgInstallParametricActions();
}
