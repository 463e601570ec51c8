/*
 * Traverses a scene to collect what SgConform::Build needs: the last shape visited, the transform
 * in effect at it and, for a point set, the current coordinates. Groups, separators and the listed
 * property nodes are traversed as usual, so transforms and coordinates accumulate. Other nodes are
 * ignored, and reaching an SgConform calls its Build with this action.
 */
#include "solids/surfaces/SgConformAction.h"

#include "engine/core/SgElementClasses.h"
#include "engine/core/SgSeparator.h"
#include "engine/core/SgStateAccessors.h"
#include "engine/nodes/geometry/SgPointSet.h"
#include "engine/nodes/properties/SgCoordinate3.h"
#include "engine/nodes/properties/SgFont.h"
#include "engine/nodes/properties/SgFormat.h"
#include "engine/nodes/properties/SgShapeHints.h"
#include "engine/nodes/properties/SgTransform.h"
#include "solids/surfaces/SgConform.h"

SG_ACTION_SOURCE(SgConformAction, "SgConformAction")

void SgConformAction::InitTables(ClassTables &tables)
{
    tables.Visit(SgNode::ClassID(), VisitNothing);
    tables.Visit(SgShape::ClassID(), VisitShape);
    tables.Visit(SgPointSet::ClassID(), VisitPointSet);
    tables.Visit(SgConform::ClassID(), VisitConform);
    tables.Visit(SgGroup::ClassID(), VisitDefault);
    tables.Visit(SgSeparator::ClassID(), VisitDefault);
    tables.Visit(SgTransform::ClassID(), VisitDefault);
    tables.Visit(SgShapeHints::ClassID(), VisitDefault);
    tables.Visit(SgCoordinate3::ClassID(), VisitDefault);
    tables.Visit(SgFont::ClassID(), VisitDefault);
    tables.Visit(SgFormat::ClassID(), VisitDefault);

    tables.EnableShapeBuildElements();
}

SgConformAction::SgConformAction()
{
    InitState();
}

void SgConformAction::VisitShape(SgAction *action, SgNode *node)
{
    auto *self = static_cast<SgConformAction *>(action);
    // Clearing the points here keeps a later non-point shape from inheriting an earlier point
    // set's coordinates.
    self->m_pLastShape = static_cast<SgShape *>(node);
    self->m_lastMatrix = GetActionTransform(action);
    self->m_pLastPoints = nullptr;
}

void SgConformAction::VisitPointSet(SgAction *action, SgNode *node)
{
    // This must come first, since VisitShape clears the points.
    VisitShape(action, node);
    static_cast<SgConformAction *>(action)->m_pLastPoints = PointElement::Get(action->GetState());
}

void SgConformAction::VisitConform(SgAction *action, SgNode *node)
{
    static_cast<SgConform *>(node)->Build(static_cast<SgConformAction *>(action));
}
