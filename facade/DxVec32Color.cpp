/*
 * Defines two registered colour engines, one turning the vector at "input1" into an opaque colour
 * and one giving constant magenta, plus their one-time registration.
 */
#include "facade/DxVec32Color.h"

namespace drevon {

SG_CLASS_SOURCE(DxVec32Color, SgEngine, SgFieldMngr, "DxVec32Color")
SG_CLASS_SOURCE(DxConstColor, SgEngine, SgFieldMngr, "DxConstColor")

void RegisterFacadeClasses()
{
    // A known class ID means registration already ran, so repeat calls return here.
    if (SgFieldMngr::GetClassIDFromName(DxVec32Color::ClassName()) > 0)
        return;
    DxVec32Color::InitClass();
    DxConstColor::InitClass();
}

DxVec32Color::DxVec32Color()
{
    AddField(m_input, "input1");
}

void DxVec32Color::Evaluate()
{
    // With nothing connected to the input, the default Vec3 supplies the colour's components.
    const Vec3 v = m_input.GetSource() ? m_input.Get(0) : Vec3();
    const Color colour(float(v.x), float(v.y), float(v.z), 1.0f);
    m_output.set(&colour);
}

void DxConstColor::Evaluate()
{
    const Color magenta(1.0f, 0.0f, 1.0f, 1.0f);
    m_output.set(&magenta);
}

} // namespace drevon
