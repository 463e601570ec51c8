#pragma once
// The document's sections of its files, after the scene: the screen layout
// ("Layout"), the viewers' view trees ("View") and the layer list of older
// files ("Layers"; the scenario's section is the animation manager's). The
// library start-up puts their readers and writers into the scene text's
// table of sections.
#include "engine/core/NodaraExport.h"

class NODARA_API SgDocumentSections {
public:
    static void Register();
};
