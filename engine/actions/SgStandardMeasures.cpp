/*
 * Answers object-measure queries with the standard actions: the get-transform action gives a
 * path's matrix, and each box query uses a fresh bounding-box action.
 */
#include "engine/actions/SgStandardMeasures.h"

#include "engine/actions/SgBoundingBoxAction.h"
#include "engine/actions/SgGetTransformAction.h"

Transform3 SgStandardMeasures::PathMatrix(const SgPath &path) const
{
    return SgGetTransformAction::PathMatrix(path);
}

Range<Vec3f> SgStandardMeasures::PathsBox(const std::vector<SgPath> &paths, const BoxOptions &options,
                                          bool &hasBox) const
{
    SgBoundingBoxAction action;
    action.m_bTrueExtent = options.trueExtent;
    action.m_bLocalToTarget = options.localToTarget;
    for (const SgPath &path : paths) {
        if (path.IsEmpty())
            continue;
        // Each path runs inside its own pushed state so that state left by one path does not carry
        // into the next; the box is read once, after every path has run.
        action.PushState();
        action.ApplyToPath(path);
        action.PopState();
    }
    hasBox = action.HasBox();
    return action.m_Box;
}

Range<Vec3f> SgStandardMeasures::NodeBox(SgNode *node, bool &hasBox) const
{
    SgBoundingBoxAction action;
    if (node)
        action.Apply(node);
    hasBox = action.HasBox();
    return action.m_Box;
}
