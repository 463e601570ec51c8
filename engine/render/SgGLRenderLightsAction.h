#pragma once
// The lights pass: before the shapes of a frame are drawn, walks the graph
// through transforms, groups, separators, cameras, lights and dynamic
// effects only, numbers the lights that are on from GL_LIGHT0 upwards and
// sets them up with the model-view matrix in force where each stands, so
// that a light anywhere in the graph lights the whole scene.
//
// Separators are entered only when the last scan (SgScanAction) found a
// light or a dynamic effect below them, so the owner scans the scene before
// the frame. The render action runs the pass through RunLightsPass.
#include <vector>

#include "engine/core/SgAction.h"
#include "engine/core/NodaraExport.h"

class SgCamera;
class SgGLRenderAction;
class SgLight;
struct EffectorInfo;

class NODARA_API SgGLRenderLightsAction : public SgAction {
    SG_ACTION_HEADER(SgGLRenderLightsAction)
    SgActionKind GetKind() const override { return SgActionKind::kRenderLights; }

    // GL_LIGHT0 to GL_LIGHT7: further lights are not lit.
    static constexpr int kMaxGLLights = 8;
    // The smallest intensity the constant attenuation divides by.
    static constexpr float kMinIntensity = 0.0001f;
    // "scope" of a directional light that belongs to its camera (a head light).
    static constexpr int kCameraScope = 1;
    // "scope" of a light that lights only what follows it in its separator,
    // as the lights of the interchange format do: this pass leaves it out,
    // and the render action switches it on where it meets it while drawing
    // (VisitScopedLight); the separator's saved GL state switches it off.
    static constexpr int kSeparatorScope = 2;

    SgGLRenderLightsAction() { InitState(); }
    ~SgGLRenderLightsAction() override = default;

    // The pass of one frame: every GL light off, then (when the render
    // action lights the frame) two-sided lighting and this action over the
    // root with the render action's camera. The lit lights and the effect
    // records go into the render action's arrays. The model-view matrix is
    // as it was afterwards.
    static void RunLightsPass(SgGLRenderAction *render, SgNode *root);

    int GetLightCount() const { return m_nLights; }

    // GL lights used so far.
    int m_nLights = 0;
    // The camera of the frame, and the camera most recently met in the
    // traversal (a separator restores it when left).
    SgCamera *m_pFrameCamera = nullptr;
    SgCamera *m_pCamera = nullptr;
    // Where effect records and lit lights go; null: not recorded.
    std::vector<EffectorInfo> *m_pEffectors = nullptr;
    std::vector<SgLight *> *m_pLights = nullptr;

    static void VisitSeparator(SgAction *action, SgNode *node);
    static void VisitCamera(SgAction *action, SgNode *node);
    static void VisitDirLight(SgAction *action, SgNode *node);
    static void VisitPointLight(SgAction *action, SgNode *node);
    static void VisitSpotLight(SgAction *action, SgNode *node);
    // The render action's visit of a light: a light of kSeparatorScope takes
    // the next free GL light, set up and placed with the model-view matrix
    // in force; any other light was set up by this pass.
    static void VisitScopedLight(SgAction *action, SgNode *node);
    // Whether the render action's visit of the light takes a GL light: a
    // list compiled after the light, inside its separator, numbers its own
    // lights past it.
    static bool TakesGLLight(const SgGLRenderAction &render, SgLight *light);
    // For the effect library, which registers its node class later.
    static void VisitDynamicEffect(SgAction *action, SgNode *node);

private:
    // The GL light the light gets (colour, attenuation, switched on); 0 when
    // it is off, a head light of another camera, past the eighth, or one
    // that lights its separator only.
    unsigned SetUpLight(SgLight *light);
    // Colour, attenuation, direction and place of the light into `glLight`,
    // which is switched on.
    static void SendLight(SgLight *light, unsigned glLight);
};
