#pragma once
// Polylines as the scene files give them: runs of coordinate indexes ended
// by -1, over the coordinates in force.
#include "engine/core/SgTField.h"
#include "engine/core/SgVecField.h"
#include "engine/core/SgShape.h"
#include "engine/core/NodaraExport.h"

class NODARA_API SgIndexedLineSet : public SgShape {
    SG_CLASS_HEADER(SgIndexedLineSet, SgFieldMngr)

    SgIndexedLineSet();

    SgVFInt m_coordIndex;
    SgFInt m_colorPerVertex;
    // Per segment, polyline or vertex (as the material binding says), the
    // material, normal and texture coordinate each takes; empty: in order.
    SgVFInt m_materialIndex;
    SgVFInt m_normalIndex;
    SgVFInt m_textureCoordIndex;

protected:
    ~SgIndexedLineSet() override = default;
};
