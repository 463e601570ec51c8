/*
 * A group node whose actions reach only the child whichChild selects (the first by default), or
 * every child with kAllChildren.
 */
#include "engine/core/SgSwitch.h"

#include "engine/core/SgAction.h"

SG_CLASS_SOURCE(SgSwitch, SgGroup, SgFieldMngr, "SgSwitch")

SgSwitch::SgSwitch()
{
    AddField(m_whichChild, "whichChild", 0);
}

void SgSwitch::DoAction(SgAction *action)
{
    const int which = m_whichChild.Get(true);
    if (which == kAllChildren) {
        SgGroup::DoAction(action);
        return;
    }
    TraverseChildAt(action, which);
}
