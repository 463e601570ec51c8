/*
 * A separator with two sets of children. Its own list holds property nodes such as a transform,
 * material, texture or light. An inner separator, the holder, holds the object's content. Child
 * editing and walking calls go to the inner group when there is one, so callers see only content,
 * while the property helpers work on the own list. m_pTransform and m_pInnerGroup point into the
 * own list and are cleared by ForgetPointersTo when the node they name leaves it. Transform values
 * are read and written by field name on the transform node.
 */
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/geometry/SgExtrude.h"

#include <algorithm>
#include <cmath>

#include "utilities/image/Image2.h"
#include "engine/core/SgPathList.h"
#include "engine/core/SgRef.h"
#include "engine/nodes/object/SgObjectSelection.h"
#include "engine/nodes/geometry/SgFaceSet.h"
#include "engine/nodes/geometry/SgGeometricShape.h"
#include "engine/nodes/geometry/SgPolygon.h"
#include "engine/nodes/geometry/SgPolyLine.h"
#include "engine/nodes/properties/SgCamera.h"
#include "engine/nodes/properties/SgLight.h"
#include "engine/nodes/properties/SgMaterial.h"
#include "engine/nodes/properties/SgTexture2D.h"
#include "engine/nodes/properties/SgTexture2Transform.h"
#include "engine/nodes/properties/SgTextureEnable.h"
#include "engine/nodes/properties/SgTextureService.h"
#include "engine/nodes/properties/SgTransform.h"
#include "platform/SgDiagnostics.h"
#include "platform/SgError.h"
#include "utilities/StringUtil.h"

SG_CLASS_SOURCE(SgObject, SgSeparator, SgFieldMngr, "SgObject")

SgObject::SgObject(bool withTransform, bool withGroup)
{
    AddField(m_hide, "hide", 0);
    AddField(m_layer, "layer", 0);
    AddField(m_link, "link", 0);
    AddField(m_selectMode, "selectMode", 1);
    SetObject(true);

    // Both children go through SgGroup::AddChild, which skips the redirection and class detection
    // of SgObject::AddChild; the transform comes first, so it precedes the inner group in the own
    // list.
    if (withTransform) {
        m_pTransform = new SgTransform;
        SgGroup::AddChild(m_pTransform);
    }
    if (withGroup) {
        m_pInnerGroup = new SgSeparator;
        SgGroup::AddChild(m_pInnerGroup);
        m_pInnerGroup->SetHolder(true);
    }
    AssignID();
}

// The own list, transform and inner group among its children, goes with the
// group part.
SgObject::~SgObject() = default;

void SgObject::DoAction(SgAction *action)
{
    m_hide.Get(true);
    SgSeparator::DoAction(action);
}

// Until EnableNotifyPropagation has been called, a change stops here: it goes only down, to the
// siblings after the changed child when that child says its change reaches them, and then this
// object drops its caches and invalidates itself.
void SgObject::NotifyFathers(SgNode *from)
{
    if (m_bNotifyPropagation) {
        SgSeparator::NotifyFathers(from);
        return;
    }
    if (from && from->ChangeReachesLaterSiblings()) {
        const int at = SgGroup::IndexOf(from);
        // A source that is not in the own list, such as a node inside the inner group, notifies no
        // sibling. Example: a source at index 1 of 3 children notifies only index 2.
        if (at >= 0) {
            // The later siblings are copied first, so a sibling that changes the child list while
            // notified cannot upset the loop.
            const std::vector<SgNode *> later(GetChildList().begin() + at + 1, GetChildList().end());
            for (SgNode *sibling : later)
                sibling->NotifySons(this);
        }
    }
    ClearAllCaches();
    Invalidate();
}

// Nothing here switches propagation off again; with notifyNow the fathers are told at once, with
// this object as the source.
void SgObject::EnableNotifyPropagation(bool notifyNow)
{
    m_bNotifyPropagation = true;
    if (notifyNow)
        SgSeparator::NotifyFathers(this);
}

// --- Content ---------------------------------------------------------------

bool SgObject::AddChild(SgNode *child)
{
    // Once an inner group exists, every added node becomes content, never a property node.
    if (m_pInnerGroup)
        return m_pInnerGroup->AddChild(child);
    if (!SgGroup::AddChild(child))
        return false;
    // Without an inner group, the first plain SgSeparator added becomes the holder and a plain
    // SgTransform becomes m_pTransform; the class ID must match exactly, so subclasses stay
    // ordinary children.
    if (child->GetClassID() == SgSeparator::ClassID())
        m_pInnerGroup = static_cast<SgSeparator *>(child);
    if (m_pInnerGroup)
        m_pInnerGroup->SetHolder(true);
    if (child->GetClassID() == SgTransform::ClassID())
        m_pTransform = static_cast<SgTransform *>(child);
    return true;
}

bool SgObject::AddChildBefore(SgNode *child, SgNode *sibling)
{
    if (m_pInnerGroup)
        return m_pInnerGroup->AddChildBefore(child, sibling);
    return SgGroup::AddChildBefore(child, sibling);
}

bool SgObject::AddChildAfter(SgNode *child, SgNode *sibling)
{
    if (m_pInnerGroup)
        return m_pInnerGroup->AddChildAfter(child, sibling);
    return SgGroup::AddChildAfter(child, sibling);
}

int SgObject::DeleteChild(SgNode *child)
{
    if (m_pInnerGroup)
        return m_pInnerGroup->DeleteChild(child);
    // Without an inner group, the deletion falls to the own list, with its pointer bookkeeping.
    return DeleteOwnChild(child);
}

int SgObject::RemoveChild(SgNode *child)
{
    // Called for the own list only (a dying child unlinking itself).
    const int removed = SgGroup::RemoveChild(child);
    // Forget clears the pointers only if no entry of the child is left in the own list.
    if (removed)
        Forget(child);
    return removed;
}

int SgObject::DeleteOwnChild(SgNode *node)
{
    const std::vector<SgNode *> &own = GetChildList();
    // A node can stand in the list more than once; the pointers are cleared only when its last
    // entry goes. Example: a transform listed twice keeps m_pTransform after the first deletion. A
    // null or absent node returns 0.
    const auto entries = std::count(own.begin(), own.end(), node);
    if (!node || entries == 0)
        return 0;
    // Decided before the deletion, which may release the last reference.
    if (entries == 1)
        ForgetPointersTo(node);
    return SgGroup::DeleteChild(node);
}

void SgObject::Forget(SgNode *node)
{
    if (node && SgGroup::IndexOf(node) < 0)
        ForgetPointersTo(node);
}

void SgObject::ForgetPointersTo(const SgNode *node)
{
    if (node == m_pTransform)
        m_pTransform = nullptr;
    if (node == m_pInnerGroup)
        m_pInnerGroup = nullptr;
}

int SgObject::GetChildsCount() const
{
    // Counts content only, the inner group's children, whenever there is an inner group.
    return m_pInnerGroup ? m_pInnerGroup->GetChildsCount() : GetOwnChildCount();
}

// The group whose positions the walking calls hand out: this object when there is no inner group,
// otherwise the deep holder, which is a leading shape's own separator when it has one, or the
// inner group.
const SgGroup *SgObject::WalkedGroup() const
{
    if (!m_pInnerGroup)
        return this;
    const SgSeparator *holder = GetGroupHolder(true);
    return holder ? holder : m_pInnerGroup;
}

// Accepts a position only if it belongs to the own list (no inner group) or to the inner group or
// walked group; any other owner returns null.
const SgGroup *SgObject::ViewedList(const Position &position) const
{
    const SgGroup *owner = OwnerOf(position);
    if (!owner)
        return nullptr;
    if (!m_pInnerGroup)
        return owner == this ? owner : nullptr;
    return owner == m_pInnerGroup || owner == WalkedGroup() ? owner : nullptr;
}

SgGroup::Position SgObject::GetChildFirst() const
{
    return WalkedGroup()->GetFirst();
}

SgGroup::Position SgObject::GetChildLast() const
{
    // The last position comes from the inner group itself, or from the own list when there is
    // none.
    const SgGroup *group = m_pInnerGroup ? static_cast<const SgGroup *>(m_pInnerGroup) : this;
    return group->GetLast();
}

SgGroup::Position SgObject::GetChildPosition(SgNode *child) const
{
    return WalkedGroup()->GetPosition(child);
}

SgNode *SgObject::GetChildNext(Position &position) const
{
    const SgGroup *list = ViewedList(position);
    // A position from another list is reset and null is returned, which ends a walk.
    if (!list) {
        position = Position();
        return nullptr;
    }
    return list->GetNext(position);
}

SgNode *SgObject::GetChildPrev(Position &position) const
{
    const SgGroup *list = ViewedList(position);
    if (!list) {
        position = Position();
        return nullptr;
    }
    return list->GetPrev(position);
}

SgNode *SgObject::GetChildAt(Position position) const
{
    const SgGroup *list = ViewedList(position);
    return list ? list->GetAt(position) : nullptr;
}

SgNode *SgObject::FindFirstChildNode(int classId, Position start, const char *name) const
{
    return WalkedGroup()->FindFirstNode(classId, start, name, false);
}

bool SgObject::IsObjectsGroup() const
{
    if (!m_pInnerGroup)
        return false;
    const std::vector<SgNode *> &children = m_pInnerGroup->GetChildList();
    // True only when the inner group holds several children, or a single child flagged as an
    // object, and at least one child derives from SgObject. Example: one SgFaceSet gives false;
    // two children, one an SgObject, give true.
    const bool holdsGroup = children.size() > 1 || (children.size() == 1 && children.front()->IsObject());
    if (!holdsGroup)
        return false;
    for (SgNode *child : children) {
        if (child->IsDerivedFrom(SgObject::ClassID()))
            return true;
    }
    return false;
}

SgNode *SgObject::GetBoolean() const
{
    // The first content node counts only if it is a geometric shape that is neither a built-in
    // macro nor an extrusion.
    if (!m_pInnerGroup || m_pInnerGroup->GetChildsCount() == 0)
        return nullptr;
    SgNode *first = m_pInnerGroup->GetChild(0);
    if (!first->IsGeometricShape() || first->IsBuiltinMacro())
        return nullptr;
    const int extrudeId = SgExtrude::ClassID();
    if (extrudeId && first->IsDerivedFrom(extrudeId))
        return nullptr;
    return first;
}

void SgObject::DetachManipulator()
{
    SgDocument *document = GetDocument();
    const SgObjectSelection *selection = SgObjectSelection::Installed();
    // Does nothing without a document, an installed selection or a path to this node; otherwise
    // only the first path found is deselected.
    if (!document || !selection)
        return;
    SgPathList paths;
    SgPath tail;
    paths.PathsFromNode(this, tail, nullptr);
    if (paths.IsEmpty())
        return;
    SgPath first = paths.GetAt(paths.GetFirst());
    selection->Deselect(document, first);
}

SgSeparator *SgObject::GetGroupHolder(bool deep) const
{
    // A shallow request, or an empty inner group, returns the inner group itself, which may be
    // null.
    if (!deep || !m_pInnerGroup || m_pInnerGroup->GetChildsCount() == 0)
        return m_pInnerGroup;
    SgNode *first = m_pInnerGroup->GetChild(0);
    // A geometric shape that starts the content keeps its operands and
    // profiles in an internal separator of its own.
    if (first->IsGeometricShape()) {
        if (SgSeparator *holder = static_cast<SgGeometricShape *>(first)->GetSeparator())
            return holder;
    }
    return m_pInnerGroup;
}

SgNode *SgObject::FindLastShape() const
{
    if (!m_pInnerGroup || m_pInnerGroup->GetChildsCount() == 0)
        return nullptr;
    // The last content child is returned without checking that it is a shape.
    return m_pInnerGroup->GetChild(m_pInnerGroup->GetChildsCount() - 1);
}

// --- Property nodes --------------------------------------------------------

SgNode *SgObject::FindPropertyNode(int classId) const
{
    // Searches through SgGroup, so it finds only nodes in the own list, never content in the inner
    // group.
    return SgGroup::FindFirstNode(classId, {}, nullptr, false);
}

SgNode *SgObject::FindOwnDerived(int classId) const
{
    return SgGroup::FindFirstNode(classId, {}, nullptr, true);
}

bool SgObject::InsertAfterTransform(SgNode *node)
{
    // Placed after the first child whose class is exactly SgTransform; without one, the node is
    // added before no sibling.
    for (SgNode *child : GetChildList()) {
        if (child->GetClassID() == SgTransform::ClassID())
            return SgGroup::AddChildAfter(node, child);
    }
    return SgGroup::AddChildBefore(node, nullptr);
}

SgNode *SgObject::CreatePropertyNode(int classId)
{
    if (SgNode *existing = FindPropertyNode(classId))
        return existing;
    // Asked by class first: a container made for a class that is no node
    // would outlive the refusal.
    SgRef<SgNode> node;
    if (SgFieldMngr::Family().IsDerivedFrom(classId, SgNode::ClassID()))
        node = SgNode::Create(classId);
    if (!node) {
        SgDiagError("Object", "CreatePropertyNode: class id %d makes no node", classId);
        return nullptr;
    }
    // On a failed insertion, null is returned and no node is added.
    if (!AddPropertyNode(node.get(), false))
        return nullptr;
    return node.get();
}

bool SgObject::AddPropertyNode(SgNode *node, bool replace)
{
    if (!node) {
        SgDiagError("Object", "AddPropertyNode: no node given");
        return false;
    }
    // The caller may hold no reference of its own.
    SgRef<SgNode> keep(node);
    // With replace, an existing node of the same class is deleted first. Without replace, a
    // different node of that class is still inserted, so the two then sit side by side. A node
    // already in the list is not inserted again.
    SgNode *existing = FindPropertyNode(node->GetClassID());
    if (existing && replace && existing != node) {
        DeleteOwnChild(existing);
        existing = nullptr;
    }
    if (existing != node && !InsertAfterTransform(node))
        return false;
    // A transform added this way becomes the object's transform pointer.
    if (node->GetClassID() == SgTransform::ClassID())
        SetTransform(static_cast<SgTransform *>(node));
    return true;
}

bool SgObject::AddPropertyNodeAfter(SgNode *node, SgNode *anchor, bool replace)
{
    if (!node) {
        SgDiagError("Object", "AddPropertyNodeAfter: no node given");
        return false;
    }
    // Replacing the node by itself moves it: it must survive its deletion.
    SgRef<SgNode> keep(node);
    if (replace) {
        if (SgNode *existing = FindPropertyNode(node->GetClassID()))
            DeleteOwnChild(existing);
    }
    // The anchor counts only if it is in the own list and is not the node itself; otherwise the
    // node goes just before the inner group.
    if (anchor && anchor != node && SgGroup::IndexOf(anchor) >= 0)
        return SgGroup::AddChildAfter(node, anchor);
    return SgGroup::AddChildBefore(node, m_pInnerGroup);
}

int SgObject::DeletePropertyNode(SgNode *node)
{
    return DeleteOwnChild(node);
}

// --- Transform -------------------------------------------------------------

SgTransform *SgObject::GetTransform(bool create)
{
    // Created only on request, before no sibling; m_pTransform is set only if the insertion
    // succeeds.
    if (!m_pTransform && create) {
        SgRef<SgTransform> transform = new SgTransform;
        if (SgGroup::AddChildBefore(transform.get(), nullptr))
            m_pTransform = transform.get();
    }
    return m_pTransform;
}

void SgObject::SetTransform(SgTransform *transform)
{
    if (transform) {
        m_pTransform = transform;
        return;
    }
    // A null argument looks up a transform in the own list again; if none is found, the old
    // pointer stays.
    if (SgNode *own = FindPropertyNode(SgTransform::ClassID()))
        m_pTransform = static_cast<SgTransform *>(own);
}

SgField *SgObject::TransformField(const char *name) const
{
    return m_pTransform ? m_pTransform->GetFieldAddressByName(name) : nullptr;
}

bool SgObject::SetTransformField(const char *name, const void *value, const char *operation)
{
    SgField *field = TransformField(name);
    if (!field) {
        SgDiagError("Object", "%s: the object has no transform", operation);
        return false;
    }
    // `operation` only names the caller in the error message; the value is taken as the field's
    // own type.
    field->SetValuePtr(value, -1, true, false);
    return true;
}

namespace {
// The value of a transform field through its port, or `fallback` for an
// object without a transform.
template <class T>
T ReadField(SgField *field, const T &fallback)
{
    if (!field)
        return fallback;
    // Reads element 0, so T must be the field's stored type; a null value also gives the fallback.
    const void *value = field->GetValuePtr(0, true);
    return value ? *static_cast<const T *>(value) : fallback;
}
} // namespace

bool SgObject::SetMove(const Vec3 &translation)
{
    return SetTransformField("translation", &translation, "SetMove");
}

Vec3 SgObject::GetMove() const
{
    return ReadField(TransformField("translation"), Vec3(0.0, 0.0, 0.0));
}

bool SgObject::SetScale(const Vec3 &scale)
{
    return SetTransformField("scaleFactor", &scale, "SetScale");
}

Vec3 SgObject::GetScale() const
{
    // An object without a transform reads as unscaled, 1 1 1, and has no move or centre.
    return ReadField(TransformField("scaleFactor"), Vec3(1.0, 1.0, 1.0));
}

bool SgObject::SetCenter(const Vec3 &center)
{
    return SetTransformField("center", &center, "SetCenter");
}

Vec3 SgObject::GetCenter() const
{
    return ReadField(TransformField("center"), Vec3(0.0, 0.0, 0.0));
}

bool SgObject::SetRotation(const Rotation &rotation)
{
    return SetTransformField("rotation", &rotation, "SetRotation");
}

std::array<double, 4> SgObject::GetRatation() const
{
    const Rotation rotation = ReadField(TransformField("rotation"), Rotation());
    const Vec3 &axis = rotation.GetAxis();
    // Returns the axis x, y, z followed by the angle.
    return {axis.x, axis.y, axis.z, rotation.GetAngle()};
}

// --- Textures and lights ---------------------------------------------------

SgTexture2D *SgObject::GetTexture2D() const
{
    return static_cast<SgTexture2D *>(FindPropertyNode(SgTexture2D::ClassID()));
}

SgTexture2Transform *SgObject::GetTextureTransform() const
{
    return static_cast<SgTexture2Transform *>(FindPropertyNode(SgTexture2Transform::ClassID()));
}

SgTexture2D *SgObject::AddTexture2D(const char *name, bool whiteMaterial)
{
    SgRef<SgTexture2D> texture = new SgTexture2D;
    // A null or empty name gives a texture without an image.
    if (name && *name) {
        Image2 image;
        const SgTextureService *service = SgTextureService::Installed();
        // A missing service or a failed load leaves an image that holds only the path; the warning
        // is given only when a service exists.
        if (!service || !service->LoadImage(GetDocument(), name, image)) {
            // Keep the name: the texture manager resolves it when it draws.
            image = Image2();
            image.SetImagePath(name);
            if (service)
                SgDiagWarning("Object", "AddTexture2D: the image \"%s\" could not be loaded", name);
        }
        texture->m_filename = image;
    }
    return InstallTexture(texture.get(), whiteMaterial);
}

SgTexture2D *SgObject::AddTexture2D(const Image2 *image, bool whiteMaterial)
{
    SgRef<SgTexture2D> texture = new SgTexture2D;
    if (image)
        texture->m_filename = *image;
    return InstallTexture(texture.get(), whiteMaterial);
}

SgTexture2D *SgObject::InstallTexture(SgTexture2D *texture, bool whiteMaterial)
{
    // Replaces any texture already in the own list; the new one goes before the inner group.
    if (!AddPropertyNodeAfter(texture, nullptr, true))
        return nullptr;
    // The all-white material replaces the existing material, and whether that replacement succeeds
    // is not checked.
    if (whiteMaterial) {
        SgRef<SgMaterial> material = new SgMaterial;
        const Color white(1.0, 1.0, 1.0, 1.0);
        material->m_ambientColor.SetValue(0, white);
        material->m_diffuseColor.SetValue(0, white);
        material->m_specularColor.SetValue(0, white);
        material->m_shininess.SetValue(0, 1.0f);
        AddPropertyNode(material.get(), true);
    }
    return texture;
}

SgTexture2Transform *SgObject::AddTextureTransform()
{
    SgRef<SgTexture2Transform> transform = new SgTexture2Transform;
    bool added;
    // Goes just before an existing texture; without one, it replaces any texture transform in the
    // usual place.
    if (SgTexture2D *texture = GetTexture2D())
        added = SgGroup::AddChildBefore(transform.get(), texture);
    else
        added = AddPropertyNode(transform.get(), true);
    return added ? transform.get() : nullptr;
}

SgTextureEnable *SgObject::EnabledTexture(bool on)
{
    auto *enable = static_cast<SgTextureEnable *>(FindPropertyNode(SgTextureEnable::ClassID()));
    if (!enable) {
        SgRef<SgTextureEnable> created = new SgTextureEnable;
        // A new switch is placed after the texture, or before the inner group when there is no
        // texture.
        if (!AddPropertyNodeAfter(created.get(), GetTexture2D(), false))
            return nullptr;
        enable = created.get();
    }
    enable->m_bEnable = static_cast<unsigned short>(on ? 1 : 0);
    return enable;
}

SgLight *SgObject::GetLight() const
{
    // Matches subclasses of SgLight too, so any light kind is found.
    return static_cast<SgLight *>(FindOwnDerived(SgLight::ClassID()));
}

SgLight *SgObject::AddLight(SgLight *light, int lightClassId)
{
    // Holds the given light, since deleting the current light may delete this same node before it
    // is added again.
    SgRef<SgNode> keep(light);
    if (!light && lightClassId > 0) {
        SgRef<SgNode> made;
        if (SgFieldMngr::Family().IsDerivedFrom(lightClassId, SgLight::ClassID()))
            made = SgNode::Create(lightClassId);
        if (!made) {
            SgDiagError("Object", "AddLight: class id %d makes no light", lightClassId);
            return nullptr;
        }
        keep = made;
        light = static_cast<SgLight *>(made.get());
    }
    // The old light is removed before the null check, so a null light with a class ID of 0 or less
    // just removes the light and returns null.
    if (SgLight *existing = GetLight())
        DeleteOwnChild(existing);
    if (!light)
        return nullptr;
    SgNode *camera = FindOwnDerived(SgCamera::ClassID());
    // The light goes after a camera in the own list, or before the inner group when there is no
    // camera.
    if (!AddPropertyNodeAfter(light, camera, true))
        return nullptr;
    return light;
}

// --- Constraints -----------------------------------------------------------

void SgObject::SetConstraintPolygon(CPolygon *polygon)
{
    // The object takes the polygon over; passing the one it already holds changes nothing, so that
    // polygon is not reset onto itself.
    if (polygon != m_pConstraintPolygon.get())
        m_pConstraintPolygon.reset(polygon);
}

void SgObject::SetConstraint(CPolygon *polygon, SlidingType sliding, int constraint)
{
    // Sliding and constraint are stored as given, whatever polygon is passed.
    SetConstraintPolygon(polygon);
    m_eSliding = sliding;
    m_iConstraint = constraint;
}

