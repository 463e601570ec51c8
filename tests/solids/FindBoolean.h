// Scene booleans as the solids tests and the refusal bench make and find
// them: a node of operands built in code, and the first boolean node under
// a scene read from text, searched depth first.
#pragma once

#include <string>
#include <vector>

#include "platform/SgDiagHandler.h"
#include "solids/GmGeom.h"
#include "solids/GmValidity.h"
#include "solids/SgGeomAction.h"
#include "solids/SgSolvane.h"

#include "engine/nodes/geometry/SgBoolean.h"

inline SgBoolean *FindBoolean(SgNode *root)
{
    std::vector<SgNode *> todo{root};
    while (!todo.empty()) {
        SgNode *n = todo.back();
        todo.pop_back();
        if (n->GetClassID() == SgBoolean::ClassID())
            return static_cast<SgBoolean *>(n);
        for (int i = 0; i < n->GetNumChildren(); ++i)
            todo.push_back(n->GetChild(i));
    }
    return nullptr;
}

// A boolean node of `operation` over `operands`, in their order.
inline SgBoolean *BooleanOf(int operation, const std::vector<SgNode *> &operands)
{
    auto *b = new SgBoolean(operation);
    for (SgNode *n : operands)
        b->GetSeparator()->AddChild(n);
    return b;
}

// What evaluating a scene boolean gave: its refusal, or the result's
// validity, volume, shells and nodes (messages are captured, not printed).
struct BooleanOutcome {
    bool failed = false;
    std::string failure;
    std::string invalid;
    double volume = 0.0;
    int faces = 0;
    int shells = 0;
    std::vector<double> shellVolumes;
    std::vector<Vec3> nodes;
};

inline BooleanOutcome EvaluateOutcome(SgBoolean *boolean)
{
    using namespace solvane;
    BooleanOutcome out;
    SgDiagCapture capture;
    GmGeom *g = SgGeomAction::EvaluateBoolean(boolean);
    auto *solid = static_cast<SgSolvane *>(boolean->GetResultCache());
    out.failed = solid && solid->HasFailed();
    if (out.failed)
        out.failure = solid->GetFailureReason();
    if (!g || g->faceCount() == 0)
        return out;
    const GmValidityReport r = check_validity(*g);
    if (!r.ok)
        out.invalid = r.text();
    out.volume = r.shellVolumeSum;
    out.faces = g->faceCount();
    out.shells = g->shellCount();
    for (GmSolid *s : g->liveSolids())
        for (GmShell *shell : s->shells)
            out.shellVolumes.push_back(shell->volume);
    for (GmNode *n : g->liveNodes())
        out.nodes.push_back(n->position);
    return out;
}
