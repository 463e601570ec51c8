/*
 * Gathers the points of the shapes under a node, each with the transform in force where it was
 * reached, so the scatter node can place copies on them. InitTables sends groups, transforms,
 * coordinates, fonts and modifiers through default traversal so the enabled elements build up in
 * the state. Face sets, poly-lines, point sets and emitters each append one CollectedItem through
 * AddItem, and gizmo groups are walked child by child. CollectForScatter runs a fresh action
 * inside a pushed level of the caller's state, then turns each item's iterator into scatter
 * places. m_Items owns the items and frees them in the destructor.
 */
#include "engine/actions/SgCollectShapesAction.h"

#include <algorithm>

#include "engine/actions/SgCollectShapesScatterCollector.h"
#include "engine/core/SgElementClasses.h"
#include "engine/core/SgState.h"
#include "engine/core/SgGizmoGroup.h"
#include "engine/core/SgGroup.h"
#include "engine/core/SgSeparator.h"
#include "engine/core/SgVecField.h"
#include "engine/nodes/particles/SgEmitter.h"
#include "engine/nodes/geometry/SgFaceSet.h"
#include "engine/nodes/geometry/SgGenPolyLine.h"
#include "engine/nodes/geometry/SgGeometricShape.h"
#include "engine/nodes/geometry/SgPointSet.h"
#include "engine/nodes/geometry/SgScatter.h"
#include "engine/nodes/properties/SgCoordinate3.h"
#include "engine/nodes/properties/SgFont.h"
#include "engine/nodes/properties/SgFormat.h"
#include "engine/core/SgModifier.h"
#include "engine/core/SgModifierStackDisabler.h"
#include "engine/nodes/properties/SgTransform.h"

SG_ACTION_SOURCE(SgCollectShapesAction, "SgCollectShapesAction")

void SgCollectShapesAction::InitTables(ClassTables &tables)
{
    // Nodes that reach this fallback entry add no item and are not descended into.
    tables.Visit(SgNode::ClassID(), VisitNothing);
    tables.Visit(SgGroup::ClassID(), VisitDefault);
    tables.Visit(SgSeparator::ClassID(), VisitDefault);
    tables.Visit(SgGizmoGroup::ClassID(), VisitGizmoGroup);
    tables.Visit(SgTransform::ClassID(), VisitDefault);
    tables.Visit(SgCoordinate3::ClassID(), VisitDefault);
    tables.Visit(SgFont::ClassID(), VisitDefault);
    tables.Visit(SgFormat::ClassID(), VisitDefault);
    tables.Visit(SgModifier::ClassID(), VisitDefault);
    // Shapes other than the four classes registered below get only default traversal, and no item
    // is added for them.
    tables.Visit(SgGeometricShape::ClassID(), VisitDefault);
    tables.Visit(SgFaceSet::ClassID(), VisitFaceSet);
    tables.Visit(SgGenPolyLine::ClassID(), VisitPolyLine);
    tables.Visit(SgPointSet::ClassID(), VisitPointSet);
    tables.Visit(SgEmitter::ClassID(), VisitEmitter);

    // These elements are tracked during traversal: the transform is copied into every item, the
    // point element feeds point sets, and the modifier stack feeds face sets.
    tables.Enable<TransformElement>();
    tables.Enable<ModifierStackElement>();
    tables.Enable<PointElement>();
    tables.Enable<NormalElement>();
    tables.Enable<CreaseAngleElement>();
    // Text shapes build their outlines from the font and number format.
    tables.Enable<FontNameElement>();
    tables.Enable<FontCharsetElement>();
    tables.Enable<FontStyleElement>();
    tables.Enable<FontSizeElement>();
    tables.Enable<NumberFormatElement>();
    tables.Enable<NumberFactorElement>();
    // The scatter node (a lower layer) places copies at what this pass collects.
    static const SgCollectShapesScatterCollector collector;
    SgScatterCollector::Install(&collector);
}

// Returns false with `items` untouched when there is no caller state, no target, or Apply fails.
// Otherwise it appends one Item for each collected shape that has an iterator and returns true.
bool SgCollectShapesAction::CollectForScatter(SgAction *action, SgNode *scatter, SgNode *target,
                                              std::vector<SgScatter::Item> &items)
{
    SgState *state = action ? action->GetState() : nullptr;
    if (!state || !target)
        return false;
    // A new action for each call, so items from an earlier scatter never mix into this one.
    SgCollectShapesAction collect;
    bool collected = false;
    // The places are taken relative to the scatter node: the transform
    // starts over there, in a level of the caller's state of its own.
    state->Push();
    try {
        Mat4 identity;
        // The identity at the scatter node makes every item's transform relative to the scatter
        // node rather than to the world.
        TransformElement::Reset(state, scatter, identity);
        collect.GetState()->Init(state);
        collected = collect.Apply(target);
        // Before the level goes: the shared elements made there die with it.
        state->RestoreDepth();
    } catch (...) {
        // Unwinds in the same order as the normal path before rethrowing, so the caller's state
        // comes back to its former depth.
        state->RestoreDepth();
        state->Pop();
        throw;
    }
    state->Pop();
    if (!collected)
        return false;
    for (int i = 0; i < collect.m_Items.GetSize(); ++i) {
        const CollectedItem &from = *collect.m_Items[i];
        // Items without an iterator produce no scatter Item at all.
        if (!from.iterator)
            continue;
        VertexIterator &it = *from.iterator;
        SgScatter::Item &item = items.emplace_back();
        item.radial = from.radial;
        item.hasNormals = it.HasNormals();
        for (it.First(); it.More(); it.Next()) {
            const Vec3 *p = it.GetPoint();
            // A null point ends this shape's walk early; the places already gathered stay.
            if (!p)
                break;
            SgScatter::Place &place = item.places.emplace_back();
            place.local = *p;
            place.world = from.transform.TransformPoint(*p);
            // GetNormalList stores the count of normals at this point in place.normals, and all of
            // them are added into normalSum. For example, unit normals (0,0,1) and (0,1,0) add
            // (0,1,1).
            const Vec3f *normals = item.hasNormals ? it.GetNormalList(place.normals) : nullptr;
            for (int k = 0; normals && k < place.normals; ++k)
                place.normalSum += Vec3(normals[k]);
        }
    }
    return true;
}

SgCollectShapesAction::SgCollectShapesAction() : m_Items(kInitialItems)
{
    // The state is set up here, so CollectForScatter can Init the new action's state from the
    // caller's.
    InitState();
}

SgCollectShapesAction::~SgCollectShapesAction()
{
    // Every item appended over all Apply calls is freed here.
    for (int i = 0; i < m_Items.GetSize(); ++i)
        delete m_Items[i];
}

void SgCollectShapesAction::AddItem(std::unique_ptr<VertexIterator> iterator, bool radial)
{
    // The unique_ptr keeps ownership until Append returns, so a throwing Append still frees the
    // item and its iterator. Ownership passes to m_Items only once the pointer is in the array.
    auto item = std::make_unique<CollectedItem>();
    // The transform is copied at the moment of the visit, so transforms met later in the traversal
    // do not change it.
    item->transform = Transform3(TransformElement::Get(GetState()));
    item->iterator = std::move(iterator);
    item->radial = radial;
    m_Items.Append(item.get());
    item.release();
}

void SgCollectShapesAction::VisitFaceSet(SgAction *action, SgNode *node)
{
    auto *self = static_cast<SgCollectShapesAction *>(action);
    auto *faceSet = static_cast<SgFaceSet *>(node);
    SgState *state = action->GetState();
    // A copy: a modifier that traverses while it runs may change the element.
    const SgModifierStack stack = ModifierStackElement::Get(state);
    // Process may return a different shape class, or null. Only a face set is collected directly.
    SgShape *drawn = stack.Process(action, faceSet);
    auto *mesh = dynamic_cast<SgFaceSet *>(drawn);
    if (!mesh) {
        // A modifier that makes another kind of shape: collect that shape as
        // its class is collected.
        if (drawn) {
            // The disabler lasts only for this traversal, so the produced shape is handled by its
            // own class's visitor and is not run through the stack again.
            SgModifierStackDisabler disabled(state);
            action->Traverse(drawn);
        }
        return;
    }
    // Face normals come first, then vertex normals, so the normal lists are ready when
    // CollectForScatter asks the iterator for them.
    mesh->EvaluateFaceNormals(true);
    mesh->EvaluateVertexNormals();
    self->AddItem(std::make_unique<FaceSetVertexIterator>(mesh), false);
}

void SgCollectShapesAction::VisitPolyLine(SgAction *action, SgNode *node)
{
    auto *self = static_cast<SgCollectShapesAction *>(action);
    auto *curve = static_cast<SgGenPolyLine *>(node);
    // The curve is resampled before GetData, so the iterator sees its current samples.
    curve->sample(-1);
    self->AddItem(std::make_unique<ArrayIterator>(curve->GetData(), curve->GetSize()), curve->IsRadial());
}

void SgCollectShapesAction::VisitPointSet(SgAction *action, SgNode *)
{
    auto *self = static_cast<SgCollectShapesAction *>(action);
    // The coordinates come from the state, not from the node; with none in force, no item is
    // added.
    SgVecField<Vec3, 7> *points = PointElement::Get(action->GetState());
    if (!points)
        return;
    const std::vector<Vec3> &values = points->GetValues();
    // The iterator reads the field's storage directly, so the values must stay in place until the
    // items are walked.
    self->AddItem(std::make_unique<ArrayIterator>(values.data(), static_cast<int>(values.size())), false);
}

void SgCollectShapesAction::VisitEmitter(SgAction *action, SgNode *node)
{
    auto *self = static_cast<SgCollectShapesAction *>(action);
    auto *emitter = static_cast<SgEmitter *>(node);
    // The live particles only: born, and not yet dead.
    const int count = std::min(emitter->GetSize(), emitter->GetCapacity());
    self->AddItem(std::make_unique<ArrayFilterIterator>(emitter->GetPoints(), emitter->GetLife(), count), false);
}

void SgCollectShapesAction::VisitGizmoGroup(SgAction *action, SgNode *node)
{
    auto *group = static_cast<SgGroup *>(node);
    SgPath &path = action->m_CurrentPath;
    // By index: a visitor may edit the group while it runs.
    for (int i = 0; i < group->GetOwnChildCount(); ++i) {
        if (action->m_nTerminate)
            return;
        SgNode *child = group->GetChild(i);
        if (!child || !child->AffectsState())
            continue;
        path.Append(child);
        action->Traverse(child);
        path.DeleteLast();
    }
}
