#pragma once
// The material colours of the shapes after it. Each colour is an array so
// that a shape can take one colour per part, face or vertex as the material
// binding says; the array fields themselves go into the state, so readers see
// the whole array of the node that set it.
#include "engine/core/SgNode.h"
#include "engine/core/SgTField.h"
#include "engine/core/SgVecField.h"
#include "utilities/math/Color.h"
#include "engine/core/NodaraExport.h"

class SgAction;

class NODARA_API SgMaterial : public SgNode {
    SG_CLASS_HEADER(SgMaterial, SgFieldMngr)

    SgMaterial();

    // Points the colour, shininess and ambient-intensity elements at this
    // node's arrays; transparency and the alpha settings stay with the node
    // for the render code to read. A material of precalculated colours
    // points the diffuse element at its emissive array too: the shapes bind
    // those colours, and the render code, finding one array in both
    // elements, draws them as they are.
    void DoAction(SgAction *action) override;
    bool IsPropertyNode() const override { return true; }

    // Takes the four colours and the shininess as one undoable change; the
    // ambient intensity, transparency and alpha settings stay this node's own.
    SgMaterial &operator=(const SgMaterial &other);

    // Whether the material gives precalculated colours: no diffuse colour
    // and emissive ones (other than the default single black), which the
    // shapes then show unlit whatever lights and other colours are in force
    // (the interchange format's way of saying that its colours were lit
    // beforehand).
    bool HasPrecalculatedColours() const;

    // Appends one diffuse colour as one change of the array.
    void AddDiffuse(const Color &color);

    // Gives each diffuse colour the alpha that "transparency" means (1
    // minus it, clamped to 0..1; a shorter list's last value serves the
    // colours past it), so that shapes are drawn as see-through as the
    // interchange format says (precalculated colours take it in their
    // emissive list). Nothing changes while "transparency" is empty.
    void TakeTransparencyAsAlpha();

    SgVFColor m_diffuseColor;
    SgVFColor m_specularColor;
    SgVFColor m_emissiveColor;
    SgVFColor m_ambientColor;
    SgVFFloat m_ambientIntensity;
    SgVFFloat m_shininess;
    SgVFFloat m_transparency;
    SgFInt m_alphaBlend;
    SgFFloat m_alphaRef;

protected:
    ~SgMaterial() override = default;
};
