/*
 * Reads the traversal state's material elements and sends them to GL as material colours and as
 * the current colour. Send checks the index and then takes one of three paths: precalculated
 * colours as emission over black, a later index as diffuse alone, or index 0 as the whole
 * material, with ambient scaled by its intensity and shininess mapped into GL's range. Entry does
 * every bounds check and throws SgInvalidArgument for a null field or a missing entry.
 */
#include "engine/render/SgGLMaterialBundle.h"

#include <GL/gl.h>

#include <string>

#include "engine/core/SgElementClasses.h"
#include "engine/core/SgVecField.h"
#include "platform/SgError.h"

namespace {

// A null field counts as empty, so an element missing from the state throws here just as an index
// past the end does.
template <class T, int N>
const T &Entry(SgVecField<T, N> *field, int index, const char *what)
{
    if (!field || index < 0 || index >= field->GetCount())
        throw SgInvalidArgument(std::string("Material bundle: no ") + what + " entry " + std::to_string(index));
    return field->GetValue(index, true);
}

void SendDiffuse(const Color &c)
{
    const GLfloat rgba[4] = {c.r, c.g, c.b, c.a};
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, rgba);
    glColor4fv(rgba);
}

void SendColour(GLenum which, const Color &c)
{
    const GLfloat rgba[4] = {c.r, c.g, c.b, c.a};
    glMaterialfv(GL_FRONT_AND_BACK, which, rgba);
}

} // namespace

float SgGLMaterialBundle::GLShininess(float shininess)
{
    // A value of 0.5 gives 64 and a value of 1.0 gives 128. A value above 1, such as 5, is taken
    // to be in GL units already and passes through unchanged.
    return shininess <= 1.0f ? shininess * kShininessScale : shininess;
}

bool SgGLMaterialBundle::ColoursArePrecalculated() const
{
    SgVecField<Color, 10> *diffuse = DiffuseColorElement::Get(m_pState);
    // Colours count as precalculated when both elements are the same field. A null diffuse never
    // counts.
    return diffuse && diffuse == EmissionColorElement::Get(m_pState);
}

void SgGLMaterialBundle::TrackColourPerVertex() const
{
    glColorMaterial(GL_FRONT_AND_BACK, ColoursArePrecalculated() ? GL_EMISSION : GL_DIFFUSE);
}

void SgGLMaterialBundle::Send(int index)
{
    if (index < 0)
        throw SgInvalidArgument("Material bundle: negative index " + std::to_string(index));
    SgVecField<Color, 10> *diffuse = DiffuseColorElement::Get(m_pState);
    if (ColoursArePrecalculated()) {
        const int count = diffuse->GetCount();
        // The empty check has to come before the modulo, because a count of zero would divide by
        // zero.
        if (count == 0)
            throw SgInvalidArgument("Material bundle: no emissive colours");
        // With 3 colours, index 4 reads entry 1.
        const Color &c = Entry(diffuse, index % count, "emissive colour");
        // Lit, only the emission shows (and the diffuse alpha); unlit, the
        // current colour.
        const Color black(0.0f, 0.0f, 0.0f, c.a);
        SendColour(GL_DIFFUSE, black);
        SendColour(GL_EMISSION, c);
        const GLfloat rgba[4] = {c.r, c.g, c.b, c.a};
        glColor4fv(rgba);
        // Only index 0 zeroes ambient and specular. Later indices leave them as the last index-0
        // send set them.
        if (index == 0) {
            SendColour(GL_AMBIENT, black);
            SendColour(GL_SPECULAR, black);
        }
        return;
    }
    // Above index 0, only the diffuse colour changes. Specular, ambient, emission and shininess
    // stay as index 0 sent them.
    if (index > 0) {
        const int count = diffuse ? diffuse->GetCount() : 0;
        if (count == 0)
            throw SgInvalidArgument("Material bundle: no diffuse colours");
        SendDiffuse(Entry(diffuse, index % count, "diffuse colour"));
        return;
    }
    SendDiffuse(Entry(diffuse, 0, "diffuse colour"));
    SendColour(GL_SPECULAR, Entry(SpecularColorElement::Get(m_pState), 0, "specular colour"));
    // An ambient colour of (0.5, 0.5, 0.5) at intensity 0.4 is sent as (0.2, 0.2, 0.2), with its
    // alpha unchanged.
    Color ambient = Entry(AmbientColorElement::Get(m_pState), 0, "ambient colour");
    const float intensity = Entry(AmbientElement::Get(m_pState), 0, "ambient intensity");
    ambient.r *= intensity;
    ambient.g *= intensity;
    ambient.b *= intensity;
    SendColour(GL_AMBIENT, ambient);
    SendColour(GL_EMISSION, Entry(EmissionColorElement::Get(m_pState), 0, "emissive colour"));
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS,
                GLShininess(Entry(ShininessElement::Get(m_pState), 0, "shininess")));
}
