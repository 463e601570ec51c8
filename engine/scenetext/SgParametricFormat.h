#pragma once
// The "ParametricModel" and "ParametricObject" blocks of scene files, which
// the engines' models and instances are written and read as.
#include "engine/core/NodaraExport.h"

// Installs the scene-file reader and writer of the parametric blocks.
NODARA_API void SgInstallParametricFormat();
