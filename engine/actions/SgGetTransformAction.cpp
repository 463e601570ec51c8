/*
 * Finds the accumulated transform at a target, given either as a node or as a path, and inverts it
 * on demand. Only transform nodes change the state. VisitNode captures the transform element into
 * m_Matrix and stops the walk at the target; it descends groups and, for geometric shapes, enters
 * the internal separator, the exploded separator or the result cache. Apply resets m_Matrix only
 * at the top level, and GetInverseTransform caches the inverse until the next Apply.
 */
#include "engine/actions/SgGetTransformAction.h"

#include <cmath>

#include "engine/core/SgElementClasses.h"
#include "engine/core/SgState.h"
#include "engine/core/SgGroup.h"
#include "engine/core/SgSeparator.h"
#include "engine/nodes/geometry/SgGeometricShape.h"
#include "engine/nodes/properties/SgTransform.h"
#include "platform/SgError.h"

SG_ACTION_SOURCE(SgGetTransformAction, "SgGetTransformAction")

void SgGetTransformAction::InitTables(ClassTables &tables)
{
    tables.Visit(SgNode::ClassID(), VisitNode);
    tables.Visit(SgGroup::ClassID(), VisitNode);
    tables.Visit(SgTransform::ClassID(), VisitDefault);
    tables.Enable<TransformElement>();
}

SgGetTransformAction::SgGetTransformAction(SgNode *target) : m_pTarget(target)
{
    InitState();
}

bool SgGetTransformAction::Apply(SgNode *node)
{
    // Every Apply drops the cached inverse, because m_Matrix may change.
    m_bInverseValid = false;
    if (m_CurrentPath.GetCount() == 0)
        m_Matrix = Transform3();
    return SgAction::Apply(node);
}

const Transform3 &SgGetTransformAction::GetInverseTransform()
{
    if (m_bInverseValid)
        return m_Inverse;
    // A singular matrix is replaced by the identity in m_Matrix itself, so GetInverse leaves both
    // matrices as identity for it.
    if (m_Matrix.IsSingular())
        m_Matrix = Transform3();
    try {
        m_Inverse = m_Matrix.Inverse();
    } catch (const SgMathError &) {
        // Only reachable through rounding in the kind's fast path; the
        // identity is the answer the caller expects for a degenerate matrix.
        m_Matrix = Transform3();
        m_Inverse = Transform3();
    }
    m_bInverseValid = true;
    return m_Inverse;
}

const Mat4 &SgGetTransformAction::GetInverse()
{
    return GetInverseTransform().GetMatrix();
}

Transform3 SgGetTransformAction::PathMatrix(const SgPath &path)
{
    // An empty path gives the identity without running an action.
    if (path.IsEmpty())
        return Transform3();
    SgGetTransformAction action;
    action.ApplyToPath(path);
    return action.m_Matrix;
}

bool SgGetTransformAction::TargetEntersShapeSeparator(SgNode *shape, SgNode *separator) const
{
    const std::vector<SgNode *> &target = m_TargetPath.GetNodes();
    const int at = m_CurrentPath.GetCount() - 1;
    // True only when the shape sits at the current depth of the target path and the next node of
    // that path is the separator or one of its direct children. For example, with a current path
    // of 3 nodes, target[2] must be the shape, and target[3] the separator or its child.
    if (!separator || at < 0 || at + 1 >= static_cast<int>(target.size()) || target[at] != shape)
        return false;
    SgNode *next = target[at + 1];
    return next == separator || static_cast<SgGroup *>(separator)->IndexOf(next) >= 0;
}

void SgGetTransformAction::VisitNode(SgAction *action, SgNode *node)
{
    auto *self = static_cast<SgGetTransformAction *>(action);
    // Either the target node itself or the path code marks the point where the transform in force
    // is the answer.
    if (node == self->m_pTarget || action->GetPathCode() == kInTarget) {
        self->m_Matrix = Transform3(TransformElement::Get(action->GetState()));
        action->m_nTerminate = 1;
        return;
    }
    if (node->IsGroup()) {
        node->DoAction(action);
        return;
    }
    if (!node->IsGeometricShape())
        return;
    auto *shape = static_cast<SgGeometricShape *>(node);
    // A separator not made yet is on no path.
    SgSeparator *separator = shape->PeekSeparator();
    if (self->TargetEntersShapeSeparator(shape, separator)) {
        // Operands sit in the shape's separator under the shape's placement;
        // the path names them either through the separator or right after
        // the shape.
        if (self->m_TargetPath.GetNodes()[action->m_CurrentPath.GetCount()] == separator) {
            action->m_CurrentPath.Append(separator);
            action->Traverse(separator);
            action->m_CurrentPath.DeleteLast();
        } else {
            // When an operand is named right after the shape, the separator is walked without
            // joining the current path, so the path stays aligned with the target path.
            separator->DoAction(action);
        }
        return;
    }
    if (shape->IsExploded()) {
        // An exploded shape's separator is made here if needed, then walked as part of the path.
        if ((separator = shape->GetSeparator())) {
            action->m_CurrentPath.Append(separator);
            separator->DoAction(action);
            action->m_CurrentPath.DeleteLast();
        }
        return;
    }
    // Otherwise the walk continues into the cached result shape, if one exists.
    if (SgShape *result = shape->GetResultCache()) {
        action->m_CurrentPath.Append(result);
        action->Traverse(result);
        action->m_CurrentPath.DeleteLast();
    }
}
