#pragma once
// The scatter node's places gathered by the collect-shapes action
// (SgCollectShapesAction::CollectForScatter). The action installs one when it
// registers its class.
#include "engine/nodes/geometry/SgScatterCollector.h"

class SgCollectShapesScatterCollector final : public SgScatterCollector {
public:
    bool Collect(SgAction *action, SgNode *scatter, SgNode *target,
                 std::vector<SgScatter::Item> &items) const override;
};
