/*
 * Thin reads of the action's state, one element each. Value reads replace a missing element with a
 * fixed answer: binding 0, the element's default crease angle, texturing off. Pointer reads pass a
 * null element straight through. TextureSources copies the state's texture units into a caller's
 * fixed array of kMaxUnits entries.
 */
#include "engine/render/SgGLStateReads.h"

#include "engine/core/SgAction.h"
#include "engine/core/SgElementClasses.h"
#include "engine/core/SgModifierStackDisabler.h"
#include "engine/core/SgState.h"
#include "engine/core/SgShape.h"

int SgGLStateReads::MaterialBinding(SgAction *action)
{
    const int *binding = MaterialBindingElement::Get(action->GetState());
    // No binding element in the state reads as binding 0.
    return binding ? *binding : 0;
}

int SgGLStateReads::NormalBinding(SgAction *action)
{
    const int *binding = NormalBindingElement::Get(action->GetState());
    return binding ? *binding : 0;
}

const SgVecField<Vec3f, 14> *SgGLStateReads::Normals(SgAction *action)
{
    return NormalElement::Get(action->GetState());
}

const SgVecField<Color, 10> *SgGLStateReads::DiffuseColors(SgAction *action)
{
    return DiffuseColorElement::Get(action->GetState());
}

float SgGLStateReads::CreaseAngle(SgAction *action)
{
    const float *angle = CreaseAngleElement::Get(action->GetState());
    return angle ? *angle : CreaseAngleElement::s_DefaultValue;
}

SgVecField<Vec3, 7> *SgGLStateReads::Points(SgAction *action)
{
    return PointElement::Get(action->GetState());
}

SgVecField<int, 1> *SgGLStateReads::LayerFlags(SgAction *action)
{
    return LayerFlagsElement::Get(action->GetState());
}

bool SgGLStateReads::TexturingOn(SgAction *action)
{
    const int *on = TextureEnableElement::Get(action->GetState());
    // Any non-zero value counts as on; no element counts as off.
    return on && *on != 0;
}

int SgGLStateReads::TextureSources(SgAction *action, TextureSource (&units)[kMaxUnits])
{
    const TextureCoordsData &data = TextureCoordsElement::Get(action->GetState());
    // Clamped into 0..kMaxUnits, e.g. a unitCount of 11 gives 8 and -1 gives 0.
    const int count = data.unitCount < 0 ? 0 : (data.unitCount > kMaxUnits ? kMaxUnits : data.unitCount);
    for (int i = 0; i < count; ++i) {
        const TextureCoordsUnit &unit = data.units[i];
        TextureSource &out = units[i];
        // Each filled slot is reset first, so a unit without a usable array keeps count 0 and null
        // coords. Slots past the count are left as the caller had them.
        out = TextureSource();
        // Function types up to 2 are GL's own generation (or none): the
        // coordinates then come from arrays. Higher ones are projections the
        // builder computes.
        out.mode = unit.funcType > 2 ? unit.funcType : 0;
        // Only a Vec2f field gives an array; any other source leaves count 0 and coords null.
        if (auto *field = dynamic_cast<SgVecField<Vec2f, 9> *>(unit.source)) {
            field->EvaluateAll();
            if (field->GetCount() > 0) {
                out.count = field->GetCount();
                // The pointer goes into the field's own value array, so it holds only while that
                // array is unchanged.
                out.coords = field->GetValueArray()->data();
            }
        }
    }
    // The clamped count, not the state's own unitCount.
    return count;
}

void SgGLStateReads::SetDrawOver(SgAction *action, SgNode *node, int value)
{
    DrawOverElement::Set(action->GetState(), node, value);
}
