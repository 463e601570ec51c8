#pragma once
// A separator whose children are drawn as any separator's, carrying the
// address a click on them leads to ("name"), a text that describes it, and
// whether the point clicked is added to the address ("map": 0 none, 1 the
// point).
#include "engine/core/SgSeparator.h"
#include "engine/core/SgTField.h"
#include "engine/core/NodaraExport.h"

class NODARA_API SgWWWAnchor : public SgSeparator {
    SG_CLASS_HEADER(SgWWWAnchor, SgFieldMngr)

    // The values of "map", as the scene text names them.
    enum Map { NONE = 0, POINT = 1 };

    SgWWWAnchor();

    SgFStr m_name;
    SgFStr m_description;
    SgFInt m_map;

protected:
    ~SgWWWAnchor() override = default;
};
