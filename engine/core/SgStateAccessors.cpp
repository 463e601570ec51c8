/*
 * Gives callers plain functions for the element class ids, the registered action and tool class
 * ids, and the current element values of an action's state. When there is no action or no state,
 * or an atom element holds no value, the value falls back to the element class's default.
 */
#include "engine/core/SgStateAccessors.h"

#include <cstring>

#include "engine/core/SgAction.h"
#include "engine/core/SgElementClasses.h"
#include "engine/core/SgState.h"
#include "engine/core/SgFieldMngr.h"
#include "platform/SgDiagnostics.h"

#define SG_ELEMENT_CLASS_ID_FUNCTION(Function, Element)                                \
    int Function() { return Element::ClassID(); }

SG_ELEMENT_CLASS_ID_FUNCTION(AlphaBlendElementClassID, AlphaBlendElement)
SG_ELEMENT_CLASS_ID_FUNCTION(AmbientColorElementClassID, AmbientColorElement)
SG_ELEMENT_CLASS_ID_FUNCTION(AmbientElementClassID, AmbientElement)
SG_ELEMENT_CLASS_ID_FUNCTION(CharAnimControlElementClassID, CharAnimControlElement)
SG_ELEMENT_CLASS_ID_FUNCTION(CreaseAngleElementClassID, CreaseAngleElement)
SG_ELEMENT_CLASS_ID_FUNCTION(DiffuseColorElementClassID, DiffuseColorElement)
SG_ELEMENT_CLASS_ID_FUNCTION(DrawOverElementClassID, DrawOverElement)
SG_ELEMENT_CLASS_ID_FUNCTION(DrawStyleElementClassID, DrawStyleElement)
SG_ELEMENT_CLASS_ID_FUNCTION(EmissionColorElementClassID, EmissionColorElement)
SG_ELEMENT_CLASS_ID_FUNCTION(FontCharsetElementClassID, FontCharsetElement)
SG_ELEMENT_CLASS_ID_FUNCTION(FontNameElementClassID, FontNameElement)
SG_ELEMENT_CLASS_ID_FUNCTION(FontSizeElementClassID, FontSizeElement)
SG_ELEMENT_CLASS_ID_FUNCTION(FontStyleElementClassID, FontStyleElement)
SG_ELEMENT_CLASS_ID_FUNCTION(ModifierStackElementClassID, ModifierStackElement)
SG_ELEMENT_CLASS_ID_FUNCTION(NumberFactorElementClassID, NumberFactorElement)
SG_ELEMENT_CLASS_ID_FUNCTION(NumberFormatElementClassID, NumberFormatElement)
SG_ELEMENT_CLASS_ID_FUNCTION(PointElementClassID, PointElement)
SG_ELEMENT_CLASS_ID_FUNCTION(ShapeTypeElementClassID, ShapeTypeElement)
SG_ELEMENT_CLASS_ID_FUNCTION(ShininessElementClassID, ShininessElement)
SG_ELEMENT_CLASS_ID_FUNCTION(SmoothTypeElementClassID, SmoothTypeElement)
SG_ELEMENT_CLASS_ID_FUNCTION(SpecularColorElementClassID, SpecularColorElement)
SG_ELEMENT_CLASS_ID_FUNCTION(TextureCoordsElementClassID, TextureCoordsElement)
SG_ELEMENT_CLASS_ID_FUNCTION(TextureEnableElementClassID, TextureEnableElement)
SG_ELEMENT_CLASS_ID_FUNCTION(TextureFuncTransformElementClassID, TextureFuncTransformElement)
SG_ELEMENT_CLASS_ID_FUNCTION(TextureFuncTypeElementClassID, TextureFuncTypeElement)
SG_ELEMENT_CLASS_ID_FUNCTION(TextureUnitElementClassID, TextureUnitElement)
SG_ELEMENT_CLASS_ID_FUNCTION(TransformElementClassID, TransformElement)

namespace {

// Filled by the registration of the classes' own layers.
int s_boundingBoxActionClassId = 0;
// Zero until the layers register their classes.
int s_glRenderActionClassId = 0;
// A zero answer from GetToolClassID can mean an unregistered tool or an index out of range.
int s_toolClassIds[kToolNumberCount] = {};

// Atom values; the class default when the action does not enable the element.
template <class Element>
typename Element::ValueType AtomValue(SgAction *action)
{
    // Get returns a pointer here, which is null when the state does not enable the element. Each
    // missing link in action, state and value ends at s_DefaultValue.
    SgState *state = action ? action->GetState() : nullptr;
    const auto *value = state ? Element::Get(state) : nullptr;
    return value ? *value : Element::s_DefaultValue;
}

template <class Element>
typename Element::ValueType SharedValue(SgAction *action)
{
    SgState *state = action ? action->GetState() : nullptr;
    // Get returns the value itself for these elements, so only a missing action or state falls
    // back to the default. That value is a Mat4 for TransformElement and a NodePtr pointer for
    // TextureFuncTransformElement.
    return state ? Element::Get(state) : Element::s_DefaultValue;
}

} // namespace

int GetBoundingBoxActionClassID()
{
    return s_boundingBoxActionClassId;
}

int GetGLRenderActionClassID()
{
    return s_glRenderActionClassId;
}

void SetBoundingBoxActionClassID(int classId)
{
    s_boundingBoxActionClassId = classId;
}

void SetGLRenderActionClassID(int classId)
{
    s_glRenderActionClassId = classId;
}

int GetToolClassID(int i)
{
    // An out-of-range read answers 0 quietly, while the setter reports the same mistake.
    if (i < 0 || i >= kToolNumberCount)
        return 0;
    return s_toolClassIds[i];
}

void SetToolClassID(int i, int classId)
{
    if (i < 0 || i >= kToolNumberCount) {
        // The table is left unchanged.
        SgDiagError("SceneGraph", "SetToolClassID: tool number %d is outside 0..%d", i, kToolNumberCount - 1);
        return;
    }
    s_toolClassIds[i] = classId;
}

int GetNodeIDFromName(const char *name)
{
    // Node ids are looked up in the same class registry as every other managed class.
    return SgFieldMngr::GetClassIDFromName(name);
}

int GetActionAlphaBlend(SgAction *action)
{
    return AtomValue<AlphaBlendElement>(action);
}

int GetActionDrawOver(SgAction *action)
{
    return AtomValue<DrawOverElement>(action);
}

int GetActionDrawStyle(SgAction *action)
{
    return AtomValue<DrawStyleElement>(action);
}

int GetActionSmoothType(SgAction *action)
{
    return AtomValue<SmoothTypeElement>(action);
}

Mat4 GetActionTransform(SgAction *action)
{
    return SharedValue<TransformElement>(action);
}

bool GetTextureEnable(SgAction *action)
{
    // Any non-zero stored value counts as enabled.
    return AtomValue<TextureEnableElement>(action) != 0;
}

NodePtr *GetTextureFuncTransform(SgAction *action)
{
    return SharedValue<TextureFuncTransformElement>(action);
}

int GetTextureFuncType(SgAction *action)
{
    return AtomValue<TextureFuncTypeElement>(action);
}

bool TestTransparency(SgAction *action, bool alphaBlendPass, bool drawOverPass)
{
    // The flags compare as 0 or 1. With alpha blend 1, draw over 0 and a pass of (true, false),
    // both sides match and the result is false. With alpha blend 1 in a pass of (false, false), 1
    // != 0 and the result is true. A stored value other than 0 or 1 always counts as a mismatch.
    return GetActionAlphaBlend(action) != static_cast<int>(alphaBlendPass) ||
           GetActionDrawOver(action) != static_cast<int>(drawOverPass);
}

void TransformElementReset(SgState *state, SgNode *node)
{
    // With no state there is nothing to reset, so the call does nothing.
    if (!state)
        return;
    // Reset receives a default-constructed matrix.
    Mat4 identity;
    TransformElement::Reset(state, node, identity);
}
