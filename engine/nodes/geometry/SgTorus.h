#pragma once
// A torus: a circle of "radius2" with "sides" sides swept round a circle of
// "radius1" with "segments" sides, about the z axis.
#include "engine/nodes/geometry/SgExtrude.h"
#include "engine/core/NodaraExport.h"

struct SgCreationSizing;

class NODARA_API SgTorus : public SgExtrude {
    SG_CLASS_HEADER(SgTorus, SgFieldMngr)

    SgTorus();

    void DoExtrude(SgFaceSet *faceSet, SgAction *action) override;

    // The first drag gives the ring's radius, the second the tube's; a
    // torus knot is made so too.
    static const SgCreationSizing kDrag;

    SgFDouble m_radius1;
    SgFDouble m_radius2;
    SgFInt m_sides;

protected:
    ~SgTorus() override = default;
    // Brings the tube circle (slot 0) to "radius2" and "sides" (while the
    // unit mesh is built, the ring of radius 1 and the tube of the radii's
    // ratio).
    void PrepareTube();
    // Equal tori share one mesh, and tori of one ratio of their radii the
    // mesh of ring radius 1.
    std::string ResultKey(SgAction *action) override;
    std::string UnitResultKey(SgAction *action, Vec3 &scale) override;
    // Its tube and ring circles, which the build sizes.
    void MakeHeldNodes() override;
    SgNode *DeferredSlotNode(int slot) const override;
};
