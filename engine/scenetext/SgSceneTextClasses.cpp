/*
 * Runs SgSaveAction's class initialization, the only registration this block does.
 */
#include "engine/scenetext/SgSceneTextClasses.h"

#include "engine/scenetext/SgSaveAction.h"

void SgSceneTextClasses::RegisterActionClasses()
{
    SgSaveAction::InitClass();
}
