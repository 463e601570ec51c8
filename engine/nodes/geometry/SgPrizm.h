#pragma once
// An extrusion along a straight vertical spine of "height", built for each
// mesh from the fields: centred on z = 0, or standing on it with
// "zeroBase". Closed profiles get caps of concentric rings ("capping" 1,
// "capSegments" rings) or a single polygon.
#include "engine/nodes/geometry/SgExtrude.h"
#include "engine/core/NodaraExport.h"

class NODARA_API SgPrizm : public SgExtrude {
    SG_CLASS_HEADER(SgPrizm, SgFieldMngr)

    // A height of zero (or one too short to sweep along, kShortestHeight)
    // is taken as this: a prism of no height has no direction to sweep
    // along. Any other height is kept, however small: a part a few
    // micrometres across is as much a prism as one of metres.
    static constexpr double kMinHeight = 0.0001;
    static constexpr double kShortestHeight = 1e-9;

    SgPrizm();

    void DoExtrude(SgFaceSet *faceSet, SgAction *action) override;

    // The height the spine gets: |"height"|, or kMinHeight for a height
    // of zero (kShortestHeight or less); 1 while the unit mesh is built.
    double GetSpineHeight() const;
    // The z where the spine starts: 0 with "zeroBase", else minus half the
    // spine height.
    double GetBaseZ() const;

    // What a handle's distance is of the "height": half of it for a prism
    // centred on its base plane, all of it for one standing on it.
    static double HandleHeightShare(SgNode *shape);

    SgFDouble m_height;
    SgFUShort m_zeroBase;
    SgFInt m_capSegments;

protected:
    ~SgPrizm() override = default;
    // The sweep up the spine, with `caps` (when given) making the caps.
    void BuildPrism(SgFaceSet *faceSet, SgAction *action, CrossSectionFunction *caps);
    // Brings the profile circle (slot 0) to the given radius (1 while the
    // unit mesh is built) and slice count; a circle's field is written only
    // when its value changes.
    void PrepareCircleProfile(double radius, int slices);
    // The key of the unit mesh of a round prism of that radius: a circle
    // of radius 1 and a spine of height 1, scaled by (radius, radius,
    // spine height). Empty for a radius that is not positive.
    std::string RoundUnitKey(SgAction *action, const SgFDouble &radius, Vec3 &scale, int ownSlot);
    // The box of a round prism of that radius, from the fields alone.
    Range<Vec3f> RoundBox(double radius) const;
    // The z range the spine covers, as the low and high corner's z.
    void SpineRange(float &low, float &high) const;
};
