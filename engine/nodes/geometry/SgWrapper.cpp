/*
 * A modifier that bends points by scale, rotation and offset functions, constants, a phase, an
 * axis and an optional path function. DoAction pushes these settings into state elements, and
 * ApplyWrap later rebuilds a WrapMapping from them for a shape's points; DeformPoints builds the
 * same mapping straight from the node's fields. bendToPath feeds a spline's coordinates through a
 * spline-function module into "pathFunc", and wrapAlongSpline finds or adds a wrapper on an object
 * to do that.
 */
#include "engine/nodes/geometry/SgWrapper.h"

#include <memory>
#include <utility>
#include <vector>

#include "engine/core/DxSplineR3Func.h"
#include "utilities/math/PolyVec.h"
#include "engine/core/RxFunc.h"
#include "engine/core/SgAction.h"
#include "engine/core/SgElementClasses.h"
#include "engine/nodes/geometry/GeometryLog.h"
#include "engine/nodes/geometry/PathWrapper.h"
#include "engine/nodes/geometry/SgSpline.h"
#include "engine/nodes/geometry/WrapMapping.h"
#include "engine/nodes/object/SgObject.h"

SG_CLASS_SOURCE(SgWrapper, SgModifier, SgFieldMngr, "SgWrapper")

namespace {

// Amplitude, phase and period of a unit sine: what the functions get when
// their parameters are left as made.
const float kDefaultParams[3] = {1.0f, 0.0f, 6.2831855f};

// Copies the three parameters into the function; a short list keeps the
// function's own values for what it lacks, and a period of 0 is refused.
void RefreshParams(RxFunc *function, SgVFFloat &params, const char *field)
{
    if (!function)
        return;
    params.EvaluateAll();
    const std::vector<float> &values = std::as_const(params).GetValues();
    const int n = int(values.size());
    if (n < 3)
        GeometryLog(ReportMngr::LEVEL_WARN, "SgWrapper: \"%s\" holds %d of its 3 values; the rest keep theirs", field,
                    n);
    if (!WrapMapping::CopyParams(function, values))
        GeometryLog(ReportMngr::LEVEL_WARN, "SgWrapper: a period of 0 in \"%s\" is not used", field);
}

// An axis outside 0..2 leaves the points where they are; the path function,
// when there is one, is sampled into a frame for this one call.
void Wrap(WrapMapping &w, const R3Func *pathFunc, int count, const Vec3 *in, Vec3 *out)
{
    // Points are still copied through, so out is always fully written on this path.
    if (w.axis < 0 || w.axis > 2) {
        GeometryLog(ReportMngr::LEVEL_WARN, "SgWrapper: axis %d is not 0, 1 or 2; points are left as they are", w.axis);
        for (int i = 0; i < count; ++i)
            out[i] = in[i];
        return;
    }
    // The frame lives only for this call; w.path is cleared after Apply so the mapping holds no
    // pointer to it once it is freed.
    std::unique_ptr<PathWrapper> frame;
    if (pathFunc) {
        PolyVec sampled;
        pathFunc->Sample(sampled, 0.0, 1.0, 0.005);
        frame = std::make_unique<PathWrapper>(sampled);
    }
    w.path = frame.get();
    w.Apply(count, in, out);
    w.path = nullptr;
}

} // namespace

SgWrapper::SgWrapper()
{
    // ApplyWrap acts only while the "wrapperOn" value it reads from the state is non-zero.
    AddField(m_wrapperOn, "wrapperOn", static_cast<unsigned short>(5));
    AddField(m_accumulate, "accumulate", static_cast<unsigned short>(0));
    AddField(m_scaleFunc, "scaleFunc");
    AddField(m_scaleParams, "scaleParams");
    AddField(m_rotationFunc, "rotationFunc");
    AddField(m_rotationParams, "rotationParams");
    AddField(m_offsetFunc, "offsetFunc");
    AddField(m_offsetParams, "offsetParams");
    AddField(m_pathFunc, "pathFunc");
    AddField(m_offsetConst, "offsetConst", 0.0);
    AddField(m_scaleConst, "scaleConst", 1.0);
    AddField(m_rotationConst, "rotationConst", 0.0);
    AddField(m_phase, "phase", 0.0);
    AddField(m_axis, "axis", 0);
    // The parameter refresh reads three values.
    for (SgVFFloat *params : {&m_scaleParams, &m_rotationParams, &m_offsetParams})
        params->GetValueArray()->assign(kDefaultParams, kDefaultParams + 3);
}

SgWrapper::~SgWrapper() = default;

SgShape *SgWrapper::ApplyModifier(SgAction *, SgShape *, Transform3 *, bool)
{
    return nullptr;
}

void SgWrapper::DoAction(SgAction *action)
{
    // Without an action or a state there is nowhere to push the settings.
    SgState *state = action ? action->GetState() : nullptr;
    if (!state)
        return;
    // Ignored fields push nothing, leaving any value already in the state; the path function and
    // phase are pushed every time.
    if (!m_wrapperOn.IsIgnored())
        WrapOnElement::Set(state, this, int(m_wrapperOn.Get(true)));
    // Each function's parameters are refreshed before it is put into the state, so shapes read it
    // already set up.
    if (!m_offsetFunc.IsIgnored()) {
        R2Func *f = m_offsetFunc.Get(true).get();
        RefreshParams(f, m_offsetParams, "offsetParams");
        OffsetFuncElement::Set(state, this, f);
    }
    if (!m_scaleFunc.IsIgnored()) {
        R2Func *f = m_scaleFunc.Get(true).get();
        RefreshParams(f, m_scaleParams, "scaleParams");
        ScaleFuncElement::Set(state, this, f);
    }
    if (!m_rotationFunc.IsIgnored()) {
        R1Func *f = m_rotationFunc.Get(true).get();
        RefreshParams(f, m_rotationParams, "rotationParams");
        RotationFuncElement::Set(state, this, f);
    }
    PathFuncElement::Set(state, this, m_pathFunc.Get(true));
    if (!m_offsetConst.IsIgnored())
        OffsetConstElement::Set(state, this, m_offsetConst.Get(true));
    if (!m_scaleConst.IsIgnored())
        ScaleConstElement::Set(state, this, m_scaleConst.Get(true));
    if (!m_rotationConst.IsIgnored())
        RotationConstElement::Set(state, this, m_rotationConst.Get(true));
    PhaseElement::Set(state, this, m_phase.Get(true));
    if (!m_axis.IsIgnored())
        WrapAxisElement::Set(state, this, m_axis.Get(true));
}

void SgWrapper::ApplyWrap(SgShape *, SgState *state, int count, const Vec3 *in, Vec3 *out)
{
    // With no points, no state, or wrapping absent or 0, out is not written at all and keeps
    // whatever the caller put there.
    if (!state || count <= 0)
        return;
    const int *on = WrapOnElement::Get(state);
    if (!on || *on == 0)
        return;
    WrapMapping w;
    w.offset = OffsetFuncElement::Get(state);
    w.scale = ScaleFuncElement::Get(state);
    w.rotation = RotationFuncElement::Get(state);
    // Constants missing from the state keep WrapMapping's own defaults.
    if (const double *v = OffsetConstElement::Get(state))
        w.offsetConst = *v;
    if (const double *v = ScaleConstElement::Get(state))
        w.scaleConst = *v;
    if (const double *v = RotationConstElement::Get(state))
        w.rotationConst = *v;
    if (const int *v = WrapAxisElement::Get(state))
        w.axis = *v;
    w.phase = PhaseElement::Get(state);
    Wrap(w, PathFuncElement::Get(state), count, in, out);
}

void SgWrapper::DeformPoints(int count, const Vec3 *in, Vec3 *out)
{
    if (count <= 0)
        return;
    // Same mapping as ApplyWrap but from this node's fields, not the state; an ignored function
    // only skips its parameter refresh and is still used.
    WrapMapping w;
    R2Func *scale = m_scaleFunc.Get(true).get();
    R1Func *rotation = m_rotationFunc.Get(true).get();
    R2Func *offset = m_offsetFunc.Get(true).get();
    if (!m_scaleFunc.IsIgnored())
        RefreshParams(scale, m_scaleParams, "scaleParams");
    if (!m_rotationFunc.IsIgnored())
        RefreshParams(rotation, m_rotationParams, "rotationParams");
    if (!m_offsetFunc.IsIgnored())
        RefreshParams(offset, m_offsetParams, "offsetParams");
    w.scale = scale;
    w.rotation = rotation;
    w.offset = offset;
    w.offsetConst = m_offsetConst.Get(true);
    w.scaleConst = m_scaleConst.Get(true);
    w.rotationConst = m_rotationConst.Get(true);
    w.axis = m_axis.Get(true);
    w.phase = m_phase.Get(true);
    Wrap(w, m_pathFunc.Get(true), count, in, out);
}

void SgWrapper::bendToPath(SgNode *node)
{
    // Only spline nodes are taken; anything else leaves the path as it is.
    if (!node || !node->IsDerivedFrom(SgSpline::ClassID()))
        return;
    auto *curve = static_cast<SgSpline *>(node);
    // The old module goes first: its output lets go of "pathFunc".
    m_pPathModule.reset();
    auto module = std::make_unique<DxSplineR3Func>();
    // If either link fails the new module is dropped at the end of this scope and m_pPathModule
    // stays empty, the old one being already released.
    if (!curve->m_coordinates.AsOutput().Connect(module->m_input) ||
        !module->m_output.Connect(m_pathFunc.AsInput()))
        return;
    // The module is kept so its links live; invalidating its outputs and signalling "pathFunc"
    // makes the next evaluation pull the spline.
    m_pPathModule = std::move(module);
    m_pPathModule->InvalidateOutputs(true);
    m_pathFunc.AsInput().OnValueChange();
}

bool SgWrapper::wrapAlongSpline(SgObject *object, SgSpline *spline)
{
    if (!object || !spline) {
        GeometryLog(ReportMngr::LEVEL_WARN, "SgWrapper: wrapping needs an object and a spline");
        return false;
    }
    // An existing wrapper on the object is reused, so repeated calls do not stack wrappers; a new
    // one the object refuses makes the call return false.
    auto *wrapper = static_cast<SgWrapper *>(object->FindPropertyNode(SgWrapper::ClassID()));
    if (!wrapper) {
        SgRef<SgWrapper> made = new SgWrapper;
        if (!object->AddPropertyNode(made.get(), true))
            return false;
        wrapper = made.get();
    }
    wrapper->m_rotationConst.Set(1.5707963267948966);
    // True is returned whether or not bendToPath managed to connect the spline.
    wrapper->bendToPath(spline);
    return true;
}
