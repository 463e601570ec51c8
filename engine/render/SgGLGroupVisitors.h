#pragma once
#include "engine/core/NodaraExport.h"
// The render action's visitors for the nodes that hold others: groups, levels
// of detail, separators (drawn through their display lists once seen
// unchanged), objects (left out when hidden or on a hidden layer), instances
// of parametric models, scatters and billboards. Each names its node for
// selection and decides whether its subtree belongs to the pass being drawn.
class SgAction;
class SgNode;

struct NODARA_API SgGLGroupVisitors {
    static void VisitGroup(SgAction *action, SgNode *node);
    // The level of detail that the viewer's distance to the node's centre picks.
    static void VisitLOD(SgAction *action, SgNode *node);
    static void VisitSeparator(SgAction *action, SgNode *node);
    static void VisitObject(SgAction *action, SgNode *node);
    // An instance of a parametric model: its model shows another shape for
    // each instance, so neither is kept in a display list.
    static void VisitParametricObject(SgAction *action, SgNode *node);
    static void VisitScatter(SgAction *action, SgNode *node);
    static void VisitBillboard(SgAction *action, SgNode *node);
};
