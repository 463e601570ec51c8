#pragma once
// A wedge: a three-sided prism on a circle of "radius", swept up "height".
#include "engine/nodes/geometry/SgPrizm.h"
#include "engine/core/NodaraExport.h"

class NODARA_API SgWedge : public SgPrizm {
    SG_CLASS_HEADER(SgWedge, SgFieldMngr)

    SgWedge();

    void DoExtrude(SgFaceSet *faceSet, SgAction *action) override;

    SgFDouble m_radius;

protected:
    ~SgWedge() override = default;
};
