#pragma once
#include "engine/core/NodaraExport.h"
// The render action's visitors for shapes made from their own fields (the
// primitives: sphere, cone, cylinder, extrusions and the other shapes that
// build a mesh, with a cone's or cylinder's parts taking a material each;
// the cube, drawn face by face from its sizes) and for Boolean nodes, which
// draw their operands and their result.
class SgAction;
class SgNode;

struct NODARA_API SgGLPrimitiveVisitors {
    // The names a cube loads below its own for each face, so that a hit
    // tells the face: in drawing order +Z, +X, -Z, -X, +Y, -Y.
    static constexpr unsigned kCubeFaceNames[6] = {5, 1, 4, 0, 3, 2};
    // The dash pattern of a Boolean node's exploded operands.
    static constexpr unsigned short kExplodedStipple = 0x0F0F;

    static void VisitGeometricShape(SgAction *action, SgNode *node);
    static void VisitCube(SgAction *action, SgNode *node);
    // A Boolean node: its exploded operands as dashed outlines (both faces
    // in line mode), then its result; the GL attributes are restored after
    // each. The node's own steps do the traversal (SgBoolean.h).
    static void VisitBoolean(SgAction *action, SgNode *node);

    // The material binding values the cube reads.
    enum CubeBinding { kPerPart = 2, kPerFace = 4, kPerVertex = 5, kPerVertexAlso = 6 };
};
