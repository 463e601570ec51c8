#pragma once
// The emitters' effect records: those the render action gathered in the
// lights pass of its frame. SgGLParticleVisitors::Install installs one.
#include "engine/nodes/particles/SgEffectorSource.h"

class SgGLEffectorSource final : public SgEffectorSource {
public:
    // Null for an action that is no render action.
    std::vector<EffectorInfo> *EffectorsOf(SgAction *action) const override;
};
