#pragma once
// A box: a rectangle of "width" by "depth" swept up "height", each side of
// the rectangle divided into "widthSegs" or "depthSegs" parts, its caps
// filled with a grid of matching cells.
#include "engine/nodes/geometry/SgPrizm.h"
#include "engine/core/NodaraExport.h"

struct SgShapeHandles;

class NODARA_API SgBox : public SgPrizm {
    SG_CLASS_HEADER(SgBox, SgFieldMngr)

    SgBox();

    void DoExtrude(SgFaceSet *faceSet, SgAction *action) override;
    // From the fields, without building; it follows "zeroBase".
    Range<Vec3f> BoundingBox() override;

    // Half the width and depth on x and y, the height on z (measured as
    // SgPrizm::HandleHeightShare says); a bone has them too.
    static const SgShapeHandles kSizeHandles;

    SgFDouble m_width;
    SgFDouble m_depth;
    SgFInt m_widthSegs;
    SgFInt m_depthSegs;

protected:
    ~SgBox() override = default;
    // Equal boxes share one mesh: it follows from the fields and the
    // crease angle in force.
    std::string ResultKey(SgAction *action) override;
    // Boxes of any size share the mesh of their divisions and of their
    // width-to-depth ratio, one wide and one high.
    std::string UnitResultKey(SgAction *action, Vec3 &scale) override;
    // Its profile, a rectangle that the build sizes.
    void MakeHeldNodes() override;
    SgNode *DeferredSlotNode(int slot) const override;
};
