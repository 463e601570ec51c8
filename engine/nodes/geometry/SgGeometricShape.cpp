#include "engine/nodes/geometry/SgGeometricShape.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <cstdint>

#include "engine/core/CacheEntry.h"
#include "engine/core/SgAction.h"
#include "engine/core/SgBooleanCache.h"
#include "engine/core/SgDocumentLink.h"
#include "engine/core/SgElementClasses.h"
#include "engine/core/SgField.h"
#include "engine/core/SgTField.h"
#include "engine/core/SgVecField.h"
#include "engine/core/SgModifierStackDisabler.h"
#include "engine/core/SgScratchStream.h"
#include "engine/core/SgSeparator.h"
#include "engine/core/SgShapeDescriptor.h"
#include "engine/core/SgSharedShapes.h"
#include "engine/core/SgState.h"
#include "engine/nodes/geometry/SgFaceSet.h"
#include "platform/SgDiagnostics.h"

// The separator is made when first asked for.
SgGeometricShape::SgGeometricShape() = default;

SgGeometricShape::~SgGeometricShape()
{
    ClearResultCache();
    if (m_pSeparator) {
        // The separator must not tell a shape that is going away.
        m_pSeparator->DeleteFather(this);
        m_pSeparator.reset();
    }
}

void SgGeometricShape::SetSeparator(SgSeparator *separator)
{
    // The deferred nodes belong in the separator being replaced.
    ProvideHeldNodes();
    SgRef<SgSeparator> next = separator ? separator : new SgSeparator;
    if (next == m_pSeparator)
        return;
    // The result was built from what the separator held.
    DropResult();
    AttachSeparator(next.get());
    // Searches by name go through the held separator as through a child.
    NamesChanged();
}

void SgGeometricShape::AttachSeparator(SgSeparator *separator)
{
    SgRef<SgSeparator> next = separator;
    if (m_pSeparator)
        m_pSeparator->DeleteFather(this);
    m_pSeparator = next;
    m_pSeparator->AddFather(this);
    if (SgDocument *document = GetDocument())
        m_pSeparator->SetDocument(document);
}

SgSeparator *SgGeometricShape::GetSeparator() const
{
    if (!m_pSeparator) {
        // An empty separator holds no names: searches see nothing new.
        const_cast<SgGeometricShape *>(this)->AttachSeparator(new SgSeparator);
    }
    ProvideHeldNodes();
    return m_pSeparator.get();
}

SgGroup *SgGeometricShape::GetHeldGroup() const
{
    return GetSeparator();
}

bool SgGeometricShape::IsFromSeparator(const SgNode *from) const
{
    return from && from == m_pSeparator.get();
}

SgGroup *SgGeometricShape::PeekHeldGroup() const
{
    return m_pSeparator.get();
}

void SgGeometricShape::MakeDeferredHeldNodes()
{
    // Cleared first: making them asks for the separator again.
    m_bHeldNodesPending = false;
    MakeHeldNodes();
}

SgShape *SgGeometricShape::GetResultCache() const
{
    SgBooleanCache *cache = GetResultCacheObject();
    return cache ? cache->GetShape() : nullptr;
}

Vec3 SgGeometricShape::GetResultScale() const
{
    SgBooleanCache *cache = GetResultCacheObject();
    return cache && cache->GetShape() ? cache->GetScale() : Vec3(1.0, 1.0, 1.0);
}

namespace {

// A copy of a unit mesh with its points scaled: the shape at its size, for
// whoever reads points rather than traversing under the scale.
SgRef<SgShape> ScaledCopy(SgShape *unit, const Vec3 &scale)
{
    SgRef<SgNode> copy = unit->Copy();
    auto *mesh = dynamic_cast<SgFaceSet *>(copy.get());
    if (!mesh)
        return nullptr;
    std::vector<Vec3> points = mesh->m_vertices.GetValues();
    for (Vec3 &p : points)
        p = Vec3(p.x * scale.x, p.y * scale.y, p.z * scale.z);
    if (!points.empty())
        mesh->m_vertices.SetVals(static_cast<int>(points.size()), points.data());
    // Coordinates taken from places in the profile's plane (the xy plane
    // of every shape that has a unit mesh) grow with the places.
    const auto *source = dynamic_cast<SgFaceSet *>(unit);
    std::vector<Vec2f> coords = mesh->m_texCoord.GetValues();
    bool moved = false;
    for (int vertex : source ? source->GetPlanarCoordinates() : std::vector<int>()) {
        if (vertex < 0 || vertex >= static_cast<int>(coords.size()))
            continue;
        Vec2f &uv = coords[static_cast<size_t>(vertex)];
        uv = Vec2f(float(uv.x * scale.x), float(uv.y * scale.y));
        moved = true;
    }
    if (moved)
        mesh->m_texCoord.SetVals(static_cast<int>(coords.size()), coords.data());
    return mesh;
}

bool IsUnitScale(const Vec3 &scale)
{
    return scale.x == 1.0 && scale.y == 1.0 && scale.z == 1.0;
}

// Texturing reads coordinates from the mesh or projects its points: a unit
// mesh's would not be the shape's own. Looked at without marking the element
// read: a result that recorded it would carry a copy of it per object, and
// a unit mesh found under a texture is built again at size anyway.
bool TexturingOn(SgState *state)
{
    const auto *on = static_cast<const TextureEnableElement *>(state->GetElement(TextureEnableElement::ClassOffset()));
    return on && on->GetData() != 0;
}

} // namespace

SgRef<SgShape> SgGeometricShape::GetSizedResult() const
{
    SgShape *result = GetResultCache();
    if (!result)
        return nullptr;
    const Vec3 scale = GetResultScale();
    if (IsUnitScale(scale))
        return result;
    return ScaledCopy(result, scale);
}

bool SgGeometricShape::IsUsableScale(const Vec3 &scale)
{
    // GL normalises normals that went through the inverse of the scale,
    // squared on the way: single precision holds that for scales within
    // these bounds however the view is scaled on top.
    constexpr double kLeast = 1e-6;
    constexpr double kMost = 1e6;
    for (int axis = 0; axis < 3; ++axis) {
        const double s = scale[axis];
        if (!(s >= kLeast && s <= kMost))
            return false;
    }
    return true;
}

void SgGeometricShape::SetResultCache(SgShape *result, SgAction *action, const Vec3 &scale)
{
    if (!m_pResult)
        m_pResult = std::make_unique<SgBooleanCache>();
    SgBooleanCache *cache = m_pResult.get();
    // Takes the new result before it lets go of the old one, so storing the
    // same shape again keeps it.
    cache->SetShape(result, scale);
    if (action)
        cache->BuildCacheContext(action->GetState());
}

bool SgGeometricShape::CompareResultCache(SgState *state)
{
    SgBooleanCache *cache = GetResultCacheObject();
    if (!cache)
        return false;
    SgAction *owner = state ? state->GetOwner() : nullptr;
    if (owner && !owner->GetTargetPath().IsEmpty())
        return true;
    return cache->CompareContext(state);
}

void SgGeometricShape::ExtendStateContext(SgState *state)
{
    if (SgBooleanCache *cache = GetResultCacheObject())
        cache->ExtendStateContext(state);
}

void SgGeometricShape::ClearResultCache()
{
    if (m_pSeparator)
        m_pSeparator->ClearAllCaches();
    DropResult();
}

void SgGeometricShape::DropResult()
{
    if (!m_pResult)
        return;
    // Moved out first: letting go of the result may tell this shape again.
    const std::unique_ptr<SgBooleanCache> gone = std::move(m_pResult);
    gone->DestroyCache();
}

void SgGeometricShape::OnChange(SgField *field)
{
    SgShape::OnChange(field);
    ClearResultCache();
}

void SgGeometricShape::NotifyFathers(SgNode *from)
{
    if (IsFromSeparator(from)) {
        // The separator dropped its own caches; the result was built from
        // what it holds.
        DropResult();
        if (IsBuiltinMacro())
            return;
    }
    SgShape::NotifyFathers(from);
}

void SgGeometricShape::Invalidate()
{
    if (m_pSeparator)
        m_pSeparator->Invalidate();
    if (m_pResult)
        m_pResult->SetValid(false);
}

void SgGeometricShape::Refresh(int mode)
{
    if (mode != 1)
        ClearResultCache();
}

void SgGeometricShape::AppendOwnedMembers(std::vector<SgNode *> &members)
{
    SgShape::AppendOwnedMembers(members);
    if (m_pSeparator)
        members.push_back(m_pSeparator.get());
}

Range<Vec3f> SgGeometricShape::BoundingBox()
{
    SgShape *result = GetResultCache();
    if (!result)
        return Range<Vec3f>::Empty();
    const Range<Vec3f> box = result->BoundingBox();
    const Vec3 scale = GetResultScale();
    if (IsUnitScale(scale))
        return box;
    const Vec3f s(float(scale.x), float(scale.y), float(scale.z));
    const Vec3f &min = box.GetMin();
    const Vec3f &max = box.GetMax();
    const Vec3f low(min.x * s.x, min.y * s.y, min.z * s.z);
    const Vec3f high(max.x * s.x, max.y * s.y, max.z * s.z);
    return Range<Vec3f>(low, high);
}

void SgGeometricShape::SetExploded(bool exploded)
{
    if (m_bExploded == exploded)
        return;
    m_bExploded = exploded;
    SgDocumentLink::UpdateSceneManager(GetDocument(), this);
}

void SgGeometricShape::RunBuild(SgAction *action, MakeResultFn make, const BuildFn &build)
{
    if (!action)
        return;
    SgState *state = action->GetState();
    ExtendStateContext(state);
    // A unit mesh built where nothing said whether a texture applies is
    // built again at size once one does; a mesh built at size only because
    // a texture applied goes back to the unit mesh once none does.
    const bool texturing = TexturingOn(state);
    const bool kept = IsUnitScale(GetResultScale()) ? !(m_bSizedForTexture && !texturing) : !texturing;
    if (CompareResultCache(state) && kept) {
        TraverseShapeResult(action, this);
        return;
    }
    const int depth = state->GetDepth();
    action->PushState();
    // Read inside the pushed state, so that the result depends on what the
    // key read whether it is built here or found.
    Vec3 scale(1.0, 1.0, 1.0);
    std::string key = UnitResultKey(action, scale);
    const bool scalable = !key.empty() && IsUsableScale(scale);
    const bool unit = scalable && !texturing;
    m_bSizedForTexture = scalable && texturing;
    if (!unit) {
        key = ResultKey(action);
        scale = Vec3(1.0, 1.0, 1.0);
    }
    SgRef<SgShape> result = key.empty() ? nullptr : SgSharedShapes::Find(key);
    if (!result) {
        result = make();
        m_bUnitBuild = unit;
        const bool built = BuildResult(action, result.get(), build);
        m_bUnitBuild = false;
        if (built) {
            SgSharedShapes::Add(key, result.get());
        } else {
            result = make();
            scale = Vec3(1.0, 1.0, 1.0);
        }
    }
    // A build that failed half way may have left frames of its own.
    while (state->GetDepth() > depth)
        action->PopState();
    SetResultCache(result.get(), action, scale);
    TraverseShapeResult(action, this);
}

bool SgGeometricShape::BuildResult(SgAction *action, SgShape *result, const BuildFn &build)
{
    auto *faceSet = dynamic_cast<SgFaceSet *>(result);
    try {
        if (faceSet) {
            {
                SgFaceSet::BuildScope quiet(*faceSet);
                build(result, action);
            }
            faceSet->ShrinkArrays();
        } else {
            build(result, action);
        }
        m_pLastBuildError.reset();
        return true;
    } catch (const std::exception &error) {
        // Whatever was built so far is not a shape anyone should see.
        if (!m_pLastBuildError || *m_pLastBuildError != error.what()) {
            // Builders name their class in what they throw; the node is
            // named once.
            std::string_view why = error.what();
            const std::string prefix = std::string(GetClassName()) + ": ";
            if (why.substr(0, prefix.size()) == prefix)
                why.remove_prefix(prefix.size());
            SgDiagError("Geometry", "%s%s%s: %.*s; the shape is left empty", GetClassName(),
                        GetName().empty() ? "" : " ", GetName().c_str(), static_cast<int>(why.size()), why.data());
            m_pLastBuildError = std::make_unique<std::string>(error.what());
        }
        return false;
    }
}

namespace {

std::size_t s_fieldsKeyedAsText = 0;

// A field of one number or of a list of plain values joins a key as its
// bytes: equal values give equal bytes (a NaN of another payload, or a
// zero of another sign, only loses the sharing that its text would have
// kept). Formatting the values as text cost most of a scene's keys, and
// keys are made once per object of a crowd. The mark byte never starts a
// field's text, so a value as bytes never reads as another field's text.
constexpr char kBytesMark = '\x01';

template <class Field>
bool AppendSingleBytes(int classId, const SgField &field, std::string &key)
{
    if (classId != Field::ClassID())
        return false;
    const auto &value = static_cast<const Field &>(field).Get(false);
    key += kBytesMark;
    key.append(reinterpret_cast<const char *>(&value), sizeof value);
    return true;
}

template <class Field>
bool AppendListBytes(int classId, const SgField &field, std::string &key)
{
    if (classId != Field::ClassID())
        return false;
    const auto &values = static_cast<const Field &>(field).GetValues();
    static_assert(std::is_trivially_copyable_v<typename Field::Array::value_type>);
    const std::uint32_t count = static_cast<std::uint32_t>(values.size());
    key += kBytesMark;
    key.append(reinterpret_cast<const char *>(&count), sizeof count);
    key.append(reinterpret_cast<const char *>(values.data()), values.size() * sizeof(typename Field::Array::value_type));
    return true;
}

// The field's class is asked once: a key asks it of every field of every
// object of a crowd, and each kind tried asked it again.
bool AppendValueBytes(const SgField &field, std::string &key)
{
    const int id = field.GetClassID();
    return AppendSingleBytes<SgFInt>(id, field, key) || AppendSingleBytes<SgFFloat>(id, field, key) ||
           AppendSingleBytes<SgFDouble>(id, field, key) || AppendSingleBytes<SgFUShort>(id, field, key) ||
           AppendListBytes<SgVFVec3>(id, field, key) || AppendListBytes<SgVFInt>(id, field, key) ||
           AppendListBytes<SgVFDouble>(id, field, key) || AppendListBytes<SgVFFloat>(id, field, key);
}

} // namespace

std::size_t SgGeometricShape::FieldsKeyedAsText()
{
    return s_fieldsKeyedAsText;
}

void SgGeometricShape::AppendKeyNumber(std::string &key, const char *what, double value)
{
    key += '\n';
    key += what;
    key += kBytesMark;
    key.append(reinterpret_cast<const char *>(&value), sizeof value);
}

std::string SgGeometricShape::FieldsKey(std::initializer_list<const SgField *> sizes)
{
    std::string key;
    // Room for a primitive's fields as bytes and what its key adds after
    // them, so that the key grows without moving.
    key.reserve(512);
    key += GetClassName();
    if (!AppendFieldsText(*this, key, sizes))
        return {};
    return key;
}

bool SgGeometricShape::AppendFieldsText(SgFieldMngr &container, std::string &key,
                                        std::initializer_list<const SgField *> sizes)
{
    if (container.NumNodeFields() > 0)
        return false;
    const int count = container.GetFieldsCount();
    for (int i = 0; i < count; ++i) {
        SgField *field = container.GetFieldAddress(i);
        if (!field)
            continue;
        if (field->GetModuleSource() || field->GetModule())
            return false;
        // The index as characters: the stream's number output, with its
        // locale look-ups, cost more than most of the values.
        char index[16];
        index[0] = '\n';
        char *end = std::to_chars(index + 1, index + sizeof index - 1, i).ptr;
        *end++ = ' ';
        key.append(index, end - index);
        if (std::find(sizes.begin(), sizes.end(), field) != sizes.end()) {
            key += "unit";
        } else if (!AppendValueBytes(*field, key)) {
            SgScratchStream text;
            field->WriteToStream(text.Out());
            key += text.Text();
            ++s_fieldsKeyedAsText;
        }
    }
    return true;
}

void SgGeometricShape::TraverseShapeResult(SgAction *action, SgGeometricShape *shape)
{
    if (!action || !shape)
        return;
    SgState *state = action->GetState();
    // Read even when nothing is modified: the caches around this shape then
    // depend on the modifiers in force.
    const SgModifierStack &stack = ModifierStackElement::Get(state);
    // Held for the traversal: a visitor may drop the shape's cache meanwhile.
    SgRef<SgShape> result = shape->GetResultCache();
    if (!result)
        return;
    const Vec3 scale = shape->GetResultScale();
    const bool scaled = !IsUnitScale(scale);
    if (stack.size() != 0 && (result->IsShared() || scaled)) {
        // A modifier hangs what it makes on the shape it is given: a shape
        // under one takes a copy of its own rather than touch the others'.
        // It deforms the shape at its size, so a unit mesh is scaled first.
        SgRef<SgNode> own;
        if (scaled)
            own = ScaledCopy(result.get(), scale).get();
        else
            own = result->Copy();
        if (own && own->IsShape()) {
            result = static_cast<SgShape *>(own.get());
            shape->SetResultCache(result.get(), nullptr);
        }
    }
    if (stack.size() == 0) {
        if (scaled)
            action->TraverseScaled(result.get(), shape, scale);
        else
            action->Traverse(result.get());
        return;
    }
    SgShape *modified = stack.Process(action, result.get());
    SgModifierStackDisabler disabled(state);
    action->Traverse(modified ? modified : result.get());
}

Vec3 SgGeometricShape::GetNormal(int face, Vec3 &normal)
{
    SgShape *result = GetResultCache();
    if (!result || result == this)
        return SgShape::GetNormal(face, normal);
    result->GetNormal(face, normal);
    const Vec3 scale = GetResultScale();
    if (!IsUnitScale(scale)) {
        // A normal keeps square to the surface: it scales by the inverse.
        const Vec3 n(normal.x / scale.x, normal.y / scale.y, normal.z / scale.z);
        const double length = n.Length();
        normal = length > 0.0 ? n / length : normal;
    }
    return normal;
}

SG_SHAPE_SOURCE(SgGeometricShape, SgShape, "SgGeometricShape", {.picture = SgShapePicture::kShape})
