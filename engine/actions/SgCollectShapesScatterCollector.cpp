/*
 * Forwards the scatter node's collect request to SgCollectShapesAction::CollectForScatter and
 * returns its result unchanged.
 */
#include "engine/actions/SgCollectShapesScatterCollector.h"

#include "engine/actions/SgCollectShapesAction.h"

bool SgCollectShapesScatterCollector::Collect(SgAction *action, SgNode *scatter, SgNode *target,
                                              std::vector<SgScatter::Item> &items) const
{
    return SgCollectShapesAction::CollectForScatter(action, scatter, target, items);
}
