#pragma once
#include "engine/core/NodaraExport.h"
// The registration block of the scene text: its writer among the actions.
// The library start-up (engine/SgNodara.cpp) runs it where the actions
// register.
class NODARA_API SgSceneTextClasses {
public:
    static void RegisterActionClasses();
};
