#pragma once
#include "engine/core/NodaraExport.h"
// Sends the material of the traversal state to OpenGL: the whole material
// (index 0) or the diffuse colour of one face or part (index 1 and up, taken
// modulo the number of diffuse colours). The current colour always follows
// the diffuse colour, so unlit drawing shows it too.
//
// Precalculated colours (a material whose diffuse element holds its emissive
// array) are sent as emission over a black material, so that lighting adds
// nothing to them; the current colour follows them as it follows diffuse
// ones, for unlit drawing.
//
// An array that lacks an entry the send needs, and a negative index, throw
// SgInvalidArgument.
class SgState;

class NODARA_API SgGLMaterialBundle {
public:
    // Shininess up to this is a fraction of the GL range (0..128).
    static constexpr float kShininessScale = 128.0f;

    explicit SgGLMaterialBundle(SgState *state) : m_pState(state) {}
    SgGLMaterialBundle(const SgGLMaterialBundle &) = delete;
    SgGLMaterialBundle &operator=(const SgGLMaterialBundle &) = delete;
    virtual ~SgGLMaterialBundle() = default;

    void Send(int index);

    // Whether the colours the shapes bind are precalculated ones.
    bool ColoursArePrecalculated() const;

    // Makes the current colour stand for the colour the shapes bind, for a
    // colour per vertex: the diffuse colour, lit as it is, or precalculated
    // colours as emission, which lighting leaves as it is. The caller
    // enables GL_COLOR_MATERIAL and keeps the lighting attributes.
    void TrackColourPerVertex() const;

    // The value GL_SHININESS gets for a material's shininess.
    static float GLShininess(float shininess);

private:
    SgState *m_pState;
};
