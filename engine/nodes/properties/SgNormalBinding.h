#pragma once
// How the normals of a normal node bind to the parts of the shapes after it;
// the values are those of the material binding. Shapes that make their own
// normals read none of it.
#include "engine/core/SgNode.h"
#include "engine/core/SgTField.h"
#include "engine/core/NodaraExport.h"

class SgAction;

class NODARA_API SgNormalBinding : public SgNode {
    SG_CLASS_HEADER(SgNormalBinding, SgFieldMngr)

    SgNormalBinding();

    void DoAction(SgAction *action) override;
    bool IsPropertyNode() const override { return true; }

    SgFInt m_value;

protected:
    ~SgNormalBinding() override = default;
};
