/*
 * Draws copies of the source object at the places that the installed collector gathers from the
 * target. PlaceCopies checks that the separator holds two objects and may draw the target. It then
 * collects Items, and for each place it keeps, it sets one shared transform's turn and position
 * and traverses that transform and the source's holder inside PushState/PopState. PlaceTurn
 * decides each copy's turn.
 */
#include "engine/nodes/geometry/SgScatter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/SgAction.h"
#include "engine/core/SgSeparator.h"
#include "engine/core/SgShapeDescriptor.h"
#include "engine/core/SgStateAccessors.h"
#include "engine/nodes/geometry/GeometryLog.h"
#include "engine/nodes/geometry/SgScatterCollector.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgTransform.h"
#include "utilities/math/Rotation.h"

namespace {

// The turn of a copy at one place; false leaves the turn as it stands.
bool PlaceTurn(const SgScatter::Item &item, const SgScatter::Place &place, Rotation &turn)
{
    // Normals take precedence over a radial layout.
    if (item.hasNormals) {
        // An empty list, or normals that cancel, give no direction to turn to.
        if (place.normals < 1 || place.normalSum.Length() < 1e-12)
            return false;
        // This turns +z onto the summed normal.
        turn = Rotation(Vec3(0.0, 0.0, 1.0), place.normalSum);
        return true;
    }
    if (!item.radial)
        return false;
    const double x = place.local.x, y = place.local.y;
    // A place on the axis has no direction about it: no turn.
    if (std::sqrt(x * x + y * y) < 1e-5) {
        // Returning the identity overwrites the shared transform's turn, so a previous place's
        // turn does not carry over.
        turn = Rotation();
        return true;
    }
    // This turns about z toward the place. For example, local (0, 2) gives atan2(2, 0) = π/2.
    turn = Rotation(Vec3(0.0, 0.0, 1.0), std::atan2(y, x));
    return true;
}

} // namespace

SgScatter::SgScatter()
{
    AddField(m_mode, "mode", 0);
    AddField(m_count, "count", 1);
    AddField(m_skip, "skip", 0);
    AddField(m_showTarget, "showTarget", static_cast<unsigned short>(1));
}

void SgScatter::PlaceCopies(SgAction *action, const PlacementScope &scope)
{
    SgSeparator *group = GetSeparator();
    if (!action || !group)
        return;
    // Exploded, the children are traversed as a plain group, with no copies.
    if (IsExploded()) {
        group->SgGroup::DoAction(action);
        return;
    }
    if (group->GetChildsCount() < 2)
        return;
    SgNode *first = group->GetChild(0);
    SgNode *second = group->GetChild(1);
    if (!first || !second || !first->IsObject() || !second->IsObject())
        return;
    // Child 0 is the source and child 1 is the target.
    auto *source = static_cast<SgObject *>(first);
    SgNode *target = second;
    SgSeparator *holder = source->GetGroupHolder(false);

    const SgActionKind kind = action->GetKind();
    // Box and cache passes need only one copy, so they return after the first.
    const bool firstOnly = kind == SgActionKind::kBoundingBox || kind == SgActionKind::kBuildCache;
    const bool event = kind == SgActionKind::kEvent;

    if (m_showTarget.Get(true) != 0)
        action->Traverse(target);
    const SgScatterCollector *collector = SgScatterCollector::Installed();
    if (!collector) {
        GeometryLog(ReportMngr::LEVEL_WARN, "SgScatter: no shape collector is installed; nothing is placed");
        return;
    }
    std::vector<Item> items;
    // A missing holder means nothing is drawn, even when collection succeeds.
    if (!collector->Collect(action, this, target, items) || !holder)
        return;

    // One transform serves every place; its fields are rewritten before each copy.
    SgRef<SgTransform> place = new SgTransform;
    place->DisableUndo();
    // A skip of 0 or 1 keeps every place. A skip of 3 keeps places 0, 3, 6, … of each item.
    const size_t stride = size_t(std::max(m_skip.Get(true), 1));
    int placed = 0;
    for (const Item &item : items) {
        for (size_t k = 0; k < item.places.size(); k += stride) {
            const Place &at = item.places[k];
            Rotation turn;
            if (PlaceTurn(item, at, turn))
                place->m_rotation.SetValuePtr(&turn, -1, false, false);
            place->m_translation.SetValuePtr(&at.world, -1, false, false);
            const auto copy = [&] {
                // Push/Pop keeps each copy's transform from accumulating into the next one.
                action->PushState();
                action->Traverse(place.get());
                action->Traverse(holder);
                action->PopState();
            };
            if (scope)
                scope(copy);
            else
                copy();
            // For an event pass, placed++ > 1 is first true when placed is 2, so the pass returns
            // after the third copy.
            if (firstOnly || (event && placed++ > 1))
                return;
        }
    }
}

SG_SHAPE_SOURCE(SgScatter, SgGeometricShape, "SgScatter", {.picture = SgShapePicture::kShape})
