#pragma once
// Where the scatter node gets the places of its copies: the shapes below its
// target, gathered with the traversal state of the action that draws or
// measures it. The shape-collecting pass lives in the actions layer, which
// installs its implementation while it registers (engine/actions/
// SgCollectShapesScatterCollector). With none installed a scatter node
// places nothing and says so in the log.
#include <vector>

#include "engine/nodes/geometry/SgScatter.h"
#include "engine/core/NodaraExport.h"

class SgAction;
class SgNode;

class NODARA_API SgScatterCollector {
public:
    virtual ~SgScatterCollector() = default;

    // Gathers the shapes below `target` with the traversal state of `action`
    // (the transform started over at `scatter`); false when that failed.
    virtual bool Collect(SgAction *action, SgNode *scatter, SgNode *target,
                         std::vector<SgScatter::Item> &items) const = 0;

    // Process-wide wiring, installed once at class initialisation: every
    // call names the action and nodes it is about. Null uninstalls.
    static void Install(const SgScatterCollector *collector);
    // The installed collector, or null.
    static const SgScatterCollector *Installed() { return s_pInstalled; }

private:
    static const SgScatterCollector *s_pInstalled;
};
