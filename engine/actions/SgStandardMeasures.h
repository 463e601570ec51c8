#pragma once
// The object's measures taken with the standard actions: matrices with the
// get-transform action, boxes with the bounding-box action. The action block
// installs one at its start (SgActionClasses::RegisterActionClasses).
#include "engine/nodes/object/SgObjectMeasures.h"

class SgStandardMeasures final : public SgObjectMeasures {
public:
    Transform3 PathMatrix(const SgPath &path) const override;
    Range<Vec3f> PathsBox(const std::vector<SgPath> &paths, const BoxOptions &options,
                          bool &hasBox) const override;
    Range<Vec3f> NodeBox(SgNode *node, bool &hasBox) const override;
};
