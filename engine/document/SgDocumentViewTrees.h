#pragma once
// The view trees of a document's viewers that a save writes in its view
// section, in its order (the shown layout's viewers, each's first
// viewport's tree). Declared here for the writer of the scene, which names
// what those trees share with it; defined beside the viewer list
// (SgDocumentViewers.cpp), which asks the viewers for their trees.
#include <vector>
#include "engine/core/NodaraExport.h"

class SgDocumentViewers;
class SgLayoutNode;
class SgNode;

// `layout` is the document's (null: one viewer is shown).
NODARA_API std::vector<SgNode *> SgViewerTreesToWrite(const SgDocumentViewers &viewers, const SgLayoutNode *layout,
                                                      bool allViewers);
