/*
 * Registers the pick, render, cache-building, lights and shadow-caster action classes, and hands
 * the GL render action's class id to the layers below. InstallHooks is a separate step that
 * installs only the texture manager's hooks.
 */
#include "engine/render/SgRenderClasses.h"

#include "engine/core/SgStateAccessors.h"
#include "engine/render/SgGLBuildCacheAction.h"
#include "engine/render/SgGLRenderAction.h"
#include "engine/render/SgGLRenderLightsAction.h"
#include "engine/render/SgRayPickAction.h"
#include "engine/render/SgShadowCasterAction.h"
#include "engine/render/SgTextureManager.h"
#include "engine/render/SgWinAlignedRenderAction.h"

void SgRenderClasses::RegisterActionClasses()
{
    SgRayPickAction::InitClass();
    SgWinAlignedRenderAction::InitClass();
    SgGLRenderAction::InitClass();
    // Layers below the renderer tell its action by this id.
    SetGLRenderActionClassID(SgGLRenderAction::ClassID());
    SgGLBuildCacheAction::InitClass();
    SgGLRenderLightsAction::InitClass();
    SgShadowCasterAction::InitClass();
    // The report package is registered after the render action's class has been initialised above.
    SgGLRenderAction::RegisterReportPackage();
}

void SgRenderClasses::InstallHooks()
{
    SgTextureManager::InstallHooks();
}
