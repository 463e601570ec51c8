/*
 * Bends an object's points along a path. Each deform reads the modifier's fields into a
 * WrapMapping: offset, scale and rotation, each an optional function plus a constant, along with a
 * phase and an axis. The mapping is then applied to every point. The path comes from the linked
 * curve node's first loop, or else from the path function sampled over 0..1. bendToPath connects a
 * spline module's output to the path function, and wrapAlongSpline puts the modifier, or a gizmo
 * group made from it, on an object.
 */
#include "solids/modifiers/SgPathModifier.h"

#include <memory>
#include <utility>

#include "utilities/math/PolyVec.h"
#include "engine/core/RxFunc.h"
#include "engine/nodes/geometry/PathWrapper.h"
#include "engine/nodes/geometry/SgGenPolyLine.h"
#include "engine/nodes/geometry/SgSpline.h"
#include "engine/nodes/geometry/WrapMapping.h"
#include "engine/nodes/object/SgObject.h"
#include "platform/SgDiagnostics.h"

SG_CLASS_SOURCE(SgPathModifier, SgDeformModifier, SgFieldMngr, "SgPathModifier")

SgPathModifier::SgPathModifier()
{
    AddField(m_accumulate, "accumulate", static_cast<unsigned short>(0));
    AddField(m_scaleFunc, "scaleFunc");
    AddField(m_scaleParams, "scaleParams");
    AddField(m_rotationFunc, "rotationFunc");
    AddField(m_rotationParams, "rotationParams");
    AddField(m_offsetFunc, "offsetFunc");
    AddField(m_pathCurve, "pathCurve");
    AddField(m_offsetParams, "offsetParams");
    AddField(m_pathFunc, "pathFunc");
    AddField(m_offsetConst, "offsetConst", 0.0);
    AddField(m_scaleConst, "scaleConst", 1.0);
    AddField(m_rotationConst, "rotationConst", 0.0);
    AddField(m_phase, "phase", 0.0);
    AddField(m_axis, "axis", 0);
}

// Every field is read again on each call and nothing is kept between calls; a count of zero or
// less returns before any field is read.
void SgPathModifier::DeformPoints(int count, Vec3 *in, Vec3 *out)
{
    if (count <= 0)
        return;
    R2Func *offset = m_offsetFunc.IsIgnored() ? nullptr : m_offsetFunc.Get(true).get();
    R2Func *scale = m_scaleFunc.IsIgnored() ? nullptr : m_scaleFunc.Get(true).get();
    R1Func *rotation = m_rotationFunc.IsIgnored() ? nullptr : m_rotationFunc.Get(true).get();
    // A period of 0 is passed over quietly here: the modifier keeps the
    // function's own period.
    WrapMapping::CopyParams(offset, std::as_const(m_offsetParams).GetValues());
    WrapMapping::CopyParams(scale, std::as_const(m_scaleParams).GetValues());
    WrapMapping::CopyParams(rotation, std::as_const(m_rotationParams).GetValues());

    WrapMapping w;
    w.offset = offset;
    w.scale = scale;
    w.rotation = rotation;
    w.offsetConst = m_offsetConst.Get(true);
    w.scaleConst = m_scaleConst.Get(true);
    w.rotationConst = m_rotationConst.Get(true);
    w.phase = m_phase.Get(true);
    w.axis = m_axis.Get(true);
    if (w.axis < 0 || w.axis > 2) {
        SgDiagWarning("Modifiers", "SgPathModifier: axis %d is not 0, 1 or 2; x is used", w.axis);
        w.axis = 0;
    }

    // The path: the curve node's first loop, else the function sampled.
    std::unique_ptr<PathWrapper> path;
    PolyVec points;
    // A linked curve node takes precedence over pathFunc even when it has no loops: points then
    // stay empty and there is no path.
    SgNode *node = m_pathCurve.Get(true).get();
    if (node && node->IsDerivedFrom(SgGenPolyLine::ClassID())) {
        auto *curve = static_cast<SgGenPolyLine *>(node);
        curve->sample(-1);
        const Vec3 *loop = curve->NumLoops() > 0 ? curve->GetLoop(0) : nullptr;
        const int n = loop ? curve->LoopSize(0) : 0;
        for (int i = 0; i < n; ++i)
            points.AddPoint(loop[i]);
    } else if (R3Func *function = m_pathFunc.Get(true)) {
        // A step of 0.005 from 0 to 1 gives about 200 samples.
        function->Sample(points, 0.0, 1.0, 0.005);
    }
    // Without points, w.path stays null.
    if (points.GetSize() > 0)
        path = std::make_unique<PathWrapper>(points);

    w.path = path.get();
    w.Apply(count, in, out);
}

// The module goes before the fields: its output unlinks "pathFunc" as it goes.
SgPathModifier::~SgPathModifier() = default;

void SgPathModifier::bendToPath(SgNode *curve)
{
    if (!curve || !curve->IsDerivedFrom(SgGenPolyLine::ClassID()))
        return;
    // The module is made and connected to pathFunc only once; later calls just give it the new
    // curve and invalidate its outputs.
    if (!m_pathModule) {
        m_pathModule = std::make_unique<DxCurveSplineR3Func>();
        m_pathModule->m_output.Connect(static_cast<DxInBase &>(m_pathFunc));
    }
    m_pathModule->SetCurve(static_cast<SgGenPolyLine *>(curve));
    m_pathModule->InvalidateOutputs(false);
}

// Only samples the curve; none of the modifier's fields change.
void SgPathModifier::bendToPathNew(SgNode *curve)
{
    if (curve && curve->IsDerivedFrom(SgGenPolyLine::ClassID()))
        static_cast<SgGenPolyLine *>(curve)->sample(-1);
}

void SgPathModifier::wrapAlongSpline(SgObject *object, SgGenPolyLine *spline)
{
    if (!object)
        return;
    SgPathModifier *modifier = nullptr;
    // made holds a newly created modifier while it is set up; an existing modifier is reused as
    // found.
    SgRef<SgPathModifier> made;
    if (SgNode *found = object->FindPropertyNode(SgPathModifier::ClassID())) {
        modifier = static_cast<SgPathModifier *>(found);
    } else {
        made = new SgPathModifier;
        modifier = made.get();
        object->AddPropertyNode(modifier, false);
    }
    modifier->m_pathCurve.Set(NodePtr(spline));
    modifier->m_rotationConst.Set(1.5707963267948966);
    SgRef<SgGroup> group(modifier->CreateGizmoGroup(object, true, false));
    // When the gizmo group goes in after the modifier, the modifier is removed so that the group
    // takes its place; otherwise the modifier stays.
    if (group && object->AddPropertyNodeAfter(group.get(), modifier))
        object->DeletePropertyNode(modifier);
}
