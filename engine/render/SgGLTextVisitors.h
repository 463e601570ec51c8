#pragma once
#include "engine/core/NodaraExport.h"
// The render action's visitor for text.
class SgAction;
class SgNode;

struct NODARA_API SgGLTextVisitors {
    // Text drawn from one mesh per distinct glyph, each character's under
    // its own place (SgBText::PlaceGlyphs); a pick draws the glyphs of the
    // characters in the pick region, each face named by its number in the
    // whole mesh; a text the glyphs cannot stand for draws its whole mesh.
    static void VisitText(SgAction *action, SgNode *node);
};
