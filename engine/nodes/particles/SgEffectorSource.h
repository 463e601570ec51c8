#pragma once
// Where emitters find the effect records of the traversal that steps them:
// the render action gathers them in its lights pass, a layer above the nodes.
// The render classes install their implementation while they start
// (engine/render/SgGLEffectorSource). With none installed no effects act on
// the particles.
#include <vector>

#include "engine/nodes/particles/EffectorInfo.h"
#include "engine/core/NodaraExport.h"

class SgAction;

class NODARA_API SgEffectorSource {
public:
    virtual ~SgEffectorSource() = default;

    // The records of the traversal `action` belongs to, or null when it has
    // none; asked with whatever action steps the emitter, null included.
    virtual std::vector<EffectorInfo> *EffectorsOf(SgAction *action) const = 0;

    // Process-wide wiring, installed once at class initialisation: the
    // records are the action's, so emitters in two viewers each find their
    // own. Null uninstalls.
    static void Install(const SgEffectorSource *source);
    // The installed source, or null.
    static const SgEffectorSource *Installed() { return s_pInstalled; }

private:
    static const SgEffectorSource *s_pInstalled;
};
