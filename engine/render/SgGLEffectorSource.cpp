/*
 * Gives an action's effector records by finding its render action, or null without one.
 */
#include "engine/render/SgGLEffectorSource.h"

#include "engine/render/SgGLRenderAction.h"

std::vector<EffectorInfo> *SgGLEffectorSource::EffectorsOf(SgAction *action) const
{
    SgGLRenderAction *render = SgGLRenderAction::Of(action);
    // Points at the render action's own member, not a copy.
    return render ? &render->m_Effectors : nullptr;
}
