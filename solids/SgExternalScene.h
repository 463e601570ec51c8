#pragma once
// The importer of external parts written as scene text ("kvrx"), which the
// solid library registers when it starts. The external-file node takes one
// shape, so the file's shapes become one face set in the file's own
// coordinates: the triangles the STL export writes (every shape kind,
// transforms and modifiers applied) read back through the engine's STL
// reader, by way of a private temporary file.
#include "solids/SolvaneExport.h"

class SgDocument;
class SgNode;

namespace solvane {

// A new face set (no reference held), or null after a message.
SOLVANE_API SgNode *ImportScenePart(const char *path, SgDocument *document, double scale);

} // namespace solvane
