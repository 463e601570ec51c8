/*
 * Registers the normal binding node and, on traversal, writes its one integer field (the material
 * binding's DEFAULT unless set) into the state's normal binding element, skipping an ignored
 * field.
 */
#include "engine/nodes/properties/SgNormalBinding.h"

#include "engine/core/SgAction.h"
#include "engine/core/SgElementClasses.h"
#include "engine/nodes/properties/SgMaterialBinding.h"

SG_CLASS_SOURCE(SgNormalBinding, SgNode, SgFieldMngr, "SgNormalBinding")

SgNormalBinding::SgNormalBinding()
{
    AddField(m_value, "value", static_cast<int>(SgMaterialBinding::DEFAULT));
}

void SgNormalBinding::DoAction(SgAction *action)
{
    if (!m_value.IsIgnored())
        NormalBindingElement::Set(action->GetState(), this, m_value.Get());
}
