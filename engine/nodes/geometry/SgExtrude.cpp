/*
 * Holds the sweep's curves in numbered slots that are mirrored as children of the shape's
 * separator. It builds the mesh by copying the shape's fields into ExtrudeParams and handing them,
 * with the curves, to ExtrudeBuilder. It also makes cache keys so that equal primitives can share
 * a mesh. Held curves may be deferred: the slot accessors call ProvideHeldNodes first, and until
 * the curves are made, DeferredSlotNode's standard curves stand in for keys. ClampedCount bounds
 * counts with a warning.
 */
#include "engine/nodes/geometry/SgExtrude.h"


#include "engine/core/SgAction.h"
#include "engine/core/SgAttributeManager.h"
#include "engine/core/SgElementClasses.h"
#include "engine/core/SgSeparator.h"
#include "engine/core/SgShapeDescriptor.h"
#include "engine/nodes/geometry/ExtrudeBuilder.h"
#include "engine/nodes/geometry/SgFaceSet.h"
#include "engine/nodes/geometry/SgGenPolyLine.h"
#include "engine/nodes/geometry/SgOffset.h"
#include "platform/SgDiagnostics.h"
#include "utilities/log/ReportMngr.h"
#include "utilities/math/Angles.h"

namespace {
} // namespace

// Stays -1 until RegisterLoftCurveAttribute stores the index of the "LoftCurve" string attribute.
int SgExtrude::s_iLoftCurveAttribute = -1;

int SgExtrude::RegisterLoftCurveAttribute()
{
    s_iLoftCurveAttribute =
        SgAttributeManager::GetAttributeManager()->AddAttribute("LoftCurve", CAttributeElement::TYPE_STRING, "");
    return s_iLoftCurveAttribute;
}

void SgExtrude::extrude(SgFaceSet *faceSet, ExtrudeParams *params, GenericPolyline *profile, GenericPolyline *path,
                        GenericPolyline *scale, GenericPolyline *scale2, double twist, double creaseAngle,
                        int segments, GenericPolyline *endProfile, int pathMode)
{
    ExtrudeBuilder builder(faceSet, params, profile, path, scale, scale2, twist, creaseAngle, segments, endProfile,
                           pathMode);
    builder.Build();
}

int SgExtrude::ClampedCount(const SgNode *node, const char *field, int value, int minimum)
{
    // Returns kMaxCount, the minimum, or the value unchanged, warning in the first two cases; a
    // null node is named "shape".
    if (value > kMaxCount) {
        // Shapes are built from the product of two such counts: a sphere of
        // 4000 segments would take gigabytes and minutes.
        SgDiagWarning("Geometry", "%s%s%s%s: \"%s\" %d is above %d; %d is used",
                      node ? node->GetReadPlacePrefix().c_str() : "", node ? node->GetClassName() : "shape",
                      node && !node->GetName().empty() ? " " : "",
                      node ? node->GetName().c_str() : "", field, value, kMaxCount, kMaxCount);
        return kMaxCount;
    }
    if (value >= minimum)
        return value;
    // Led by where the file gave the node, as the reader's messages are:
    // the value is met when the shape is built, after the read.
    SgDiagWarning("Geometry", "%s%s%s%s: \"%s\" %d is below %d; %d is used",
                  node ? node->GetReadPlacePrefix().c_str() : "", node ? node->GetClassName() : "shape",
                  node && !node->GetName().empty() ? " " : "", node ? node->GetName().c_str() : "", field, value,
                  minimum, minimum);
    return minimum;
}

SgExtrude::SgExtrude()
{
    AddField(m_segments, "segments", 10);
    AddField(m_twistAngle, "twistAngle", 0.0f);
    AddField(m_cap0, "cap0", 1);
    AddField(m_cap1, "cap1", 1);
    AddField(m_textureMapType, "textureMapType", 1);
    AddField(m_rotateType, "rotateType", 0);
    AddField(m_crossSection, "crossSection", 0);
    AddField(m_mainPart, "mainPart", 1);
    AddField(m_capping, "capping", 0);
    AddField(m_crossSectionType, "crossSectionType", 0);
    AddField(m_autoTriangulation, "autoTriangulation", 1);
}

SgExtrude::~SgExtrude() = default;

void SgExtrude::DoAction(SgAction *action)
{
    // The build callback runs DoExtrude, so an override such as a primitive that sizes its profile
    // first is what builds the mesh.
    DoBuildAction<SgFaceSet>(action, [this](SgFaceSet *mesh, SgAction *a) { DoExtrude(mesh, a); });
}

SgNode *SgExtrude::GetSlotNode(int slot) const
{
    ProvideHeldNodes();
    // A slot outside 0 to kSlotCount-1 gives null instead of indexing past the array.
    return slot >= 0 && slot < kSlotCount ? m_slots[slot].get() : nullptr;
}

void SgExtrude::SetPolyline(SgGenPolyLine *curve, int slot, bool add)
{
    SetSlotNode(curve, slot, add);
}

bool SgExtrude::SetProfileNode(SgNode *node, int slot, bool add)
{
    // Only a polyline or an offset can be a profile; anything else is refused with false, and the
    // slot keeps its curve.
    if (!node || !(node->IsDerivedFrom(SgGenPolyLine::ClassID()) || node->IsDerivedFrom(SgOffset::ClassID())))
        return false;
    SetSlotNode(node, slot, add);
    return true;
}

void SgExtrude::SetSlotNode(SgNode *node, int slot, bool add)
{
    if (slot < 0 || slot >= kSlotCount) {
        SgDiagWarning("Geometry", "%s: there is no curve slot %d (0..%d); the curve is not kept", GetClassName(), slot,
                      kSlotCount - 1);
        return;
    }
    // A curve given now replaces the shape's own, as it did when the
    // constructor made them.
    ProvideHeldNodes();
    // Held until the slot is rewritten: the separator may hold its only
    // other reference.
    const SgRef<SgNode> old = m_slots[slot];
    m_slots[slot] = node;
    SgSeparator *separator = GetSeparator();
    if (old && old.get() != node && separator) {
        bool named = false;
        // The old curve leaves the separator only if no other slot still holds it.
        for (const SgRef<SgNode> &other : m_slots)
            named = named || other.get() == old.get();
        if (!named)
            separator->DeleteChild(old.get());
    }
    // A curve already under the separator keeps its place.
    if (!add || !node || !separator || separator->IndexOf(node) >= 0)
        return;
    // The profile is added with AddChildBefore; slots up to kEndProfileSlot go after the previous
    // slot's curve; later slots go after no anchor.
    if (slot == kProfileSlot)
        separator->AddChildBefore(node, nullptr);
    else if (slot <= kEndProfileSlot)
        separator->AddChildAfter(node, m_slots[slot - 1].get());
    else
        separator->AddChildAfter(node, nullptr);
}

SgGenPolyLine *SgExtrude::GetPolyline(int slot)
{
    SgNode *node = GetSlotNode(slot);
    // An offset contributes the polyline it last built, or null if its result is not a polyline.
    if (auto *offset = dynamic_cast<SgOffset *>(node))
        return dynamic_cast<SgGenPolyLine *>(offset->GetResultCache());
    return dynamic_cast<SgGenPolyLine *>(node);
}

SgGenPolyLine *SgExtrude::GetScale() const
{
    return dynamic_cast<SgGenPolyLine *>(GetSlotNode(kScaleSlot));
}

void SgExtrude::Update()
{
    SgSeparator *separator = GetSeparator();
    if (!separator)
        return;
    // Refills the slots from the separator's children by position, the first kSlotCount children
    // into slots 0 onward; slots past the child count keep what they held.
    const int children = separator->GetChildsCount();
    for (int i = 0; i < children && i < kSlotCount; ++i)
        m_slots[i] = separator->GetChild(i);
}

SgGenPolyLine *SgExtrude::GetProfile()
{
    ProvideHeldNodes();
    // An empty profile slot is refilled from the separator once before giving up.
    if (!m_slots[kProfileSlot])
        Update();
    return GetPolyline(kProfileSlot);
}

double SgExtrude::CreaseAngle(SgAction *action)
{
    const float *crease = action ? CreaseAngleElement::Get(action->GetState()) : nullptr;
    // Without an action or a crease element, the element's default value is used.
    return crease ? *crease : CreaseAngleElement::s_DefaultValue;
}

std::string SgExtrude::PrimitiveResultKey(SgAction *action, int profileClass,
                                          std::initializer_list<const SgField *> sizes, int ownSlot, int madeSlot)
{
    // Curves not made yet are the primitive's own, as its constructor
    // defers them: the profile of `profileClass` and the curve of
    // `ownSlot`, whose standard form stands for it. A primitive without
    // one is asked for its curves.
    const bool deferred = HeldNodesPending() && (ownSlot <= kProfileSlot || DeferredSlotNode(ownSlot));
    // A profile other than the primitive's own, or a curve in another slot,
    // would shape the mesh unseen by the fields.
    if (!deferred) {
        // Returns an empty key when the profile is of another class, when another slot holds a
        // curve, or when the made slot's curve is of another class.
        SgNode *profile = GetSlotNode(kProfileSlot);
        if (!profile || profile->GetClassID() != profileClass)
            return {};
        for (int slot = kProfileSlot + 1; slot < kSlotCount; ++slot)
            if (slot != ownSlot && slot != madeSlot && GetSlotNode(slot))
                return {};
        if (madeSlot > kProfileSlot && madeSlot < kSlotCount && GetSlotNode(madeSlot) &&
            GetSlotNode(madeSlot)->GetClassID() != profileClass)
            return {};
    }
    std::string key = FieldsKey(sizes);
    if (key.empty())
        return key;
    if (ownSlot > kProfileSlot && ownSlot < kSlotCount) {
        // Example: an unmade cone keys on its scale slot, so deferred is true and the standard
        // scale curve's fields enter the key.
        SgNode *own = deferred ? DeferredSlotNode(ownSlot) : GetSlotNode(ownSlot);
        if (!own)
            return {};
        // The key text is the fields, then "\nslot N", the curve's class and its fields, then the
        // crease angle; N is one character, '0' plus the slot.
        key += "\nslot ";
        key += char('0' + ownSlot);
        key += ' ';
        key += own->GetClassName();
        if (!AppendFieldsText(*own, key))
            return {};
    }
    // Two shapes that are otherwise equal but built under different crease angles get different
    // keys.
    AppendKeyNumber(key, "crease", CreaseAngle(action));
    return key;
}

std::string SgExtrude::WithSizeRatio(std::string key, double ratio)
{
    if (key.empty())
        return key;
    AppendKeyNumber(key, "ratio", ratio);
    return key;
}

std::string SgExtrude::UnitPrimitiveKey(SgAction *action, int profileClass,
                                        std::initializer_list<const SgField *> sizes, bool uniform, int ownSlot,
                                        int madeSlot)
{
    // With a non-uniform scale and texture map type 2, there is no unit key.
    if (!uniform && m_textureMapType.Get() == 2)
        return {};
    return PrimitiveResultKey(action, profileClass, sizes, ownSlot, madeSlot);
}

SgNode *SgExtrude::DeferredHeldNode(int i) const
{
    for (int slot = 0; slot < kSlotCount; ++slot) {
        SgNode *node = DeferredSlotNode(slot);
        // Counts only slots that have a deferred node, so i = 1 gives the second non-null one,
        // skipping empty slots.
        if (node && i-- == 0)
            return node;
    }
    return nullptr;
}

void SgExtrude::InstallCurve(SgGenPolyLine *curve, int slot)
{
    // Held curves are made with undo disabled and added under the separator.
    curve->DisableUndo();
    SetPolyline(curve, slot, true);
}

const ExtrudeParams &SgExtrude::StandardParams()
{
    static const ExtrudeParams s_standard;
    return s_standard;
}

void SgExtrude::SetParams(const ExtrudeParams &params)
{
    // Standard parameters are held as no object at all; any other set is copied into the one owned
    // object.
    if (params == StandardParams())
        m_pParams.reset();
    else if (m_pParams)
        *m_pParams = params;
    else
        m_pParams = std::make_unique<ExtrudeParams>(params);
}

void SgExtrude::DoExtrude(SgFaceSet *faceSet, SgAction *action)
{
    Sweep(faceSet, action, GetParams());
}

void SgExtrude::Sweep(SgFaceSet *faceSet, SgAction *action, const ExtrudeParams &base)
{
    SgGenPolyLine *profile = GetProfile();
    // A path override in the parameters takes the place of the spine.
    GenericPolyline *path = base.pathOverride ? base.pathOverride : GetSpine();
    SgGenPolyLine *scale = GetScale();
    SgGenPolyLine *endProfile = GetEndProfile();
    auto *scale2 = dynamic_cast<SgGenPolyLine *>(GetSlotNode(kScale2Slot));

    // An offset profile that was never built is built now, in this state.
    if (!profile && action) {
        if (auto *offset = dynamic_cast<SgOffset *>(GetSlotNode(kProfileSlot))) {
            offset->DoAction(action);
            profile = dynamic_cast<SgGenPolyLine *>(offset->GetResultCache());
        }
    }
    // Nothing is built without a path, a profile and a mesh; the face set is then left as it was.
    if (!path || !profile || !faceSet)
        return;

    const double crease = CreaseAngle(action);
    ExtrudeParams params = base;
    params.textureMapType = m_textureMapType.Get();
    params.rotateType = m_rotateType.Get();
    params.cap0 = m_cap0.Get();
    params.cap1 = m_cap1.Get();
    params.capping = m_capping.Get();
    params.crossSectionType = m_crossSectionType.Get();
    params.autoTriangulation = m_autoTriangulation.Get();
    // Fields overwrite the matching members of the given parameters; the rest, such as
    // pathOverride, come from base.
    params.crossSection = m_crossSection.Get() != 0;
    params.mainPart = m_mainPart.Get() != 0;

    // The twist field is multiplied by kDegree before it reaches the builder.
    extrude(faceSet, &params, profile, path, scale, scale2, m_twistAngle.Get() * kDegree, crease, m_segments.Get(),
            endProfile, ExtrudeBuilder::kPathAuto);
}

int SgExtrude::s_iReportPackage = -1;

void SgExtrude::RegisterReportPackage()
{
    // Without a report manager, the package index stays -1.
    if (ReportMngr *manager = ReportMngr::getInstance())
        s_iReportPackage = manager->AddPackage("Extrude");
}

SG_SHAPE_SOURCE(SgExtrude, SgGeometricShape, "SgExtrude", {.picture = SgShapePicture::kExtrude})
