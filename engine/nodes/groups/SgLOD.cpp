#include "engine/nodes/groups/SgLOD.h"

#include "engine/core/SgAction.h"

SG_CLASS_SOURCE(SgLOD, SgGroup, SgFieldMngr, "SgLOD")

SgLOD::SgLOD()
{
    AddField(m_range, "range");
    AddField(m_center, "center", Vec3(0.0, 0.0, 0.0));
}

void SgLOD::DoAction(SgAction *action)
{
    TraverseChildAt(action, 0);
}

int SgLOD::LevelAt(double distance) const
{
    const int children = GetOwnChildCount();
    if (children <= 0)
        return -1;
    int level = 0;
    const auto &ranges = m_range.GetValues();
    while (level < static_cast<int>(ranges.size()) && distance >= ranges[static_cast<size_t>(level)])
        ++level;
    // Files often give fewer children than ranges: the last one serves
    // every farther level.
    return level < children ? level : children - 1;
}
