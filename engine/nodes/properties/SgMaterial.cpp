#include "engine/nodes/properties/SgMaterial.h"

#include <algorithm>
#include <vector>

#include "engine/core/SgAction.h"
#include "engine/core/SgElementClasses.h"
#include "engine/core/SgKeyPoint.h"

SG_CLASS_SOURCE(SgMaterial, SgNode, SgFieldMngr, "SgMaterial")

SgMaterial::SgMaterial()
{
    AddField(m_diffuseColor, "diffuseColor", Color(0.8, 0.8, 0.8, 1));
    AddField(m_specularColor, "specularColor", Color(0, 0, 0, 1));
    AddField(m_emissiveColor, "emissiveColor", Color(0, 0, 0, 1));
    AddField(m_ambientColor, "ambientColor", Color(0.2, 0.2, 0.2, 1));
    AddField(m_ambientIntensity, "ambientIntensity", 1.0f);
    AddField(m_shininess, "shininess", 0.0f);
    AddField(m_transparency, "transparency", 0.0f);
    AddField(m_alphaBlend, "alphaBlend", 0);
    AddField(m_alphaRef, "alphaRef", 0.5f);
}

namespace {

// The element points at the array itself, so a driving module has to have
// delivered its values before anyone reads them through the state.
template <class Element, class Field>
void PointElementAt(SgState *state, SgNode *node, Field &field)
{
    field.EvaluateAll();
    if (!field.IsIgnored())
        Element::Set(state, node, &field);
}

} // namespace

void SgMaterial::DoAction(SgAction *action)
{
    SgState *state = action->GetState();
    m_diffuseColor.EvaluateAll();
    m_emissiveColor.EvaluateAll();
    if (HasPrecalculatedColours())
        PointElementAt<DiffuseColorElement>(state, this, m_emissiveColor);
    else
        PointElementAt<DiffuseColorElement>(state, this, m_diffuseColor);
    PointElementAt<SpecularColorElement>(state, this, m_specularColor);
    PointElementAt<AmbientColorElement>(state, this, m_ambientColor);
    PointElementAt<EmissionColorElement>(state, this, m_emissiveColor);
    PointElementAt<ShininessElement>(state, this, m_shininess);
    PointElementAt<AmbientElement>(state, this, m_ambientIntensity);
}

SgMaterial &SgMaterial::operator=(const SgMaterial &other)
{
    if (this == &other)
        return *this;
    // Five array copies, one undo step.
    SgKeyPoint step(GetDocument());
    m_diffuseColor = other.m_diffuseColor;
    m_ambientColor = other.m_ambientColor;
    m_specularColor = other.m_specularColor;
    m_emissiveColor = other.m_emissiveColor;
    m_shininess = other.m_shininess;
    return *this;
}

bool SgMaterial::HasPrecalculatedColours() const
{
    if (m_diffuseColor.IsIgnored() || m_emissiveColor.IsIgnored() || !m_diffuseColor.GetValues().empty())
        return false;
    // The one black emissive colour every material has unless told
    // otherwise gives no colour: an empty diffuse list beside it means the
    // default diffuse colour.
    const std::vector<Color> &emissive = m_emissiveColor.GetValues();
    const Color black(0, 0, 0, 1);
    return emissive.size() > 1 || (emissive.size() == 1 && !(emissive.front() == black));
}

void SgMaterial::AddDiffuse(const Color &color)
{
    m_diffuseColor.AddVal(color);
}

void SgMaterial::TakeTransparencyAsAlpha()
{
    const std::vector<float> &transparency = m_transparency.GetValues();
    if (transparency.empty())
        return;
    // Precalculated colours take it as the diffuse ones would.
    SgVFColor &coloured = HasPrecalculatedColours() ? m_emissiveColor : m_diffuseColor;
    std::vector<Color> diffuse = coloured.GetValues();
    bool changed = false;
    for (size_t i = 0; i < diffuse.size(); ++i) {
        const float t = transparency[std::min(i, transparency.size() - 1)];
        // A value that is no number counts as none.
        const float alpha = t > 0.0f ? (t < 1.0f ? 1.0f - t : 0.0f) : 1.0f;
        if (diffuse[i].a != alpha) {
            diffuse[i].a = alpha;
            changed = true;
        }
    }
    if (changed)
        coloured.SetVals(static_cast<int>(diffuse.size()), diffuse.data());
}
