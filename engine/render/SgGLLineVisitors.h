#pragma once
#include "engine/core/NodaraExport.h"
// The render action's visitors for what is drawn unlit as points and lines:
// curves (with a curve's editing gizmo), point sets and indexed line sets.
// A pass that adds a light has nothing of them to add.
class SgAction;
class SgNode;

struct NODARA_API SgGLLineVisitors {
    // Room for the line ends of a curve's editing gizmo.
    static constexpr int kMaxGizmoPoints = 4000;

    static void VisitGenPolyLine(SgAction *action, SgNode *node);
    static void VisitPointSet(SgAction *action, SgNode *node);
    // Polylines of the coordinates in force, unlit, coloured by the material
    // binding (per segment, per polyline or per vertex).
    static void VisitIndexedLineSet(SgAction *action, SgNode *node);
};
