#pragma once
#include "engine/core/NodaraExport.h"
// The render action's visitors for face sets, indexed face sets and polygons:
// every shape that builds its mesh (the primitives, extrusions, Boolean
// results, glyphs) is drawn here in the end. Triangles and quads go to the
// shared vertex-array builder, other faces through the tessellator; a face
// set that records its batch draws from that record on later frames.
//
// A shape that cannot be drawn (arrays that do not fit together, indices
// outside its points, a failed tessellation) is skipped with one diagnostic
// of the "GLRenderAction" package: the frame goes on with the next shape.
//
// The visitors are plain functions so that other actions (an exporter
// gathering triangles) can enter them in their own tables; under another
// action every face goes through the tessellator into the builder's
// aggregation buffers and nothing is drawn.
class SgAction;
class SgNode;

struct NODARA_API SgGLFaceSetVisitors {
    static void VisitFaceSet(SgAction *action, SgNode *node);
    // The build action's visit of a face set, made before a list that
    // draws it is compiled and outside any list: the batch the face set
    // recorded gets its own list now, so that the list around it holds a
    // call of that one rather than another copy of the corners.
    static void CompileRecordedBatch(SgAction *build, SgNode *node);
    static void VisitIndexedFaceSet(SgAction *action, SgNode *node);
    static void VisitPolygon(SgAction *action, SgNode *node);
};
