#pragma once
// A mesh of triangles read from a scene file, made ready for GL with each
// point and normal once: a corner whose point and normal equal, bit for bit,
// those of a corner made before it is that corner again. On a smooth surface
// every corner of a point shares its normal, and GL transforms and lights
// the point once rather than once for every triangle that meets it (about
// six times on a grid). The corners are those the face-by-face batch hands
// over (the point in single precision, the normal made unit long), so the
// triangles and their pixels are the same; their normals are made straight
// into the vertices (SgNormalGenerator::MakeSharedCorners), never a normal
// per corner first.
#include "engine/render/GLVertexArray.h"
#include "utilities/math/Vec3.h"
#include "utilities/math/Vec3f.h"

class SgNormalGenerator;

struct GLSharedCorners {
    GLVertexArray::IndexedBatch mesh;

    // The faces the generator kept, all triangles, with the normals it
    // makes for their corners; false (and nothing made) when a face has
    // another number of corners or passes a point twice, which the batch
    // draws otherwise. Every index of a kept face lies within the
    // `pointCount` points.
    bool Build(SgNormalGenerator &normals, const Vec3 *points, int pointCount);
};
