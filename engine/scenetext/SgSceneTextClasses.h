#pragma once
#include "engine/core/NodaraExport.h"
// The registration block of the scene text: its writer among the actions,
// and the readers and writers it installs into the layers below (the
// parametric blocks of the engines). The library start-up (engine/SgNodara.cpp)
// runs each part where its family registers.
class NODARA_API SgSceneTextClasses {
public:
    static void RegisterActionClasses();
    static void InstallHooks();
};
