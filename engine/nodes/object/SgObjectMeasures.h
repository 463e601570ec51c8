#pragma once
// Where the object's placing and aligning members get their measures from.
// Matrices along a path and boxes of branches are taken by the standard
// actions, which know every node class and so sit a layer above the object;
// the action block installs its implementation (engine/actions/
// SgStandardMeasures) while it registers its classes. The object asks through
// this interface so that its members stay beside it.
#include <vector>

#include "engine/core/SgPath.h"
#include "utilities/math/Range.h"
#include "utilities/math/Transform3.h"
#include "utilities/math/Vec3f.h"
#include "engine/core/NodaraExport.h"

class SgNode;

class NODARA_API SgObjectMeasures {
public:
    // How a box of paths is taken.
    struct BoxOptions {
        // What is there, without the padding a drawn box gets.
        bool trueExtent = false;
        // Only the transforms at or below each path's end count: the box is
        // in the frame of the path's last node.
        bool localToTarget = false;
    };

    virtual ~SgObjectMeasures() = default;

    // The matrix from the path's first node to its last.
    virtual Transform3 PathMatrix(const SgPath &path) const = 0;
    // The one box of every path, each measured from a fresh state; `hasBox`
    // says whether anything in them had an extent (the box is empty then).
    virtual Range<Vec3f> PathsBox(const std::vector<SgPath> &paths, const BoxOptions &options,
                                  bool &hasBox) const = 0;
    // The box of everything below the node, linked objects included, since
    // no target path leaves them out.
    virtual Range<Vec3f> NodeBox(SgNode *node, bool &hasBox) const = 0;

    // Process-wide wiring like the object's other hooks; null uninstalls.
    static void Install(const SgObjectMeasures *measures);
    // The installed measures. Throws SgStateError when none is: a program
    // that never started the action block cannot place objects.
    static const SgObjectMeasures &Get();

private:
    static const SgObjectMeasures *s_pInstalled;
};
