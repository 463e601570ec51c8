/*
 * Sets up the frame's GL lights before any shape is drawn. InitTables routes only transforms,
 * groups, separators, cameras, lights and dynamic effects to visits; every other node class falls
 * to VisitNothing. RunLightsPass clears the GL lights and the render action's arrays, then applies
 * a fresh action, numbered from zero, inside one pushed model-view matrix. Light visits go through
 * SetUpLight, which takes the next number, records the light and hands it to SendLight for the GL
 * calls. VisitScopedLight is called by the render action while drawing and numbers from the render
 * action's own counter, not from this pass's.
 */
#include "engine/render/SgGLRenderLightsAction.h"
#include "engine/nodes/particles/SgDynamicEffect.h"

#include <GL/gl.h>

#include <algorithm>

#include "engine/core/SgElementClasses.h"
#include "engine/actions/SgScanCache.h"
#include "engine/core/SgStateAccessors.h"
#include "engine/core/SgGroup.h"
#include "engine/core/SgSeparator.h"
#include "engine/render/SgGLPropertyVisitors.h"
#include "engine/render/SgGLRenderAction.h"
#include "engine/nodes/properties/SgCamera.h"
#include "engine/nodes/properties/SgLight.h"
#include "engine/nodes/properties/SgTransform.h"

SG_ACTION_SOURCE(SgGLRenderLightsAction, "SgGLRenderLightsAction")

namespace {

// Pops the matrix a separator pushed even when the traversal below fails.
class MatrixScope {
public:
    // Pushes on whatever matrix mode is current; RunLightsPass makes that the model-view before
    // the traversal starts.
    MatrixScope() { glPushMatrix(); }
    ~MatrixScope() { glPopMatrix(); }
    MatrixScope(const MatrixScope &) = delete;
    MatrixScope &operator=(const MatrixScope &) = delete;
};

void LightPosition(GLenum light, const Vec3 &v, float w)
{
    // With w = 0 GL treats the vector as a direction, with w = 1 as a place; either is transformed
    // by the model-view matrix in force at this call.
    const GLfloat position[4] = {static_cast<GLfloat>(v.x), static_cast<GLfloat>(v.y), static_cast<GLfloat>(v.z), w};
    glLightfv(light, GL_POSITION, position);
}

} // namespace

void SgGLRenderLightsAction::InitTables(ClassTables &tables)
{
    // Shapes and other unlisted classes fall to this entry, so the pass never draws them.
    tables.Visit(SgNode::ClassID(), VisitNothing);
    tables.Visit(SgTransform::ClassID(), SgGLPropertyVisitors::VisitTransform);
    tables.Visit(SgGroup::ClassID(), VisitDefault);
    tables.Visit(SgSeparator::ClassID(), VisitSeparator);
    tables.Visit(SgCamera::ClassID(), VisitCamera);
    tables.Visit(SgDirLight::ClassID(), VisitDirLight);
    tables.Visit(SgPointLight::ClassID(), VisitPointLight);
    tables.Visit(SgSpotLight::ClassID(), VisitSpotLight);
    // A class id of 0 means the effect library has not registered its class, and no entry is made.
    if (const int effect = SgDynamicEffect::ClassID())
        tables.Visit(effect, VisitDynamicEffect);

    tables.Enable<TransformElement>();
}

void SgGLRenderLightsAction::RunLightsPass(SgGLRenderAction *render, SgNode *root)
{
    // Preset so that a failed query leaves eight; every light the implementation has is switched
    // off, not just the eight this pass numbers.
    GLint maxLights = kMaxGLLights;
    glGetIntegerv(GL_MAX_LIGHTS, &maxLights);
    for (GLint i = 0; i < maxLights; ++i)
        glDisable(GL_LIGHT0 + i);
    // Cleared before the lighting check, so an unlit frame leaves both arrays empty.
    render->m_Lights.clear();
    render->m_Effectors.clear();
    if (!render->m_bLighting || !root)
        return;
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);

    // A new action per frame, so its light count starts at 0 and the first light gets GL_LIGHT0.
    SgGLRenderLightsAction lights;
    lights.m_pFrameCamera = render->GetCamera();
    lights.m_pCamera = lights.m_pFrameCamera;
    lights.m_pEffectors = &render->m_Effectors;
    lights.m_pLights = &render->m_Lights;

    // Transforms outside any separator must not leave the frame's matrix moved.
    GLint mode = GL_MODELVIEW;
    // The mode is restored afterwards, since the pushes and pops below act on the current mode.
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glMatrixMode(GL_MODELVIEW);
    {
        MatrixScope scope;
        lights.Apply(root);
    }
    glMatrixMode(static_cast<GLenum>(mode));
}

void SgGLRenderLightsAction::VisitSeparator(SgAction *action, SgNode *node)
{
    auto *self = static_cast<SgGLRenderLightsAction *>(action);
    auto *separator = static_cast<SgSeparator *>(node);
    // Without a light or effect found below by the last scan, nothing in the subtree can matter to
    // this pass, and its transforms stay inside it.
    if (!(SgScanCache::GetFlags(separator) & (SgScanCache::kLight | SgScanCache::kDynamicEffect)))
        return;
    MatrixScope scope;
    // A camera met inside the separator must not count as current for the nodes after it.
    SgCamera *camera = self->m_pCamera;
    separator->DoAction(action);
    self->m_pCamera = camera;
}

void SgGLRenderLightsAction::VisitCamera(SgAction *action, SgNode *node)
{
    static_cast<SgGLRenderLightsAction *>(action)->m_pCamera = static_cast<SgCamera *>(node);
}

unsigned SgGLRenderLightsAction::SetUpLight(SgLight *light)
{
    if (light->m_on.Get(true) == 0 || light->m_scope.Get(true) == kSeparatorScope)
        return 0;
    // A ninth light finds m_nLights at 8, gets 0 and is neither lit nor recorded.
    if (m_nLights >= kMaxGLLights)
        return 0;
    const GLenum glLight = GL_LIGHT0 + m_nLights++;
    if (m_pLights)
        m_pLights->push_back(light);
    SendLight(light, glLight);
    return glLight;
}

void SgGLRenderLightsAction::SendLight(SgLight *light, unsigned glLight)
{
    const float intensity = light->m_intensity.Get(true);
    const Color &color = light->m_color.Get(true);
    // A directional light's intensity scales its colour; point and spot
    // lights grow brighter with intensity through the attenuation instead.
    const bool directional = light->GetClassID() == SgDirLight::ClassID();
    // With colour (1, 1, 1) and intensity 0.5, a directional light sends diffuse 0.5, while a
    // point light sends 1 and a constant attenuation of 2, halving it.
    const float scale = directional ? intensity : 1.0f;
    const GLfloat rgba[4] = {color.r * scale, color.g * scale, color.b * scale, 1.0f};
    glLightfv(glLight, GL_DIFFUSE, rgba);
    glLightfv(glLight, GL_SPECULAR, rgba);
    // The floor keeps the division finite: intensity 0 gives a constant attenuation of 10000, all
    // but dark.
    glLightf(glLight, GL_CONSTANT_ATTENUATION, 1.0f / std::max(intensity, kMinIntensity));
    glLightf(glLight, GL_LINEAR_ATTENUATION, light->m_linearAttenuation.Get(true));
    glLightf(glLight, GL_QUADRATIC_ATTENUATION, light->m_quadraticAttenuation.Get(true));
    glEnable(glLight);
    if (directional) {
        const Vec3 &d = static_cast<SgDirLight *>(light)->m_direction.Get(true);
        // A GL direction points toward the light, the opposite of where a directional light
        // shines.
        LightPosition(glLight, Vec3(-d.x, -d.y, -d.z), 0.0f);
    } else if (light->GetClassID() == SgSpotLight::ClassID()) {
        auto *spot = static_cast<SgSpotLight *>(light);
        const Vec3 &d = spot->m_direction.Get(true);
        const GLfloat direction[3] = {static_cast<GLfloat>(d.x), static_cast<GLfloat>(d.y),
                                      static_cast<GLfloat>(d.z)};
        glLightfv(glLight, GL_SPOT_DIRECTION, direction);
        glLightf(glLight, GL_SPOT_CUTOFF, spot->m_cutOffAngle.Get(true));
        glLightf(glLight, GL_SPOT_EXPONENT, spot->m_dropOffRate.Get(true));
        LightPosition(glLight, spot->m_location.Get(true), 1.0f);
    } else if (light->GetClassID() == SgPointLight::ClassID()) {
        LightPosition(glLight, static_cast<SgPointLight *>(light)->m_location.Get(true), 1.0f);
    }
}

void SgGLRenderLightsAction::VisitDirLight(SgAction *action, SgNode *node)
{
    auto *self = static_cast<SgGLRenderLightsAction *>(action);
    auto *light = static_cast<SgDirLight *>(node);
    // A head light shines only from the camera it belongs to.
    if (light->m_scope.Get(true) == kCameraScope && self->m_pCamera != self->m_pFrameCamera)
        return;
    self->SetUpLight(light);
}

void SgGLRenderLightsAction::VisitPointLight(SgAction *action, SgNode *node)
{
    static_cast<SgGLRenderLightsAction *>(action)->SetUpLight(static_cast<SgLight *>(node));
}

void SgGLRenderLightsAction::VisitSpotLight(SgAction *action, SgNode *node)
{
    static_cast<SgGLRenderLightsAction *>(action)->SetUpLight(static_cast<SgLight *>(node));
}

bool SgGLRenderLightsAction::TakesGLLight(const SgGLRenderAction &render, SgLight *light)
{
    // A pass that adds the share of one of the frame's lights has nothing
    // of this one to add: it lit the first pass.
    return render.m_bLighting && light->m_scope.Get(true) == kSeparatorScope && light->m_on.Get(true) != 0 &&
           !render.m_bAdditivePass && render.m_nLightsInUse < kMaxGLLights;
}

void SgGLRenderLightsAction::VisitScopedLight(SgAction *action, SgNode *node)
{
    SgGLRenderAction *render = SgGLRenderAction::Of(action);
    auto *light = static_cast<SgLight *>(node);
    if (!render || !TakesGLLight(*render, light))
        return;
    SendLight(light, GL_LIGHT0 + static_cast<unsigned>(render->m_nLightsInUse++));
}

void SgGLRenderLightsAction::VisitDynamicEffect(SgAction *action, SgNode *node)
{
    auto *self = static_cast<SgGLRenderLightsAction *>(action);
    if (!self->m_pEffectors)
        return;
    EffectorInfo info;
    // The transform in force where the effect stands in the traversal.
    info.transform = GetActionTransform(action);
    info.effect = node;
    self->m_pEffectors->push_back(info);
}
