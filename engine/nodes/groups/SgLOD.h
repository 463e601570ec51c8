#pragma once
// A group that shows one of its children, the level of detail that suits the
// distance from the viewer to "center" in the node's own frame: the first
// child nearer than "range"[0], the second up to "range"[1], and so on; the
// last child beyond the last range. Without a viewer (boxes, picks outside a
// view, copies) the first, most detailed, child stands for the node.
#include <vector>

#include "engine/core/SgGroup.h"
#include "engine/core/SgTField.h"
#include "engine/core/SgVecField.h"
#include "engine/core/NodaraExport.h"

class NODARA_API SgLOD : public SgGroup {
    SG_CLASS_HEADER(SgLOD, SgFieldMngr)

    SgLOD();

    // Visits the first child.
    void DoAction(SgAction *action) override;
    // The child a viewer at `distance` from the centre sees; -1 for a node
    // without children.
    int LevelAt(double distance) const;

    SgVFFloat m_range;
    SgFVec3 m_center;

protected:
    ~SgLOD() override = default;
};
