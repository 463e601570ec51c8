#pragma once
// The two colour engines the annotations' test links wire into materials
// (Annotations::TestRubber), and their registration.
#include "engine/engines/SgEngine.h"
#include "utilities/math/Color.h"
#include "facade/DrevonExport.h"

namespace drevon {

// The colour (x, y, z, 1) of the vector at "input1". Registered engines, so
// that a scene holding a colour link reads back with it.
class DREVON_API DxVec32Color : public SgEngine {
    SG_CLASS_HEADER(DxVec32Color, SgFieldMngr)

    DxVec32Color();
    void Evaluate() override;
    DxInput1<Vec3> m_input{this};
    DxOutput<Color> m_output{this};

protected:
    ~DxVec32Color() override = default;
};

// Always magenta (1, 0, 1, 1).
class DREVON_API DxConstColor : public SgEngine {
    SG_CLASS_HEADER(DxConstColor, SgFieldMngr)

    DxConstColor() = default;
    void Evaluate() override;
    DxOutput<Color> m_output{this};

protected:
    ~DxConstColor() override = default;
};

// Registers the facade's own engine classes once; later calls do nothing.
DREVON_API void RegisterFacadeClasses();

} // namespace drevon
