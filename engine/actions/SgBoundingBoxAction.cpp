#include "engine/actions/SgBoundingBoxAction.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/SgElementClasses.h"
#include "engine/core/SgPathList.h"
#include "engine/core/SgState.h"
#include "engine/core/SgCacheContainer.h"
#include "engine/core/SgField.h"
#include "engine/core/SgGroup.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/core/SgSeparator.h"
#include "engine/core/SgVecField.h"
#include "engine/nodes/geometry/SgGenPolyLine.h"
#include "engine/nodes/geometry/SgGeometricShape.h"
#include "engine/nodes/geometry/SgIndexedFaceSet.h"
#include "engine/nodes/geometry/SgIndexedLineSet.h"
#include "engine/nodes/geometry/SgPointSet.h"
#include "engine/nodes/geometry/SgPolyLine.h"
#include "engine/nodes/geometry/SgText.h"
#include "engine/core/SgShape.h"
#include "engine/core/SgShapeDescriptor.h"
#include "engine/nodes/properties/SgCoordinate3.h"
#include "engine/nodes/properties/SgDrawStyle.h"
#include "engine/nodes/properties/SgFont.h"
#include "engine/nodes/properties/SgFormat.h"
#include "engine/nodes/properties/SgLayers.h"
#include "engine/core/SgModifier.h"
#include "engine/nodes/geometry/SgFaceSet.h"
#include "engine/core/SgModifierStack.h"
#include "engine/nodes/properties/SgShapeHints.h"
#include "engine/nodes/properties/SgTransform.h"

SG_ACTION_SOURCE(SgBoundingBoxAction, "SgBoundingBoxAction")

int SgBoundingBoxAction::s_iCacheSlot = -1;

namespace {

// A numeric field of a node by name, whatever number type it holds; the
// fallback when the node has no such field. Primitives are read this way so
// that the action does not depend on their headers.
double FieldNumber(SgNode *node, const char *name, double fallback = 0.0)
{
    SgField *field = node->GetFieldAddressByName(name);
    if (!field || field->IsVector())
        return fallback;
    const void *value = field->GetValuePtr(0, true);
    if (!value)
        return fallback;
    switch (field->GetTypeId()) {
    case SgFieldInt:
        return *static_cast<const int *>(value);
    case SgFieldFloat:
        return *static_cast<const float *>(value);
    case SgFieldUShort:
        return *static_cast<const unsigned short *>(value);
    case SgFieldDouble:
        return *static_cast<const double *>(value);
    default:
        return fallback;
    }
}

SgBoundingBoxAction *Self(SgAction *action)
{
    return static_cast<SgBoundingBoxAction *>(action);
}

// Whether modifiers act on the shapes here: then a shape's fields no longer
// tell its extent, only what the modifiers make of it does.
bool ModifiersAct(SgAction *action)
{
    const SgModifierStack &stack = ModifierStackElement::Get(action->GetState());
    return stack.size() > 0 && !stack.Disabled();
}

// The modifiers in force run over the shape; what they made instead of it
// is measured in its place.
bool MeasureModified(SgAction *action, SgShape *shape)
{
    return SgModifierStack::TraverseModified(action, shape);
}

// A shape whose fields give its box (its class says so) is measured
// without being built, unless modifiers act on it.
bool MeasureFromFields(SgAction *action, SgNode *node)
{
    const SgShapeDescriptor *descriptor = SgShapeDescriptor::Find(node->GetClassID());
    if (!descriptor || !descriptor->box || ModifiersAct(action))
        return false;
    SgBoundingBoxAction *self = static_cast<SgBoundingBoxAction *>(action);
    self->ExtendShape(node, descriptor->box(node, self->m_bTrueExtent), descriptor->extent);
    return true;
}

} // namespace

void SgBoundingBoxAction::InitTables(ClassTables &tables)
{
    tables.Visit(SgNode::ClassID(), VisitNothing);
    tables.Visit(SgGroup::ClassID(), VisitDefault);
    tables.Visit(SgDrawStyle::ClassID(), VisitDefault);
    tables.Visit(SgCoordinate3::ClassID(), VisitDefault);
    tables.Visit(SgFont::ClassID(), VisitDefault);
    tables.Visit(SgFormat::ClassID(), VisitDefault);
    tables.Visit(SgLayers::ClassID(), VisitDefault);
    tables.Visit(SgShapeHints::ClassID(), VisitDefault);
    tables.Visit(SgGeometricShape::ClassID(), VisitGeometricShape);
    tables.Visit(SgBText::ClassID(), VisitText);
    tables.Visit(SgModifier::ClassID(), VisitDefault);

    tables.Visit(SgShape::ClassID(), VisitShape);
    tables.Visit(SgTransform::ClassID(), VisitTransform);
    tables.Visit(SgSeparator::ClassID(), VisitSeparator);
    tables.Visit(SgGenPolyLine::ClassID(), VisitGenPolyLine);
    tables.Visit(SgPolyLine::ClassID(), VisitPolyLine);
    tables.Visit(SgPointSet::ClassID(), VisitPointSet);
    tables.Visit(SgIndexedLineSet::ClassID(), VisitIndexedLineSet);
    tables.Visit(SgIndexedFaceSet::ClassID(), VisitIndexedFaceSet);
    tables.Visit(SgFaceSet::ClassID(), VisitFaceSet);
    // Manipulators, axes and tools hung into objects are drawn at a size
    // that follows the view: they are no part of the object's extent. (A
    // modifier's gizmo group is: it is the box the modifier deforms within.)
    for (const char *name : {"SgManipulator", "SgAxis", "SgEventHandler"})
        tables.VisitByName(name, VisitNothing);

    tables.EnableShapeBuildElements();
    tables.Enable<LayerFlagsElement>();

    s_iCacheSlot = SgCacheContainer::NewCacheSlot();
}

SgBoundingBoxAction::SgBoundingBoxAction()
{
    InitState();
}

bool SgBoundingBoxAction::IsEmptyBox(const Range<Vec3f> &box)
{
    const Vec3f &lo = box.GetMin();
    const Vec3f &hi = box.GetMax();
    return !(lo.x < hi.x) && !(lo.y < hi.y) && !(lo.z < hi.z);
}

void SgBoundingBoxAction::Add(const Vec3 &q)
{
    const Vec3f p(q);
    Vec3f lo = m_Box.GetMin();
    Vec3f hi = m_Box.GetMax();
    lo = Vec3f(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
    hi = Vec3f(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    m_Box.SetValue(lo, hi);
}

namespace {

// The box is kept in floats: a place a double holds and a float does not
// (a translation of 1e39) would turn into an infinite side, and a view
// framed on it shows nothing at all. Such a place is left out as a number
// that is not finite is.
bool FitsTheBox(const Vec3 &p)
{
    constexpr double kFloatReach = std::numeric_limits<float>::max();
    return std::fabs(p.x) <= kFloatReach && std::fabs(p.y) <= kFloatReach && std::fabs(p.z) <= kFloatReach;
}

bool IsFinite(const Vec3f &p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

} // namespace

void SgBoundingBoxAction::Extend(const Range<Vec3f> &box)
{
    if (m_pChosen && m_iInChosen == 0)
        return;
    if (!IsFinite(box.GetMin()) || !IsFinite(box.GetMax())) {
        m_bSkippedNonFinite = true;
        return;
    }
    if (IsEmptyBox(box))
        return;
    // Read through the element so that enclosing caches record the dependency.
    const Mat4 &m = TransformElement::Get(m_pState);
    const Vec3f &lo = box.GetMin();
    const Vec3f &hi = box.GetMax();
    Vec3 corners[8];
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3 p((corner & 1) ? hi.x : lo.x, (corner & 2) ? hi.y : lo.y, (corner & 4) ? hi.z : lo.z);
        corners[corner] = m.MultPoint(p);
        // One bad corner spoils the whole box: a part of it would claim a
        // size the shape does not have, and min and max never recover from
        // a NaN.
        if (!FitsTheBox(corners[corner])) {
            m_bSkippedNonFinite = true;
            return;
        }
    }
    for (const Vec3 &q : corners) {
        if (!m_bHasBox) {
            m_Box.SetValue(Vec3f(q), Vec3f(q));
            m_bHasBox = true;
        }
        Add(q);
    }
}

void SgBoundingBoxAction::ExtendShape(SgNode *shape, const Range<Vec3f> &box,
                                      Range<Vec3f> (*extent)(SgNode *shape, const Mat4 &toFrame))
{
    if (!m_bShapeExtent || !extent || (m_pChosen && m_iInChosen == 0) || IsEmptyBox(box)) {
        Extend(box);
        return;
    }
    // Both the box turned and the shape's own extent hold the shape: the
    // part they share is measured.
    const Mat4 &m = TransformElement::Get(m_pState);
    const Vec3f &lo = box.GetMin();
    const Vec3f &hi = box.GetMax();
    Range<Vec3f> corners = Range<Vec3f>::Empty();
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3 p = m.MultPoint(Vec3((corner & 1) ? hi.x : lo.x, (corner & 2) ? hi.y : lo.y,
                                        (corner & 4) ? hi.z : lo.z));
        if (!FitsTheBox(p)) {
            Extend(box);
            return;
        }
        corners.Extend(Vec3f(p));
    }
    const Range<Vec3f> own = extent(shape, m);
    Vec3f low, high;
    for (int i = 0; i < 3; ++i) {
        low[i] = std::max(corners.GetMin()[i], own.GetMin()[i]);
        high[i] = std::min(corners.GetMax()[i], own.GetMax()[i]);
        if (!std::isfinite(own.GetMin()[i]) || !std::isfinite(own.GetMax()[i]) || !(low[i] <= high[i])) {
            Extend(box);
            return;
        }
    }
    if (!IsFinite(low) || !IsFinite(high)) {
        Extend(box);
        return;
    }
    if (!m_bHasBox) {
        m_Box.SetValue(low, low);
        m_bHasBox = true;
    }
    Add(Vec3(low));
    Add(Vec3(high));
}

void SgBoundingBoxAction::Extend(const Vec3 &point)
{
    if (m_pChosen && m_iInChosen == 0)
        return;
    const Mat4 &m = TransformElement::Get(m_pState);
    const Vec3 q = m.MultPoint(point);
    if (!FitsTheBox(q)) {
        m_bSkippedNonFinite = true;
        return;
    }
    if (!m_bHasBox) {
        const Vec3f lo(q);
        const float pad = m_bTrueExtent ? 0.0f : kPointExtent;
        m_Box.SetValue(lo, Vec3f(lo.x + pad, lo.y + pad, lo.z + pad));
        m_bHasBox = true;
        return;
    }
    Add(q);
}

// Extend point by point, the transform read once and the box kept in
// locals over the walk: the same box, bit for bit.
void SgBoundingBoxAction::ExtendPoints(const Vec3 *points, int count)
{
    if (count <= 0 || (m_pChosen && m_iInChosen == 0))
        return;
    const Mat4 &m = TransformElement::Get(m_pState);
    int i = 0;
    while (!m_bHasBox && i < count)
        Extend(points[i++]);
    if (i == count)
        return;
    Vec3f lo = m_Box.GetMin();
    Vec3f hi = m_Box.GetMax();
    for (; i < count; ++i) {
        const Vec3 q = m.MultPoint(points[i]);
        if (!FitsTheBox(q)) {
            m_bSkippedNonFinite = true;
            continue;
        }
        const Vec3f p(q);
        lo = Vec3f(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = Vec3f(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    m_Box.SetValue(lo, hi);
}

bool SgBoundingBoxAction::ApplyToPathList(const SgPathList &paths)
{
    bool ok = true;
    for (POSITION pos = paths.GetFirst(); pos;) {
        const SgPath path = paths.GetNext(pos);
        if (path.IsEmpty())
            continue;
        PushState();
        ok = ApplyToPath(path) && ok;
        PopState();
    }
    return ok;
}

Range<Vec3f> SgBoundingBoxAction::CalcBoundingBox(const SgPath &path, bool *hasBox, bool trueExtent)
{
    SgBoundingBoxAction action;
    action.m_bTrueExtent = trueExtent;
    if (!path.IsEmpty())
        action.ApplyToPath(path);
    if (hasBox)
        *hasBox = action.HasBox();
    return action.m_Box;
}

bool SgBoundingBoxAction::MeasuresObject(SgNode *object)
{
    if (object->IsDerivedFrom(SgObject::ClassID()) && static_cast<SgObject *>(object)->IsHelper())
        return false;
    if (GetPathCode() == kInTarget && FieldNumber(object, "link") != 0 && !m_bIncludeLinked) {
        const bool isTargetEnd = m_CurrentPath.GetCount() == m_TargetPath.GetCount() &&
                                 m_CurrentPath.GetLastElement() == m_TargetPath.GetNodes().back();
        if (!(m_bIncludeLinkedTarget && isTargetEnd))
            return false;
    }
    if (m_bSelectableOnly && FieldNumber(object, "selectMode", 1) == 0)
        return false;
    return true;
}

// --- Visitors ----------------------------------------------------------------

void SgBoundingBoxAction::VisitShape(SgAction *action, SgNode *node)
{
    if (MeasureFromFields(action, node))
        return;
    Self(action)->Extend(static_cast<SgShape *>(node)->BoundingBox());
}

void SgBoundingBoxAction::VisitGeometricShape(SgAction *action, SgNode *node)
{
    if (MeasureFromFields(action, node))
        return;
    node->DoAction(action);
}

void SgBoundingBoxAction::VisitText(SgAction *action, SgNode *node)
{
    if (MeasureFromFields(action, node))
        return;
    Range<Vec3f> box;
    if (static_cast<SgBText *>(node)->PlacedBox(action, box)) {
        Self(action)->Extend(box);
        return;
    }
    VisitGeometricShape(action, node);
}

void SgBoundingBoxAction::VisitTransform(SgAction *action, SgNode *node)
{
    if (Self(action)->m_bLocalToTarget && action->GetPathCode() != kInTarget)
        return;
    node->DoAction(action);
}

void SgBoundingBoxAction::VisitSeparator(SgAction *action, SgNode *node)
{
    if (!node->IsSelectable())
        return;
    SgBoundingBoxAction *self = Self(action);
    if (node->IsObject() && !self->MeasuresObject(node))
        return;
    if (!self->m_pChosen || !self->m_pChosen->count(node)) {
        node->DoAction(action);
        return;
    }
    // Counted back on every way out, a throw included.
    struct Inside {
        int &depth;
        explicit Inside(int &d) : depth(d) { ++depth; }
        ~Inside() { --depth; }
    } inside(self->m_iInChosen);
    node->DoAction(action);
}

void SgBoundingBoxAction::VisitGenPolyLine(SgAction *action, SgNode *node)
{
    if (MeasureFromFields(action, node))
        return;
    if (MeasureModified(action, static_cast<SgShape *>(node)))
        return;
    auto *curve = static_cast<SgGenPolyLine *>(node);
    curve->sample(-1);
    const Vec3 *points = curve->GetData();
    const int n = points ? curve->GetSize() : 0;
    for (int i = 0; i < n; ++i)
        Self(action)->Extend(points[i]);
}

void SgBoundingBoxAction::VisitPolyLine(SgAction *action, SgNode *node)
{
    if (MeasureModified(action, static_cast<SgShape *>(node)))
        return;
    auto *polyline = static_cast<SgPolyLine *>(node);
    const Vec3 *points = polyline->GetCoordinates();
    const int n = points ? polyline->m_coordinates.GetCount() : 0;
    for (int i = 0; i < n; ++i)
        Self(action)->Extend(points[i]);
}

void SgBoundingBoxAction::VisitPointSet(SgAction *action, SgNode *)
{
    SgVecField<Vec3, 7> *points = PointElement::Get(action->GetState());
    if (!points)
        return;
    for (const Vec3 &p : points->GetValues())
        Self(action)->Extend(p);
}

void SgBoundingBoxAction::VisitIndexedLineSet(SgAction *action, SgNode *node)
{
    SgVecField<Vec3, 7> *points = PointElement::Get(action->GetState());
    if (!points)
        return;
    // The points its polylines name; an index past the points draws nothing.
    const std::vector<Vec3> &values = points->GetValues();
    for (int index : static_cast<SgIndexedLineSet *>(node)->m_coordIndex.GetValues())
        if (index >= 0 && index < static_cast<int>(values.size()))
            Self(action)->Extend(values[static_cast<size_t>(index)]);
}

void SgBoundingBoxAction::VisitIndexedFaceSet(SgAction *action, SgNode *node)
{
    auto *mesh = static_cast<SgIndexedFaceSet *>(node);
    if (MeasureModified(action, mesh))
        return;
    SgVecField<Vec3, 7> *points = mesh->GetCoordinates(action->GetState());
    if (!points)
        return;
    // Moved points, when a deformer hung them on the mesh.
    const Vec3 *moved = mesh->GetPointCache();
    Self(action)->ExtendPoints(moved ? moved : points->GetValues().data(), points->GetCount());
}

void SgBoundingBoxAction::VisitFaceSet(SgAction *action, SgNode *node)
{
    auto *faceSet = static_cast<SgFaceSet *>(node);
    if (MeasureModified(action, faceSet))
        return;
    const Vec3 *moved = faceSet->GetPointCache();
    if (!moved) {
        Self(action)->Extend(faceSet->BoundingBox());
        return;
    }
    Range<Vec3f> box;
    const int n = faceSet->GetVertexCount();
    for (int i = 0; i < n; ++i) {
        const Vec3f p(moved[i]);
        if (i == 0)
            box = Range<Vec3f>(p, p);
        else
            box.Extend(p);
    }
    if (n > 0)
        Self(action)->Extend(box);
}
