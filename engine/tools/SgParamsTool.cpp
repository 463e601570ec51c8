/*
 * Lets the user drag points on a shape as handles in the transform tool's gizmo and writes each
 * dragged distance or angle back to the shape. A shape's handle row comes from its class's shape
 * descriptor or, for a parametric object, from its model's control-point functions in the embedded
 * LISP. AcceptsPath and CreateHandles find the shape from the object path, and CreateHandles puts
 * one marker at each position the row gives. Each DragStep turns the cursor ray into a distance
 * along the current handle's line (or an angle), sets it, rebuilds the handles and redraws.
 * SetHandleDistance sets a given distance, rebuilds, and reports the shape's numeric fields to the
 * document.
 */
#include "engine/tools/SgParamsTool.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <sstream>
#include <string>

#include "engine/core/SgFieldNumbers.h"
#include "engine/core/SgPath.h"
#include "engine/core/SgShapeDescriptor.h"
#include "engine/engines/SgLispScript.h"
#include "engine/engines/SgParametric.h"
#include "engine/engines/lisp/LispCore.h"
#include "engine/engines/lisp/LispEvaluator.h"
#include "engine/engines/lisp/LispReader.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentEvents.h"
#include "engine/handlers/SgToolLink.h"
#include "engine/nodes/geometry/SgPointSet.h"
#include "engine/nodes/properties/SgCoordinate3.h"
#include "engine/nodes/properties/SgDrawStyle.h"
#include "engine/nodes/properties/SgTransform.h"
#include "engine/viewer/SgViewer.h"
#include "platform/SgDiagnostics.h"

SG_CLASS_SOURCE(SgParamsTool, SgTransformTool, SgFieldMngr, "SgParamsTool")

namespace {
using SgFieldNumbers::GetDouble;
using SgFieldNumbers::SetDouble;

// Point size for the draw style shared by every handle's marker.
constexpr double kHandlePointSize = 6.0;
// The handle line and the view ray meet only when their closest points are
// nearer than this.
constexpr double kClosestLimit = 1e40;
// Turns the radians of atan2 into degrees: π/2 gives 90.
constexpr double kDegrees = 180.0 / std::numbers::pi;

// Parametric objects: the model's control points, through its three
// control-point functions (position, origin, drag) in the embedded LISP.
SgParametricModel *ModelOf(SgNode *s)
{
    // Any other node casts to null, so every parametric helper gets no model for it.
    auto *object = dynamic_cast<SgParametricObject *>(s);
    return object ? object->GetModel() : nullptr;
}

int ParametricCount(SgNode *s)
{
    SgParametricModel *model = ModelOf(s);
    // A negative control-point count in the model counts as no handles.
    return model ? std::max(0, model->m_iControlPoints) : 0;
}

// Calls a control-point function with the object, the handle and either the
// object's parameter values (position, origin) or the dragged distance.
value_t CallControlPoint(SgNode *s, int lambda, int handle, const double *distance)
{
    SgParametricModel *model = ModelOf(s);
    auto *object = static_cast<SgParametricObject *>(s);
    // Index 0 is the position function, 1 the origin and 2 the drag; a nil or error function makes
    // the call an Error.
    if (!model || model->m_controlPointLambdas[lambda].IsNil() || model->m_controlPointLambdas[lambda].IsError())
        return value_t::Error();
    LispFormulaScope scope(model->GetLispContext(), LispFormulaWorkUnit());
    // When the scope refuses the work, no call is made and the caller sees an Error.
    if (scope.Refused())
        return value_t::Error();
    // The argument stack's top is kept so it can be reset after the call, whether every push
    // succeeded or not.
    value_t *mark = LispArgTop();
    bool pushed = LispPushArg(model->m_controlPointLambdas[lambda]) && LispPushArg(LispNodeValue(object)) &&
                  LispPushArg(value_t::Int(handle));
    // Counts the values pushed after the mark: the lambda, the object and the handle so far.
    int count = 3;
    if (distance) {
        pushed = pushed && LispPushArg(value_t::Double(*distance));
        ++count;
    } else {
        // Each model parameter is passed in order as its field's text read back as a LISP value; a
        // parameter the object has no field for goes as nil, so the argument count always matches
        // the parameter list.
        for (const auto &param : model->m_params) {
            SgField *field = object->getField(param->getParamName().c_str());
            std::ostringstream text;
            if (field)
                field->WriteToStream(text);
            pushed = pushed && LispPushArg(field ? LispReadFromString(text.str().c_str()) : value_t::Nil());
            ++count;
        }
    }
    // The && chain stops at the first failed push, and then nothing is applied.
    value_t result = pushed ? LispApply(mark, count) : value_t::Error();
    LispSetArgTop(mark);
    return result;
}

Vec3 ParametricPoint(SgNode *s, int lambda, int handle)
{
    Vec3 point;
    const value_t result = CallControlPoint(s, lambda, handle, nullptr);
    // A failed call or a result that is not a point yields a default Vec3.
    if (result.IsError() || !LispValueToVec3(result, point))
        return Vec3();
    return point;
}

Vec3 ParametricPosition(SgNode *s, int i)
{
    return ParametricPoint(s, 0, i);
}
Vec3 ParametricOrigin(SgNode *s, int i)
{
    return ParametricPoint(s, 1, i);
}
void ParametricSet(SgNode *s, int i, double d)
{
    const value_t result = CallControlPoint(s, 2, i, &d);
    if (result.IsError())
        SgDiagWarning("ParamsTool", "the drag of control point %d failed in its model's formula", i);
}

// A count of -1 sends HandleCount to the object's model; with no field names and no turn function,
// NotifyChange takes its parametric branch and DragStep never turns these handles.
const SgShapeHandles kParametricHandles{.count = -1,
                                        .position = ParametricPosition,
                                        .origin = ParametricOrigin,
                                        .set = ParametricSet};

int HandleCount(const SgShapeHandles *handles, SgNode *shape)
{
    if (!handles)
        return 0;
    // A descriptor row with a count of 3 gives 3 handles; the parametric row gives its model's
    // count.
    return handles->count >= 0 ? handles->count : ParametricCount(shape);
}

Vec3 HandleOrigin(const SgShapeHandles &handles, SgNode *shape, int handle)
{
    // A row without an origin function measures from a default Vec3.
    return handles.origin ? handles.origin(shape, handle) : Vec3();
}

} // namespace

SgParamsTool::SgParamsTool()
{
    // The handles sit on the shape's own points: the gizmo keeps the
    // object's scale rather than a size on the screen.
    m_bScreenSized = false;
}

SgNode *SgParamsTool::FindParamShape(const SgPath &source)
{
    SgPath path = source;
    if (path.IsEmpty())
        return nullptr;
    // A parametric object is the shape itself once the path is cut to its object.
    path.CutToObject(0, true, false);
    if (!path.IsEmpty() && path.GetLastElement()->IsDerivedFrom(SgParametricObject::ClassID()))
        return path.GetLastElement();
    path.ExtendToShape();
    SgNode *node = path.IsEmpty() ? nullptr : path.GetLastElement();
    // A separator stands for its last child, which is taken if it is a shape.
    if (node && node->IsSeparator() && node->GetNumChildren() > 0)
        node = node->GetChild(node->GetNumChildren() - 1);
    return node && node->IsShape() ? node : nullptr;
}

const SgShapeHandles *SgParamsTool::FindHandles(SgNode *shape)
{
    if (!shape)
        return nullptr;
    if (shape->IsDerivedFrom(SgParametricObject::ClassID()))
        return &kParametricHandles;
    const SgShapeDescriptor *descriptor = SgShapeDescriptor::Find(shape->GetClassID());
    return descriptor ? descriptor->handles : nullptr;
}

bool SgParamsTool::AcceptsPath(SgPath &path)
{
    SgNode *shape = FindParamShape(path);
    const SgShapeHandles *row = FindHandles(shape);
    // Holds the accepted shape's class ID, or -1 when the path is refused.
    m_iShapeKind = row ? shape->GetClassID() : -1;
    return row != nullptr;
}

Vec3 SgParamsTool::GetHandlePosition(int handle)
{
    SgNode *shape = FindParamShape(m_ObjectPath);
    const SgShapeHandles *row = FindHandles(shape);
    const int count = HandleCount(row, shape);
    // With no row the count is 0, so row is read only for a handle in range.
    return handle >= 0 && handle < count ? row->position(shape, handle) : Vec3();
}

void SgParamsTool::CreateHandles()
{
    // Cleared first, so a shape without a row, or a tool without a gizmo, leaves no handles.
    m_iHandleCount = 0;
    m_pHandleSet = nullptr;
    SgNode *shape = FindParamShape(m_ObjectPath);
    const SgShapeHandles *row = FindHandles(shape);
    m_iShapeKind = row ? shape->GetClassID() : -1;
    if (!row || !m_pGizmo)
        return;
    int count = HandleCount(row, shape);
    // m_handles holds kHandleCount slots; handles beyond them get no marker and cannot be dragged.
    if (count > kHandleCount) {
        // Said once per tool, not at every rebuild of a drag.
        if (!m_bToldBound)
            SgDiagWarning("ParamsTool", "%s has %d handles; only the first %d can be dragged", shape->GetClassName(),
                          count, kHandleCount);
        m_bToldBound = true;
        count = kHandleCount;
    }
    // One marker subtree (draw style, a single point at the origin, a point set) is built once and
    // shared by every handle, so each draws one point where its own transform puts it.
    auto *marker = Quiet(new SgSeparator);
    auto *style = Quiet(new SgDrawStyle);
    style->m_pointSize.Set(static_cast<float>(kHandlePointSize));
    marker->AddChild(style);
    auto *point = Quiet(new SgCoordinate3);
    const Vec3 origin;
    point->m_point.SetVals(1, &origin);
    marker->AddChild(point);
    marker->AddChild(Quiet(new SgPointSet));
    m_pHandleSet = Quiet(new SgSeparator);
    // Each handle's separator keeps its translation from reaching the handles after it.
    for (int i = 0; i < count; ++i) {
        auto *handle = Quiet(new SgSeparator);
        auto *transform = Quiet(new SgTransform);
        transform->m_translation.Set(row->position(shape, i));
        handle->AddChild(transform);
        handle->AddChild(marker);
        m_pHandleSet->AddChild(handle);
        m_handles[i] = handle;
    }
    // Slots past the new count are cleared so none keeps a handle of an earlier set.
    for (int i = count; i < kHandleCount; ++i)
        m_handles[i] = nullptr;
    m_iHandleCount = count;
    m_pGizmo->AddChild(m_pHandleSet);
}

void SgParamsTool::RebuildHandles()
{
    // The old set leaves the gizmo before CreateHandles adds the new one, so only one set draws.
    if (m_pGizmo && m_pHandleSet)
        m_pGizmo->DeleteChild(m_pHandleSet);
    m_pHandleSet = nullptr;
    // With handle 5 current and 3 handles after the rebuild, no handle stays current (-1).
    const int current = m_iCurrentHandle;
    CreateHandles();
    // The dragged handle stays the current one in the new set.
    m_iCurrentHandle = current < m_iHandleCount ? current : -1;
}

// False for a handle out of range, and for a shape without a row, whose count is 0.
bool SgParamsTool::SetHandleDistance(int handle, double distance)
{
    SgNode *shape = FindParamShape(m_ObjectPath);
    const SgShapeHandles *row = FindHandles(shape);
    const int count = HandleCount(row, shape);
    if (handle < 0 || handle >= count)
        return false;
    row->set(shape, handle, distance);
    RebuildHandles();
    // NotifyChange returns without reporting when no document comes back.
    NotifyChange(ReportDocument(nullptr), 0);
    return true;
}

void SgParamsTool::NotifyChange(SgDocument *document, int)
{
    SgNode *shape = FindParamShape(m_ObjectPath);
    const SgShapeHandles *row = FindHandles(shape);
    if (!document || !row)
        return;
    // At most four fields are reported; further ones are dropped.
    constexpr int kMaxReported = 4;
    SgField *fields[kMaxReported] = {};
    double values[kMaxReported] = {};
    int count = 0;
    if (shape->IsDerivedFrom(SgParametricObject::ClassID())) {
        auto *object = static_cast<SgParametricObject *>(shape);
        // Fields whose name or field is missing are skipped, so fewer than n may be reported.
        const int n = std::min(kMaxReported, object->GetFieldsCount());
        for (int i = 0; i < n; ++i) {
            const char *name = object->GetFieldName(i);
            SgField *field = name ? object->getField(name) : nullptr;
            if (!field)
                continue;
            double value = 0.0;
            SgField::CastNumericFieldToDouble(field, &value);
            fields[count] = field;
            values[count++] = value;
        }
    } else {
        // Only the row's named fields that the shape has are reported.
        for (const char *name : row->fields) {
            SgField *field = name ? SgFieldNumbers::Find(shape, name) : nullptr;
            if (!field)
                continue;
            fields[count] = field;
            // An array field (the roof's slopes) reports its first value.
            auto *array = dynamic_cast<SgVFDouble *>(field);
            values[count++] = array ? (array->GetCount() > 0 ? array->GetValue(0) : 0.0) : GetDouble(shape, name);
        }
    }
    // All found fields go in one ReportFieldEdit; none found, nothing is reported.
    if (count > 0)
        document->GetEvents().ReportFieldEdit(values, count, SgDocument::kEditDoubleFields, count, fields, 0, 0);
}

void SgParamsTool::DragStep(SgHandleEventAction *action, int x, int y)
{
    SgNode *shape = FindParamShape(m_ObjectPath);
    const SgShapeHandles *row = FindHandles(shape);
    const int h = m_iCurrentHandle;
    const int count = HandleCount(row, shape);
    // No current handle (-1) or none in the shape's row ends the step unchanged.
    if (h < 0 || h >= count)
        return;
    // The ray must be in the frame the row's positions are in.
    SgPath shapePath = m_ObjectPath;
    if (shape->IsDerivedFrom(SgParametricObject::ClassID())) {
        // A model's control points are in the instance's own frame: the
        // path goes on to the instance's transform.
        if (SgTransform *transform = static_cast<SgParametricObject *>(shape)->GetTransform(false))
            shapePath.Append(transform);
    } else {
        shapePath.ExtendToShape();
    }
    Vec3 rayStart;
    Vec3 rayEnd;
    // Without a ray in the shape's frame, the step does nothing.
    if (!SgToolLink::ObjectRay(action, x, y, shapePath, rayStart, rayEnd))
        return;
    // Handle 0 still slides along its line; only later handles of a row with a turn function turn.
    if (row->turn && h > 0) {
        // Such handles turn about the shape's centre in its plane (z = 0).
        const Vec3 v = rayEnd - rayStart;
        // A ray nearly parallel to the z = 0 plane would meet it far off or never.
        if (std::abs(v.z) <= kParallel * v.Length())
            return;
        // The ray's parameter where z reaches 0: a start at z = 10 with v.z = -5 gives t = 2.
        const Vec3 p = rayStart + v * (-rayStart.z / v.z);
        // The centre itself has no angle.
        if (p.x == 0.0 && p.y == 0.0)
            return;
        // A point at (0, 1) sets 90 degrees.
        row->turn(shape, h, std::atan2(p.y, p.x) * kDegrees);
        RebuildHandles();
        SgToolLink::Redraw(SgToolLink::Viewer(action), true);
        return;
    }
    const Vec3 a = row->position(shape, h);
    const Vec3 b = HandleOrigin(*row, shape, h);
    // The point of the handle's line nearest to the view ray.
    const Vec3 u = a - b;
    const Vec3 v = rayEnd - rayStart;
    const Vec3 w = b - rayStart;
    const double uu = u.Dot(u);
    const double uv = u.Dot(v);
    const double vv = v.Dot(v);
    // Equals |u × v|², which is zero when the handle line and the ray are parallel.
    const double denominator = uu * vv - uv * uv;
    // A handle line along the view ray leaves the parameter as it is.
    if (uu <= 0.0 || std::abs(denominator) <= kParallel * uu * vv)
        return;
    // The closest point's parameter along u from b: with b at the origin, u = (1,0,0), a ray from
    // (3,1,0) along (0,-1,0) gives t = 3 and p = (3,0,0).
    const Vec3 p = b + u * ((uv * v.Dot(w) - vv * u.Dot(w)) / denominator);
    // Non-finite or far-off points leave the parameter unchanged.
    if (!std::isfinite(p.x) || (p - b).Length() > kClosestLimit)
        return;
    // The distance set is unsigned, so a point past the origin on the far side still gives a
    // positive value.
    row->set(shape, h, (p - b).Length());
    RebuildHandles();
    SgToolLink::Redraw(SgToolLink::Viewer(action), true);
}
